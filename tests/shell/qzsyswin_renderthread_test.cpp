/*
 * Tests the render thread's side of the shell: frame pacing, the choice of a renderer at start-up,
 * the handling of queued window events in a frame, and the order in which the mutexes are taken.
 * RunFrame and StartRenderer work on process-wide state in qzsyswin, qzrenderer and
 * qzsyswin_handover, so frontend_application sets that state up and clears it again around a test.
 * Fakes stand at the edges: a clock moved by hand, a front end that logs its calls, and back ends
 * that succeed or fail on demand. A typical test posts events, runs a frame and compares the front
 * end's log.
 */
#include "core/strings/qzstring.h"
#include "core/threads/qzsysthread.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/qzrenderer.h"
#include "shell/qzapplication.h"
#include "shell/qzshell_frontend.h"
#include "shell/qzsyswin.h"
#include "shell/qzsyswin_eventlist.h"
#include "shell/qzsyswin_framepacer.h"
#include "shell/qzsyswin_mutex.h"
#include "shell/qzsyswin_renderthread.h"
#include "shell/qzsyswin_windowstate.h"
#include "support/qztest_application.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/shaders/qzxglshader_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// A clock the test moves: each wait step advances it by one millisecond.
struct fake_clock
{
    // Static because the pacer takes plain function pointers, which leave no room for an object.
    // The value outlives a test, so the limiter tests set it to 1.0 before they start.
    static inline double now = 0.0;
    static inline int waits = 0;

    static double Now() { return now; }

    static void Wait()
    {
        ++waits;
        now += 0.001;
    }

    static inline int sleeps = 0;

    // A sleep on a loaded machine: it wakes up to the pacer's margin late.
    static void Sleep(double seconds)
    {
        ++sleeps;
        // Waking 0.9 ms late stays just under one millisecond. A pacer that asked to sleep right
        // up to the deadline would overshoot it by this much each time.
        now += seconds + 0.0009;
    }
};

// A front end that writes down what the render thread asks of it.
class recording_renderfrontend : public qzshell_frontend
{
public:
    // Set by the constructor and cleared by the destructor. The factory's result goes to the
    // application, so this pointer is how a test gets at it; it is null when no front end exists.
    static inline recording_renderfrontend* live = nullptr;
    static inline bool useVulkan = false;
    static inline bool portPresent = false;

    recording_renderfrontend() { live = this; }

    ~recording_renderfrontend() override { live = nullptr; }

    bool GetUseVulkan() const override { return useVulkan; }

    void HandleKeyEvent(double, int32_t key, int32_t, bool, bool, bool) override
    {
        log.push_back("press " + std::to_string(key));
    }

    void HandleMouseEvent(double, int32_t button, int32_t x, int32_t y, int32_t, int32_t, int32_t) override
    {
        log.push_back("mouse " + std::to_string(button) + " " + std::to_string(x) + "," + std::to_string(y));
    }

    void HandleWindowResize(int32_t, int32_t, int32_t, int32_t, int32_t width, int32_t height) override
    {
        log.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
    }

    void ToggleDebugSwitch(debug_switch which) override
    {
        log.push_back(which == debug_switch::developer_fps ? "toggle fps" : "toggle log");
    }

    void SetScreenshotCountdown(int32_t frames) override { log.push_back("screenshot " + std::to_string(frames)); }

    void PostKeyRelease(double, int32_t key, int32_t, uint8_t, uint8_t, uint8_t) override
    {
        log.push_back("release " + std::to_string(key));
    }

    void PostDeviceChange() override { log.push_back("device change"); }

    // True for one pair of vendor and product numbers, and then only when the test has set
    // portPresent. A lookup with other numbers finds no device.
    bool IsPortDevicePresent(uint16_t vendor, uint16_t product) const override
    {
        return portPresent && vendor == 0x0403 && product == 0x6015;
    }

    void ReplaceStickMover(bool search) override { log.push_back(search ? "stick mover search" : "stick mover none"); }

    // Keeps the frame's length and drops the time stamp. The size of frameTimes also tells a test
    // how many frames reached the front end.
    void Frame(double, double dt) override { frameTimes.push_back(dt); }

    std::vector<std::string> log;
    std::vector<double> frameTimes;
};

