/*
 * Drives the window procedure and the mode, capture and work area functions of qzsyswin against a
 * running video system, with the test's own thread playing the window thread. A qztest_window
 * starts video and opens the window; after that an event enters the system queue through Post or a
 * qzplatform_window call, a pump method fetches it with WaitEvent and hands it to WindowProc, and
 * the outcome is read from GetEvents or GetWindowState. The window state, event list and keyboard
 * are reached through statics and outlive a test, so the fixture resets them. The expected sizes
 * assume a display of 1280 × 1024.
 */
#include "platform/qzplatform_joystick_virtual.h"
#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "shell/qzapplication.h"
#include "shell/qzsyswin.h"
#include "shell/qzsyswin_eventlist.h"
#include "shell/qzsyswin_keyboard.h"
#include "shell/qzsyswin_mutex.h"
#include "shell/qzsyswin_windowmode.h"
#include "shell/qzsyswin_windowstate.h"
#include "support/qztest_application.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// An application with the video system started and a first window open, as the window thread has it while it
// runs. Events are fed to the window procedure by the test itself.
class qztest_window
{
public:
    // Puts the shared window state back to a known start, because the previous test may have left
    // a button held, the mouse captured or the full-screen flag set. The window itself is not
    // opened here, so a test can still change the state before InitWindow reads it.
    qztest_window()
    {
        started = qzplatform_video::Start();
        qzsyswin_windowstate& state = qzsyswin::GetWindowState();
        state.fullscreen = false;
        // With a zero frame InitWindow chooses the first-window size itself, which is how the
        // tests come to a client of 1280 × 942.
        state.frame[0] = state.frame[1] = state.frame[2] = state.frame[3] = 0;
        state.left_button_held = false;
        state.mouse_captured = false;
        state.render_pause = false;
        state.application_active = true;
        // The work area cases count on this minimum: a request of 800 × 600 is grown to exactly
        // 1024 × 768.
        state.min_client_width = 1024;
        state.min_client_height = 768;
    }

    // The window goes before the video system that carries it. The event list is cleared after the
    // keys are released and the window is destroyed, so that nothing either of them posts reaches
    // the next test.
    ~qztest_window()
    {
        qzsyswin::GetKeyboard().ReleaseHeldKeys();
        qzsyswin::DestroyWindow();
        qzsyswin::GetEvents().Clear();
        qzplatform_video::Stop();
    }

    // Must succeed before a test pumps events. The started flag is tested first, so InitWindow is
    // not called without a video system.
    bool Open()
    {
        if (!started || !qzsyswin::InitWindow())
        {
            return false;
        }
        app.Get().SetRunning(true);
        // Opening a window brings events of its own. They are handled first and the list is
        // cleared afterwards, so a test counts from zero and sees just what it caused itself.
        Drain();
        qzsyswin::GetEvents().Clear();
        return true;
    }

    // Feeds events to the window procedure until one of the kind has been handled.
    void PumpUntil(qzplatform_event::kind kind)
    {
        // The loop has no time limit: a wait that runs out yields an event of kind none, which is
        // handled like the others, and the loop goes on. Wait only for a kind that is certain to
        // arrive. The event is handled before its kind is compared, so its effects are in place on
        // return.
        for (;;)
        {
            const qzplatform_event event = qzplatform_video::WaitEvent(100);
            qzsyswin::WindowProc(event);
            if (event.type == kind)
            {
                return;
            }
        }
    }

    // Feeds events to the window procedure until the window system has reported the client size.
    void PumpUntilSize(int32_t width, int32_t height)
    {
        // Size events with other numbers are handled and passed over. After requests for 1150 ×
        // 850 and 1200 × 900 the first event may still carry the older size, so waiting for the
        // kind alone could return too early.
        for (;;)
        {
            const qzplatform_event event = qzplatform_video::WaitEvent(100);
            qzsyswin::WindowProc(event);
            if (event.type == qzplatform_event::kind::size_changed && event.width == width && event.height == height)
            {
                return;
            }
        }
    }

