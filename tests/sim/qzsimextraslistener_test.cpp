/*
 * Checks how qzsimextraslistener turns simulator events into calls on the installed extras host. A
 * recording host writes each request down as text, and the tests compare that list, including its
 * order, with what an event should cause. Crash and placement events depend on whether the host
 * reports an active window, and a crash can then be vetoed through a counter. The last test runs
 * real frame steps to show that the veto keeps a crashed aircraft from being restarted. The host
 * is installed globally, so it has to be in place before events are sent and removed afterwards.
 */
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/qzsim_extrashost.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsimextraslistener.h"
#include "support/qztest_framehost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Records what the listener asks of the training aids and contests.
class extrasrecorder : public qzsim_extrashost
{
public:
    void CreateWindows() override { calls.push_back("CreateWindows"); }

    void UnregisterSceneryObjects() override { calls.push_back("UnregisterSceneryObjects"); }

    void ReleaseWindowsAndSounds() override { calls.push_back("ReleaseWindowsAndSounds"); }

    // std::to_string writes six decimals, so a step of 0.25 is recorded as "UpdateAll 0.250000".
    void UpdateAll(double stepTime) override { calls.push_back("UpdateAll " + std::to_string(stepTime)); }

    // Leaves no entry in calls, so the listener may ask as often as it likes without upsetting the
    // expected lists.
    bool HasActiveWindow() const override { return active; }

    void RestartActiveAfterCrash() override { calls.push_back("RestartActiveAfterCrash"); }

    void StoreAssistSettings(int32_t pilot) override
    {
        calls.push_back("StoreAssistSettings " + std::to_string(pilot));
    }

    void PlaceActive(int32_t pilot) override { calls.push_back("PlaceActive " + std::to_string(pilot)); }

    void RegisterSceneryObjects() override { calls.push_back("RegisterSceneryObjects"); }

    void CreateBalloons() override { calls.push_back("CreateBalloons"); }

    void LoadPadGeometry() override { calls.push_back("LoadPadGeometry"); }

    void CloseUnsuitableWindows() override { calls.push_back("CloseUnsuitableWindows"); }

    void UpdateAvailability() override { calls.push_back("UpdateAvailability"); }

    bool active = false;
    std::vector<std::string> calls;
};

// The recorder installed for the test's lifetime.
struct installedrecorder
{
    installedrecorder() { qzsim::SetExtrasHost(&host); }

    // The destructor body runs before the members are destroyed, so the global pointer is cleared
    // while host still exists.
    ~installedrecorder() { qzsim::SetExtrasHost(nullptr); }

    extrasrecorder host;
};

using strings = std::vector<std::string>;
} // namespace

