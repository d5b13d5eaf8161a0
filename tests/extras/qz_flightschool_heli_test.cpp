/*
 * Drives the hover trainer's window through its own calls against a fake model, and reads the
 * outcome where it becomes visible: slider values, console lines, the status line, the model's
 * pose and the controller's functions. No real time passes. Start places the helicopter and arms
 * the spin-up, OnPeriodic moves the spin-up on, and UpdateAll runs the control law once per call.
 * The tests that fly therefore open and start the window before they tick or update it.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_flightschool_heli.h"
#include "extras/qz_flightschool_testing.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguitimer.h"
#include "gui/widgets/qzguidownframe.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguivalue.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/config_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using qz_flightschool_heli_test = qz_flightschool_testing::fixture;

// Ticks of the window's 0.1 s timer.
void Tick(qz_flightschool_heli& window, int ticks)
{
    // OnPeriodic is called directly, so the spin-up moves on without a frame of the framework in
    // between: 35 ticks stand for 3.5 s.
    for (int i = 0; i < ticks; ++i)
    {
        window.OnPeriodic();
    }
}
} // namespace

TEST_F(qz_flightschool_heli_test, ShowsTheHelicoptersAssistSlidersAtTheirFirstLevelsAndHidesTheContestParts)
{
    const struct
    {
        int32_t channel;
        bool shown;
        // A hidden slider still has a value to check, 0, so the rows test the value and the
        // visibility apart.
        double value;
    } cases[] = {{qz_autopilot::kThrottle, false, 0.0},  {qz_autopilot::kAileron, false, 0.0},
                 {qz_autopilot::kHeliEngine, true, 1.0}, {qz_autopilot::kPitch, true, 1.0},
                 {qz_autopilot::kRoll, true, 0.7},       {qz_autopilot::kNick, true, 0.7},
                 {qz_autopilot::kTailRotor, true, 1.0},  {qz_autopilot::kGear, false, 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(hover->GetAssistSlider(c.channel)->IsShown(), c.shown);
        EXPECT_DOUBLE_EQ(hover->GetAssistSlider(c.channel)->GetValueEditor()->GetValue(), c.value);
    }
    EXPECT_FALSE(hover->GetContestRow()->IsShown());
    EXPECT_FALSE(hover->GetScorePanel()->GetHeaderBlock()->IsShown());
    EXPECT_FALSE(hover->GetScorePanel()->GetPilotLine(1, 3)->IsShown());
    EXPECT_EQ(hover->GetHelpTopic(), qzstring("hover_trainer"));
    // One timer, every 0.1 s for ever.
    ASSERT_EQ(hover->GetTimers().count, 1u);
}

TEST_F(qz_flightschool_heli_test, OpeningResetsTheHoverHeightNamesTheModelAndShowsTheTransmitter)
{
    model().displayName = qzstring("Trainer Heli");
    // Set away from the expected 0.5, so that the reset on opening shows.
    qz_extras_base::GetShared().hover_height = 2.0;
    hover->Open();
    EXPECT_TRUE(hover->IsShown());
    EXPECT_DOUBLE_EQ(qz_extras_base::GetShared().hover_height, 0.5);
    EXPECT_DOUBLE_EQ(hover->GetHoverSlider()->GetValueEditor()->GetValue(), 0.5);
    EXPECT_EQ(qz_flightschool_testing::Text(hover->GetTitleItem()->GetText()), "Hover Trainer Trainer Heli");
    EXPECT_TRUE(first.GetConfig().show_radio);
    // The torque trainer that was open gives way.
    torque->Open();
    EXPECT_FALSE(hover->IsShown());
    EXPECT_EQ(qz_extras_base::GetActive(), torque);
}

TEST_F(qz_flightschool_heli_test, StartPutsTheHelicopterFourMetresAheadNoseAway)
{
    hover->Open();
    console.clear();
    hover->Start();
    EXPECT_EQ(console[1], "0 Ready for Hover Training.");
    ASSERT_EQ(model().placements, 1);
    EXPECT_NEAR(model().position.x, 0.0, 1e-12);
    EXPECT_NEAR(model().position.y, 4.0, 1e-12);
    EXPECT_NEAR(model().position.z, kEye, 1e-12); // no ground pose for the fake: the pose as it was
    const qzmatrix3d rotation = qzmatrix3d::FromQuaternion(model().orientation);
    EXPECT_NEAR(rotation.m[8], 1.0, 1e-12); // upright
    // The heading comes from where the model stood before, seen from the eye: from (0, 0) to (3,
    // 20) is 81.47 degrees, and less 1.52 that gives 79.95. The new position follows the view's
    // direction instead, 4 m along +y.
    EXPECT_NEAR(std::atan2(rotation.m[1], rotation.m[0]), std::atan2(20.0, 3.0) - 1.52 * std::numbers::pi / 180.0,
                1e-9);
    EXPECT_DOUBLE_EQ(hover->GetSpinUp(), qz_flightschool_heli::kSpinUpSeconds);
    hover->OnTrainerHook(); // the placement's hook sets it again
    EXPECT_DOUBLE_EQ(hover->GetSpinUp(), qz_flightschool_heli::kSpinUpSeconds);
}

TEST_F(qz_flightschool_heli_test, TheRotorSpinsUpFromIdleOverSevenSeconds)
{
    // Radius 1, hover height 0.5: the target is 1.0 m; held at 1.5 m the height error is 0.5, so the collective
    // law asks for P = -0.5 and the engine for |P| + 1 - 1 = 0.5 once spun up. The trainer has the sticks alone
    // during the full-trainer period, so what it asks for is what the controller gets.
    hover->Open();
    hover->Start();
    const qzvector3d spot = qz_extras_base::GetShared().reference_position[0];
    // The model stands on the reference spot in x and y, so the height is off by 0.5 m and the
    // position is not.
    model().orientation = qzquaterniond::FromMatrix3d(qzmatrix3d::FromAxisAngle(std::numbers::pi / 2.0, {0, 0, 1}));
    model().position = {spot.x, spot.y, 1.5};

    const struct
    {
        // Added to the ticks of the rows before, so the rows stand at 0, 3.5 and 7 s of the
        // spin-up.
        int ticks;
        // With f the part of the spin-up done, the engine gets f * (0.5 + 0.5) - 0.5 and the
        // collective -0.5 * f * f: at f = 0.5 that is 0 and -0.125.
        double engine, pitch;
    } cases[] = {
        {0, -0.5, 0.0},                        // f = 0
        {35, 0.5 * (0.5 + 0.5) - 0.5, -0.125}, // f = 0.5
        {35, 0.5, -0.5},                       // run out
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ticks);
        Tick(*hover, c.ticks);
        // Renewed for each row, because the sticks stay out of the result only during this period.
        // The step of 0 s then applies the law without letting time pass.
        qz_extras_base::GetShared().full_trainer_countdown = 3.0;
        qz_extras_base::UpdateAll(0.0);
        EXPECT_NEAR(qz_autopilot::GetBlock(0)->GetFlightState().height, 1.5, 1e-9);
        EXPECT_NEAR(controller.Get("Heli-Engine"), c.engine, 1e-6);
        EXPECT_NEAR(controller.Get("Pitch"), c.pitch, 1e-6);
    }
}

TEST_F(qz_flightschool_heli_test, ACrashShowsTheFailureAndStopsTheTrainer)
{
    hover->Open();
    hover->Start();
    RunOutFullTrainer();
    EXPECT_EQ(StatusOf(*hover), "Training Mode Active");
    console.clear();
    model().crashState = 1;
    qz_extras_base::UpdateAll(1.0 / 60.0);
    ASSERT_GE(console.size(), 2u);
    EXPECT_EQ(console[1], "0 Failed, please restart");
    EXPECT_EQ(StatusOf(*hover), "Press spacebar or 'Start'");
    EXPECT_FALSE(qz_autopilot::GetBlock(0)->IsEnabled());
    // Space (or the crash restart) starts it again.
    int32_t counter = 0;
    model().crashState = 0;
    // The restart is a placement of its own, so the count goes from Start's 1 to 2.
    hover->Reposition(counter);
    EXPECT_TRUE(qz_autopilot::GetBlock(0)->IsEnabled());
    EXPECT_EQ(model().placements, 2);
}

TEST_F(qz_flightschool_heli_test, WithoutAModelNothingOpensMovesOrSteers)
{
    first.SetAircraftId(-1);
    hover->Open();
    EXPECT_FALSE(hover->IsShown());
    hover->PlaceModel();
    EXPECT_EQ(model().placements, 0);
    // A quarter is exact in float, so the comparison below needs no tolerance and shows a write of
    // any other value.
    controller.Set("Pitch", 0.25f);
    // Enabled by hand, so that the missing model is what stops Update and not a disabled
    // autopilot.
    qz_autopilot::GetBlock(0)->SetEnabled(true);
    hover->Update(0, 1.0 / 60.0);
    EXPECT_EQ(controller.Get("Pitch"), 0.25f);
}
