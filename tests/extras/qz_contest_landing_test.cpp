/*
 * Flies scripted landings on a spot-landing pad and checks what the contest makes of them: scores,
 * attempts, countdown, panel lines, console messages and sounds. A test opens the contest through
 * its menu entry, gives a pilot a script and steps the clock; in a frame the pilots move first and
 * the contest then judges them. Results are read from the pad record and from the transcript,
 * which keeps growing until Restart empties it.
 */
#include "extras/qz_contest_landing.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_scenery_landingpad.h"
#include "qz_contest_landing_testing.h"
#include "sim/qzsim_players.h"
#include "support/qztest_flightscript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Writes a score with one decimal, so 56 becomes "56.0", the form expected in the panel and the
// hiscore message. The returned string is a copy of the local buffer.
std::string OneDecimal(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

using qz_contest_landing_test = landing_contest_fixture;
} // namespace

TEST_F(qz_contest_landing_test, FiveLandingsScoreByThePadAndEndTheRoundWithTheHiscore)
{
    // With a range and width of 5 m these give 100, 80, 50, 56 and 20, together 306. In the
    // fourth, 1.5 m along leaves 70, and 3 m beside is 0.6 of the width, which takes a fifth off.
    // The third lands short of the pivot and loses as much as it would past it.
    const std::vector<std::pair<double, double>> targets = {
        {0.0, 0.0}, {1.0, 0.0}, {-2.5, 1.0}, {1.5, 3.0}, {4.0, 0.0}};
    qz_contest_landing& window = Spot();
    window.OnMenu();
    ASSERT_TRUE(window.IsShown());
    qz_scenery_landingpad& pad = SpotPad();
    const double stored = 0.0;
    pad.SetBest(&stored);
    Fly(0, LandingsAt(targets));

    double total = 0.0;
    for (size_t i = 0; i < targets.size(); ++i)
    {
        SCOPED_TRACE(i);
        const double expected = LinearPadScore(pad, targets[i].first, targets[i].second, 0.0);
        total += expected;
        // Single frames stop the flight right after the landing is counted, before the next one
        // can change the last score. The 200 s limit makes the checks below fail instead of the
        // test hanging.
        while (pad.attempts_used[0] < int32_t(i + 1) && clock.GetTime() < 200.0)
        {
            RunUntil(clock.GetTime() + clock.GetFrameTime());
        }
        EXPECT_NEAR(pad.last[0], expected, 1e-6);
        EXPECT_NEAR(pad.total[0], total, 1e-6);
        EXPECT_EQ(PilotLine(window, 0, 2), "Last Score: " + OneDecimal(expected));
        EXPECT_EQ(PilotLine(window, 0, 1), "Total Score: " + OneDecimal(total));
    }
    // The fifth landing ends the round in its own frame.
    EXPECT_EQ(qz_extras_base::GetShared().countdown_running, 0);
    EXPECT_EQ(HeaderLine(window, 1), "Spot Landing Contest finished.");
    EXPECT_EQ(Shown("Spot Landing Contest finished.").size(), 1u);
    EXPECT_DOUBLE_EQ(pad.GetBest(), total);
    EXPECT_EQ(Shown("New HiScore: " + OneDecimal(total) + " points").size(), 1u);
    EXPECT_EQ(Shown(" out of 5 Attemps remaining!").size(), 0u); // the number leads the text
    EXPECT_EQ(Shown("1 out of 5 Attemps remaining!").size(), 1u);

    // Nothing more counts until the next start.
    const double after = clock.GetTime();
    RunUntil(after + 5.0);
    EXPECT_NEAR(pad.total[0], total, 1e-6);
}

TEST_F(qz_contest_landing_test, ATotalEqualToTheStoredHiscoreIsNotNew)
{
    const std::vector<std::pair<double, double>> targets(5, {0.0, 0.0});
    qz_contest_landing& window = Spot();
    qz_scenery_landingpad& pad = SpotPad();
    const double stored = 500.0 + 0.5e-6; // the sum of five full scores, within the margin
    pad.SetBest(&stored);
    window.OnMenu();
    Fly(0, LandingsAt(targets));
    RunUntil(40.0);
    ASSERT_EQ(pad.attempts_used[0], 5);
    EXPECT_NEAR(pad.total[0], 500.0, 1e-9);
    // The stored value lies 0.0000005 above 500, far more than this comparison tolerates, so it
    // would fail if the total had been written over it. The panel rounds both to 500.0.
    EXPECT_DOUBLE_EQ(pad.GetBest(), stored);
    EXPECT_TRUE(Shown("New HiScore: 500.0 points").empty());
    EXPECT_EQ(HeaderLine(window, 2), "HiScore:  500.0");
}

