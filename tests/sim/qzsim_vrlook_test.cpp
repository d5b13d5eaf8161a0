/*
 * Tests where a pilot in a headset is made to look. The first tests call qzsim_vrlook::Compute
 * with hand-built inputs and cover the choice between photo sphere, runway and aircraft. The later
 * ones go through qzsim::SetVRLookDirection, which takes player 0, its aircraft in the scene and
 * the installed runway source, and stores the result in the player. Player slot 0 and the runway
 * source outlive a test, so those tests put them back before their local objects are destroyed.
 */
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "shell/rcsim_vrholder.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_runways.h"
#include "sim/qzsim_vrlook.h"
#include "sim/qzsimplayer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A holder that only counts recentres.
class VrLookHolder : public rcsim_vrholder
{
public:
    bool Start(int32_t) override { return true; }

    void CreateEyeMeshes() override {}

    bool CreateRenderTargets(double, int32_t, bool, int32_t) override { return true; }

    void CreateOverlay(const float (&)[5]) override {}

    void LoadAvatar(const char*, const double (&)[4], const double (&)[4]) override {}

    void Recenter() override { ++recentres; }

    void BeginFrame(double, double) override {}

    void RenderEyes(qzrenderer_state*, qztexture*, float, float) override {}

    void Submit(qzrenderer_state*) override {}

    void EndFrame() override {}

    const qzrenderer_framebuffer& GetEyeRenderTarget(int32_t) override { return m_None; }

    bool DrawMirror(qzrenderer_state*) override { return false; }

    int recentres = 0;

private:
    qzrenderer_framebuffer m_None;
};

// A runway whose centre is at (x, y), landing along +x, its axis across it along +y.
qzsim_runway MakeVrLookRunway(double x, double y, double directionX, double directionY)
{
    qzsim_runway runway;
    runway.centre = qzvector3d{x, y, 0.0};
    runway.direction = qzvector3d{directionX, directionY, 0.0};
    // The direction turned 90 degrees counter-clockwise: landing along (1, 0) gives the axis (0,
    // 1), and landing along (0, 1) gives (-1, 0).
    runway.axis = qzvector3d{-directionY, directionX, 0.0};
    runway.length = 100.0;
    runway.width = 20.0;
    return runway;
}

// The viewer at the origin, an aircraft 10 m away along +y heading along +x (identity orientation).
qzsim_vrlook::inputs MakeVrLookScene()
{
    // Viewer and aircraft differ in height, 1.7 against 0.3, yet the expected directions have z =
    // 0, so the look direction has to be taken in the horizontal plane.
    qzsim_vrlook::inputs in;
    in.viewer = qzvector3d{0.0, 0.0, 1.7};
    in.has_aircraft = true;
    in.aircraft_position = qzvector3d{0.0, 10.0, 0.3};
    return in;
}

// A heading rotated by angle (rad) about the vertical.
qzquaterniond VrLookHeading(double angle)
{
    // The components are w, x, y, z and use half the angle: 25 degrees gives about (0.976, 0, 0,
    // 0.216), and 0 gives the identity.
    return qzquaterniond{std::cos(angle / 2.0), 0.0, 0.0, std::sin(angle / 2.0)};
}
} // namespace

