/*
 * Flies scripted positions through a limbo course and checks the racers' states, the scores and
 * the bar. LoadLimboGeometry asks a fake host for the bar model and sets up the gates, Reset puts
 * the bar at its starting height, and Step then takes one frame of one racer and returns its
 * state. Passes move a racer from airborne to under the bar, passed and ready again, while damage,
 * ground contact or a displaced bar interrupt that path. The fixture shares one flight state
 * between its racers, so a test that changes a field must set it back itself.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_limbo.h"
#include "extras/qz_scenery_placedobject.h"
#include "extras/qz_scenery_placedobject_testing.h"
#include "meshtool/qzmeshtool_writescene.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_object.h"
#include "qz_scenery_limbo_testing.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_groundfixture.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxglscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using limbo = qz_scenery_limbo;

// A course 10 m wide with its bar 2 m over the origin, passed northwards (gate A) first; the bar a fake model,
// two pilots' fake models in the scene.
class qz_scenery_limbo_test : public ::testing::Test
{
protected:
    // The order matters: the course's fields are filled before the load, which uses them to find
    // the bar and set up the gates, and Reset comes last to place the loaded bar. The course file
    // does not exist, so these tests run with a bar and gates but no course parts.
    void SetUp() override
    {
        course.folder_name = qzstring("limbo");
        course.physics_name = qzstring("limbo_bar");
        course.geometry_path = qzstring("objects/limbo/no_such_course.qzb");
        course.limbo_width = 10.0;
        course.limbo_height = 2.0;
        course.limbo_heightstep = 0.2;
        course.number_of_turns = 3;
        course.penalty_for_damage = 10;
        qz_scenery_extras::LoadLimboGeometry(course);
        qzsim::SetPlayer(0, &first);
        qzsim::SetPlayer(1, &second);
        // The aircraft ids equal the keys of the fake models, and At passes racer r the model
        // under r + 1.
        first.SetAircraftId(1);
        second.SetAircraftId(2);
        scene.models[1].size = 1.0;
        scene.models[2].size = 1.0;
        course.Reset();
        flight.airborne = 1;
    }

    // The simulator holds plain pointers to this fixture's players, so they are taken out before
    // the members are destroyed. The pilot count goes back to 1 because one test raises it to 2.
    void TearDown() override
    {
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        qzsim::SetActivePlayerCount(1);
    }

    qzsim_fakemodel& Bar() { return scene.models[course.bar_model_id]; }

    // One frame of racer r at that position.
    int32_t At(const qzvector3d& position, int32_t racer = 0)
    {
        // Only the position changes from call to call; airborne, contact and rotation stay as the
        // test last set them, for whichever racer is stepped. Step adds to events, so a test
        // compares it before and after.
        flight.position = position;
        return course.Step(flight, &scene.models[racer + 1], racer, events);
    }

    // Under the bar northwards at 1 m, then back south round the bar's east end.
    void Lap(int32_t racer = 0)
    {
        // The bar spans x from -5 to 5 at y = 0. The step from y = -5 to 0.5 crosses it, y = 5
        // completes the pass, and the return at x = 8 lies outside the span, so it makes the racer
        // ready again without counting as a pass.
        for (const qzvector3d& p : std::vector<qzvector3d>{{0, -5, 1}, {0, 0.5, 1}, {0, 5, 1}, {8, 5, 1}, {8, -5, 1}})
        {
            At(p, racer);
        }
    }

    qzsim_fakescene scene;
    // Members are built in this order and destroyed in reverse: the host needs the scene, and the
    // course must go while both still exist. The host numbers its models from 20, clear of the
    // pilots' 1 and 2.
    limbo_fakehost host{scene};
    qzsimplayer first{0, nullptr};
    qzsimplayer second{1, nullptr};
    limbo course;
    qz_autopilot::flight_state flight;
    int32_t events = 0;
};
} // namespace

TEST_F(qz_scenery_limbo_test, ResetPlacesTheBarAtItsHeightShownWithEveryRacerWaiting)
{
    // An id of 0 means no bar, and the checks below would then read a model that was not loaded.
    ASSERT_GT(course.bar_model_id, 0);
    EXPECT_EQ(Bar().position.z, 2.0);
    EXPECT_TRUE(Bar().visible);
    EXPECT_EQ(course.bar_height, 2.0);
    EXPECT_EQ(course.gate_a.height, 2.0);
    for (int32_t r = 0; r < limbo::kRacerCount; ++r)
    {
        EXPECT_EQ(course.GetState(r), limbo::kWaiting);
    }
    course.SetVisible(false);
    EXPECT_FALSE(Bar().visible);
}

TEST_F(qz_scenery_limbo_test, EachCountedPassScoresMoreAndTheThirdOfThreeTurnsFinishes)
{
    flight.airborne = 0;
    EXPECT_EQ(At({0, -20, 0}), limbo::kWaiting);
    flight.airborne = 1;
    EXPECT_EQ(At({0, -20, 1}), limbo::kAirborne);
    // The three passes are worth 10, 15 and 20.
    const double totals[] = {10.0, 25.0, 45.0}; // (passes + 2) x 5 each
    const double bars[] = {1.8, 1.6, 1.6};      // the last pass ends the contest before the bar goes down
    for (int lap = 0; lap < 3; ++lap)
    {
        SCOPED_TRACE(lap);
        Lap();
        EXPECT_DOUBLE_EQ(course.total[0], totals[lap]);
        EXPECT_NEAR(course.bar_height, bars[lap], 1e-12);
    }
    // One racer's last turn finishes the contest for all of them, including those that did not
    // fly.
    for (int32_t r = 0; r < limbo::kRacerCount; ++r)
    {
        EXPECT_EQ(course.GetState(r), limbo::kFinished);
    }
    // The finishing pass is scored but not counted here, so three laps leave 2, in step with the
    // bar, which came down twice.
    EXPECT_EQ(course.passes, 2);
    EXPECT_NEAR(Bar().position.z, 1.6, 1e-12);
}

TEST_F(qz_scenery_limbo_test, APassGoesThroughItsStatesOneEventEach)
{
    At({0, -20, 1});
    // The second (0, -5, 1) shows that lining up again changes nothing: a racer stays ready until
    // it crosses under the bar.
    const std::pair<qzvector3d, int32_t> steps[] = {{{0, -5, 1}, limbo::kAirborne}, {{0, 0.5, 1}, limbo::kUnderBar},
                                                    {{0, 5, 1}, limbo::kPassed},    {{8, 5, 1}, limbo::kPassed},
                                                    {{8, -5, 1}, limbo::kReady},    {{0, -5, 1}, limbo::kReady},
                                                    {{0, 0.5, 1}, limbo::kUnderBar}};
    for (const auto& [position, state] : steps)
    {
        SCOPED_TRACE(position.y);
        const int32_t before = events;
        const int32_t previous = course.GetState(0);
        EXPECT_EQ(At(position), state);
        // A frame that leaves the state alone adds no event, so these seven frames add four.
        EXPECT_EQ(events - before, previous != state ? 1 : 0);
    }
}

TEST_F(qz_scenery_limbo_test, AHeightStepOfZeroOrLessNeverEndsTheContestByTurns)
{
    for (const double step : {0.0, -0.2})
    {
        SCOPED_TRACE(step);
        course.limbo_heightstep = step;
        // A single turn would be used up by the first of the four laps, yet the passes run on to
        // 4.
        course.number_of_turns = 1;
        course.Reset();
        At({0, -20, 1});
        for (int lap = 0; lap < 4; ++lap)
        {
            Lap();
            EXPECT_NE(course.GetState(0), limbo::kFinished);
            // The bar's height must stay a usable number although the step is zero or negative.
            EXPECT_TRUE(std::isfinite(course.bar_height));
        }
        EXPECT_EQ(course.passes, 4);
    }
}

TEST_F(qz_scenery_limbo_test, ABarOffItsPinsCostsTheNearestPilotItsNextPass)
{
    struct bar_case
    {
        const char* what;
        qzvector3d bar;
        bool dropped;
    };

    // The bar belongs at 2.0 with a step of 0.2. A sag of 0.15 is tolerated and 0.25 is not;
    // sideways the limit is 2 x sqrt 2 = 2.83, so 2.0 stays and 2.9 is off.
    const bar_case cases[] = {
        {"on its pins", {0, 0, 2.0}, false},
        {"lower by less than a step", {0, 0, 1.85}, false},
        {"lower by more than a step", {0, 0, 1.75}, true},
        {"within sqrt 2 heights", {2.0, 0, 1.9}, false},
        {"farther than sqrt 2 heights", {2.9, 0, 2.0}, true},
    };
    // With two pilots active there is a nearest one to choose: racer 0 is flown about 20 m from
    // the bar, racer 1 about 30 m.
    qzsim::SetActivePlayerCount(2);
    for (const bar_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        course.Reset();
        course.total[0] = 50.0;
        course.total[1] = 50.0;
        At({0, -20, 1}, 0);
        At({30, 0, 1}, 1);
        Bar().position = c.bar;
        At({0, -19, 1}, 0);
        EXPECT_EQ(course.GetState(0) == limbo::kBarDropped, c.dropped);
        // Both racers leave their course when the bar is off, but only the nearest pays, going
        // from 50 to 40.
        EXPECT_EQ(course.GetState(1) == limbo::kBarDropped, c.dropped);
        EXPECT_DOUBLE_EQ(course.total[0], c.dropped ? 40.0 : 50.0);
        EXPECT_DOUBLE_EQ(course.total[1], 50.0);
        if (c.dropped)
        {
            // Putting the bar back changes the racer's state at once, without another Step.
            course.PlaceBar();
            EXPECT_EQ(course.GetState(0), limbo::kAirborne) << "re-armed, no entry side yet";
        }
    }
}

TEST_F(qz_scenery_limbo_test, DamageGroundsTheRacerAndCostsThePenaltyNotBelowZero)
{
    // The penalty is 10: 25 falls to 15, while 5 would fall to -5 and stops at 0.
    const std::pair<double, double> cases[] = {{25.0, 15.0}, {5.0, 0.0}};
    for (const auto& [before, after] : cases)
    {
        SCOPED_TRACE(before);
        course.Reset();
        At({0, -20, 1});
        course.total[0] = before;
        scene.models[1].crashState = 1;
        EXPECT_EQ(At({0, -20, 1}), limbo::kGrounded);
        EXPECT_TRUE(course.IsDamaged(0));
        EXPECT_DOUBLE_EQ(course.total[0], after);
        EXPECT_EQ(At({0, -20, 1}), limbo::kGrounded);
        EXPECT_DOUBLE_EQ(course.total[0], after) << "charged once";
        scene.models[1].crashState = 0;
        // The first undamaged frame clears the damage flag, and the racer is airborne by the frame
        // after it.
        At({0, -20, 1});
        EXPECT_FALSE(course.IsDamaged(0));
        EXPECT_EQ(At({0, -20, 1}), limbo::kAirborne);
    }
}

TEST_F(qz_scenery_limbo_test, AGroundContactUnderWayGroundsTheRacer)
{
    At({0, -20, 1});
    flight.ground_contact = 1;
    flight.airborne = 0;
    EXPECT_EQ(At({0, -20, 0}), limbo::kGrounded);
    // Being grounded is not final: one frame in the air without contact takes the racer back to
    // airborne.
    flight.ground_contact = 0;
    flight.airborne = 1;
    EXPECT_EQ(At({0, -20, 1}), limbo::kAirborne);
}

TEST_F(qz_scenery_limbo_test, WithTorqueRequiredOnlyAVerticalPassCounts)
{
    course.torque_required = 1;
    course.Reset();
    // The limit lies between 0.94 and 0.96 and ignores the sign, so nose down at -0.99 counts too.
    // The four laps leave totals of 0, 10, 10 and 25.
    const std::pair<double, bool> cases[] = {{0.5, false}, {-0.99, true}, {0.94, false}, {0.96, true}};
    At({0, -20, 1});
    double expected = 0.0;
    int32_t passes = 0;
    for (const auto& [noseUp, counts] : cases)
    {
        SCOPED_TRACE(noseUp);
        flight.rotation[2] = noseUp;
        Lap();
        if (counts)
        {
            // PassScore takes the passes counted before this one, so the score is added before the
            // counter goes up.
            expected += limbo::PassScore(passes);
            ++passes;
        }
        EXPECT_EQ(course.IsVertical(0), counts);
        EXPECT_DOUBLE_EQ(course.total[0], expected);
        EXPECT_EQ(course.passes, passes);
    }
}

TEST_F(qz_scenery_limbo_test, ClearGeometryTakesTheBarOutOfTheScene)
{
    // Kept aside because ClearGeometry sets the course's own id to 0.
    const int32_t id = course.bar_model_id;
    course.ClearGeometry();
    EXPECT_EQ(course.bar_model_id, 0);
    EXPECT_EQ(scene.models.count(id), 0u);
    EXPECT_FALSE(course.IsGeometryLoaded());
}

// The course file's parts: the file's own bar left out, helper boxes apart and never solid, other helpers skipped,
// everything else in the collision world; the bar model asked for by its physics name in the course's folder.
TEST(qz_scenery_limbo, LoadsItsPartsTheBarModelAndTheGates)
{
    qzsim_fakescene scene;
    limbo_fakehost host{scene};
    qzsim_groundfixture ground(MakeSlopeTerrain({0.0, 0.0, 0.0}, 100.0, 10.0));
    qzscene sceneObjects{nullptr};
    sceneObjects.create_meshes = [](qzxglgeometry&) {};
    qztest_tempfolder folder("qz_scenery_limbo");
    const std::string path = folder.File("course.qzb");
    {
        qzxglscene parts;
        for (const char* name : {"pole_left", "limbo_stange", "helperBox_1", "helper_arrow", "frame"})
        {
            // The list takes over the released geometry, which goes with parts at the end of this
            // block, once the file is written.
            parts.geometries.PushBack(MakeGridGeometry(name, 2, 2, 1.0, 1.0).release());
        }
        std::string error;
        ASSERT_TRUE(qzmeshtool_WriteScene(parts, path, true, error)) << error;
    }
    qztest_logcapture log;
    limbo course;
    course.geometry_path = qzstring::ConstructFromChars(path.size(), path.c_str());
    course.folder_name = qzstring("limbo");
    course.physics_name = qzstring("limbo_bar");
    course.limbo_position = {5.0, 6.0, 0.0};
    course.limbo_direction = 90.0;
    course.limbo_height = 2.5;
    course.limbo_width = 8.0;
    qz_scenery_extras::LoadLimboGeometry(course);

    EXPECT_TRUE(log.Contains("loading limbo geometry '" + path + "'")) << log.GetText();
    EXPECT_TRUE(log.Contains("Positioned Limbo with h = 2.50, w = 8.00"));
    // Of the five parts, pole_left and frame become course objects and helperBox_1 a helper box;
    // limbo_stange and helper_arrow are in neither list.
    ASSERT_EQ(course.course_objects.GetCount(), 2u);
    ASSERT_EQ(course.helper_boxes.GetCount(), 1u);
    EXPECT_EQ(ground.world.GetObjectList().count, 3u) << "the ground and the two course parts";
    EXPECT_NEAR(course.course_objects[0].GetTransform().m[12], 5.0, 1e-9);
    EXPECT_NEAR(course.course_objects[0].GetTransform().m[13], 6.0, 1e-9);
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(limbo_fakehost::Plain(host.requests[0].geometry), "limbo_bar");
    EXPECT_EQ(limbo_fakehost::Plain(host.requests[0].configuration), "limbo_bar");
    EXPECT_EQ(limbo_fakehost::Plain(host.requests[0].search_folders[0]), "objects/limbo");
    ASSERT_GT(course.bar_model_id, 0);
    // Loading leaves the bar hidden; it is Reset that shows it.
    EXPECT_FALSE(scene.models[course.bar_model_id].visible);
    // A course direction of 90 degrees points gate A along +x, and gate B faces the opposite way.
    EXPECT_NEAR(course.gate_a.forward.x, 1.0, 1e-12);
    EXPECT_NEAR(course.gate_b.forward.x, -1.0, 1e-12);
    EXPECT_EQ(course.gate_a.wide_minimum, -10000.0);

    course.Reset();
    EXPECT_TRUE(course.course_objects[0].GetCollisionObject()->IsEnabled());
    // A helper box may have no collision object or a disabled one; either way nothing can hit it.
    EXPECT_FALSE(course.helper_boxes[0].GetCollisionObject() != nullptr &&
                 course.helper_boxes[0].GetCollisionObject()->IsEnabled());

    const uint64_t before = host.requests.size();
    qz_scenery_extras::LoadLimboGeometry(course);
    EXPECT_EQ(host.requests.size(), before) << "loaded once";
}

TEST(qz_scenery_limbo, ABarThatDoesNotLoadIsLoggedAndLeavesTheCourseWithoutABar)
{
    qzsim_fakescene scene;
    limbo_fakehost host{scene};
    // Entered before the load, since the host looks the name up when the request arrives and
    // answers -1.
    host.missing.insert("broken_bar");
    qztest_logcapture log;
    limbo course;
    course.geometry_path = qzstring("objects/limbo/no_such_course.qzb");
    course.folder_name = qzstring("limbo");
    course.physics_name = qzstring("broken_bar");
    qz_scenery_extras::LoadLimboGeometry(course);
    EXPECT_TRUE(log.Contains("Limbo: Load of .qzd file failed. filename: limbo/broken_bar")) << log.GetText();
    EXPECT_EQ(course.bar_model_id, 0);
    // Reset and Step both have to work without a bar, and Step here also gets no racer model.
    course.Reset();
    int32_t events = 0;
    qz_autopilot::flight_state flight;
    flight.airborne = 1;
    EXPECT_EQ(course.Step(flight, nullptr, 0, events), limbo::kAirborne) << "no bar: nothing to knock off";
}
