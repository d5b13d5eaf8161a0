#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/qzsim_sceneaircrafthost.h"
#include "sim/qzsim_windhelperhost.h"
#include "support/qztest_programhost.h"
#include "world/qzwindfield_thermals.h"
#include "world/thermal.h"

#include <gtest/gtest.h>

#include <cstdint>

// The wind fields' thermal helper from the data tree goes into the scene's first physics group with its thermals,
// once however often a scenery load asks, and out again with every thermal when the wind field goes.
TEST(qzsim_windhelperhost, PutsTheThermalsIntoTheSceneAndTakesThemOut)
{
    qztest_programhost_services program;
    qzscene scene{nullptr};
    qzsim_sceneaircrafthost aircraft;
    aircraft.Install();
    qzsim_windhelperhost host;
    qzwindfield_SetHelperHost(&host);
    const uint64_t before = thermal::GetThermals().count;

    qzwindfield_LoadThermalHelper();
    const int32_t id = qzwindfield_GetThermalHelper();
    ASSERT_GE(id, 0);
    qzscenemodel* helper = scene.FindModel(id);
    ASSERT_NE(helper, nullptr);
    EXPECT_LT(scene.physics_groups[0].IndexOf(helper), scene.physics_groups[0].count);
    EXPECT_EQ(thermal::GetThermals().count, before + 16);
    qzwindfield_LoadThermalHelper(); // the next scenery's load finds it there
    EXPECT_EQ(qzwindfield_GetThermalHelper(), id);
    EXPECT_EQ(scene.models.count, 1u);

    qzwindfield_RemoveThermalHelper();
    EXPECT_EQ(scene.FindModel(id), nullptr);
    EXPECT_EQ(thermal::GetThermals().count, before);
    EXPECT_FALSE(host.HasSceneModel(id));
    host.RemoveSceneModel(id); // gone already: nothing to do

    qzwindfield_SetHelperHost(nullptr);
    aircraft.Uninstall();
}
