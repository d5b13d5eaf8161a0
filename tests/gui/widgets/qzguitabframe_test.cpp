#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitexturematrix.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguitab.h"
#include "gui/widgets/qzguitabframe.h"
#include "gui/widgets/qzguiupframe.h"

#include <set>
#include <vector>

namespace
{
// The widget test bed with the eight tab looks added to its atlas: nine-part, 12 × 12 each, side by side below the
// others.
class qzguitabframe_widget : public qzgui_testwidgets
{
public:
    qzguitabframe_widget()
    {
        std::vector<qzguitextureinfo> rows;
        const char* const looks[] = {"tab_left_i", "tab_center_i", "tab_right_i", "tab_i",
                                     "tab_left",   "tab_center",   "tab_right",   "tab"};
        int32_t x = 0;
        for (const char* look : looks)
        {
            atlas.AddGrid(rows, look, 3, 3, x, 64, 4, 4);
            x += 12;
        }
        // The atlas is loaded already: the tab skin resolves against the new rows by itself.
        qzgui_LoadRegionTable(rows.data(), rows.size());
        qzguiskin_Tab().texture_matrix->ResolveRegions(atlas.name);
    }

    // Keeps the parameters of the tab frame's events 36 in changes, in order.
    void Watch(qzguitabframe* frame)
    {
        auto* binding = new qzguiaction(36, nullptr, 0, nullptr);
        binding->SetCallbackC([this](qzguiaction*, void* parameter) { changes.push_back(parameter); });
        frame->AddAction(binding);
    }

    // The layout and the skin sizes as the frame step leaves them, so that tabs are hit by their whole looks.
    static void Settle(qzguiitem* widget)
    {
        Relayout(widget);
        qztest_gui::Root().Update();
    }

    // A fixed-size page.
    static qzguiitem* Page(int width, int height)
    {
        auto* page = new qzguiitem;
        page->SetNaturalSize(width, height);
        return page;
    }

    // A frame of titled tabs over fixed-size pages, shown on the root and laid out.
    static qzguitabframe* MakeFrame(int tabs)
    {
        auto* frame = new qzguitabframe(1);
        for (int i = 0; i < tabs; ++i)
        {
            frame->AddTab(Text(std::string(1, char('A' + i))), Page(40, 20), {});
        }
        Settle(Show(frame));
        return frame;
    }

    std::vector<void*> changes;
};

// A page that counts the layout's finishing passes it gets.
class CountingPage : public qzguiframe
{
public:
    void PlaceAxis(int axis) override
    {
        ++finished;
        qzguiframe::PlaceAxis(axis);
    }

    int finished = 0;
};
} // namespace

TEST_F(qzguitabframe_widget, BuildsAnUpFramePanelWithTheTabRowStandingOutAboveIt)
{
    qzguitabframe* frame = MakeFrame(2);
    EXPECT_EQ(frame->GetTypeName(), "qzguiframe");
    EXPECT_EQ(frame->GetSizing(0), 3);
    EXPECT_EQ(frame->GetFocusMode(), 0);
    EXPECT_EQ(frame->GetCurrentIndex(), -1);
    EXPECT_EQ(frame->GetCurrentTab(), nullptr);
    qzguiframe* area = frame->GetPageArea();
    ASSERT_NE(dynamic_cast<qzguiupframe*>(area), nullptr);
    EXPECT_EQ(area->GetParent(), frame);
    EXPECT_EQ(area->GetPlacementCode(), 2);
    qzguiframe* row = frame->GetTabRow();
    EXPECT_EQ(row->GetParent(), area);
    EXPECT_EQ(row->GetPlacementCode(), 12);
    EXPECT_EQ(row->GetClipMode(), 1);
    EXPECT_EQ(row->GetSizing(0), 4);
    // The row's top lies 16 pixels above the panel's inner top edge (the up frame's padding is 4).
    const qzguiarea& panel = area->GetAbsoluteRect();
    const qzguiarea& tabs = row->GetAbsoluteRect();
    EXPECT_EQ(tabs.y + tabs.height, panel.y + panel.height - 4 + 16);
    EXPECT_EQ(tabs.x, panel.x + 4 + 12);
    // Pages wait hidden until a tab is selected.
    for (qzguiitem* page : frame->GetPages())
    {
        EXPECT_FALSE(page->IsShown());
        EXPECT_EQ(page->GetParent(), area);
    }
}

