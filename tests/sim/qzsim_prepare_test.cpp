/*
 * Runs the simulator's preparation twice and then takes it down, checking that the settings
 * pointer is kept and that the ground height provider it creates is also the one the physics
 * environment queries.
 */
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "physics/model/qzsimenvironment.h"
#include "shell/module_config.h"
#include "sim/qzsim_prepare.h"
#include "support/qztest_logcapture.h"
#include "world/qzgroundheightprovider.h"

#include <gtest/gtest.h>

TEST(qzsim_prepare, KeepsTheSettingsAndInstallsTheGroundHeightsFirst)
{
    qztest_logcapture log;
    module_config config(qzstring(""), qzstring("base.mcf"));
    qzsim::Prepare(&config, false, qzstring());
    EXPECT_EQ(qzsim::GetConfig(), &config);
    qzgroundheightprovider* first = qzsim::GetGroundHeightProvider();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(qzsimenvironment::GetCurrent(), first);
    EXPECT_EQ(first->GetFlag(), 0);
    EXPECT_EQ(log.Count("user and config folder = '"), 1);

    // A second preparation replaces the service; the new one stays installed.
    qzsim::Prepare(&config, false, qzstring());
    qzgroundheightprovider* second = qzsim::GetGroundHeightProvider();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(qzsimenvironment::GetCurrent(), second);
    // With no terrain to query the height is 0, even for a point 100 m up.
    EXPECT_EQ(qzsimenvironment::QueryGroundHeight(qzvector3d{0.0, 0.0, 100.0}), 0.0); // no collision world yet

    // The simulator keeps the address of the local config, so it is cleared first; releasing the
    // provider then also uninstalls it from the environment.
    qzsim::Prepare(nullptr, false, qzstring()); // the record dies with the test
    qzsim::ReleaseGroundHeightProvider();
    EXPECT_EQ(qzsimenvironment::GetCurrent(), nullptr);
    EXPECT_EQ(qzsim::GetGroundHeightProvider(), nullptr);
}