TEST(qzsimextraslistener, PassesEachEventToTheExtras)
{
    installedrecorder recorder;
    qzsimextraslistener listener;

    // Each row sends its event through a lambda without captures, which converts to the plain
    // function pointer in send. An empty list means that the event must not reach the extras at
    // all.
    const struct
    {
        const char* name;
        void (*send)(qzsimextraslistener&);
        strings calls;
    } cases[] = {
        {"windows", [](qzsimextraslistener& l) { l.OnCreateWindows(); }, {"CreateWindows"}},
        {"shutdown",
         [](qzsimextraslistener& l) { l.OnShutdown(); },
         {"UnregisterSceneryObjects", "ReleaseWindowsAndSounds"}},
        {"frame", [](qzsimextraslistener& l) { l.OnFrame(0.25, 10.0); }, {"UpdateAll 0.250000"}},
        {"static objects", [](qzsimextraslistener& l) { l.OnSceneryDefinition(nullptr); }, {}},
        {"scenery",
         [](qzsimextraslistener& l) { l.OnSceneryLoaded(); },
         {"RegisterSceneryObjects", "CreateBalloons", "LoadPadGeometry"}},
        {"model change",
         [](qzsimextraslistener& l) { l.OnModelChange(); },
         {"CloseUnsuitableWindows", "UpdateAvailability"}},
        {"menus", [](qzsimextraslistener& l) { l.OnRefreshMenus(); }, {"UpdateAvailability"}},
        {"reserved",
         [](qzsimextraslistener& l)
         {
             l.OnReserved1();
             l.OnReserved2();
         },
         {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One recorder serves all rows, so entries from the previous event must go first.
        recorder.host.calls.clear();
        c.send(listener);
        EXPECT_EQ(recorder.host.calls, c.calls);
    }
}

TEST(qzsimextraslistener, CrashAndPlacementReachOnlyAnActiveWindow)
{
    installedrecorder recorder;
    qzsimextraslistener listener;
    for (const bool active : {false, true})
    {
        SCOPED_TRACE(active);
        recorder.host.active = active;
        recorder.host.calls.clear();
        // The counter collects vetoes: an active window raises it from 0 to 1, and without one it
        // stays at 0.
        int32_t counter = 0;
        listener.OnResetRequest(&counter);
        listener.OnModelPlaced(1);
        EXPECT_EQ(counter, active ? 1 : 0);
        const strings expected =
            active ? strings{"RestartActiveAfterCrash", "StoreAssistSettings 1", "PlaceActive 1"} : strings{};
        EXPECT_EQ(recorder.host.calls, expected);
    }
}

TEST(qzsimextraslistener, WithoutExtrasNothingIsVetoed)
{
    // No recorder is installed here, so the listener has to cope with there being no extras host.
    qzsimextraslistener listener;
    int32_t counter = 0;
    listener.OnResetRequest(&counter);
    EXPECT_EQ(counter, 0);
    // The static request is made while the listener is alive, and with no veto it must allow the
    // reset.
    EXPECT_TRUE(qzlistener::RequestReset());
}

// The frame step restarts a crashed aircraft after the delay unless an active contest window takes the crash.
TEST(qzsimextraslistener, AnActiveWindowVetoesTheFrameStepsRestart)
{
    installedrecorder recorder;
    // The listener is not handed to the frame; constructing it is enough for the frame step's
    // reset request to reach it.
    qzsimextraslistener listener;
    for (const bool active : {true, false})
    {
        SCOPED_TRACE(active);
        recorder.host.active = active;
        recorder.host.calls.clear();
        // Host, scene and frame are new in each pass, so crash time built up in one pass cannot
        // count towards the restart delay in the next.
        qztest_framehost host;
        qzscene scene{nullptr};
        qzsim_frame frame;
        frame.SetHost(&host);
        frame.SetScene(&scene);
        qzscenemodel* aircraft = new qzscenemodel(&scene, qzstring_u8("aircraft"));
        scene.AddSceneModel(aircraft, 0, 0, 0, 0);
        host.pilots.push_back(qzsim_activepilot{0, aircraft});
        host.restart_delay = 0.05;
        aircraft->state.status = 1; // on the ground
        // Ten steps of 0.02 s cover 0.2 s, four times the 0.05 s delay, so a restart that is not
        // vetoed has time to happen.
        for (int32_t i = 0; i < 10; ++i)
        {
            frame.FrameStep(0.02 * i, 0.02, nullptr);
        }
        // A restart takes the status from 1 back to 0; a vetoed one leaves the aircraft on the
        // ground.
        EXPECT_EQ(aircraft->state.status, active ? 1 : 0);
        // Counts one kind of entry instead of comparing the whole list, because the steps may ask
        // repeatedly while the veto stands and may cause other calls too.
        const int64_t restarts =
            std::count(recorder.host.calls.begin(), recorder.host.calls.end(), std::string("RestartActiveAfterCrash"));
        if (active)
        {
            EXPECT_GT(restarts, 0);
        }
        else
        {
            EXPECT_EQ(restarts, 0);
        }
        scene.RemoveSceneModel(aircraft);
    }
}
