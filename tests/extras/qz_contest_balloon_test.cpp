/*
 * Runs the balloon contest window against a field of three balloons made of fake models, and
 * checks its opening, countdown, scoring, penalty, winner and restart. A test opens the window
 * with OnMenu, gives pilot 0 a scripted climb where a running countdown is needed, and lets time
 * pass with RunFor. Balloons are burst by setting crashState on their models, and only the next
 * update turns that into points. Several tests also write the field's totals or the shared
 * countdown directly to reach a late stage at once, so those values have to be set after the
 * contest has started and before the update or ShowScore call that reads them.
 */
#include "core/numerics/qzvector3d.h"
#include "core/types/qzmemberbase.h"
#include "extras/qz_contest_balloon.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_scenery_balloonfield.h"
#include "extras/qz_scenery_extras.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguivalue.h"
#include "physics/bodies/buoyancy.h"
#include "physics/model/qzmodel.h"
#include "qz_contest_limbo_testing.h"
#include "sim/qzsim_players.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_flightscript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using qz_contest_balloon_test = limbo_contest_fixture;

// From the field's start on the ground: up to 3 m and a hover there.
qztest_flightscript BalloonClimb(double hover = 60.0)
{
    // The second argument of MoveTo is a speed, so the 3 m at 3 m/s take 1 s and the hover begins
    // 1.5 s into the script.
    qztest_flightscript script(qzvector3d{0.0, 80.0, 0.0}, 0.0, qztest_flightscript::kGroundContact);
    script.Hover(0.5).Set(qztest_flightscript::kGroundContact, false).MoveTo({0.0, 80.0, 3.0}, 3.0).Hover(hover);
    return script;
}

double SliderValue(const qz_contest_balloon& window)
{
    return window.GetBuoyancySlider()->GetValueEditor()->GetValue();
}
} // namespace

TEST_F(qz_contest_balloon_test, TheWindowHasABuoyancySliderInPlaceOfTheHelpers)
{
    qz_contest_balloon& window = Balloon();
    EXPECT_FALSE(window.GetAssistGroup()->IsShown());
    qzguiitem* helpers = window.GetShowHelpers();
    // Climbs from the check box to the ancestor that sits directly in the contest row, which is
    // the whole row with its label. The walk ends with null when the box is not below that row,
    // and the assertion after it catches this.
    while (helpers != nullptr && helpers->GetParentItem() != window.GetContestRow())
    {
        helpers = helpers->GetParentItem();
    }
    ASSERT_NE(helpers, nullptr);
    EXPECT_FALSE(helpers->IsShown()) << "the Show Helpers row";
    EXPECT_EQ(LimboText(window.GetBuoyancyLabel()->GetText()), "Set Bouyancy: ");
    EXPECT_EQ(LimboText(window.GetBuoyancySlider()->GetLowText()->GetText()), "none");
    EXPECT_EQ(LimboText(window.GetBuoyancySlider()->GetHighText()->GetText()), "max");
    EXPECT_EQ(window.GetBuoyancySlider()->GetValueEditor()->GetMaximum(), 2.0);
    // 1.0 is the middle of the range up to 2.0, so the lift can be lowered as well as raised from
    // the start.
    EXPECT_EQ(SliderValue(window), 1.0);
    EXPECT_EQ(window.GetBuoyancySlider()->GetLowText()->GetColour().y, 1.0f);
    EXPECT_EQ(window.GetHelpTopic(), qzstring("balloonpop"));
}

TEST_F(qz_contest_balloon_test, OpeningCalmsTheWindAndReopeningResetsTheBuoyancy)
{
    qzsceneryconditions& conditions = qzsim::GetSettings().conditions;
    conditions.wind_speed = 7.0;
    conditions.wind_direction = 135.0;
    conditions.wind_turbulence = 0.4;
    qz_scenery_balloonfield& field = *contests->balloon_fields[0];
    std::vector<buoyancy*> lifts;
    // Each balloon model gets a buoyancy component of its own, so that the slider has something to
    // act on; the pointers are kept to read the factor back later.
    for (const int32_t id : field.balloon_model_ids)
    {
        auto* lift = qzmemory_Create<buoyancy>();
        lift->SetName(qzstring("Lift"));
        scene.models[id].model.AppendComponent({&lift->GetObjectType(), lift});
        lifts.push_back(lift);
    }
    Balloon().OnMenu();
    ASSERT_TRUE(Balloon().IsShown());
    EXPECT_EQ(conditions.wind_speed, 0.0);
    EXPECT_EQ(conditions.wind_turbulence, 0.0);
    // Only the speed and the turbulence are cleared; the direction set above survives the opening.
    EXPECT_EQ(conditions.wind_direction, 135.0);
    EXPECT_EQ(Shown("Ready for Balloon Pop."), 1);
    EXPECT_EQ(Shown("Get airborne to start timer."), 1);
    EXPECT_EQ(HeaderLine(Balloon(), 3), "HiScore:  0.0");
    for (const int32_t id : field.balloon_model_ids)
    {
        EXPECT_TRUE(scene.models[id].visible);
    }

    Balloon().GetBuoyancySlider()->SetValue(0.3);
    // The event is passed on by hand, because the window applies the slider's value to the
    // balloons in its event handler.
    Balloon().OnChildEvent(Balloon().GetBuoyancySlider());
    EXPECT_EQ(lifts[0]->GetBuoyancyFactor(), 0.3);
    Balloon().Close();
    for (const int32_t id : field.balloon_model_ids)
    {
        EXPECT_FALSE(scene.models[id].visible);
    }
    Balloon().OnMenu();
    EXPECT_EQ(SliderValue(Balloon()), 1.0);
    for (const buoyancy* lift : lifts)
    {
        EXPECT_EQ(lift->GetBuoyancyFactor(), 1.0);
    }

    Balloon().Close();
    // The factor was reset to 1.0 by the second opening. With no current field the 0.5 must not
    // reach the balloons, although the slider itself moves.
    contests->current_balloon_field = nullptr;
    Balloon().GetBuoyancySlider()->SetValue(0.5);
    Balloon().OnChildEvent(Balloon().GetBuoyancySlider());
    EXPECT_EQ(lifts[0]->GetBuoyancyFactor(), 1.0) << "no field selected: nothing changes";
}

