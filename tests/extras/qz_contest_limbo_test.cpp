/*
 * Plays the limbo contest with scripted flights and hand-set records and checks the course chosen,
 * the bar's height, the scores, the messages and how a round starts and ends. A script moves the
 * model, the extras step judges the pass, and the course record carries the totals that the checks
 * read. Opening the window picks the course, places the model and holds the countdown until
 * take-off, so radius, player count and course settings are changed before OnMenu. The last test
 * does the same in a complete program.
 */
#include "core/numerics/qzvector3d.h"
#include "extras/qz_contest_limbo.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_limbo.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "qz_contest_limbo_testing.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_scenefollowedmodel.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_clock.h"
#include "support/qztest_extrasprogram.h"
#include "support/qztest_flightscript.h"
#include "support/qztest_scriptedpilot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace
{
using qz_contest_limbo_test = limbo_contest_fixture;

// From the start on the ground 0.75 m north of the bar: up to 1 m, then laps south under the bar and back north
// round its east end.
qztest_flightscript LimboLaps(int laps)
{
    qztest_flightscript script(qzvector3d{0.0, 0.75, 0.0}, 180.0, qztest_flightscript::kGroundContact);
    script.Hover(0.5).Set(qztest_flightscript::kGroundContact, false).MoveTo({0.0, 0.75, 1.0}, 2.0);
    for (int lap = 0; lap < laps; ++lap)
    {
        // The way back runs 6 m to the east, or it would lead beneath the bar as well. At 10 m/s
        // the first lap takes about 2.8 s and a later one, starting 5 m north of the bar, 3.2 s,
        // so three laps are done about 10.2 s into the script.
        script.MoveTo({0.0, -5.0, 1.0}, 10.0).MoveTo({6.0, -5.0, 1.0}, 10.0).MoveTo({6.0, 5.0, 1.0}, 10.0);
        script.MoveTo({0.0, 5.0, 1.0}, 10.0);
    }
    return script;
}
} // namespace

TEST_F(qz_contest_limbo_test, TheTightestCourseThatFitsTheModelIsChosen)
{
    // A radius of 1.5 takes the narrow course and 2.5 needs the wide one. At 6.0 the choice goes
    // back to Narrow, the first in the list, so a very large model still gets a course.
    const std::pair<double, const char*> cases[] = {{1.5, "Narrow"}, {2.5, "Wide"}, {6.0, "Narrow"}};
    for (const auto& [radius, name] : cases)
    {
        SCOPED_TRACE(radius);
        scene.models[1].reach = radius;
        Limbo().OnMenu();
        ASSERT_TRUE(Limbo().IsShown());
        ASSERT_NE(Limbo().GetCourse(), nullptr);
        EXPECT_EQ(LimboText(Limbo().GetCourse()->display_name), name);
        EXPECT_EQ(Limbo().GetContestList()->GetList()->GetGroup()->GetMembers().GetCount(), 2u);
        // The menu entry does nothing while the window is shown, so without closing it the next
        // radius would not lead to a new choice.
        Limbo().Close();
        EXPECT_EQ(Limbo().GetCourse(), nullptr);
    }
}

TEST_F(qz_contest_limbo_test, OpensReadyWithTheBarUpAndTheCountdownStanding)
{
    scene.models[1].displayName = qzstring("Trainer");
    Limbo().OnMenu();
    ASSERT_TRUE(Limbo().IsShown());
    EXPECT_EQ(LimboText(Limbo().GetTitleItem()->GetText()), "Limbo Contest Trainer");
    EXPECT_EQ(Shown("Ready for Limbo Contest."), 1);
    EXPECT_EQ(PilotLine(Limbo(), 0, 2), "Get airborne!");
    EXPECT_EQ(HeaderLine(Limbo(), 3), "HiScore:  0.0");
    const qz_scenery_limbo& course = *Limbo().GetCourse();
    ASSERT_GT(course.bar_model_id, 0);
    EXPECT_TRUE(scene.models[course.bar_model_id].visible);
    EXPECT_EQ(scene.models[course.bar_model_id].position.z, 2.0);
    EXPECT_EQ(qz_extras_base::GetShared().countdown_running, 0);
    EXPECT_DOUBLE_EQ(qz_extras_base::GetShared().contest_countdown, 90.0);
    // The 0.75 m put the model's radius at 0.5 here. The flight scripts of this fixture start from
    // the same point, so the model does not jump when a script takes over.
    EXPECT_NEAR(scene.models[1].position.y, 0.75, 1e-9) << "1.5 radii along the heading";
    EXPECT_EQ(Limbo().GetHelpTopic(), qzstring("limbo"));
}

