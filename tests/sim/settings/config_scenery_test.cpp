/*
 * Exercises the config_scenery table, whose keys reach into one shared qzsettings_simulator
 * staging record. The first tests fix the key list and show that the object argument has no
 * influence on the address a key yields. The later ones go through that table to reset the cloud
 * values and to turn high scores into text and back. Those two write to the staging record, so
 * they save what they change and put it back at the end for whatever runs next.
 */
#include "core/memory/qzlist.h"
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmemberbase.h"
#include "sim/settings/config_scenery.h"
#include "support/qztest_records.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Callers must pass a registered key, since the pointer found is turned into a reference.
// EXPECT_NE is used because ASSERT_NE returns without a value and does not compile in a function
// that returns one.
const qzmemberbase& Member(const char* name)
{
    const qzmemberbase* member = config_scenery::GetType().FindProperty(qzstring_u8::ConstructFromCString(name));
    EXPECT_NE(member, nullptr) << name;
    return *member;
}
} // namespace

TEST(config_scenery, KeysAreRegisteredInFileOrder)
{
    const std::vector<std::pair<std::string, std::string>> expected = {{"time_of_day", "float64"},
                                                                       {"wind_direction", "float64"},
                                                                       {"wind_speed", "float64"},
                                                                       {"wind_variation", "float64"},
                                                                       {"wind_turbulence", "float64"},
                                                                       {"wind_thermals", "float64"},
                                                                       {"wind_thermal_max_height", "float64"},
                                                                       {"visibility", "float64"},
                                                                       {"clouds", "qzsettings_clouds"},
                                                                       {"hiscores", "list_float64"},
                                                                       {"hiscores_heli_precision", "list_float64"}};
    EXPECT_EQ(qztest_Keys(config_scenery::GetType()), expected);
}

TEST(config_scenery, KeysAddressTheStagingSettingsWhateverObjectIsPassed)
{
    qzsettings_simulator& staging = config_scenery::GetStaging();
    qzsettings_simulator other;
    const std::pair<const char*, const void*> bindings[] = {
        {"time_of_day", &staging.time_of_day},
        {"wind_direction", &staging.conditions.wind_direction},
        {"wind_speed", &staging.conditions.wind_speed},
        {"wind_variation", &staging.conditions.wind_variation},
        {"wind_turbulence", &staging.conditions.wind_turbulence},
        {"wind_thermals", &staging.conditions.wind_thermals},
        {"wind_thermal_max_height", &staging.conditions.wind_thermal_max_height},
        {"visibility", &staging.conditions.visibility},
        {"clouds", &staging.conditions.clouds},
        {"hiscores", &staging.hiscores},
        {"hiscores_heli_precision", &staging.hiscores_heli_precision}};
    for (const auto& [name, address] : bindings)
    {
        EXPECT_EQ(Member(name).GetAddress(&other), address) << name;
        // Null works as the object too, which the cloud and high score tests below rely on when
        // they pass nullptr.
        EXPECT_EQ(Member(name).GetAddress(nullptr), address) << name;
    }
    // scenery is a field of the settings record but no key of this table; cirrus_density lies
    // inside clouds, and the lookup does not descend there.
    EXPECT_EQ(config_scenery::GetType().FindProperty(qzstring_u8::ConstructFromCString("scenery")), nullptr);
    EXPECT_EQ(config_scenery::GetType().FindProperty(qzstring_u8::ConstructFromCString("cirrus_density")), nullptr);
}

TEST(config_scenery, FactoryMakesAWholeDefaultSettingsRecord)
{
    void* object = config_scenery::GetType().CreateInstance();
    ASSERT_NE(object, nullptr);
    config_scenery* settings = static_cast<config_scenery*>(object);
    EXPECT_EQ(qztest_Narrow(settings->scenery), "default-field");
    EXPECT_EQ(settings->hiscores.GetCount(), qzsettings_simulator::kHighScoreCount);
    EXPECT_EQ(settings->conditions.visibility, 1.0);
    qzmemory_Destroy(settings);
}

TEST(config_scenery, ResettingCloudsThroughTheRegistryGivesTheCloudDefaults)
{
    qzsettings_clouds& clouds = config_scenery::GetStaging().conditions.clouds;
    const qzsettings_clouds saved = clouds;
    // Zero differs from each of the six defaults checked below, so a value that the reset misses
    // cannot pass by chance.
    clouds = qzsettings_clouds{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

    const qzmemberbase& member = Member("clouds");
    ASSERT_NE(member.GetValueType(), nullptr);
    // The value type builds a fresh default object, which is then copied over the staging value.
    // This resets a nested key without the caller setting its fields one by one.
    void* fresh = member.GetValueType()->CreateInstance();
    ASSERT_NE(fresh, nullptr);
    *static_cast<qzsettings_clouds*>(member.GetAddress(nullptr)) = *static_cast<qzsettings_clouds*>(fresh);
    qzmemory_Destroy(static_cast<qzsettings_clouds*>(fresh));

    // The table copies the numbers as it is built, so it has to come after the reset.
    const std::pair<const char*, std::pair<double, double>> expected[] = {
        {"cumulus_density", {clouds.cumulus_density, 0.25}},
        {"cumulus_height", {clouds.cumulus_height, 0.3}},
        {"cumulus_mediocris_density", {clouds.cumulus_mediocris_density, 0.15}},
        {"cumulus_mediocris_height", {clouds.cumulus_mediocris_height, 0.6}},
        {"cirrus_density", {clouds.cirrus_density, 0.8}},
        {"cirrus_height", {clouds.cirrus_height, 0.65}}};
    for (const auto& [name, values] : expected)
    {
        EXPECT_EQ(values.first, values.second) << name;
    }
    clouds = saved;
}

TEST(config_scenery, HighScoresAreWrittenToTheLastBit)
{
    qzsettings_simulator& staging = config_scenery::GetStaging();
    const qzlist<double> saved = staging.hiscores;
    // The usual text form where it reads back the same, seventeen digits where it would not.
    staging.hiscores.Clear();
    // 0.1 + 0.2 is not the double nearest to 0.3, so a shorter text would read back as another
    // number; 81.5 and 600 survive in short form.
    for (double value : {81.5, 600.0, 0.1 + 0.2, 12.345678901234567, 1e-05})
    {
        staging.hiscores.PushBack(value);
    }
    qzstring text;
    Member("hiscores").ToText(text, nullptr);
    EXPECT_EQ(qztest_Narrow(text), "81.5 600 0.30000000000000004 12.345678901234567 1e-05 ");

    // FromText writes into this same staging list, so the comparison needs a copy taken
    // beforehand.
    const qzlist<double> written = staging.hiscores;
    Member("hiscores").FromText(nullptr, text);
    // Five entries, not ten: reading replaces the contents and does not append.
    ASSERT_EQ(staging.hiscores.GetCount(), written.GetCount());
    for (uint64_t i = 0; i < written.GetCount(); ++i)
    {
        EXPECT_EQ(staging.hiscores[i], written[i]) << i;
    }
    staging.hiscores = saved;
}
