/*
 * Builds two windows of widgets under the GUI root, lets the layout settle, renders them through
 * the GUI's own pass and measures how much of each widget's rectangle was painted. Window sizes
 * are known only after a layout, so the windows are settled, placed by their size and settled
 * again before anything is selected or opened. The same rectangles that the layout produced then
 * select the pixels to count in the read-back. The working folder is switched for the test's
 * duration, since assets are found relative to it.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring.h"
#include "file/qzimage.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguititlebar.h"
#include "gui/base/qzguiwindow.h"
#include "gui/base/qzguiwindowbutton.h"
#include "gui/widgets/qzguiarrow.h"
#include "gui/widgets/qzguibox.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguilistboxpulldown.h"
#include "gui/widgets/qzguiscrollbar.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_glwindow.h"
#include "support/qztest_shippedshaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The picture is as large as the test window, because the frame is drawn into the window's back
// buffer and read from there.
constexpr int32_t kPictureWidth = qztest_glwindow::kWidth;
constexpr int32_t kPictureHeight = qztest_glwindow::kHeight;

qzstring WidgetText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// The GUI names its atlases and fonts relative to the data folder, where the program runs.
struct WidgetDataFolder
{
    WidgetDataFolder() { std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data"); }

    // Puts the old folder back even when an assertion leaves the test early, so that later tests
    // don't run in the data folder.
    ~WidgetDataFolder() { std::filesystem::current_path(before); }

    // A copy would restore the folder a second time when destroyed, so copying is ruled out.
    WidgetDataFolder(const WidgetDataFolder&) = delete;
    WidgetDataFolder& operator=(const WidgetDataFolder&) = delete;

    // This initialiser runs before the constructor's body although the member stands last, so it
    // holds the folder from before the switch.
    std::filesystem::path before = std::filesystem::current_path();
};

// How many pixels of the rectangle differ from the cleared background by more than a few levels.
int32_t PaintedPixels(const std::vector<uint8_t>& image, const qzguiarea& r, const uint8_t background[3])
{
    int32_t painted = 0;
    // The rectangle is clipped to the picture, so a widget partly off the screen never indexes
    // outside the image, and one wholly outside counts 0.
    for (int32_t y = std::max(r.y, 0); y < std::min(r.y + r.height, kPictureHeight); ++y)
    {
        for (int32_t x = std::max(r.x, 0); x < std::min(r.x + r.width, kPictureWidth); ++x)
        {
            // Four bytes per pixel, rows from the bottom. GUI y grows upwards too, so the
            // rectangle needs no flip.
            const uint8_t* pixel = &image[(size_t(y) * kPictureWidth + size_t(x)) * 4];
            // The three channel differences are added up. Against {51, 77, 102}, a pixel {55, 81,
            // 106} differs by 12 and still counts as background, while {56, 81, 106} differs by 13
            // and counts as painted.
            if (std::abs(pixel[0] - background[0]) + std::abs(pixel[1] - background[1]) +
                    std::abs(pixel[2] - background[2]) >
                12)
            {
                ++painted;
            }
        }
    }
    return painted;
}
} // namespace

// A window with a title and close button, a push button, a check box, an edit box, a list box with its pull-down
// open and a list long enough for a scroll bar, drawn by the GUI's own pass with the committed atlases and fonts:
// every widget leaves its look on the screen, the pull-down over what lies below it. The picture is saved beside
// the test program for a person to look at.
TEST(qzguilistbox, DrawsAWindowOfWidgetsWithThePullDownOpenOnTheCommittedAtlases)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            // Has to come before the GUI starts and loads assets by relative name; its destructor
            // runs after the shutdown at the end.
            const WidgetDataFolder data;
            qzgui_Init();
            qzgui_SetScreenRect(0, 0, kPictureWidth, kPictureHeight);
            auto& root = *static_cast<qzguiframe*>(qzgui_Root);

            // The list box's window at the top left, so that its pull-down opens below it over the free screen;
            // the scrolled list in a window of its own to the right.
            auto* window = new qzguiwindow;
            // The test deletes none of the widgets it creates with new; it only keeps plain
            // pointers to them, which it must not use after the shutdown.
            root.AddFreeChild(window, 0, {});
            window->EnsureTitleBar();
            window->SetTitle(WidgetText("Settings"));
            window->AddCloseButton();
            auto* button = new qzguibutton(WidgetText("Apply"));
            window->AddChild(button, 12, {6, 6, 6, 2}, 1);
            auto* check = new qzguicheckbox(WidgetText("Smoke"));
            window->AddChild(check, 12, {6, 6, 2, 2}, 1);
            check->SetChecked(true);
            auto* edit = new qzguieditbox(0, true, 1, 40);
            edit->SetSizing(0, 0);
            edit->SetNaturalSize(140, 22);
            edit->SetSize(140, 22);
            edit->SetText(WidgetText("Trainer 40"));
            window->AddChild(edit, 12, {6, 6, 2, 2}, 1);
            auto* listBox = new qzguilistbox;
            listBox->SetSizing(0, 0);
            listBox->SetNaturalSize(140, 22);
            listBox->SetSize(140, 22);
            for (const char* choice : {"Beginner", "Sport", "Expert"})
            {
                listBox->AddItem(WidgetText(choice));
            }
            window->AddChild(listBox, 12, {6, 6, 2, 6}, 1);

            auto* listWindow = new qzguiwindow;
            root.AddFreeChild(listWindow, 0, {});
            listWindow->EnsureTitleBar();
            listWindow->SetTitle(WidgetText("Airfields"));
            auto* scrolled = new qzguiframe;
            scrolled->SetSizing(0, 0);
            scrolled->SetNaturalSize(130, 100);
            scrolled->SetSize(130, 100);
            scrolled->EnableScrollBarY();
            auto* list = new qzguiselectorlist(0, 1, 0);
            // Twelve entries in a frame 100 pixels high would fit only at about 8 pixels each, so
            // the list overflows and its scroll bar comes into use, as checked further down.
            for (int i = 0; i < 12; ++i)
            {
                list->AddChild(new qzguitext(WidgetText("Airfield " + std::to_string(i + 1)), 0, 14, 0.0f, 0.0f, 0.0f,
                                             1.0f, 0.0f, 0),
                               4, {}, 1);
            }
            scrolled->AddChild(list, 12, {}, 1);
            listWindow->AddChild(scrolled, 12, {4, 4, 4, 4}, 1);
            window->Open();
            listWindow->Open();

            const double start = 1.0;
            // Repeats update and layout, so that a size changed in one pass can reach the widgets
            // that depend on it in the next. The time passed in stays at 1.0, so the clock does
            // not advance between passes.
            const auto settle = [&]
            {
                for (int frame = 0; frame < 3; ++frame)
                {
                    qzgui_Update(&start);
                    root.Relayout();
                }
            };
            settle();
            // Needs the height found by the first settling. With y upwards, subtracting the height
            // and 4 puts the window's top edge 4 pixels below the top of the screen: a window 200
            // high starts at the picture height minus 204.
            window->SetPosition(4, kPictureHeight - 4 - window->GetHeight());
            listWindow->SetPosition(kPictureWidth - 4 - listWindow->GetWidth(),
                                    kPictureHeight - 4 - listWindow->GetHeight());
            // Moving the windows changes where their children lie, so the layout runs again before
            // rectangles are used.
            settle();
            // Index 1 is the second member, so both lists are drawn with a selected entry that
            // isn't the first.
            list->GetGroup()->Select(list->GetGroup()->GetMembers()[1]);
            listBox->GetList()->GetGroup()->Select(listBox->GetList()->GetGroup()->GetMembers()[1]);
            listBox->GetPullDown()->SendEvent(32, nullptr);
            // Stops here if the event left the pull-down hidden, since its rectangle is measured
            // below like that of the other widgets.
            ASSERT_TRUE(listBox->GetPullDown()->IsShown());
            EXPECT_EQ(listBox->GetPullDown()->GetPlacementCode(), 27);
            // Guards the next line, which calls through this pointer.
            ASSERT_NE(scrolled->GetScrollBar(1), nullptr);
            EXPECT_TRUE(scrolled->GetScrollBar(1)->IsInUse());

            qzrenderer_state* state = renderer.GetGlobalState();
            const qzrenderer_rect viewport{0, 0, kPictureWidth, kPictureHeight, 1.0f};
            renderer.gl_ViewportSet(state, viewport);
            qzmatrix4d projection;
            renderer.SetOrthographicProjection(projection, state, 0.0, kPictureWidth, 0.0, kPictureHeight, 0.0, 2000.0);
            // The clear colour below in bytes: 0.2, 0.3 and 0.4 times 255 give 51, 76.5 and 102.
            // Whichever way the middle one is rounded, the tolerance in PaintedPixels absorbs it.
            const uint8_t background[3] = {51, 77, 102};
            // Keeps the mouse pointer out of the picture, where it would count as painted pixels.
            qzgui_PointerAlpha = 0.0f;
            renderer.Clear(0.2f, 0.3f, 0.4f, 1.0f);
            qzgui_Render(state, projection, qzmatrix4d(), viewport);
            renderer.gl_Finish();
            const std::vector<uint8_t> image = qztest_ReadBackBuffer(kPictureWidth, kPictureHeight);
            // The pixel loops below index the image by the picture's size, so a short read-back
            // must stop the test.
            ASSERT_EQ(image.size(), size_t(kPictureWidth) * kPictureHeight * 4);

            // The names only label failures through the trace; the pointers give each widget's
            // final rectangle.
            const std::pair<const char*, const qzguiitem*> widgets[] = {
                {"window", window},
                {"title bar", window->GetTitleBar()},
                {"close button", window->GetCloseButton()},
                {"button", button},
                {"check box", check},
                {"edit box", edit},
                {"list box", listBox},
                {"arrow button", listBox->GetArrowButton()},
                {"pull-down", listBox->GetPullDown()},
                {"scroll bar", scrolled->GetScrollBar(1)},
            };
            for (const auto& [name, item] : widgets)
            {
                SCOPED_TRACE(name);
                const qzguiarea& r = item->GetAbsoluteRect();
                EXPECT_GT(r.width, 0);
                EXPECT_GT(r.height, 0);
                // More than a third of the rectangle must differ from the background. For a 140 by
                // 22 box that is 3080 / 3, so at least 1027 pixels; the rest may stay clear.
                EXPECT_GT(PaintedPixels(image, r, background), r.width * r.height / 3);
            }
            // The fonts loaded: the edit box's text takes the width of its glyphs.
            EXPECT_GT(edit->GetTextItem()->GetAbsoluteRect().width, 30);

            qzimage picture;
            picture.width = kPictureWidth;
            picture.height = kPictureHeight;
            picture.components = 3;
            picture.bits_per_component = 8;
            picture.data.Resize(size_t(kPictureWidth) * kPictureHeight * 3);
            // Bitmaps keep their bottom row first, as the read-back does.
            for (size_t i = 0; i < size_t(kPictureWidth) * kPictureHeight; ++i)
            {
                for (size_t c = 0; c < 3; ++c)
                {
                    // Drops alpha: pixel 2 moves from bytes 8 to 10 of the read-back to bytes 6 to
                    // 8 of the bitmap.
                    picture.data[i * 3 + c] = image[i * 4 + c];
                }
            }
            const std::string path = QZ_GUI_WIDGETS_PICTURE_PATH;
            EXPECT_EQ(qzimage::SaveBmp(picture, qzstring::ConstructFromChars(path.size(), path.c_str())), 1);

            // Runs while the renderer, the shaders and the data folder are still in place, because
            // those end only when the lambda returns.
            qzgui_Shutdown();
        });
}
