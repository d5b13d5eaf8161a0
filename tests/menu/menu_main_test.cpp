/*
 * Tests the main menu and the exit question it opens. Layout, headset and fade tests build the
 * menu directly and read its controls, while the navigation tests register it in a module registry
 * and drive it with posted keys and taps. Input and screen changes wait in the registry until the
 * next run, so those tests post, step and then look at the current name, the back stack and the
 * application's exit request. The fixture supplies the global painter, a test application and
 * settings in a temporary folder, all of which must outlive the menus.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "menu/menu_common_yes_no.h"
#include "menu/menu_main.h"
#include "menu/menu_painter.h"
#include "menu/paint_button.h"
#include "menu/paint_control.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_image.h"
#include "menu/paint_label.h"
#include "menu/paint_testing.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_vertex.h"
#include "shell/module_config.h"
#include "shell/qzapplication.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/qzsettings_sim.h"
#include "support/qztest_application.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kWideH = 0.5625f; // 800 x 450

std::string Text(const qzstring* text)
{
    // A missing text becomes a readable marker, so a comparison fails with a message instead of
    // dereferencing null.
    if (text == nullptr)
    {
        return "(none)";
    }
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(*text);
    return std::string(bytes.GetData(), bytes.GetLength());
}

// Collects the root's direct children of one type in sibling order. The tests index the result:
// with no headset button, 0 to 3 are the left column from Settings down to Exit, 4 is Start and 5
// is Key shortcuts. The pointers are borrowed from the screen and must not be used after it is
// gone.
template <typename T> std::vector<T*> ControlsOf(menu_screen& screen)
{
    std::vector<T*> out;
    for (paint_node* node = screen.GetTree().GetRoot()->first_child; node != nullptr; node = node->next)
    {
        if (auto* control = dynamic_cast<T*>(node->data))
        {
            out.push_back(control);
        }
    }
    return out;
}

// The main menu's layout numbers, recomputed from H.
struct menu_layout
{
    // Each initialiser may use the members declared before it, so the order m, t, o, u has to
    // stay: o needs m, and u needs both. For h = 1 this gives m = 0.07, t = 0.35, o = (1 - 0.05 -
    // 0.0625 - 0.42) * 2 / 11 = 0.085 and u = 0.155.
    explicit menu_layout(float h)
        : m(0.07f * std::sqrt(h))
        , t(0.35f * std::sqrt(h))
        , o((h - 0.05f * h - 0.0625f - 6.0f * m) * 2.0f / 11.0f)
        , u(o + m)
    {
    }

    float m, t, o, u;
};

// The shell's painter and application are the fixture's while a test runs; the settings live in a temporary
// folder.
class menu_main_Fixture : public paint_drawfixture
{
protected:
    menu_main_Fixture() { menu_painter = painter.get(); }

    // Runs ahead of the base class's cleanup, so the global does not outlast the painter it points
    // to.
    ~menu_main_Fixture() override { menu_painter = nullptr; }

    // Call this before building a menu, since the tests expect the headset button or hint to be
    // settled once the constructor returns.
    void SetVrRunning(bool running)
    {
        settings.Write([running](qzsettings_sim& values) { values.vr_running = running; });
    }

    // Registers the main menu (its newest instance in latest) and plain screens for the names it opens.
    void RegisterScreens(qzprogrammodule_registry& registry)
    {
        registry.RegisterModule("menu_main",
                                [this, &registry]
                                {
                                    // The aspect is read when the registry calls the factory, so
                                    // it is the one passed to the run that makes the menu. The
                                    // empty headset query keeps the headset button out, which
                                    // leaves six buttons with fixed indices.
                                    latest = new menu_main(registry.GetEffectiveAspect(), &settings, qzstring("Space"),
                                                           menu_main::headset_query());
                                    ++menusMade;
                                    return latest;
                                });
        // The exit question's name is not in this list. The tests expect the menu to open it
        // without the fixture registering it.
        for (const char* name : {"sim", "menu_settings", "menu_support", "menu_update", "menu_keys"})
        {
            registry.RegisterModule(qzstring_view::FromCString(name), [] { return new qzprogrammodule(); });
        }
    }

    // One step handles the posted input, carries out the screen change it asks for and gives the
    // new screen its first frame.
    static void Step(qzprogrammodule_registry& registry, double time = 0.0, double frameTime = 0.016)
    {
        registry.Run(time, frameTime, 800, 450, kWideH);
    }

    // A tap at the middle of a control, in window fractions as the shell posts it.
    static void Tap(qzprogrammodule_registry& registry, const paint_control& control, double time)
    {
        // For Start at H = 0.5625, the middle is x = 0.7175 + 0.13125 = 0.84875 and y = 0.445625 +
        // 0.02625 = 0.471875. Divided by H, that y becomes about 0.839 of the window's height. The
        // press and release are only queued here, and nothing reacts until the next step.
        const double x = control.m_X0 + control.m_Width / 2.0;
        const double y = (control.m_Y0 + control.m_Height / 2.0) / kWideH;
        registry.PostPointerPress(time, 0, 0, x, y, 0.004);
        registry.PostPointerRelease(time + 0.05, 0, 0, x, y, 0.0, 0.0, 0.004);
    }

    qztest_application application;
    // Must be declared before the settings, whose initialiser asks it for the path. Members are
    // destroyed in reverse order, so the settings also go before the folder does.
    qztest_tempfolder configFolder{"menu_main_config"};
    module_config settings{qzstring::ConstructFromChars(4096, (configFolder.GetPath().string() + "/").c_str()),
                           "base.mcf"};
    // Use it only while the menu is the current screen, because it is not reset when the registry
    // leaves that menu.
    menu_main* latest = nullptr;
    // Menus the factory made: a new one is told by the count, since the allocator may hand a freed menu's address
    // to the next.
    int menusMade = 0;
};
} // namespace

TEST_F(menu_main_Fixture, ButtonsAndPicturesSitWhereHPutsThem)
{
    // A square screen and a very wide one. The wide one is the tight case: its gap o shrinks to
    // about 0.011, against 0.085 on the square screen.
    for (const float h : {1.0f, 0.41666666f})
    {
        SCOPED_TRACE(h);
        const menu_layout l(h);
        menu_main menu(h, &settings, qzstring("Space"));

        const std::vector<paint_image*> images = ControlsOf<paint_image>(menu);
        ASSERT_EQ(images.size(), 3u);
        // Each row is x, y, width and height, with y measured up from the bottom. The second
        // picture ends at h - 0.1625 + 0.125 = h - 0.0375, so its gap to the top equals its gap to
        // the left edge. The third keeps 0.01 to both edges in the same way.
        const float places[3][4] = {
            {0.0f, 0.0f, 1.0f, 1.0f}, {0.0375f, h - 0.1625f, 0.5f, 0.125f}, {0.01f, h - 0.03f, 0.08f, 0.02f}};
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(images[i]->m_X0, places[i][0], 1e-6f) << i;
            EXPECT_NEAR(images[i]->m_Y0, places[i][1], 1e-6f) << i;
            EXPECT_NEAR(images[i]->m_Width, places[i][2], 1e-6f) << i;
            EXPECT_NEAR(images[i]->m_Height, places[i][3], 1e-6f) << i;
        }
        // The background's texels stay square: half the texture across the width.
        EXPECT_NEAR(images[0]->m_SpanU, 0.5f / h, 1e-6f);
        EXPECT_NEAR(images[0]->m_SpanV, 0.5f / h, 1e-6f);

        struct button_place
        {
            const char* text;
            float x, y;
        };

        // Listed in the order the menu adds its buttons, which the comparison below relies on. The
        // left column climbs by u from m / 2, for h = 1 at 0.035, 0.19, 0.345 and 0.5. The right
        // column is placed by its right edge, 0.98, so its x depends on the width t.
        const button_place expected[] = {
            {"Settings", 0.02f, 3.0f * l.u + l.m / 2.0f},
            {"About", 0.02f, 2.0f * l.u + l.m / 2.0f},
            {"Check for update", 0.02f, l.u + l.m / 2.0f},
            {"Exit", 0.02f, l.m / 2.0f},
            {"Start", 0.98f - l.t, 3.0f * l.u + 2.5f * l.m + 2.5f * l.o},
            {"Key shortcuts", 0.98f - l.t, l.m / 2.0f},
        };
        const std::vector<paint_button*> buttons = ControlsOf<paint_button>(menu);
        ASSERT_EQ(buttons.size(), std::size(expected));
        for (size_t i = 0; i < buttons.size(); ++i)
        {
            SCOPED_TRACE(expected[i].text);
            EXPECT_EQ(Text(buttons[i]->GetText()), expected[i].text);
            EXPECT_NEAR(buttons[i]->m_X0, expected[i].x, 1e-6f);
            EXPECT_NEAR(buttons[i]->m_Y0, expected[i].y, 1e-6f);
            EXPECT_NEAR(buttons[i]->m_Width, l.t, 1e-6f);
            EXPECT_NEAR(buttons[i]->m_Height, l.m, 1e-6f);
            EXPECT_EQ(buttons[i]->m_TextSize, 0.025f);
            EXPECT_EQ(buttons[i]->m_Alignment, 16u);
        }
        // The left column stays under the logo, Start inside the screen.
        EXPECT_LT(expected[0].y + l.m, h - 0.1625f);
        // Start's top edge works out to 0.95 h - 0.0625 + m / 2, which is 0.9225 for h = 1.
        EXPECT_LE(expected[4].y + l.m, h);
        EXPECT_EQ(menu.GetTree().GetFocus(), menu.GetStartButton());
        EXPECT_EQ(menu.GetStartButton(), buttons[4]);
    }
}

TEST_F(menu_main_Fixture, HeadsetButtonOnlyWithAHeadsetAndTheHintOnlyWhileVrRuns)
{
    struct headset_case
    {
        const char* name;
        bool present;
        bool running;
        bool button;
        bool hint;
    };

    // The running flag decides first: when it is set the hint appears and the button does not,
    // whether or not a headset is present. The headset matters only in the rows where VR is off.
    const headset_case cases[] = {
        {"no headset, VR off", false, false, false, false},
        {"headset, VR off", true, false, true, false},
        {"headset, VR running", true, true, false, true},
        {"no headset, VR running", false, true, false, true},
    };
    for (const headset_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetVrRunning(c.running);
        int asked = 0;
        // The query counts its calls, so the test can tell a skipped question from one that was
        // answered with no.
        menu_main menu(kWideH, &settings, qzstring("Space"),
                       [&asked, &c]
                       {
                           ++asked;
                           return c.present;
                       });
        EXPECT_EQ(menu.GetHeadsetButton() != nullptr, c.button);
        EXPECT_EQ(menu.GetHeadsetHint() != nullptr, c.hint);
        EXPECT_EQ(ControlsOf<paint_button>(menu).size(), c.button ? 7u : 6u);
        EXPECT_EQ(ControlsOf<paint_label>(menu).size(), c.hint ? 1u : 0u);
        // While VR runs the headset is not asked about.
        EXPECT_EQ(asked, c.running ? 0 : 1);
        // These checks run only in the row that has the button. A wrongly missing button has
        // already failed the comparison with the table above.
        if (const paint_button* button = menu.GetHeadsetButton())
        {
            const menu_layout l(kWideH);
            EXPECT_EQ(Text(button->GetText()), "Restart in VR Mode");
            EXPECT_NEAR(button->m_X0, 0.5f - l.t / 2.0f, 1e-6f);
            EXPECT_NEAR(button->m_Y0, l.m / 2.0f, 1e-6f);
            EXPECT_NEAR(button->m_Width, l.t, 1e-6f);
            // Four fifths of a normal button's height, 0.042 here, with the text reduced from
            // 0.025 to 0.0175. The lower edge stays level with Exit.
            EXPECT_NEAR(button->m_Height, 0.8f * l.m, 1e-6f);
            EXPECT_NEAR(button->m_TextSize, 0.0175f, 1e-7f);
        }
        if (const paint_label* hint = menu.GetHeadsetHint())
        {
            EXPECT_EQ(Text(hint->GetText()), "VR mode is active. Press 'Space'to center your view.");
            EXPECT_FLOAT_EQ(hint->m_X0, 0.5f);
            EXPECT_FLOAT_EQ(hint->m_Y0, kWideH - 0.025f);
            EXPECT_EQ(hint->m_Alignment, 17u);
            // Red and blue add up to 0, and green and alpha to 2, so with channels from 0 to 1 the
            // hint is opaque green.
            EXPECT_EQ(hint->m_Color[0] + hint->m_Color[2], 0.0f);
            EXPECT_EQ(hint->m_Color[1] + hint->m_Color[3], 2.0f);
        }
    }
    // No settings at all count as VR off.
    menu_main bare(kWideH, nullptr, qzstring("Space"), [] { return true; });
    EXPECT_NE(bare.GetHeadsetButton(), nullptr);
}

TEST_F(menu_main_Fixture, FadeGrowsAQuarterSecondAtMostOneThirtiethASecondAFrame)
{
    // The fade rises by 4 per second, and a frame counts for at most 1/30 of a second. The frame
    // of a whole second below therefore adds 4/30, about 0.133, and not 4. A slow first frame
    // cannot make the menu jump to fully visible.
    menu_main menu(kWideH, &settings, qzstring("Space"));
    EXPECT_EQ(menu.GetFade(), 0.0f);
    // The first frame draws fully transparent.
    menu.Frame(paint_MenuFrame(1.0));
    bool anyVisible = false;
    // The current batch's first vertex plus its count is the end of what has been written, so the
    // loop covers the vertices of the whole frame. Any alpha above 0 would mean the menu was drawn
    // with the fade already raised.
    for (uint32_t i = 0; i < painter->GetBatchFirstVertex() + painter->GetBatchVertexCount(); ++i)
    {
        anyVisible = anyVisible || std::bit_cast<qzpaint_vertex>(painter->GetVertexBuffer().data[i]).color[3] > 0;
    }
    EXPECT_FALSE(anyVisible);
    EXPECT_NEAR(menu.GetFade(), 4.0f / 30.0f, 1e-6f);
    // The menu dims its drawing through the painter's shared alpha and has to put it back, or
    // whatever is drawn next would be faded too.
    EXPECT_EQ(painter->GetGlobalAlpha(), 1.0f);
    // Takes back the frame's vertices, so the repeated frames below do not pile up in the buffers.
    painter->RewindBuffers();
    // A negative, zero or NaN frame time must leave the fade where it was. A NaN that got into the
    // sum would stay there for good.
    for (const double stalled : {-0.5, 0.0, std::nan("")})
    {
        menu.Frame(paint_MenuFrame(stalled));
        painter->RewindBuffers();
        EXPECT_NEAR(menu.GetFade(), 4.0f / 30.0f, 1e-6f) << stalled;
    }
    // Each 0.05 is cut to 1/30, so the fade gains 4/30 a frame. The seventh of these frames would
    // take it to 32/30, and the exact comparison with 1 shows that it stops there.
    for (int i = 0; i < 10; ++i)
    {
        menu.Frame(paint_MenuFrame(0.05));
        painter->RewindBuffers();
    }
    EXPECT_EQ(menu.GetFade(), 1.0f);
}

TEST_F(menu_main_Fixture, ButtonsOpenTheirScreensOnceAndReturnFlies)
{
    {
        // Return on entry: the focus is on Start.
        qzprogrammodule_registry registry;
        RegisterScreens(registry);
        registry.Request("menu_main");
        Step(registry);
        registry.PostEnter();
        registry.PostEnter(); // again before the switch
        Step(registry);
        EXPECT_EQ(registry.GetCurrentName(), qzstring_u8("sim"));
        // Two Returns before the switch ask for the same screen, and the menu is stacked just
        // once. The first request itself put nothing on the stack.
        ASSERT_EQ(registry.GetBackStack().GetCount(), 1u);
        EXPECT_EQ(registry.GetBackStack()[0], qzstring_u8("menu_main"));
    }
    {
        // Settings, then About before the switch: About wins and the menu is stacked twice.
        qzprogrammodule_registry registry;
        RegisterScreens(registry);
        registry.Request("menu_main");
        Step(registry);
        // Both taps are queued before the next step, so these pointers are still good when their
        // positions are read.
        const std::vector<paint_button*> buttons = ControlsOf<paint_button>(*latest);
        Tap(registry, *buttons[0], 1.0);
        Tap(registry, *buttons[1], 2.0);
        Step(registry, 2.1);
        EXPECT_EQ(registry.GetCurrentName(), qzstring_u8("menu_support"));
        ASSERT_EQ(registry.GetBackStack().GetCount(), 2u);
        EXPECT_EQ(registry.GetBackStack()[1], qzstring_u8("menu_main"));
        // Takes the upper of the two menu entries, so going back from About leads to the menu and
        // not to Settings.
        registry.GoBack();
        Step(registry, 2.2);
        EXPECT_EQ(registry.GetCurrentName(), qzstring_u8("menu_main"));
    }
    {
        // Each button to its screen.
        const char* opened[] = {"menu_settings",           "menu_support", "menu_update",
                                "menu_common_yes_no_exit", "sim",          "menu_keys"};
        // The names above follow the order of the buttons, so one index serves both. A fresh
        // registry for each name starts with an empty back stack, and the second tap must not add
        // another entry.
        for (size_t i = 0; i < std::size(opened); ++i)
        {
            SCOPED_TRACE(opened[i]);
            qzprogrammodule_registry registry;
            RegisterScreens(registry);
            registry.Request("menu_main");
            Step(registry);
            Tap(registry, *ControlsOf<paint_button>(*latest)[i], 1.0);
            Tap(registry, *ControlsOf<paint_button>(*latest)[i], 2.0);
            Step(registry, 2.1);
            EXPECT_EQ(registry.GetCurrentName(), qzstring_u8::ConstructFromCString(opened[i]));
            EXPECT_EQ(registry.GetBackStack().GetCount(), 1u);
        }
    }
}

TEST_F(menu_main_Fixture, EscapeAsksBeforeLeavingAndNoBuildsANewMenu)
{
    qzprogrammodule_registry registry;
    RegisterScreens(registry);
    registry.Request("menu_main");
    Step(registry);
    // A long frame lifts the first menu's fade well above that of a menu with one normal frame, so
    // a reused menu would be noticed below.
    Step(registry, 0.1, 1.0);
    const menu_main* first = latest;
    EXPECT_GT(first->GetFade(), 0.0f);

    for (const bool byEscape : {true, false})
    {
        SCOPED_TRACE(byEscape ? "Escape on the question" : "No");
        // Taken before the question opens. Exactly one more menu by the end shows that going back
        // called the factory again.
        const int before = menusMade;
        registry.PostEscape();
        Step(registry, 1.0);
        ASSERT_EQ(registry.GetCurrentName(), qzstring_u8("menu_common_yes_no_exit"));
        auto* dialog = dynamic_cast<menu_common_yes_no*>(registry.GetCurrent());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(&dialog->GetTitle()), "Exit rcsim?");
        EXPECT_GT(registry.GetEffectiveAspect(), 0.0f);
        if (byEscape)
        {
            registry.PostEscape();
        }
        else
        {
            // Yes has the focus when the question opens, so Right moves to No before Return
            // answers it.
            registry.PostRight();
            registry.PostEnter();
        }
        Step(registry, 1.1);
        ASSERT_EQ(registry.GetCurrentName(), qzstring_u8("menu_main"));
        // A new menu, one frame into its fade.
        EXPECT_EQ(menusMade, before + 1);
        // The frame of 0.016 is below the cap of 1/30 and counts in full: 4 * 0.016 = 0.064.
        EXPECT_NEAR(latest->GetFade(), 4.0f * 0.016f, 1e-6f);
        EXPECT_EQ(registry.GetBackStack().GetCount(), 0u);
        EXPECT_EQ(application.Get().GetExitRequest(), qzapplication::kRun);
    }
}

TEST_F(menu_main_Fixture, ExitQuestionFollowsTheCrashCount)
{
    struct crash_case
    {
        uint64_t crashes;
        std::vector<std::string> lines;
        const char* yes;
        const char* no;
    };

    // The rows test both sides of the limits at 10, 25 and 50, with 0 and 1 as cases of their own.
    // The last row is the largest 64-bit value, which must be printed unsigned and still land in
    // the highest group.
    const crash_case cases[] = {
        {0,
         {"Wow, you haven't crashed an airplane or helicopter at all, I am proud of you!", "You deserve a break."},
         "Thank you!",
         "No, flying is too much fun"},
        {1,
         {"Very good job, you just had a single crash!", "It's all right to make a break."},
         "Thank you",
         "Let me practice some more"},
        {2,
         {"You have crashed 2 times.", "You did a very good job, you deserve a break."},
         "Good idea!",
         "I want to practice more"},
        {7,
         {"You have crashed 7 times.", "You did a very good job, you deserve a break."},
         "Good idea!",
         "I want to practice more"},
        {9,
         {"You have crashed 9 times.", "You did a very good job, you deserve a break."},
         "Good idea!",
         "I want to practice more"},
        {10,
         {"You have crashed 10 times.", "You did a nice job, you deserve a break."},
         "Good idea!",
         "I want to practice more"},
        {24,
         {"You have crashed 24 times.", "You did a nice job, you deserve a break."},
         "Good idea!",
         "I want to practice more"},
        {25,
         {"You have crashed 25 times.", "Not really good, but acceptable."},
         "I need a break",
         "Let me practice some more"},
        {49,
         {"You have crashed 49 times.", "Not really good, but acceptable."},
         "I need a break",
         "Let me practice some more"},
        {50,
         {"You have crashed 50 times.", "Hmm, maybe you had a bad day? I recommend you keep practicing some more!"},
         "Please, give me a break",
         "Good idea"},
        {18446744073709551615u,
         {"You have crashed 18446744073709551615 times.",
          "Hmm, maybe you had a bad day? I recommend you keep practicing some more!"},
         "Please, give me a break",
         "Good idea"},
    };
    qzprogrammodule_registry registry;
    // Gives the registry its aspect before any dialog is made, since the label heights below are
    // checked against that value.
    registry.Run(0.0, 0.016, 800, 450, kWideH);
    for (const crash_case& c : cases)
    {
        SCOPED_TRACE(c.crashes);
        // No registry holds a dialog made this way, so the test owns it and frees it after each
        // case. The cast pointer below only borrows it.
        std::unique_ptr<qzprogrammodule> made(menu_main::CreateExitDialog(registry, c.crashes));
        auto* dialog = dynamic_cast<menu_common_yes_no*>(made.get());
        ASSERT_NE(dialog, nullptr);
        std::vector<std::string> lines;
        for (const paint_label* label : ControlsOf<paint_label>(*dialog))
        {
            lines.push_back(Text(label->GetText()));
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(Text(dialog->GetYesButton()->GetText()), c.yes);
        EXPECT_EQ(Text(dialog->GetNoButton()->GetText()), c.no);
        // Two or more crashes: three lines with an empty middle one, which takes no room.
        const std::vector<paint_label*> labels = ControlsOf<paint_label>(*dialog);
        // Two lines start 0.03 above the middle, at 0.31125, and three lines start 0.045 above it,
        // at 0.32625. The second label follows 0.03 lower in both cases because the empty line
        // adds no step.
        const float top = (c.crashes >= 2 ? 3.0f : 2.0f) * 0.5f * 0.03f + kWideH / 2.0f;
        EXPECT_NEAR(labels[0]->m_Y0, top, 1e-6f);
        EXPECT_NEAR(labels[1]->m_Y0, top - 0.03f, 1e-6f);
    }
}

TEST_F(menu_main_Fixture, YesQuitsOverARestartAndTheHeadsetNeverLowersAQuit)
{
    qzprogrammodule_registry registry;
    RegisterScreens(registry);
    registry.Request("menu_main");
    Step(registry);

    // Asks for a restart first, so the quit that follows has something to replace. The same call
    // after the quit must change nothing.
    menu_main::RestartInVr();
    EXPECT_EQ(application.Get().GetExitRequest(), qzapplication::kRestart);
    EXPECT_EQ(application.Get().m_RestartOptions, qzstring_u8("-oculusvr"));

    latest->OpenExitDialog();
    Step(registry);
    ASSERT_EQ(registry.GetCurrentName(), qzstring_u8("menu_common_yes_no_exit"));
    ASSERT_EQ(registry.GetBackStack().GetCount(), 1u);
    registry.PostEnter(); // Yes has the focus
    Step(registry);
    // A second step lets a screen change still waiting from the answer take place, so the name
    // checked below is the final one.
    Step(registry);
    EXPECT_EQ(application.Get().GetExitRequest(), qzapplication::kQuit);
    // The menu's entry is gone, so going back opened nothing: the question stays until the program ends.
    EXPECT_EQ(registry.GetBackStack().GetCount(), 0u);
    EXPECT_EQ(registry.GetCurrentName(), qzstring_u8("menu_common_yes_no_exit"));

    menu_main::RestartInVr();
    EXPECT_EQ(application.Get().GetExitRequest(), qzapplication::kQuit);
    menu_main::OnExitAnswer(registry, true); // an empty stack and a quit already asked for stay so
    EXPECT_EQ(application.Get().GetExitRequest(), qzapplication::kQuit);
}

TEST_F(menu_main_Fixture, YesWithAnOlderScreenStackedGoesBackToIt)
{
    qzprogrammodule_registry registry;
    RegisterScreens(registry);
    registry.Request("sim");
    Step(registry);
    registry.Open("menu_main");
    Step(registry);
    // Calling OnBack directly opens the question, as Escape does elsewhere. The stack then holds
    // "sim" below "menu_main".
    latest->OnBack();
    Step(registry);
    ASSERT_EQ(registry.GetBackStack().GetCount(), 2u);
    // Yes drops the menu's own entry and then goes back, which takes "sim" and empties the stack.
    // Without the drop, the answer would lead to the menu again. The quit request does not stop
    // this screen change.
    registry.PostEnter();
    Step(registry);
    EXPECT_EQ(application.Get().GetExitRequest(), qzapplication::kQuit);
    EXPECT_EQ(registry.GetCurrentName(), qzstring_u8("sim"));
    EXPECT_EQ(registry.GetBackStack().GetCount(), 0u);
}