qzshell_frontend* MakeRecordingFrontEnd(const qzstring_u8&, bool)
{
    return new recording_renderfrontend();
}

// The application with the recording front end, made as the window thread's start makes it.
class frontend_application
{
public:
    // The factory must be in place before Init, so that the application gets the recording front
    // end. The two flags are static and may still hold an earlier test's values, hence the reset.
    // The event list is shared by the whole process too and is emptied last, so a test starts with
    // its own events alone.
    frontend_application()
    {
        recording_renderfrontend::useVulkan = false;
        recording_renderfrontend::portPresent = false;
        qzapplication::SetFrontEndFactory(&MakeRecordingFrontEnd);
        double monitor[2] = {400.0, 300.0};
        m_Application.Get().Init(monitor, qzstring_u8());
        qzsyswin::GetEvents().Clear();
    }

    // Puts back the process-wide state that a test may have changed. A destructor's body runs
    // before its members are destroyed, so the current renderer is unset while m_Application still
    // exists.
    ~frontend_application()
    {
        qzsyswin::GetEvents().Clear();
        qzsyswin::SetOpenGLStart(nullptr);
        qzsyswin::SetVulkanStart(nullptr);
        qzrenderer::MakeCurrent(nullptr);
        qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    }

    qzapplication& Get() { return m_Application.Get(); }

    recording_renderfrontend& FrontEnd() { return *recording_renderfrontend::live; }

private:
    qztest_application m_Application;
};

// Fills value from index 0 and leaves the rest as the event's constructor made it. There is no
// bounds check, so the list must not be longer than the value array; the longest one used here has
// seven numbers, for the mouse.
qzsyswin_event MakeEvent(int32_t kind, std::initializer_list<int32_t> values)
{
    qzsyswin_event event;
    event.kind = kind;
    int i = 0;
    for (const int32_t value : values)
    {
        event.value[i++] = value;
    }
    return event;
}

// Stand-ins for the OpenGL start and what they saw.
struct opengl_seen
{
    // These fields keep the result of the latest start and are not reset by the fixture. A test
    // that checks calls has to set it to 0 first.
    static inline bool verticalSync = false;
    static inline int32_t stateAtStart = -1;
    static inline int calls = 0;
};

bool StartWorkingOpenGL(bool verticalSync, const std::atomic<bool>*, qzstring&)
{
    opengl_seen::verticalSync = verticalSync;
    // Read before SetReady below changes it, so a test can see what state an earlier Vulkan
    // attempt left behind.
    opengl_seen::stateAtStart = qzsyswin_handover::GetState();
    ++opengl_seen::calls;
    qzrenderer::MakeCurrent(new qztest_nullrenderer());
    qzsyswin_handover::SetReady();
    return true;
}

bool StartBrokenOpenGL(bool, const std::atomic<bool>*, qzstring& failure)
{
    ++opengl_seen::calls;
    // Fails after a renderer has already been made current, as a start that breaks off halfway
    // would. NoWorkingOpenGLLeavesState5AndTheRenderThreadQuits relies on this: it expects no
    // current renderer afterwards, so the caller has to unset this one.
    qzrenderer::MakeCurrent(new qztest_nullrenderer());
    failure.AssignChars(6, "broken");
    return false;
}

// A Vulkan back end that starts, counting its starts.
struct vulkan_seen
{
    static inline int calls = 0;
};

qzrenderer* WorkingVulkan(bool, bool, const qzstring&, qzstring& failure, const std::atomic<bool>*)
{
    ++vulkan_seen::calls;
    failure.Clear();
    qzsyswin_handover::SetReady();
    return new qztest_nullrenderer();
}

qzrenderer* FailingVulkan(bool, bool, const qzstring&, qzstring& failure, const std::atomic<bool>*)
{
    ++vulkan_seen::calls;
    // A Vulkan back end would publish its failure as 4 here; the start-up must not let that through.
    failure.AssignChars(9, "no device");
    return nullptr;
}

// Watches the frame and event mutexes: taking the frame mutex while this thread holds the event mutex is the
// wrong order.
struct lock_order
{
    // The held counts are per thread, because the order matters only among locks that one thread
    // holds. The two totals below are atomic, since threads may add to them at the same time.
    static inline thread_local int frameHeld = 0;
    static inline thread_local int eventHeld = 0;
    static inline std::atomic<int> violations = 0;
    static inline std::atomic<int> eventInsideFrame = 0;

