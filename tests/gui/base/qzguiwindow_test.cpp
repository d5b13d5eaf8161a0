/*
 * Checks how a window is built, opened, queued, activated, placed, maximised and closed, and how
 * it answers keys, the wheel and presses outside it. qzgui_testwindow::Add puts a window with a
 * given rectangle under the root, and its events list records in order the event numbers it
 * receives; tests clear the list after Open to see one action alone. Focus, the modal and
 * exclusive lists and the screen rectangle are global, so tests that open windows case by case
 * make a new qztest_gui for each. In rectangles y points up, so the top edge is y + height.
 */
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguimainframe.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguititlebar.h"
#include "gui/base/qzguiwindow.h"
#include "gui/base/qzguiwindowbutton.h"
#include "gui/qzgui_testwindow.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguiscrollbar.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace
{
using WindowEvents = std::vector<int>;

// A focusable item of a window's content; one may be the window's default button.
class WindowEntry : public qztest_guiitem
{
public:
    explicit WindowEntry(int isDefault = 0)
        : m_Default(isDefault)
    {
        SetFocusMode(1);
        SetNaturalSize(40, 20);
    }

    // The kind is ignored, so the entry gives the same answer whichever kind of default button is
    // asked for.
    int IsDefaultButton(int /*kind*/) const override { return m_Default; }

private:
    int m_Default;
};

// Counts its destructions, to see that a replaced title item is deleted.
class CountedItem : public qzguiitem
{
public:
    explicit CountedItem(int& deleted)
        : m_Deleted(deleted)
    {
    }

    ~CountedItem() override { ++m_Deleted; }

private:
    // Written by the destructor, so the counter must outlive the item. The test declares it before
    // the window that takes the items, and it is therefore destroyed after that window.
    int& m_Deleted;
};

std::string TitleAscii(const qzstring& text)
{
    // Each element becomes one char, which is right for the plain ASCII titles compared here.
    return std::string(text.GetData(), text.GetData() + text.GetLength());
}

qzstring Caption(const char* text)
{
    // The length stops before the terminating zero, so the zero does not become part of the text.
    return qzstring::ConstructFromChars(std::char_traits<char>::length(text), text);
}

void Relayout()
{
    qztest_gui::Root().Relayout();
}

// Copies the four values in the order left, bottom, right, top, so that they compare in one step
// and an earlier record can be kept while the window changes. They are fractions of the screen in
// which 262144 is the full width or height.
std::vector<int32_t> RelativeOf(const qzguiwindow& window)
{
    const int32_t* r = window.GetRelativeRect();
    return {r[0], r[1], r[2], r[3]};
}
} // namespace

TEST(qzguiwindow, ConstructionBuildsTheContentFrameAndTheTitleStrip)
{
    qztest_gui gui;

    // Only style 1 gets a plain qzguiframe as content; 0 and 2 both get a qzguimainframe.
    const struct
    {
        int style;
        const char* content;
    } cases[] = {{0, "qzguimainframe"}, {1, "qzguiframe"}, {2, "qzguimainframe"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.style);
        qzguiwindow window(c.style);
        EXPECT_EQ(window.GetTypeName(), "qzguiwindow");
        EXPECT_EQ(window.GetFocusMode(), 4);
        EXPECT_TRUE(window.IsConfined());
        EXPECT_EQ(window.GetWeight(), 0);
        EXPECT_EQ(window.GetSizing(0), 3);
        EXPECT_EQ(window.GetSizing(1), 3);
        EXPECT_FALSE(window.IsModal());
        EXPECT_FALSE(window.IsExclusive());
        EXPECT_FALSE(window.KeepsRelativePosition());
        // -1 marks a position not yet recorded: a left value of -1 makes Open keep the position
        // the window already has.
        EXPECT_EQ(RelativeOf(window), (std::vector<int32_t>{-1, -1, -1, -1}));
        EXPECT_EQ(window.GetTitleBar(), nullptr);

        qzguiframe* content = window.GetContentFrame();
        EXPECT_EQ(content->GetTypeName(), c.content);
        EXPECT_EQ(content->GetParent(), &window);
        EXPECT_EQ(content->GetPlacementCode(), 6);
        EXPECT_EQ(content->GetSizing(0), 2);
        EXPECT_EQ(content->GetSizing(1), 2);
        EXPECT_EQ(content->GetFocusMode(), 0); // the window's mode 4 stays the window's
        content->SetSize(-5, 20000000);        // the limits: 0 × 0 to 10000000 × 10000000
        EXPECT_EQ(qzgui_testrect::Of(*content).width, 0);
        EXPECT_EQ(qzgui_testrect::Of(*content).height, 10000000);

        qzguiframe* strip = window.GetTitleStrip();
        EXPECT_EQ(strip->GetParent(), &window);
        EXPECT_EQ(strip->GetPlacementCode(), 7);
        EXPECT_EQ(strip->GetSizing(0), 1);
        EXPECT_EQ(strip->GetSizing(1), 4);
    }
}

