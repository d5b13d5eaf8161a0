/*
 * Drives the per-frame simulation step and checks what it leaves behind: step budget, clocks,
 * crash handling, pause and halt states, and the calls made to its host. Most tests build a
 * framefixture, set fields on its fake host, scene or aircraft, call FrameStep with a clock value
 * and a frame time, then read the frame's public fields and the host's recorded calls. ComputeStep
 * is the second half of the cycle and works from what FrameStep left. Some tests also go through
 * process-wide state (current environment, debug drawing, test switch, model services), which they
 * set first and put back at the end so that later tests start clean.
 */
#include "core/memory/qzmemory.h"
#include "physics/collision/collisionhull.h"
#include "physics/collision/qzcontactsolver.h"
#include "physics/collision/qzcontactsolver_mesh.h"
#include "physics/collision/qzcontactsolver_testing.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/model/qzmodel_services.h"
#include "physics/model/qzmodelmanager.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/model/qzuniverse.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzdebugdraw.h"
#include "physics/visual/qzxglgeometry_base.h"
#include "physics/visual/qzxglscene_base.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_testswitch.h"
#include "support/qztest_framehost.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_quietlistener.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Keeps or lets go of crashed models and counts the notices it gets.
class keeper : public qztest_quietlistener
{
public:
    // The counter is written only when the crash is to be kept. Otherwise it stays as the caller
    // preset it, and the frame goes on to reset the model. The tests just declare a keeper and
    // never register it, so constructing the base class is what has to connect it.
    void OnResetRequest(int32_t* counter) override
    {
        if (keep)
        {
            *counter = 1;
        }
    }

    void OnFrame(double advanced, double) override { ticks.push_back(advanced); }

    void OnModelPlaced(int32_t pilot) override { placed.push_back(pilot); }

    bool keep = false;
    std::vector<double> ticks;
    std::vector<int32_t> placed;
};

// A component with a contact hull (a fixed, distinct pointer) that counts contact clears.
class hullcomponent : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(hullcomponent, qzuniverse, "qztest_hullcomponent");

    explicit hullcomponent(bool hasHull)
        : m_HasHull(hasHull)
    {
    }

    // The record is this component's own address under another type, not a solver. It serves as an
    // identity that the pairing test can compare, so nothing may read through it.
    bool GetContactRecord(qzcontactsolver** record) override
    {
        *record = m_HasHull ? reinterpret_cast<qzcontactsolver*>(this) : nullptr;
        return m_HasHull;
    }

    void ClearContacts() override { ++clears; }

    int32_t clears = 0;

private:
    bool m_HasHull = false;
};

// Has to exist because the component macro declares it; it is empty as this component has no
// members to load from a definition.
void hullcomponent::DeclareMembers(qztype&)
{
}

// A frame over a host and a scene with one pilot aircraft.
struct framefixture
{
    framefixture()
    {
        frame.SetHost(&host);
        frame.SetScene(&scene);
        aircraft = new qzscenemodel(&scene, qzstring_u8("aircraft"));
        scene.AddSceneModel(aircraft, 0, 0, 0, 0);
        host.pilots.push_back(qzsim_activepilot{0, aircraft});
    }

    // Models still in the scene are taken out while the scene is alive, since this body runs
    // before the members are destroyed.
    ~framefixture()
    {
        // The front model is removed until the count reaches zero. The list shrinks during the
        // loop, so a running index would skip entries.
        while (scene.models.count != 0)
        {
            scene.RemoveSceneModel(scene.models.data[0]);
        }
    }

    // Declaration order matters: the frame keeps pointers to the host and the scene, so it is
    // declared after both and destroyed before them.
    qztest_framehost host;
    qzscene scene{nullptr};
    qzsim_frame frame;
    qzscenemodel* aircraft = nullptr;
};
} // namespace

TEST(qzsim_frame, ClampsTheFrameTime)
{
    // Negative and NaN times become the upper limit 0.1, not zero, while a true 0.0 stays. NaN
    // fails every ordered comparison, so a clamp built on a plain "greater than 0.1" check would
    // let it through.
    const std::pair<double, double> cases[] = {{-1.0, 0.1}, {kNaN, 0.1}, {0.15, 0.1}, {0.1, 0.1}, {0.0, 0.0}};
    for (const auto& [given, stored] : cases)
    {
        SCOPED_TRACE(given);
        EXPECT_EQ(qzsim_frame::ClampFrameTime(given), stored);
    }
}