    // Feeds what is queued, until nothing more arrives for a moment.
    void Drain()
    {
        // A wait of 50 ms that returns kind none ends the loop, so each event that arrives starts
        // a new wait.
        for (qzplatform_event event = qzplatform_video::WaitEvent(50); event.type != qzplatform_event::kind::none;
             event = qzplatform_video::WaitEvent(50))
        {
            qzsyswin::WindowProc(event);
        }
    }

    // Queues the event without handling it; a pump call has to follow. The event is taken by
    // value, so stamping the window's id leaves the caller's copy as it was.
    void Post(qzplatform_event event)
    {
        event.window_id = qzplatform_window::GetId();
        qzplatform_video::PostEvent(event);
    }

    // Feeds a single-click press or release of the mouse button (1 left, 3 right, 4 and 5 the extra ones) at the
    // client point.
    void Button(int32_t button, bool down, int32_t x = 0, int32_t y = 0)
    {
        qzplatform_event pressed;
        pressed.type = qzplatform_event::kind::pointer_button;
        pressed.button = button;
        pressed.down = down;
        pressed.clicks = 1;
        pressed.x = x;
        pressed.y = y;
        Post(pressed);
        // Returns after the first button event handled, so no earlier one may be left in the
        // queue, or the test would go on before its own press has been seen.
        PumpUntil(qzplatform_event::kind::pointer_button);
    }

    // Built before the constructor's body runs and destroyed after the destructor's body, so an
    // application exists for the whole life of the window and the video system.
    qztest_application app;
    // Stays false when the video system could not start. Tests that call InitWindow or
    // FitWindowIntoWorkArea themselves, without Open, have to assert it first.
    bool started = false;
};

// Leaves the other fields at their defaults, the window id included, which Post fills in.
qzplatform_event Event(qzplatform_event::kind kind)
{
    qzplatform_event event;
    event.type = kind;
    return event;
}
} // namespace

// InitWindow is called directly, because Open would clear the way past the messages being checked:
// the log capture has to exist before the window opens. The full-screen request and the size are
// set after the fixture's constructor, which has just reset the flag.
TEST(qzsyswin_InitWindow, FullScreenWithoutSuchModeOpensWindowed)
{
    struct request_case
    {
        int32_t width;
        int32_t height;
        bool fullscreen;
    };

    // Xvfb offers 1280 × 1024 only.
    const request_case cases[] = {{1920, 1080, false}, {1280, 1024, true}};
    for (const request_case& c : cases)
    {
        SCOPED_TRACE(c.width);
        qztest_window window;
        qzsyswin::GetWindowState().fullscreen = true;
        window.app.Get().m_WindowWidth = c.width;
        window.app.Get().m_WindowHeight = c.height;
        qztest_logcapture log;
        ASSERT_TRUE(window.started);
        ASSERT_TRUE(qzsyswin::InitWindow());
        // InitWindow writes the outcome back into the flag that carried the request. For 1920 ×
        // 1080 the flag goes in true and comes out false; for 1280 × 1024 it stays true.
        EXPECT_EQ(qzsyswin::GetWindowState().fullscreen, c.fullscreen);
        EXPECT_EQ(log.Contains("(couldn't set fullscreen mode, switching to window mode)"), !c.fullscreen);
        EXPECT_EQ(log.Contains("  (fullscreen)\n"), c.fullscreen);
        if (c.fullscreen)
        {
            EXPECT_EQ(window.app.Get().m_WindowWidth, 1280);
            EXPECT_EQ(window.app.Get().m_WindowHeight, 1024);
        }
    }
}

// The height is 92 percent of the screen's: 1024 × 0.92 = 942.08, cut to 942. The frame's last two
// values agree with the application's size, and the return from full screen later relies on that
// stored frame.
TEST(qzsyswin_InitWindow, FirstWindowIsDesktopWideAnd92PercentHigh)
{
    qztest_window window;
    ASSERT_TRUE(window.Open());
    EXPECT_EQ(window.app.Get().m_WindowWidth, 1280);
    EXPECT_EQ(window.app.Get().m_WindowHeight, 942);
    EXPECT_EQ(qzsyswin::GetWindowState().frame[2], 1280);
    EXPECT_EQ(qzsyswin::GetWindowState().frame[3], 942);
}

