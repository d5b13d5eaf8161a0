/*
 * Flies racers through small courses and checks what the tracker reports for each step. A step is
 * the stretch from the racer's previous position to the new one, so gates are crossed by placing
 * one position before the plane and one behind it, and the course's start position counts as the
 * first. Results seen here are 0 for nothing, 1 for reaching the marked turn pylon, 2 for a pass
 * and 3 for a wide miss. With 2 or 3 the next index points into the lap list; with 0 or 1 it is
 * -1. Short cases hand over positions directly, while the oval flights run a flight script through
 * a fake model.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_race.h"
#include "extras/qz_scenery_race_testing.h"
#include "extras/qz_scenery_racetracker.h"
#include "sim/qzsim_fakemodel.h"
#include "support/qztest_clock.h"
#include "support/qztest_flightscript.h"
#include "support/qztest_scriptedpilot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qz_scenery_racetracker_testing
{
// One step of a racer: where the model is and its bank (degrees, right wing down).
struct tracker_step
{
    qzvector3d position;
    double roll = 0.0;
};

qzmatrix3d Banked(double roll)
{
    return qzmatrix3d::FromQuaternion(qztest_flightscript::Attitude({0.0, 0.0, roll}));
}

// The results of a scripted flight's frames that decided something, with the next-gate index of each.
struct flown_course
{
    std::vector<int32_t> results;
    std::vector<int32_t> nexts;
};

// Runs the script to its end frame by frame and feeds the model's pose to the racer. Frames with
// result 0 are dropped, so results and nexts stay the same length and entry i of both belongs to
// the same frame.
flown_course FlyScript(const qztest_flightscript& script, qz_scenery_racetracker& racer)
{
    qztest_clock clock;
    qzsim_fakemodel model;
    qztest_scriptedpilot pilot(script, model, clock);
    flown_course flown;
    while (clock.GetTime() <= script.GetEndTime())
    {
        // The pilot has to place the model before the racer reads it, and the clock moves on last,
        // so the frame at time zero is flown too.
        pilot.Step();
        int32_t next = 0;
        const int32_t result = racer.Step(model.position, qzmatrix3d::FromQuaternion(model.orientation), next);
        if (result != 0)
        {
            flown.results.push_back(result);
            flown.nexts.push_back(next);
        }
        clock.Advance();
    }
    return flown;
}

// An oval flown clockwise seen from above at 10 m: north along x = 0 through A, a half turn to the east, south
// along x = 100 through B and C, a half turn back, twice. With skipB the first lap's south leg swings out to
// x = 160 past B and back in before C.
qztest_flightscript Oval(bool skipB)
{
    qztest_flightscript script({0.0, -50.0, 10.0}, 0.0);
    for (int32_t lap = 0; lap < 2; ++lap)
    {
        // 20 m/s for 7.5 s is 150 m, from y = -50 to y = 100. The half turn of radius 50 then
        // comes out at x = 100, heading south.
        script.Line(20.0, 7.5).Turn(50.0, 180.0, qztest_flightscript::side::right, 20.0);
        if (skipB && lap == 0)
        {
            // This crosses B's plane, y = 60.1, at x = 160. That is 60 m from the centre of a gate
            // 20 m wide, too far out even for a wide miss, so B gives no result at all.
            script.MoveTo({160.0, 80.0, 10.0}, 20.0)
                .MoveTo({160.0, 30.0, 10.0}, 20.0)
                .MoveTo({100.0, 10.0, 10.0}, 20.0);
            // Ends at (100, -50) like the plain line in the other branch, so the turn back starts
            // from the same point in both.
            script.MoveTo({100.0, -50.0, 10.0}, 20.0);
        }
        else
        {
            script.Line(20.0, 7.5);
        }
        script.Turn(50.0, 180.0, qztest_flightscript::side::right, 20.0);
    }
    // Once more through A to finish.
    return script.Line(20.0, 5.0);
}

// The gates stand off the frames' whole-metre grid: a step that ends exactly in a gate's plane crosses it in
// neither that step nor the next.
const qz_scenery_race_testgate kOvalGates[] = {{"standard", {0.0, 0.1, 0.0}, 0.0},
                                               {"standard", {100.0, 60.1, 0.0}, 180.0},
                                               {"standard", {100.0, 0.1, 0.0}, 180.0}};
} // namespace qz_scenery_racetracker_testing

using namespace qz_scenery_racetracker_testing;

TEST(qz_scenery_racetracker, PassesMissesAndPenaltiesFollowTheGatesFlown)
{
    // clang-format off
    const struct
    {
        const char* what;
        const char* kinds[3];
        double penalty;
        int32_t laps;
        // Rows that avoid a gate cross its plane 50 m to the side, which is neither a pass nor a
        // miss. The miss row crosses gate 2 at x = 8, 3 m outside its half width of 5, and gives
        // 3.
        std::vector<tracker_step> steps; // the start is (0, -50, 5)
        int32_t result;                  // of the last step
        double last_penalty;
        double total_penalty;
        int32_t next;
        // Counts places in the lap list, skipped gates included: passing gate 3 straight after
        // gate 1 makes it 3, not 2.
        int32_t reached;
    } cases[] = {
        {"after gate 1, passing gate 3 earns one miss", {"standard", "standard", "standard"}, 5.0, 1,
         {{{0, -1, 5}}, {{0, 1, 5}}, {{50, 1, 5}}, {{50, 199, 5}}, {{0, 199, 5}}, {{0, 201, 5}}}, 2, 5.0, 5.0, 3, 3},
        {"a miss of 5.5 counts 5", {"standard", "standard", "standard"}, 5.5, 1,
         {{{0, -1, 5}}, {{0, 1, 5}}, {{8, 99, 5}}, {{8, 101, 5}}}, 3, 5.0, 5.0, 2, 2},
        {"before the first pass gate 2 gives nothing", {"standard", "standard", "standard"}, 5.0, 1,
         {{{50, -50, 5}}, {{50, 99, 5}}, {{0, 99, 5}}, {{0, 101, 5}}}, 0, 0.0, 0.0, -1, 0},
        {"a level gate with 30 degrees of bank earns 1", {"level", "standard", "standard"}, 5.0, 1,
         {{{0, -1, 5}, 30}, {{0, 1, 5}, 30}}, 2, 1.0, 1.0, 1, 1},
        {"a level gate wings level earns 0", {"level", "standard", "standard"}, 5.0, 1,
         {{{0, -1, 5}}, {{0, 1, 5}}}, 2, 0.0, 0.0, 1, 1},
        {"a knife gate in knife-edge earns 0", {"knife", "standard", "standard"}, 5.0, 1,
         {{{0, -1, 5}, 90}, {{0, 1, 5}, 90}}, 2, 0.0, 0.0, 1, 1},
        {"a knife gate wings level earns all", {"knife", "standard", "standard"}, 5.0, 1,
         {{{0, -1, 5}}, {{0, 1, 5}}}, 2, 5.0, 5.0, 1, 1},
        {"a course without laps reports nothing", {"standard", "standard", "standard"}, 5.0, 0,
         {{{0, -1, 5}}, {{0, 1, 5}}}, 0, 0.0, 0.0, -1, 0},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qz_scenery_race_testgate gates[] = {
            {c.kinds[0], {0, 0, 0}, 0.0}, {c.kinds[1], {0, 100, 0}, 0.0}, {c.kinds[2], {0, 200, 0}, 0.0}};
        const auto course = MakeTestCourse(gates, c.laps, c.penalty, {0.0, -50.0, 5.0});
        qz_scenery_racetracker& racer = *course->GetRacer(0);
        int32_t result = -1;
        int32_t next = 0;
        for (const tracker_step& step : c.steps)
        {
            result = racer.Step(step.position, Banked(step.roll), next);
        }
        EXPECT_EQ(result, c.result);
        // Exact comparison holds because penalties come out as whole numbers, even from 5.5 or a
        // partly banked pass.
        EXPECT_EQ(racer.GetLastPenalty(), c.last_penalty);
        EXPECT_EQ(racer.GetTotalPenalty(), c.total_penalty);
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(racer.GetGatesReached(), c.reached);
    }
}

TEST(qz_scenery_racetracker, ACourseWithoutGatesNeverReportsProgress)
{
    qz_scenery_race course;
    course.number_of_laps = 2;
    // Two laps of no gates must leave the list empty, without the closing entry a course with
    // gates gets.
    course.BuildLapList(2);
    course.Reset();
    int32_t next = 0;
    EXPECT_EQ(course.GetRacer(0)->Step({0, 1, 5}, qzmatrix3d(), next), 0);
    EXPECT_EQ(next, -1);
    EXPECT_EQ(course.GetRacer(4), nullptr);
    EXPECT_EQ(course.GetRacer(-1), nullptr);
}

TEST(qz_scenery_racetracker, ReachingTheMarkedTurnPylonGivesOneAndClearsTheMark)
{
    const qz_scenery_race_testgate gates[] = {{"standard", {0, -100, 0}, 0.0}, {"turn_left", {0, 0, 0}, 0.0}};
    const auto course = MakeTestCourse(gates, 1, 5.0, {0.0, -150.0, 5.0}, 20.0, 20.0);
    qz_scenery_racetracker& racer = *course->GetRacer(0);
    int32_t next = 0;
    racer.Step({0, -101, 5}, qzmatrix3d(), next);
    ASSERT_EQ(racer.Step({0, -99, 5}, qzmatrix3d(), next), 2);
    ASSERT_EQ(racer.GetMarkedGate().Get(), course->gates[1]);

    // Only moves the racer to the left of the pylon; the next step, from x = -1 to x = 1, is the
    // one that reaches it.
    EXPECT_EQ(racer.Step({-1, 0, 5}, qzmatrix3d(), next), 0);
    EXPECT_EQ(racer.Step({1, 0, 5}, qzmatrix3d(), next), 1);
    EXPECT_EQ(next, -1);
    EXPECT_EQ(racer.GetMarkedGate().Get(), nullptr);
    EXPECT_EQ(racer.GetNextGate().Get(), course->gates[1]) << "the pylon is still to be rounded";
}

TEST(qz_scenery_racetracker, ACleanTwoLapFlightPassesEveryGateInOrder)
{
    const auto course = MakeTestCourse(kOvalGates, 2, 5.0, {0.0, -50.0, 10.0}, 20.0, 20.0);
    qz_scenery_racetracker& racer = *course->GetRacer(0);
    const flown_course flown = FlyScript(Oval(false), racer);
    // The parentheses matter: seven elements of value 2, where braces would make the two elements
    // 7 and 2.
    EXPECT_EQ(flown.results, std::vector<int32_t>(7, 2));
    EXPECT_EQ(flown.nexts, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(racer.GetLapsDone(), 2) << "7 gates reached of 3 a lap";
    EXPECT_EQ(racer.GetTotalPenalty(), 0.0);
    EXPECT_EQ(racer.GetNextGate().Get(), nullptr) << "the course is done";
}

TEST(qz_scenery_racetracker, SkippingAGateCostsAMissWhenTheNextIsPassed)
{
    const auto course = MakeTestCourse(kOvalGates, 2, 5.0, {0.0, -50.0, 10.0}, 20.0, 20.0);
    qz_scenery_racetracker& racer = *course->GetRacer(0);
    const flown_course flown = FlyScript(Oval(true), racer);
    EXPECT_EQ(flown.results, std::vector<int32_t>(6, 2));
    // The jump from 1 to 3 is C being passed with B still open: one result covers both gates and
    // adds the single miss of 5.
    EXPECT_EQ(flown.nexts, (std::vector<int32_t>{1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(racer.GetTotalPenalty(), 5.0);
    EXPECT_EQ(racer.GetLapsDone(), 2);
}

TEST(qz_scenery_racetracker, LapsDoneFollowGatesReachedOverGatesPerLap)
{
    const auto course = MakeTestLine(3, 2); // lap list of 7: 3 gates a lap
    qz_scenery_racetracker& racer = *course->GetRacer(0);
    // Passes gate 1, then 2, then 3 of the line; the lap count rises with the third.
    const int32_t expectedLaps[] = {0, 0, 1};
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        int32_t next = 0;
        racer.Step({0, 100.0 * i - 1, 5}, qzmatrix3d(), next);
        // The pair of steps straddles the gate's plane at y = 100 i, 1 m on each side, so the pass
        // falls in the second.
        EXPECT_EQ(racer.Step({0, 100.0 * i + 1, 5}, qzmatrix3d(), next), 2);
        EXPECT_EQ(racer.GetGatesReached(), i + 1);
        EXPECT_EQ(racer.GetLapsDone(), expectedLaps[i]);
    }
}
