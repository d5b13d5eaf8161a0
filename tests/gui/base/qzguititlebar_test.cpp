/*
 * Checks a window's title bar: that it is made once, that dragging it moves the window, and that
 * its close button closes the window. Each test starts a qztest_gui before it makes any item.
 * Where the pointer is used, the item gets a natural size and hit mode 2, the window is opened and
 * the root laid out, so that there is an area to press. The window's events list is cleared just
 * before the action, so that it holds only what the action caused.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguititlebar.h"
#include "gui/base/qzguiwindow.h"
#include "gui/base/qzguiwindowbutton.h"
#include "gui/qzgui_testwindow.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(qzguititlebar, IsMadeOnceWithItsButtonFrame)
{
    qztest_gui gui;
    qzguiwindow window;
    window.EnsureTitleBar();
    qzguititlebar* bar = window.GetTitleBar();
    ASSERT_NE(bar, nullptr);
    window.EnsureTitleBar();
    EXPECT_EQ(window.GetTitleBar(), bar);
    EXPECT_EQ(bar->GetWindow(), &window);
    EXPECT_EQ(bar->GetParent(), window.GetTitleStrip());
    EXPECT_EQ(bar->GetPlacementCode(), 4);
    EXPECT_EQ(bar->GetDragMode(), 4);
    EXPECT_EQ(bar->GetSizing(0), 1);
    EXPECT_EQ(bar->GetSizing(1), 0);
    EXPECT_EQ(bar->GetClipMode(), 1);

    qzguiframe* buttons = window.GetTitleButtonFrame();
    EXPECT_EQ(buttons->GetParent(), bar);
    EXPECT_EQ(buttons->GetPlacementCode(), 5);
    // Compared with the frame's own base margin, so that only the offset of -6 is fixed here and
    // not the base itself.
    EXPECT_EQ(buttons->GetLayoutMargin(), buttons->GetBaseMargin() + qzguimargin(-6));
    EXPECT_EQ(buttons->GetSizing(0), 4);
    EXPECT_EQ(buttons->GetSizing(1), 2);
    EXPECT_EQ(buttons->GetHitMode(), 2);
    EXPECT_EQ(buttons->GetClipMode(), 1);

    // The buttons' kinds are their skin variants.
    window.AddMaximizeButton();
    window.AddCloseButton();
    EXPECT_EQ(window.GetMaximizeButton()->GetSkinElement(), qzguiwindowbutton::kMaximize);
    EXPECT_EQ(window.GetCloseButton()->GetSkinElement(), qzguiwindowbutton::kClose);
    EXPECT_EQ(window.GetCloseButton()->GetLayoutMargin(), window.GetCloseButton()->GetBaseMargin() + qzguimargin(6));
}

TEST(qzguititlebar, DraggingMovesTheWindowBySoMuchAndShowsItMoved)
{
    qztest_gui gui;
    auto* window = qzgui_testwindow::Add(200, 300, 400, 300);
    window->EnsureTitleBar();
    qzguititlebar* bar = window->GetTitleBar();
    bar->SetNaturalSize(300, 24);
    bar->SetHitMode(2);
    window->Open();
    qztest_gui::Root().Relayout();
    window->events.clear();
    ASSERT_GT(bar->GetAbsoluteRect().width, 0);

    qztest_gui::Drag(*bar, 30, -20);
    // The position is 200 + 30 and 300 - 20; the size stays as it was.
    EXPECT_EQ(qzgui_testrect::Of(*window), (qzgui_testrect{230, 280, 400, 300}));
    EXPECT_NE(std::find(window->events.begin(), window->events.end(), 61), window->events.end());
    EXPECT_EQ(window->GetMoved(), 1);
    // The window keeps its place when the root lays it out again.
    qztest_gui::Root().InvalidateLayout();
    qztest_gui::Root().Relayout();
    EXPECT_EQ(qzgui_testrect::Of(*window), (qzgui_testrect{230, 280, 400, 300}));
}

TEST(qzguititlebar, ADragOfNoDistanceLeavesTheWindowUnmoved)
{
    qztest_gui gui;
    auto* window = qzgui_testwindow::Add(200, 300, 400, 300);
    window->EnsureTitleBar();
    window->Open();
    window->events.clear();
    qzguititlebar* bar = window->GetTitleBar();
    // Starts the drag, at which the bar takes the window's position of 200, 300. A move by 0, 0
    // then puts the window back there from 0, 0: the distance counts from the start of the drag,
    // not from where the window is now.
    bar->SendEvent(22, nullptr);
    window->SetPosition(0, 0); // the drag start was taken before
    bar->OnDragMove(0, 0);
    EXPECT_EQ(qzgui_testrect::Of(*window), (qzgui_testrect{200, 300, 400, 300}));
    EXPECT_TRUE(window->events.empty());
    EXPECT_EQ(window->GetMoved(), 0);
}

TEST(qzguititlebar, WithoutWindowItDoesNothing)
{
    qztest_gui gui;
    // With a null window both drag calls must return without reaching for it, and the bar's own
    // position stays at 0.
    qzguititlebar bar(nullptr);
    bar.OnDragBegin(0, 0);
    bar.OnDragMove(10, 10);
    EXPECT_EQ(bar.GetRect().x, 0);
}

TEST(qzguititlebar, ClickingTheCloseButtonWithThePointerClosesTheWindow)
{
    qztest_gui gui;
    auto* window = qzgui_testwindow::Add(200, 300, 400, 300);
    window->AddCloseButton();
    qzguiwindowbutton* button = window->GetCloseButton();
    window->GetTitleBar()->SetNaturalSize(300, 24);
    button->SetNaturalSize(16, 16);
    button->SetHitMode(2);
    window->Open();
    qztest_gui::Root().Relayout();
    // A button clipped to nothing could not be hit by the click, so the test stops here.
    ASSERT_GT(button->GetClipRect().width, 0);
    window->events.clear();

    qztest_gui::Click(*button);
    EXPECT_FALSE(window->IsShown());
    // The press activates and focuses the window through the button (59, 57) first.
    EXPECT_EQ(window->events, (std::vector<int>{59, 57, 47, 33, 60, 58}));
}