TEST(qzsyswin_WindowProc, SizeChangesLeaveOneResizeEventWithTheClientSize)
{
    qztest_window window;
    ASSERT_TRUE(window.Open());
    qzplatform_window::SetSize(1100, 800);
    window.PumpUntil(qzplatform_event::kind::size_changed);
    // Two requests without a pump between them can leave several size events queued, hence the
    // wait for the final numbers and not for the next event of the kind.
    qzplatform_window::SetSize(1150, 850);
    qzplatform_window::SetSize(1200, 900);
    window.PumpUntilSize(1200, 900);
    // Three resizes were handled and one event is pending, so a newer resize takes the place of
    // the one still waiting. A reader that takes the list late sees 1200 × 900 once and none of
    // the sizes on the way.
    EXPECT_EQ(qzsyswin::GetEvents().CountPending(qzsyswin_event::kWindowResized), 1u);
    qzsyswin_eventlist::list taken;
    qzsyswin::GetEvents().TakeAll(taken);
    ASSERT_EQ(taken.count, 1u);
    EXPECT_EQ(taken[0].value[4], 1200);
    EXPECT_EQ(taken[0].value[5], 900);
}

TEST(qzsyswin_WindowProc, NoResizeEventWhileTheLeftButtonIsHeld)
{
    qztest_window window;
    ASSERT_TRUE(window.Open());
    window.Button(1, true, 100, 100);
    // Removes the mouse event of the press, and any resize posted before it, so the count below
    // speaks for the time in which the button is held.
    qzsyswin::GetEvents().Clear();
    qzplatform_window::SetSize(1100, 800);
    window.PumpUntil(qzplatform_event::kind::size_changed);
    EXPECT_EQ(qzsyswin::GetEvents().CountPending(qzsyswin_event::kWindowResized), 0u);
}

TEST(qzsyswin_WindowProc, SteeringCaptureSavesTheCursorAndItsReleasePutsItBack)
{
    qztest_window window;
    ASSERT_TRUE(window.Open());
    qzsyswin_windowstate& state = qzsyswin::GetWindowState();
    // A cursor position to be saved, chosen so that the two coordinates differ and a swap of them
    // would show.
    state.last_raw[0] = 120;
    state.last_raw[1] = 200;
    qzsyswin::RequestMouseCapture(true);
    EXPECT_TRUE(state.mouse_captured.load()); // at once: the next move already wraps
    // The flag changes inside the request, but the cursor is saved only when the window procedure
    // handles the wake event. The test must pump before it looks at saved_cursor.
    window.PumpUntil(qzplatform_event::kind::wake);
    EXPECT_EQ(state.saved_cursor[0], 120);
    EXPECT_EQ(state.saved_cursor[1], 200);

    // Moves the position away while captured. Without this, 120 and 200 after the release would
    // not prove that anything had been put back.
    state.last_raw[0] = 600;
    state.last_raw[1] = 500;
    qzsyswin::RequestMouseCapture(false);
    EXPECT_FALSE(state.mouse_captured.load());
    window.PumpUntil(qzplatform_event::kind::wake);
    // Zero means that no request is waiting any more: handling the wake event has used it up.
    EXPECT_EQ(state.capture_request.load(), 0);
    EXPECT_EQ(state.last_raw[0], 120);
    EXPECT_EQ(state.last_raw[1], 200);
    EXPECT_EQ(state.mouse_x, 120);
    // The raw position counts rows from the top and mouse_y from the bottom. With the height of
    // 942 that the first window gets, row 200 becomes 942 - 200 = 742.
    EXPECT_EQ(state.mouse_y, window.app.Get().m_WindowHeight - 200);
}