TEST(qzguiwindow, ChildrenAndScrollBarsGoToTheContentFrame)
{
    qztest_gui gui;
    qzguiwindow window;
    auto* entry = new WindowEntry;
    // Called on the window, but the entry becomes a child of the content frame and keeps its
    // placement code. The title strip stays a direct child of the window, apart from the content.
    window.AddChild(entry, 12, qzguimargin(3), 1);
    EXPECT_EQ(entry->GetParent(), window.GetContentFrame());
    EXPECT_EQ(entry->GetPlacementCode(), 12);

    window.EnableScrollBarY();
    EXPECT_NE(window.GetContentFrame()->GetScrollBar(1), nullptr);
    // The window passes the request on and must not get a bar of its own as well.
    EXPECT_EQ(window.GetScrollBar(1), nullptr);
    window.EnableScrollBars();
    EXPECT_NE(window.GetContentFrame()->GetScrollBar(0), nullptr);
    EXPECT_EQ(window.GetScrollBar(0), nullptr);
}

TEST(qzguiwindow, SizingModeFourAlsoReachesTheContentFrame)
{
    qztest_gui gui;

    // Each axis is passed on by itself, and only mode 4 gets through; with other modes the content
    // stays at 2. So 1/4 gives the content 2/4.
    const struct
    {
        int horizontal, vertical, contentHorizontal, contentVertical;
    } cases[] = {{4, 4, 4, 4}, {4, 3, 4, 2}, {1, 4, 2, 4}, {3, 3, 2, 2}, {0, 1, 2, 2}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.horizontal << "/" << c.vertical);
        qzguiwindow window;
        window.SetSizing(c.horizontal, c.vertical);
        EXPECT_EQ(window.GetSizing(0), c.horizontal);
        EXPECT_EQ(window.GetSizing(1), c.vertical);
        EXPECT_EQ(window.GetContentFrame()->GetSizing(0), c.contentHorizontal);
        EXPECT_EQ(window.GetContentFrame()->GetSizing(1), c.contentVertical);
    }
}

TEST(qzguiwindow, OpenActivatesAndFocusesAndCloseDeactivates)
{
    qztest_gui gui;
    auto* window = qzgui_testwindow::Add(100, 100, 300, 200);
    // Set to 1 beforehand, so that the 0 found after Open shows that opening cleared it. The same
    // is done before Close.
    qzgui_ShowFocus = 1;
    window->Open();
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->events, (WindowEvents{59, 57}));
    EXPECT_TRUE(window->IsActive());
    EXPECT_EQ(qzgui_Focus, window);
    EXPECT_EQ(qztest_gui::Root().GetActiveChildWindow(), window);
    EXPECT_EQ(qzgui_ShowFocus, 0);

    window->events.clear();
    qzgui_ShowFocus = 1;
    window->Close();
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(window->events, (WindowEvents{60, 58})); // 58: the closing item lets go of the focus
    EXPECT_FALSE(window->IsActive());
    EXPECT_EQ(qztest_gui::Root().GetActiveChildWindow(), nullptr);
    EXPECT_EQ(qzgui_ShowFocus, 0);
}

TEST(qzguiwindow, OpeningAShownWindowAndClosingAHiddenOneSendNothing)
{
    qztest_gui gui;
    auto* window = qzgui_testwindow::Add(100, 100, 300, 200);
    // The window has been added but not opened, so this closes a hidden one.
    window->Close();
    EXPECT_TRUE(window->events.empty());
    window->Open();
    window->events.clear();
    window->Open();
    EXPECT_TRUE(window->events.empty());
    EXPECT_TRUE(window->IsShown());
}

TEST(qzguiwindow, AWindowWithoutParentJoinsNoList)
{
    qztest_gui gui;
    qzgui_testwindow window;
    // Both flags are set so that each list would have a reason to take the window; the missing
    // parent alone keeps it out.
    window.SetModal(true);
    window.SetExclusive(true);
    window.Open();
    EXPECT_FALSE(window.IsShown());
    EXPECT_TRUE(window.events.empty());
    EXPECT_TRUE(qzgui_ModalWindows.IsEmpty());
    EXPECT_TRUE(qzgui_ExclusiveWindows.IsEmpty());
}

TEST(qzguiwindow, ExclusiveWindowsWaitInTheQueueUntilTheOneAheadCloses)
{
    qztest_gui gui;
    auto* first = qzgui_testwindow::Add(100, 100, 300, 200);
    auto* second = qzgui_testwindow::Add(500, 100, 300, 200);
    first->SetExclusive(true);
    second->SetExclusive(true);

    first->Open();
    second->Open();
    second->Open(); // queued once
    EXPECT_TRUE(first->IsShown());
    EXPECT_FALSE(second->IsShown());
    EXPECT_TRUE(second->events.empty());
    ASSERT_EQ(qzgui_ExclusiveWindows.GetCount(), 2u);
    EXPECT_EQ(qzgui_ExclusiveWindows[0], first);
    EXPECT_EQ(qzgui_ExclusiveWindows[1], second);

    // One call does both: it takes the first window out of the queue and shows the next, which
    // moves to index 0 and gets the events of an ordinary opening. Until then the second window
    // has received nothing.
    first->Close();
    EXPECT_FALSE(first->IsShown());
    EXPECT_TRUE(second->IsShown());
    EXPECT_EQ(second->events, (WindowEvents{59, 57}));
    ASSERT_EQ(qzgui_ExclusiveWindows.GetCount(), 1u);
    EXPECT_EQ(qzgui_ExclusiveWindows[0], second);

    second->Close();
    EXPECT_TRUE(qzgui_ExclusiveWindows.IsEmpty());
}

