/*
 * Exercises how a pilot's aircraft gets its place in the world: the limits of PlaceModel, the
 * search for a start position, the reset with its launch aids, and the moves that bring the model
 * or the viewer to the camera. The fixture builds a scenery from the given starts, a fake scene
 * with model 7 and services that log what they are asked, and registers them globally. A test sets
 * up the fake model, calls the pilot, and reads back the model, the call log and the console
 * messages. Starts are compared by address, so tests refer to those inside the scenery, not to the
 * vector they were built from.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/threads/qzcommandqueue.h"
#include "physics/model/qzuniverse.h"
#include "shell/module_config.h"
#include "sim/qzsim_aircrafthost.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_groundfixture.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_resetservices.h"
#include "sim/qzsimplayer.h"
#include "sim/views/qzview_master.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_records.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "world/start_position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{
// Bits of a model's flags that can be combined: the search test joins 0x1 and 0x8000 for a motor
// glider.
constexpr int32_t kAirplane = 0x1;
constexpr int32_t kHelicopter = 0x2;
constexpr int32_t kGlider = 0x8;
constexpr int32_t kGliderEngine = 0x8000;

// A component that counts the receiver refreshes a placement asks for.
class refreshcounter : public qzuniverse
{
public:
    explicit refreshcounter(int* count)
        : m_Count(count)
    {
    }

    void Refresh() override { ++*m_Count; }

private:
    // Points into the test, so that the count can be read without the component; the counter must
    // outlive it.
    int* m_Count;
};

// Records what a reset asks of the launch aids and the console.
class recordingservices : public qzsim_resetservices
{
public:
    recordingservices() { qzsim::SetResetServices(this); }

    ~recordingservices() override { qzsim::SetResetServices(nullptr); }

    bool SetUpWinch(qzsimplayer&, const start_position&) override
    {
        calls.push_back("SetUpWinch");
        return winch;
    }

    void PlaceLauncher(const qzmatrix4d& pose) override
    {
        calls.push_back("PlaceLauncher");
        // Keeps the latest pose, for a test to compare with the start's place.
        launcher = pose;
    }

    bool AttachToLauncher(qzsimplayer&) override
    {
        calls.push_back("AttachToLauncher");
        return attach;
    }

    void HideLauncher() override { calls.push_back("HideLauncher"); }

    void ResetControllerSwitches(qzsimplayer&, bool airborne) override
    {
        // The flag becomes part of the logged text, so one look at the last call tells whether the
        // aircraft counted as flying.
        calls.push_back(airborne ? "ResetControllerSwitches airborne" : "ResetControllerSwitches");
    }

    void ShowConsoleMessage(qzsimplayer&, const qzstring& text, const qzvector4d&, double seconds) override
    {
        messages.push_back(qztest_Narrow(text));
        EXPECT_EQ(seconds, 6.0);
    }

    std::vector<std::string> calls;
    std::vector<std::string> messages;
    qzmatrix4d launcher;
    // The answers of SetUpWinch and AttachToLauncher. With both false no aid takes the aircraft,
    // and a hand launch ends in a throw.
    bool winch = false;
    bool attach = false;
};

// A start that suits the fixture's airplane: the radius 8 takes a model of size 1, and the viewer
// stands viewerDistance toward negative x, so a start at x = 100 has its viewer at 90. The angle
// and the mode flags stay at their defaults.
start_position PlayerStartAt(double x, double y, double viewerDistance = 10.0)
{
    start_position s;
    s.type_all = true;
    s.type_airplane = true;
    s.acft_position = qzvector3d{x, y, 0.0};
    s.acft_radius = 8.0;
    s.viewer_matrix.m[12] = x - viewerDistance;
    s.viewer_matrix.m[13] = y;
    return s;
}

// Pilot 0 flying aircraft 7 in a scenery of the given start positions; pilot 1 made but not flying.
struct start_fixture
{
    explicit start_fixture(const std::vector<start_position>& starts)
    {
        scenery = new qzscenery("test", "scenery/");
        for (const start_position& s : starts)
        {
            scenery->start_positions.PushBack(s);
        }
        qzsim::SetScenery(scenery);
        // The model's entry is made before the pilot is given its id.
        qzsim_fakemodel& model = Model();
        model.flags = kAirplane;
        model.size = 1.0;
        model.reach = 1.5;
        // The launch speeds in the tests derive from this: 1.2 × 8 = 9.6 when thrown, 1.3 × 8 =
        // 10.4 when raised or sent off from the camera.
        model.minimumSpeed = 8.0;
        model.maximumSpeed = 60.0;
        pilot.SetAircraftId(7);
        pilot.CreateModelViews(nullptr);
        pilot.SelectFixedView();
        qzsim::SetPlayer(0, &pilot);
        qzsim::SetPlayer(1, &second);
        // Pilot 1 is registered but not counted, until a test raises the count to 2.
        qzsim::SetActivePlayerCount(1);
    }

    ~start_fixture()
    {
        // A test may have raised the count, so it goes back to one before the pilots are taken out
        // of the global table.
        qzsim::SetActivePlayerCount(1);
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        qzsim::SetScenery(nullptr);
    }

    // The subscript creates the model at first use and finds the same one later.
    qzsim_fakemodel& Model() { return scene.models[7]; }

    // The address inside the scenery's own array, the one the pilot's current start points to.
    const start_position& Start(uint64_t i) const { return scenery->start_positions[i]; }

    // The scene, services and config are declared before the pilots, so they are destroyed after
    // them; the pilots hold a pointer to the config.
    qzsim_fakescene scene;
    recordingservices services;
    module_config config{"config/", "base.mcf"};
    qzsimplayer pilot{0, &config};
    qzsimplayer second{1, &config};
    qzscenery* scenery = nullptr;
};

qzmatrix4d PoseAt(const qzvector3d& p)
{
    // Only the translation is set; the rest stays as the default constructor leaves it.
    qzmatrix4d pose;
    pose.m[12] = p.x;
    pose.m[13] = p.y;
    pose.m[14] = p.z;
    return pose;
}
} // namespace

TEST(qzsimplayer, PlaceModelKeepsTheAircraftInsideTheWorld)
{
    const struct
    {
        // Each axis is held within its own range: x within ±200000, y within ±20000, and z from
        // -1000 to 10000. An axis inside its range passes unchanged, as the last row shows.
        qzvector3d asked;
        qzvector3d placed;
    } cases[] = {
        {{250000.0, 0.0, 5.0}, {200000.0, 0.0, 5.0}}, {{-250000.0, 0.0, 5.0}, {-200000.0, 0.0, 5.0}},
        {{0.0, -30000.0, 5.0}, {0.0, -20000.0, 5.0}}, {{0.0, 0.0, 20000.0}, {0.0, 0.0, 10000.0}},
        {{0.0, 0.0, -5000.0}, {0.0, 0.0, -1000.0}},   {{10.0, 20.0, 30.0}, {10.0, 20.0, 30.0}},
    };

    start_fixture f({});
    for (const auto& c : cases)
    {
        // A placement needs no start position, so the scenery can stay empty.
        f.pilot.PlaceModel(PoseAt(c.asked), qzvector3d{}, qzvector3d{}, true);
        EXPECT_EQ(f.Model().position.x, c.placed.x);
        EXPECT_EQ(f.Model().position.y, c.placed.y);
        EXPECT_EQ(f.Model().position.z, c.placed.z);
    }
}

TEST(qzsimplayer, PlaceModelHoldsAnAirborneSpeedBetweenTheModelsLimits)
{
    const struct
    {
        // The speed is scaled as a whole, which keeps its direction: (60, 80, 0) is 100 m/s, and
        // times 0.6 it becomes (36, 48, 0). A vertical 3 m/s is raised to 8. The last row, about
        // 0.28 m/s, is not raised to the minimum.
        qzvector3d velocity;
        qzvector3d expected;
    } cases[] = {
        {{60.0, 80.0, 0.0}, {36.0, 48.0, 0.0}}, // 100 m/s → 60 m/s, same direction
        {{0.0, 0.0, 3.0}, {0.0, 0.0, 8.0}},     // 3 m/s → the minimum
        {{30.0, 0.0, 0.0}, {30.0, 0.0, 0.0}},   {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}}, // at rest over land
        {{0.2, 0.2, 0.0}, {0.2, 0.2, 0.0}},                                         // too slow to count as flying
    };

    start_fixture f({});
    for (const auto& c : cases)
    {
        f.pilot.PlaceModel(PoseAt({0.0, 0.0, 10.0}), c.velocity, qzvector3d{0.0, 0.0, 1.0}, true);
        EXPECT_NEAR(f.Model().velocity.x, c.expected.x, 1e-12);
        EXPECT_NEAR(f.Model().velocity.y, c.expected.y, 1e-12);
        EXPECT_NEAR(f.Model().velocity.z, c.expected.z, 1e-12);
        // The limits concern the linear speed alone; the rotation passes through.
        EXPECT_EQ(f.Model().angularVelocity.z, 1.0);
    }
    // The last case moves at 0.28 m/s, so the switches are reset as for an aircraft on the ground.
    EXPECT_EQ(f.services.calls.back(), "ResetControllerSwitches");
}

TEST(qzsimplayer, PlaceModelResetsTheAircraftAndRefreshesItsReceiver)
{
    start_fixture f({});
    int refreshes = 0;
    f.Model().model.GetComponents().PushBack(new refreshcounter(&refreshes));
    f.Model().model.GetComponents().PushBack(new refreshcounter(&refreshes));
    // Nonzero beforehand, so that the 0 expected below shows that the placement cleared it.
    f.pilot.SetCrashTimer(4.0);
    const qzmatrix4d pose = qzmatrix4d::FromAxisAngle(0.5, qzvector3d{0.0, 0.0, 1.0});
    // The last argument decides about the cube map: true leaves its countdown alone, false sets it
    // to 3, as the second placement shows. At 20 m/s the aircraft counts as airborne.
    f.pilot.PlaceModel(pose, qzvector3d{20.0, 0.0, 0.0}, qzvector3d{}, true);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(f.Model().placements, 1);
    EXPECT_EQ(f.Model().resetStates, 1);
    EXPECT_EQ(f.pilot.GetCrashTimer(), 0.0);
    EXPECT_EQ(f.pilot.GetCubeMapCountdown(), 0) << "kept";
    EXPECT_EQ(f.services.calls.back(), "ResetControllerSwitches airborne");
    EXPECT_TRUE(f.pilot.GetFixedView().IsTracking());
    f.pilot.PlaceModel(pose, qzvector3d{}, qzvector3d{}, false);
    EXPECT_EQ(f.pilot.GetCubeMapCountdown(), 3);
    // Following another participant ends with a placement.
    f.pilot.SetFollowedParticipant(1);
    f.pilot.PlaceModel(pose, qzvector3d{}, qzvector3d{}, true);
    EXPECT_EQ(f.pilot.GetFollowedParticipant(), -1);

    // A pilot with neither aircraft nor config: PlaceModel has to cope, and it falls back to the
    // fixed view.
    qzsimplayer empty(1, nullptr);
    empty.CreateModelViews(nullptr);
    empty.PlaceModel(pose, qzvector3d{}, qzvector3d{}, false);
    EXPECT_EQ(empty.GetActiveView(), &empty.GetFixedView()) << "without aircraft only the fixed view";
}

// The frame step restarts a crashed model by its own timer. A contest puts a crashed model back in place of that
// restart: the next crash must wait the whole delay again, not restart before the contest has seen the damage.
TEST(qzsimplayer, PlacementAndResetClearTheFrameStepsCrashTimer)
{
    for (const bool reset : {false, true})
    {
        SCOPED_TRACE(reset ? "reset" : "placement");
        start_fixture f({});
        qzsim_frame& frame = qzsim_frame::Get();
        // Both pilots get a running timer, so the test can tell clearing one's own from clearing
        // the whole array.
        frame.crash_timers[0] = 4.0;
        frame.crash_timers[1] = 2.0;
        if (reset)
        {
            // No start is given and the scenery has none; the timer must be cleared all the same.
            f.pilot.ResetPosition(nullptr);
        }
        else
        {
            f.pilot.PlaceModel(PoseAt({0.0, 0.0, 10.0}), qzvector3d{}, qzvector3d{}, true);
        }
        EXPECT_EQ(frame.crash_timers[0], 0.0);
        EXPECT_EQ(frame.crash_timers[1], 2.0) << "the other pilot's crash runs on";
        // The timers are global, and the call under test left this one running on purpose.
        frame.crash_timers[1] = 0.0;
    }
}

TEST(qzsimplayer, StartSearchWithStepZeroLooksOnlyAtTheStartIndex)
{
    std::vector<start_position> starts = {PlayerStartAt(0, 0), PlayerStartAt(100, 0), PlayerStartAt(200, 0)};
    starts[1].start_flags = start_position::kTow; // chosen only on request
    start_fixture f(starts);
    f.pilot.SetStartPosition(&f.Start(1));
    qztest_logcapture log;
    // The arguments are the mode wanted, the step through the array, and whether the search begins
    // at the current start instead of one step past it. Step 0 looks at start 1 alone; that is
    // refused for its tow flag, although 0 and 2 would do. A failed search keeps the start and
    // writes a warning.
    EXPECT_FALSE(f.pilot.SelectStartPosition(0, 0, false));
    EXPECT_EQ(f.pilot.GetStartPosition(), &f.Start(1));
    EXPECT_NE(log.GetText().find("WARNING:  no suitable startposition found for model"), std::string::npos);
    EXPECT_TRUE(f.pilot.SelectStartPosition(0, 1, false));
    EXPECT_EQ(f.pilot.GetStartPosition(), &f.Start(2));
    EXPECT_TRUE(f.pilot.SelectStartPosition(0, 0, true)) << "keep: the current one itself";
    EXPECT_EQ(f.pilot.GetStartPosition(), &f.Start(2));
}

TEST(qzsimplayer, StartSearchBackwardsWrapsToTheLastPosition)
{
    std::vector<start_position> starts = {PlayerStartAt(0, 0), PlayerStartAt(100, 0), PlayerStartAt(200, 0)};
    // The refused start sits at the end of the array, so in both directions a single search has to
    // step over it and cross the end.
    starts[2].start_flags = start_position::kTow;
    start_fixture f(starts);
    f.pilot.SetStartPosition(&f.Start(0));
    EXPECT_TRUE(f.pilot.SelectStartPosition(0, -1, false));
    EXPECT_EQ(f.pilot.GetStartPosition(), &f.Start(1)) << "from 0 back to 2 (refused), then 1";
    EXPECT_TRUE(f.pilot.SelectStartPosition(0, 1, false));
    EXPECT_EQ(f.pilot.GetStartPosition(), &f.Start(0)) << "from 1 on to 2 (refused), wrapping to 0";
}

TEST(qzsimplayer, StartSearchTriesTheMasksInOrder)
{
    // Two starts, walked from the first; each lacks the conditions named. The pass that first accepts one of
    // them decides, and within a pass the first start wins.
    enum lack
    {
        kNone = 0,
        kMode = 1,
        kMainType = 2,
        kSpecialType = 4,
        kSize = 8,
        kNear = 16,
    };

    // An earlier pass beats an earlier index: in the fourth row the first start lacks only
    // nearness and the second only the special type, and the second wins because the pass that
    // accepts it comes first. The order in the array decides only between starts that the same
    // pass accepts.
    const struct
    {
        int first;
        int second;
        int winner; // -1: none
    } cases[] = {
        {kNear, kSize, 0},            // 0x2e takes the first
        {kSize, kNear, 1},            // 0x2e takes the second
        {kSpecialType, kNear, 0},     // 0x37 before 0x2e
        {kNear, kSpecialType, 1},     // likewise
        {kMainType, kSpecialType, 0}, // 0x2f needs no main type
        {kSpecialType, kMainType, 1},
        {kNone, kNone, 0},
        {kMode, kNear | kSize | kSpecialType | kMainType, 1}, // mode alone, the last pass
        {kMode, kMode, -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        std::vector<start_position> starts;
        for (int lacks : {c.first, c.second})
        {
            // The starts lie 100 m apart. A viewer 10 m away counts as near, one 100 m away does
            // not.
            start_position s = PlayerStartAt(100.0 * double(starts.size()), 0.0, (lacks & kNear) != 0 ? 100.0 : 10.0);
            s.type_all = false;
            // The model tested is an airplane with the glider engine bit: the airplane type is its
            // main type, and either glider or airplane serves as its special type. A start that
            // lacks only the main type is thus left with glider alone.
            s.type_airplane = (lacks & kMainType) == 0;
            s.type_glider = (lacks & kSpecialType) == 0;
            // The model's size is 1, so a radius of 0.5 is too small and 8 is ample.
            s.acft_radius = (lacks & kSize) != 0 ? 0.5 : 8.0;
            // A start with a special mode is refused when that mode was not asked for, and no
            // later pass gives way on this.
            s.start_flags = (lacks & kMode) != 0 ? start_position::kDynamicSoaring : 0;
            if ((lacks & kMainType) != 0 && (lacks & kSpecialType) != 0)
            {
                s.type_glider = false;
            }
            else if ((lacks & kMainType) == 0 && (lacks & kSpecialType) != 0)
            {
                s.type_all = true; // main type by "all", special type (glider or airplane) not
                s.type_airplane = false;
            }
            starts.push_back(s);
        }
        start_fixture f(starts);
        f.Model().flags = kAirplane | kGliderEngine; // a motor glider: special type glider or airplane
        qztest_logcapture log;
        const bool found = f.pilot.SelectStartPosition(0, 1, true);
        EXPECT_EQ(found, c.winner >= 0);
        // When no start fits, the pilot still ends up at the first start rather than without one.
        EXPECT_EQ(f.pilot.GetStartPosition(), &f.Start(uint64_t(c.winner >= 0 ? c.winner : 0)));
    }
}

// A helicopter in a scenery of airplane and glider starts takes the first start, and the console says why once,
// not at every restart; an airplane there hears nothing.
TEST(qzsimplayer, AnAircraftWithoutAStartOfItsKindHearsWhyOnce)
{
    std::vector<start_position> starts = {PlayerStartAt(0, 0), PlayerStartAt(100, 0)};
    for (start_position& s : starts)
    {
        s.type_all = false;
    }
    starts[1].type_airplane = false;
    starts[1].type_glider = true;
    start_fixture f(starts);
    const std::string why = "This scenery has no start position for this kind of aircraft; it starts at another one.";

    // An airplane finds its kind at start 0, so nothing is said. This also shows that the message
    // below comes from the change to a helicopter.
    EXPECT_TRUE(f.pilot.SelectStartPosition(0, 1, true));
    EXPECT_TRUE(f.services.messages.empty());

    f.Model().flags = kHelicopter;
    qztest_logcapture log;
    for (int restart = 0; restart < 3; ++restart)
    {
        EXPECT_TRUE(f.pilot.SelectStartPosition(0, 1, true));
        EXPECT_EQ(f.pilot.GetStartPosition(), &f.Start(0));
    }
    // Compares the whole list, so a repeat at the second or third restart would fail here.
    EXPECT_EQ(f.services.messages, std::vector<std::string>{why});
    EXPECT_NE(log.GetText().find("WARNING:  no start position for the kind of model"), std::string::npos);
}

TEST(qzsimplayer, RequestingAModeNoStartHasWarnsAndKeepsTheStartIndex)
{
    start_fixture f({PlayerStartAt(0, 0), PlayerStartAt(100, 0)});
    f.pilot.SetStartPosition(&f.Start(1));
    qztest_logcapture log;
    // Neither start carries the requested flag. The mode is a condition of every pass, so the
    // search fails instead of settling for an ordinary start.
    EXPECT_FALSE(f.pilot.SelectStartPosition(start_position::kDynamicSoaring, 1, true));
    EXPECT_EQ(f.pilot.GetStartPosition(), &f.Start(1));
    EXPECT_NE(log.GetText().find("WARNING:  no suitable startposition found for model ''\n"), std::string::npos)
        << log.GetText();
}

TEST(qzsimplayer, StartSearchRefusesWhatItCannotUse)
{
    {
        // With no starts at all the search answers false and leaves the current start at null.
        start_fixture f({});
        EXPECT_FALSE(f.pilot.SelectStartPosition(0, 1, false));
        EXPECT_EQ(f.pilot.GetStartPosition(), nullptr) << "nothing changes";
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Start 0 is refused for its tow flag, start 1 has a position that is not a number, start 2 an
    // infinite angle. Only start 3 is usable, so the search has to walk past the other three.
    std::vector<start_position> starts = {PlayerStartAt(0, 0), PlayerStartAt(nan, 0), PlayerStartAt(0, 0),
                                          PlayerStartAt(300, 0)};
    starts[2].acft_angle = inf;
    starts[0].start_flags = start_position::kTow;
    start_fixture f(starts);
    qztest_logcapture log;
    EXPECT_TRUE(f.pilot.SelectStartPosition(0, 1, true));
    EXPECT_EQ(f.pilot.GetStartPosition(), &f.Start(3)) << "the two broken starts are skipped";
    const std::string text = log.GetText();
    EXPECT_NE(text.find("(start position 1 skipped"), std::string::npos) << text;
    EXPECT_NE(text.find("(start position 2 skipped"), std::string::npos) << text;
    // Searches for a second occurrence behind the first: several passes may meet the same broken
    // start, but the log names it once.
    EXPECT_EQ(text.find("start position 1 skipped", text.find("start position 1 skipped") + 1), std::string::npos)
        << "logged once";

    // In a photo scenery a start's sphere must exist.
    photo_sphere sphere;
    // One sphere makes this a photo scenery whose single valid index is 0. Start 3 asks for index
    // 1 and is refused, and since the others were already unusable, nothing is left.
    f.scenery->photo_spheres.PushBack(sphere);
    f.scenery->start_positions[3].sphere = 1;
    f.pilot.SetStartPosition(nullptr);
    EXPECT_FALSE(f.pilot.SelectStartPosition(0, 1, false));
}

TEST(qzsimplayer, HandLaunchIsChosenByPositionAndAircraft)
{
    // A hook matters only together with a winch at the start: the glider that has both is left to
    // the winch, while either one alone leads to a hand launch. The launcher flag brings a hand
    // launch even for the helicopter with gear.
    const struct
    {
        const char* name;
        int32_t flags;
        bool heli_position;
        bool glider_position;
        int32_t start_flags;
        bool winch_hook;
        bool hand_launch;
    } cases[] = {
        {"helicopter without gear at a heli position", kHelicopter, true, false, 0, false, true},
        {"glider with a winch hook at a winch position", kGlider, false, true, start_position::kWinch, true, false},
        {"glider without a hook at a winch position", kGlider, false, true, start_position::kWinch, false, true},
        {"glider with a hook where there is no winch", kGlider, false, true, 0, true, true},
        {"helicopter with gear", kHelicopter | 0x100, true, false, 0, false, false},
        {"launcher mode", kHelicopter | 0x100, true, false, start_position::kLauncher, false, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        start_position s = PlayerStartAt(50.0, 0.0);
        s.type_all = false;
        // Cleared along with type_all, so that only the kind named by the case can match.
        s.type_airplane = false;
        s.type_heli = c.heli_position;
        s.type_glider = c.glider_position;
        s.start_flags = c.start_flags;
        s.acft_angle = std::numbers::pi / 2.0; // nose north
        start_fixture f({s});
        f.Model().flags = c.flags;
        if (c.winch_hook)
        {
            qzuniverse* hook = new qzuniverse();
            // The hook is an ordinary component; it differs from others only in its name.
            hook->SetName(qzstring("WinchHook"));
            f.Model().model.GetComponents().PushBack(hook);
        }
        qztest_logcapture log;
        f.pilot.ResetPosition(&f.Start(0));
        // The launcher is placed just for a hand launch, so its call in the log is the sign of
        // one.
        const bool launched =
            std::find(f.services.calls.begin(), f.services.calls.end(), "PlaceLauncher") != f.services.calls.end();
        EXPECT_EQ(launched, c.hand_launch);
        if (c.hand_launch)
        {
            // No launcher took it: thrown from 2 m up at 1.2 × its minimum speed along the nose; without contact
            // points it stands its half-diagonal (size 1) over the ground first.
            EXPECT_EQ(f.services.calls.back(), "ResetControllerSwitches airborne");
            // 1 m for the half-diagonal plus 2 m for the throw.
            EXPECT_NEAR(f.Model().position.z, 3.0, 1e-9);
            EXPECT_NEAR(f.Model().velocity.x, 0.0, 1e-9);
            // The start's angle of 90° turns the nose toward positive y, so the whole 1.2 × 8 =
            // 9.6 m/s lies there and x stays 0.
            EXPECT_NEAR(f.Model().velocity.y, 9.6, 1e-9);
            EXPECT_EQ(f.services.launcher.m[12], 50.0);
        }
        else
        {
            // Without a hand launch it just stands on the ground, its origin one half-diagonal up,
            // and at rest.
            EXPECT_NEAR(f.Model().position.z, 1.0, 1e-9);
            EXPECT_EQ(f.Model().velocity.y, 0.0);
        }
    }
}

TEST(qzsimplayer, AttachedLauncherAndWinchShowTheirHints)
{
    start_position s = PlayerStartAt(0.0, 0.0);
    // Both aids at one start, so a single reset gives both hints and fixes their order: the winch
    // first, then the launcher.
    s.start_flags = start_position::kLauncher | start_position::kWinch;
    start_fixture f({s});
    f.services.winch = true;
    f.services.attach = true;
    f.pilot.ResetPosition(&f.Start(0));
    EXPECT_EQ(f.services.messages, (std::vector<std::string>{"Press SPACE to start winch.", "Press SPACE to launch."}));
    // The launcher that holds the aircraft has to stay visible.
    EXPECT_EQ(std::count(f.services.calls.begin(), f.services.calls.end(), "HideLauncher"), 0);

    f.services.messages.clear();
    // Only posted here; the texts reach the console when the queue executes.
    f.pilot.PostWinchMessage(true);
    f.pilot.PostWinchMessage(false);
    qzsim::GetCommandQueue().Execute();
    EXPECT_EQ(f.services.messages, (std::vector<std::string>{"Winch started!", "Press SPACE to start winch."}));
}

TEST(qzsimplayer, SecondPilotAtAnOccupiedStartMovesForwardByItsReach)
{
    // The aircraft moves on in steps of its own reach, 1.5 m. From x = 5 it tries 6.5 and 8.0,
    // still within the combined reach of 2.0 + 1.5 = 3.5 m, and stops at 9.5, which is 4.5 m away.
    // Against a reach of 1e9 no place is free, so it gives up after 100 steps at 5 + 150 = 155.
    const struct
    {
        double other_reach;
        double expected_x;
    } cases[] = {{2.0, 9.5}, {1e9, 5.0 + 100 * 1.5}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.other_reach);
        start_fixture f({PlayerStartAt(5.0, 0.0)});
        qzsim_fakemodel& other = f.scene.models[8];
        other.position = qzvector3d{5.0, 0.0, 0.0};
        other.reach = c.other_reach;
        f.second.SetAircraftId(8);
        // Pilot 1 counts as occupying the start only once it is among the active players.
        qzsim::SetActivePlayerCount(2);
        qztest_logcapture log;
        f.pilot.ResetPosition(&f.Start(0));
        EXPECT_NEAR(f.Model().position.x, c.expected_x, 1e-6);
    }
}

TEST(qzsimplayer, RaiseModelLiftsAndSendsOffAlongTheNose)
{
    for (bool screenshot : {false, true})
    {
        SCOPED_TRACE(screenshot);
        start_fixture f({});
        // Global, and therefore cleared again at the end of each round. In screenshot mode the
        // raised model hangs at rest instead of flying off.
        qzsim::SetScreenshotModeFlag(screenshot);
        const qzmatrix3d heading = qzmatrix3d::FromAxisAngle(std::numbers::pi / 2.0, qzvector3d{0.0, 0.0, 1.0});
        f.Model().orientation = qzquaterniond::FromMatrix3d(heading);
        f.Model().position = qzvector3d{3.0, 4.0, 1.0};
        const qzquaterniond before = f.Model().orientation;
        f.pilot.RaiseModel(50.0);
        EXPECT_NEAR(f.Model().position.x, 3.0, 1e-12);
        // The 50 m are added to the height it had: 1 + 50 = 51.
        EXPECT_NEAR(f.Model().position.z, 51.0, 1e-12);
        // A quaternion and its negative describe the same rotation, so the components are compared
        // by magnitude.
        EXPECT_NEAR(std::fabs(f.Model().orientation.w), std::fabs(before.w), 1e-12);
        EXPECT_NEAR(std::fabs(f.Model().orientation.z), std::fabs(before.z), 1e-12);
        EXPECT_NEAR(f.Model().velocity.x, 0.0, 1e-9);
        EXPECT_NEAR(f.Model().velocity.y, screenshot ? 0.0 : 1.3 * 8.0, 1e-9);
        EXPECT_EQ(f.pilot.GetCubeMapCountdown(), 3);
        qzsim::SetScreenshotModeFlag(false);
    }
}

TEST(qzsimplayer, MoveModelToViewerFliesAheadOfAHighCameraElseSetsItDown)
{
    // Reach 1.5: the model lands 6 m ahead; it flies when the camera is 3 m or more off the ground or water.
    const struct
    {
        const char* name;
        qzvector3d camera;
        qzvector3d look;
        double water; // below 0: none
        bool flying;
        double dx, dy; // expected heading
    } cases[] = {
        {"high", {10.0, 20.0, 10.0}, {0.6, 0.8, -0.5}, -1.0, true, 0.6, 0.8},
        {"under the ground", {10.0, 20.0, -4.0}, {0.6, 0.8, 0.5}, -1.0, false, 0.6, 0.8},
        {"low", {10.0, 20.0, 2.0}, {-1.0, 0.0, 0.0}, -1.0, false, -1.0, 0.0},
        {"straight down", {10.0, 20.0, 10.0}, {0.0, 0.0, -1.0}, -1.0, true, 1.0, 0.0},
        {"just over water", {10.0, 20.0, 6.0}, {0.0, 1.0, 0.0}, 5.0, false, 0.0, 1.0},
        {"no ground", {9000.0, 20.0, 10.0}, {1.0, 0.0, 0.0}, -1.0, false, 1.0, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        start_fixture f({});
        qzsim_groundfixture ground(MakeSquare(-5000.0, -5000.0, 5000.0, 5000.0, 0.0));
        if (c.water >= 0.0)
        {
            qzsimenvironment::SetSceneryWater(true, c.water);
        }
        // Three wheels, each centred 0.3 m below the origin with a radius of 0.1, so a resting
        // model has its origin 0.4 m over the surface.
        for (const qzvector4d& wheel :
             {qzvector4d{1.0, 0.0, -0.3, 0.1}, qzvector4d{-0.5, 0.4, -0.3, 0.1}, qzvector4d{-0.5, -0.4, -0.3, 0.1}})
        {
            f.Model().contactPoints.PushBack(wheel);
        }
        // Not zero beforehand, so the zeros expected after setting down show that the old speed
        // was dropped.
        f.Model().velocity = qzvector3d{5.0, 5.0, 5.0};
        f.pilot.SelectFollowView();
        f.pilot.GetFollowView().position = c.camera;
        f.pilot.GetFollowView().direction = c.look;
        qztest_logcapture log;
        f.pilot.MoveModelToViewer();

        const qzvector3d at = f.Model().position;
        // For a camera at (10, 20) looking along (0.6, 0.8) this is (13.6, 24.8).
        EXPECT_NEAR(at.x, c.camera.x + 6.0 * c.dx, 0.05);
        EXPECT_NEAR(at.y, c.camera.y + 6.0 * c.dy, 0.05);
        const qzmatrix3d rotation = qzmatrix3d::FromQuaternion(f.Model().orientation);
        // The first two elements of the matrix are the horizontal direction of the nose.
        EXPECT_NEAR(rotation.m[0], c.dx, 1e-3);
        EXPECT_NEAR(rotation.m[1], c.dy, 1e-3);
        const qzvector3d v = f.Model().velocity;
        if (c.flying)
        {
            // In flight it keeps the camera's height and starts level, even when the camera looks
            // up or down.
            EXPECT_NEAR(at.z, c.camera.z, 1e-9);
            EXPECT_NEAR(v.x, 1.3 * 8.0 * c.dx, 1e-9);
            EXPECT_NEAR(v.y, 1.3 * 8.0 * c.dy, 1e-9);
            EXPECT_NEAR(v.z, 0.0, 1e-9);
        }
        else
        {
            EXPECT_EQ(v.x, 0.0);
            EXPECT_EQ(v.y, 0.0);
            EXPECT_EQ(v.z, 0.0);
            // Off the ground there is no surface to rest on, so the height is left unchecked
            // there.
            if (c.camera.x < 5000.0)
            {
                // Resting on its wheels: the origin 0.4 m over the ground (or water) below.
                EXPECT_NEAR(at.z, std::max(c.water, 0.0) + 0.4, 0.01);
            }
        }
    }
}

TEST(qzsimplayer, FixedViewerHereMovesTheViewerToTheCameraOnceArmedOrNotActive)
{
    start_fixture f({});
    f.pilot.SelectFollowView();
    f.pilot.GetFollowView().position = qzvector3d{1.0, 2.0, 3.0};
    // The follow view is active, so one press is enough: the viewer goes to the follow camera's
    // place and the fixed view takes over.
    f.pilot.FixedViewerHere();
    EXPECT_EQ(f.pilot.GetActiveView(), &f.pilot.GetFixedView());
    EXPECT_EQ(f.pilot.GetFixedView().GetViewer().y, 2.0);
    EXPECT_EQ(f.pilot.GetFixedView().GetRawViewer().z, 3.0);
    EXPECT_FALSE(f.pilot.GetFixedView().IsFixedPosition());
    EXPECT_FALSE(f.pilot.IsFixedViewReposition());

    // Active already: the first press only arms the move, the next moves the viewer to the camera.
    f.pilot.GetFixedView().position = qzvector3d{7.0, 8.0, 9.0};
    // The viewer still stands at x = 1, not at the camera's 7. Only the second press moves it, and
    // that uses up the arming.
    f.pilot.FixedViewerHere();
    EXPECT_EQ(f.pilot.GetFixedView().GetViewer().x, 1.0);
    EXPECT_TRUE(f.pilot.IsFixedViewReposition());
    f.pilot.FixedViewerHere();
    EXPECT_EQ(f.pilot.GetFixedView().GetViewer().x, 7.0);
    EXPECT_FALSE(f.pilot.IsFixedViewReposition());

    // A reset arms it too.
    f.pilot.ResetToStartPosition(qzvector3d{0.0, 0.0, 0.0});
    EXPECT_TRUE(f.pilot.IsFixedViewReposition());
}

// The camera comes 30 m back along y and 20 m above the aircraft: (100, 50, 3) gives (100, 20,
// 23). A second call with the view already active must not move it, although the aircraft has gone
// elsewhere.
TEST(qzsimplayer, MasterViewAtAircraftComesOverTheAircraftOnlyWhenNotActive)
{
    start_fixture f({});
    ASSERT_NE(f.pilot.GetMasterView(), nullptr);
    f.Model().position = qzvector3d{100.0, 50.0, 3.0};
    f.pilot.MasterViewAtAircraft();
    qzview_master& master = *f.pilot.GetMasterView();
    EXPECT_EQ(f.pilot.GetActiveView(), &master);
    EXPECT_EQ(master.GetPosition().x, 100.0);
    EXPECT_EQ(master.GetPosition().y, 20.0);
    EXPECT_EQ(master.GetPosition().z, 23.0);
    // Active already: it stays where the pilot flew it.
    f.Model().position = qzvector3d{-100.0, 0.0, 0.0};
    f.pilot.MasterViewAtAircraft();
    EXPECT_EQ(master.GetPosition().x, 100.0);
}
