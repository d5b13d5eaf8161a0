/*
 * Builds menu screens and checks their title bar, back arrow, background picture, focus keys and
 * test log lines. Some cases call a screen's Frame and pointer methods directly; others register a
 * factory with a module registry, post input and call Run, so the input takes the registry's route
 * to the screen. Helper controls count taps and record where the painter's matrix put them, and
 * the log is parsed back into rectangles to compare with those corners. Controls and painter share
 * units in which the screen is 1 wide with y up, while logged rectangles are window pixels with y
 * down.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"
#include "menu/menu_painter.h"
#include "menu/menu_screen.h"
#include "menu/paint_backbutton.h"
#include "menu/paint_control.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_event.h"
#include "menu/paint_image.h"
#include "menu/paint_label.h"
#include "menu/paint_testing.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_vertex.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

// A control that can be tapped and keeps where the painter put its corners, in painter units. Outside the
// anonymous namespace so the test switch's line names it plainly.
class menu_screen_testcontrol : public paint_control
{
public:
    menu_screen_testcontrol(float x, float y, float width, float height)
        : paint_control(x, y, width, height)
    {
        SetHandler(paint_event::Tap,
                   [this](const void*, const void*)
                   {
                       ++taps;
                       return true;
                   });
    }

    // Draws nothing: it applies the painter's current matrix to the control's own corners, so a
    // test learns where the control really lands, parent offsets included.
    void Draw(qzpaint& painter, bool) override
    {
        // The matrix is read by columns: m[0], m[1] scale x, m[3], m[4] scale y, and m[6], m[7]
        // shift. With a plain shift of (0.1, 0.1), a corner at (0.05, 0.05) is recorded as (0.15,
        // 0.15).
        const float* m = painter.GetState().matrix.m;
        low[0] = m[0] * m_X0 + m[3] * m_Y0 + m[6];
        low[1] = m[1] * m_X0 + m[4] * m_Y0 + m[7];
        // Just two opposite corners are kept, which describe the whole rectangle as long as the
        // matrix does not rotate it.
        high[0] = m[0] * (m_X0 + m_Width) + m[3] * (m_Y0 + m_Height) + m[6];
        high[1] = m[1] * (m_X0 + m_Width) + m[4] * (m_Y0 + m_Height) + m[7];
    }

    int taps = 0;
    // Both corners stay zero until the first Draw, so a frame must have run before a test compares
    // them.
    float low[2] = {};
    float high[2] = {};
};

namespace
{
constexpr float kMenuH = 0.5625f; // 800 x 450

// The painter's vertices since the fixture began it.
std::vector<qzpaint_vertex> MenuVertices(const qzpaint& painter)
{
    std::vector<qzpaint_vertex> out;
    // The first vertex of the open batch is also the count of vertices in the batches already
    // closed. After a frame the open batch is empty, so without that term nothing would be
    // returned.
    for (uint32_t i = 0; i < painter.GetBatchFirstVertex() + painter.GetBatchVertexCount(); ++i)
    {
        out.push_back(std::bit_cast<qzpaint_vertex>(painter.GetVertexBuffer().data[i]));
    }
    return out;
}

// The shell's painter is the fixture's while a test runs.
class menu_screen_Draw : public paint_drawfixture
{
protected:
    // Screens that are to draw must be built after this, while the global points at a live
    // painter.
    menu_screen_Draw() { menu_painter = painter.get(); }

    // Runs before the base class destroys the painter, so the global is not left pointing at a
    // dead one.
    ~menu_screen_Draw() override { menu_painter = nullptr; }
};

// A screen with a nested control, a label, a hidden control and one that neither takes input nor shows text.
class menu_screen_testscreen : public menu_screen
{
public:
    explicit menu_screen_testscreen(float height)
        : menu_screen(height, qzstring("Test"), true, true)
    {
        // The group has no tap handler and no text, so it gets no log line itself although the
        // button inside it does.
        auto* group = new paint_control(0.1f, 0.1f, 0.6f, 0.3f);
        group->m_Xc = 0.02f;
        group->m_Yc = 0.01f;
        // Append returns the new node, which is the parent for the button below. Controls appended
        // without a node go straight under the root.
        paint_node* node = GetTree().Append(group);
        button = new menu_screen_testcontrol(0.05f, 0.05f, 0.2f, 0.06f);
        GetTree().Append(button, node);
        label = new paint_label(0.35f, qzstring("Hel'lo"));
        // The apostrophe is there because the log puts the text between single quotes; left in, it
        // would end the text early for the parser.
        label->SetPosition(0.5f, 0.35f);
        GetTree().Append(label);
        auto* hidden = new menu_screen_testcontrol(0.5f, 0.1f, 0.1f, 0.1f);
        // This control has a tap handler like the button, so being hidden is the one thing that
        // keeps it out of the log.
        hidden->m_State = paint_control::kHidden;
        GetTree().Append(hidden);
        GetTree().Append(new paint_control(0.0f, 0.0f, 0.2f, 0.2f));
    }

    menu_screen_testcontrol* button = nullptr;
    paint_label* label = nullptr;
};

// One "test control" line.
struct logged_control
{
    std::string type;
    std::string text;
    // Left, top, width and height in window pixels, with top counted from the window's upper edge.
    int rect[4] = {};
};

// Collects the control lines of one screen in the order they were logged. The screen's name goes
// into the pattern as it is, so it must hold no characters special to a regular expression.
std::vector<logged_control> ParseControls(const std::string& log, const std::string& screen)
{
    // Left and top may be negative but width and height may not; a line with a negative size fails
    // to match and shows up as a missing control.
    const std::regex line("test control screen=" + screen +
                          " index=(\\d+) type=(\\S+) text='([^']*)' rect=(-?\\d+) (-?\\d+) (\\d+) (\\d+)\n");
    std::vector<logged_control> out;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& m = *it;
        // Indices must run 0, 1, 2 without a gap. A log holding two listings of the same screen
        // would fail here, as the second starts again from 0.
        EXPECT_EQ(std::stoul(m[1].str()), out.size());
        logged_control control;
        control.type = m[2].str();
        control.text = m[3].str();
        for (int i = 0; i < 4; ++i)
        {
            control.rect[i] = std::stoi(m[4 + i].str());
        }
        out.push_back(control);
    }
    return out;
}

// Window pixels, y down, of a rectangle in painter units of the frame's viewport.
void ExpectPainterRect(const logged_control& logged, const qzprogrammodule_frame& frame, float x0, float y0, float x1,
                       float y1)
{
    // The viewport is 1 unit wide and aspect units high, so y is divided by aspect to give a share
    // of the height. In an 800 x 450 frame filling its window, y = 0.28125 is 0.28125 / 0.5625 =
    // 0.5, or 225 pixels up.
    const double aspect = double(frame.height) / frame.width;
    const double left = frame.x + x0 * frame.width;
    const double right = frame.x + x1 * frame.width;
    // The upper edge comes from y1, the larger y, because the window's pixels count downwards.
    const double top = frame.screen_height - (frame.y + y1 / aspect * frame.height);
    const double bottom = frame.screen_height - (frame.y + y0 / aspect * frame.height);
    EXPECT_NEAR(logged.rect[0], left, 1.0);
    EXPECT_NEAR(logged.rect[1], top, 1.0);
    // Right and bottom are compared as edges rather than as sizes, so each edge is held to within
    // one pixel of its own place.
    EXPECT_NEAR(logged.rect[0] + logged.rect[2], right, 1.0);
    EXPECT_NEAR(logged.rect[1] + logged.rect[3], bottom, 1.0);
}

// Looks at the root's direct children only; an arrow nested in a group would not be counted.
int CountBackButtons(const paint_control_tree& tree)
{
    int count = 0;
    for (const paint_node* node = tree.GetRoot()->first_child; node != nullptr; node = node->next)
    {
        count += dynamic_cast<const paint_backbutton*>(node->data) != nullptr ? 1 : 0;
    }
    return count;
}
} // namespace

TEST_F(menu_screen_Draw, BackArrowSitsCentredInTheTitleBarAndGoesBackThroughTheModuleManager)
{
    qzprogrammodule_registry registry;
    registry.RegisterModule("menu_first", [] { return new menu_screen(kMenuH, qzstring("First"), false, false); });
    // The last two constructor arguments ask for the back arrow and the background picture; the
    // tests below use them separately.
    registry.RegisterModule("menu_second", [] { return new menu_screen(kMenuH, qzstring("Second"), true, true); });
    registry.Request("menu_first");
    registry.Run(0.0, 0.016, 800, 450, kMenuH);

    // The arrow's tap, and Escape with nothing focused to hold it.
    for (const bool tap : {true, false})
    {
        SCOPED_TRACE(tap);
        // Both passes start from menu_first: the first pass has to end back there before the
        // second can open the page again.
        registry.Open("menu_second");
        registry.Run(0.1, 0.016, 800, 450, kMenuH);
        // The cast gives null if another module is current, and the assertion below stops the test
        // before the arrow is read.
        auto* second = dynamic_cast<menu_screen*>(registry.GetCurrent());
        ASSERT_NE(second, nullptr);
        const paint_backbutton* arrow = second->GetBackButton();
        ASSERT_NE(arrow, nullptr);
        EXPECT_NEAR(arrow->m_X0 + arrow->m_Width / 2, 0.04f, 1e-6f);
        // The title bar is 0.08 h high and hangs 0.015 h below the top, so its middle is at h -
        // 0.04 h - 0.015 h = 0.945 h, here 0.5316.
        EXPECT_NEAR(arrow->m_Y0 + arrow->m_Height / 2, 0.945f * kMenuH, 1e-6f);
        EXPECT_NEAR(arrow->m_Width, 0.09f * kMenuH, 1e-6f);
        EXPECT_EQ(arrow->m_Height, arrow->m_Width);
        if (tap)
        {
            // Window fractions, y up: the arrow's centre.
            registry.PostPointerPress(0.2, 0, 0, 0.04, 0.945, 0.004);
            // The release comes at the point of the press, so the pair counts as a tap and not as
            // a drag.
            registry.PostPointerRelease(0.25, 0, 0, 0.04, 0.945, 0.0, 0.0, 0.004);
        }
        else
        {
            registry.PostEscape();
        }
        registry.Run(0.3, 0.016, 800, 450, kMenuH);
        registry.Run(0.4, 0.016, 800, 450, kMenuH);
        EXPECT_EQ(registry.GetCurrentName(), qzstring_u8("menu_first"));
    }
}

TEST_F(menu_screen_Draw, SecondBackArrowWarnsAndReplacesTheFirst)
{
    // Starts without an arrow of its own, so both arrows in this test come from AddBackButton.
    menu_screen screen(kMenuH, qzstring("Settings"), false, false);
    auto token = std::make_shared<int>(0);
    // The first action's lambda holds a copy of the token, so this weak pointer expires only when
    // each copy of that action has been destroyed.
    const std::weak_ptr<int> firstAction = token;
    screen.AddBackButton([token](const void*, const void*) { return true; });
    // Drops the test's own reference; while it lasted, the weak pointer could never expire.
    token.reset();
    int taps = 0;
    // Capture begins after the first arrow is added, so the single warning counted below belongs
    // to the second.
    qztest_logcapture log;
    paint_backbutton* arrow = screen.AddBackButton(
        [&taps](const void*, const void*)
        {
            ++taps;
            return true;
        });
    EXPECT_EQ(log.Count("WARNING: back button already added!!!!!!!!!!!!!!!!!!!!\n"), 1);
    EXPECT_EQ(screen.GetBackButton(), arrow);
    EXPECT_EQ(CountBackButtons(screen.GetTree()), 1);
    EXPECT_TRUE(firstAction.expired()); // the old arrow is gone with its action
    // These calls take shares of the viewport, so the arrow's height is 0.945 here and not 0.945 h
    // as in painter units.
    screen.OnPointerPress(1.0, 0, 0, 0.04f, 0.945f, 0.004f);
    screen.OnPointerRelease(1.1, 0, 0, 0.04f, 0.945f, 0.0f, 0.0f, 0.004f);
    EXPECT_EQ(taps, 1);
}

TEST_F(menu_screen_Draw, TitleBarLinesAndTheCentredTitle)
{
    menu_screen screen(kMenuH, qzstring("ab"), false, false);
    EXPECT_EQ(screen.GetBackground(), nullptr);
    EXPECT_EQ(screen.GetBackButton(), nullptr);
    screen.Frame(paint_MenuFrame());
    EXPECT_EQ(painter->GetBatchVertexCount(), 0u); // the frame closes its batch
    const float h = kMenuH;
    // With h = 0.5625 the bar is 0.045 high and the margin 0.0084, which puts the lines at about
    // 0.5541 and 0.5091.
    const float bar = 0.08f * h;
    const float margin = 0.015f * h;
    // Lines in white at 0.4 alpha, the title in 0.9 grey; the two lines lie either side of the bar's middle.
    std::vector<float> upper;
    std::vector<float> lower;
    std::vector<qzpaint_vertex> title;
    for (const qzpaint_vertex& v : MenuVertices(*painter))
    {
        // Alpha alone tells lines from title: 0.4 * 255 = 102. The title's grey is 0.9 * 255 =
        // 229.5, stored as 229.
        if (v.color[3] == 102)
        {
            EXPECT_EQ(v.color[0], 255);
            (v.y > h - margin - bar / 2 ? upper : lower).push_back(v.y);
        }
        else
        {
            EXPECT_EQ(v.color[0], 229);
            title.push_back(v);
        }
    }
    for (const auto& [ys, expected] : {std::make_pair(upper, h - margin), std::make_pair(lower, h - margin - bar)})
    {
        // An empty group would make minmax_element return the end iterator, which must not be
        // dereferenced below.
        ASSERT_FALSE(ys.empty());
        const auto [low, high] = std::minmax_element(ys.begin(), ys.end());
        // Each line is a band of triangles with some thickness, so its place is taken as the
        // middle between its lowest and highest vertex.
        EXPECT_NEAR((*low + *high) / 2, expected, 1e-5f);
        EXPECT_LT(*high - *low, 8.0f * Pixel()); // a thin line's band
    }
    // The square font: two units of 0.05 h each, centred on (0.5, h - bar / 2 - margin).
    ASSERT_EQ(title.size(), 8u);
    // Left, bottom, right, top, starting inside out so that the first vertex replaces all four.
    float box[4] = {1e9f, 1e9f, -1e9f, -1e9f};
    for (const qzpaint_vertex& v : title)
    {
        box[0] = std::min(box[0], v.x);
        box[1] = std::min(box[1], v.y);
        box[2] = std::max(box[2], v.x);
        box[3] = std::max(box[3], v.y);
    }
    // One letter is 0.05 * 0.5625 = 0.028125 wide, so the two-letter title spans 0.471875 to
    // 0.528125.
    const float size = 0.05f * h;
    EXPECT_NEAR(box[0], 0.5f - size, 1e-5f);
    EXPECT_NEAR(box[2], 0.5f + size, 1e-5f);
    EXPECT_NEAR(box[1], h - bar / 2 - margin - size / 2, 1e-5f);
    EXPECT_NEAR(box[3], h - bar / 2 - margin + size / 2, 1e-5f);
    EXPECT_EQ(painter->GetDefaultStyle().color[3], 1.0f); // white again for whatever comes next
}

TEST_F(menu_screen_Draw, BackgroundPictureSpansTheScreenUnderTheTitleBar)
{
    menu_screen screen(kMenuH, qzstring(), false, true);
    const paint_image* picture = screen.GetBackground();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->m_X0, 0.0f);
    EXPECT_EQ(picture->m_Width, 1.0f);
    // The picture is a 1 by 1 square, so on this screen it reaches past the visible height of
    // 0.5625.
    EXPECT_EQ(picture->m_Height, 1.0f);
    // 0.5 / 0.5625 is about 0.889. Equal spans over a square give the same texture scale in both
    // directions.
    EXPECT_FLOAT_EQ(picture->m_SpanU, 0.5f / kMenuH);
    EXPECT_FLOAT_EQ(picture->m_SpanV, 0.5f / kMenuH);
    EXPECT_EQ(screen.GetTree().FindNode(picture), nullptr); // not a control of the tree
    screen.Frame(paint_MenuFrame());
    // No title: the picture's fill, then only the two lines.
    const std::vector<qzpaint_vertex> vertices = MenuVertices(*painter);
    ASSERT_FALSE(vertices.empty());
    // Vertices are in drawing order: an opaque first one means the picture lies beneath, and a
    // last one at alpha 102 means the lines came on top.
    EXPECT_EQ(vertices.front().color[3], 255);
    EXPECT_EQ(vertices.back().color[3], 102);
}

TEST_F(menu_screen_Draw, LoggedControlRectanglesAreWherePointerAndPainterFindThem)
{
    struct window_case
    {
        const char* name;
        int32_t width;
        int32_t height;
        bool pillars; // else letter-boxed
    };

    // Height over width is 0.3 and 1.33, one on each side of the range the registry shows without
    // bars.
    const window_case cases[] = {{"wide window, pillar-boxed", 1000, 300, true},
                                 {"tall window, letter-boxed", 600, 800, false}};
    for (const window_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzprogrammodule_registry registry;
        menu_screen_testscreen* screen = nullptr;
        registry.RegisterModule("menu_test",
                                [&]
                                {
                                    // The screen takes the registry's effective aspect and not the
                                    // window's, since with bars the viewport has a different shape
                                    // from the window.
                                    screen = new menu_screen_testscreen(registry.GetEffectiveAspect());
                                    return screen;
                                });
        // Switched on before the first Run, because the controls are logged as the screen first
        // appears.
        registry.SetTestLog(true);
        qztest_logcapture log;
        registry.Request("menu_test");
        const float aspect = float(c.height) / float(c.width);
        registry.Run(1.0, 0.016, c.width, c.height, aspect);
        const qzprogrammodule_frame& frame = registry.GetFrame();
        // Bars on both sides, a pixel of truncation aside.
        EXPECT_NEAR(c.pillars ? frame.x : frame.y,
                    c.pillars ? (c.width - frame.width) / 2.0 : (c.height - frame.height) / 2.0, 1.0);
        // A frame filling the whole window would pass the centring check with 0 = 0, so real bars
        // are asked for here.
        EXPECT_GT(c.pillars ? frame.x : frame.y, 50);
        const std::vector<logged_control> logged = ParseControls(log.GetText(), "menu_test");
        ASSERT_EQ(logged.size(), 3u) << log.GetText();
        // If the screen line is missing, find returns npos, the largest value, and the comparison
        // fails too.
        EXPECT_LT(log.GetText().find("test screen name=menu_test"), log.GetText().find("test control"));

        // Pre-order: the arrow (first under the root), the button in its group, the label with its quote blanked.
        EXPECT_EQ(logged[0].type, "paint_backbutton");
        EXPECT_EQ(logged[0].text, "");
        const paint_backbutton& arrow = *screen->GetBackButton();
        // The arrow is directly under the root, so its own position is already in painter units;
        // the nested button needs the corners its Draw recorded.
        ExpectPainterRect(logged[0], frame, arrow.m_X0, arrow.m_Y0, arrow.m_X0 + arrow.m_Width,
                          arrow.m_Y0 + arrow.m_Height);
        EXPECT_EQ(logged[1].type, "menu_screen_testcontrol");
        ExpectPainterRect(logged[1], frame, screen->button->low[0], screen->button->low[1], screen->button->high[0],
                          screen->button->high[1]);
        EXPECT_EQ(logged[2].type, "paint_label");
        EXPECT_EQ(logged[2].text, "Hel lo");

        // A click at the logged centre, through the window's fractions, reaches the control.
        const double u = (logged[1].rect[0] + logged[1].rect[2] / 2.0) / c.width;
        // Turns pixels down into a share up, of the whole window with its bars. In a window 300
        // high, top 60 and height 30 give 1 - 75 / 300 = 0.75.
        const double v = 1.0 - (logged[1].rect[1] + logged[1].rect[3] / 2.0) / c.height;
        registry.PostPointerPress(1.1, 0, 0, u, v, 0.004);
        registry.PostPointerRelease(1.15, 0, 0, u, v, 0.0, 0.0, 0.004);
        registry.Run(1.2, 0.016, c.width, c.height, aspect);
        EXPECT_EQ(screen->button->taps, 1);

        // Unchanged controls are not logged again; a change logs them all anew.
        EXPECT_EQ(log.Count("test control"), 3);
        screen->label->m_State = paint_control::kHidden;
        registry.Run(1.3, 0.016, c.width, c.height, aspect);
        // Hiding the label leaves the arrow and the button, so the new listing adds two lines to
        // the earlier three.
        EXPECT_EQ(log.Count("test control"), 5);
    }
}

// Uses no fixture, so menu_painter is null when the screen is built. The height that is not a
// number is replaced by 1.
TEST(menu_screen, WithoutAPainterOrAValidHeightItStillRunsItsControls)
{
    menu_screen screen(std::nanf(""), qzstring("x"), true, false);
    EXPECT_EQ(screen.GetScreenHeight(), 1.0f);
    EXPECT_EQ(screen.GetPainter(), nullptr);
    qzprogrammodule_frame frame;
    screen.Frame(frame); // nothing to draw with, an empty viewport
    screen.DrawFrame(0.1f, 0.1f, 0.2f, 0.2f);
    // A release with no press before it must be harmless.
    screen.OnPointerRelease(0.0, 0, 0, 0.5f, 0.5f, 0.0f, 0.0f, 0.01f);
    EXPECT_EQ(CountBackButtons(screen.GetTree()), 1);
}

namespace
{
// A screen of a focusable group holding one control above a focusable control, focus on the first in pre-order.
class menu_screen_focusscreen : public menu_screen
{
public:
    explicit menu_screen_focusscreen(float height)
        : menu_screen(height, qzstring("Focus"), false, false)
    {
        group = new menu_screen_testcontrol(0.1f, 0.3f, 0.4f, 0.2f);
        group->m_Focusable = 1;
        inside = new menu_screen_testcontrol(0.05f, 0.05f, 0.2f, 0.06f);
        inside->m_Focusable = 1;
        // The inner Append runs first and puts the group under the root; the node it returns
        // becomes the parent of the inside control.
        GetTree().Append(inside, GetTree().Append(group));
        // In painter units the inside control starts at x = 0.1 + 0.05 = 0.15, so this one is
        // straight beneath it and Down has an obvious target.
        below = new menu_screen_testcontrol(0.15f, 0.05f, 0.2f, 0.06f);
        below->m_Focusable = 1;
        GetTree().Append(below);
        GetTree().SetFocus(inside);
    }

    menu_screen_testcontrol* group = nullptr;
    menu_screen_testcontrol* inside = nullptr;
    menu_screen_testcontrol* below = nullptr;
};
} // namespace

TEST_F(menu_screen_Draw, ArrowsAndEscapeMoveTheFocusWhichTheTestSwitchLogsByItsControlLine)
{
    qzprogrammodule_registry registry;
    menu_screen_focusscreen* screen = nullptr;
    registry.RegisterModule("menu_first", [] { return new menu_screen(kMenuH, qzstring("First"), false, false); });
    registry.RegisterModule("menu_focus",
                            [&]
                            {
                                screen = new menu_screen_focusscreen(kMenuH);
                                return screen;
                            });
    registry.SetTestLog(true);
    qztest_logcapture log;
    registry.Request("menu_first");
    registry.Run(0.0, 0.016, 800, 450, kMenuH);
    registry.Open("menu_focus");
    registry.Run(0.1, 0.016, 800, 450, kMenuH);
    ASSERT_NE(screen, nullptr);
    // The test reads through this raw pointer from here on, so it must be the module the registry
    // is really showing.
    ASSERT_EQ(registry.GetCurrent(), screen);
    // Lines in pre-order: the group 0, the control inside it 1, the one below 2.
    EXPECT_EQ(log.Count("test focus screen=menu_focus index=1\n"), 1) << log.GetText();

    registry.PostDown();
    registry.Run(0.2, 0.016, 800, 450, kMenuH);
    EXPECT_EQ(screen->GetTree().GetFocus(), screen->below);
    EXPECT_EQ(log.Count("test focus screen=menu_focus index=2\n"), 1);
    // A run in which nothing moves: the two lines counted next are those for index 1 and index 2.
    registry.Run(0.3, 0.016, 800, 450, kMenuH);
    EXPECT_EQ(log.Count("test focus"), 2); // logged once per move

    // Escape inside the group moves the focus up to it; on a top-level control the screen goes back.
    screen->GetTree().SetFocus(screen->inside);
    registry.PostEscape();
    registry.Run(0.4, 0.016, 800, 450, kMenuH);
    EXPECT_EQ(registry.GetCurrent(), screen);
    EXPECT_EQ(screen->GetTree().GetFocus(), screen->group);
    EXPECT_EQ(log.Count("test focus screen=menu_focus index=0\n"), 1);
    // The group has no parent control to take the focus, so this Escape leaves the screen. The
    // check is by name, as the screen may be gone by then.
    registry.PostEscape();
    registry.Run(0.5, 0.016, 800, 450, kMenuH);
    registry.Run(0.6, 0.016, 800, 450, kMenuH);
    EXPECT_EQ(registry.GetCurrentName(), qzstring_u8("menu_first"));
}

TEST_F(menu_screen_Draw, KeysWithoutAFocusDoNothing)
{
    menu_screen screen(kMenuH, qzstring("x"), false, false);
    // It can be tapped but is not made focusable, so it is no candidate for the focus.
    auto* control = new menu_screen_testcontrol(0.1f, 0.1f, 0.2f, 0.1f);
    screen.GetTree().Append(control);
    EXPECT_FALSE(screen.GetTree().SetFocus(nullptr)); // nothing focusable
    EXPECT_EQ(screen.GetTree().GetFocus(), nullptr);
    screen.OnUp();
    screen.OnDown();
    screen.OnLeft();
    screen.OnRight();
    screen.OnEnter();
    screen.OnKeyPress(0.0, 65, 97, 0, 0, 0);
    screen.Frame(paint_MenuFrame());
    EXPECT_EQ(screen.GetTree().GetFocus(), nullptr);
    // A count above zero would mean that a key had reached the control without any focus.
    EXPECT_EQ(control->taps, 0);
}