TEST(qzsim_frame, BudgetsSubStepsOfAtMost0_7Milliseconds)
{
    // 0.0014 s gives three steps of about 0.00047 s although two of 0.0007 s would fit exactly;
    // 0.02 / 0.0007 = 28.6 gives 29. The count stops at 57, so at 0.04 s and above the step stays
    // 0.0007 s and the budget covers just 57 x 0.0007 = 0.0399 s: a slow frame loses simulated
    // time instead of getting coarser steps. A zero frame time still yields one step, of size
    // zero.
    const struct
    {
        double frame_time;
        int32_t count;
        double size;
    } cases[] = {{0.0007, 1, 0.0007}, {0.0014, 3, 0.0014 / 3}, {0.02, 29, 0.02 / 29},
                 {0.04, 57, 0.0007},  {0.1, 57, 0.0007},       {0.0, 1, 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frame_time);
        int32_t count = 0;
        double size = 0.0;
        qzsim_frame::ComputeBudget(1.0, c.frame_time, count, size);
        EXPECT_EQ(count, c.count);
        EXPECT_DOUBLE_EQ(size, c.size);
    }
}

TEST(qzsim_frame, StartsWithItsStartValues)
{
    qzsim_frame frame;
    EXPECT_EQ(frame.sub_step_count, 1);
    EXPECT_EQ(frame.sub_step_size, 1e-8);
    // Small but not zero: this is the amount the first frame adds to a crash timer, so the timer
    // leaves zero at once. The timer trace in the crash test, 0 → 1e-8 → 0.02, starts with it.
    EXPECT_EQ(frame.physics_time, 1e-8);
    EXPECT_TRUE(frame.running);
    EXPECT_FALSE(frame.paused);
    EXPECT_EQ(frame.simulation_time, 0.0);
    EXPECT_EQ(frame.crash_count, 0u);
}

TEST(qzsim_frame, ModalFramesStepNoPhysicsAndPausedFramesKeepTheLastBudget)
{
    framefixture f;
    f.frame.FrameStep(1.0, 0.02, nullptr);
    EXPECT_EQ(f.frame.sub_step_count, 29);
    EXPECT_NEAR(f.frame.physics_time, 0.02, 1e-15);
    // The tolerance is far below 1e-8, so this also proves that simulation_time takes the newly
    // computed budget and not the start value of physics_time.
    EXPECT_NEAR(f.frame.simulation_time, 0.02, 1e-15);

    f.host.modal = true;
    f.frame.FrameStep(1.1, 0.0014, nullptr);
    EXPECT_EQ(f.frame.physics_time, 0.0);
    EXPECT_NEAR(f.frame.simulation_time, 0.02, 1e-15);
    EXPECT_EQ(f.frame.sub_step_count, 3); // counts still follow the frame time

    f.host.modal = false;
    // A normal frame brings the count back to 29, so that the paused frame below has a budget to
    // keep that differs from the modal frame's 3 and from the 57 that its own 0.1 s would give.
    f.frame.FrameStep(1.2, 0.02, nullptr);
    const double flown = f.host.flight_time;
    f.frame.paused = true;
    f.frame.FrameStep(1.3, 0.1, nullptr);
    EXPECT_EQ(f.frame.sub_step_count, 29);
    EXPECT_NEAR(f.frame.physics_time, 0.02, 1e-15);
    EXPECT_EQ(f.host.flight_time, flown);
}

TEST(qzsim_frame, MeasuresTheFrameRateEveryTwentyFrames)
{
    framefixture f;
    // Twenty frames 0.05 s apart end at 1.0, and 20 / 1.0 gives a rate of 20.
    for (int32_t i = 1; i <= 20; ++i)
    {
        f.frame.FrameStep(0.05 * i, 0.01, nullptr);
    }
    EXPECT_DOUBLE_EQ(f.frame.frame_rate, 20.0); // the first one over the time since start
    // Nineteen faster frames must not change the rate, because the window of twenty is not full
    // yet.
    for (int32_t i = 1; i <= 19; ++i)
    {
        f.frame.FrameStep(1.0 + 0.01 * i, 0.01, nullptr);
    }
    EXPECT_DOUBLE_EQ(f.frame.frame_rate, 20.0);
    // The twentieth frame closes the window that began at 1.0: 20 / (1.4 - 1.0) = 50. The spacing
    // inside the window does not matter, just its two ends.
    f.frame.FrameStep(1.4, 0.01, nullptr);
    EXPECT_DOUBLE_EQ(f.frame.frame_rate, 50.0);
}

