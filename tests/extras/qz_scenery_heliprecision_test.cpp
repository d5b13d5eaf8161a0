/*
 * Flies scripted balls and helicopters through precision courses and compares the reported codes,
 * the scores and the geometry with values worked out by hand. Most tests build a course in memory
 * with MakeCourse, turn script samples into frames in Fly and reduce the events to their codes
 * with Codes. Others call the record reader, the marker layout or the ball attachment directly.
 * The last two run the whole program with physics through heli_ball_stack, whose pointers may be
 * used only once Ready() has returned true.
 */
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"
#include "extras/qz_contest_heli_precision.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_heliprecision.h"
#include "extras/qz_scenery_placedobject.h"
#include "extras/qz_scenery_placedobject_testing.h"
#include "file/qzfile.h"
#include "input/qzcontroller_rc.h"
#include "physics/bodies/hook.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/qzcontactsolver_testing.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/model/qzuniverse.h"
#include "physics/signal/qzcontrollerinterface.h"
#include "scene/models/qzscenemodel.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_scenefollowedmodel.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_model.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_extrasprogram.h"
#include "support/qztest_flightscript.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace qz_scenery_heliprecision_testing
{
using code = qz_scenery_heliprecision::code;

// A course on flat ground at z = 0 through the points, built at the level with no marker file.
std::unique_ptr<qz_scenery_heliprecision> MakeCourse(const std::vector<qzvector3f>& points, int32_t level = 0,
                                                     float width = 1.0f)
{
    auto course = std::make_unique<qz_scenery_heliprecision>();
    // The three lists run in parallel, one entry a point, so each point gets both its flags here.
    // A test that wants a cross or an arrow sets the flag afterwards by the point's index.
    for (const qzvector3f& point : points)
    {
        course->track_positions.PushBack(point);
        course->pirouette_flags.PushBack(false);
        course->arrow_flags.PushBack(false);
    }
    course->track_width = width;
    course->level = level;
    course->LayOut();
    course->Reset();
    return course;
}

// The ball's position and ground contact come from a kit script (kGroundContact is the red ball's contact), the
// blue ball's contact from a second one, the helicopter's yaw from a third; the contest clock runs from the start.
struct heli_run
{
    // A reference, so the script must outlive the run. A temporary such as Drag(21.0) written
    // inside the braces of a Fly call lasts until that call has returned.
    const qztest_flightscript& red;
    const qztest_flightscript* blue = nullptr;
    const qztest_flightscript* heli = nullptr;
    int32_t rotor_sense = 1;
};

struct heli_event
{
    double time = 0.0;
    int32_t result = 0;
};

std::vector<heli_event> Fly(qz_scenery_heliprecision& course, const heli_run& run)
{
    std::vector<heli_event> events;
    double startTime = -1.0;
    // Gates are crossed between the last and the present ball position. Starting with the script's
    // own first position keeps the first frame from seeing a jump from wherever the course had
    // left the ball.
    course.red_last = run.red.Frame(0.0).position;
    for (const qztest_flightframe& red : run.red.Sample())
    {
        qz_scenery_heliprecision_frame frame;
        frame.red_position = red.position;
        frame.red_contact = (red.flags & qztest_flightscript::kGroundContact) != 0;
        if (run.blue != nullptr)
        {
            frame.blue_contact = (run.blue->Frame(red.time).flags & qztest_flightscript::kGroundContact) != 0;
        }
        if (run.heli != nullptr)
        {
            frame.yaw_rate = run.heli->Frame(red.time).angular_rate.z;
        }
        frame.rotor_sense = run.rotor_sense;
        // The clock reads 0 up to and including the frame that passes the start, because startTime
        // is set only after that frame is evaluated. Event times below are script times instead,
        // so they include the approach to the start.
        frame.contest_clock = startTime < 0.0 ? 0.0 : red.time - startTime;
        const int32_t result = course.EvaluateFrame(0, frame, qztest_flightscript::kFrameTime);
        if (result == code::kStartPassed)
        {
            startTime = red.time;
        }
        if (result != code::kNothing)
        {
            events.push_back({red.time, result});
        }
    }
    return events;
}

std::vector<int32_t> Codes(const std::vector<heli_event>& events)
{
    std::vector<int32_t> codes;
    for (const heli_event& event : events)
    {
        codes.push_back(event.result);
    }
    return codes;
}

constexpr double kBallHeight = 0.03; // m: a ball on the ground, its centre below the gates' 0.07 m
// Runs start here so that no frame lands exactly on a gate's plane, which crosses nothing.
constexpr double kFrom = -1.01; // m

// Along x at 2 m/s on the ground from kFrom to x = end.
qztest_flightscript Drag(double end)
{
    // Heading 90 is along +x. The contact flag stays set for the whole script, so the ball counts
    // as grounded throughout; Drag(21.0) covers 22.01 m and takes 11.005 s.
    qztest_flightscript script({kFrom, 0.0, kBallHeight}, 90.0, qztest_flightscript::kGroundContact);
    return script.MoveTo({end, 0.0, kBallHeight}, 2.0);
}

const std::vector<qzvector3f> kStraight3 = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
const std::vector<qzvector3f> kStraight4 = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
} // namespace qz_scenery_heliprecision_testing