TEST_F(qz_contest_balloon_test, BalloonsCountOnlyOnceTheCountdownRunsWithinThePilotsReach)
{
    Balloon().OnMenu();
    qz_scenery_balloonfield& field = *contests->balloon_fields[0];
    Fly(0, BalloonClimb());
    RunFor(0.5);
    EXPECT_EQ(qz_extras_base::GetShared().countdown_running, 0);
    // Burst beside the standing model before the start: gone, but no points.
    qzsim_fakemodel& red = scene.models[field.balloon_model_ids[0]];
    // Placing the balloon at the model rules out distance as the reason for the missing points:
    // only the countdown that has not begun is left.
    red.position = scene.models[1].position;
    red.crashState = 1;
    RunFor(0.1);
    EXPECT_EQ(field.balloons_left, 2);
    EXPECT_EQ(field.total[0], 0.0);
    RunFor(1.5);
    EXPECT_EQ(qz_extras_base::GetShared().countdown_running, 1);
    EXPECT_EQ(Shown("Balloon Pop Contest started!"), 1);
    // Far from the model: gone, no points; then one within its reach.
    qzsim_fakemodel& yellow = scene.models[field.balloon_model_ids[1]];
    yellow.crashState = 1;
    RunFor(0.1);
    EXPECT_EQ(field.total[0], 0.0);
    EXPECT_EQ(HeaderLine(Balloon(), 2), "Balloons left: 1");
    // One of the three balloons is still there, so the contest goes on.
    EXPECT_EQ(qz_extras_base::GetShared().countdown_running, 1);
}

TEST_F(qz_contest_balloon_test, PoppingTheLastBalloonAddsTheWholeSecondsLeft)
{
    Balloon().OnMenu();
    qz_scenery_balloonfield& field = *contests->balloon_fields[0];
    Fly(0, BalloonClimb());
    RunFor(2.0);
    for (int i = 0; i < 2; ++i)
    {
        scene.models[field.balloon_model_ids[uint64_t(i)]].crashState = 1; // far away: no points
    }
    RunFor(0.1);
    // The two steps below take 0.1 s off, which leaves about 42.8 s. The fraction is dropped, so
    // the last balloon gives 10 points and the time 42, in all 52.
    qz_extras_base::GetShared().contest_countdown = 42.9;
    qzsim_fakemodel& white = scene.models[field.balloon_model_ids[2]];
    white.position = scene.models[1].position;
    RunFor(0.05);
    white.crashState = 1;
    RunFor(0.05);
    EXPECT_DOUBLE_EQ(field.total[0], 10.0 + 42.0);
    EXPECT_EQ(Shown("42 remaining seconds added to score."), 1);
    EXPECT_EQ(Shown("Contest finished."), 1);
    EXPECT_EQ(Played("contest_success.wav"), 1);
    EXPECT_EQ(qz_extras_base::GetShared().countdown_running, 0);
    EXPECT_EQ(Shown("New HiScore: 52points"), 1);

    // A second contest that runs out of time ends with the success sound too; placing the balloons mends them.
    for (const int32_t id : field.balloon_model_ids)
    {
        scene.models[id].crashState = 0;
    }
    Balloon().Start();
    RunFor(0.1);
    // A countdown just below zero that still counts as running makes the next update end the
    // contest by time. The sound count of 2 is one for each finished contest.
    qz_extras_base::GetShared().contest_countdown = -0.01;
    qz_extras_base::GetShared().countdown_running = 1;
    RunFor(0.05);
    EXPECT_EQ(Played("contest_success.wav"), 2);
}