TEST_F(qzguitabframe_widget, TabsWearTheirLooksAndTheLastOneFourPixelsMorePadding)
{
    auto* frame = new qzguitabframe(1);
    frame->AddTab(Text("A"), Page(40, 20), {});
    const qzlist<qzguitab*>& tabs = frame->GetTabs();
    ASSERT_EQ(tabs.count, 1u);
    EXPECT_EQ(tabs[0]->GetBaseVariant(), qzguitab::kOnly);
    EXPECT_EQ(tabs[0]->GetSkinElement(), 3);
    EXPECT_EQ(tabs[0]->GetPadding().right, 10);
    Settle(Show(frame));
    qztest_gui::Click(*tabs[0]);
    EXPECT_EQ(tabs[0]->GetSkinElement(), 7);

    frame->AddTab(Text("B"), Page(40, 20), {});
    frame->AddTab(Text("C"), Page(40, 20), {});
    const int32_t expected[] = {0, 1, 2};
    for (uint64_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(tabs[i]->GetBaseVariant(), expected[i]) << i;
    }
    // The first tab, still selected, shows its new base look + 4.
    EXPECT_EQ(tabs[0]->GetSkinElement(), 4);
    EXPECT_EQ(tabs[1]->GetSkinElement(), 1);
    EXPECT_EQ(tabs[2]->GetSkinElement(), 2);
    EXPECT_EQ(tabs[1]->GetPadding().right, 14); // last once, it keeps the padding
    EXPECT_EQ(tabs[2]->GetPadding().right, 14);
    EXPECT_EQ(tabs[0]->GetPadding().right, 10);

    // Tabs run from left to right in the order added.
    Settle(frame);
    EXPECT_LT(tabs[0]->GetAbsoluteRect().x, tabs[1]->GetAbsoluteRect().x);
    EXPECT_LT(tabs[1]->GetAbsoluteRect().x, tabs[2]->GetAbsoluteRect().x);
}

TEST_F(qzguitabframe_widget, ClickingSelectsShowsThePageAndClickingAgainRaisesTheChangeAgain)
{
    qzguitabframe* frame = MakeFrame(3);
    Watch(frame);
    const qzlist<qzguitab*>& tabs = frame->GetTabs();
    const qzlist<qzguiitem*>& pages = frame->GetPages();
    qztest_gui::Click(*tabs[1]);
    ASSERT_EQ(frame->GetCurrentTab(), tabs[1]);
    EXPECT_EQ(frame->GetCurrentIndex(), 1);
    EXPECT_EQ(frame->GetCurrentPage(), pages[1]);
    EXPECT_TRUE(pages[1]->IsShown());
    EXPECT_FALSE(pages[0]->IsShown());
    EXPECT_EQ(tabs[1]->GetSkinElement(), 5);
    EXPECT_EQ(tabs[0]->GetSkinElement(), 0);

    qztest_gui::Click(*tabs[1]);
    EXPECT_EQ(frame->GetCurrentTab(), tabs[1]);
    EXPECT_TRUE(pages[1]->IsShown());
    EXPECT_EQ(changes, (std::vector<void*>{tabs[1], tabs[1]}));

    qztest_gui::Click(*tabs[2]);
    EXPECT_FALSE(pages[1]->IsShown());
    EXPECT_TRUE(pages[2]->IsShown());
    EXPECT_EQ(tabs[1]->GetSkinElement(), 1);
    EXPECT_EQ(tabs[2]->GetSkinElement(), 6);

    // A change raised by anything but a tab selects nothing, and its bindings still hear it.
    frame->SendEvent(36, pages[0]);
    EXPECT_EQ(frame->GetCurrentTab(), tabs[2]);
    EXPECT_EQ(changes.back(), pages[0]);
}