TEST_F(qz_contest_landing_test, LandingSoundsFollowTheScore)
{
    struct sound_case
    {
        std::pair<double, double> target;
        // Nose angle off the pad's direction. It scales the score by 3 cos² - 2, held at zero from
        // below: 1 at 0 degrees, and 0 at 90, where the raw value is -2.
        double degreesOff;
        int success, applause, fail;
    };

    const sound_case cases[] = {
        {{0.25, 0.0}, 0.0, 1, 1, 0}, // 95
        {{0.0, 0.0}, 90.0, 0, 0, 1}, // 0: across the pad
        {{2.5, 0.0}, 0.0, 1, 0, 0},  // 50
    };
    for (const sound_case& c : cases)
    {
        SCOPED_TRACE(c.degreesOff);
        // Emptying the transcript makes the play counts belong to this case. Reopening the window
        // starts a new round; the loop below would end at once if the attempt of the case before
        // still stood.
        Restart();
        Spot().Close();
        Spot().OnMenu();
        const double expected = LinearPadScore(SpotPad(), c.target.first, c.target.second, c.degreesOff);
        Fly(0, LandingsAt({c.target}, c.degreesOff));
        while (SpotPad().attempts_used[0] < 1 && clock.GetTime() < 20.0)
        {
            RunUntil(clock.GetTime() + clock.GetFrameTime());
        }
        EXPECT_NEAR(SpotPad().last[0], expected, 1e-6);
        EXPECT_EQ(Played("contest_success.wav"), c.success);
        EXPECT_EQ(Played("contest_applause.wav"), c.applause);
        EXPECT_EQ(Played("contest_fail.wav"), c.fail);
    }
}

TEST_F(qz_contest_landing_test, TimeRunningOutInTheAirLosesAnAttempt)
{
    qz_contest_landing& window = Spot();
    qz_scenery_landingpad& pad = SpotPad();
    window.OnMenu();
    qztest_flightscript script(qzvector3d{0.0, 0.0, 0.0}, 0.0, qztest_flightscript::kGroundContact);
    script.Hover(0.5).Set(qztest_flightscript::kGroundContact, false).MoveTo({0.0, -20.0, 20.0}, 20.0).Hover(100.0);
    Fly(0, script);
    RunUntil(1.0);
    ASSERT_NE(pad.landing_state[0], qz_contest_landing::kOnGround);
    // The time used up so far, taken from the clock, gives the moment the 30 s began to run. At 19
    // s after it 11 s are left and no warning is due; at 29 s one second is left and it has been
    // shown.
    const double takeoff = clock.GetTime() - (pad.available_time - pad.remaining_time[0]);
    RunUntil(takeoff + 19.0);
    EXPECT_TRUE(Shown("10sec remaining!").empty());
    EXPECT_EQ(Played("contest_last_10sec.wav"), 0);

    RunUntil(takeoff + 29.0);
    // Shown drops a message that repeats the one before it, so a single entry does not mean that
    // the warning was written in a single frame.
    const auto warnings = Shown("10sec remaining!");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_FLOAT_EQ(warnings[0].colour[0], 1.0f);
    EXPECT_FLOAT_EQ(warnings[0].colour[1], 1.0f);
    EXPECT_FLOAT_EQ(warnings[0].colour[2], 0.5f);
    // The recorder's sound plays on, so it is not started again.
    EXPECT_EQ(Played("contest_last_10sec.wav"), 1);
    EXPECT_EQ(pad.attempts_used[0], 0);

    RunUntil(takeoff + 31.0);
    EXPECT_EQ(pad.attempts_used[0], 1);
    // Losing the attempt starts the 30 s afresh although the model is still hovering; about one
    // second of them has gone by now.
    EXPECT_GT(pad.remaining_time[0], 28.0);
    EXPECT_EQ(Played("contest_penalty.wav"), 1);
    EXPECT_EQ(pad.last[0], 0.0);
    EXPECT_EQ(PilotLine(window, 0, 2), "Last Score: 0.0");
    EXPECT_EQ(PilotLine(window, 0, 3), "Get airborne again!");
    EXPECT_EQ(Shown("Actual Score: 0.0").size(), 1u);
    EXPECT_EQ(Played("contest_last_10sec.wav"), 1);
}