TEST(qzsim_frame, OrdersTheStickMoverByTransmitterMode)
{
    // Four distinct values let each output show which input it came from and with what sign.
    const double s[4] = {1.0, 2.0, 3.0, 4.0};

    // Modes 2 to 4 reorder the inputs of mode 1, and modes 5 to 8 repeat 1 to 4 with the first
    // input negated. The third input is negated where it lands in the second place, as in modes 1,
    // 3, 5 and 7. Modes outside 1 to 8 behave like mode 1.
    const struct
    {
        int32_t mode;
        double p[4];
    } cases[] = {{1, {4, -3, 1, 2}},  {2, {4, 1, 3, 2}},  {3, {2, -3, 1, 4}},  {4, {2, 1, 3, 4}},
                 {5, {4, -3, -1, 2}}, {6, {4, -1, 3, 2}}, {7, {2, -3, -1, 4}}, {8, {2, -1, 3, 4}},
                 {0, {4, -3, 1, 2}},  {9, {4, -3, 1, 2}}, {-3, {4, -3, 1, 2}}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        double p[4];
        qzsim_frame::OrderStickPositions(c.mode, s, p);
        // Copied into vectors because comparing the arrays directly would compare their addresses.
        EXPECT_EQ(std::vector<double>(p, p + 4), std::vector<double>(c.p, c.p + 4));
    }
    // The second half checks the wiring: FrameStep must take the mode and the stick values from
    // the host and hand back the reordered result.
    framefixture f;
    f.host.stick_mover = true;
    f.host.transmitter_mode = 2;
    std::copy(s, s + 4, f.host.stick_values);
    f.frame.FrameStep(1.0, 0.01, nullptr);
    EXPECT_EQ(f.host.stick_positions, (std::vector<double>{4, 1, 3, 2}));
}

TEST(qzsim_frame, CrashPlaysOnceAndRestartsAfterTheDelay)
{
    framefixture f;
    keeper listener;
    f.aircraft->state.status = 2; // into the water
    f.host.restart_delay = 0.05;
    int32_t frames = 0;
    // The bound of 20 frames ends the loop even if the model never resets; the frame count checked
    // below then fails instead of the test hanging.
    while (f.aircraft->state.status != 0 && frames < 20)
    {
        f.frame.FrameStep(0.02 * frames, 0.02, nullptr);
        ++frames;
    }
    EXPECT_EQ(f.host.crash_sounds, std::vector<std::string>{"crash-water.wav"});
    EXPECT_EQ(f.frame.crash_count, 1u);
    // Timer 0 → 1e-8 → 0.02 → 0.04 → 0.06 > 0.05: the fifth frame resets.
    EXPECT_EQ(frames, 5);
    // The reset must put the timer back to zero, because a zero timer is what marks the next crash
    // as new.
    EXPECT_EQ(f.frame.crash_timers[0], 0.0);

    // A listener keeps the crashed state: no reset, however long.
    f.aircraft->state.status = 1;
    listener.keep = true;
    // Ten frames of 0.02 s are well past the 0.05 s delay, so only the listener's answer can be
    // holding the reset back. The count of 2 below shows that the kept crash is not counted again
    // in later frames.
    for (int32_t i = 0; i < 10; ++i)
    {
        f.frame.FrameStep(1.0 + 0.02 * i, 0.02, nullptr);
    }
    EXPECT_EQ(f.aircraft->state.status, 1);
    EXPECT_EQ(f.host.crash_sounds.back(), "crash-ground.wav");
    EXPECT_EQ(f.frame.crash_count, 2u);

    // A position that is not finite restarts in the same frame.
    listener.keep = false;
    // The kept crash left its timer running. Without this line status 3 would look like the
    // continuation of that crash and would not be counted as the third.
    f.frame.crash_timers[0] = 0.0;
    f.aircraft->state.status = 3;
    f.frame.FrameStep(2.0, 0.02, nullptr);
    EXPECT_EQ(f.aircraft->state.status, 0);
    EXPECT_EQ(f.frame.crash_count, 3u);
}

// The crash timer stands still while paused: a crash seen then sounds once, with the first frame that runs.
TEST(qzsim_frame, CrashSoundsOnceWhenItIsFirstSeenPaused)
{
    framefixture f;
    f.aircraft->state.status = 1;
    // Five running frames advance 0.1 s at most, so a 10 s delay keeps a reset out of the test and
    // leaves one crash to count.
    f.host.restart_delay = 10.0;
    f.frame.paused = true;
    for (int32_t i = 0; i < 5; ++i)
    {
        f.frame.FrameStep(0.02 * i, 0.02, nullptr);
    }
    // Pausing postpones both the sound and the count, but must not lose them: the crash is still
    // there when the frames run again.
    EXPECT_TRUE(f.host.crash_sounds.empty());
    EXPECT_EQ(f.frame.crash_count, 0u);
    f.frame.paused = false;
    for (int32_t i = 5; i < 10; ++i)
    {
        f.frame.FrameStep(0.02 * i, 0.02, nullptr);
    }
    EXPECT_EQ(f.host.crash_sounds, std::vector<std::string>{"crash-ground.wav"});
    EXPECT_EQ(f.frame.crash_count, 1u);
}