TEST_F(qzguitabframe_widget, NextAndPreviousStepOverHiddenAndDisabledTabsAndWrap)
{
    struct Case
    {
        std::set<int> hidden, disabled;
        int start, direction, expected;
    };

    const Case cases[] = {
        {{}, {}, 3, 1, 0},        // after the last, the first
        {{}, {}, 0, -1, 3},       // before the first, the last
        {{0}, {1}, 3, 1, 2},      // over a hidden and a disabled tab
        {{0, 2}, {1}, 3, 1, 3},   // no other: the current tab stays
        {{}, {2}, 1, 1, 3},       // forwards over a disabled one
        {{0, 1, 2}, {}, 3, -1, 3} // backwards with all others hidden
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "from " << c.start << " by " << c.direction);
        qzguitabframe* frame = MakeFrame(4);
        const qzlist<qzguitab*>& tabs = frame->GetTabs();
        qztest_gui::Click(*tabs[static_cast<uint64_t>(c.start)]);
        ASSERT_EQ(frame->GetCurrentIndex(), c.start);
        for (int i : c.hidden)
        {
            tabs[static_cast<uint64_t>(i)]->Close();
        }
        for (int i : c.disabled)
        {
            tabs[static_cast<uint64_t>(i)]->Disable();
        }
        changes.clear();
        Watch(frame);
        c.direction > 0 ? frame->SelectNext() : frame->SelectPrevious();
        EXPECT_EQ(frame->GetCurrentIndex(), c.expected);
        EXPECT_EQ(frame->GetCurrentTab(), tabs[static_cast<uint64_t>(c.expected)]);
        EXPECT_EQ(frame->GetCurrentPage(), frame->GetPages()[static_cast<uint64_t>(c.expected)]);
        EXPECT_EQ(changes, (std::vector<void*>{tabs[static_cast<uint64_t>(c.expected)]}));
        qztest_gui::Root().RemoveChild(frame);
        delete frame;
    }
}

TEST_F(qzguitabframe_widget, LeftAndRightOnATabStepTheFrameAndStepsWaitForASelection)
{
    qzguitabframe* frame = MakeFrame(3);
    const qzlist<qzguitab*>& tabs = frame->GetTabs();
    // Nothing is selected yet: previous and next do nothing.
    Watch(frame);
    tabs[0]->OnKeyDown(259, 0, 0);
    frame->SendEvent(48, nullptr);
    EXPECT_EQ(frame->GetCurrentTab(), nullptr);
    EXPECT_TRUE(changes.empty());

    qztest_gui::Click(*tabs[0]);
    tabs[0]->OnKeyDown(259, 0, 0);
    EXPECT_EQ(frame->GetCurrentIndex(), 1);
    tabs[1]->OnKeyDown(259, 0, 0);
    EXPECT_EQ(frame->GetCurrentIndex(), 2);
    tabs[2]->OnKeyDown(258, 0, 0);
    EXPECT_EQ(frame->GetCurrentIndex(), 1);
    // With a modifier held the arrows leave the tabs alone.
    tabs[1]->OnKeyDown(259, 0x400, 0);
    EXPECT_EQ(frame->GetCurrentIndex(), 1);
}