using namespace qz_scenery_heliprecision_testing;

// Rotation is clockwise seen from above and comes before the move: (1, 0) turned by 90 degrees is
// (0, -1), and adding (10, 20) gives (10, 19).
TEST(qz_scenery_heliprecision, TurnsAndMovesTrackPositionsInFloat32)
{
    const qzvector3f point = qz_scenery_heliprecision::ToTrack({1.0f, 0.0f, 0.0f}, 90.0, {10.0, 20.0, 0.0});
    EXPECT_NEAR(point.x, 10.0f, 1e-5f);
    EXPECT_NEAR(point.y, 19.0f, 1e-5f);
    EXPECT_EQ(point.z, 0.0f);
}

// Four points make three intervals and so six gates: the start, a pair around each inner point,
// and the finish. At level 0 the corridor is 2.5 m wide, which puts gates 1 to 5 at x = 8.75,
// 11.25, 18.75, 21.25 and 30, with start and finish 3.75 m wide.
TEST(qz_scenery_heliprecision, BuildsTwoGatesAnIntervalWithWideStartAndFinish)
{
    const struct
    {
        int32_t level;
        double width; // corridor, m
    } cases[] = {{0, 2.5}, {1, 1.5}, {2, 1.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        const auto course = MakeCourse(kStraight4, c.level);
        EXPECT_DOUBLE_EQ(course->GetCorridorWidth(), c.width);
        const auto& gates = course->GetGates();
        ASSERT_EQ(gates.GetCount(), 6u);
        const double h = c.width / 2.0;
        EXPECT_NEAR(gates[0]->lateral_maximum - gates[0]->lateral_minimum, 1.5 * c.width, 1e-6);
        EXPECT_NEAR(gates[0]->height, 1.5 * c.width, 1e-6);
        EXPECT_NEAR(gates[5]->lateral_maximum - gates[5]->lateral_minimum, 1.5 * c.width, 1e-6);
        EXPECT_NEAR(gates[5]->position.x, 30.0, 1e-6);
        // Inner point k owns gates 2k - 1 and 2k, half a corridor width before and after it. Point
        // 2 at level 1 thus has gate 3 at 19.25 and gate 4 at 20.75.
        for (int32_t k = 1; k <= 2; ++k)
        {
            const qz_scenery_gate& before = *gates[2 * k - 1]; // the last gate before point k
            EXPECT_NEAR(before.position.x, 10.0 * k - h, 1e-5);
            EXPECT_NEAR(before.lateral_maximum - before.lateral_minimum, c.width, 1e-6);
            EXPECT_NEAR(before.height, qz_scenery_heliprecision::kGateHeight, 1e-9);
            EXPECT_NEAR(gates[2 * k]->position.x, 10.0 * k + h, 1e-5);
            EXPECT_EQ(gates[2 * k]->kind, qz_scenery_gate::kOtherContest);
        }
    }
}

// The finish of a longer course stands on its last point, but here the only interval's end gate
// serves as the finish and keeps its place half a corridor width earlier, at x = 8.75 instead of
// 10.
TEST(qz_scenery_heliprecision, TwoPointsGiveStartAndFinishOfOneInterval)
{
    const auto course = MakeCourse({{0, 0, 0}, {10, 0, 0}});
    ASSERT_EQ(course->GetGates().GetCount(), 2u);
    EXPECT_NEAR(course->GetGates()[1]->position.x, 10.0 - 1.25, 1e-5); // not widened: it is the first interval's
}

// At a right angle the edge point moves half a width away from both legs, along x and along y, so
// the edges meet in a sharp corner. Edge 0 is the right side seen along the course, edge 1 the
// left.
TEST(qz_scenery_heliprecision, CornerOffsetsEdgePointsByHalfWidth)
{
    const auto course = MakeCourse({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 2);
    const float h = 0.5f;
    ASSERT_EQ(course->GetEdge(0).GetCount(), 3u);
    EXPECT_NEAR(course->GetEdge(0)[1].x, 10.0f + h, 1e-5f); // outside the left turn
    EXPECT_NEAR(course->GetEdge(0)[1].y, -h, 1e-5f);
    EXPECT_NEAR(course->GetEdge(1)[1].x, 10.0f - h, 1e-5f);
    EXPECT_NEAR(course->GetEdge(1)[1].y, h, 1e-5f);
}

TEST(qz_scenery_heliprecision, CorridorTestFollowsTheGateReached)
{
    const auto course = MakeCourse({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 2);

    // The corridor reaches 0.5 m to either side, and the gates stand at the start, (9.5, 0), (10,
    // 0.5) and the finish. The same spot (10, 5) is off the track at gate 0, whose leg does not
    // lead there yet, and on it at gate 2. A leg already flown still counts, as (5, 0.4) at gate 3
    // shows, while spots before the start or beyond the finish do not.
    const struct
    {
        qzvector3d position;
        int32_t gate;
        bool on;
    } cases[] = {
        {{5.0, 0.4, 0.0}, 0, true},   {{5.0, 0.6, 0.0}, 0, false},   {{-0.1, 0.0, 0.0}, 0, false},
        {{10.0, 5.0, 0.0}, 0, false}, {{10.0, 5.0, 0.0}, 2, true},   {{10.3, 0.3, 0.0}, 1, true},
        {{10.4, -0.4, 0.0}, 1, true}, {{10.3, 12.0, 0.0}, 3, false}, {{5.0, 0.4, 0.0}, 3, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position.x << " " << c.position.y << " gate " << c.gate);
        EXPECT_EQ(course->IsOnTrack(c.position, c.gate), c.on);
    }
}

// The gates stand at x = 0, 8.75, 11.25 and 20, so the drag to 21 crosses all four. Time beyond
// the minimum costs points but leaves the flight perfect. The score's tolerance is two frames at 2
// points a second, since crossings are noticed only at frame ends.
TEST(qz_scenery_heliprecision, CleanRunStartsPassesGatesAndFinishesWithTimeCost)
{
    const auto course = MakeCourse(kStraight3);
    course->minumum_time = 5.0;
    const qztest_flightscript red = Drag(21.0);
    const std::vector<heli_event> events = Fly(*course, {red});
    const std::vector<int32_t> expected = {code::kStartPassed, code::kGatePassed, code::kGatePassed, code::kFinished};
    EXPECT_EQ(Codes(events), expected);
    ASSERT_EQ(events.size(), 4u);
    // 20 m at 2 m/s: 10 s on the clock, 5 s beyond the minimum at 2 points a second.
    EXPECT_NEAR(course->total[0], 360.0 - 10.0, 2.0 * 2.0 * qztest_flightscript::kFrameTime);
    EXPECT_EQ(course->state, 4);
    EXPECT_TRUE(course->perfect);
}

TEST(qz_scenery_heliprecision, PerfectFlightEarnsItsBonus)
{
    const auto course = MakeCourse(kStraight3);
    // Far above the 10 s the run takes, so no time cost blurs the sum: 360 + 40 is exactly 400.
    course->minumum_time = 100.0;
    course->bonus_for_perfect_flight = 40;
    Fly(*course, {Drag(21.0)});
    EXPECT_DOUBLE_EQ(course->total[0], 400.0);
}

TEST(qz_scenery_heliprecision, LiftedRedBallFaultsOnceAfterThreeTenths)
{
    const auto course = MakeCourse(kStraight3);
    qztest_flightscript red({kFrom, 0.0, kBallHeight}, 90.0, qztest_flightscript::kGroundContact);
    // Only the contact flag changes during the lifts; the ball's position stays at x = 3, between
    // the start and gate 1 at 8.75, so no gate codes mix with the faults.
    red.MoveTo({3.0, 0.0, kBallHeight}, 2.0).Set(qztest_flightscript::kGroundContact, false);
    red.Hover(0.25).Set(qztest_flightscript::kGroundContact, true).Hover(1.0);
    red.Set(qztest_flightscript::kGroundContact, false).Hover(1.0).Set(qztest_flightscript::kGroundContact, true);
    red.Hover(1.0);
    const std::vector<heli_event> events = Fly(*course, {red});
    // The second lift lasts a full second yet is reported once, 0.3 s in, and costs 20 points. The
    // return to the ground is reported as back on track and does not give the points back.
    const std::vector<int32_t> expected = {code::kStartPassed, code::kRedLifted, code::kBackOnTrack};
    EXPECT_EQ(Codes(events), expected);
    ASSERT_EQ(events.size(), 3u);
    // Dragged 4.01 m at 2 m/s, lifted 0.25 s (too short to count), grounded 1 s, then lifted for good.
    EXPECT_NEAR(events[1].time, 2.005 + 0.25 + 1.0 + 0.3, 2.5 * qztest_flightscript::kFrameTime);
    EXPECT_DOUBLE_EQ(course->total[0], 340.0);
    EXPECT_FALSE(course->perfect);
}

TEST(qz_scenery_heliprecision, GroundedBlueBallFaultsAfterATenthAndEveryThreeSeconds)
{
    const auto course = MakeCourse(kStraight3);
    qztest_flightscript red({kFrom, 0.0, kBallHeight}, 90.0, qztest_flightscript::kGroundContact);
    // The red ball waits at x = 3 until 10.005 s, which keeps the run going past the blue ball's
    // whole contact from 3.0 to 9.5 s. The start is passed at about 0.5 s, well before that
    // contact.
    red.MoveTo({3.0, 0.0, kBallHeight}, 2.0).Hover(8.0);
    qztest_flightscript blue({0.0, 0.0, 1.0}, 90.0);
    blue.Hover(3.0).Set(qztest_flightscript::kGroundContact, true).Hover(6.5);
    blue.Set(qztest_flightscript::kGroundContact, false).Hover(1.0);
    const std::vector<heli_event> events = Fly(*course, {red, &blue});
    std::vector<double> faults;
    for (const heli_event& event : events)
    {
        if (event.result == code::kBlueGrounded)
        {
            faults.push_back(event.time - 3.0);
        }
    }
    // Later faults count from the touch itself and not from the first fault: they come at 0.1, 3.0
    // and 6.0 s. The next would be due at 9.0 s, after the 6.5 s of contact have ended. Three
    // faults at 20 points leave 300.
    ASSERT_EQ(faults.size(), 3u);
    const double frame = qztest_flightscript::kFrameTime;
    EXPECT_NEAR(faults[0], 0.1, 2.0 * frame);
    EXPECT_NEAR(faults[1], 3.0, 2.0 * frame);
    EXPECT_NEAR(faults[2], 6.0, 4.0 * frame); // a frame's rounding a period
    EXPECT_DOUBLE_EQ(course->total[0], 300.0);
}

TEST(qz_scenery_heliprecision, FaultsNeverTakeTheScoreBelowZero)
{
    const auto course = MakeCourse(kStraight3);
    // Two faults fit into the 4 s of contact: the first leaves 160, and the second would give -40
    // but stops at 0.
    course->penalty_for_mistake = 200;
    qztest_flightscript red({kFrom, 0.0, kBallHeight}, 90.0, qztest_flightscript::kGroundContact);
    red.MoveTo({3.0, 0.0, kBallHeight}, 2.0).Hover(5.0);
    qztest_flightscript blue({0.0, 0.0, 1.0}, 90.0);
    blue.Hover(3.0).Set(qztest_flightscript::kGroundContact, true).Hover(4.0);
    Fly(*course, {red, &blue});
    EXPECT_DOUBLE_EQ(course->total[0], 0.0);
}

TEST(qz_scenery_heliprecision, SkippedGatesCountUpToOneMissedAndDisqualifyAtTheFinish)
{
    // Around gate 1 only: gate 2 still counts. Around gates 1 and 2: gate 3 is three ahead, the finish shortcuts,
    // and the ball stays off the track of the gate it last reached.
    const struct
    {
        double rejoin; // m along x where the ball comes back onto the track
        std::vector<int32_t> expected;
        int32_t final_gate;
    } cases[] = {
        {10.0,
         {code::kStartPassed, code::kRedOffTrack, code::kBackOnTrack, code::kGatePassed, code::kGatePassed,
          code::kGatePassed, code::kFinished},
         5},
        {15.0, {code::kStartPassed, code::kRedOffTrack, code::kGatesSkipped, code::kGatesSkipped, code::kShortcut}, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rejoin);
        const auto course = MakeCourse(kStraight4);
        qztest_flightscript red({kFrom, 0.0, kBallHeight}, 90.0, qztest_flightscript::kGroundContact);
        // The ball leaves the track at x = 5, travels at y = 4, outside the 1.25 m half width, and
        // returns at the rejoin point. At 10 it has gone around gate 1 (8.75) only and is still on
        // the first leg's end, so it is back on track. At 15 it has also missed gate 2 (11.25), so
        // gates 3 and 4 are refused and current_gate stays 0 to the end.
        red.MoveTo({5.0, 0.0, kBallHeight}, 2.0).MoveTo({5.0, 4.0, kBallHeight}, 2.0);
        red.MoveTo({c.rejoin, 4.0, kBallHeight}, 2.0).MoveTo({c.rejoin, 0.0, kBallHeight}, 2.0);
        red.Hover(1.0).MoveTo({31.0, 0.0, kBallHeight}, 2.0);
        EXPECT_EQ(Codes(Fly(*course, {red})), c.expected);
        EXPECT_EQ(course->current_gate, c.final_gate);
        EXPECT_EQ(course->state, 4);
    }
}

TEST(qz_scenery_heliprecision, PirouetteAtACrossScoresByTheRotorsTurningSense)
{
    // Clockwise from above (negative yaw rate) with the rotor turning that way is the easy one.
    const struct
    {
        double yaw_rate; // degrees/s, clockwise positive as the kit's script takes it
        int32_t rotor_sense;
        double points;
    } cases[] = {{90.0, -1, 50.0}, {-90.0, 1, 50.0}, {90.0, 1, 100.0}, {-90.0, -1, 100.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.yaw_rate << " sense " << c.rotor_sense);
        const auto course = MakeCourse(kStraight3);
        course->pirouette_flags[1] = true;
        qztest_flightscript red({kFrom, 0.0, kBallHeight}, 90.0, qztest_flightscript::kGroundContact);
        // The ball stops at 9.5, past gate 1 (8.75) and short of gate 2 (11.25), so it rests at
        // the cross of point 1. It gets there at 5.255 s and stays until 10.255 s.
        red.MoveTo({9.5, 0.0, kBallHeight}, 2.0).Hover(5.0);
        qztest_flightscript heli({0.0, 0.0, 1.0}, 90.0);
        // The yaw begins at 6 s, when the ball is at rest, and at 90 degrees a second a full turn
        // is complete at 10.0 s, a quarter of a second before the red script ends the run.
        // Changing either script means checking this margin again.
        heli.Hover(6.0).Pirouette(c.yaw_rate, 4.5).Hover(1.0);
        const std::vector<int32_t> expected = {code::kStartPassed, code::kGatePassed, code::kPirouetteDone};
        EXPECT_EQ(Codes(Fly(*course, {red, nullptr, &heli, c.rotor_sense})), expected);
        EXPECT_DOUBLE_EQ(course->total[0], 360.0 + c.points);
    }
}

TEST(qz_scenery_heliprecision, FailedHookLinkLeavesTheBallsHidden)
{
    qzsim_fakescene scene;
    // Indexing alone creates the entries: 1 and 2 serve as the balls, 3 as the aircraft. They have
    // no hooks or ropes to connect, which brings about the failed link.
    scene.models[1];
    scene.models[2];
    scene.models[3];
    qzsimplayer pilot{0, nullptr};
    qzsim::SetPlayer(0, &pilot);
    pilot.SetAircraftId(3);
    {
        qz_scenery_heliprecision course;
        course.red_ball_id = 1;
        course.blue_ball_id = 2;
        course.LayOut();
        qztest_logcapture log;
        course.AttachBalls();
        EXPECT_NE(log.GetText().find("failed to connect Ropes to Heli"), std::string::npos);
        EXPECT_FALSE(scene.models[1].visible);
        EXPECT_FALSE(scene.models[2].visible);
        // The course is destroyed at the end of this scope, while the fake scene is still there;
        // with the ids at -1 it no longer holds the scene's balls by then.
        course.red_ball_id = -1;
        course.blue_ball_id = -1;
    }
    // The player slot is global and pilot is a local, so the slot must be emptied before pilot
    // goes out of scope, or later tests would find a dangling pointer.
    qzsim::SetPlayer(0, nullptr);
}

// A best must be beaten, not equalled, and each level has its own: storing 200 at level 1 leaves
// level 2 at its starting 0.
TEST(qz_scenery_heliprecision, KeepsTheBestOfEachLevel)
{
    qz_scenery_heliprecision course;
    course.level = 1;
    EXPECT_TRUE(course.TrySetBest(200.0));
    EXPECT_FALSE(course.TrySetBest(200.0));
    course.level = 2;
    EXPECT_DOUBLE_EQ(course.GetBest(), 0.0);
    course.level = 1;
    EXPECT_DOUBLE_EQ(course.GetBest(), 200.0);
}

TEST(qz_scenery_heliprecision, ReadsTheRecordAndDropsACourseWithoutTwoPoints)
{
    qzfile::RegisterTypes();
    qztest_tempfolder folder{"qz_scenery_heliprecision"};
    const std::string path = folder.File("course.tsc");
    // Two courses: Zigzag with start, rotation and two points, and Lonely with a single point,
    // which is too few. Flags are children of their point, and one left out reads as false. Zigzag
    // gives no line geometry name, so the reader falls back to the default and raises the file's
    // error count.
    const std::string text = "<[file][][]\n"
                             "  <[string8][heli_precision][Zigzag]\n"
                             "    <[qzvector3d][start_position][10 20 0]>\n"
                             "    <[float64][contest_rotation][90]>\n"
                             "    <[float64][track_width][1.5]>\n"
                             "    <[int32][default_points][400]>\n"
                             "    <[qzvector3f][track_position][0 0 0]\n"
                             "      <[bool][pirouette][true]>\n"
                             "    >\n"
                             "    <[qzvector3f][track_position][1 0 0]\n"
                             "      <[bool][arrow][true]>\n"
                             "    >\n"
                             "  >\n"
                             "  <[string8][heli_precision][Lonely]\n"
                             "    <[qzvector3f][track_position][0 0 0]>\n"
                             "  >\n"
                             ">\n";
    qztest_tempfolder::Write(path, std::vector<uint8_t>(text.begin(), text.end()));
    qzfile file;
    const qzfile_chunkref root = file.LoadText(qzstring::ConstructFromChars(path.size(), path.c_str()));
    ASSERT_NE(root.node, nullptr);
    const uint64_t key = qzstring_view("heli_precision").GetHash().value;
    qztree_node* first = file.FindChild(root.node, key);
    ASSERT_NE(first, nullptr);
    // Read returns a raw pointer that the caller owns, hence the unique_ptr. Positions come back
    // already turned and moved to the field: the second point (1, 0, 0) ends at (10, 19).
    const std::unique_ptr<qz_scenery_heliprecision> course(qz_scenery_heliprecision::Read({first, &file}));
    ASSERT_NE(course, nullptr);
    EXPECT_EQ(course->name, qzstring("Zigzag"));
    EXPECT_EQ(course->track_width, 1.5f);
    EXPECT_EQ(course->default_points, 400);
    EXPECT_EQ(course->line_geometry_name, qzstring("lines/lines")); // missing: default, counted
    ASSERT_EQ(course->track_positions.GetCount(), 2u);
    EXPECT_NEAR(course->track_positions[1].x, 10.0f, 1e-5f);
    EXPECT_NEAR(course->track_positions[1].y, 19.0f, 1e-5f);
    EXPECT_TRUE(course->pirouette_flags[0]);
    EXPECT_FALSE(course->arrow_flags[0]);
    EXPECT_TRUE(course->arrow_flags[1]);
    EXPECT_GT(file.GetErrorCount(), 0);

    qztest_logcapture log;
    EXPECT_EQ(qz_scenery_heliprecision::Read({file.FindNextSibling(first), &file}), nullptr);
    EXPECT_NE(log.GetText().find("at least 2 needed"), std::string::npos);
}

TEST(qz_scenery_heliprecision, MarkersUseUpTheFilesPartsFromTheEnd)
{
    // Three line parts for the eight edge lines of five points: three lines placed, the last part first.
    auto course = MakeCourse({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}});
    course->pirouette_flags[0] = true; // a cross at the first point is placed, never offered
    course->arrow_flags[4] = true;     // an arrow on the last point has no interval to mark
    for (const char* name : {"line_a", "line_b", "line_c", "cross_a", "arrow_a", "start", "finish", "other"})
    {
        course->GetLineScene().geometries.PushBack(MakeGridGeometry(name, 3, 2, 1.0, 1.0).release());
    }
    // Must come before LayOut, which takes its parts from the sorted groups. The part named
    // "other" belongs to none of them and is not placed.
    course->SortLineParts();
    course->LayOut();
    std::vector<std::string> placed;
    for (const qz_scenery_placedobject& marker : course->GetMarkers())
    {
        const qzstring_u8& name = marker.GetGeometry()->GetName();
        placed.emplace_back(name.GetData(), name.GetLength());
    }
    // The order is that of placing: edge lines until the parts run out, then start and finish,
    // then the cross. arrow_a is absent because the only arrow flag is on the last point.
    const std::vector<std::string> expected = {"line_c", "line_b", "line_a", "start", "finish", "cross_a"};
    EXPECT_EQ(placed, expected);
    // Laying out again replaces the gates instead of adding to them: two for each of four
    // intervals, not 16.
    EXPECT_EQ(course->GetGates().GetCount(), 8u);
}

// Gates come from the points alone, so a course whose marker file cannot be loaded can still be
// flown: three points give four gates, and the failure shows only in the log.
TEST(qz_scenery_heliprecision, MissingMarkerFileLeavesNoMarkersButBuildsTheGates)
{
    auto course = MakeCourse(kStraight3);
    course->line_geometry_name = qzstring("heli_precision_test/no_such_lines");
    qztest_logcapture log;
    course->BuildCourse();
    EXPECT_EQ(course->GetMarkers().GetCount(), 0u);
    EXPECT_EQ(course->GetGates().GetCount(), 4u);
    EXPECT_NE(log.GetText().find("no marker geometry"), std::string::npos);
}

namespace qz_scenery_heliprecision_testing
{
constexpr double kHeliRopeLength = 0.8; // m, as the contest objects are made
constexpr double kHeliBallRadius = 0.04;

// default-field's course on the whole program with trainerheli, flat collision ground under its start (the test
// program's field squares lie elsewhere): the window opens, places the helicopter at the start and hangs the balls.
class heli_ball_stack
{
public:
    // The aircraft settings are filled in before Startup so that the program comes up with the
    // trainer. Fatal test assertions cannot be used in a constructor, so a failed step returns
    // early and leaves the pointers below it null for Ready() to report.
    heli_ball_stack()
    {
        qzsettings_model& aircraft = qzsim::GetSettings().model_settings0;
        aircraft.model = qzstring("trainerheli");
        aircraft.model_geometry = aircraft.model;
        aircraft.model_config = aircraft.model;
        aircraft.model_display = qzstring();
        stack.Startup();
        const double half = 500.0;
        const qzvector3d c[4] = {{-half, -half, 0.0}, {half, -half, 0.0}, {half, half, 0.0}, {-half, half, 0.0}};
        // A square of 1000 m at z = 0, made of two triangles that share the diagonal from c[0] to
        // c[2]. It must be there before the window opens, since the balls are laid on it.
        m_Ground = std::make_unique<contact_world>();
        m_Ground->Add({{c[0], c[1], c[2], 32}, {c[0], c[2], c[3], 32}});
        window = qz_contest_heli_precision::GetWindow();
        if (window == nullptr)
        {
            return;
        }
        window->OnMenu();
        course = window->GetCurrentCourse();
        heli = dynamic_cast<qzsim_scenefollowedmodel*>(qzsim::GetPlayer(0)->GetAircraft());
        qzsim_followedmodel* red = course != nullptr ? qzsim::FindSceneModel(course->red_ball_id) : nullptr;
        qzsim_followedmodel* blue = course != nullptr ? qzsim::FindSceneModel(course->blue_ball_id) : nullptr;
        // Everything Ready() looks at is set after this check, so a true Ready() also means that
        // course and heli are not null.
        if (heli == nullptr || red == nullptr || blue == nullptr)
        {
            return;
        }
        // The governor spins the rotor up by itself: the collective held down keeps the helicopter standing.
        if (qzcontrollerinterface* controller = qzsim::GetPlayer(0)->GetController())
        {
            controller->SetFunctionValueByHash(qzstringhash("Pitch").GetValue(), -1.0f);
        }
        // These pointers refer to parts inside the running models and own nothing; they are valid
        // only while the stack is up.
        qzmodel& model = *heli->GetModel();
        fuselage = qzuniverse_As<rigidbody>(model.FindComponent(qzstring("Fuselage")));
        hooks[0] = qzuniverse_As<hook>(model.FindComponent(qzstring("SkidLeftHook")));
        hooks[1] = qzuniverse_As<hook>(model.FindComponent(qzstring("SkidRightHook")));
        balls[0] = qzuniverse_As<rigidbody>(red->GetModel()->FindComponent(qzstring("Ball1")));
        balls[1] = qzuniverse_As<rigidbody>(blue->GetModel()->FindComponent(qzstring("Ball2")));
    }

    ~heli_ball_stack()
    {
        // The destructor body runs before any member is destroyed, so without this reset the
        // program would shut down while the ground still existed.
        m_Ground.reset();
        stack.Shutdown();
    }

    bool Ready() const { return fuselage && hooks[0] && hooks[1] && balls[0] && balls[1]; }

    // The program's physics step for the seconds in frames of 1/60 s; the highest ball and helicopter heights.
    void Fly(double seconds)
    {
        qzsim_frame& frame = qzsim_frame::Get();
        qzsim_frame::ComputeBudget(1.0, 1.0 / 60.0, frame.sub_step_count, frame.sub_step_size);
        // The frame count is cut to a whole number: 3.0 s gives 180 frames, and 0.0 s gives none,
        // which leaves the recorded heights as they were. The heights are the highest over all
        // calls, not just the latest.
        for (int i = 0; i < int(seconds * 60.0); ++i)
        {
            frame.simulation_time += frame.sub_step_count * frame.sub_step_size;
            frame.ComputeStep(0.0);
            highest_heli = std::max(highest_heli, fuselage->GetPosition().z);
            for (int side = 0; side < 2; ++side)
            {
                highest_ball[side] = std::max(highest_ball[side], balls[side]->GetPosition().z);
            }
        }
    }

    qztest_extrasprogram stack;
    qz_contest_heli_precision* window = nullptr;
    qz_scenery_heliprecision* course = nullptr;
    qzsim_scenefollowedmodel* heli = nullptr;
    const rigidbody* fuselage = nullptr;
    const hook* hooks[2] = {};      // left, right
    const rigidbody* balls[2] = {}; // red, blue
    double highest_heli = -1e9;     // m
    double highest_ball[2] = {-1e9, -1e9};

private:
    std::unique_ptr<contact_world> m_Ground;
};

double HeliHorizontal(const qzvector3d& a, const qzvector3d& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
} // namespace qz_scenery_heliprecision_testing

// Standing on the ground, the hooks lie at the ground: each ball lies beside the helicopter on its own side with the
// rope straight, stays there, and neither ball nor rope lifts or pushes the helicopter.
TEST(qz_scenery_heliprecision, BallsOfAStandingHelicopterLieOnTheGroundBesideItsSkids)
{
    heli_ball_stack run;
    ASSERT_TRUE(run.Ready());
    const qzmatrix3d turn = qzmatrix3d::FromQuaternion(run.heli->GetOrientation());
    // The helicopter's left axis with its height dropped, so that distances along it are measured
    // over the ground.
    const qzvector3d left = {turn.m[3], turn.m[4], 0.0};
    const qzvector3d heliAt = run.fuselage->GetPosition();
    // On the ground on the ball's own side, the rope no longer than it is; the ball rolls in a little as the rope
    // settles on the ground.
    const auto expectLying = [&](double minimumOut)
    {
        for (int side = 0; side < 2; ++side)
        {
            SCOPED_TRACE(side);
            const qzvector3d ball = run.balls[side]->GetPosition();
            const qzvector3d hookAt = run.hooks[side]->GetPosition();
            EXPECT_NEAR(ball.z, kHeliBallRadius, 0.005);
            const double out = (ball.x - hookAt.x) * left.x + (ball.y - hookAt.y) * left.y;
            // The red ball belongs to the left hook and the blue one to the right, so the sign is
            // turned for side 1 and both must lie outward of their own hook.
            EXPECT_GT(side == 0 ? out : -out, minimumOut);
            const qzvector3d top = {ball.x, ball.y, ball.z + kHeliBallRadius};
            // The rope ends at the top of the ball, one radius above its centre, so the length is
            // taken from there to the hook.
            EXPECT_LT(std::hypot(HeliHorizontal(top, hookAt), top.z - hookAt.z), kHeliRopeLength + 0.01);
        }
    };
    // With the hook at ground level and the ball's top at 0.08 m, a straight 0.8 m rope reaches
    // about 0.796 m outward, so 0.75 proves that it starts out nearly straight. After 3 s of
    // settling only 0.4 is asked for.
    expectLying(0.75);
    run.Fly(3.0);
    expectLying(0.4);
    EXPECT_LT(run.highest_heli - heliAt.z, 0.005);
    EXPECT_LT(HeliHorizontal(run.fuselage->GetPosition(), heliAt), 0.005);
    for (int side = 0; side < 2; ++side)
    {
        // A centre below 0.08 m means that the ball did not rise more than one radius off the
        // ground in any step.
        EXPECT_LT(run.highest_ball[side], 2.0 * kHeliBallRadius) << side;
    }
}

// Held 3 m up, the balls hang a rope length under their hooks and stay hanging there.
TEST(qz_scenery_heliprecision, BallsOfAHoveringHelicopterHangARopeLengthUnderTheHooks)
{
    heli_ball_stack run;
    ASSERT_TRUE(run.Ready());
    const qzvector3d up = {0.0, 0.0, 3.0};
    const qzvector3d at = run.heli->GetPosition();
    const qzmatrix3d turn = qzmatrix3d::FromQuaternion(run.heli->GetOrientation());
    qzsim::GetPlayer(0)->PlaceModel(qzsim::MakePose(turn, {at.x + up.x, at.y + up.y, at.z + up.z}), {}, {}, false);
    // Keeps the helicopter at its height without lift or control, so that movement of the balls
    // comes from the ropes and not from the aircraft.
    run.heli->GetSceneModel()->active = 0; // held where it is
    // The window hung the balls while the helicopter stood on the ground, so they have to be
    // attached again after the move, at the new hook positions.
    run.course->AttachBalls();
    const double depth = kHeliRopeLength + kHeliBallRadius;
    // The pass with 0.0 steps nothing and checks where AttachBalls itself put the balls;
    // highest_ball is still -1e9 then, so its check tells something only after the 3 s pass. The
    // depth is 0.84 m, the rope plus the radius from the ball's top to its centre.
    for (double seconds : {0.0, 3.0})
    {
        run.Fly(seconds);
        for (int side = 0; side < 2; ++side)
        {
            SCOPED_TRACE(testing::Message() << "after " << seconds << " s, side " << side);
            const qzvector3d ball = run.balls[side]->GetPosition();
            const qzvector3d hookAt = run.hooks[side]->GetPosition();
            EXPECT_LT(HeliHorizontal(ball, hookAt), 0.01);
            EXPECT_NEAR(hookAt.z - ball.z, depth, 0.01);
            EXPECT_LT(run.highest_ball[side], hookAt.z - depth + 0.01);
        }
    }
}