TEST(qzsim_frame, AFirstHaltedFrameRunsTheHaltingActions)
{
    framefixture f;
    f.host.sound_on = true;
    f.host.input_state = 3; // a model held with the mouse
    f.frame.FrameStep(1.0, 0.02, nullptr);
    // Halting is not pausing: the running flag drops, the aircraft is made inactive and the sound
    // is silenced, and the next frame with a permitted input state undoes all three.
    EXPECT_FALSE(f.frame.running);
    EXPECT_EQ(f.aircraft->active, 0);
    EXPECT_EQ(std::count(f.host.calls.begin(), f.host.calls.end(), "SilenceSound"), 1);
    f.host.input_state = 6;
    f.frame.FrameStep(1.1, 0.02, nullptr);
    EXPECT_TRUE(f.frame.running);
    EXPECT_EQ(f.aircraft->active, 1);
    EXPECT_EQ(std::count(f.host.calls.begin(), f.host.calls.end(), "ResumeSound"), 1);
}

TEST(qzsim_frame, HidesTheLauncherFourSecondsAfterTheLaunch)
{
    framefixture f;
    qzscenemodel* launcher = new qzscenemodel(&f.scene, qzstring_u8("launcher"));
    f.scene.AddSceneModel(launcher, 0, 0, 0, 0);
    f.host.launcher = launcher;
    f.host.launch_time = 0.0;
    f.aircraft->launch_started = 1;
    int32_t frames = 0;
    // A 0.04 s frame advances 0.0399 s, so the four seconds are passed on frame 101, at 4.0299 s.
    // The bound of 200 leaves room and still ends the loop if the launcher stays visible.
    while (launcher->visible != 0 && frames < 200)
    {
        f.frame.FrameStep(0.04 * frames, 0.04, nullptr);
        ++frames;
    }
    EXPECT_GT(f.frame.simulation_time, 4.0);
    // Going back by one frame's advance must land at or before 4 s. Together with the check above
    // this proves that the launcher vanished on the first frame past the limit and not on a later
    // one.
    EXPECT_LE(f.frame.simulation_time - f.frame.physics_time, 4.0);
    EXPECT_EQ(launcher->active, 0);
}

TEST(qzsim_frame, WritesTheModelTimeHeader)
{
    framefixture f;
    f.scene.time = 7.0;
    f.frame.FrameStep(3.0, 0.02, nullptr);
    qzmessagepump_record record;
    // An assertion that stops the test, as the record's size and offset mean nothing if the read
    // failed.
    ASSERT_TRUE(f.scene.last_messages.ReadRecord(0, record));
    // The upper part holds the model id plus one, the lower 16 bits the record number 20. The mask
    // keeps 24 bits, so just the low 8 bits of id + 1 survive: id 4 gives 0x050014, while id 255
    // wraps to 0x000014.
    EXPECT_EQ(record.GetID(), (uint32_t(f.aircraft->id + 1) << 16 | 20u) & 0xFFFFFFu);
    EXPECT_EQ(record.size, 16u);
    double times[2];
    // The 16 payload bytes are two doubles, the scene's time and then the frame's clock. They are
    // copied out since their offset in the buffer need not suit the alignment of a double.
    std::memcpy(times, f.scene.last_messages.GetData() + record.GetPayloadOffset(), 16);
    EXPECT_EQ(times[0], 7.0);
    EXPECT_EQ(times[1], 3.0);
}

TEST(qzsim_frame, PairsHullsOfActiveModelsOncePerPair)
{
    framefixture f;
    // These live on the stack while the models store plain pointers to them, which is why the
    // lists are emptied at the end of the test.
    hullcomponent a(true), b(true), c(true), d(false);
    qzscenemodel* models[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        models[i] = new qzscenemodel(&f.scene, qzstring_u8("m"));
        f.scene.AddSceneModel(models[i], 0, 0, 0, 0);
    }
    models[0]->components.PushBack(&a);
    models[1]->components.PushBack(&b);
    models[1]->components.PushBack(&d);
    models[2]->components.PushBack(&c);
    models[2]->active = 0;
    f.frame.ComputeStep(0.0);
    ASSERT_EQ(f.host.pairs.size(), 1u); // model 2 is inactive; d has no hull
    // The model with the higher id comes first in a pair. The scene gives out the ids, so the
    // expected order is worked out here instead of being assumed.
    const bool higherFirst = models[1]->id > models[0]->id;
    EXPECT_EQ(f.host.pairs[0].first, reinterpret_cast<qzcontactsolver*>(higherFirst ? &b : &a));
    EXPECT_EQ(f.host.pairs[0].second, reinterpret_cast<qzcontactsolver*>(higherFirst ? &a : &b));
    EXPECT_EQ(a.clears, 1);
    EXPECT_EQ(c.clears, 0);
    // The host's list still holds the first step's pair, so an unchanged size of 1 means that the
    // paused step added none.
    f.frame.paused = true;
    f.frame.ComputeStep(0.0);
    EXPECT_EQ(f.host.pairs.size(), 1u);
    // The components are destroyed before the fixture, whose destructor then removes the models.
    // Clearing the lists first keeps those models from holding dangling pointers.
    for (qzscenemodel* model : models)
    {
        model->components.Clear();
    }
}