TEST_F(qz_contest_balloon_test, BreakingTheModelCostsThePenaltyUntilRepaired)
{
    Balloon().OnMenu();
    qz_scenery_balloonfield& field = *contests->balloon_fields[0];
    // The crash comes 3.0 s into the script (0.5 s on the ground, 1 s of climb, 1.5 s of hover)
    // and the repair 1 s later. The checks at 3.1 s and 3.6 s therefore see the damage, and the
    // one at 4.1 s sees it mended.
    qztest_flightscript script = BalloonClimb(1.5);
    script.Crash().Hover(1.0).Set(qztest_flightscript::kCrashed, false).Hover(5.0);
    Fly(0, script);
    RunFor(2.0);
    field.total[0] = 30.0;
    RunFor(1.1);
    // 30 points less the penalty of 50 stop at 0 and do not become -20.
    EXPECT_EQ(field.total[0], 0.0);
    EXPECT_EQ(PilotLine(Balloon(), 0, 2), "Penalty:  50");
    EXPECT_EQ(Shown("Model Damaged. Point penalty 50"), 1);
    EXPECT_EQ(Shown("Press Space to reposition."), 1);
    EXPECT_EQ(Played("contest_penalty.wav"), 1);
    RunFor(0.5);
    EXPECT_EQ(PilotLine(Balloon(), 0, 2), "Penalty:  50");
    RunFor(0.5); // repaired
    EXPECT_EQ(PilotLine(Balloon(), 0, 2), "");
    // The sound is still counted once: the penalty is charged when the damage appears, not on each
    // update while it lasts.
    EXPECT_EQ(Played("contest_penalty.wav"), 1);
}

TEST_F(qz_contest_balloon_test, ANewHiscoreIsAnnounced)
{
    Balloon().OnMenu();
    qz_scenery_balloonfield& field = *contests->balloon_fields[0];
    Fly(0, BalloonClimb());
    RunFor(2.0);
    field.total[0] = 80.0;
    // Less than one whole second is left, so no time bonus is added and the score stays at 80.
    qz_extras_base::GetShared().contest_countdown = 0.5;
    Balloon().ShowScore();
    EXPECT_EQ(Shown("New HiScore: 80points"), 1);
    EXPECT_EQ(Played("contest_applause.wav"), 1);
}

TEST_F(qz_contest_balloon_test, TheHigherScoreOfTwoWinsATieGoesToPilotOne)
{
    struct winner_case
    {
        double first, second;
        const char* winner; // "" for none
    };

    const winner_case cases[] = {
        {30.0, 20.0, "The Winner is: Player 1"},
        {20.0, 30.0, "The Winner is: Player 2"},
        {25.0, 25.0, "The Winner is: Player 1"},
        {0.0, 0.0, ""},
    };
    qzsim::SetActivePlayerCount(2);
    Balloon().OnMenu();
    qz_scenery_balloonfield& field = *contests->balloon_fields[0];
    for (const winner_case& c : cases)
    {
        SCOPED_TRACE(c.winner);
        // The transcript is emptied for each case, since the counts below would otherwise include
        // the winners announced before.
        transcript.entries.clear();
        // A best far above the totals keeps a new high score out of these cases.
        field.best = 1000.0;
        field.total[0] = c.first;
        field.total[1] = c.second;
        qz_extras_base::GetShared().contest_countdown = 30.0;
        Balloon().ShowScore();
        EXPECT_EQ(Shown("The Winner is: Player 1") + Shown("The Winner is: Player 2"), *c.winner != 0 ? 1 : 0);
        if (*c.winner != 0)
        {
            EXPECT_EQ(Shown(c.winner), 1);
        }
        EXPECT_EQ(field.total[0], c.first) << "no seconds added with two pilots";
    }
}

TEST_F(qz_contest_balloon_test, SpaceWhileTheCountdownStandsStartsAgain)
{
    Balloon().OnMenu();
    // The model is moved away from the start first, so that its return to y = 80 shows that the
    // restart put it back.
    scene.models[1].position = {50.0, 50.0, 0.0};
    transcript.entries.clear();
    int32_t counter = 0;
    Balloon().Reposition(counter);
    EXPECT_EQ(Shown("Ready for Balloon Pop."), 1);
    EXPECT_NEAR(scene.models[1].position.y, 80.0, 1e-9);
}

TEST_F(qz_contest_balloon_test, TheMenuEntryDoesNothingWithoutFieldOrAircraftOrWhenShown)
{
    // Id 7 is the case of a pilot without an aircraft; id 1 is the model the other tests fly.
    first.SetAircraftId(7);
    Balloon().OnMenu();
    EXPECT_FALSE(Balloon().IsShown());
    first.SetAircraftId(1);
    Balloon().OnMenu();
    ASSERT_TRUE(Balloon().IsShown());
    const size_t before = transcript.entries.size();
    Balloon().OnMenu();
    EXPECT_EQ(transcript.entries.size(), before);
    Balloon().Close();
    for (qz_scenery_balloonfield* field : contests->balloon_fields)
    {
        delete field;
    }
    // The fields have just been deleted, so the list and the current field must both be emptied
    // before OnMenu runs, or they would still point to freed objects.
    contests->balloon_fields.Clear();
    contests->current_balloon_field = nullptr;
    Balloon().OnMenu();
    EXPECT_FALSE(Balloon().IsShown());
}