TEST(qzguiwindow, ClosingTheTopmostModalWindowActivatesAndFocusesTheNext)
{
    qztest_gui gui;
    auto* lower = qzgui_testwindow::Add(100, 100, 300, 200);
    auto* upper = qzgui_testwindow::Add(500, 100, 300, 200);
    lower->SetModal(true);
    upper->SetModal(true);
    lower->Open();
    // The newest modal window goes to index 0 and pushes the earlier one to index 1. Opening it
    // once more must not add a second entry, or closing it would leave one behind.
    upper->Open();
    upper->Open();
    ASSERT_EQ(qzgui_ModalWindows.GetCount(), 2u);
    EXPECT_EQ(qzgui_ModalWindows[0], upper);
    EXPECT_EQ(qzgui_ModalWindows[1], lower);
    EXPECT_FALSE(lower->IsActive());

    lower->events.clear();
    // With the topmost window gone the lower one moves to index 0 and gets 59 for activation, then
    // 57 for the focus, without being opened again.
    upper->Close();
    EXPECT_EQ(lower->events, (WindowEvents{59, 57}));
    EXPECT_TRUE(lower->IsActive());
    EXPECT_EQ(qzgui_Focus, lower);
    ASSERT_EQ(qzgui_ModalWindows.GetCount(), 1u);
    EXPECT_EQ(qzgui_ModalWindows[0], lower);
}

TEST(qzguiwindow, AWindowThatIgnoredDeactivationHandsActivationToTheFirstPlainWindow)
{
    qztest_gui gui;
    auto* plain = qzgui_testwindow::Add(100, 100, 200, 200);
    // The type name sets this window apart from a plain one. It stands nearer the front than the
    // plain window when the third is closed, so a choice by order alone would pick it.
    auto* derived = qzgui_testwindow::Add(400, 100, 200, 200, "qzguitestdialog");
    auto* closing = qzgui_testwindow::Add(700, 100, 200, 200, "qzguitestdialog");
    plain->Open();
    derived->Open();
    closing->Open(); // activation put each in front: closing, derived, plain
    EXPECT_EQ(qztest_gui::Root().GetActiveChildWindow(), closing);
    plain->events.clear();
    derived->events.clear();

    // Close normally deactivates the window through event 60. As that is ignored here, closing has
    // to hand activation on, and it passes over the window with the other type name to reach the
    // plain one.
    closing->Disable(); // a disabled window ignores event 60
    closing->Close();
    EXPECT_FALSE(closing->IsShown());
    EXPECT_TRUE(derived->events.empty());
    EXPECT_EQ(plain->events, (WindowEvents{59, 57}));
    EXPECT_EQ(qztest_gui::Root().GetActiveChildWindow(), plain);
    EXPECT_EQ(qzgui_Focus, plain);
}

TEST(qzguiwindow, ActivationDeactivatesThePreviousWindowAndBringsTheNewOneToTheFront)
{
    qztest_gui gui;
    auto* a = qzgui_testwindow::Add(100, 100, 200, 200);
    auto* b = qzgui_testwindow::Add(400, 100, 200, 200);
    a->Open();
    b->Open();
    EXPECT_FALSE(a->IsActive());
    EXPECT_TRUE(b->IsActive());
    EXPECT_EQ(qztest_gui::Root().GetAllChildren()[0], b);

    // Event 59 alone does the whole change: it deactivates the other window, makes this one the
    // root's active child and moves it to index 0, the front.
    a->SendEvent(59, nullptr);
    EXPECT_TRUE(a->IsActive());
    EXPECT_FALSE(b->IsActive());
    EXPECT_EQ(qztest_gui::Root().GetActiveChildWindow(), a);
    EXPECT_EQ(qztest_gui::Root().GetAllChildren()[0], a);

    // The modal blink toggles the active look, six times in all.
    for (bool active : {false, true, false, true, false, true})
    {
        // The window is active when the loop starts, so an even number of toggles leaves it active
        // again.
        a->SendEvent(63, nullptr);
        EXPECT_EQ(a->IsActive(), active);
    }
}

TEST(qzguiwindow, TheCloseButtonRaisesCancelThenClose)
{
    qztest_gui gui;
    auto* window = qzgui_testwindow::Add(100, 100, 300, 200);
    window->AddCloseButton();
    qzguiwindowbutton* button = window->GetCloseButton();
    // A second call must keep the existing button; the count of 1 below would show a duplicate in
    // the frame.
    window->AddCloseButton();
    EXPECT_EQ(window->GetCloseButton(), button);
    EXPECT_EQ(window->GetTitleButtonFrame()->GetAllChildren().GetCount(), 1u);
    EXPECT_EQ(button->GetKind(), 0);
    EXPECT_EQ(button->GetPlacementCode(), 5);
    EXPECT_EQ(button->GetParent(), window->GetTitleButtonFrame());

    window->Open();
    window->events.clear();
    // Event 5 is the button's click. The window gets 47 for cancel and 33 for close, and closing
    // then brings 60 as it is deactivated and 58 as it loses the focus.
    button->SendEvent(5, nullptr);
    EXPECT_EQ(window->events, (WindowEvents{47, 33, 60, 58}));
    EXPECT_FALSE(window->IsShown());
}