TEST(qzsim_frame, RunsTheFrameStagesInOrder)
{
    framefixture f;
    keeper listener;
    f.host.stick_mover = true;
    // A raised flag must produce exactly one placement notice and be lowered by the same frame;
    // otherwise the notice would repeat on the next one.
    f.aircraft->pose_changed = 1;
    f.frame.FrameStep(1.0, 0.02, nullptr);
    // The whole list is compared, so an added, dropped or moved host call fails here. A new stage
    // has to be entered in this list and, if it does not depend on a pilot or device, in the
    // shorter one below too. The trailing 0 is the pilot's index.
    const std::vector<std::string> expected = {"IsWindowActive",
                                               "GetMouseSteeringPlayer",
                                               "UpdateGui",
                                               "ExecuteCommands",
                                               "IsModalOpen",
                                               "UpdateSoundListener",
                                               "UpdateAirData 0",
                                               "UpdateNetwork",
                                               "UpdateControllers",
                                               "GetStickValues",
                                               "SetStickMoverPositions",
                                               "UpdatePilot 0",
                                               "AddFlightTime 0",
                                               "UpdateGroupOneSounds",
                                               "UpdateInstruments 0",
                                               "ClearFlightPath 0",
                                               "UpdateWaterLevel",
                                               "AddSceneryTime",
                                               "UpdateWind 0",
                                               "GetLauncher"};
    EXPECT_EQ(f.host.calls, expected);
    EXPECT_EQ(listener.placed, std::vector<int32_t>{0});
    EXPECT_EQ(listener.ticks.size(), 1u);
    EXPECT_EQ(f.aircraft->pose_changed, 0);

    // Without pilots and devices the per-pilot and device stages are skipped.
    f.host.calls.clear();
    f.host.pilots.clear();
    f.host.stick_mover = false;
    f.frame.FrameStep(1.1, 0.02, nullptr);
    // Seven calls are gone: the six with a pilot index and SetStickMoverPositions. GetStickValues
    // remains, so the stick values are read even when there is no mover to drive.
    const std::vector<std::string> bare = {
        "IsWindowActive",      "GetMouseSteeringPlayer", "UpdateGui",         "ExecuteCommands", "IsModalOpen",
        "UpdateSoundListener", "UpdateNetwork",          "UpdateControllers", "GetStickValues",  "UpdateGroupOneSounds",
        "UpdateWaterLevel",    "AddSceneryTime",         "GetLauncher"};
    EXPECT_EQ(f.host.calls, bare);

    qzsim_frame alone; // no host, no scene at all
    alone.FrameStep(1.0, 0.02, nullptr);
    alone.ComputeStep(1.0);
    alone.Activate();
    // Without a host to ask for a speed, the budget still follows the frame time: 0.02 s gives the
    // same 29 steps as with one.
    EXPECT_EQ(alone.sub_step_count, 29);
}

TEST(qzsim_frame, ComputeStepStepsBothGroupsAndChecksTheMusicEveryHundredSteps)
{
    framefixture f;
    f.host.music = true;
    f.frame.FrameStep(1.0, 0.02, nullptr);
    for (int32_t i = 0; i < 250; ++i)
    {
        f.frame.ComputeStep(1.0);
    }
    // 250 steps contain two full hundreds; the remaining 50 trigger nothing. The 250 device
    // updates below show that those happen in every compute step and that the one FrameStep adds
    // none.
    EXPECT_EQ(std::count(f.host.calls.begin(), f.host.calls.end(), "CheckMusic"), 2);
    EXPECT_EQ(std::count(f.host.calls.begin(), f.host.calls.end(), "UpdateInputDevices"), 250);
    // Many compute steps after a single frame step must leave the two clocks equal, so the scene's
    // time cannot be something that grows by a frame time per compute step.
    EXPECT_NEAR(f.scene.time, f.frame.simulation_time, 1e-15);
}

