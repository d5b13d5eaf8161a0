/*
 * Drives the flight aids through create, show, update and delete calls and checks after them which
 * aids exist. A small world object supplies the data folder and a scene, and reports the non-null
 * aids as names in a fixed order, so one comparison also catches an aid that should be gone. The
 * steps within a test build on each other and cannot be reordered.
 */
#include "extras/qzvisual_flightpath.h"
#include "extras/qzvisual_guidelines.h"
#include "extras/qzvisual_model.h"
#include "extras/qzvisual_pilotaids.h"
#include "scene/qzscene.h"
#include "sim/qzsim_fakemodel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The shipped data folder as the working folder and a bare scene the aids draw into.
class aids_world
{
public:
    aids_world()
        : m_Before(std::filesystem::current_path())
    {
        // The working folder belongs to the whole process, so the destructor puts the old one
        // back; otherwise later tests would resolve relative paths here.
        std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
        scene.create_meshes = [](qzxglgeometry&) {};
        aids.SetScene(&scene);
    }

    ~aids_world() { std::filesystem::current_path(m_Before); }

    aids_world(const aids_world&) = delete;
    aids_world& operator=(const aids_world&) = delete;

    // Which aids stand: "trail", "guide", "virtual", "f3a".
    std::vector<std::string> Standing()
    {
        std::vector<std::string> found;
        if (aids.GetFlightPath() != nullptr)
        {
            found.push_back("trail");
        }
        if (aids.GetGuidelines() != nullptr)
        {
            found.push_back("guide");
        }
        if (aids.GetVirtualGrid() != nullptr)
        {
            found.push_back("virtual");
        }
        if (aids.GetF3AGrid() != nullptr)
        {
            found.push_back("f3a");
        }
        return found;
    }

    // Declared before the aids, so it is destroyed after them and the pointer given to SetScene
    // stays valid to the end.
    qzscene scene{nullptr};
    qzvisual_pilotaids aids{0};

private:
    std::filesystem::path m_Before;
};

using standing = std::vector<std::string>;
} // namespace

TEST(qzvisual_pilotaids, OneGridStandsAtATimeAndTheOthersComeAndGoAlone)
{
    aids_world world;
    world.aids.CreateVirtualGrid({0.0, 0.0, 1.7});
    EXPECT_EQ(world.Standing(), standing{"virtual"});
    world.aids.CreateF3AGrid({0.0, 0.0, 0.0}, 20.0); // no pilot in slot 0: the grid alone
    EXPECT_EQ(world.Standing(), standing{"f3a"});
    world.aids.CreateVirtualGrid({0.0, 0.0, 1.7});
    EXPECT_EQ(world.Standing(), standing{"virtual"});
    world.aids.ShowGuideline(true);
    qzsim_fakemodel model;
    world.aids.UpdateFlightPath(true, true, model, 0.01);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(world.Standing(), (standing{"trail", "guide", "virtual"}));
    world.aids.UpdateFlightPath(false, true, model, 0.01);
    world.aids.ShowGuideline(false);
    world.aids.DeleteVirtualGrid();
    EXPECT_EQ(world.Standing(), standing{});
    EXPECT_EQ(world.scene.kind_lists[6].count, 0u) << "every object left the scene";
}

TEST(qzvisual_pilotaids, ClearEmptiesTheTrailAndShutdownLetsEverythingGo)
{
    aids_world world;
    qzsim_fakemodel model;
    world.aids.UpdateFlightPath(true, true, model, 0.01);
    // The move between two updates gives the trail a stretch to record; clearing must empty it yet
    // keep the object, which is used again below.
    model.position.x += 5.0;
    world.aids.UpdateFlightPath(true, false, model, 0.1);
    ASSERT_NE(world.aids.GetFlightPath(), nullptr);
    world.aids.ClearFlightPath();
    qzvector3d centre;
    double radius = 0.0;
    EXPECT_FALSE(world.aids.GetFlightPath()->GetBounds(centre, radius));
    world.aids.CreateVirtualGrid({});
    world.aids.ShowGuideline(true);
    world.aids.OnShutdown();
    EXPECT_EQ(world.Standing(), standing{});
}