TEST(qzguiwindow, KeysOfAWindow)
{
    const int kEscape = 260, kReturn = 269, kShift = 0x200, kControl = 0x400;

    const struct
    {
        const char* name;
        int key, modifiers;
        bool closeButton, defaultButton, modal;
        // 0 means the key was not used and 1 that it was. 3 means that it was not used but the
        // window is modal, so the same key gives 0 or 3 depending on the modal flag.
        int result;
        bool staysShown;
    } cases[] = {
        {"escape closes through the close button", kEscape, 0, true, false, false, 1, false},
        {"escape without close button is used up", kEscape, 0, false, false, false, 1, true},
        {"escape in a modal window", kEscape, 0, false, false, true, 1, true},
        {"return clicks the default button", kReturn, 0, false, true, false, 1, true},
        {"return without default button", kReturn, 0, false, false, false, 0, true},
        {"return without default button, modal", kReturn, 0, false, false, true, 3, true},
        {"shift-escape", kEscape, kShift, true, false, false, 0, true},
        {"control-return, modal", kReturn, kControl, false, true, true, 3, true},
        {"a letter", 'A', 0, true, true, false, 0, true},
        {"a letter, modal", 'A', 0, true, true, true, 3, true},
        {"an arrow stops at the window", 256, 0, false, false, false, 0, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that a window left open by one case, above all a modal one,
        // cannot affect the next.
        qztest_gui gui;
        auto* window = qzgui_testwindow::Add(100, 100, 300, 200);
        window->SetModal(c.modal);
        if (c.closeButton)
        {
            window->AddCloseButton();
        }
        auto* button = new WindowEntry(c.defaultButton ? 1 : 0);
        window->AddChild(button, 12, {}, 1);
        window->Open();
        window->events.clear();
        button->events.clear();

        EXPECT_EQ(window->OnKeyDown(c.key, c.modifiers, 0), c.result);
        EXPECT_EQ(window->IsShown(), c.staysShown);
        // Only Return without modifiers clicks. Control-Return has a default button in its row
        // too, yet the button must receive nothing.
        const bool clicked = c.key == kReturn && c.modifiers == 0 && c.defaultButton;
        EXPECT_EQ(button->events, clicked ? WindowEvents{5} : WindowEvents{});
        // A window that closed has the closing events in its list, so the list is checked only
        // where it stays open.
        if (c.staysShown)
        {
            EXPECT_TRUE(window->events.empty());
        }
    }
}

TEST(qzguiwindow, TabAndBacktabStepTheFocusInsideTheWindow)
{
    const int kTab = 263, kBacktab = 270;
    qztest_gui gui;
    auto* window = qzgui_testwindow::Add(100, 100, 300, 200);
    window->SetModal(true);
    auto* top = new WindowEntry;
    auto* bottom = new WindowEntry;
    // The entries lie at the top and the bottom of the content, so Tab goes from top to bottom and
    // Backtab the other way.
    window->AddChild(top, 7, {}, 1);
    window->AddChild(bottom, 6, {}, 1);
    window->Open();
    Relayout();
    ASSERT_EQ(qzgui_Focus, window);

    EXPECT_EQ(window->OnKeyDown(kTab, 0, 0), 2); // from the window itself: the first inside
    EXPECT_EQ(qzgui_Focus, top);
    top->events.clear();
    EXPECT_EQ(qzgui_Focus->OnKeyDown(kTab, 0, 0), 2); // climbs from the item to its window
    EXPECT_EQ(top->events, WindowEvents{58});
    EXPECT_EQ(qzgui_Focus, bottom);
    EXPECT_EQ(qzgui_Focus->OnKeyDown(kBacktab, 0, 0), 2);
    EXPECT_EQ(qzgui_Focus, top);
    EXPECT_EQ(qzgui_Focus->OnKeyDown(kTab, 0x200, 0), 3); // a modifier: not used, and the window is modal
    EXPECT_EQ(qzgui_Focus, top);
}

TEST(qzguiwindow, MaximizeThenRestoreGivesBackTheFormerRectangle)
{
    qztest_gui gui;
    auto* window = qzgui_testwindow::Add(100, 200, 300, 150);
    window->AddMaximizeButton();
    window->AddCloseButton();
    window->Open();
    Relayout();
    // Taken after the layout, so that the restored rectangle is compared with the one the window
    // really had and not with the one asked for.
    const qzgui_testrect before = qzgui_testrect::Of(*window);
    qzguiwindowbutton* button = window->GetMaximizeButton();
    window->AddMaximizeButton();
    EXPECT_EQ(window->GetMaximizeButton(), button);
    EXPECT_EQ(button->GetPlacementCode(), 4); // left of the close button
    // Offsets from the button's base margin; the second side has -3 where the others have 6.
    EXPECT_EQ(button->GetLayoutMargin(), button->GetBaseMargin() + qzguimargin(6, -3, 6, 6));
    EXPECT_EQ(button->GetKind(), 1);

    // Set by hand so that the 0 found afterwards shows that the toggle reset it. The button moves
    // when the window changes size and must not keep the look it had at its old place.
    button->SetState(4);
    button->SendEvent(5, nullptr);
    // The window fills the whole test screen of 1280 × 1024, and the button changes from kind 1,
    // maximise, to kind 2, restore.
    EXPECT_EQ(qzgui_testrect::Of(*window), (qzgui_testrect{0, 0, 1280, 1024}));
    EXPECT_EQ(button->GetKind(), 2);
    EXPECT_EQ(button->GetState(), 0);
    EXPECT_EQ(window->GetRestoreRect().x, before.x);

    Relayout();
    button->SetState(4);
    button->SendEvent(5, nullptr);
    EXPECT_EQ(qzgui_testrect::Of(*window), before);
    EXPECT_EQ(button->GetKind(), 1);
    EXPECT_EQ(button->GetState(), 0);
    // Another layout must not bring the maximised rectangle back.
    Relayout();
    EXPECT_EQ(qzgui_testrect::Of(*window), before);
}

TEST(qzguiwindow, WithoutMaximizeButtonToggleMaximizeDoesNothing)
{
    qztest_gui gui;
    auto* window = qzgui_testwindow::Add(100, 200, 300, 150);
    window->Open();
    // Event 64 is the toggle itself, sent straight to the window because there is no button to
    // click.
    window->SendEvent(64, nullptr);
    EXPECT_EQ(qzgui_testrect::Of(*window), (qzgui_testrect{100, 200, 300, 150}));
}

TEST(qzguiwindow, OpenMovesTheWindowInsideTheScreenLeftAndTopWinning)
{
    // First row: the right edge at 1200 + 200 = 1400 is 120 past the 1280 wide screen, so x
    // becomes 1080, and y rises from -50 to 0. Second row: the top at 1000 + 100 = 1100 is 76
    // above 1024, so y becomes 924. In the fourth row the window is taller than the screen and its
    // top edge wins: 1024 - 1500 = -476.
    const struct
    {
        qzgui_testrect given, opened;
    } cases[] = {
        {{1200, -50, 200, 100}, {1080, 0, 200, 100}},
        {{-30, 1000, 100, 100}, {0, 924, 100, 100}},
        {{100, 100, 300, 200}, {100, 100, 300, 200}},
        {{100, 100, 2000, 1500}, {0, -476, 2000, 1500}}, // larger: left edge at 0, top edge at the top
        {{100, 100, -100, -100}, {100, 100, 0, 0}},      // a negative size ends at the minimum
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        qztest_gui gui;
        auto* window = qzgui_testwindow::Add(c.given.x, c.given.y, c.given.width, c.given.height);
        window->Open();
        EXPECT_EQ(qzgui_testrect::Of(*window), c.opened);
    }
}

TEST(qzguiwindow, PlaceLeavesAWindowThatHasItsOwnPlace)
{
    qztest_gui gui;
    qzguiwindow window;
    window.SetSize(100, 100);
    window.SetPosition(10, 20);
    // Marks the window as having its own place, as a drag of the title bar does; Place then leaves
    // the rectangle alone.
    window.SetMoved(1);
    window.Place(2, {0, 0, 1000, 1000});
    EXPECT_EQ(qzgui_testrect::Of(window), (qzgui_testrect{10, 20, 100, 100}));
    window.SetMoved(0);
    // With the mark gone, placement 2 centres the window: (1000 - 100) / 2 = 450 on both axes.
    window.Place(2, {0, 0, 1000, 1000});
    EXPECT_EQ(qzgui_testrect::Of(window), (qzgui_testrect{450, 450, 100, 100}));
}

TEST(qzguiwindow, TheWheelScrollsTheFirstVerticalBarInsideElseTheHorizontal)
{
    qztest_gui gui;
    auto* window = qzgui_testwindow::Add(100, 100, 300, 300);
    EXPECT_EQ(window->OnMouseWheel(1), 0); // no bar: not used

    auto* frame = new qzguiframe;
    // The frame keeps its fixed 100 × 100 while its item is 400 high, so the vertical bar has a
    // range to scroll.
    frame->SetSizing(0, 0);
    frame->SetSize(100, 100);
    frame->EnableScrollBarY();
    auto* tall = new qzguiitem;
    tall->SetNaturalSize(20, 400);
    frame->AddChild(tall, 14, {}, 1);
    window->AddChild(frame, 12, {}, 1);
    window->Open();
    Relayout();
    Relayout();
    ASSERT_NE(window->FindScrollBarY(), nullptr);
    // Read from the bar, so that the test does not depend on how large a step is.
    const int step = static_cast<qzguiscrollbar*>(window->FindScrollBarY())->GetStepSize();
    // A negative turn scrolls down: -2 hides two steps above the visible part, and the 1 that
    // follows brings one of them back.
    EXPECT_EQ(window->OnMouseWheel(-2), 1);
    EXPECT_EQ(frame->GetScrollExtent().top, 2 * step);
    EXPECT_EQ(window->OnMouseWheel(1), 1);
    EXPECT_EQ(frame->GetScrollExtent().top, step);
    // A wheel far beyond any range stops at the range's end without overflowing.
    EXPECT_EQ(window->OnMouseWheel(std::numeric_limits<int>::min()), 1);
    EXPECT_EQ(frame->GetScrollExtent().bottom, 0);
}

TEST(qzguiwindow, SetTitleTwiceChangesTheSameTitleItem)
{
    qztest_gui gui;
    qzguiwindow window;
    // No title bar exists yet; setting a title makes the bar as well as the text item in it.
    window.SetTitle(Caption("Wind"));
    qzguiitem* title = window.GetTitleItem();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetTypeName(), "qzguitext");
    EXPECT_EQ(title->GetParent(), window.GetTitleBar());
    EXPECT_EQ(title->GetPlacementCode(), 4);
    EXPECT_EQ(title->GetSizing(0), 1);
    EXPECT_EQ(title->GetSizing(1), 4);
    EXPECT_EQ(TitleAscii(title->GetText()), "Wind");

    window.SetTitle(Caption("Thermals"));
    EXPECT_EQ(window.GetTitleItem(), title);
    EXPECT_EQ(TitleAscii(title->GetText()), "Thermals");
    EXPECT_EQ(window.GetTitleBar()->GetAllChildren().GetCount(), 2u); // the button frame and the title
}

