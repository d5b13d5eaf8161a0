/*
 * Drives the graphics settings page through its controls and checks what reaches the stored
 * settings, the application and the window. A test first writes settings and sets up the recording
 * window, then builds the page, either directly or through the module registry with a hub beneath
 * it. Control setters write to the settings at once, while ApplyAndGoBack sets the frame-rate
 * limit, asks for a restart or a window mode and decides whether the page is left. The order
 * matters, because the page picks up the window's state and the stored values when it opens. Other
 * tests cover the row layout, the save on destruction and the registered texts.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "menu/menu_painter.h"
#include "menu/menu_settings_graphics.h"
#include "menu/paint_choice.h"
#include "menu/paint_control.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_label.h"
#include "menu/paint_selector.h"
#include "menu/paint_testing.h"
#include "menu/paint_toggle.h"
#include "renderer/qzrenderer.h"
#include "shell/module_config.h"
#include "shell/qzapplication.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/qzsettings_sim.h"
#include "shell/qzsyswin_displaymodes.h"
#include "shell/qzsyswin_windowmode.h"
#include "shell/qzsyswin_windowservice.h"
#include "support/qztest_application.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace
{
// The page is one unit wide, so its height is the ratio 450 / 800 = 0.5625; the expected positions
// below are in that unit.
constexpr float kGraphicsH = 0.5625f; // 800 x 450
constexpr char kGraphicsPage[] = "menu_settings_graphics_settings";

std::string GraphicsText(const qzstring& text)
{
    // The bytes are copied with their length before the local goes out of scope, so the result
    // stands alone and gtest can compare and print it.
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    return std::string(bytes.GetData(), bytes.GetLength());
}

qzsyswin_displaymode GraphicsMode(int32_t width, int32_t height, int32_t frequency)
{
    qzsyswin_displaymode mode;
    mode.width = width;
    mode.height = height;
    // The colour depth is the same throughout, so the modes in these tests differ only in size and
    // frequency.
    mode.bits_per_pixel = 32;
    mode.frequency = frequency;
    return mode;
}

// Keeps the order of the arguments, which the index checks rely on: with two or more modes, the
// one at position i is entry i + 1 of the resolution row, because entry 0 is the window mode.
qzlist<qzsyswin_displaymode, 4> GraphicsModes(std::initializer_list<qzsyswin_displaymode> modes)
{
    qzlist<qzsyswin_displaymode, 4> list;
    for (const qzsyswin_displaymode& mode : modes)
    {
        list.PushBack(mode);
    }
    return list;
}

// The window as the screen sees it, with every window-mode request kept.
class recording_window : public qzsyswin_windowservice
{
public:
    // Hands out a copy, so a test has to set modes before it builds the page whose entries it
    // checks.
    qzlist<qzsyswin_displaymode, 4> GetDisplayModes() override { return modes; }

    bool IsFullscreen() override { return fullscreen; }

    // The sizes are written even when the answer is false. Setting either side of desktop to 0 is
    // how a test plays a desktop whose size is unknown.
    bool GetDesktopSize(int32_t& width, int32_t& height) override
    {
        width = desktop[0];
        height = desktop[1];
        return width > 0 && height > 0;
    }

    // Only records the request and leaves fullscreen as it was. A test that opens the page again
    // after a change has to set fullscreen itself, as the round-trip test does.
    void RequestWindowMode(const qzsyswin_windowmode& mode) override { requests.push_back(mode); }

    // By default the resolution row thus has three entries: 0 for the window, 1 for 1920x1080 at
    // 60 Hz and 2 for 1280x720 at 75 Hz. The first mode has the size of the default desktop.
    qzlist<qzsyswin_displaymode, 4> modes = GraphicsModes({GraphicsMode(1920, 1080, 60), GraphicsMode(1280, 720, 75)});
    bool fullscreen = false;
    int32_t desktop[2] = {1920, 1080};
    std::vector<qzsyswin_windowmode> requests;
};

// The page opened from a stand-in hub through the module manager, the settings in a temporary folder, the
// application object for the exit request and the frame-rate limit.
class menu_settings_graphics_Fixture : public paint_drawfixture
{
protected:
    menu_settings_graphics_Fixture() { menu_painter = painter.get(); }

    // Clears the global pointer so that no later test finds this fixture's painter in it. The
    // members, registry included, are destroyed only after this body has run.
    ~menu_settings_graphics_Fixture() override { menu_painter = nullptr; }

    // Brings up the hub first and the page on top of it, so that going back has somewhere to lead
    // and Requested can report it. Settings and window state meant to be seen at opening must be
    // in place before the call.
    menu_settings_graphics& Open()
    {
        registry.RegisterModule("menu_settings", [] { return new qzprogrammodule(); });
        registry.RegisterModule(kGraphicsPage,
                                [this] { return new menu_settings_graphics(kGraphicsH, &settings, &window); });
        registry.Request(qzstring_u8("menu_settings"));
        // The hub has to become the current module before the page is opened over it, hence one
        // step after each of the two calls.
        Step();
        registry.Open(qzstring_u8(kGraphicsPage));
        Step();
        // The cast gives null when the current module is still the hub or is some other type,
        // which the check below then reports.
        auto* page = dynamic_cast<menu_settings_graphics*>(registry.GetCurrent());
        EXPECT_NE(page, nullptr);
        return *page;
    }

    // Requests to the registry are carried out here and not when they are made, so a change of
    // module needs a step before it shows in GetCurrent.
    void Step() { registry.Run(0.0, 0.016, 800, 450, kGraphicsH); }

    template <typename F> void Store(F write) { settings.Write(write); }

    // Returns a snapshot taken inside Read. It doesn't follow later changes, so the tests call it
    // again after each setter.
    qzsettings_sim Stored()
    {
        qzsettings_sim copy;
        settings.Read([&copy](const qzsettings_sim& values) { copy = values; });
        return copy;
    }

    // Changes the stored setting only and not window.fullscreen. The page shows what the window
    // does, so a test that wants a full-screen entry shown sets both. The monitor is fixed at 0,
    // which the exclusive request is later compared with.
    void StoreFullscreen(int32_t width, int32_t height, int32_t frequency)
    {
        Store(
            [=](qzsettings_sim& values)
            {
                values.window_fullscreen = true;
                values.window_fullscreen_width = width;
                values.window_fullscreen_height = height;
                values.window_fullscreen_frequency = frequency;
                values.window_fullscreen_monitor_id = 0;
            });
    }

    // Where the page went when it was left: the hub's name when it went back, empty when it stayed.
    std::string Requested() const
    {
        const qzstring_u8& name = registry.GetRequestedName();
        return std::string(name.GetData(), name.GetLength());
    }

    qztest_application application;
    // Declared before settings because its path is used to build them, and so also destroyed after
    // them. The slash added to the path puts base.mcf inside the folder, where the saving test
    // looks for it.
    qztest_tempfolder configFolder{"menu_settings_graphics_config"};
    module_config settings{qzstring::ConstructFromChars(4096, (configFolder.GetPath().string() + "/").c_str()),
                           "base.mcf"};
    recording_window window;
    // Declared last and therefore destroyed first, while the settings and the window that the page
    // factory points to still exist.
    qzprogrammodule_registry registry;
};
} // namespace

TEST_F(menu_settings_graphics_Fixture, ResolutionListIsWindowModeThenTheModes)
{
    struct list_case
    {
        qzlist<qzsyswin_displaymode, 4> modes;
        std::vector<std::string> texts;
    };

    // A lone mode is named "Fullscreen mode" instead of by its size, since there is nothing to
    // choose between. From two modes on, each gets its size and frequency, and without modes only
    // the window entry is left.
    const list_case cases[] = {
        {GraphicsModes({GraphicsMode(1920, 1080, 60)}), {"Window mode", "Fullscreen mode"}},
        {GraphicsModes({}), {"Window mode"}},
        {GraphicsModes({GraphicsMode(1920, 1080, 60), GraphicsMode(1280, 720, 75)}),
         {"Window mode", "1920x1080 60Hz", "1280x720 75Hz"}},
    };
    for (const list_case& c : cases)
    {
        // Taking back() is fine for each case, as the window entry is there even when the mode
        // list is empty.
        SCOPED_TRACE(c.texts.back());
        const qzlist<qzstring> list = menu_settings_graphics::MakeResolutionList(c.modes);
        std::vector<std::string> texts;
        for (const qzstring& text : list)
        {
            texts.push_back(GraphicsText(text));
        }
        EXPECT_EQ(texts, c.texts);
    }
}

TEST_F(menu_settings_graphics_Fixture, ResolutionShowsTheStoredModeOrItsSizeOrTheLastEntry)
{
    window.modes =
        GraphicsModes({GraphicsMode(1920, 1080, 60), GraphicsMode(1920, 1080, 144), GraphicsMode(1280, 720, 75)});

    struct index_case
    {
        bool fullscreen;
        int32_t width;
        int32_t height;
        int32_t frequency;
        int32_t index;
    };

    // Entry 0 is the window, so 1920x1080 at 144 Hz, the second mode, is index 2. At 50 Hz no
    // frequency matches and the first mode of that size, index 1, is shown. 1000x500 matches no
    // size and ends on index 3.
    const index_case cases[] = {
        {false, 1920, 1080, 144, 0},                           // windowed
        {true, 1920, 1080, 144, 2},                            // the whole mode
        {true, 1920, 1080, 50, 1},                             // the first of its size
        {true, 1280, 720, 0, 3},     {true, 1000, 500, 60, 3}, // no mode of that size: the last entry
    };
    for (const index_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.frequency << " " << c.fullscreen);
        // Both the window's state and the stored mode are set before the page is built, because
        // the index is checked straight after construction.
        window.fullscreen = c.fullscreen;
        StoreFullscreen(c.width, c.height, c.frequency);
        // Building the page directly, without the registry, is enough for tests that never call
        // ApplyAndGoBack.
        menu_settings_graphics page(kGraphicsH, &settings, &window);
        ASSERT_NE(page.GetResolution(), nullptr);
        EXPECT_EQ(page.GetResolution()->m_Index, c.index);
    }
}

TEST_F(menu_settings_graphics_Fixture, FrameRateChoiceAndLimitFollowTheStoredRate)
{
    struct rate_case
    {
        int32_t stored;
        int32_t choice;
        int32_t limit;
    };

    // The choice shown and the limit applied are worked out separately. A stored 500 shows as
    // "240fps" but still limits to 500, while 5 is raised to 30 and 2000 lowered to 1000. Zero
    // means vsync and keeps the limit at 0, and a negative rate such as -7 means off and becomes
    // -1.
    const rate_case cases[] = {{5, 2, 30}, {500, 1, 500}, {2000, 1, 1000}, {120, 2, 120}, {0, 3, 0}, {-7, 0, -1}};
    const char* names[] = {"off", "240fps", "120fps", "vsync on"};
    for (const rate_case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        Store([&c](qzsettings_sim& values) { values.graphics_frame_rate = c.stored; });
        // No case expects 12345, so a limit that was never written can't pass for a right one.
        application.Get().m_FrameRateLimit = 12345;
        menu_settings_graphics& page = Open();
        ASSERT_NE(page.GetFrameRate(), nullptr);
        EXPECT_EQ(page.GetFrameRate()->m_Index, c.choice);
        EXPECT_EQ(GraphicsText(page.GetFrameRate()->m_Options[c.choice]), names[c.choice]);
        page.ApplyAndGoBack();
        EXPECT_EQ(application.Get().m_FrameRateLimit, c.limit);
        // The rate was stored before the page opened, so the page itself changed nothing and no
        // restart is asked for, even where the applied limit differs from the stored rate.
        EXPECT_EQ(application.Get().GetExitRequest(), qzapplication::kRun);
        // Lets the registry carry out the return to the hub before the next round opens the page
        // again.
        Step();
    }
}

TEST_F(menu_settings_graphics_Fixture, FrameRateChoicesStoreOffTwoLimitsAndVsync)
{
    // Indexed by choice, in the order off, 240fps, 120fps, vsync on. The setter stores the value
    // at once, so the page needn't be left before the check.
    const int32_t stored[] = {-1, 240, 120, 0};
    menu_settings_graphics page(kGraphicsH, &settings, &window);
    ASSERT_NE(page.GetFrameRate(), nullptr);
    for (int32_t choice = 0; choice < 4; ++choice)
    {
        SCOPED_TRACE(choice);
        page.GetFrameRate()->m_Setter(choice);
        EXPECT_EQ(Stored().graphics_frame_rate, stored[choice]);
    }
}

TEST_F(menu_settings_graphics_Fixture, FrameRateChangeRestartsAndStillGoesBack)
{
    // Stored before opening, so 120 is the rate the page starts from. Choice 0 then stores -1, and
    // that difference is what leads to the restart.
    Store([](qzsettings_sim& values) { values.graphics_frame_rate = 120; });
    menu_settings_graphics& page = Open();
    page.GetFrameRate()->m_Setter(0);
    page.ApplyAndGoBack();
    EXPECT_EQ(application.Get().GetExitRequest(), qzapplication::kRestart);
    EXPECT_EQ(application.Get().m_FrameRateLimit, -1);
    EXPECT_EQ(Requested(), "menu_settings");
}

// Unlike a frame-rate change, which restarts and returns to the hub, these two changes ask for a
// restart while no module is requested and the window is left alone.
TEST_F(menu_settings_graphics_Fixture, ApiOrAntiAliasingChangeRestartsAndStays)
{
    // A Vulkan renderer runs, so that the anti-aliasing row can change alone.
    qztest_nullrenderer vulkan(qzrenderer::kind::vulkan);
    // Declared after the renderer it points to, so it is destroyed before that renderer.
    qztest_currentrenderer vulkanCurrent(&vulkan);
    for (const bool api : {true, false})
    {
        SCOPED_TRACE(api ? "API" : "anti-aliasing");
        // The first round leaves kRestart behind; without this reset the second would pass even if
        // the page asked for nothing.
        application.Get().m_ExitRequest = qzapplication::kRun;
        registry.Clear();
        menu_settings_graphics& page = Open();
        if (api)
        {
            // False selects OpenGL, which differs from the Vulkan renderer that is running.
            page.GetApi()->m_Setter(false);
        }
        else
        {
            page.GetAntiAliasing()->m_Setter(true);
        }
        page.ApplyAndGoBack();
        EXPECT_EQ(application.Get().GetExitRequest(), qzapplication::kRestart);
        EXPECT_EQ(Requested(), "");
        EXPECT_TRUE(window.requests.empty());
    }
}

TEST_F(menu_settings_graphics_Fixture, LeavingWithFullscreenUnchangedAsksNothingOfTheWindow)
{
    window.fullscreen = true;
    StoreFullscreen(1280, 720, 75);
    menu_settings_graphics& page = Open();
    // Entry 2 is 1280x720 at 75 Hz, exactly what is stored. Using the setter is therefore not
    // enough to cause a request; the mode has to differ.
    page.GetResolution()->m_Setter(2); // the same mode again
    page.ApplyAndGoBack();
    EXPECT_EQ(Requested(), "menu_settings");
    EXPECT_TRUE(window.requests.empty());
    EXPECT_EQ(application.Get().GetExitRequest(), qzapplication::kRun);
}

TEST_F(menu_settings_graphics_Fixture, OpenGLDisablesAntiAliasingAndVulkanEnablesItSwitchedOff)
{
    // The anti-aliasing toggle stores 3 for on and 2 for off. Starting from 3 shows that building
    // the page under OpenGL is enough to switch it off in the settings, before a setter is called.
    Store([](qzsettings_sim& values) { values.graphics_quality_msaa = 3; });
    menu_settings_graphics page(kGraphicsH, &settings, &window);
    paint_toggle* toggle = page.GetAntiAliasing();
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(page.GetAntiAliasingLabel(0), nullptr);
    ASSERT_NE(page.GetAntiAliasingLabel(1), nullptr);
    // No Vulkan renderer runs: the page shows OpenGL.
    EXPECT_FALSE(Stored().graphics_use_vulkan);
    EXPECT_EQ(page.GetApi()->m_Value, 0.0f);
    EXPECT_EQ(toggle->m_State, paint_control::kDisabled);
    EXPECT_EQ(page.GetAntiAliasingLabel(0)->m_State, paint_control::kDisabled);
    EXPECT_EQ(page.GetAntiAliasingLabel(1)->m_State, paint_control::kDisabled);
    EXPECT_EQ(toggle->m_Value, 0.0f);
    EXPECT_EQ(Stored().graphics_quality_msaa, 2);

    settings.Save(); // clears the changed mark
    // Choosing Vulkan enables the toggle and both its labels but leaves anti-aliasing off. The 3
    // stored at the start isn't brought back, so it has to be switched on by hand.
    page.GetApi()->m_Setter(true);
    EXPECT_TRUE(Stored().graphics_use_vulkan);
    EXPECT_EQ(toggle->m_State, paint_control::kEnabled);
    EXPECT_EQ(page.GetAntiAliasingLabel(0)->m_State, paint_control::kEnabled);
    EXPECT_EQ(page.GetAntiAliasingLabel(1)->m_State, paint_control::kEnabled);
    EXPECT_EQ(toggle->m_Value, 0.0f);
    EXPECT_EQ(Stored().graphics_quality_msaa, 2);
    toggle->m_Setter(true);
    EXPECT_EQ(Stored().graphics_quality_msaa, 3);
    // Returning to OpenGL disables the row and also takes the stored value from 3 back to 2.
    page.GetApi()->m_Setter(false);
    EXPECT_EQ(toggle->m_State, paint_control::kDisabled);
    EXPECT_EQ(Stored().graphics_quality_msaa, 2);
    // Neither the API nor the anti-aliasing marks the settings changed.
    EXPECT_FALSE(settings.IsChanged());
}

TEST_F(menu_settings_graphics_Fixture, WindowModeWhileVrKeepsTheWindowLeavesFullscreenOn)
{
    struct vr_case
    {
        bool running;
        bool nativeView;
        bool fullscreenAfter;
    };

    // Choosing the window entry leaves window_fullscreen on in just one case: VR is running and
    // its native view isn't drawn on the screen. With the native view shown, or without VR, the
    // setting ends up off.
    const vr_case cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const vr_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "vr " << c.running << " native view " << c.nativeView);
        // Stored anew in each round, since the round before may have left window_fullscreen off.
        StoreFullscreen(1920, 1080, 60);
        Store(
            [&c](qzsettings_sim& values)
            {
                values.vr_running = c.running;
                values.vr_render_native_view_on_screen = c.nativeView;
            });
        menu_settings_graphics page(kGraphicsH, &settings, &window);
        page.GetResolution()->m_Setter(0);
        EXPECT_EQ(Stored().window_fullscreen, c.fullscreenAfter);
    }
}

TEST_F(menu_settings_graphics_Fixture, FullscreenOfTheDesktopsSizeOrNoneCoversTheDesktopWithoutAModeChange)
{
    using kind = qzsyswin_windowmode::kind;

    struct mode_case
    {
        int32_t width;
        int32_t height;
        kind mode;
    };

    // The desktop is 1920x1080. A mode of that size needs no mode change, and one with a zero
    // side, such as 1280x0, has no usable size, so both cover the desktop. Only 1280x720 becomes
    // an exclusive mode, with the stored size, frequency and monitor.
    const mode_case cases[] = {
        {1920, 1080, kind::desktop}, {0, 0, kind::desktop}, {1280, 0, kind::desktop}, {1280, 720, kind::exclusive}};
    for (const mode_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        window.requests.clear();
        registry.Clear();
        menu_settings_graphics& page = Open(); // windowed
        // Has to come after Open, because opening sets window_fullscreen to what the window is
        // doing. It is written directly since the resolution row offers no entry such as 1280x0.
        StoreFullscreen(c.width, c.height, 75);
        page.ApplyAndGoBack();
        EXPECT_EQ(Requested(), "menu_settings");
        // An assertion and not an expectation, because the next line reads the first request.
        ASSERT_EQ(window.requests.size(), 1u);
        const qzsyswin_windowmode& asked = window.requests[0];
        EXPECT_EQ(asked.mode, c.mode);
        if (c.mode == kind::exclusive)
        {
            EXPECT_EQ(asked.width, c.width);
            EXPECT_EQ(asked.height, c.height);
            EXPECT_EQ(asked.frequency, 75);
            EXPECT_EQ(asked.monitor_id, 0);
        }
        Store([](qzsettings_sim& values) { values.window_fullscreen = false; });
    }
}

TEST_F(menu_settings_graphics_Fixture, WindowModeAfterFullscreenAsksForTheWindow)
{
    window.fullscreen = true;
    StoreFullscreen(1920, 1080, 60);
    menu_settings_graphics& page = Open();
    // Entry 1 is the stored 1920x1080 at 60 Hz, so choosing entry 0 is a real change and one
    // request must follow.
    EXPECT_EQ(page.GetResolution()->m_Index, 1);
    page.GetResolution()->m_Setter(0);
    page.ApplyAndGoBack();
    ASSERT_EQ(window.requests.size(), 1u);
    EXPECT_EQ(window.requests[0].mode, qzsyswin_windowmode::kind::windowed);
}

TEST_F(menu_settings_graphics_Fixture, ThePageShowsTheWindowsModeAndLeavingItUnchangedAsksNothing)
{
    struct shown_case
    {
        const char* what;
        bool windowFullscreen;
        bool storedFullscreen;
        std::vector<qzsyswin_displaymode> modes;
        int32_t index;
    };

    // In the first case entry 2 is the mode of the desktop's size. In the second the list is just
    // the window and "Fullscreen mode", hence entry 1. In the third the window's real state wins
    // over the stored one and entry 0 is shown.
    const shown_case cases[] = {
        // A first start without settings runs full screen over the desktop with nothing stored.
        {"full screen, nothing stored", true, false, {GraphicsMode(1280, 720, 75), GraphicsMode(1920, 1080, 60)}, 2},
        // One mode, as a virtual X server lists it: "Fullscreen mode".
        {"full screen, a lone mode", true, false, {GraphicsMode(1920, 1080, 0)}, 1},
        // A full-screen setting the window could not take.
        {"a window, full screen stored", false, true, {GraphicsMode(1920, 1080, 60)}, 0},
    };
    for (const shown_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        window.requests.clear();
        registry.Clear();
        window.fullscreen = c.windowFullscreen;
        window.modes = qzlist<qzsyswin_displaymode, 4>();
        for (const qzsyswin_displaymode& mode : c.modes)
        {
            window.modes.PushBack(mode);
        }
        Store([&c](qzsettings_sim& values) { values.window_fullscreen = c.storedFullscreen; });
        menu_settings_graphics& page = Open();
        EXPECT_EQ(page.GetResolution()->m_Index, c.index);
        // Opening brings the setting in line with the window in both directions: a stored false
        // becomes true in the first two cases, and a stored true becomes false in the third.
        // Leaving then asks for nothing.
        EXPECT_EQ(Stored().window_fullscreen, c.windowFullscreen);
        page.ApplyAndGoBack();
        EXPECT_EQ(Requested(), "menu_settings");
        EXPECT_TRUE(window.requests.empty());
    }
}

TEST_F(menu_settings_graphics_Fixture, WindowModeRoundTripAsksForEachChangeOnceAndShowsItAfterwards)
{
    using kind = qzsyswin_windowmode::kind;
    // The one mode has the desktop's size, so entry 1 reads "Fullscreen mode" and choosing it asks
    // for the desktop kind, not an exclusive mode.
    window.modes = GraphicsModes({GraphicsMode(1920, 1080, 60)});
    window.fullscreen = true; // a first start: nothing stored

    const struct step
    {
        int32_t choose; // -1: leave unchanged
        int32_t shownBefore;
        // The value none stands for a step in which the window must receive no request at all.
        kind asked;
    } steps[] = {{0, 1, kind::windowed}, {-1, 0, kind::none}, {1, 0, kind::desktop}, {-1, 1, kind::none}};

    for (const step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << "choose " << s.choose << " from " << s.shownBefore);
        window.requests.clear();
        registry.Clear();
        menu_settings_graphics& page = Open();
        EXPECT_EQ(page.GetResolution()->m_Index, s.shownBefore);
        if (s.choose >= 0)
        {
            page.GetResolution()->m_Setter(s.choose);
        }
        page.ApplyAndGoBack();
        if (s.asked == kind::none)
        {
            EXPECT_TRUE(window.requests.empty());
            // Nothing was asked, so the window keeps its state for the next step.
            continue;
        }
        ASSERT_EQ(window.requests.size(), 1u);
        EXPECT_EQ(window.requests[0].mode, s.asked);
        // The shell carries the request out.
        window.fullscreen = s.asked != kind::windowed;
    }
}

TEST_F(menu_settings_graphics_Fixture, UnknownDesktopLeavesTheWindowAsItIs)
{
    // One side at 0 makes GetDesktopSize answer false. With a known desktop, 1280x720 would lead
    // to an exclusive request; here the page goes back without asking for anything.
    window.desktop[0] = 0;
    menu_settings_graphics& page = Open();
    StoreFullscreen(1280, 720, 75);
    page.ApplyAndGoBack();
    EXPECT_EQ(Requested(), "menu_settings");
    EXPECT_TRUE(window.requests.empty());
}

TEST_F(menu_settings_graphics_Fixture, RowsShareTheContentAreaLabelsLeftControlsRight)
{
    menu_settings_graphics page(kGraphicsH, &settings, &window);
    // Five rows share the area of height 0.905 * 0.5625 = 0.5090625, so a row is about 0.1018
    // high. The centre of row 0 lies at about 0.4582 and that of row 4 at about 0.0509.
    const float pitch = 0.2f * 0.905f * kGraphicsH;
    std::vector<paint_label*> labels;
    std::vector<paint_control*> options;
    // Walks the root's direct children in tree order. Controls that are neither labels nor
    // focusable go into neither list, so both can be compared with the rows by index.
    for (paint_node* node = page.GetTree().GetRoot()->first_child; node != nullptr; node = node->next)
    {
        if (auto* label = dynamic_cast<paint_label*>(node->data))
        {
            labels.push_back(label);
        }
        else if (node->data->m_Focusable != 0)
        {
            options.push_back(node->data);
        }
    }
    ASSERT_EQ(labels.size(), 6u);
    ASSERT_EQ(options.size(), 5u);
    const char* texts[] = {"Resolution",      "Limit frame rate", "Lens flare effect",
                           "3D graphics API", "High quality",     "anti-aliasing"};
    // The last two labels share row 4, one set 0.0125 above the centre and the other as far below
    // it. That is why there are six labels but five controls.
    const float offsets[] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0125f, -0.0125f};
    const int rows[] = {0, 1, 2, 3, 4, 4};
    for (size_t i = 0; i < labels.size(); ++i)
    {
        SCOPED_TRACE(texts[i]);
        const float centre = 0.905f * kGraphicsH - pitch / 2.0f - float(rows[i]) * pitch;
        EXPECT_EQ(GraphicsText(labels[i]->m_Text), texts[i]);
        EXPECT_FLOAT_EQ(labels[i]->m_X0, 0.125f);
        EXPECT_NEAR(labels[i]->m_Y0, centre + offsets[i], 1e-6f);
        EXPECT_EQ(labels[i]->m_Alignment, 16u);
    }
    for (size_t row = 0; row < options.size(); ++row)
    {
        SCOPED_TRACE(row);
        const float centre = 0.905f * kGraphicsH - pitch / 2.0f - float(row) * pitch;
        // From 0.425 a width of 0.45 reaches 0.875, which leaves the same margin of 0.125 on the
        // right as the labels have on the left. Half the height of 0.05 is the 0.025 taken off the
        // centre.
        EXPECT_FLOAT_EQ(options[row]->m_X0, 0.425f);
        EXPECT_NEAR(options[row]->m_Y0, centre - 0.025f, 1e-6f);
        EXPECT_FLOAT_EQ(options[row]->m_Width, 0.45f);
        EXPECT_FLOAT_EQ(options[row]->m_Height, 0.05f);
    }
    EXPECT_EQ(page.GetTree().GetFocus(), page.GetResolution());
    EXPECT_EQ(GraphicsText(page.GetTitle()), "Graphics settings");
    EXPECT_NE(page.GetBackButton(), nullptr);
}

TEST_F(menu_settings_graphics_Fixture, LeavingSavesTheSettings)
{
    const std::filesystem::path base = configFolder.GetPath() / "base.mcf";
    {
        // The inner scope ends the page's life before the second check. Building the page writes
        // no file; destroying it does.
        menu_settings_graphics page(kGraphicsH, &settings, &window);
        EXPECT_FALSE(std::filesystem::exists(base));
    }
    EXPECT_TRUE(std::filesystem::exists(base));
}

TEST(menu_settings_graphics, TextsCarryTheirSourceFileAndContext)
{
    std::set<std::string> keys;
    // The list holds texts from other source files too, so only those naming this page's file are
    // kept. No page is opened, as the texts are registered without one.
    for (const qzlocalizedtext* text : qzlocalizedtext::GetList())
    {
        if (GraphicsText(text->GetSourceFile()) == "menu_settings_graphics.cpp")
        {
            EXPECT_EQ(GraphicsText(text->GetContext()), "menu_settings_graphics");
            keys.insert(GraphicsText(text->GetKey()));
        }
    }
    for (const char* key : {"TextGraphicsSettingsTitle",
                            "TextGraphicsResolution",
                            "TextGraphicsWindowMode",
                            "TextFullscreenMode",
                            "TextGraphicsLimitFrameRate",
                            "TextGraphicsFrameRateUnlimited",
                            "TextGraphicsFrameRate240",
                            "TextGraphicsFrameRate120",
                            "TextGraphicsVSYNCOn",
                            "TextGraphicsLensFlare",
                            "TextGraphicsRenderer",
                            "TextGraphicsRendererOpenGL",
                            "TextGraphicsRendererVulkan",
                            "TextGraphicsAntiAliasing1",
                            "TextGraphicsAntiAliasing2",
                            "TextOff",
                            "TextOn",
                            "TextAskTitle",
                            "TextAskMessageEnd",
                            "TextGraphicsContentScaleFactor100",
                            "TextGraphicsFPS2",
                            "TextGraphicsMacRendererMetal",
                            "TextGeneralControlsGUITransparency2"})
    {
        // A set holds a key at most once, so a count of 0 means that the text is missing or
        // registered under another file.
        EXPECT_EQ(keys.count(key), 1u) << key;
    }
}