TEST(qzsim_frame, ActivationPreparesThePilotsAndEndsThePause)
{
    framefixture f;
    f.host.sound_on = true;
    f.frame.paused = true;
    f.frame.Activate();
    // Compared as a whole and in order. ResumeSound belongs in the list because sound_on was set
    // above.
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"ApplyUnits", "ResumeSound", "UpdateFixedViewOptions 0",
                                                      "PrepareVR", "BeginMouseSteering"}));
    EXPECT_FALSE(f.frame.paused);
}

TEST(qzsim_frame, ASecondFlightShowsTheMouseHintAgain)
{
    framefixture f;
    f.host.mouse_pilot = 0;
    for (int32_t flight = 0; flight < 2; ++flight)
    {
        SCOPED_TRACE(flight);
        f.frame.Activate();
        // Drops the calls made by Activate, so that the count below covers the frame step alone.
        f.host.calls.clear();
        f.frame.FrameStep(1.0 + flight, 0.02, nullptr);
        EXPECT_EQ(std::count(f.host.calls.begin(), f.host.calls.end(), "ShowMouseHint 0"), 1);
        // Showing the hint pauses the simulation. Activate in the next round has to end that pause
        // and also forget that the hint was shown, or the second flight would start without it.
        EXPECT_TRUE(f.frame.paused);
        // The flight ends with steering still on.
        f.frame.paused = true;
    }
}

TEST(qzsim_frame, TakesABadSimulationSpeedAsOneOrZero)
{
    framefixture f;
    f.host.speed = kNaN;
    {
        qztest_logcapture log;
        f.frame.FrameStep(1.0, 0.02, nullptr);
        f.frame.FrameStep(1.1, 0.02, nullptr);
        // Two frames with the bad value give one log line, so a lasting fault does not flood the
        // log.
        EXPECT_EQ(log.Count("simulation_speed"), 1);
    }
    // 29 is the count for an unscaled 0.02 s, which shows that NaN was replaced by a speed of one.
    // The negative speed below becomes zero instead, so time stands still and never runs
    // backwards.
    EXPECT_EQ(f.frame.sub_step_count, 29);
    f.host.speed = -2.0;
    f.frame.FrameStep(1.2, 0.02, nullptr);
    EXPECT_EQ(f.frame.physics_time, 0.0);
    EXPECT_GE(f.frame.sub_step_size, 0.0);
}

TEST(qzsim_frame, ClearsTheGroundHeightFlagEveryFrame)
{
    class flatground : public qzsimenvironment
    {
    public:
        double GetGroundHeight(const qzvector3d&) const override { return 0.0; }
    };

    flatground ground;
    qzsimenvironment::SetCurrent(&ground);
    ground.SetFlag(1);
    // The flag has to be cleared even by a frame that has neither host nor scene.
    qzsim_frame frame;
    frame.FrameStep(1.0, 0.02, nullptr);
    EXPECT_EQ(ground.GetFlag(), 0);
    // The current environment is a global pointer to a local object, so it is taken back before
    // that object goes out of scope.
    qzsimenvironment::SetCurrent(nullptr);
}

TEST(qzsim_frame, PresentsDebugLinesOfTheLastFrameOnly)
{
    qzdebugdraw& debugDraw = qzdebugdraw::Get();
    debugDraw.SetOn(true);
    debugDraw.SetRecording(true);
    debugDraw.AppendLine({0, 0, 0}, {1, 0, 0}, qzdebugdraw_colour());
    qzsim_frame frame;
    frame.FrameStep(1.0, 0.02, nullptr);
    qzlist<qzdebugdraw_vertex> drawn;
    ASSERT_TRUE(debugDraw.CopyDrawVertices(drawn));
    // One line is two vertices. The frame step moves them to the drawn set and empties the
    // collecting buffer, as the zero count below shows.
    EXPECT_EQ(drawn.count, 2u);
    EXPECT_EQ(debugDraw.GetVertexCount(), 0u);
    debugDraw.SetOn(false);
    // Presenting must go on with drawing switched off: this frame replaces the old vertices with
    // an empty set. If it were skipped, the last lines would stay on screen.
    frame.FrameStep(1.1, 0.02, nullptr);
    ASSERT_TRUE(debugDraw.CopyDrawVertices(drawn));
    EXPECT_EQ(drawn.count, 0u);
    debugDraw.SetRecording(false);
}

