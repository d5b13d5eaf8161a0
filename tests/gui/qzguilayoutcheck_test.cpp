#include "gui/qzgui_testwidgets.h"
#include "gui/qzguibutton.h"
#include "gui/qzguiframe.h"
#include "gui/qzguilayoutcheck.h"
#include "gui/qzguitext.h"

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
    auto* button = new qzguibutton(Text("OK"));
    window->AddFreeChild(button, 0, {});
    button->Open();
    button->SetPosition(10, 10);
    button->SetSize(60, 24);
    Relayout(window);
    button->SetSize(60, 24);
    EXPECT_TRUE(qzguilayoutcheck::CheckWindow(*window, kScreen, 0).empty())
        << testing::PrintToString(Rules(qzguilayoutcheck::CheckWindow(*window, kScreen, 0)));
    button->SetMinSize(80, 24);
    const std::vector<qzguilayoutfault> faults = qzguilayoutcheck::CheckWindow(*window, kScreen, 0);
    ASSERT_EQ(faults.size(), 1u) << testing::PrintToString(Rules(faults));
    EXPECT_EQ(faults[0].what, "clickable 60x24 is smaller than 80x24");
    EXPECT_EQ(faults[0].text, "OK");
    delete window;
}