TEST(qzsyswin_ApplyWindowMode, DesktopCoversTheScreenAndWindowedBringsBackTheStoredFrame)
{
    qztest_window window;
    ASSERT_TRUE(window.Open());
    qzsyswin_windowstate& state = qzsyswin::GetWindowState();
    EXPECT_EQ(state.desktop_size[0], 1280);
    EXPECT_EQ(state.desktop_size[1], 1024);
    qztest_logcapture log;
    qzsyswin_windowmode desktop;
    desktop.mode = qzsyswin_windowmode::kind::desktop;
    // Stores the wish and wakes the window thread; the mode changes when the pump hands the wake
    // event to the window procedure. The flag and the log line are therefore checked after the
    // pump.
    qzsyswin::RequestWindowMode(desktop);
    window.PumpUntil(qzplatform_event::kind::wake);
    EXPECT_TRUE(state.fullscreen);
    EXPECT_TRUE(log.Contains("window mode: full screen on the desktop\n"));
    // The size follows through the window system's own event, as for any resize.
    window.PumpUntilSize(1280, 1024);
    qzsyswin_eventlist::list taken;
    qzsyswin::GetEvents().TakeAll(taken);
    // Covering the desktop leaves a single event of the full-screen kind and no ordinary resize
    // beside it. The front end stores the two differently, one as a mode and the other as a frame.
    ASSERT_EQ(taken.count, 1u);
    EXPECT_EQ(taken[0].kind, qzsyswin_event::kFullscreenSize);
    EXPECT_EQ(taken[0].value[0], 1280);
    EXPECT_EQ(taken[0].value[1], 1024);

    qzsyswin_windowmode windowed;
    windowed.mode = qzsyswin_windowmode::kind::windowed;
    qzsyswin::RequestWindowMode(windowed);
    window.PumpUntil(qzplatform_event::kind::wake);
    EXPECT_FALSE(state.fullscreen);
    // The frame stored at opening was 1280 × 942. That this size returns shows that the time in
    // full screen did not overwrite the stored frame with 1280 × 1024.
    window.PumpUntilSize(1280, 942);
    qzsyswin_eventlist::list resized;
    qzsyswin::GetEvents().TakeAll(resized);
    ASSERT_EQ(resized.count, 1u);
    EXPECT_EQ(resized[0].kind, qzsyswin_event::kWindowResized);
    EXPECT_EQ(resized[0].value[4], 1280);
    EXPECT_EQ(resized[0].value[5], 942);
}

// A refused mode does not fall back to a window: the flag is true in both rows, and the log tells
// which way was taken. No refresh rate is set in the request, so the messages show 0Hz.
TEST(qzsyswin_ApplyWindowMode, ModeTheDisplayRefusesIsLoggedAndCoversTheDesktop)
{
    struct mode_case
    {
        int32_t width;
        int32_t height;
        bool refused;
    };

    // Xvfb offers 1280 × 1024 only.
    const mode_case cases[] = {{1920, 1080, true}, {1280, 1024, false}};
    for (const mode_case& c : cases)
    {
        SCOPED_TRACE(c.width);
        qztest_window window;
        ASSERT_TRUE(window.Open());
        qztest_logcapture log;
        qzsyswin_windowmode exclusive;
        exclusive.mode = qzsyswin_windowmode::kind::exclusive;
        exclusive.width = c.width;
        exclusive.height = c.height;
        qzsyswin::RequestWindowMode(exclusive);
        window.PumpUntil(qzplatform_event::kind::wake);
        const qzsyswin_windowstate& state = qzsyswin::GetWindowState();
        EXPECT_TRUE(state.fullscreen);
        EXPECT_EQ(log.Contains("(display mode 1920x1080 0Hz not set; full screen on the desktop)\n"), c.refused);
        EXPECT_EQ(log.Contains("window mode: full screen on the desktop\n"), c.refused);
        EXPECT_EQ(log.Contains("window mode: full screen in 1280x1024 0Hz\n"), !c.refused);
        // Both rows end at the same client size, the accepted one because it asked for 1280 × 1024
        // and the refused one because it covers the desktop.
        window.PumpUntilSize(1280, 1024);
    }
}

TEST(qzsyswin_ApplyWindowMode, NothingPendingChangesNothing)
{
    qztest_window window;
    ASSERT_TRUE(window.Open());
    qztest_logcapture log;
    // Called without a request before it, and directly instead of through a wake event. With
    // nothing pending it has to return without touching the flag or the log.
    qzsyswin::ApplyWindowMode();
    EXPECT_FALSE(qzsyswin::GetWindowState().fullscreen);
    EXPECT_FALSE(log.Contains("window mode:"));
}