TEST(qzsim_frame, ReportsPilotZerosAircraftAndTheFrameFiguresToTheTestSwitch)
{
    framefixture f;
    f.aircraft->state.position = {1.0, 2.0, 3.0};
    // The switch is a singleton, so it is reset here to drop what earlier tests left and again
    // after the loop for the tests that follow.
    qzsim_testswitch::Get().SetMode(qzsim_testswitch::mode::hide);
    qzsim_testswitch::Get().Reset();
    qztest_logcapture log;
    // Quarter seconds are exact in binary, so the clock hits 1.0 and 2.0 without rounding. The
    // three frames after 2.0 do not fill another second, which leaves the one with four frames as
    // the last.
    for (int32_t i = 0; i < 12; ++i)
    {
        f.frame.FrameStep(0.25 * i, 0.25, nullptr);
    }
    qzsim_testswitch::Get().SetMode(qzsim_testswitch::mode::off);
    qzsim_testswitch::Get().Reset();
    // Lines at 0, 1 and 2 s of the clock; the first has no whole second behind it, the others four frames each.
    EXPECT_EQ(log.Count("test t="), 3) << log.GetText();
    EXPECT_TRUE(log.Contains("position=1.000 2.000 3.000 window=none fps=0.0 ")) << "no pilot object: no camera";
    EXPECT_EQ(log.Count("window=none fps=4.0 frame_step="), 2) << log.GetText();
    EXPECT_EQ(f.frame.figures.GetLast().frames, 4);
    EXPECT_EQ(f.aircraft->visible, 0);
}

namespace
{
// The mesh file of a crash-test box: one geometry "box", 1 x 0.6 x 0.4 m around the model origin.
struct box_services : qzmodel_services
{
    // Ignores the file contents and builds the box in code, so any bytes will do as the mesh file.
    // The geometry's name must match the one used in the definition text, and the new geometry is
    // handed over through the scene's list.
    int32_t LoadGeometry(const qzstring&, const void*, qzxglscene_base& scene) const override
    {
        auto* geometry = qzmemory_Create<qzxglgeometry_base>();
        geometry->SetName(qzstring_u8::ConstructFromCString("box"));
        // The three bits of the index choose the signs of x, y and z. Corner 5 is binary 101,
        // giving +0.5, -0.3, +0.2.
        for (uint32_t i = 0; i < 8; ++i)
        {
            geometry->mesh_collision.point_list.PushBack(
                {(i & 1) != 0 ? 0.5f : -0.5f, (i & 2) != 0 ? 0.3f : -0.3f, (i & 4) != 0 ? 0.2f : -0.2f});
        }
        // Twelve triangles, two per side, wound counterclockwise as seen from outside so that
        // their normals point outwards. 0, 2, 3 on the bottom side, for instance, has its normal
        // along -z.
        for (const uint32_t index : {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                     2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5})
        {
            geometry->mesh_collision.face_indices_list.PushBack(index);
        }
        scene.geometries.PushBack(geometry);
        return 1;
    }

    uint64_t CountPatches(const qzlist<qzxglgeometry_base*>& geometries) const override { return geometries.count; }

    bool MergeNodeGeometries(qzlist<qzxglgeometry_base*>&, qzxglscene_base&) const override { return false; }

    void ShareMeshData(const qzlist<qzxglgeometry_base*>&) const override {}

    qzsoundinstance* LoadSound(const qzstring&, const qzstring&, const qzstring&, bool) const override
    {
        return nullptr;
    }

    void DeleteSound(qzsoundinstance*) const override {}
};

// The names tie the parts together: the hull and the graphics refer to the geometry "box", and
// telemetry and hull act on the body "Fuselage". The inertia lengths repeat the size of the mesh
// box. CrashOnContact is the setting under test.
const char kCrashBoxDefinition[] = "<[file][][]\n<[int32][dynamics][0]\n"
                                   "<[string8][object][rigidbody]\n<[string8][Name][Fuselage]>\n"
                                   "<[float64][Mass][1]>\n<[vector3_float64][InertiaLength][1 0.6 0.4]>\n>\n"
                                   "<[string8][object][telemetry]\n<[string8][Name][Telemetry]>\n"
                                   "<[string8][Body][Fuselage]>\n>\n"
                                   "<[string8][object][collisionhull]\n<[string8][Name][Hull]>\n"
                                   "<[string8][Body][Fuselage]>\n<[string8][Geometry][box]>\n"
                                   "<[float64][K][10000]>\n<[float64][D][100]>\n<[bool][CrashOnContact][true]>\n>\n"
                                   ">\n<[int32][graphics][0]\n"
                                   "<[string8][object][rigidbodygraphics]\n<[string8][Name][Airframe]>\n"
                                   "<[string8][GeometryList][box]>\n<[uint32][PositionID][Fuselage.R]>\n"
                                   "<[uint32][OrientationID][Fuselage.Q]>\n>\n>\n>\n";

qzstring FrameText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}
} // namespace

