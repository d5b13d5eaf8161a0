#include "gui/base/qzguiframe.h"
#include "gui/base/qzguilayoutcheck.h"
#include "gui/base/qzguitext.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguibutton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using qzguilayoutcheck_gui = qzgui_testwidgets;

// A fixed-size frame with no skin, shown at (100, 100): its inner rectangle is its whole rectangle.
qzguiframe* Box(int width, int height)
{
    auto* frame = new qzguiframe;
    frame->SetSizing(0, 0);
    frame->SetSize(width, height);
    return frame;
}

std::vector<std::string> Rules(const std::vector<qzguilayoutfault>& faults)
{
    std::vector<std::string> rules;
    for (const qzguilayoutfault& fault : faults)
    {
        rules.push_back(fault.type + " '" + fault.text + "': " + fault.what);
    }
    return rules;
}

// A free button of the text at (10, 10) in the shown window, 60 × 24 again after the window's layout.
qzguibutton* AddButton(qzguiframe* window, const char* text)
{
    auto* button = new qzguibutton(qzgui_testwidgets::Text(text));
    window->AddFreeChild(button, 0, {});
    button->Open();
    button->SetPosition(10, 10);
    button->SetSize(60, 24);
    qzgui_testwidgets::Relayout(window);
    button->SetSize(60, 24);
    return button;
}

const qzguiarea kScreen{0, 0, 1280, 720};
} // namespace

// Characters advance 10 pixels and lines are 16 high in the test font.
TEST_F(qzguilayoutcheck_gui, ATextFitsWhenItsDrawnLinesLieInsideItsParent)
{
    struct Case
    {
        const char* text;
        int layoutMode; // 0 one line sized to the text, 2 word wrap to the width
        int boxWidth, boxHeight;
        bool fits;
    };

    const Case cases[] = {
        {"abcd", 0, 40, 16, true},   // exactly its width
        {"abcd", 0, 39, 16, false},  // a pixel too narrow
        {"abcd", 0, 40, 15, false},  // a pixel too low
        {"ab\ncd", 2, 20, 32, true}, // the line break makes two lines of two characters
        {"ab\ncd", 2, 20, 31, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.boxWidth) + "x" + std::to_string(c.boxHeight));
        qzguiframe* box = Show(Box(c.boxWidth, c.boxHeight));
        auto* text = new qzguitext(Text(c.text), 0, 12, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0);
        text->SetLayoutMode(c.layoutMode);
        box->AddFreeChild(text, 0, {});
        text->Open();
        if (c.layoutMode == 2)
        {
            text->SetSize(c.boxWidth, 0);
        }
        // The text's top at the box's top, as a label laid out from the top left.
        text->SetPosition(0, c.boxHeight - text->GetTextHeight());
        Relayout(box);
        EXPECT_EQ(qzguilayoutcheck::TextFault(*text).empty(), c.fits) << qzguilayoutcheck::TextFault(*text);
        delete box;
    }
}