TEST(qzguiwindow, SetTitleItemReplacesAndDeletesThePreviousOne)
{
    qztest_gui gui;
    int deleted = 0;
    qzguiwindow window;
    // Gives the window an ordinary text item first, so that the first counted item also has
    // something to replace. That deletion is not counted.
    window.SetTitle(Caption("Wind"));
    auto* first = new CountedItem(deleted);
    window.SetTitleItem(first);
    EXPECT_EQ(window.GetTitleItem(), first);
    EXPECT_EQ(first->GetParent(), window.GetTitleBar());
    auto* second = new CountedItem(deleted);
    // Replacing the first counted item deletes it at once, not when the window goes, so the
    // counter is already 1.
    window.SetTitleItem(second);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(window.GetTitleItem(), second);
    // IndexOf gives the count when it finds nothing, so equality means that the old item has left
    // the list. That item is already deleted; its pointer serves only as a value to look for.
    EXPECT_EQ(window.GetTitleBar()->GetAllChildren().IndexOf(first), window.GetTitleBar()->GetAllChildren().GetCount());
    window.SetTitle(Caption("Thermals")); // an item without text of its own ignores it
    EXPECT_EQ(window.GetTitleItem(), second);
}

namespace
{
struct relative_case
{
    int width, height;
};

// The sizes lie on both sides of a 32-bit limit. 7680 × 262144 = 2013265920 still fits a signed
// 32-bit integer, but 8192 × 262144 = 2147483648 is one too many, so a product calculated in 32
// bits would show up on the two larger screens.
constexpr relative_case kScreens[] = {{1280, 1024}, {7680, 4320}, {8192, 4608}, {16384, 9216}};
} // namespace