TEST_F(qz_contest_limbo_test, PassesScoreMoreEachTimeAndTheHeaderTellsTheNext)
{
    Limbo().OnMenu();
    Fly(0, LimboLaps(3));
    RunFor(0.5);
    EXPECT_EQ(qz_extras_base::GetShared().countdown_running, 0) << "not before the take-off";
    RunFor(0.4); // climbing, the bar still ahead
    EXPECT_EQ(qz_extras_base::GetShared().countdown_running, 1);
    EXPECT_EQ(PilotLine(Limbo(), 0, 2), "Pass beneath the bar.");
    EXPECT_EQ(HeaderLine(Limbo(), 2), "Next pass scores: 10");
    RunFor(12.6);
    const qz_scenery_limbo& course = *Limbo().GetCourse();
    EXPECT_EQ(course.passes, 3);
    // A pass earns 10 plus 5 for each one counted before it, which makes the fourth worth 25. The
    // bar comes down 0.2 m a pass, from 2.0 to 1.4 m, and still clears the script's flying height
    // of 1 m.
    EXPECT_DOUBLE_EQ(course.total[0], 10.0 + 15.0 + 20.0);
    EXPECT_EQ(course.GetState(0), qz_scenery_limbo::kReady);
    EXPECT_EQ(HeaderLine(Limbo(), 2), "Next pass scores: 25");
    EXPECT_EQ(PilotLine(Limbo(), 0, 1), "Score: 45.0");
    EXPECT_EQ(Shown("Limbo Passed!"), 3);
    EXPECT_EQ(Played("contest_success.wav"), 3);
    EXPECT_NEAR(scene.models[course.bar_model_id].position.z, 1.4, 1e-9);
}

TEST_F(qz_contest_limbo_test, WithTorqueRequiredALevelPassEarnsNothing)
{
    // Set on the first course before the window opens; the model's default radius leads to that
    // course. The script flies level, so its pass beneath the bar is noticed but neither scored
    // nor counted.
    contests->limbo_courses[0]->torque_required = 1;
    Limbo().OnMenu();
    Fly(0, LimboLaps(1));
    RunFor(4.0);
    const qz_scenery_limbo& course = *Limbo().GetCourse();
    EXPECT_EQ(Shown("No Torqe Position!"), 1);
    EXPECT_EQ(Shown("Limbo Passed!"), 0);
    EXPECT_EQ(course.total[0], 0.0);
    EXPECT_EQ(course.passes, 0);
}

TEST_F(qz_contest_limbo_test, ADroppedBarIsAPenaltyOnceAndComesBackAfterFiveSeconds)
{
    Limbo().OnMenu();
    qztest_flightscript script(qzvector3d{0.0, 0.75, 0.0}, 180.0, qztest_flightscript::kGroundContact);
    script.Set(qztest_flightscript::kGroundContact, false).MoveTo({0.0, 5.0, 1.0}, 2.0).Hover(20.0);
    Fly(0, script);
    RunFor(3.0);
    const qz_scenery_limbo& course = *Limbo().GetCourse();
    qzsim_fakemodel& bar = scene.models[course.bar_model_id];
    // The model hovers 5 m north of the bar by now, so the drop is not mixed up with a pass.
    // Writing through the reference moves the scene's own bar, and the contest finds it out of
    // place in its next step. The checks then look 1, 4 and 5.5 s after the fall, on both sides of
    // the five-second wait.
    bar.position = {0.3, 0.0, 0.2}; // knocked down
    RunFor(1.0);
    EXPECT_EQ(Shown("Penalty! (Bar has dropped)"), 1);
    EXPECT_EQ(PilotLine(Limbo(), 0, 2), "Penalty! (Bar has dropped)");
    EXPECT_EQ(Played("contest_fail.wav"), 1);
    EXPECT_EQ(course.GetState(0), qz_scenery_limbo::kBarDropped);
    RunFor(3.0);
    EXPECT_EQ(bar.position.z, 0.2) << "not before five seconds";
    RunFor(1.5);
    EXPECT_EQ(bar.position.z, 2.0) << "back at the same level";
    EXPECT_EQ(course.GetState(0), qz_scenery_limbo::kAirborne);
    EXPECT_EQ(PilotLine(Limbo(), 0, 2), "Pass beneath the bar.");
    EXPECT_EQ(Limbo().GetDropTime(), 0.0);
    EXPECT_EQ(Shown("Penalty! (Bar has dropped)"), 1);
}