    // The checks look at the other mutex's count before this call changes its own. Taking frame
    // and then event adds one to eventInsideFrame; taking event and then frame adds one to
    // violations. A role other than frame is counted as event.
    static void Watch(qzsyswin_mutex::role which, bool taking)
    {
        int& held = which == qzsyswin_mutex::role::frame ? frameHeld : eventHeld;
        if (taking)
        {
            violations += which == qzsyswin_mutex::role::frame && eventHeld > 0 ? 1 : 0;
            eventInsideFrame += which == qzsyswin_mutex::role::event && frameHeld > 0 ? 1 : 0;
        }
        held += taking ? 1 : -1;
    }
};
} // namespace

TEST(qzsyswin_framepacer, FrameTimeStartsAtZeroAndClampsStalls)
{
    qzsyswin_framepacer pacer(&fake_clock::Now, &fake_clock::Wait);
    // Pairs of clock time and expected frame time. The first call has nothing to measure from and
    // gives 0. From 5.016 to 6.016 is a full second, cut to 0.2. At 5.9 the clock has gone
    // backwards, which gives 0, yet 5.9 becomes the new reference: 5.95 then gives 0.05.
    const std::pair<double, double> frames[] = {{5.0, 0.0}, {5.016, 0.016}, {6.016, 0.2}, {5.9, 0.0}, {5.95, 0.05}};
    for (const auto& [time, expected] : frames)
    {
        SCOPED_TRACE(time);
        EXPECT_NEAR(pacer.TakeFrameTime(time), expected, 1e-12);
    }
}

TEST(qzsyswin_framepacer, LimitOf30KeepsFramesApartAndLowerLimitsDoNot)
{
    // 29 is the highest value that is still ignored, next to the 30 tested below. Zero and
    // negative limits do not wait either.
    for (const int32_t limit : {29, 0, -1})
    {
        SCOPED_TRACE(limit);
        fake_clock::now = 1.0;
        fake_clock::waits = 0;
        qzsyswin_framepacer pacer(&fake_clock::Now, &fake_clock::Wait);
        pacer.Limit(limit);
        EXPECT_EQ(fake_clock::waits, 0);
    }
    fake_clock::now = 1.0;
    qzsyswin_framepacer pacer(&fake_clock::Now, &fake_clock::Wait);
    std::vector<double> ends;
    for (int frame = 0; frame < 61; ++frame)
    {
        // At 30 frames a second the period is about 33.3 ms, so with 2 ms of work the limiter has
        // to fill some 31.3 ms.
        fake_clock::now += 0.002; // the frame's own work
        pacer.Limit(30);
        ends.push_back(fake_clock::now);
    }
    for (size_t i = 1; i < ends.size(); ++i)
    {
        SCOPED_TRACE(i);
        // The small tolerance allows for rounding in the summed doubles, not for a frame that is
        // really too short.
        EXPECT_GE(ends[i] - ends[i - 1], 1.0 / 30.0 - 1e-9);
    }
}

// With a sleep the limiter spends a capped frame asleep and yields only for the last millisecond or so, still
// keeping the frames at least one period apart.
TEST(qzsyswin_framepacer, LimitSleepsMostOfTheWaitAndYieldsOnlyAtItsEnd)
{
    fake_clock::now = 1.0;
    fake_clock::waits = 0;
    fake_clock::sleeps = 0;
    qzsyswin_framepacer pacer(&fake_clock::Now, &fake_clock::Wait, &fake_clock::Sleep);
    std::vector<double> ends;
    constexpr int kFrames = 61;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        fake_clock::now += 0.002;
        pacer.Limit(60);
        ends.push_back(fake_clock::now);
    }
    for (size_t i = 1; i < ends.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_GE(ends[i] - ends[i - 1], 1.0 / 60.0 - 1e-9);
        // The 2.5 ms of slack covers a sleep that ends 0.9 ms late and the whole-millisecond yield
        // steps after it.
        EXPECT_LT(ends[i] - ends[i - 1], 1.0 / 60.0 + 0.0025) << "no frame is slept far past its time";
    }
    // The first frame has no earlier one to keep apart from, so it does not sleep: 61 frames give
    // 60 sleeps.
    EXPECT_EQ(fake_clock::sleeps, kFrames - 1) << "one sleep a capped frame";
    EXPECT_LE(fake_clock::waits, 2 * kFrames) << "a yield step a millisecond: at most the margin is spun";
    // Without a sleep function the limiter yields through the whole wait, as a pacer for tests does.
    fake_clock::waits = 0;
    qzsyswin_framepacer spinning(&fake_clock::Now, &fake_clock::Wait);
    fake_clock::now += 0.002;
    spinning.Limit(60);
    fake_clock::now += 0.002;
    spinning.Limit(60);
    // The period is about 16.67 ms and 2 ms go to work, which leaves 14.67 ms to fill in 1 ms
    // steps. That takes 15 yields; the bound of 14 leaves one step of room.
    EXPECT_GE(fake_clock::waits, 14);
}