TEST(qzsyswin_FitWindowIntoWorkArea, OnlyAWindowMadeSmallerIsLogged)
{
    struct fit_case
    {
        int32_t size[2];
        int32_t fitted[2];
        bool shrunk;
    };

    // Xvfb's work area is its whole 1280 × 1024 screen; the minimum client size is 1024 × 768.
    const fit_case cases[] = {
        {{800, 600}, {1024, 768}, false},   // grown to the minimum
        {{1100, 800}, {1100, 800}, false},  // fits as it is
        {{1680, 1200}, {1280, 1024}, true}, // larger than the screen
        {{900, 1200}, {1024, 1024}, true},  // grown across, made smaller down
    };
    for (const fit_case& c : cases)
    {
        SCOPED_TRACE(c.size[0]);
        qztest_window window;
        ASSERT_TRUE(window.started);
        qztest_logcapture log;
        // Left, top, right and bottom. With the origin at zero the last two are also the width and
        // height, and with borders of zero the client and the whole window have the same size.
        int32_t rect[4] = {0, 0, c.size[0], c.size[1]};
        const int32_t borders[4] = {};
        // The result is true as soon as one side was reduced, even if the other grew. For 900 ×
        // 1200 the width rises to the minimum 1024 and the height falls to the screen's 1024,
        // which counts as made smaller.
        EXPECT_EQ(qzsyswin::FitWindowIntoWorkArea(rect, borders, true), c.shrunk);
        EXPECT_EQ(rect[2], c.fitted[0]);
        EXPECT_EQ(rect[3], c.fitted[1]);
        EXPECT_EQ(log.Contains("does not fit the desktop's work area"), c.shrunk);
    }
}

TEST(qzsyswin_WindowProc, AttachedJoystickPostsOneDeviceChange)
{
    qztest_window window;
    ASSERT_TRUE(window.Open());
    qzplatform_joystick_virtual::desc description;
    description.game_controller = true;
    // Declared after the window, so it is destroyed first and the window and the video system are
    // still there at that moment.
    qzplatform_joystick_virtual joystick(description);
    ASSERT_TRUE(joystick.IsAttached());
    window.PumpUntil(qzplatform_event::kind::device_change);
    // Takes in whatever else the attachment still sends, so the count of one also holds for late
    // events and not just for the first.
    window.Drain();
    EXPECT_EQ(qzsyswin::GetEvents().CountPending(qzsyswin_event::kDeviceChange), 1u);
}

// The frame thread keeps the frame mutex until it sees render_pause. The window procedure must
// therefore set the flag before it waits for the mutex; in the opposite order both threads would
// wait for each other for ever.
TEST(qzsyswin_WindowProc, MinimiseWaitsForTheFrameAndRestoreResumes)
{
    qztest_window window;
    ASSERT_TRUE(window.Open());
    qzsyswin_windowstate& state = qzsyswin::GetWindowState();
    std::atomic<bool> held = false;
    std::atomic<bool> pausedWhileHeld = false;
    std::atomic<bool> released = false;
    std::thread frame(
        [&]
        {
            std::unique_lock lock(qzsyswin::GetFrameMutex());
            held = true;
            while (!state.render_pause.load())
            {
                std::this_thread::yield();
            }
            pausedWhileHeld = true;
            // Set while the mutex is still held, because the lock is released only when the lambda
            // ends. If the minimise returns and this is true, it has not overtaken the running
            // frame.
            released = true;
        });
    // The minimise must not be posted before the thread owns the mutex. Otherwise the window
    // procedure could take it at once and the test would show nothing about waiting.
    while (!held.load())
    {
        std::this_thread::yield();
    }
    window.Post(Event(qzplatform_event::kind::minimized));
    window.PumpUntil(qzplatform_event::kind::minimized);
    EXPECT_TRUE(released.load()); // the minimise returned only after the frame ended
    EXPECT_TRUE(pausedWhileHeld.load());
    EXPECT_TRUE(state.render_pause.load());
    frame.join();
    window.Post(Event(qzplatform_event::kind::restored));
    window.PumpUntil(qzplatform_event::kind::restored);
    EXPECT_FALSE(state.render_pause.load());
}