TEST(qzsim_frame, AHullThatCrashesOnContactCrashesItsModelOnce)
{
    box_services services;
    qzmodel_services::Set(&services);
    qztest_tempfolder folder("qzsim_frame_crash");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the model is loaded.
    std::ofstream(folder.File("box.qzd")) << kCrashBoxDefinition;
    std::ofstream(folder.File("box.qzb")) << "mesh";
    framefixture f;
    auto* model = new qzmodel();
    f.aircraft->model = model;
    const bool loaded = qzmodelmanager::LoadModel(*model, f.aircraft->id, FrameText(folder.File("box.qzb")),
                                                  FrameText(folder.File("box.qzd")), nullptr, 1.0, 1.0, 1.0, false,
                                                  false, qzstring(), false);
    // Taken back before the assertion, because a failed load returns from the test at once and
    // would otherwise leave the global pointing at a dead local.
    qzmodel_services::Set(nullptr);
    ASSERT_TRUE(loaded);
    model->FinishLoading(false);
    // The frame looks at the scene model's component list, so the loaded components must be
    // entered there as well.
    for (qzuniverse* component : model->GetComponents())
    {
        f.aircraft->components.PushBack(component);
    }
    auto* hull = qzuniverse_As<collisionhull>(model->FindComponent(FrameText("Hull")));
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(hull->GetMeshRecord(), nullptr);

    contact_world ground;
    ground.Add(MakeSquare(-200, -200, 200, 200, 0));
    // Set down with the box bottom 5 mm deep; each frame evaluates the forces once before the frame step.
    model->Reset({0, 0, 0.195}, qzmatrix3d{});
    f.host.restart_delay = 100.0;
    for (int32_t i = 0; i < 5; ++i)
    {
        // Two separate loops: contacts are found for all components before any of them computes,
        // so no result depends on the order of the list.
        for (qzuniverse* component : model->GetComponents())
        {
            component->CollideStatic(0.02);
        }
        for (qzuniverse* component : model->GetComponents())
        {
            component->Compute(0.02 * i);
        }
        f.frame.FrameStep(0.02 * i, 0.02, nullptr);
        // The box stays in contact and the long delay rules out a reset, so the crash state holds
        // through all five frames while the count below remains 1.
        EXPECT_EQ(f.aircraft->state.status, 1);
    }
    EXPECT_EQ(f.frame.crash_count, 1u);
    EXPECT_EQ(f.host.crash_sounds, std::vector<std::string>{"crash-ground.wav"});
}

// A model that went through the ground crashes there, wherever it fell; one above it, or off the ground's extent
// but not yet far below it, flies on.
TEST(qzsim_frame, AModelUnderTheGroundCrashesAndComesBack)
{
    // Must come before the world is declared: the function receives a position and nothing else,
    // so it finds the ground through whatever world is current.
    EXPECT_FALSE(qzsim_frame::IsUnderGround({0.0, 0.0, -50.0})); // no collision world
    contact_world world;
    world.Add(MakeSquare(-100.0, -100.0, 100.0, 100.0, 2.0));

    // The surface lies at 2.0. Being 0.4 under it is tolerated and 1.0 under it is not. Beside the
    // square, 52 under its level still counts as falling and 101 under it counts as a crash.
    const struct
    {
        qzvector3d position;
        bool under;
    } cases[] = {
        {{0.0, 0.0, 2.5}, false},     // above
        {{0.0, 0.0, 1.6}, false},     // a hull's tolerance under the surface
        {{50.0, -20.0, 1.0}, true},   // through it
        {{99.0, 99.0, -800.0}, true}, // far through it
        {{300.0, 0.0, -50.0}, false}, // off its extent, falling
        {{300.0, 0.0, -99.0}, true},  // off its extent, 100 m under its lowest point
        {{0.0, 0.0, kNaN}, false},    // left to the invalid-position crash
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position.x << " " << c.position.y << " " << c.position.z);
        EXPECT_EQ(qzsim_frame::IsUnderGround(c.position), c.under);
    }

    framefixture f;
    f.host.restart_delay = 0.05;
    f.aircraft->state.position = {10.0, 10.0, -3.0};
    qztest_logcapture log;
    const auto resets = [&f] { return std::count(f.host.calls.begin(), f.host.calls.end(), "ResetModel 0"); };
    // Stops at the first reset so that the counts below describe a single crash; the limit of 10
    // frames leaves ample room for the 0.05 s delay.
    for (int32_t frame = 0; frame < 10 && resets() == 0; ++frame)
    {
        f.frame.FrameStep(0.02 * frame, 0.02, nullptr);
    }
    // The model stays under the surface while the delay runs, yet the message must appear once,
    // not once per frame.
    EXPECT_EQ(log.Count("model 'aircraft' went through the ground at 10.00 10.00 -3.00: crashed\n"), 1);
    EXPECT_EQ(f.host.crash_sounds, std::vector<std::string>{"crash-ground.wav"});
    EXPECT_EQ(f.frame.crash_count, 1u);
    EXPECT_EQ(resets(), 1);
}