TEST(qzsyswin, StartRendererAsksForVerticalSyncOnlyWithoutLimit)
{
    // Zero is the one value here that asks for vertical sync. The limit -1 does not ask for it,
    // although the pacer does not wait for -1 either.
    const std::pair<int32_t, bool> cases[] = {{0, true}, {60, false}, {-1, false}};
    for (const auto& [limit, verticalSync] : cases)
    {
        SCOPED_TRACE(limit);
        frontend_application application;
        application.Get().m_FrameRateLimit = limit;
        qzsyswin::SetOpenGLStart(&StartWorkingOpenGL);
        EXPECT_TRUE(qzsyswin::StartRenderer(nullptr));
        EXPECT_EQ(opengl_seen::verticalSync, verticalSync);
    }
}

TEST(qzsyswin, StartRendererSwitchesGlDebugOutputOnOnlyForTheValueOne)
{
    struct gl_debug_case
    {
        const char* value; // null: not set
        bool on;
    };

    const gl_debug_case cases[] = {{nullptr, false}, {"1", true}, {"0", false}, {"", false}, {"yes", false}};
    const char* before = std::getenv("RCSIM_GL_DEBUG");
    // Copied into a string because a later setenv or unsetenv may invalidate the pointer that
    // getenv returned. The pointer is used afterwards only to tell whether the variable was set at
    // all.
    const std::string saved = before != nullptr ? before : "";
    for (const gl_debug_case& c : cases)
    {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        if (c.value != nullptr)
        {
            setenv("RCSIM_GL_DEBUG", c.value, 1);
        }
        else
        {
            unsetenv("RCSIM_GL_DEBUG");
        }
        // Built anew for each case, after the variable is set, so that no renderer or debug state
        // is carried over from the case before.
        frontend_application application;
        qzsyswin::SetOpenGLStart(&StartWorkingOpenGL);
        qztest_logcapture log;
        ASSERT_TRUE(qzsyswin::StartRenderer(nullptr));
        EXPECT_EQ(qzrenderer::GetCurrent()->gl_DebugOutputIsEnabled(), c.on);
        // The null renderer offers no debug output, which the line says.
        EXPECT_EQ(log.Contains("(gl debug output asked for; the driver offers none)\n"), c.on);
    }
    // The environment belongs to the whole process, so later tests would see the last case's
    // value. A variable that was unset before is removed again instead of being set to an empty
    // string.
    if (before != nullptr)
    {
        setenv("RCSIM_GL_DEBUG", saved.c_str(), 1);
    }
    else
    {
        unsetenv("RCSIM_GL_DEBUG");
    }
}