TEST_F(qzguilayoutcheck_gui, ALineCutToItsWidthIsAFault)
{
    qzguiframe* box = Show(Box(200, 40));
    auto* text = new qzguitext(Text("Trainer Heli (Standard)"), 0, 12, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    text->SetLayoutMode(1);
    box->AddFreeChild(text, 0, {});
    text->Open();
    text->SetSize(210, 16);
    Relayout(box);
    EXPECT_EQ(qzguilayoutcheck::TextFault(*text), "cut to 21 of 23 characters in 210 pixels");
    delete box;
}

TEST_F(qzguilayoutcheck_gui, NamesWindowsOffTheScreenOrUnderTheMenuStrip)
{
    struct Case
    {
        int x, y; // lower-left corner, y up
        bool inside;
    };

    // A 200 x 100 window on 1280 x 720 with a 30-pixel menu strip at the top.
    const Case cases[] = {{0, 0, true}, {1080, 590, true}, {1081, 590, false}, {0, 591, false}, {-1, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        qzguiframe* window = Show(Box(200, 100), c.x, c.y);
        const std::vector<qzguilayoutfault> faults = qzguilayoutcheck::CheckWindow(*window, kScreen, 30);
        EXPECT_EQ(faults.empty(), c.inside) << testing::PrintToString(Rules(faults));
        delete window;
    }
}

TEST_F(qzguilayoutcheck_gui, LaidOutSiblingsMustNotOverlapWhileItemsPlacedOnOthersMay)
{
    qzguiframe* window = Show(Box(300, 100));
    auto* left = Box(100, 50);
    auto* right = Box(100, 50);
    window->AddChild(left, 4, {}, 1);
    window->AddChild(right, 4, {}, 1);
    left->Open();
    right->Open();
    auto* marker = Box(20, 20); // placed on the left box at an absolute position, as a stick marker on a picture
    window->AddFreeChild(marker, 0, {});
    marker->Open();
    marker->SetPosition(10, 10);
    Relayout(window);
    EXPECT_TRUE(qzguilayoutcheck::CheckWindow(*window, kScreen, 0).empty())
        << testing::PrintToString(Rules(qzguilayoutcheck::CheckWindow(*window, kScreen, 0)));

    // Cells of a row drawn a pixel into each other share their border line.
    right->SetPosition(99, 0);
    window->InvalidatePosition();
    EXPECT_TRUE(qzguilayoutcheck::CheckWindow(*window, kScreen, 0).empty())
        << testing::PrintToString(Rules(qzguilayoutcheck::CheckWindow(*window, kScreen, 0)));

    // The flow pushed wider than the window: the right box is placed over the left one.
    left->SetSize(250, 50);
    right->SetSize(250, 50);
    right->SetPosition(200, 0);
    window->InvalidatePosition();
    const std::vector<qzguilayoutfault> faults = qzguilayoutcheck::CheckWindow(*window, kScreen, 0);
    ASSERT_FALSE(faults.empty());
    EXPECT_EQ(faults[0].item, left);
    EXPECT_NE(faults[0].what.find("overlaps qzguiframe"), std::string::npos) << faults[0].what;
    delete window;
}

TEST_F(qzguilayoutcheck_gui, AClickableControlNeedsItsMinimumSize)
{
    qzguiframe* window = Show(Box(300, 100));
    qzguibutton* button = AddButton(window, "OK");
    EXPECT_TRUE(qzguilayoutcheck::CheckWindow(*window, kScreen, 0).empty())
        << testing::PrintToString(Rules(qzguilayoutcheck::CheckWindow(*window, kScreen, 0)));
    button->SetMinSize(80, 24);
    const std::vector<qzguilayoutfault> faults = qzguilayoutcheck::CheckWindow(*window, kScreen, 0);
    ASSERT_EQ(faults.size(), 1u) << testing::PrintToString(Rules(faults));
    EXPECT_EQ(faults[0].what, "clickable 60x24 is smaller than 80x24");
    EXPECT_EQ(faults[0].text, "OK");
    delete window;
}

// A text drawn over the windows, such as the frame-rate warning in the screen's corner, must cover no clickable
// control; beside one it is no fault.
TEST_F(qzguilayoutcheck_gui, AClickableControlMustNotLieUnderWhatIsDrawnOverTheWindows)
{
    qzguiframe* window = Show(Box(300, 100));
    qzguibutton* button = AddButton(window, "Load");
    const qzguiarea at = button->GetAbsoluteRect();

    struct overlay_case
    {
        int dx;
        bool covers;
    };

    for (const overlay_case& c : {overlay_case{0, true}, overlay_case{at.width - 10, true},
                                  overlay_case{at.width - 1, false}, overlay_case{-200, false}})
    {
        SCOPED_TRACE(c.dx);
        const std::vector<qzguilayoutoverlay> overlays = {{"FPS 12", {at.x + c.dx, at.y, 200, 16}}};
        const std::vector<qzguilayoutfault> faults = qzguilayoutcheck::CheckWindow(*window, kScreen, 0, overlays);
        ASSERT_EQ(faults.size(), c.covers ? 1u : 0u) << testing::PrintToString(Rules(faults));
        if (c.covers)
        {
            EXPECT_EQ(faults[0].item, button);
            EXPECT_NE(faults[0].what.find("covered by 'FPS 12'"), std::string::npos) << faults[0].what;
        }
    }
    delete window;
}

namespace
{
// A window that draws its readout's texts itself, as the flight information does.
class drawing_frame : public qzguiframe, public qzguilayoutcheck_drawntexts
{
public:
    std::vector<qzguilayoutoverlay> GetDrawnTexts() const override { return texts; }

    qzguiarea GetDrawnTextArea() const override { return GetAbsoluteRect(); }

    bool HasTextBackdrop() const override { return backdrop; }

    std::vector<qzguilayoutoverlay> texts;
    bool backdrop = true;
};
} // namespace

// Texts an item draws itself count as its own: one that runs past the item's area (a value cut at the screen's
// right edge, "10.1 km/") is a fault, and so are light texts with nothing dark under them.
TEST_F(qzguilayoutcheck_gui, TextsAnItemDrawsItselfMustLieInItsAreaOverABackdrop)
{
    auto* frame = new drawing_frame;
    frame->SetSizing(0, 0);
    frame->SetSize(248, 100);
    qzguiframe* window = Show(frame, 1032, 300);
    const qzguiarea at = window->GetAbsoluteRect();

    struct drawn_case
    {
        int width; // of the value text, drawn 164 pixels in
        bool backdrop;
        size_t faults;
    };

    for (const drawn_case& c :
         {drawn_case{80, true, 0}, drawn_case{90, true, 1}, drawn_case{80, false, 1}, drawn_case{90, false, 2}})
    {
        SCOPED_TRACE(std::to_string(c.width) + (c.backdrop ? " over a backdrop" : " bare"));
        frame->texts = {{"Velocity:", {at.x + 4, at.y + 20, 90, 16}},
                        {"10.1 km/h", {at.x + 164, at.y + 20, c.width, 16}}};
        frame->backdrop = c.backdrop;
        const std::vector<qzguilayoutfault> faults = qzguilayoutcheck::CheckWindow(*window, kScreen, 0);
        EXPECT_EQ(faults.size(), c.faults) << testing::PrintToString(Rules(faults));
    }
    delete window;
}