TEST_F(qz_contest_limbo_test, TheEndAddsTheWholeSecondsLeftThenOffersTheHiscore)
{
    Limbo().OnMenu();
    Fly(0, LimboLaps(2));
    RunFor(2.0);
    qz_scenery_limbo& course = *Limbo().GetCourse();
    qz_extras_base::shared_state& shared = qz_extras_base::GetShared();
    ASSERT_EQ(shared.countdown_running, 1);
    // Both values replace what the flight has produced so far, to give a known sum: 37.6 s count
    // as 37, and 88 + 37 = 125. Rounding to the nearest second would give 126.
    shared.contest_countdown = 37.6;
    course.total[0] = 88.0;
    Limbo().ShowScore();
    EXPECT_DOUBLE_EQ(course.total[0], 125.0);
    EXPECT_EQ(Shown("37 remaining seconds added to score!"), 1);
    EXPECT_EQ(Shown("New HiScore: 125points"), 1);
    EXPECT_EQ(Played("contest_applause.wav"), 1);
    EXPECT_DOUBLE_EQ(course.GetBest(), 125.0);
    EXPECT_EQ(HeaderLine(Limbo(), 1), "Contest finished.");

    // The script is still on its second lap here. Neither the flight nor a countdown at zero may
    // bring a finished round back to life or set off the ten-second warning.
    shared.contest_countdown = 0.0;
    RunFor(3.0);
    EXPECT_EQ(Shown("10sec remaining!"), 0);
    EXPECT_EQ(Played("contest_last_10sec.wav"), 0);
    EXPECT_EQ(HeaderLine(Limbo(), 1), "Contest finished.");
}

TEST_F(qz_contest_limbo_test, TheHigherScoreOfTwoWinsATieGoesToPilotOne)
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
    Limbo().OnMenu();
    for (const winner_case& c : cases)
    {
        SCOPED_TRACE(c.winner);
        transcript.entries.clear();
        qz_scenery_limbo& course = *Limbo().GetCourse();
        // A best of 1000 lies far above the scores used here, which keeps the hiscore out of the
        // winner cases.
        course.best = 1000.0;
        course.total[0] = c.first;
        course.total[1] = c.second;
        qz_extras_base::GetShared().countdown_running = 1;
        Limbo().ShowScore();
        // The sum shows that one winner at most was announced, and the check below that it was the
        // right one. An empty name stands for no winner, as when both have zero; a tie at 25 goes
        // to player 1.
        EXPECT_EQ(Shown("The Winner is: Player 1") + Shown("The Winner is: Player 2"), *c.winner != 0 ? 1 : 0);
        if (*c.winner != 0)
        {
            EXPECT_EQ(Shown(c.winner), 1);
        }
    }
    EXPECT_EQ(LimboText(Limbo().GetTitleItem()->GetText()), "Limbo Contest (Two Players)");
}

TEST_F(qz_contest_limbo_test, SpaceWhileTheCountdownStandsStartsAgain)
{
    Limbo().OnMenu();
    scene.models[1].position = {50.0, 50.0, 0.0};
    transcript.entries.clear();
    int32_t counter = 0;
    Limbo().Reposition(counter);
    EXPECT_EQ(Shown("Ready for Limbo Contest."), 1);
    EXPECT_NEAR(scene.models[1].position.y, 0.75, 1e-9);
}

TEST_F(qz_contest_limbo_test, TheMenuEntryDoesNothingWithoutCourseOrAircraftOrWhenShown)
{
    first.SetAircraftId(7); // no such model in the scene
    Limbo().OnMenu();
    EXPECT_FALSE(Limbo().IsShown());
    first.SetAircraftId(1);
    Limbo().OnMenu();
    ASSERT_TRUE(Limbo().IsShown());
    const size_t before = transcript.entries.size();
    Limbo().OnMenu();
    EXPECT_EQ(transcript.entries.size(), before);
    Limbo().Close();
    // The list holds plain pointers, so the courses are deleted one by one before it is cleared,
    // and the current course is reset so that it does not point at a deleted one. The window was
    // closed first because it lets go of its course on closing.
    for (qz_scenery_limbo* course : contests->limbo_courses)
    {
        delete course;
    }
    contests->limbo_courses.Clear();
    contests->current_limbo_course = nullptr;
    Limbo().OnMenu();
    EXPECT_FALSE(Limbo().IsShown());
}

TEST_F(qz_contest_limbo_test, ChoosingACourseFromTheListStartsOnIt)
{
    Limbo().OnMenu();
    qzguiselectablegroup* group = Limbo().GetContestList()->GetList()->GetGroup();
    group->Select(group->GetMembers()[1]);
    // Selecting the entry changes the list's group; the test then passes the event to the window
    // itself, which makes it take up the new choice.
    Limbo().OnChildEvent(Limbo().GetContestList());
    ASSERT_NE(Limbo().GetCourse(), nullptr);
    EXPECT_EQ(LimboText(Limbo().GetCourse()->display_name), "Wide");
    EXPECT_EQ(contests->current_limbo_course, contests->limbo_courses[1]);
}

