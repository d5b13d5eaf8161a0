/*
 * Loads the grid files and checks where they put things: the grid's objects, the waiting model and
 * the pilot's viewpoint. A small world holds a scene without a renderer, a fake model and a pilot
 * tied to it by id. A grid must be loaded before it is placed, and its objects stay in the scene
 * only as long as the grid that holds them. Scenes with a photo sphere and missing files are
 * checked to place nothing.
 */
#include "extras/qzvisual_model.h"
#include "scene/objects/qzscene_object_visualfeature.h"
#include "scene/qzscene.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsimplayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

namespace
{
const qzvector3d kGridAt{100.0, 200.0, 3.0};
// Used both as the index of the fake model and as the pilot's aircraft id, which is how the grid
// gets from the pilot to the model.
constexpr int32_t kGridModelId = 7;

// The shipped data folder as the working folder, a pilot flying the fake model, and a bare scene.
class grid_world
{
public:
    grid_world()
        : m_Before(std::filesystem::current_path())
    {
        // Set before any grid is loaded, because the grid files are named relative to the data
        // folder.
        std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
        qzsim_fakemodel& model = models.models[kGridModelId];
        model.position = {0.0, 0.0, 40.0};
        model.size = 1.5;
        model.reach = 1.5;
        pilot.SetAircraftId(kGridModelId);
        // Grid objects are created without a renderer here, so the mesh step is left empty.
        scene.create_meshes = [](qzxglgeometry&) {};
    }

    ~grid_world() { std::filesystem::current_path(m_Before); }

    grid_world(const grid_world&) = delete;
    grid_world& operator=(const grid_world&) = delete;

    qzsim_fakemodel& Model() { return models.models[kGridModelId]; }

    qzsim_fakescene models;
    qzsimplayer pilot{0, nullptr};
    qzscene scene{nullptr};

private:
    std::filesystem::path m_Before;
};
} // namespace

TEST(qzvisual_model, ModelWaitsFiveRadiiAlongTheGridsFacing)
{
    const double angles[] = {0.0, 30.0, 90.0, 215.0};
    for (const double a : angles)
    {
        SCOPED_TRACE(a);
        const double r = a * std::numbers::pi / 180.0;
        // Five times the radius of 2 is 10 m. The angle counts clockwise from +y, so 90 degrees
        // gives the point (110, 200, 3).
        const qzvector3d p = qzvisual_model::WaitingPoint(kGridAt, a, 2.0);
        EXPECT_NEAR(p.x, kGridAt.x + 10.0 * std::sin(r), 1e-9);
        EXPECT_NEAR(p.y, kGridAt.y + 10.0 * std::cos(r), 1e-9);
        EXPECT_NEAR(p.z, kGridAt.z, 1e-9);
    }
}

TEST(qzvisual_model, AerobaticGridPlacesThePilotAtItAndTheModelInFront)
{
    grid_world world;
    qzvisual_model grid(world.scene);
    ASSERT_TRUE(grid.Load(qzvisual_model::kF3AGridFile));
    grid.LoadF3AGrid(&world.pilot, kGridAt, 30.0);
    EXPECT_GT(grid.GetObjects().count, 0u);
    // The model's radius is 1.5, so it waits 7.5 m away: at 30 degrees that is 3.75 m along x and
    // 6.50 m along y from the grid.
    const qzvector3d waiting = qzvisual_model::WaitingPoint(kGridAt, 30.0, 1.5);
    EXPECT_NEAR(world.Model().position.x, waiting.x, 1e-6);
    EXPECT_NEAR(world.Model().position.y, waiting.y, 1e-6);
    const qzvector3d viewer = world.pilot.GetFixedView().GetRawViewer();
    EXPECT_EQ(viewer.x, kGridAt.x);
    EXPECT_EQ(viewer.y, kGridAt.y);
    // Placing the viewer isn't enough: the pilot must also have been switched to the fixed view.
    EXPECT_EQ(world.pilot.GetActiveView(), &world.pilot.GetFixedView());
}

TEST(qzvisual_model, OnePhotoSpherePlacesNothing)
{
    grid_world world;
    // A single entry, even a default one, is enough to keep the model from being placed.
    world.scene.photo_spheres.PushBack(qzscene_photosphere{});
    const qzvector3d before = world.Model().position;
    qzvisual_model grid(world.scene);
    ASSERT_TRUE(grid.Load(qzvisual_model::kF3AGridFile));
    grid.LoadF3AGrid(&world.pilot, kGridAt, 0.0);
    // The count shows that the model wasn't placed at all, which an unchanged position alone
    // wouldn't prove.
    EXPECT_EQ(world.Model().placements, 0);
    EXPECT_EQ(world.Model().position.x, before.x);
    EXPECT_EQ(world.Model().position.y, before.y);
}

TEST(qzvisual_model, VirtualGridStandsAtThePointAndLeavesTheSceneWithItsHolder)
{
    grid_world world;
    // Taken before the grid exists, so the checks below measure only what the grid adds and
    // removes.
    const uint64_t before = world.scene.kind_lists[6].count;
    {
        qzvisual_model grid(world.scene);
        ASSERT_TRUE(grid.Load(qzvisual_model::kVirtualGridFile));
        grid.PlaceVirtualGrid({1.0, 2.0, 3.0});
        // An ASSERT, so that the loop below can't pass by running over an empty list.
        ASSERT_EQ(grid.GetObjects().count, 3u);
        for (const qzscene_object_visualfeature* object : grid.GetObjects())
        {
            EXPECT_EQ(object->transform.m[12], 1.0);
            EXPECT_EQ(object->transform.m[14], 3.0);
        }
        EXPECT_EQ(world.scene.kind_lists[6].count, before + 3);
    }
    // The grid was destroyed at the end of the block and must have taken its three objects out of
    // the scene.
    EXPECT_EQ(world.scene.kind_lists[6].count, before);
}

TEST(qzvisual_model, MissingGridFileGivesNoObjects)
{
    grid_world world;
    qzvisual_model grid(world.scene);
    EXPECT_FALSE(grid.Load("objects/visual_features/none.qzb"));
    // Placing after a failed load must do nothing, since there is no object to move.
    grid.PlaceVirtualGrid({});
    EXPECT_EQ(grid.GetObjects().count, 0u);
}

TEST(qzvisual_model, ReserveGrowsKeepingOrDroppingTheObjects)
{
    qzlist<qzscene_object_visualfeature*> list;
    // A null entry will do, as only the count and the capacity are looked at.
    list.PushBack(nullptr);
    qzvisual_model::Reserve(list, 10, true);
    EXPECT_EQ(list.count, 1u);
    EXPECT_GE(list.GetCapacity(), 10u);
    // With false the list grows but its entries are dropped, so the count falls to 0 while the
    // capacity rises.
    qzvisual_model::Reserve(list, 20, false);
    EXPECT_EQ(list.count, 0u);
    EXPECT_GE(list.GetCapacity(), 20u);
}
