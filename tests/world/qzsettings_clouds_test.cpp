/*
 * Checks the cloud settings from three sides: the order in which the type system lists their
 * members, the tolerance used when two settings are compared, and the values found inside a fresh
 * conditions record. The comparison test starts from two default settings and shifts one field at
 * a time, so a wrong result points to that field.
 */
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "world/qzsceneryconditions.h"
#include "world/qzsettings_clouds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(qzsettings_clouds, FilesListCirrusHeightBeforeDensity)
{
    const std::vector<std::string> expected = {
        "cumulus_density",          "cumulus_height", "cumulus_mediocris_density",
        "cumulus_mediocris_height", "cirrus_height",  "cirrus_density"};
    std::vector<std::string> keys;
    for (const qzmemberbase* member : qztype::Get<qzsettings_clouds>().GetMembers())
    {
        // The name is built from pointer and length, so it does not rely on a terminator.
        keys.emplace_back(member->GetName().text, member->GetName().length);
    }
    // Vector equality checks the order too: both cumulus pairs list density first, the cirrus pair
    // height first.
    EXPECT_EQ(keys, expected);
}

TEST(qzsettings_clouds, DiffersOnlyBeyondOneHundredth)
{
    struct change
    {
        // A pointer to member lets one loop shift a different field for each row.
        double qzsettings_clouds::*field;
        double delta;
        bool differs;
    };

    // The rows bracket the limit: 0.005 stays within 0.01, while 0.011 takes cirrus_density from
    // 0.8 to 0.811 and counts. Negative shifts show that the size matters, not the sign.
    const change cases[] = {{&qzsettings_clouds::cumulus_density, 0.005, false},
                            {&qzsettings_clouds::cumulus_height, 0.02, true},
                            {&qzsettings_clouds::cumulus_mediocris_density, -0.02, true},
                            {&qzsettings_clouds::cumulus_mediocris_height, 0.0, false},
                            {&qzsettings_clouds::cirrus_density, 0.011, true},
                            {&qzsettings_clouds::cirrus_height, -0.5, true}};
    for (const change& c : cases)
    {
        SCOPED_TRACE(c.delta);
        const qzsettings_clouds a;
        qzsettings_clouds b;
        b.*c.field += c.delta;
        EXPECT_EQ(qzsettings_clouds::Differs(a, b), c.differs);
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(qzsettings_clouds::Differs(b, a), c.differs);
    }
}

TEST(qzsceneryconditions, StartsCalmClearWithTheDefaultClouds)
{
    const qzsceneryconditions conditions;
    EXPECT_TRUE(conditions.name.IsEmpty());
    EXPECT_TRUE(conditions.wind_setting_name.IsEmpty());
    const double values[] = {conditions.wind_direction, conditions.wind_speed, conditions.wind_turbulence,
                             conditions.wind_variation, conditions.wind_thermals};
    for (const double value : values)
    {
        EXPECT_EQ(value, 0.0);
    }
    EXPECT_EQ(conditions.wind_thermal_max_height, 4000.0);
    EXPECT_EQ(conditions.visibility, 1.0);
    const qzsettings_clouds& c = conditions.clouds;
    const double clouds[] = {c.cumulus_density,          c.cumulus_height, c.cumulus_mediocris_density,
                             c.cumulus_mediocris_height, c.cirrus_density, c.cirrus_height};
    // Same order as the array above, with cirrus density before height.
    const double expected[] = {0.25, 0.3, 0.15, 0.6, 0.8, 0.65};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(clouds[i], expected[i]) << i;
    }
}