TEST(qzsyswin_WindowProc, WheelNotchPostsTwenty)
{
    qztest_window window;
    ASSERT_TRUE(window.Open());
    for (const int32_t notch : {120, -120})
    {
        qzplatform_event wheel = Event(qzplatform_event::kind::pointer_wheel);
        wheel.value = notch;
        window.Post(wheel);
        window.PumpUntil(qzplatform_event::kind::pointer_wheel);
        qzsyswin_eventlist::list taken;
        qzsyswin::GetEvents().TakeAll(taken);
        ASSERT_EQ(taken.count, 1u);
        EXPECT_EQ(taken[0].kind, qzsyswin_event::kMouse);
        // One notch is 120 units, so the event carries 120 / 6 = 20, and -20 for the notch the
        // other way. That the second pass again finds one event shows that TakeAll empties the
        // list.
        EXPECT_EQ(taken[0].value[4], notch / 6);
        EXPECT_EQ(taken[0].value[6], 10);
    }
}

namespace
{
qzplatform_event Key(qzplatform_event::kind kind, int32_t key, int32_t character)
{
    qzplatform_event event = Event(kind);
    event.key = key;
    event.character = character;
    return event;
}

// kind, key code, character and the three modifier values of each pending event, taken.
std::vector<std::array<int32_t, 6>> TakeKeys()
{
    // Empties the whole list and not just its key events. A test that also wants mouse or resize
    // events has to read them before this call.
    qzsyswin_eventlist::list taken;
    qzsyswin::GetEvents().TakeAll(taken);
    std::vector<std::array<int32_t, 6>> keys;
    for (const qzsyswin_event& e : taken)
    {
        if (e.kind == qzsyswin_event::kKeyPress || e.kind == qzsyswin_event::kKeyRelease)
        {
            keys.push_back({e.kind, e.value[0], e.value[1], e.value[2], e.value[3], e.value[4]});
        }
    }
    return keys;
}
} // namespace

TEST(qzsyswin_WindowProc, KeyDownWithItsTextPostsThePressAndItsReleaseWithTheCharacter)
{
    qztest_window window;
    ASSERT_TRUE(window.Open());
    // The key-down and its text event are queued together, as one pump of the window system leaves them.
    window.Post(Key(qzplatform_event::kind::key_down, 65, 97));
    window.PumpUntil(qzplatform_event::kind::key_down);
    // The key-up itself carries character 0. The 97 expected in the release must come from what
    // the keyboard remembered at the press of key 65.
    window.Post(Key(qzplatform_event::kind::key_up, 65, 0));
    window.PumpUntil(qzplatform_event::kind::key_up);
    window.Post(Key(qzplatform_event::kind::key_down, 269, 0)); // Return types no character
    window.PumpUntil(qzplatform_event::kind::key_down);
    const std::vector<std::array<int32_t, 6>> expected = {
        {qzsyswin_event::kKeyPress, 65, 97, 0, 0, 0},
        {qzsyswin_event::kKeyRelease, 65, 97, 0, 0, 0}, // the release carries what its press typed
        {qzsyswin_event::kKeyPress, 269, 0, 0, 0, 0},
    };
    EXPECT_EQ(TakeKeys(), expected);
}

TEST(qzsyswin_WindowProc, FocusLossReleasesTheHeldKeys)
{
    qztest_window window;
    ASSERT_TRUE(window.Open());
    window.Post(Key(qzplatform_event::kind::key_down, 66, 98));
    window.PumpUntil(qzplatform_event::kind::key_down);
    window.Post(Key(qzplatform_event::kind::key_down, 259, 0));
    window.PumpUntil(qzplatform_event::kind::key_down);
    // Takes the two presses away, so the list compared below holds what the focus loss adds. The
    // releases are expected in the order in which the keys went down, each with the character of
    // its press.
    TakeKeys();
    window.Post(Event(qzplatform_event::kind::focus_lost));
    window.PumpUntil(qzplatform_event::kind::focus_lost);
    const std::vector<std::array<int32_t, 6>> expected = {
        {qzsyswin_event::kKeyRelease, 66, 98, 0, 0, 0},
        {qzsyswin_event::kKeyRelease, 259, 0, 0, 0, 0},
    };
    EXPECT_EQ(TakeKeys(), expected);
    // A key still counted as held here would be released again later, by its own key-up or by the
    // fixture's destructor.
    EXPECT_EQ(qzsyswin::GetKeyboard().GetHeldCount(), 0u);
    EXPECT_FALSE(qzplatform_window::IsKeyboardGrabbed());
}