TEST(qzsyswin, VulkanFailureFallsBackToOpenGLWithoutAStateForTheWindowThread)
{
    struct vulkan_case
    {
        bool setting;
        const char* options;
        bool withBackEnd;
        const char* reason;
    };

    // The setting and the start option both reach the back end.
    const vulkan_case cases[] = {
        {false, "-vulkan", false, "'no vulkan back end'"},
        {false, "-vulkan", true, "'no device'"},
        {true, "", true, "'no device'"},
        {true, "", false, "'no vulkan back end'"},
        {true, "-noconfig -vulkan", true, "'no device'"},
    };
    for (const vulkan_case& c : cases)
    {
        SCOPED_TRACE(c.options);
        frontend_application application;
        application.Get().m_CommandLine = qzstring_u8::ConstructFromCString(c.options);
        recording_renderfrontend::useVulkan = c.setting;
        qzsyswin::SetVulkanStart(c.withBackEnd ? &FailingVulkan : nullptr);
        qzsyswin::SetOpenGLStart(&StartWorkingOpenGL);
        // Set to another folder beforehand, so that the check for shader_opengl/ at the end proves
        // the fallback changed it.
        qzxglshader_folder::Set("shader/");
        opengl_seen::calls = 0;
        qztest_logcapture log;
        EXPECT_TRUE(qzsyswin::StartRenderer(nullptr));
        EXPECT_EQ(opengl_seen::calls, 1);
        // The failed Vulkan attempt must have published nothing by the time OpenGL starts. The
        // window thread reads this state and could otherwise take the first failure for the final
        // one.
        EXPECT_EQ(opengl_seen::stateAtStart, qzsyswin_handover::kNothing);
        EXPECT_EQ(qzsyswin_handover::GetState(), qzsyswin_handover::kRendererReady);
        EXPECT_TRUE(qzsyswin_handover::GetMessage().IsEmpty());
        EXPECT_EQ(log.Count(std::string("(vulkan renderer failed, trying opengl: ") + c.reason + ")"), 1);
        const qzstring_u8 folder = qzxglshader_folder::Get();
        EXPECT_EQ(std::string(folder.GetData(), folder.GetLength()), "shader_opengl/");
    }
}

TEST(qzsyswin, EitherApiStartsEitherWayAndOneThatCannotStartLeavesTheOtherRunning)
{
    using vulkan_back_end = qzrenderer* (*)(bool, bool, const qzstring&, qzstring&, const std::atomic<bool>*);
    using opengl_back_end = bool (*)(bool, const std::atomic<bool>*, qzstring&);

    struct api_case
    {
        const char* what;
        bool vulkanSetting;
        vulkan_back_end vulkan;
        opengl_back_end opengl;
        bool started;
        int vulkanCalls;
        int openglCalls;
        const char* line; // a log line the case gives, or null
    };

    // The setting picks which API is tried first, and the call counts show whether the second was
    // needed. With a working first choice the other is not called at all (1, 0 or 0, 1); once the
    // first fails, both counts are 1. When neither starts, each is still tried just once.
    const api_case cases[] = {
        {"OpenGL to Vulkan", true, &WorkingVulkan, &StartWorkingOpenGL, true, 1, 0, nullptr},
        {"Vulkan to OpenGL", false, &WorkingVulkan, &StartWorkingOpenGL, true, 0, 1, nullptr},
        {"OpenGL that cannot start: Vulkan", false, &WorkingVulkan, &StartBrokenOpenGL, true, 1, 1,
         "WARNING: opengl renderer failed, trying vulkan\n"},
        {"Vulkan that cannot start: OpenGL", true, &FailingVulkan, &StartWorkingOpenGL, true, 1, 1,
         "(vulkan renderer failed, trying opengl: 'no device')\n"},
        {"neither", false, &FailingVulkan, &StartBrokenOpenGL, false, 1, 1,
         "(vulkan renderer failed too: 'no device')\n"},
    };
    for (const api_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        frontend_application application;
        recording_renderfrontend::useVulkan = c.vulkanSetting;
        qzsyswin::SetVulkanStart(c.vulkan);
        qzsyswin::SetOpenGLStart(c.opengl);
        vulkan_seen::calls = 0;
        opengl_seen::calls = 0;
        qztest_logcapture log;
        EXPECT_EQ(qzsyswin::StartRenderer(nullptr), c.started);
        EXPECT_EQ(vulkan_seen::calls, c.vulkanCalls);
        EXPECT_EQ(opengl_seen::calls, c.openglCalls);
        if (c.line != nullptr)
        {
            // Prints the whole captured log if the line is missing or repeated.
            EXPECT_EQ(log.Count(c.line), 1) << log.GetText();
        }
        if (c.started)
        {
            // Nothing the window thread would take for a fatal failure.
            EXPECT_EQ(qzsyswin_handover::GetState(), qzsyswin_handover::kRendererReady);
            EXPECT_NE(qzrenderer::GetCurrent(), nullptr);
        }
        else
        {
            EXPECT_EQ(qzsyswin_handover::GetState(), qzsyswin_handover::kNoRenderer);
            // After two failures the message handed over is the OpenGL one, "broken"; Vulkan's "no
            // device" appears only in the log.
            qzstring broken;
            broken.AssignChars(6, "broken");
            EXPECT_TRUE(qzsyswin_handover::GetMessage() == broken);
        }
    }
}

