/*
 * Flies scripted helicopter approaches against the autorotation contest and checks how an attempt
 * is armed, lost, rearmed and scored. Each test opens the window with OnMenu, writes the whole
 * flight in advance, hands it to Fly and only then lets time run. GetEndTime, read between script
 * steps, marks the moments at which RunUntil stops, so the order of the script calls fixes what
 * each check sees. The checks compare the pad's state for pilot 0 with the pilot's line in the
 * window and the recorded texts and sounds.
 */
#include "extras/qz_contest_autorotation.h"
#include "extras/qz_contest_landing.h"
#include "extras/qz_scenery_landingpad.h"
#include "qz_contest_landing_testing.h"
#include "support/qztest_flightscript.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using qz_contest_autorotation_test = landing_contest_fixture;

constexpr uint32_t kSwitch = qztest_flightscript::kAutorotation;
} // namespace

TEST_F(qz_contest_autorotation_test, ReleasingTheSwitchOnTheApproachFailsWithoutUsingAnAttempt)
{
    qz_contest_landing& window = Autorotation();
    window.OnMenu();
    ASSERT_TRUE(window.IsShown());
    EXPECT_EQ(LandingText(window.GetTitleItem()->GetText()).rfind("Autorotation ", 0), 0u);
    qz_scenery_landingpad& pad = AutorotationPad();
    qztest_flightscript script(qzvector3d{100.0, 0.0, 0.0}, 0.0, qztest_flightscript::kGroundContact);
    // The last argument of MoveTo is a speed: this climb of about 28 m at 10 m/s takes about 2.8
    // s.
    script.Hover(0.5).Set(qztest_flightscript::kGroundContact, false).MoveTo({100.0, -20.0, 20.0}, 10.0);
    const double armedAt = script.GetEndTime();
    script.Hover(1.0).Set(kSwitch, true).MoveTo({100.0, -15.0, 15.0}, 5.0);
    const double releasedAt = script.GetEndTime();
    script.Set(kSwitch, false).Hover(1.0).MoveTo({100.0, -20.0, 20.0}, 5.0).Hover(1.0);
    const double armedAgainAt = script.GetEndTime();
    script.MoveTo({100.0, -20.0, 5.0}, 5.0).Hover(1.0);
    Fly(0, script);

    RunUntil(armedAt + 0.5);
    EXPECT_EQ(pad.landing_state[0], qz_contest_landing::kArmed);
    EXPECT_EQ(PilotLine(window, 0, 3), "Switch to Autorotation!");
    EXPECT_EQ(Played("contest_timing_started.wav"), 2); // take-off and arming
    RunUntil(releasedAt - 0.1);
    EXPECT_EQ(pad.landing_state[0], qz_contest_landing::kApproach);
    EXPECT_EQ(PilotLine(window, 0, 3), "Land in marked area!");

    RunUntil(releasedAt + 0.5);
    const auto fail = Shown("Fail! Not on Autorotation!");
    ASSERT_EQ(fail.size(), 1u);
    EXPECT_FLOAT_EQ(fail[0].colour[1], 0.1f);
    EXPECT_EQ(Shown("Ascend to required height!").size(), 2u); // at the start and now
    EXPECT_EQ(pad.attempts_used[0], 0);
    // Still high enough: armed again at once, waiting for the switch.
    EXPECT_EQ(pad.landing_state[0], qz_contest_landing::kArmed);
    EXPECT_EQ(PilotLine(window, 0, 3), "Switch to Autorotation!");

    RunUntil(armedAgainAt);
    EXPECT_EQ(pad.landing_state[0], qz_contest_landing::kArmed);
    // The descent of 15 m at 5 m/s takes 3 s and the hover 1 s, so this is the end of the script.
    RunUntil(armedAgainAt + 4.0);
    EXPECT_EQ(pad.landing_state[0], qz_contest_landing::kLeftArmedZone); // down out of the armed zone, unswitched
    EXPECT_EQ(PilotLine(window, 0, 3), "Ascend to required height!");
    EXPECT_EQ(pad.attempts_used[0], 0);
    // Nothing of the spot landing's own texts leaks into this window.
    EXPECT_TRUE(Shown("10sec remaining!").empty());
}

TEST_F(qz_contest_autorotation_test, AnAutorotationLandingScoresByItsDistanceFromThePivot)
{
    qz_contest_landing& window = Autorotation();
    window.OnMenu();
    qz_scenery_landingpad& pad = AutorotationPad();
    qztest_flightscript script(qzvector3d{100.0, 0.0, 0.0}, 0.0, qztest_flightscript::kGroundContact);
    script.Hover(0.5).Set(qztest_flightscript::kGroundContact, false).MoveTo({100.0, -20.0, 20.0}, 10.0);
    script.Set(kSwitch, true).Landing({101.0, 0.0, 0.0}, 0.0, 10.0).Hover(1.0);
    Fly(0, script);
    RunUntil(script.GetEndTime());
    // The touchdown at x = 101 counts as 1.0 from the pivot. Only the part of that distance beyond
    // full_score_range costs points, in proportion to landing_range.
    const double expected = (1.0 - (1.0 - pad.full_score_range) / pad.landing_range) * 100.0;
    EXPECT_EQ(pad.attempts_used[0], 1);
    EXPECT_NEAR(pad.last[0], expected, 1e-6);
    EXPECT_EQ(PilotLine(window, 0, 3), "Ascend again!");
    EXPECT_EQ(Shown("4 out of 5 Attemps remaining!").size(), 1u);
}