TEST(qzguiwindow, RelativePositionIsRecordedAndReappliedOnOpen)
{
    for (const relative_case& screen : kScreens)
    {
        SCOPED_TRACE(screen.width);
        qztest_gui gui;
        qzgui_SetScreenRect(0, 0, screen.width, screen.height);
        // On 1280 × 1024 this is 640 × 256 at 320, 256. The edges lie at 1/4, 1/4, 3/4 and 1/2 of
        // the screen, and in parts of 262144 that is 65536, 65536, 196608 and 131072.
        auto* window = qzgui_testwindow::Add(screen.width / 4, screen.height / 4, screen.width / 2, screen.height / 4);
        window->SetKeepsRelativePosition(true);
        window->InvalidatePosition(); // recorded at its next layout
        window->Open();
        Relayout();
        // A quarter in, half as wide, a quarter as high: the same fractions on every screen.
        EXPECT_EQ(RelativeOf(*window), (std::vector<int32_t>{65536, 65536, 196608, 131072}));

        window->Close();
        // The screen doubles while the window is closed, so only the recorded fractions can give
        // the new rectangle: on the first screen 1280 × 512 at 640, 512.
        qzgui_SetScreenRect(0, 0, screen.width * 2, screen.height * 2);
        window->Open();
        EXPECT_EQ(qzgui_testrect::Of(*window),
                  (qzgui_testrect{screen.width / 2, screen.height / 2, screen.width, screen.height / 2}));
        EXPECT_EQ(window->GetPlacementCode(), 0);
    }
}

TEST(qzguiwindow, RelativeRightAndTopEdgesStayInsideTheUsableArea)
{
    for (const relative_case& screen : kScreens)
    {
        SCOPED_TRACE(screen.width);
        qztest_gui gui;
        qzgui_SetScreenRect(0, 0, screen.width, screen.height);
        auto* window = qzgui_testwindow::Add(10, 10, 50, 50);
        window->SetKeepsRelativePosition(true);
        // Three quarters to five quarters: moved left and down by the quarter that sticks out.
        window->SetRelativeRect(196608, 196608, 327680, 327680);
        // The size is kept while the window is moved: 327680 - 196608 = 131072, half of the
        // screen, so it starts at one half to end at the edge.
        window->Open();
        EXPECT_EQ(qzgui_testrect::Of(*window),
                  (qzgui_testrect{screen.width / 2, screen.height / 2, screen.width / 2, screen.height / 2}));
    }
}