TEST(qzsyswin, NoWorkingOpenGLLeavesState5AndTheRenderThreadQuits)
{
    frontend_application application;
    qzsyswin::SetOpenGLStart(&StartBrokenOpenGL);
    qzsysthread holder;
    // Called directly on the test's own thread, so a render thread that failed to quit would hang
    // the test here. The fixture has set no Vulkan start, so the fallback fails as well and the
    // start-up ends without a renderer.
    EXPECT_EQ(qzsyswin::RenderThread(holder), -1);
    EXPECT_EQ(qzsyswin_handover::GetState(), qzsyswin_handover::kNoRenderer);
    qzstring broken;
    broken.AssignChars(6, "broken");
    EXPECT_TRUE(qzsyswin_handover::GetMessage() == broken);
    EXPECT_EQ(qzrenderer::GetCurrent(), nullptr);
    EXPECT_EQ(application.Get().GetExitRequest(), qzapplication::kQuit);
    EXPECT_TRUE(application.FrontEnd().frameTimes.empty());
}

TEST(qzsyswin, KeyReleasesToggleSwitchesAndStillReachTheModule)
{
    frontend_application application;
    qzsyswin_framepacer pacer(&fake_clock::Now, &fake_clock::Wait);
    using e = qzsyswin_event;
    // key code, character, ctrl, shift, alt
    for (const qzsyswin_event& event : {
             // Switches react to a release with ctrl or alt, not to a press or to shift alone. Key
             // 49 toggles fps with ctrl and again with alt, 50 toggles the log, and 51 asks for a
             // screenshot countdown of 1. The last event has just shift and gives a plain release.
             // In the expected log the switch comes before the release of the same key.
             MakeEvent(e::kKeyPress, {49, '1', 1, 0, 0}),
             MakeEvent(e::kKeyRelease, {49, '1', 1, 0, 0}),
             MakeEvent(e::kKeyRelease, {49, '1', 0, 0, 1}),
             MakeEvent(e::kKeyRelease, {50, '2', 1, 0, 0}),
             MakeEvent(e::kKeyRelease, {51, '3', 1, 0, 0}),
             MakeEvent(e::kKeyRelease, {49, '1', 0, 1, 0}),
         })
    {
        qzsyswin::GetEvents().Post(event);
    }
    ASSERT_TRUE(qzsyswin::RunFrame(pacer));
    const std::vector<std::string> expected = {
        "press 49",   "toggle fps", "release 49",   "toggle fps", "release 49",
        "toggle log", "release 50", "screenshot 1", "release 51", "release 49",
    };
    EXPECT_EQ(application.FrontEnd().log, expected);
}

TEST(qzsyswin, PausedFramesLeaveEventsWaitingUntilTheNextFrame)
{
    frontend_application application;
    qzsyswin_framepacer pacer(&fake_clock::Now, &fake_clock::Wait);
    qzsyswin_windowstate& state = qzsyswin::GetWindowState();
    using e = qzsyswin_event;
    // While this flag is set RunFrame returns false and does not touch the event list. Two paused
    // frames in a row check that the second one does not drain it either.
    state.render_pause.store(true);
    // The seventh value is the button and the first two are the position, which the front end logs
    // as "mouse 1 10,20".
    qzsyswin::GetEvents().Post(MakeEvent(e::kMouse, {10, 20, 0, 0, 0, 0, 1}));
    // An event of kind 9 leaves no line in the log and must not stop the events behind it from
    // being handled.
    qzsyswin::GetEvents().Post(MakeEvent(9, {}));
    // Of the two sizes in a resize event the last one, 790x560, is the one that reaches the front
    // end and the application; 800x600 does not show up in either.
    qzsyswin::GetEvents().Post(MakeEvent(e::kWindowResized, {0, 0, 800, 600, 790, 560}));
    qzsyswin::GetEvents().Post(MakeEvent(e::kKeyPress, {65, 'a', 0, 0, 0}));
    EXPECT_FALSE(qzsyswin::RunFrame(pacer));
    EXPECT_FALSE(qzsyswin::RunFrame(pacer));
    EXPECT_EQ(qzsyswin::GetEvents().CountPending(e::kMouse), 1u);
    EXPECT_TRUE(application.FrontEnd().log.empty());
    EXPECT_TRUE(application.FrontEnd().frameTimes.empty());
    state.render_pause.store(false);
    ASSERT_TRUE(qzsyswin::RunFrame(pacer));
    const std::vector<std::string> expected = {"mouse 1 10,20", "resize 790x560", "press 65"};
    EXPECT_EQ(application.FrontEnd().log, expected);
    EXPECT_EQ(application.Get().m_WindowWidth, 790);
    // The aspect is height divided by width, here about 0.709, and not the more common width over
    // height.
    EXPECT_DOUBLE_EQ(application.Get().m_WindowAspect, 560.0 / 790.0);
    // The first frame of a pacer takes no time.
    ASSERT_EQ(application.FrontEnd().frameTimes.size(), 1u);
    EXPECT_EQ(application.FrontEnd().frameTimes[0], 0.0);
}

