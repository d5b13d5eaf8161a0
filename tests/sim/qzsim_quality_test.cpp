/*
 * Checks how graphics settings become a set of rendering values, and when a change in those values
 * makes the shadows be set up again. One row per quality level holds the expected values, and a
 * shared helper compares a built quality object with a row field by field. The overall level and
 * the custom levels are tested against the same four rows, then mixed custom levels show that the
 * parts do not pull each other along. Inside the loops, settings and log capture are made anew for
 * each level, so no case sees another's state.
 */
#include "scene/draw/qzscene_cullsettings.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_quality.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <array>

// Named, so that the helpers stay apart when test files are compiled in batches.
namespace qzsim_quality_testing
{
// The rows below fill the members by position, so a new member must go in at the same place in
// each row.
struct expected
{
    int32_t level;
    int32_t cascades;
    double bias;
    // Holds lod_factor, shadow_min_radius and interior_min_radius, in that order.
    std::array<double, 3> detail;
    std::array<uint8_t, 4> water;
    int32_t map_size;
    bool low_textures;
    uint8_t hdr;
};

// Doubles are compared exactly, so the rows must hold the very values the settings lead to, not
// rounded ones.
void Check(const qzsim_quality& quality, const expected& e)
{
    EXPECT_EQ(quality.shadow_level, e.level);
    EXPECT_EQ(quality.GetCascadeCount(), e.cascades);
    EXPECT_EQ(quality.IsSingleMap(), e.level == 0);
    EXPECT_EQ(quality.shadow_bias, e.bias);
    EXPECT_EQ(quality.lod_factor, e.detail[0]);
    EXPECT_EQ(quality.shadow_min_radius, e.detail[1]);
    EXPECT_EQ(quality.interior_min_radius, e.detail[2]);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(quality.water_flags[i], e.water[size_t(i)]) << i;
    }
    EXPECT_EQ(quality.shadow_map_size, e.map_size);
    EXPECT_EQ(quality.low_textures, e.low_textures);
    EXPECT_EQ(quality.hdr_option, e.hdr);
}

const expected kLevel0 = {0, 1, 0.05, {0.002, 0.1, 0.025}, {0, 0, 0, 0}, 2048, true, 0};
const expected kLevel1 = {1, 4, 0.025, {0.001, 0.1, 0.025}, {0, 0, 1, 0}, 2048, true, 1};
const expected kLevel2 = {2, 6, 0.0, {0.0005, 0.1, 0.01}, {1, 0, 1, 0}, 2048, false, 2};
const expected kLevel3 = {3, 8, 0.0, {0.0005, 0.05, 0.01}, {1, 1, 1, 1}, 4096, false, 2};
} // namespace qzsim_quality_testing

TEST(qzsim_quality, OverallLevelsFollowTheTableAndStrayLevelsCountAsZero)
{
    using namespace qzsim_quality_testing;
    // 7 and -1 lie on either side of the valid range 0 to 3, and both must give the level 0 row.
    const std::pair<int32_t, expected> cases[] = {{0, kLevel0}, {1, kLevel1}, {2, kLevel2},
                                                  {3, kLevel3}, {7, kLevel0}, {-1, kLevel0}};
    for (const auto& [level, e] : cases)
    {
        SCOPED_TRACE(level);
        // Made before FromSettings runs, because the warning for a stray level is logged during
        // that call.
        qztest_logcapture log;
        qzsettings_sim settings;
        settings.graphics_quality = level;
        Check(qzsim_quality::FromSettings(settings), e);
        EXPECT_EQ(log.Count("WARNING: graphics_quality = "), level >= 0 && level <= 3 ? 0 : 1);
    }
}

TEST(qzsim_quality, CustomLevelsSetEachPartOnItsOwn)
{
    using namespace qzsim_quality_testing;
    // Runs one step past each end of the range: -1 and 4 fall through to the level 0 row.
    for (int32_t level = -1; level <= 4; ++level)
    {
        SCOPED_TRACE(level);
        expected e = level == 1 ? kLevel1 : level == 2 ? kLevel2 : level == 3 ? kLevel3 : kLevel0;
        // Only the overall lowest level turns multisampling off; the texture level keeps the stage's option.
        e.hdr = e.hdr == 0 ? 1 : e.hdr;
        qztest_logcapture log;
        qzsettings_sim settings;
        settings.graphics_quality = 3; // not read with custom settings
        settings.graphics_use_custom_settings = true;
        settings.graphics_quality_texture = level;
        settings.graphics_quality_shadow = level;
        settings.graphics_quality_obj_density = level;
        settings.graphics_quality_water = level;
        settings.graphics_quality_map_resolution = level;
        Check(qzsim_quality::FromSettings(settings), e);
        EXPECT_EQ(log.Count("using custom quality: texq="), 1);
    }

    // The parts are independent: the map follows its own resolution key, textures their own level.
    qzsettings_sim settings;
    settings.graphics_use_custom_settings = true;
    settings.graphics_quality_shadow = 0;
    // Level 0 shadows with a level 3 map: one cascade, yet a size of 4096 where the level 0 row
    // has 2048.
    settings.graphics_quality_map_resolution = 3;
    settings.graphics_quality_texture = 3;
    settings.graphics_quality_obj_density = 0;
    const qzsim_quality quality = qzsim_quality::FromSettings(settings);
    EXPECT_EQ(quality.shadow_map_size, 4096);
    EXPECT_EQ(quality.GetCascadeCount(), 1);
    EXPECT_FALSE(quality.low_textures);
    EXPECT_EQ(quality.lod_factor, 0.002);

    qzscene_cullsettings cull;
    // Not one of the quality values, so it must come through ApplyTo unchanged.
    cull.MaxViewDistance = 1234.0;
    quality.ApplyTo(cull);
    EXPECT_EQ(cull.LodFactor, 0.002);
    EXPECT_EQ(cull.ShadowMinRadius, 0.1);
    EXPECT_EQ(cull.InteriorMinRadius, 0.025);
    EXPECT_EQ(cull.MaxViewDistance, 1234.0);
}

TEST(qzsim_quality, ShadowsAreSetUpAgainOnlyWhenTheirValuesChange)
{
    using namespace qzsim_quality_testing;
    qzsettings_sim settings;
    settings.graphics_quality = 2;
    // One object serves the whole test, since Update answers by comparing with what earlier calls
    // stored.
    qzsim_shadowsetup setup;
    EXPECT_TRUE(setup.Update(qzsim_quality::FromSettings(settings), false));
    EXPECT_EQ(setup.cascade_count, 6);
    EXPECT_EQ(setup.far_distance, 4000.0);
    EXPECT_FALSE(setup.Update(qzsim_quality::FromSettings(settings), false)); // a second start-up, same values
    EXPECT_TRUE(setup.Update(qzsim_quality::FromSettings(settings), true));   // asked for

    // Level 3 keeps no value of level 2's set-up; the bias alone also counts.
    settings.graphics_quality = 3;
    EXPECT_TRUE(setup.Update(qzsim_quality::FromSettings(settings), false));
    EXPECT_EQ(setup.map_size, 4096);
    qzsim_quality biased = qzsim_quality::FromSettings(settings);
    // Level 3 has a bias of 0.0, so only this value differs. The repeated call returns false
    // because the first one stored 0.01.
    biased.shadow_bias = 0.01;
    EXPECT_TRUE(setup.Update(biased, false));
    EXPECT_FALSE(setup.Update(biased, false));
}