TEST(qzguiwindow, ALeftValueOfMinusOneKeepsTheGivenPosition)
{
    qztest_gui gui;
    auto* window = qzgui_testwindow::Add(123, 45, 200, 100);
    window->SetKeepsRelativePosition(true);
    // The other three values would give the full screen, so any use of them would show in the
    // rectangle.
    window->SetRelativeRect(-1, 0, 262144, 262144);
    window->Open();
    EXPECT_EQ(qzgui_testrect::Of(*window), (qzgui_testrect{123, 45, 200, 100}));

    // Without the flag the values are not used either.
    auto* other = qzgui_testwindow::Add(300, 400, 200, 100);
    other->SetRelativeRect(0, 0, 262144, 262144);
    // Here the values are valid and cover the whole screen, but the window was not told to keep
    // its relative position, so it opens where it was put.
    other->Open();
    EXPECT_EQ(qzgui_testrect::Of(*other), (qzgui_testrect{300, 400, 200, 100}));
}

TEST(qzguiwindow, ViewWindowsArePlacedAgainWhenTheScreenChangesSize)
{
    qztest_gui gui;
    // Both windows get the same rectangle and settings and differ only in the type name, which
    // decides whether a change of the screen places them again.
    auto* view = qzgui_testwindow::Add(640, 512, 320, 256, "qzguiviewwindow");
    auto* plain = qzgui_testwindow::Add(640, 512, 320, 256);
    for (qzgui_testwindow* window : {view, plain})
    {
        window->SetKeepsRelativePosition(true);
        window->InvalidatePosition();
        window->Open();
    }
    // Records both positions against the 1280 × 1024 screen: 640, 512 is one half on each axis and
    // 320 × 256 is a quarter.
    Relayout();
    for (const relative_case& screen : kScreens)
    {
        SCOPED_TRACE(screen.width);
        // The call itself places the view window; there is no layout and no Open in between. The
        // plain window keeps its pixels, as it uses its record only when it opens.
        qzgui_SetScreenRect(0, 0, screen.width, screen.height);
        EXPECT_EQ(qzgui_testrect::Of(*view),
                  (qzgui_testrect{screen.width / 2, screen.height / 2, screen.width / 4, screen.height / 4}));
        EXPECT_EQ(qzgui_testrect::Of(*plain), (qzgui_testrect{640, 512, 320, 256}));
    }
}

TEST(qzguiwindow, HostileRelativeValuesEndInsideTheUsableArea)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

    // Values that no sensible window would record: far beyond the screen, right and top edges
    // before the left and bottom ones, no area at all, and negative ones. Each must still give a
    // size of at least 0 that lies wholly on the screen.
    const struct
    {
        int32_t left, bottom, right, top;
    } cases[] = {
        {0, 0, 1000000000, 1000000000},
        {262144, 262144, kMax, kMax},
        {100000, 100000, 50000, 50000},
        {kMax, kMax, kMax, kMax},
        {0, 0, 0, 0},
        {0, -5, 262144, std::numeric_limits<int32_t>::min()},
    };

    for (const relative_case& screen : kScreens)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << screen.width << ": " << c.left << ", " << c.bottom << ", " << c.right << ", " << c.top);
            qztest_gui gui;
            qzgui_SetScreenRect(0, 0, screen.width, screen.height);
            auto* window = qzgui_testwindow::Add(10, 10, 50, 50);
            window->SetKeepsRelativePosition(true);
            window->SetRelativeRect(c.left, c.bottom, c.right, c.top);
            window->Open();
            const qzgui_testrect r = qzgui_testrect::Of(*window);
            EXPECT_GE(r.width, 0);
            EXPECT_GE(r.height, 0);
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            // Widened to 64 bits so that the sum in the check cannot itself overflow when x and
            // the width are large.
            EXPECT_LE(int64_t{r.x} + r.width, screen.width);
            EXPECT_LE(int64_t{r.y} + r.height, screen.height);
        }
    }
}

TEST(qzguiwindow, RecordingFarOffOrOnAnEmptyScreenNeitherOverflowsNorDivides)
{
    qztest_gui gui;
    auto* window = qzgui_testwindow::Add(10, 10, 50, 50);
    window->SetKeepsRelativePosition(true);
    // As a fraction this is 2000000000 × 262144 / 1280, about 409.6 thousand million and far
    // outside 32 bits. The record must stop at the largest value, and at the smallest for y,
    // instead of wrapping round.
    window->SetPosition(2000000000, -2000000000);
    window->UpdatePositionIfPending();
    EXPECT_EQ(RelativeOf(*window),
              (std::vector<int32_t>{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                                    std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}));

    // Makes an ordinary record first, so that the empty screen below has something to leave
    // unchanged.
    window->SetPosition(320, 256);
    window->UpdatePositionIfPending();
    const std::vector<int32_t> recorded = RelativeOf(*window);
    qzgui_SetScreenRect(0, 0, 0, 0); // a minimised program window
    // Moving the window makes a record due again, but with a screen 0 wide and 0 high there is
    // nothing to divide by, so the old values stay.
    window->SetPosition(1, 1);
    window->UpdatePositionIfPending();
    EXPECT_EQ(RelativeOf(*window), recorded);
}

