#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_flightschool_airplane.h"
#include "extras/qz_flightschool_testing.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguidownframe.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguivalue.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/config_player.h"
#include "support/qztest_namedcontroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace
{
using qz_flightschool_airplane_test = qz_flightschool_testing::fixture;

constexpr double kTorqueDegree = std::numbers::pi / 180.0;

// Nose straight up, the top towards +y, away from the camera that looks north: the torque roll's attitude with
// r0 = (0, 0, 1), the belly towards the pilot.
qzquaterniond NoseUp()
{
    qzmatrix3d axes;
    const double columns[9] = {0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
    for (int i = 0; i < 9; ++i)
    {
        axes.m[i] = columns[i];
    }
    return qzquaterniond::FromMatrix3d(axes);
}
} // namespace

TEST_F(qz_flightschool_airplane_test, ShowsTheAirplanesAssistSlidersAtTheirFirstLevelsAndHidesTheContestParts)
{
    const struct
    {
        int32_t channel;
        bool shown;
        double value;
    } cases[] = {{qz_autopilot::kThrottle, true, 1.0},    {qz_autopilot::kAileron, true, 1.0},
                 {qz_autopilot::kElevator, true, 0.7},    {qz_autopilot::kRudder, true, 0.7},
                 {qz_autopilot::kHeliEngine, false, 0.0}, {qz_autopilot::kPitch, false, 0.0},
                 {qz_autopilot::kTailRotor, false, 0.0},  {qz_autopilot::kFlaps, false, 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(torque->GetAssistSlider(c.channel)->IsShown(), c.shown);
        EXPECT_EQ(torque->GetAssistLabel(c.channel)->IsShown(), c.shown);
        EXPECT_DOUBLE_EQ(torque->GetAssistSlider(c.channel)->GetValueEditor()->GetValue(), c.value);
    }
    EXPECT_FALSE(torque->GetContestRow()->IsShown());
    EXPECT_FALSE(torque->GetScorePanel()->GetHeaderBlock()->IsShown());
    EXPECT_TRUE(torque->GetScorePanel()->GetPilotLine(1, 1)->IsShown());
    EXPECT_FALSE(torque->GetScorePanel()->GetPilotLine(1, 2)->IsShown());
    ASSERT_NE(torque->GetAlignBox(), nullptr);
    EXPECT_FALSE(torque->GetAlignBox()->IsChecked());
    EXPECT_EQ(torque->GetHelpTopic(), qzstring("torque_trainer"));
}

TEST_F(qz_flightschool_airplane_test, OpeningResetsTheHoverHeightNamesTheModelAndShowsTheTransmitterOnce)
{
    for (const bool shownBefore : {false, true})
    {
        SCOPED_TRACE(shownBefore);
        torque->Close();
        first.GetConfig().show_radio = shownBefore;
        qz_extras_base::GetShared().hover_height = 1.4;
        torque->Open();
        EXPECT_TRUE(torque->IsShown());
        EXPECT_EQ(qz_extras_base::GetActive(), torque);
        EXPECT_DOUBLE_EQ(qz_extras_base::GetShared().hover_height, 0.5);
        EXPECT_EQ(qz_flightschool_testing::Text(torque->GetTitleItem()->GetText()), "Torque Trainer Trainer 40 Aero");
        // Shown either way: a flag already set is not toggled off.
        EXPECT_TRUE(first.GetConfig().show_radio);
        EXPECT_EQ(StatusOf(*torque), "Press spacebar or 'Start'");
    }
    // Open already: nothing again.
    qz_extras_base::GetShared().hover_height = 1.4;
    torque->Open();
    EXPECT_DOUBLE_EQ(qz_extras_base::GetShared().hover_height, 1.4);
}

TEST_F(qz_flightschool_airplane_test, WithoutAModelNothingOpensMovesOrSteers)
{
    first.SetAircraftId(-1);
    torque->Open();
    EXPECT_FALSE(torque->IsShown());
    EXPECT_EQ(qz_extras_base::GetActive(), nullptr);
    const qzvector3d before = model().position;
    torque->PlaceModel();
    EXPECT_EQ(model().placements, 0);
    controller.Set("Throttle", 0.25f);
    qz_autopilot::GetBlock(0)->SetEnabled(true);
    torque->Update(0, 1.0 / 60.0);
    EXPECT_EQ(controller.Get("Throttle"), 0.25f);
    EXPECT_EQ(model().position.x, before.x);
}

TEST_F(qz_flightschool_airplane_test, StartPutsTheModelNoseUpAheadOfTheCameraAtTheHoverHeight)
{
    torque->Open();
    console.clear();
    torque->Start();
    EXPECT_EQ(console[0], "clear");
    EXPECT_EQ(console[1], "0 Ready for Torque Training.");
    EXPECT_EQ(console[2], "0 Full Trainer control for 3 seconds");
    ASSERT_EQ(model().placements, 1);
    // r = 1, looking north from the eye: (r + 5) ahead; the fake has no contact points, so no ground pose is found
    // and the height starts from the eye's: + (1.2 x 0.5 + 0.6) r + 0.5.
    EXPECT_NEAR(model().position.x, 0.0, 1e-12);
    EXPECT_NEAR(model().position.y, 6.0, 1e-12);
    EXPECT_NEAR(model().position.z, kEye + 1.2 + 0.5, 1e-12);
    const qzmatrix3d rotation = qzmatrix3d::FromQuaternion(model().orientation);
    EXPECT_NEAR(rotation.m[2], std::sin(89.0 * kTorqueDegree), 1e-9);
    // Its slight lean points away from the camera along the line to where it stood, turned 1.52 degrees.
    const double away = std::atan2(20.0, 3.0);
    EXPECT_NEAR(std::atan2(rotation.m[1], rotation.m[0]), away - 1.52 * kTorqueDegree, 1e-9);
    EXPECT_EQ(StatusOf(*torque), "Manual Control in 3.0");
    EXPECT_TRUE(qz_autopilot::GetBlock(0)->IsEnabled());
    EXPECT_EQ(qz_autopilot::GetBlock(0)->GetController(), &controller);
    const qzvector3d& spot = qz_extras_base::GetShared().reference_position[0];
    EXPECT_EQ(spot.y, model().position.y);
}

TEST_F(qz_flightschool_airplane_test, TheHeightTargetComesFromTheAirborneHeight)
{
    // Hover height 0.5, airborne height 0.4: 0.2 + 0.2 + 0.5 = 0.9 m. Nose up and still, the throttle law adds
    // m - m a PositionK to the idle stick: half throttle at the target, idle half as high again above it.
    const struct
    {
        double height;
        float throttle;
    } cases[] = {{0.9, 0.0f}, {1.35, -1.0f}};

    model().size = 0.4;
    torque->Open();
    torque->Start();
    RunOutFullTrainer();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        model().orientation = NoseUp();
        model().position = qz_extras_base::GetShared().reference_position[0];
        model().position.z = c.height;
        qz_extras_base::UpdateAll(1.0 / 60.0);
        EXPECT_NEAR(qz_autopilot::GetBlock(0)->GetFlightState().height, c.height, 1e-9);
        EXPECT_NEAR(controller.Get("Throttle"), c.throttle, 1e-6);
    }
}

TEST_F(qz_flightschool_airplane_test, TheAlignBoxGivesTheAileronLawTheAlignTermAndRollRate)
{
    torque->Open();
    torque->Start();
    RunOutFullTrainer();
    model().orientation = NoseUp();
    model().angularVelocity = {0.0, 0.0, 2.0}; // rolling about the nose
    for (const bool aligned : {false, true})
    {
        SCOPED_TRACE(aligned);
        torque->GetAlignBox()->SetChecked(aligned);
        EXPECT_EQ(qz_extras_base::GetShared().align_to_viewer, aligned ? 1 : 0);
        RunOutFullTrainer(); // the box hands the model to the trainer again for 3 s
        model().position = qz_extras_base::GetShared().reference_position[0];
        qz_extras_base::UpdateAll(1.0 / 60.0);
        // Off: nothing; on, still aligned (the belly faces the camera: e = 0): only the damping of the roll.
        EXPECT_NEAR(controller.Get("Aileron"), aligned ? -2.0 * double(0.2f) : 0.0, 1e-6);
    }
}

TEST_F(qz_flightschool_airplane_test, DriftingFastTheModelGoesBackToThePilotAndTheSpotFollowsIt)
{
    torque->Open();
    torque->Start();
    RunOutFullTrainer();
    // 1.2 x the reference speed of 10 m/s is 12 m/s: at 13 m/s the trainer's share U is 0.
    model().velocity = {13.0, 0.0, 0.0};
    model().orientation = NoseUp();
    model().position = {40.0, 30.0, 3.0};
    controller.Set("Elevator", 0.3f);
    controller.Set("Rudder", -0.2f);
    controller.Set("Throttle", 0.1f);
    qz_extras_base::UpdateAll(1.0 / 60.0);
    EXPECT_NEAR(controller.Get("Elevator"), 0.3f, 1e-6);
    EXPECT_NEAR(controller.Get("Rudder"), -0.2f, 1e-6);
    EXPECT_NEAR(controller.Get("Throttle"), 0.1f, 1e-6);
    const qzvector3d& spot = qz_extras_base::GetShared().reference_position[0];
    EXPECT_EQ(spot.x, 40.0);
    EXPECT_EQ(spot.y, 30.0);
    EXPECT_FALSE(qz_extras_base::GetShared().slow_speed_latch);

    // Slowed below a tenth of it, the spot stays where the model stopped drifting.
    model().velocity = {0.5, 0.0, 0.0};
    qz_extras_base::UpdateAll(1.0 / 60.0);
    EXPECT_TRUE(qz_extras_base::GetShared().slow_speed_latch);
    model().position = {41.0, 30.0, 3.0};
    qz_extras_base::UpdateAll(1.0 / 60.0);
    EXPECT_EQ(spot.x, 40.0);
}

TEST_F(qz_flightschool_airplane_test, ACrashShowsTheFailureThenTheWaitingLine)
{
    torque->Open();
    torque->Start();
    RunOutFullTrainer();
    console.clear();
    model().crashState = 1;
    qz_extras_base::UpdateAll(1.0 / 60.0);
    ASSERT_GE(console.size(), 2u);
    EXPECT_EQ(console[1], "0 Failed, please restart");
    EXPECT_EQ(StatusOf(*torque), "Press spacebar or 'Start'");
    EXPECT_FALSE(qz_autopilot::GetBlock(0)->IsEnabled());
}

TEST_F(qz_flightschool_airplane_test, TheSecondPilotGetsNoCommands)
{
    qztest_namedcontroller other{"Throttle", "Aileron", "Elevator", "Rudder"};
    second.SetController(&other);
    second.SetAircraftId(2);
    scene.models[2].position = {10.0, 10.0, 5.0};
    scene.models[2].size = 1.0;
    qzsim::SetActivePlayerCount(2);
    other.Set("Throttle", 0.4f);
    torque->Open();
    torque->Start();
    for (int i = 0; i < 240; ++i)
    {
        qz_extras_base::UpdateAll(1.0 / 60.0);
    }
    EXPECT_EQ(other.Get("Throttle"), 0.4f);
    EXPECT_EQ(other.Get("Aileron"), 0.0f);
    EXPECT_EQ(scene.models[2].placements, 0);
    second.SetController(nullptr);
}