// The whole program on default-field: the trainer, flown by script three times beneath the field's limbo bar and
// back round its end, scores what the course record gives and finds the bar lower by the record's step after
// each counted pass.
TEST(qz_contest_limbo, TheTrainerOnDefaultFieldScoresByTheCourseRecord)
{
    qztest_extrasprogram stack;
    stack.Startup();
    qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    ASSERT_NE(contests, nullptr);
    ASSERT_EQ(contests->limbo_courses.GetCount(), 1u);
    auto* window = dynamic_cast<qz_contest_limbo*>(qz_extras_base::GetWindow(qz_extras_base::window_kind::limbo));
    ASSERT_NE(window, nullptr);
    const qzsimplayer* player = qzsim::GetPlayer(0);
    ASSERT_NE(player, nullptr);
    auto* followed = dynamic_cast<qzsim_scenefollowedmodel*>(qzsim::FindSceneModel(player->GetAircraftId()));
    ASSERT_NE(followed, nullptr);
    ASSERT_NE(followed->GetSceneModel(), nullptr);

    window->OnMenu();
    ASSERT_TRUE(window->IsShown());
    qz_scenery_limbo& course = *contests->limbo_courses[0];
    ASSERT_EQ(window->GetCourse(), &course);
    const double d = course.limbo_direction * std::numbers::pi / 180.0;
    // Unit vectors for a heading counted clockwise from north: f points along the course and side
    // to its right. At 0 degrees they are north and east, at 90 degrees east and south.
    const qzvector3d f{std::sin(d), std::cos(d), 0.0};
    const qzvector3d side{std::cos(d), -std::sin(d), 0.0};
    const double up = followed->GetSize() + 0.1; // airborne, and under the bar for the third pass
    // Two counted passes have lowered the bar by two steps when the third is flown. If the model
    // did not fit under it then, the script could not earn three passes, so the test stops here.
    ASSERT_LT(up, course.limbo_height - 2.0 * course.limbo_heightstep);
    const double away = 0.5 * course.limbo_width + 3.0; // round the bar's end
    const qzvector3d& at = course.limbo_position;
    // Turns distances along the course and across it, measured from the bar, into a scene position
    // at the flying height, so the laps work for whatever direction the field's record gives.
    const auto point = [&](double along, double across) {
        return qzvector3d{at.x + along * f.x + across * side.x, at.y + along * f.y + across * side.y, at.z + up};
    };

    const qzvector3d placed = followed->GetPosition();
    qztest_flightscript script(placed, course.limbo_direction, qztest_flightscript::kGroundContact);
    script.Hover(0.5).Set(qztest_flightscript::kGroundContact, false).MoveTo({placed.x, placed.y, at.z + up}, 2.0);
    const double speed = 8.0;
    for (int lap = 0; lap < 3; ++lap)
    {
        // A lap goes under the bar to 8 m behind it, sideways past its end, back to 8 m in front
        // and in line again. The passes therefore run in the same direction, and the return stays
        // clear of the bar.
        script.MoveTo(point(-8.0, 0.0), speed).MoveTo(point(-8.0, away), speed).MoveTo(point(8.0, away), speed);
        script.MoveTo(point(8.0, 0.0), speed).Hover(0.5);
    }
    qztest_clock clock;
    qztest_scriptedpilot pilot(script, *followed->GetSceneModel(), clock, {followed->GetSize(), 25.0, 0x1});
    int32_t passesSeen = 0;
    while (clock.GetTime() < script.GetEndTime() + 0.5)
    {
        // The order matters: the pilot moves the model first, so the contest judges this frame's
        // position and not the one before.
        clock.Advance();
        pilot.Step();
        qz_extras_base::UpdateAll(clock.GetFrameTime());
        // Checking in the frame where the count changes shows that the bar is lowered in the same
        // step as the pass is counted, not merely by the end of the flight.
        if (course.passes != passesSeen)
        {
            passesSeen = course.passes;
            EXPECT_NEAR(course.bar_height, course.limbo_height - passesSeen * course.limbo_heightstep, 1e-9);
        }
    }

    double expected = 0.0;
    for (int32_t passes = 0; passes < 3; ++passes)
    {
        expected += 5.0 * passes + 10.0;
    }
    EXPECT_EQ(course.passes, 3);
    EXPECT_DOUBLE_EQ(course.total[0], expected);
    EXPECT_EQ(qz_extras_base::GetShared().countdown_running, 1);
    // The course still belongs to the running program, so its geometry is checked between closing
    // the window and shutting down.
    window->Close();
    EXPECT_FALSE(course.IsGeometryLoaded());
    stack.Shutdown();
}