TEST(qzsyswin, DeviceChangeSearchesForTheStickMoverOnlyWithItsAdapter)
{
    for (const bool adapter : {false, true})
    {
        SCOPED_TRACE(adapter);
        frontend_application application;
        recording_renderfrontend::portPresent = adapter;
        qzsyswin_framepacer pacer(&fake_clock::Now, &fake_clock::Wait);
        qztest_logcapture log;
        qzsyswin::GetEvents().Post(MakeEvent(qzsyswin_event::kDeviceChange, {}));
        ASSERT_TRUE(qzsyswin::RunFrame(pacer));
        // The stick mover is replaced before the device change is passed on. This happens without
        // the adapter too, but then with no search, so a mover whose adapter was unplugged does
        // not stay in place.
        const std::vector<std::string> expected = {adapter ? "stick mover search" : "stick mover none",
                                                   "device change"};
        EXPECT_EQ(application.FrontEnd().log, expected);
        EXPECT_EQ(log.Contains("ftdi device found. trying to look for stickmover...\n"), adapter);
    }
}

TEST(qzsyswin, FrameTakesTheEventMutexOnlyInsideTheFrameMutex)
{
    frontend_application application;
    qzsyswin_framepacer pacer(&fake_clock::Now, &fake_clock::Wait);
    lock_order::violations = 0;
    lock_order::eventInsideFrame = 0;
    // Installed while this thread holds neither mutex; otherwise Watch would see a release without
    // its taking and the held counts would go below zero.
    qzsyswin_mutex::SetObserver(&lock_order::Watch);
    using e = qzsyswin_event;
    // Five kinds of event, so that their different handling paths all run under the watcher.
    for (const qzsyswin_event& event : {
             MakeEvent(e::kKeyRelease, {49, '1', 1, 0, 0}),
             MakeEvent(e::kMouse, {1, 2, 0, 0, 0, 0, 1}),
             MakeEvent(e::kWindowResized, {0, 0, 800, 600, 790, 560}),
             MakeEvent(e::kFullscreenSize, {1024, 768, 60, 1}),
             MakeEvent(e::kDeviceChange, {}),
         })
    {
        qzsyswin::GetEvents().Post(event);
    }
    // The second frame runs only if the first succeeded, and it starts after the posted events
    // have been taken. With at least one swap of the list in each frame, eventInsideFrame reaches
    // 2.
    const bool ran = qzsyswin::RunFrame(pacer) && qzsyswin::RunFrame(pacer);
    // Removed before the checks and before the fixture's destructor, whose own call to Clear would
    // otherwise be watched as well.
    qzsyswin_mutex::SetObserver(nullptr);
    EXPECT_TRUE(ran);
    EXPECT_EQ(lock_order::violations.load(), 0);
    EXPECT_GE(lock_order::eventInsideFrame.load(), 2); // the watcher saw the swaps
    // Zero means that every taking was matched by a release. A count left over would also distort
    // later uses of the watcher on this thread.
    EXPECT_EQ(lock_order::frameHeld, 0);
    EXPECT_EQ(lock_order::eventHeld, 0);
}