TEST(qzsim_vrlook, ChoosesBetweenAircraftRunwayAndPhotoSphere)
{
    struct look_case
    {
        const char* what;
        bool glider;
        double headingDegrees;
        std::vector<qzsim_runway> runways;
        bool sphere;
        qzvector3d expected;
    };

    const qzsim_runway runwayNear = MakeVrLookRunway(0.0, 150.0, 1.0, 0.0);    // across it: +y, away from viewer
    // The cases for gliders, heading limits and ties rely on this runway, because its answer, -y,
    // is opposite to the aircraft's +y and shows which of the two was chosen.
    const qzsim_runway runwayBehind = MakeVrLookRunway(0.0, -150.0, 1.0, 0.0); // across it: −y, away from viewer
    const qzsim_runway runwayFar = MakeVrLookRunway(0.0, 250.0, 1.0, 0.0);
    // Near enough at 50 m, but at 90 degrees to the aircraft's heading. If it were chosen, the
    // result would lie along x and the case would fail.
    const qzsim_runway runwayCrossing = MakeVrLookRunway(0.0, 50.0, 0.0, 1.0);
    const look_case cases[] = {
        {"no runways: toward the aircraft", false, 0.0, {}, false, {0.0, 1.0, 0.0}},
        {"aeroplane, runway 150 m away lined up: across it", false, 0.0, {runwayNear}, false, {0.0, 1.0, 0.0}},
        {"the axis points away from the viewer's side", false, 0.0, {runwayBehind}, false, {0.0, -1.0, 0.0}},
        {"glider never looks at a runway", true, 0.0, {runwayBehind}, false, {0.0, 1.0, 0.0}},
        {"25 degrees off still counts", false, 25.0, {runwayBehind}, false, {0.0, -1.0, 0.0}},
        {"27 degrees off does not", false, 27.0, {runwayBehind}, false, {0.0, 1.0, 0.0}},
        {"beyond 200 m is too far", false, 0.0, {runwayFar}, false, {0.0, 1.0, 0.0}},
        {"a crossing runway does not line up", false, 0.0, {runwayCrossing}, false, {0.0, 1.0, 0.0}},
        {"same distance: the first stays", false, 0.0, {runwayBehind, runwayNear}, false, {0.0, -1.0, 0.0}},
        {"photo sphere direction first", false, 0.0, {runwayNear}, true, {0.6, -0.8, 0.0}},
    };
    for (const look_case& c : cases)
    {
        qzsim_vrlook::inputs in = MakeVrLookScene();
        in.glider = c.glider;
        in.aircraft_orientation = VrLookHeading(c.headingDegrees * M_PI / 180.0);
        in.runways = c.runways;
        in.has_sphere_direction = c.sphere;
        // The length of (3, -4) is 5, which gives the expected (0.6, -0.8).
        in.sphere_direction[0] = 3.0; // not unit: the result is normalised
        in.sphere_direction[1] = -4.0;
        // Starts from values that no case expects, so a component left unwritten is noticed.
        qzvector3d direction{9.0, 9.0, 9.0};
        ASSERT_TRUE(qzsim_vrlook::Compute(in, direction)) << c.what;
        EXPECT_NEAR(direction.x, c.expected.x, 1e-9) << c.what;
        EXPECT_NEAR(direction.y, c.expected.y, 1e-9) << c.what;
        EXPECT_NEAR(direction.z, c.expected.z, 1e-9) << c.what;
    }
}

TEST(qzsim_vrlook, CoincidentViewerAndAircraftLookUp)
{
    qzsim_vrlook::inputs in = MakeVrLookScene();
    // The aircraft is straight above or below when x and y agree. The horizontal difference then
    // has no length to divide by, and the fixed answer (0, 0, 1) can be compared exactly.
    in.aircraft_position = qzvector3d{0.0, 0.0, 5.0};
    qzvector3d direction;
    ASSERT_TRUE(qzsim_vrlook::Compute(in, direction));
    EXPECT_EQ(direction.x, 0.0);
    EXPECT_EQ(direction.y, 0.0);
    EXPECT_EQ(direction.z, 1.0);
}

TEST(qzsim_vrlook, WithoutAircraftOrSphereTheDirectionStays)
{
    qzsim_vrlook::inputs in = MakeVrLookScene();
    in.has_aircraft = false;
    // This runway would qualify if there were an aircraft to line up with it; alone it must not
    // produce a direction.
    in.runways = {MakeVrLookRunway(0.0, 150.0, 1.0, 0.0)};
    qzvector3d direction{0.0, 1.0, 0.0};
    EXPECT_FALSE(qzsim_vrlook::Compute(in, direction));
    EXPECT_EQ(direction.x, 0.0);
    EXPECT_EQ(direction.y, 1.0);
    EXPECT_EQ(direction.z, 0.0);
}