TEST_F(qz_contest_landing_test, BreakingTheModelCostsThePenaltyAndNeedsAClimbAfterReset)
{
    qz_contest_landing& window = Spot();
    qz_scenery_landingpad& pad = SpotPad();
    window.OnMenu();
    // 2 m past the pivot: 60 points; then broken there on the ground.
    qztest_flightscript script = LandingsAt({{2.0, 0.0}});
    const double crashAt = script.GetEndTime();
    script.Crash().Hover(2.0);
    // After the reset (which puts the model 2 m back, on the pivot): on the ground a while, then a climb and a
    // landing on the pivot.
    script.Set(qztest_flightscript::kCrashed, false).Hover(2.0);
    const double secondTakeoff = script.GetEndTime();
    script.Set(qztest_flightscript::kGroundContact, false)
        .MoveTo({0.0, -20.0, 20.0}, 20.0)
        .Landing({0.0, 2.0, 0.0}, 0.0, 10.0)
        .Hover(1.0);
    Fly(0, script);

    RunUntil(crashAt - 0.2);
    ASSERT_NEAR(pad.total[0], 60.0, 1e-6);
    RunUntil(crashAt + 1.0);
    EXPECT_EQ(pad.landing_state[0], qz_contest_landing::kDamaged);
    // The penalty of 100 exceeds the 60 points held, and the total stops at zero instead of
    // falling to -40. The last score still shows the whole -100.
    EXPECT_EQ(pad.total[0], 0.0);
    EXPECT_EQ(PilotLine(window, 0, 2), "Last Score: -100.0");
    EXPECT_EQ(PilotLine(window, 0, 1), "Total Score: 0.0");
    EXPECT_EQ(Shown("Penalty! (Aircraft broken)").size(), 1u);
    EXPECT_EQ(Played("contest_penalty.wav"), 1);

    int32_t counter = 0;
    window.Reposition(counter); // Space
    const qzvector3d placed = scene.models[1].position;
    EXPECT_NEAR(placed.x, pad.landing_pivot.x, 1e-9);
    EXPECT_NEAR(placed.y, pad.landing_pivot.y, 1e-9);
    EXPECT_EQ(PilotLine(window, 0, 3), "Get airborne!");
    // The model has stood repaired on the pivot for about two seconds by now. The count of 1 is
    // still the first landing's, so breaking the model used up no attempt.
    RunUntil(secondTakeoff);
    EXPECT_EQ(pad.landing_state[0], qz_contest_landing::kLanded);
    EXPECT_EQ(pad.attempts_used[0], 1); // standing on the pad scored nothing
    EXPECT_EQ(pad.total[0], 0.0);

    RunUntil(secondTakeoff + 6.0);
    EXPECT_EQ(pad.attempts_used[0], 2);
    EXPECT_NEAR(pad.last[0], 100.0, 1e-6); // the script's 2 m past is the pivot now
    EXPECT_NEAR(pad.total[0], 100.0, 1e-6);
}

TEST_F(qz_contest_landing_test, TwoPilotsCountDownTheCloserAttemptAndTheHigherTotalWins)
{
    struct two_case
    {
        double secondAlong; // where pilot 2 lands each time; pilot 1 lands 1 m past the pivot
        int32_t winner;
    };

    // Pilot 1 gets 80 a landing, 400 in all. Pilot 2 gets 500 from the pivot and wins, 400 from 1
    // m past or short of it, where the tie goes to pilot 1, and 300 from 2 m past.
    const two_case cases[] = {{0.0, 2}, {1.0, 1}, {-1.0, 1}, {2.0, 1}};
    for (const two_case& c : cases)
    {
        SCOPED_TRACE(c.secondAlong);
        Restart();
        qzsim::SetActivePlayerCount(2);
        Spot().Close();
        Spot().OnMenu();
        qz_scenery_landingpad& pad = SpotPad();
        Fly(0, LandingsAt(std::vector<std::pair<double, double>>(5, {1.0, 0.0})));
        // Pilot 2 takes off 1.5 s later.
        Fly(1, LandingsAt(std::vector<std::pair<double, double>>(5, {c.secondAlong, 0.0}), 0.0, 2.0));
        // Pilot 1 has been off the ground for about 3.5 s and pilot 2 for 2 s, leaving some 26.5
        // and 28 s. The shared countdown has to show the smaller.
        RunUntil(4.0);
        ASSERT_EQ(pad.landing_state[0] != 0, true);
        ASSERT_EQ(pad.landing_state[1] != 0, true);
        EXPECT_DOUBLE_EQ(qz_extras_base::GetShared().contest_countdown,
                         std::min(pad.remaining_time[0], pad.remaining_time[1]));
        EXPECT_LT(pad.remaining_time[0], pad.remaining_time[1]);
        // Pilot 1 finishes first, so the loop waits for the shared countdown to stop, which must
        // not happen before both have used five attempts.
        while (qz_extras_base::GetShared().countdown_running != 0 && clock.GetTime() < 80.0)
        {
            RunUntil(clock.GetTime() + clock.GetFrameTime());
        }
        EXPECT_EQ(pad.attempts_used[0], 5);
        EXPECT_EQ(pad.attempts_used[1], 5);
        EXPECT_EQ(PilotLine(Spot(), c.winner - 1, 3), "Winner!");
        EXPECT_EQ(Shown("The Winner is: Player " + std::to_string(c.winner)).size(), 1u);
    }
}