TEST_F(qzguitabframe_widget, OnlyTheSelectedTabTakesTheFocusHoweverOftenTabsAreSwitched)
{
    qzguitabframe* frame = MakeFrame(3);
    const qzlist<qzguitab*>& tabs = frame->GetTabs();
    for (qzguitab* tab : tabs)
    {
        tab->SetFocusMode(1);
    }
    qztest_gui::Click(*tabs[0]);
    for (const int expected : {0, 1, 2, 0, 2, 1})
    {
        if (frame->GetCurrentIndex() != expected)
        {
            const int forward = (frame->GetCurrentIndex() + 1) % 3;
            expected == forward ? frame->SelectNext() : frame->SelectPrevious();
        }
        ASSERT_EQ(frame->GetCurrentIndex(), expected);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(tabs[static_cast<uint64_t>(i)]->GetFocusMode(), i == expected ? 1 : 0)
                << "tab " << i << " with " << expected << " selected";
        }
        EXPECT_EQ(qzgui_Focus, tabs[static_cast<uint64_t>(expected)]);
    }
}

TEST_F(qzguitabframe_widget, SwitchingNeverChangesTheSizeAndTheLargestPageSizesThePanelWhileHidden)
{
    auto* frame = new qzguitabframe(1);
    frame->AddTab(Text("A"), Page(100, 40), {});
    frame->AddTab(Text("B"), Page(240, 120), {});
    auto* counting = new CountingPage;
    frame->AddTab(Text("C"), counting, {});
    Settle(Show(frame));
    const qzlist<qzguitab*>& tabs = frame->GetTabs();
    qztest_gui::Click(*tabs[0]);
    Settle(frame);
    ASSERT_FALSE(frame->GetPages()[1]->IsShown());
    // The up frame's padding is 4 a side around the largest page.
    const qzguiframe* area = frame->GetPageArea();
    EXPECT_EQ(area->GetWidth(), 240 + 8);
    EXPECT_GE(area->GetHeight(), 120 + 8);
    EXPECT_GT(counting->finished, 0); // hidden, it still took the finishing passes
    const int32_t width = frame->GetWidth();
    const int32_t height = frame->GetHeight();
    EXPECT_GE(width, area->GetWidth());
    for (const int i : {1, 2, 0, 2})
    {
        SCOPED_TRACE(i);
        qztest_gui::Click(*tabs[static_cast<uint64_t>(i)]);
        Settle(frame);
        EXPECT_EQ(frame->GetCurrentIndex(), i);
        EXPECT_EQ(frame->GetWidth(), width);
        EXPECT_EQ(frame->GetHeight(), height);
        EXPECT_EQ(area->GetWidth(), 240 + 8);
        // Measuring the hidden pages leaves no layout pending: nothing is laid out again frame after frame.
        qztest_gui::Root().Update();
        for (const qzguiitem* item : {static_cast<const qzguiitem*>(&qztest_gui::Root()),
                                      static_cast<const qzguiitem*>(frame), static_cast<const qzguiitem*>(area)})
        {
            EXPECT_EQ(item->GetSizeCount(0), 0);
            EXPECT_EQ(item->GetSizeCount(1), 0);
        }
    }
}

TEST_F(qzguitabframe_widget, ATabBarNeverShowsPages)
{
    auto* bar = new qzguitabframe(0);
    Watch(bar);
    for (const char* title : {"Day", "Night"})
    {
        bar->RegisterPage(new qzguitab(Text(title)), nullptr, {});
    }
    Settle(Show(bar));
    EXPECT_EQ(bar->GetTabRow()->GetParent(), bar);
    EXPECT_EQ(bar->GetTabRow()->GetPlacementCode(), 7);
    EXPECT_EQ(bar->GetTabRow()->GetClipMode(), 1);
    EXPECT_EQ(bar->GetPageArea()->GetParent(), nullptr);
    EXPECT_TRUE(bar->GetPages().IsEmpty());
    qztest_gui::Click(*bar->GetTabs()[1]);
    EXPECT_EQ(bar->GetCurrentIndex(), 1);
    EXPECT_EQ(bar->GetCurrentPage(), nullptr);
    EXPECT_EQ(changes, (std::vector<void*>{bar->GetTabs()[1]}));
    // Only the tab row is inside the bar.
    EXPECT_EQ(bar->GetAllChildren().count, 1u);
}
