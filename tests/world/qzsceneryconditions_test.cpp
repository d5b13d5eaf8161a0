/*
 * Checks a conditions record on its own, without loading a scenery: the values it holds once
 * constructed, and what a move does to both sides. The first test compares pairs of read and
 * expected numbers, then the two texts. The second fills a source and a destination, moves one
 * into the other and reads both afterwards. The records are local to their test, so neither test
 * depends on the other.
 */
#include "support/qztest_records.h"
#include "world/qzsceneryconditions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

TEST(qzsceneryconditions, FreshRecordHoldsTheDefaults)
{
    const qzsceneryconditions c;
    // clang-format off
    const std::pair<const char*, std::pair<double, double>> values[] = {
        {"wind_direction", {c.wind_direction, 0}}, {"wind_speed", {c.wind_speed, 0}},
        {"wind_turbulence", {c.wind_turbulence, 0}}, {"wind_variation", {c.wind_variation, 0}},
        {"wind_thermals", {c.wind_thermals, 0}}, {"wind_thermal_max_height", {c.wind_thermal_max_height, 4000}},
        {"visibility", {c.visibility, 1}},
        {"cumulus_density", {c.clouds.cumulus_density, 0.25}}, {"cumulus_height", {c.clouds.cumulus_height, 0.3}},
        {"cumulus_mediocris_density", {c.clouds.cumulus_mediocris_density, 0.15}},
        {"cumulus_mediocris_height", {c.clouds.cumulus_mediocris_height, 0.6}},
        {"cirrus_density", {c.clouds.cirrus_density, 0.8}}, {"cirrus_height", {c.clouds.cirrus_height, 0.65}}};
    // clang-format on
    for (const auto& [name, pair] : values)
    {
        // Compares without a tolerance, so a default stored as 0.3f instead of 0.3 would fail.
        EXPECT_EQ(pair.first, pair.second) << name;
    }
    EXPECT_TRUE(c.name.IsEmpty());
    EXPECT_TRUE(c.wind_setting_name.IsEmpty());
}

TEST(qzsceneryconditions, MoveAssignTakesTheTextsAndCopiesTheValues)
{
    // Heap and inline texts on both sides: the string move swaps heap buffers, yet the source must end empty.
    const std::pair<const char*, const char*> texts[] = {
        {"short", "old"},
        {"a preset name long enough to live on the heap, not inline", "an old name also long enough for the heap"},
        {"short", "an old name also long enough for the heap"}};
    for (const auto& [sourceName, oldName] : texts)
    {
        SCOPED_TRACE(sourceName);
        qzsceneryconditions source;
        // 128 is an upper bound, not the length: the texts are shorter and must come back
        // unchanged below.
        source.name = qzstring::ConstructFromChars(128, sourceName);
        source.wind_setting_name = qzstring::ConstructFromChars(128, sourceName);
        // These numbers differ from the defaults 0, 4000, 1 and 0.65, so a value that was not
        // copied shows up in the destination.
        source.wind_speed = 6.5;
        source.wind_thermal_max_height = 1200.0;
        source.visibility = 0.5;
        source.clouds.cirrus_height = 0.1;
        qzsceneryconditions destination;
        destination.name = qzstring::ConstructFromChars(128, oldName);
        destination.wind_setting_name = qzstring::ConstructFromChars(128, oldName);

        destination.MoveAssign(source);
        EXPECT_EQ(qztest_Narrow(destination.name), sourceName);
        EXPECT_EQ(qztest_Narrow(destination.wind_setting_name), sourceName);
        EXPECT_EQ(destination.wind_speed, 6.5);
        EXPECT_EQ(destination.wind_thermal_max_height, 1200.0);
        EXPECT_EQ(destination.visibility, 0.5);
        EXPECT_EQ(destination.clouds.cirrus_height, 0.1);
        // After a bare swap the source would hold oldName here.
        EXPECT_TRUE(source.name.IsEmpty());
        EXPECT_TRUE(source.wind_setting_name.IsEmpty());
    }
}