TEST(qzsim_vrlook, WithoutHeadsetNothingChanges)
{
    qzsimplayer own(0, nullptr);
    // The slot is given the address of a local player, so the earlier pointer has to be restored
    // before this function ends.
    qzsimplayer* const earlier = qzsim::GetPlayer(0);
    qzsim::SetPlayer(0, &own);
    qzsimplayer* pilot = &own;
    EXPECT_EQ(pilot->GetVrLookDirection().y, 1.0); // a new pilot faces +y
    pilot->SetVrLookDirection(qzvector3d{0.6, 0.8, 0.0});
    // Asks for a recentre as well, but a null holder must leave the pilot's direction untouched.
    qzsim::SetVRLookDirection(nullptr, qzvector3d{1.0, 2.0, 3.0}, true);
    EXPECT_EQ(pilot->GetVrLookDirection().x, 0.6);
    EXPECT_EQ(pilot->GetVrLookDirection().y, 0.8);
    // With a headset but no aircraft in the scene the pilot keeps its direction; the headset is recentred.
    VrLookHolder holder;
    qzsim::SetVRLookDirection(&holder, qzvector3d{1.0, 2.0, 3.0}, true);
    EXPECT_EQ(holder.recentres, 1);
    EXPECT_EQ(pilot->GetVrLookDirection().x, 0.6);
    EXPECT_EQ(pilot->GetVrLookDirection().y, 0.8);
    qzsim::SetPlayer(0, earlier);
}

namespace
{
// The seam's runways for the test below: one 150 m behind the viewer, lined up with an aircraft heading +x.
void VrLookSeamRunways(std::vector<qzsim_runway>& runways)
{
    runways = {MakeVrLookRunway(0.0, -150.0, 1.0, 0.0)};
}
} // namespace

TEST(qzsim_vrlook, TheHeadsetAimsAcrossTheSeamsRunwayUnlessGlider)
{
    qzscene scene{nullptr};
    qzscenemodel* aircraft = new qzscenemodel(&scene, qzstring_u8("aircraft"));
    scene.AddSceneModel(aircraft, 0, 0, 0, 0);
    aircraft->state.position = qzvector3d{0.0, 10.0, 0.3};
    qzsimplayer own(0, nullptr);
    // The player refers to its aircraft by id, which is how SetVRLookDirection can get from player
    // 0 to the model in the scene.
    own.SetAircraftId(aircraft->id);
    qzsimplayer* const earlier = qzsim::GetPlayer(0);
    qzsim::SetPlayer(0, &own);
    qzsim_runways::SetSource(&VrLookSeamRunways);
    VrLookHolder holder;

    qzsim::SetVRLookDirection(&holder, qzvector3d{0.0, 0.0, 1.7}, false);
    // The last argument was false, so the direction is updated without recentring the headset.
    EXPECT_EQ(holder.recentres, 0);
    EXPECT_NEAR(own.GetVrLookDirection().x, 0.0, 1e-12);
    EXPECT_NEAR(own.GetVrLookDirection().y, -1.0, 1e-12); // across the runway, away from the viewer
    // Changing only this flag reverses the result: the runway is ignored and the pilot looks along
    // +y to the aircraft at y = 10.
    aircraft->model_flags = 0x8;                          // a glider looks at the aircraft
    qzsim::SetVRLookDirection(&holder, qzvector3d{0.0, 0.0, 1.7}, false);
    EXPECT_NEAR(own.GetVrLookDirection().y, 1.0, 1e-12);

    // Undone in this order so that neither the runway source nor player 0 still leads to this
    // test's objects when the aircraft leaves the scene.
    qzsim_runways::SetSource(nullptr);
    qzsim::SetPlayer(0, earlier);
    scene.RemoveSceneModel(aircraft);
}