namespace
{
// The codes of the pending mouse events, taken.
std::vector<int32_t> TakeMouseCodes()
{
    // Takes the whole list, as TakeKeys does, and keeps the codes of the mouse events: 3 is the
    // left press, 2 the left release.
    qzsyswin_eventlist::list taken;
    qzsyswin::GetEvents().TakeAll(taken);
    std::vector<int32_t> codes;
    for (const qzsyswin_event& e : taken)
    {
        if (e.kind == qzsyswin_event::kMouse)
        {
            codes.push_back(e.value[6]);
        }
    }
    return codes;
}
} // namespace

TEST(qzsyswin_WindowProc, FocusLossWithTheLeftButtonHeldPostsItsReleaseOnce)
{
    qztest_window window;
    ASSERT_TRUE(window.Open());
    window.Button(1, true);
    window.Post(Event(qzplatform_event::kind::focus_lost));
    window.PumpUntil(qzplatform_event::kind::focus_lost);
    // The release comes with the focus going, so that a drag in the simulator ends.
    EXPECT_EQ(TakeMouseCodes(), (std::vector<int32_t>{3, 2}));
    EXPECT_FALSE(qzsyswin::GetWindowState().left_button_held);
    EXPECT_FALSE(qzsyswin::GetWindowState().application_active.load());
    // The button's own release, when the window system still sends it, is not a second one.
    window.Button(1, false);
    EXPECT_TRUE(TakeMouseCodes().empty());
    // The focus loss cleared this flag in the shared state, so it is set again before the next
    // test runs.
    qzsyswin::GetWindowState().application_active = true;
}

TEST(qzsyswin_WindowProc, LeftReleaseDroppedAfterFocusLossStillEndsTheCapture)
{
    qztest_window window;
    ASSERT_TRUE(window.Open());
    window.Button(1, true);
    window.Post(Event(qzplatform_event::kind::focus_lost));
    window.PumpUntil(qzplatform_event::kind::focus_lost);
    // The focus loss gives the pointer capture up, so the capture seen after the next press can
    // only come from that press.
    EXPECT_FALSE(qzplatform_window::IsPointerCaptureAsked());
    // Another button's press takes the capture again while the left's own release is still to come.
    window.Button(3, true);
    EXPECT_TRUE(qzplatform_window::IsPointerCaptureAsked());
    TakeMouseCodes();
    // The left's release posts nothing a second time, but ends the capture as any release does.
    window.Button(1, false);
    EXPECT_TRUE(TakeMouseCodes().empty());
    EXPECT_FALSE(qzplatform_window::IsPointerCaptureAsked());
    // Releases the right button too, so that the test ends with neither button down.
    window.Button(3, false);
    qzsyswin::GetWindowState().application_active = true;
}

TEST(qzsyswin_WindowProc, ExtraMouseButtonsArriveAsKeys)
{
    qztest_window window;
    ASSERT_TRUE(window.Open());
    // Button 4 becomes key 298 and button 5 key 299. They go the way of the keyboard, as a press
    // and a release without character or modifiers, and the list holds no mouse event for them.
    for (const auto& [button, key] : {std::pair{4, 298}, std::pair{5, 299}})
    {
        SCOPED_TRACE(button);
        for (const bool down : {true, false})
        {
            window.Button(button, down);
        }
        const std::vector<std::array<int32_t, 6>> expected = {
            {qzsyswin_event::kKeyPress, key, 0, 0, 0, 0},
            {qzsyswin_event::kKeyRelease, key, 0, 0, 0, 0},
        };
        EXPECT_EQ(TakeKeys(), expected);
        EXPECT_EQ(qzsyswin::GetEvents().CountPending(qzsyswin_event::kMouse), 0u);
    }
}