TEST(qzguiwindow, TheViewWindowPlacerComesWithTheGuiAndGoesWithIt)
{
    {
        qztest_gui gui;
        auto* view = qzgui_testwindow::Add(0, 0, 100, 100, "qzguiviewwindow");
        view->SetKeepsRelativePosition(true);
        // One half to three quarters on each axis. On 1000 × 800 that is a position of 500, 400
        // and a size of 250 × 200, and the window gets it without having been opened.
        view->SetRelativeRect(131072, 131072, 196608, 196608);
        qzgui_SetScreenRect(0, 0, 1000, 800);
        EXPECT_EQ(qzgui_testrect::Of(*view), (qzgui_testrect{500, 400, 250, 200}));
    }
    // After the shutdown the placer is gone; a screen rectangle without a root does nothing.
    qzgui_SetScreenRect(0, 0, 640, 480);
}

TEST(qzguiwindow, APressOutsideAnOpenModalWindowMakesItBlinkAndEndActive)
{
    qztest_gui gui;
    auto* window = qzgui_testwindow::Add(100, 100, 300, 200);
    window->SetModal(true);
    window->Open();
    Relayout();
    ASSERT_TRUE(window->IsActive());

    // The window covers 100 to 400 across and 100 to 300 up, so 900, 900 is outside it. The press
    // is used up, and the first of the six toggles comes at once.
    EXPECT_EQ(qzgui_MouseInput(kGuiMouseLeftDown, 900, 900, 0, 0), 1);
    EXPECT_FALSE(window->IsActive());
    std::vector<bool> looks;
    // Five toggles are left after the one made by the press, one for each step of 0.11. The sixth
    // step finds the blink over, so the last two looks are both active.
    for (int i = 0; i < 6; ++i)
    {
        gui.Advance(0.11);
        looks.push_back(window->IsActive());
    }
    EXPECT_EQ(looks, (std::vector<bool>{true, false, true, false, true, true}));
    EXPECT_TRUE(window->IsShown());
}

TEST(qzguiwindow, ReturnPressesTheDefaultPushButtonFromAnyItemOfTheWindow)
{
    const int kReturn = 269;
    qztest_gui gui;
    auto* window = qzgui_testwindow::Add(100, 100, 300, 200);
    auto* entry = new WindowEntry;
    auto* cancel = new qzguibutton(Caption("Cancel"));
    auto* ok = new qzguibutton(Caption("OK"));
    ok->SetDefaultButton(true);
    window->AddChild(entry, 7, {}, 1);
    window->AddChild(cancel, 6, {}, 1);
    window->AddChild(ok, 6, {}, 1);
    // The two buttons reach the window under different numbers, 46 for OK and 47 for Cancel, so
    // the events list tells which of them was pressed.
    qzguiobject_Connect(ok, 5, window, 46);
    qzguiobject_Connect(cancel, 5, window, 47);
    window->Open();
    Relayout();
    // Moves the focus to the entry, so the key starts at an item that is no button and has to
    // climb to the window, which looks for the default button.
    entry->SendEvent(57, nullptr);
    window->events.clear();

    EXPECT_EQ(qzgui_Focus->OnKeyDown(kReturn, 0, 0), 1);
    EXPECT_EQ(window->events, WindowEvents{46});

    // Without a default button nothing is clicked and Return comes back as 0, not used.
    ok->SetDefaultButton(false);
    window->events.clear();
    EXPECT_EQ(qzgui_Focus->OnKeyDown(kReturn, 0, 0), 0);
    EXPECT_TRUE(window->events.empty());
}

TEST(qzguiwindow, ACentredWindowKeepsItsTitleBelowTheMenuBarAndAWindowLargerThanTheScreenItsTopLeft)
{
    // The menu bar takes 30 from the top of the 1000 high area, leaving 970. Centred, the second
    // window would reach from 5 to 995, so it is lowered by 25 to -20. The third fits in neither
    // direction: its left edge goes to 0 and its top to 1000, which gives y = 1000 - 1100 = -100,
    // and the bar does not lower it.
    const struct
    {
        const char* what;
        int32_t width, height;
        qzgui_testrect placed; // y up: the top edge is y + height
    } cases[] = {
        {"fits: centred", 200, 100, {400, 450, 200, 100}},
        {"centred under the bar: lowered", 200, 990, {400, -20, 200, 990}},
        {"wider and taller than the screen: a page from the top left", 1200, 1100, {0, -100, 1200, 1100}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        qztest_gui gui;
        qzguiframe& root = qztest_gui::Root();
        auto* bar = new qzguiitem;
        bar->SetSize(1000, 30);
        root.SetMenuBar(bar);
        auto* window = new qzguiwindow;
        root.AddFreeChild(window, 1, {});
        window->SetSize(c.width, c.height);
        window->Place(1, {0, 0, 1000, 1000});
        EXPECT_EQ(qzgui_testrect::Of(*window), c.placed);
    }
}
