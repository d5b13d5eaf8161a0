#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguitimer.h"
#include "gui/qzgui_testdraw.h"
#include "gui/widgets/qzguiscrollbar.h"
#include "gui/widgets/qzguiscrollbarx.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Counts what layout asks of it.
class Leaf : public qzguiitem
{
public:
    // The sizing modes default to 0, a size the flow leaves alone; the flow tests pass 1 to have
    // the width shared out.
    Leaf(int width, int height, int horizontal = 0, int vertical = 0)
    {
        SetSizing(horizontal, vertical);
        SetNaturalSize(width, height);
    }

    void SetSize(int width, int height) override
    {
        ++sizes;
        qzguiitem::SetSize(width, height);
    }

    int sizes = 0;
};

// A frame that counts its layout work.
class CountingFrame : public qzguiframe
{
public:
    // Kept out of line: inlined into a test's delete, g++ 12 takes qzgui's destroying delete for a mismatch with
    // the plain new (-Wmismatched-new-delete) when this file builds on its own.
    [[gnu::noinline]] ~CountingFrame() override = default;

    void PlaceAxis(int axis) override
    {
        ++placeAxis;
        qzguiframe::PlaceAxis(axis);
    }

    void PlaceLayoutChildren() override
    {
        ++placeChildren;
        qzguiframe::PlaceLayoutChildren();
    }

    int OnMouseWheel(int delta) override
    {
        // Noted before the frame handles it, so a wheel turn that a child frame hands up is seen
        // here even if nothing scrolls.
        wheels.push_back(delta);
        return qzguiframe::OnMouseWheel(delta);
    }

    // These counters show that a second Update on a settled layout does no placing at all.
    int placeAxis = 0;
    int placeChildren = 0;
    std::vector<int> wheels;
};

// A scroll bar that does what the frame relies on, as the widget will.
class StandInBar : public qzguiscrollbar
{
public:
    StandInBar(qzguiframe* owner, int axis)
        : m_Owner(owner)
        , m_Axis(axis)
    {
        // 50 along its axis and 10 across it, for either direction.
        SetSize(axis == 0 ? 50 : 10, axis == 0 ? 10 : 50);
    }

    bool IsInUse() const override { return inUse; }

    // An easily traced step: two notches from offset 20 ask for 20 - 14 = 6.
    int GetStepSize() const override { return 7; }

    qzguiitem* GetSlider() override { return nullptr; }

    // Stores the raw request, then clamps it to 0 up to the range and splits the range into the
    // part before the view and the part after it. With a range of 50 and an offset of 20 that is
    // 20 and 30, so the two always add up to the range.
    void SetScroll(int offset) override
    {
        // Kept before clamping, so a test sees what the frame asked for, such as -7, and not the 0
        // it became.
        scrolls.push_back(offset);
        const int range = m_Owner->GetScrollRange(m_Axis);
        offset = offset < 0 ? 0 : (offset > range ? range : offset);
        // A copy of the whole extent, so that the two sides of the other axis go back unchanged.
        qzguimargin extent = m_Owner->GetScrollExtent();
        (m_Axis == 0 ? extent.left : extent.top) = offset;
        (m_Axis == 0 ? extent.right : extent.bottom) = range - offset;
        m_Owner->SetScrollExtent(extent);
        // The new extent moves the content, so the content rectangle has to be worked out again
        // after it is set.
        m_Owner->UpdateContentRect();
    }

    int FreeTrackLength() const override { return 30; }

    void Release() override { ++releases; }

    bool inUse = true;
    std::vector<int> scrolls;
    int releases = 0;

private:
    // Points back to the frame that holds the bar; the bar does not own it.
    qzguiframe* m_Owner;
    int m_Axis;
};

// Clears the globals before and after a test, so that no test sees a root, focus or popup that
// belonged to another.
class qzguiframe_state : public ::testing::Test
{
protected:
    qzguiframe_state() { Reset(); }

    ~qzguiframe_state() override
    {
        Reset();
        // The maker set by InstallBars captures this fixture, so it must not stay installed once
        // the fixture is gone.
        qzguiframe_SetScrollBarMaker({});
    }

    // Forgets the pointers and deletes nothing; the objects belong to the tests.
    static void Reset()
    {
        qzgui_Root = nullptr;
        qzgui_Focus = nullptr;
        qzgui_Popups.Clear();
    }

    // Bars are stored in the order they are enabled, not by axis: a test that enables the vertical
    // bar first finds it at index 0.
    void InstallBars()
    {
        qzguiframe_SetScrollBarMaker(
            [this](qzguiframe* owner, int axis)
            {
                auto* bar = new StandInBar(owner, axis);
                bars.push_back(bar);
                return bar;
            });
    }

    // Does not own the bars; an entry must not be used after its frame has dropped the bar.
    std::vector<StandInBar*> bars;
};

std::vector<int> Widths(const std::vector<Leaf*>& children)
{
    std::vector<int> widths;
    for (const Leaf* child : children)
    {
        widths.push_back(child->GetWidth());
    }
    return widths;
}

// Copies the list into a vector so that content and order are compared in one expectation.
std::vector<qzguiitem*> ChildEntries(const qzguiitemlist& list)
{
    return {list.begin(), list.end()};
}
} // namespace

TEST(qzguiframe, FlowSharesFreeSpaceByNaturalSizeAndHandsOutTheRemainderInOrder)
{
    struct Case
    {
        const char* what;
        int width;
        std::vector<int> naturals;
        // Limits the first child alone; the others keep the largest size.
        int maxFirst;
        std::vector<int> widths;
        std::vector<int> xs;
    };

    // Third case: 100 shared as 1 : 2 : 3 gives 16, 33 and 50, and the missing pixel goes to the
    // first child, 17. Fourth case: the first child stops at 10, and the 90 left are shared again
    // as 45 and 45.
    const Case cases[] = {
        {"equal naturals", 100, {1, 1, 1}, qzguiitem::kMaxSize, {34, 33, 33}, {0, 34, 67}},
        {"proportional", 60, {1, 2, 3}, qzguiitem::kMaxSize, {10, 20, 30}, {0, 10, 30}},
        {"proportional, remainder first", 100, {1, 2, 3}, qzguiitem::kMaxSize, {17, 33, 50}, {0, 17, 50}},
        {"clamped child drops out", 100, {1, 1, 1}, 10, {10, 45, 45}, {0, 10, 55}},
        {"natural zero shares evenly", 10, {0, 0, 0}, qzguiitem::kMaxSize, {4, 3, 3}, {0, 4, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Leaf*> children;
        auto* frame = new qzguiframe;
        frame->SetSizing(0, 0);
        frame->SetSize(c.width, 20);
        for (int natural : c.naturals)
        {
            // Mode 1 across makes the width a share of the free space; mode 0 keeps the height at
            // 5.
            auto* child = new Leaf(natural, 5, 1, 0);
            children.push_back(child);
        }
        // Set before the child is added, so that the very first distribution already meets the
        // limit.
        children[0]->SetMaxSize(c.maxFirst, qzguiitem::kMaxSize);
        for (Leaf* child : children)
        {
            // Code 4 runs the flow from left to right, so each x is the sum of the widths before
            // it.
            frame->AddChild(child, 4, {}, 1);
        }
        frame->Relayout();
        EXPECT_EQ(Widths(children), c.widths);
        std::vector<int> xs;
        for (const Leaf* child : children)
        {
            xs.push_back(child->GetRect().x);
        }
        EXPECT_EQ(xs, c.xs);
        delete frame;
    }
}

TEST(qzguiframe, FlowDistributionEndsForAnyLimits)
{
    // A fixed seed makes each run draw the same numbers with the same library, so a failing trial
    // can be repeated.
    std::mt19937 random(20261214);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int trial = 0; trial < 300; ++trial)
    {
        SCOPED_TRACE(trial);
        auto* frame = new qzguiframe;
        frame->SetSizing(0, 0);
        frame->SetSize(pick(0, 300), 40);
        std::vector<Leaf*> children;
        const int count = pick(1, 6);
        for (int i = 0; i < count; ++i)
        {
            const int vertical = std::vector<int>{0, 1, 5, 6}[pick(0, 3)];
            auto* child = new Leaf(pick(0, 20), pick(0, 20), pick(1, 2), vertical);
            // The largest size is built on top of the smallest, so the limits never contradict
            // each other; for the height, 0 to 10 and 10 to 100 do the same.
            const int minimum = pick(0, 40);
            child->SetMinSize(minimum, pick(0, 10));
            child->SetMaxSize(minimum + pick(0, 100), pick(10, 100));
            // Mixes children flowing from the left and from the right, some with a left margin
            // below zero.
            frame->AddChild(child, pick(0, 1) != 0 ? 4 : 5, {pick(-2, 3), pick(0, 3), 0, 0}, 1);
            children.push_back(child);
        }
        for (Leaf* child : children)
        {
            // Adding a child may have sized it already; just the calls made by the distribution
            // are to count.
            child->sizes = 0;
        }
        // Called directly, without the rest of layout, so the resize counts belong to this one
        // run.
        const int delta = frame->DistributeFlow(0);
        // Every pass resizes each flexible child once and either ends or drops one child.
        for (const Leaf* child : children)
        {
            // With count children at most count passes drop one, and one more pass ends the run. A
            // distribution that went round in circles would exceed this.
            EXPECT_LE(child->sizes, count + 1);
        }
        // 300 is the widest frame, and 3 for each child leaves room for margins down to -2.
        EXPECT_GE(delta, -300 - 3 * count);
        delete frame;
    }
}

TEST(qzguiframe, ChangeOfFlowDirectionOpensOneNestedFrameThatTakesTheRest)
{
    for (int horizontal : {2, 4})
    {
        SCOPED_TRACE(horizontal);
        auto* frame = new qzguiframe;
        frame->SetSizing(horizontal, 2);
        auto* a = new Leaf(10, 10, 0, 0);
        auto* b = new Leaf(10, 12, 0, 0);
        auto* c = new Leaf(10, 10, 0, 0);
        auto* d = new Leaf(10, 10, 0, 0);
        // Code 12 stacks downwards and code 4 goes sideways, so the second child cannot join the
        // flow of the first and opens the nested frame.
        frame->AddChild(a, 12, {}, 1);
        frame->AddChild(b, 4, {}, 1);
        qzguiframe* nested = frame->GetNestedFrame();
        ASSERT_NE(nested, nullptr);
        EXPECT_EQ(ChildEntries(frame->GetLayoutChildren()), (std::vector<qzguiitem*>{a, nested}));
        EXPECT_EQ(nested->GetPlacementCode(), 2);
        // The nested frame has the sizing modes of the frame around it.
        EXPECT_EQ(nested->GetSizing(0), horizontal);
        EXPECT_EQ(nested->GetSizing(1), 2);
        // Takes its natural height from b, the child that opened it.
        EXPECT_EQ(nested->GetNaturalHeight(), 12);
        // Added to the outer frame but handed on: once a nested frame exists, later children go
        // into it.
        frame->AddChild(d, 5, {}, 1);
        EXPECT_EQ(ChildEntries(nested->GetLayoutChildren()), (std::vector<qzguiitem*>{b, d}));
        EXPECT_EQ(frame->GetAllChildren().count, 2u);
        // The next turn nests again, inside the nested frame.
        frame->AddChild(c, 14, {}, 1);
        qzguiframe* inner = nested->GetNestedFrame();
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(ChildEntries(inner->GetLayoutChildren()), (std::vector<qzguiitem*>{c}));
        EXPECT_EQ(inner->GetNaturalWidth(), 10);
        // The parent is the innermost frame, two levels below the one AddChild was called on.
        EXPECT_EQ(c->GetParent(), inner);
        delete frame;
    }
}

TEST(qzguiframe, RestoreChildOrderPutsChildrenShownAgainBackInTheirPlace)
{
    auto* frame = new qzguiframe;
    frame->SetSizing(4, 4);
    auto* a = new Leaf(10, 10, 0, 0);
    auto* b = new Leaf(10, 10, 0, 0);
    auto* c = new Leaf(10, 10, 0, 0);
    auto* d = new Leaf(10, 10, 0, 0);
    for (Leaf* leaf : {a, b, c, d})
    {
        frame->AddChild(leaf, 7, {}, 1);
    }
    d->Close();
    b->Close();
    // Opening appends to the end of the lists, which leaves b behind c although it was added
    // before it.
    b->Open();
    EXPECT_EQ(ChildEntries(frame->GetLayoutChildren()), (std::vector<qzguiitem*>{a, c, b}));
    frame->RestoreChildOrder();
    // Goes back to the order in which the children were added. d stays out, because it is still
    // closed.
    EXPECT_EQ(ChildEntries(frame->GetLayoutChildren()), (std::vector<qzguiitem*>{a, b, c}));
    EXPECT_EQ(ChildEntries(frame->GetTabChildren()), (std::vector<qzguiitem*>{a, b, c}));
    delete frame;
}

TEST(qzguiframe, WeightZeroTakesTheWholeLayoutSpaceAndNeverGrowsTheFrame)
{
    auto* frame = new qzguiframe;
    frame->SetSize(100, 50);
    auto* top = new Leaf(30, 10);
    auto* below = new Leaf(20, 10);
    auto* big = new Leaf(200, 200);
    frame->AddChild(top, 12, {}, 1);
    // Added between the two flowing children on purpose: it must not take room from the second.
    frame->AddChild(big, 15, {}, 0);
    frame->AddChild(below, 12, {}, 1);
    frame->Relayout();
    EXPECT_EQ(frame->GetWidth(), 100);
    EXPECT_EQ(frame->GetHeight(), 50);
    // y counts from the bottom: 50 - 10 = 40, and the next one 40 - 10 = 30, as if the large child
    // were not there.
    EXPECT_EQ(top->GetRect().y, 40);
    EXPECT_EQ(below->GetRect().y, 30);
    // Bottom-right of the whole space, not of what the flow left.
    EXPECT_EQ(big->GetRect().x, -100);
    EXPECT_EQ(big->GetRect().y, 0);
    delete frame;
}

TEST(qzguiframe, AdjustToContentFollowsBySizingMode)
{
    struct Case
    {
        int mode;
        int grown;
        int shrunk;
    };

    // A positive difference means content too large by that much. Modes 2, 3, 4 and 6 grow from 50
    // to 55; mode 4 alone also shrinks to 45.
    const Case cases[] = {{0, 50, 50}, {1, 50, 50}, {2, 55, 50}, {3, 55, 50}, {4, 55, 45}, {5, 50, 50}, {6, 55, 50}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        for (int delta : {5, -5})
        {
            auto* frame = new qzguiframe;
            frame->SetSizing(c.mode, 0);
            frame->SetNaturalSize(1, 0);               // the aspect modes keep the width they are given
            frame->AddChild(new Leaf(4, 4), 0, {}, 1); // no flow direction: content never decides
            frame->SetSize(50, 50);
            frame->AdjustToContent(delta, 0);
            EXPECT_EQ(frame->GetWidth(), delta > 0 ? c.grown : c.shrunk);
            delete frame;
        }
    }

    // No layout children: mode 4 fits its padding, mode 2 keeps its size.
    for (int mode : {2, 4})
    {
        auto* frame = new qzguiframe;
        frame->SetSizing(mode, mode);
        frame->SetExtraPadding({3, 4, 5, 6});
        frame->SetSize(80, 60);
        // No child was added that could ask for a layout, so it is asked for by hand.
        frame->InvalidateLayout();
        frame->Relayout();
        // Padding is given as left, right, top, bottom: 3 + 4 = 7 across and 5 + 6 = 11 down.
        EXPECT_EQ(frame->GetWidth(), mode == 4 ? 7 : 80);
        EXPECT_EQ(frame->GetHeight(), mode == 4 ? 11 : 60);
        delete frame;
    }
}

TEST(qzguiframe, ContentSizedFrameGrowsToItsChildren)
{
    auto* frame = new qzguiframe;
    frame->SetSizing(4, 4);
    frame->SetExtraPadding({1, 2, 3, 4});
    frame->AddChild(new Leaf(30, 10), 12, {1, 1, 1, 1}, 1);
    frame->AddChild(new Leaf(20, 15), 12, {}, 1);
    frame->Relayout();
    // The widest child with its margins, 30 + 1 + 1, plus the padding 1 + 2. Heights add up
    // instead: 10 + 2 and 15, plus 3 + 4, gives 34.
    EXPECT_EQ(frame->GetWidth(), 32 + 3);
    EXPECT_EQ(frame->GetHeight(), 12 + 15 + 7);
    delete frame;
}

TEST_F(qzguiframe_state, ScrollBarTakesTheOverflowAndTheWheel)
{
    InstallBars();
    auto* parent = new CountingFrame;
    auto* frame = new CountingFrame;
    parent->AddChild(frame, 14, {}, 1);
    frame->SetSizing(2, 2);
    frame->SetSize(100, 60);
    frame->EnableScrollBarX();
    ASSERT_EQ(bars.size(), 1u);
    // Enabling the bar turns sizing mode 2 into 1: the frame must no longer grow with its content,
    // or there would be nothing to scroll.
    EXPECT_EQ(frame->GetSizing(0), 1);
    EXPECT_EQ(frame->GetFocusMode(), 2);
    EXPECT_EQ(bars[0]->GetPlacementCode(), 26);
    EXPECT_EQ(frame->GetScrollBar(0), bars[0]);

    // Content 40 pixels wider than the frame goes into the range.
    frame->AddChild(new Leaf(140, 20), 14, {}, 1);
    frame->Relayout();
    EXPECT_EQ(frame->GetWidth(), 100);
    EXPECT_EQ(frame->GetScrollRange(0), 40);
    EXPECT_EQ(frame->GetScrollExtent().right, 40);
    // The content stays 140 wide, so the 10 pixels the frame loses are added to the range.
    frame->SetSize(90, 60);
    EXPECT_EQ(frame->GetScrollRange(0), 50);
    EXPECT_EQ(frame->GetLayoutExtent(0), 90 + 50);

    // The wheel: the horizontal bar alone, then the vertical one first, then without bars the parent.
    bars[0]->SetScroll(20);
    EXPECT_EQ(frame->OnMouseWheel(2), 1);
    EXPECT_EQ(bars[0]->scrolls.back(), 20 - 2 * 7);
    frame->EnableScrollBarY();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[1]->GetPlacementCode(), 23);
    // The vertical bar is now asked first. Its offset is 0, so one notch asks for -7, which the
    // bar then clamps.
    EXPECT_EQ(frame->OnMouseWheel(1), 1);
    EXPECT_EQ(bars[1]->scrolls, (std::vector<int>{-7}));
    bars[0]->inUse = false;
    bars[1]->inUse = false;
    // With neither bar in use the turn is handed to the parent, and its 0 comes back because it
    // has no bars either.
    EXPECT_EQ(frame->OnMouseWheel(3), 0);
    EXPECT_EQ(parent->wheels, (std::vector<int>{3}));

    // Opening scrolls back to the start of a bar that has a range.
    frame->ResetScrollBars();
    EXPECT_EQ(bars[0]->scrolls.back(), 0);
    EXPECT_EQ(frame->GetScrollExtent().left, 0);
    EXPECT_EQ(frame->GetScrollExtent().right, 50);
    EXPECT_EQ(bars[1]->scrolls.size(), 1u);

    // Ranges, extents and bar pointers are cleared along with the children; left standing, they
    // would refer to bars that are gone.
    frame->DeleteAllChildren();
    EXPECT_EQ(frame->GetScrollBar(0), nullptr);
    EXPECT_EQ(frame->GetScrollBar(1), nullptr);
    EXPECT_EQ(frame->GetScrollRange(0), 0);
    EXPECT_EQ(frame->GetScrollExtent(), qzguimargin{});
    delete parent;
}

TEST_F(qzguiframe_state, LayoutExtentIsTheContentExtentPlusTheScrollRange)
{
    struct Case
    {
        const char* what;
        int childWidth;
        int childHeight;
        // Offset along the horizontal axis; scrolling must move the content without changing the
        // sum tested below.
        int scrollX;
    };

    const Case cases[] = {
        {"content fits: no range", 50, 20, 0},
        {"wider and taller than the view", 240, 130, 0},
        {"scrolled part of the way", 240, 130, 25},
    };
    // Installs the real scroll bar widgets; the fixture takes the maker out again.
    qzguiscrollbars_Install();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* frame = new qzguiframe;
        frame->SetSizing(2, 2);
        frame->SetExtraPadding({3, 4, 5, 6});
        frame->SetSize(100, 60);
        frame->EnableScrollBars();
        frame->AddChild(new Leaf(c.childWidth, c.childHeight), 12, {}, 1);
        frame->Relayout();
        frame->GetScrollBar(0)->SetScroll(c.scrollX);
        for (int axis = 0; axis < 2; ++axis)
        {
            SCOPED_TRACE(axis);
            const qzguiarea& content = frame->GetContentRect();
            EXPECT_EQ(frame->GetContentExtent(axis), axis == 0 ? content.width : content.height);
            EXPECT_EQ(frame->GetLayoutExtent(axis), frame->GetContentExtent(axis) + frame->GetScrollRange(axis));
        }
        // One flag serves both axes: the leaf wider than 100 is 130 high and overflows the 60 too,
        // while the 50 × 20 leaf fits both ways.
        const bool overflows = c.childWidth > 100;
        EXPECT_EQ(frame->GetScrollRange(0) > 0, overflows);
        EXPECT_EQ(frame->GetScrollRange(1) > 0, overflows);
        // Without scroll bars the content is the frame less its padding.
        if (!overflows)
        {
            // 93 and 49: hidden bars take nothing away from the content.
            EXPECT_EQ(frame->GetContentExtent(0), 100 - 3 - 4);
            EXPECT_EQ(frame->GetContentExtent(1), 60 - 5 - 6);
        }
        delete frame;
    }
}

TEST_F(qzguiframe_state, WithoutTheScrollBarWidgetsEnablingChangesModesAndLogs)
{
    // With an empty maker there is nothing to build a bar with; the frame must still change its
    // modes and do without.
    qzguiframe_SetScrollBarMaker({});
    const qztest_logcapture log;
    auto* frame = new qzguiframe;
    frame->SetSizing(4, 3);
    frame->EnableScrollBars();
    EXPECT_EQ(frame->GetSizing(0), 1);
    EXPECT_EQ(frame->GetSizing(1), 1);
    EXPECT_EQ(frame->GetFocusMode(), 2);
    EXPECT_EQ(frame->GetScrollBar(0), nullptr);
    EXPECT_NE(log.GetText().find("scroll bars not built yet"), std::string::npos);
    // Neither a bar nor a parent to take the turn, so it counts as unused.
    EXPECT_EQ(frame->OnMouseWheel(1), 0);
    delete frame;
}

TEST_F(qzguiframe_state, TheRealScrollBarsTakeTheOverflowAndTheWheel)
{
    qzguiscrollbars_Install();
    auto* frame = new qzguiframe;
    frame->SetSizing(2, 2);
    frame->SetSize(100, 60);
    frame->EnableScrollBars();
    ASSERT_NE(frame->GetScrollBar(0), nullptr);
    ASSERT_NE(frame->GetScrollBar(1), nullptr);
    EXPECT_EQ(frame->GetScrollBar(0)->GetTypeName(), "qzguiscrollbarx");
    EXPECT_EQ(frame->GetScrollBar(1)->GetTypeName(), "qzguiscrollbary");
    EXPECT_EQ(frame->FindScrollBarX(), nullptr); // only a bar in use answers

    // Wider content only: the horizontal bar shows, the vertical one stays hidden.
    frame->AddChild(new Leaf(140, 20), 14, {}, 1);
    // Bars are shown or hidden during layout, once the content size is known; until then neither
    // is in use.
    frame->Relayout();
    EXPECT_EQ(frame->GetScrollRange(0), 40);
    EXPECT_TRUE(frame->GetScrollBar(0)->IsInUse());
    EXPECT_FALSE(frame->GetScrollBar(1)->IsInUse());
    EXPECT_EQ(frame->FindScrollBarX(), frame->GetScrollBar(0));
    EXPECT_EQ(frame->FindScrollBarY(), nullptr);
    EXPECT_EQ(frame->GetContentRect().height, 60 - 19); // no atlas: as thick as the 19-pixel arrow buttons

    // The wheel scrolls the shown bar by its 12-pixel step, clamped.
    frame->GetScrollBar(0)->SetScroll(30);
    // 30 - 12 = 18.
    EXPECT_EQ(frame->OnMouseWheel(1), 1);
    EXPECT_EQ(frame->GetScrollExtent().left, 18);
    // A negative turn goes towards the end: 18 + 5 · 12 = 78, clamped to the range of 40, which
    // leaves nothing on the right.
    EXPECT_EQ(frame->OnMouseWheel(-5), 1);
    EXPECT_EQ(frame->GetScrollExtent().left, 40);
    EXPECT_EQ(frame->GetScrollExtent().right, 0);

    // Opening goes back to the start; deleting the children forgets the bars.
    frame->ResetScrollBars();
    EXPECT_EQ(frame->GetScrollExtent().left, 0);
    frame->DeleteAllChildren();
    EXPECT_EQ(frame->GetScrollBar(0), nullptr);
    EXPECT_EQ(frame->GetScrollExtent(), qzguimargin{});
    // The 19 pixels under the horizontal bar are content again.
    EXPECT_EQ(frame->GetContentRect().height, 60);
    delete frame;
}

TEST(qzguiframe, OuterSizeCountsOverlayChildrenOutsideByCode)
{
    struct Case
    {
        int code;
        int width;
        int height;
    };

    // The leaf with its margins measures 10 + 1 + 2 = 13 by 4 + 1 + 0 = 5. Codes 32 and 33 add the
    // 13 to the width, 34 and 36 the 5 to the height, while 20 and 29 add nothing although they
    // are overlay children too.
    const Case cases[] = {{32, 113, 50}, {33, 113, 50}, {20, 100, 50}, {34, 100, 55}, {36, 100, 55}, {29, 100, 50}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        auto* frame = new qzguiframe;
        frame->SetSizing(0, 0);
        frame->SetSize(100, 50);
        frame->AddChild(new Leaf(10, 4), c.code, {1, 2, 1, 0}, 1);
        EXPECT_EQ(frame->GetOverlayChildren().count, 1u);
        EXPECT_EQ(frame->GetOuterSize(0), c.width);
        EXPECT_EQ(frame->GetOuterSize(1), c.height);
        delete frame;
    }
}

TEST_F(qzguiframe_state, ClipsChildrenByClipMode)
{
    qzguiitem root;
    // The root's size is the screen rectangle that the unclipped cases expect.
    root.SetSize(640, 480);
    qzgui_Root = &root;

    struct Case
    {
        const char* what;
        int frameMode;
        bool popup;
        int childMode;
        // Expected clips of the layout child, the overlay child and the frame itself after the
        // update.
        qzguiarea layout;
        qzguiarea overlay;
        qzguiarea frameClip;
    };

    const qzguiarea clip{0, 0, 50, 60};
    // 10 + 2 and 20 + 5 for the corner, because y starts at the bottom padding; 100 - 2 - 3 and 50
    // - 4 - 5 for the size.
    const qzguiarea outer{12, 25, 95, 41}; // the frame at (10, 20), 100 × 50, less its padding
    const qzguiarea screen{0, 0, 640, 480};
    // First case: the padded frame spans x 12 to 107 and y 25 to 66, and cut by the clip 0 to 50
    // and 0 to 60 it leaves 38 × 35. The overlay child gets the clip uncut by the padding. Mode 3
    // and a popup put the screen in place of the given clip.
    const Case cases[] = {
        {"intersected", 0, false, 0, {12, 25, 38, 35}, clip, clip},
        {"child mode 1", 0, false, 1, clip, clip, clip},
        {"frame mode 2", 2, false, 0, clip, clip, clip},
        {"frame mode 3", 3, false, 0, outer, outer, screen},
        {"popup frame", 0, true, 0, outer, outer, screen},
        {"child mode 4", 0, false, 4, screen, screen, clip},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qzguiframe frame;
        frame.SetSizing(0, 0);
        frame.SetSize(100, 50);
        frame.SetExtraPadding({2, 3, 4, 5});
        frame.SetPosition(10, 20);
        frame.SetClipMode(c.frameMode);
        frame.SetPopup(c.popup);
        auto* layout = new Leaf(5, 5);
        auto* overlay = new Leaf(5, 5);
        layout->SetClipMode(c.childMode);
        overlay->SetClipMode(c.childMode);
        frame.AddChild(layout, 14, {}, 1);
        frame.AddChild(overlay, 20, {}, 1);
        // Settles the rectangles first, because the clips are worked out from the frame's final
        // position.
        frame.Update();
        // Stands for the clip a parent would hand down; it comes after Update so that it is the
        // one UpdateChildClips starts from.
        frame.SetClipRect(clip);
        frame.UpdateChildClips();
        const auto expectArea = [](const qzguiarea& a, const qzguiarea& b)
        {
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.width, b.width);
            EXPECT_EQ(a.height, b.height);
        };
        expectArea(layout->GetClipRect(), c.layout);
        expectArea(overlay->GetClipRect(), c.overlay);
        expectArea(frame.GetClipRect(), c.frameClip);
    }
}

namespace
{
// A frame whose five kinds of children all cover the point (10, 10).
class qzguiframe_order : public qzguiframe_state
{
protected:
    qzguiframe_order()
    {
        root.SetSize(640, 480);
        qzgui_Root = &root;
        frame->SetSizing(0, 0);
        frame->SetSize(100, 50);
        frame->SetHitMode(2);
        // Far larger than the frame, so that clipping never decides a hit.
        frame->SetClipRect({-100, -100, 1000, 1000});
        frame->Show();
        popup->SetPopup(true);
        // Mode 2 makes an item answer hits. The tests switch items to mode 1 to let the point fall
        // through to the next one.
        for (Leaf* child : {overlayA, overlayB, layoutA, layoutB, background, popup})
        {
            child->SetHitMode(2);
        }
        // Weight 0 lays the layout children over each other instead of side by side.
        frame->AddChild(layoutA, 19, {}, 0);
        frame->AddChild(overlayA, 8, {}, 1);
        frame->AddChild(background, 3, {}, 0);
        // Same code as the background, but the popup flag sends it to the overlay list instead of
        // the layout list.
        frame->AddChild(popup, 3, {}, 1);
        frame->AddChild(layoutB, 18, {}, 0);
        frame->AddChild(overlayB, 8, {}, 1);
        frame->Relayout();
    }

    // Runs before the members are destroyed, so root is still valid while the frame and its
    // children go.
    ~qzguiframe_order() override { delete frame; }

    qzguiitem root;
    qzguiframe* frame = new qzguiframe;
    Leaf* overlayA = new Leaf(100, 50);
    Leaf* overlayB = new Leaf(100, 50);
    Leaf* layoutA = new Leaf(100, 50);
    Leaf* layoutB = new Leaf(100, 50);
    Leaf* background = new Leaf(100, 50);
    Leaf* popup = new Leaf(100, 50);
};
} // namespace

TEST_F(qzguiframe_order, HitTestOrderIsOverlayLayoutBackgroundThenTheFrame)
{
    ASSERT_EQ(ChildEntries(frame->GetOverlayChildren()), (std::vector<qzguiitem*>{overlayA, popup, overlayB}));
    ASSERT_EQ(ChildEntries(frame->GetLayoutChildren()), (std::vector<qzguiitem*>{layoutA, background, layoutB}));
    const std::vector<qzguiitem*> order = {overlayA, overlayB, layoutA, layoutB, background, popup, frame};
    // Peels the stack: each round the topmost item answers and is then switched off, which
    // uncovers the next. The popup comes after the background although it stands in the overlay
    // list.
    for (qzguiitem* expected : order)
    {
        EXPECT_EQ(frame->HitTest(10, 10), expected);
        expected->SetHitMode(1);
    }
    // With the frame and its children passed through, the root answers.
    EXPECT_EQ(frame->HitTest(10, 10), &root);

    for (qzguiitem* item : order)
    {
        item->SetHitMode(2);
    }
    // In mode 3 the popup follows the overlay children directly, although the layout children and
    // the background are still in mode 2.
    frame->SetHitMode(3);
    EXPECT_EQ(frame->HitTest(10, 10), overlayA);
    overlayA->SetHitMode(1);
    overlayB->SetHitMode(1);
    EXPECT_EQ(frame->HitTest(10, 10), popup);
    frame->Hide();
    EXPECT_EQ(frame->HitTest(10, 10), &root);
}

TEST_F(qzguiframe_order, DrawsInReverseHitOrderWithoutPopups)
{
    qzgui_testdraw draw;
    // Each child's clip tells its draw apart in the scissor records.
    const std::vector<Leaf*> children = {overlayA, overlayB, layoutA, layoutB, background, popup};
    for (size_t i = 0; i < children.size(); ++i)
    {
        // The x of the clip serves as a mark: 1 for overlayA up to 6 for the popup, in the order
        // of the list above.
        children[i]->SetClipRect({static_cast<int>(i) + 1, 0, 10, 10});
    }
    frame->Draw();
    std::vector<int> drawn;
    for (const auto& scissor : draw.renderer.scissors)
    {
        drawn.push_back(scissor.x);
    }
    // Background, then layout last to first, then overlay last to first; the popup waits for its own pass.
    EXPECT_EQ(drawn, (std::vector<int>{5, 4, 3, 2, 1}));

    draw.renderer.scissors.clear();
    frame->Hide();
    frame->Draw();
    // A hidden frame leaves out its children as well as itself.
    EXPECT_TRUE(draw.renderer.scissors.empty());
}

TEST(qzguiframe, LayoutWaitsForUpdateAndASecondUpdateDoesNothing)
{
    auto* top = new CountingFrame;
    top->SetSizing(4, 4);
    std::vector<CountingFrame*> frames = {top};
    for (int row = 0; row < 3; ++row)
    {
        auto* line = new CountingFrame;
        frames.push_back(line);
        top->AddChild(line, 12, {2, 2, 1, 1}, 1);
        for (int i = 0; i < 4; ++i)
        {
            // Even leaves are flexible and odd ones, 11 and 13 wide, are not; the margin adds 2 to
            // each.
            line->AddChild(new Leaf(10 + i, 8, i % 2 == 0 ? 1 : 3, 0), 4, {1, 1, 0, 0}, 1);
        }
    }
    for (CountingFrame* frame : frames)
    {
        // Adding rows and leaves only marks the layout as pending; nothing has been placed up to
        // here.
        EXPECT_EQ(frame->placeChildren, 0);
    }
    top->Update();
    // Flexible (mode 1) children take only what is free, so the rows are as wide as their fixed children.
    EXPECT_EQ(top->GetWidth(), (2 + 2) + (11 + 2) + (13 + 2) + (1 + 1) + (1 + 1));
    // Takes itself as a parameter, because a lambda cannot name itself. A count left above 0 on
    // some level would mean work that the next Update repeats.
    const auto walk = [](qzguiframe* frame, auto& self) -> void
    {
        for (qzguiitem* child : frame->GetAllChildren())
        {
            SCOPED_TRACE(std::string(child->GetTypeName()));
            EXPECT_EQ(child->GetSizeCount(0), 0);
            EXPECT_EQ(child->GetSizeCount(1), 0);
            EXPECT_EQ(child->GetPlacementCount(), 0);
            EXPECT_EQ(child->GetPositionCount(), 0);
            if (auto* inner = dynamic_cast<qzguiframe*>(child))
            {
                self(inner, self);
            }
        }
    };
    walk(top, walk);
    for (CountingFrame* frame : frames)
    {
        // Cleared so that what follows counts the second Update alone.
        frame->placeAxis = 0;
        frame->placeChildren = 0;
    }
    top->Update();
    for (CountingFrame* frame : frames)
    {
        EXPECT_EQ(frame->placeAxis, 0);
        EXPECT_EQ(frame->placeChildren, 0);
    }
    delete top;
}

TEST(qzguiframe, ShownChildrenEnterTheListsByCodeAndSnapMargin)
{
    for (bool popup : {false, true})
    {
        SCOPED_TRACE(popup);
        auto* frame = new qzguiframe;
        frame->SetPopup(popup);
        auto* flowing = new Leaf(5, 5);
        auto* snapping = new Leaf(5, 5);
        auto* outside = new Leaf(5, 5);
        auto* free = new Leaf(5, 5);
        // A margin above 0 is what brings a child into the snap list.
        snapping->SetSnapMargin({0, 0, 4, 0});
        frame->AddChild(flowing, 12, {}, 1);
        frame->AddChild(snapping, 12, {}, 1);
        frame->AddChild(outside, 23, {}, 1);
        // A free child is owned and listed, but starts hidden with weight 0 and is in none of the
        // working lists until it is opened.
        frame->AddFreeChild(free, 14, {});
        EXPECT_EQ(ChildEntries(frame->GetAllChildren()), (std::vector<qzguiitem*>{flowing, snapping, outside, free}));
        EXPECT_EQ(ChildEntries(frame->GetLayoutChildren()), (std::vector<qzguiitem*>{flowing, snapping}));
        EXPECT_EQ(ChildEntries(frame->GetOverlayChildren()), (std::vector<qzguiitem*>{outside}));
        // A popup frame keeps neither snap children nor tab children.
        EXPECT_EQ(ChildEntries(frame->GetSnapChildren()),
                  popup ? std::vector<qzguiitem*>{} : std::vector<qzguiitem*>{snapping});
        EXPECT_EQ(frame->GetTabChildren().count, popup ? 0u : 3u);
        EXPECT_FALSE(free->IsShown());
        EXPECT_EQ(free->GetWeight(), 0);

        // Closing takes the child out of the layout and snap lists but not out of the list of all,
        // and marks one size change as pending.
        snapping->Close();
        EXPECT_EQ(ChildEntries(frame->GetLayoutChildren()), (std::vector<qzguiitem*>{flowing}));
        EXPECT_TRUE(frame->GetSnapChildren().IsEmpty());
        EXPECT_EQ(frame->GetAllChildren().count, 4u);
        EXPECT_EQ(frame->GetSizeCount(0), 1);
        snapping->Open();
        EXPECT_EQ(ChildEntries(frame->GetLayoutChildren()), (std::vector<qzguiitem*>{flowing, snapping}));
        EXPECT_EQ(frame->Contains(snapping), 1);
        delete frame;
    }
}

TEST(qzguiframe, DeleteAllChildrenKeepsTheFramesTimersAndBindings)
{
    auto* frame = new qzguiframe;
    auto* other = new qzguiframe;
    frame->AddChild(new Leaf(5, 5), 12, {}, 1);
    // The change from code 12 to 4 opens a nested frame, which goes with the children; the pointer
    // to it has to be cleared.
    frame->AddChild(new Leaf(5, 5), 4, {}, 1);
    frame->AddFreeChild(new Leaf(5, 5), 14, {});
    frame->AddTimer(qzguitimer::kPeriodic, 1.0, 37, 0.0, -1);
    qzguiobject_Connect(frame, 5, other, 5);
    // Unlike DeleteChildren of the base object, which empties timers and bindings as well, this
    // touches just the children.
    frame->DeleteAllChildren();
    EXPECT_TRUE(frame->GetChildren().IsEmpty());
    EXPECT_TRUE(frame->GetAllChildren().IsEmpty());
    EXPECT_TRUE(frame->GetLayoutChildren().IsEmpty());
    EXPECT_EQ(frame->GetNestedFrame(), nullptr);
    EXPECT_EQ(frame->GetTimers().count, 1u);
    EXPECT_EQ(frame->GetBindings().count, 1u);
    delete frame;
    delete other;
}

TEST(qzguiframe, RemoveChildKeepsItAliveWithItsParentAndReAddingMovesIt)
{
    auto* first = new qzguiframe;
    auto* second = new qzguiframe;
    auto* item = new Leaf(5, 5);
    first->AddChild(item, 12, {}, 1);
    first->RemoveChild(item);
    // Removal ends the listing and hides the item, but does not delete it and leaves its parent
    // pointer as it was. Whoever removes an item has to add it again or delete it.
    EXPECT_EQ(item->GetParent(), first);
    EXPECT_FALSE(item->IsShown());
    EXPECT_TRUE(first->GetChildren().IsEmpty());
    EXPECT_TRUE(first->GetAllChildren().IsEmpty());
    EXPECT_TRUE(first->GetLayoutChildren().IsEmpty());

    first->AddChild(item, 12, {}, 1);
    // Adding to a second frame first takes the item out of the first, so deleting both frames
    // below destroys it once.
    second->AddChild(item, 14, {}, 1);
    EXPECT_EQ(item->GetParent(), second);
    EXPECT_TRUE(first->GetChildren().IsEmpty());
    EXPECT_TRUE(first->GetAllChildren().IsEmpty());
    EXPECT_TRUE(first->GetLayoutChildren().IsEmpty());
    EXPECT_EQ(ChildEntries(second->GetLayoutChildren()), (std::vector<qzguiitem*>{item}));
    EXPECT_TRUE(item->IsShown());
    delete first;
    delete second;
}

TEST(qzguiframe, CodesOutsideTheTableNeitherPlaceNorConsume)
{
    auto* frame = new qzguiframe;
    frame->SetSizing(0, 0);
    frame->SetSize(100, 20);
    auto* odd = new Leaf(30, 10);
    auto* next = new Leaf(30, 10);
    // Set before adding, to show that an unknown code leaves the position as it is.
    odd->SetPosition(7, 3);
    frame->AddChild(odd, 40, {}, 1);
    frame->AddChild(next, 4, {}, 1);
    frame->Relayout();
    EXPECT_EQ(odd->GetRect().x, 7);
    EXPECT_EQ(odd->GetRect().y, 3);
    // Starts at 0 and not at 30: the odd child used up no room in the flow.
    EXPECT_EQ(next->GetRect().x, 0);
    delete frame;
}

TEST(qzguiframe, FollowSizeTakesOneStepPerPassEvenBetweenMutualSources)
{
    auto* frame = new qzguiframe;
    frame->SetSizing(0, 0);
    frame->SetSize(100, 100);
    auto* a = new Leaf(30, 10, 1, 0);
    auto* b = new Leaf(50, 10, 0, 0);
    frame->AddChild(a, 12, {}, 1);
    frame->AddChild(b, 12, {2, 2, 0, 0}, 1);
    // The two leaves follow each other's width, a loop that must not be chased to an end: one pass
    // takes one step.
    a->SetSizeSources(b, nullptr);
    b->SetSizeSources(a, nullptr);
    frame->PlaceAxis(0);
    // b is fixed: it keeps its width and moves the difference into its margins.
    EXPECT_EQ(b->GetWidth(), 50);
    // The flexible a takes on the outer width of b, 50 plus whatever b's margins have become.
    EXPECT_EQ(a->GetWidth() + 0, b->GetLayoutMargin().left + b->GetLayoutMargin().right + 50);
    delete frame;
}

namespace
{
// An item that keeps the events it handled, placed at a given rectangle.
class FocusLeaf : public qzguiitem
{
public:
    // Mode 1 is an item that takes the focus, 0 one that refuses it; the frames below use 2 for a
    // container and 4 for a window.
    FocusLeaf(int x, int y, int width = 20, int height = 10, int mode = 1)
    {
        SetFocusMode(mode);
        SetSize(width, height);
        SetPosition(x, y);
    }

    int HandleEvent(int id, void* parameter) override
    {
        // Noted before the base handles it, so events set off while handling come later in the
        // list.
        events.push_back(id);
        return qzguiitem::HandleEvent(id, parameter);
    }

    std::vector<int> events;
};

// A stand-in vertical or horizontal bar that counts its steps.
class StepBar : public StandInBar
{
public:
    using StandInBar::StandInBar;

    void OnStepUp() override { steps.push_back(40); }

    void OnStepDown() override { steps.push_back(41); }

    void OnStepLeft() override { steps.push_back(42); }

    void OnStepRight() override { steps.push_back(43); }

    // 40 to 43 stand for up, down, left and right.
    std::vector<int> steps;
};

// A shown frame of the given focus mode; its children keep the positions the test gives them.
qzguiframe* FocusFrame(int mode, std::initializer_list<qzguiitem*> children)
{
    auto* frame = new qzguiframe;
    // A frame's mode reaches its children, which is why tests set the mode of a child again after
    // putting it into a frame.
    frame->SetFocusMode(mode);
    frame->Show();
    for (qzguiitem* child : children)
    {
        // A free child is left out of the layout, so the positions chosen by the test survive.
        frame->AddFreeChild(child, 0, {});
        child->Close(); // a frame made shown must open again to enter its parent's lists
        child->Open();
    }
    // Tab order follows the positions and not the order of adding, so it is sorted once all
    // children are in.
    frame->SortTabOrder();
    return frame;
}

class qzguiframe_focus : public qzguiframe_state
{
protected:
    qzguiframe_focus() { qzgui_ShowFocus = 0; }

    // The derived part clears the focus mark and the pressed item; the base fixture does the rest.
    ~qzguiframe_focus() override
    {
        qzgui_ShowFocus = 0;
        qzgui_Pressed = nullptr;
    }
};
} // namespace

TEST_F(qzguiframe_focus, ARequestClimbsFromANonFocusableLabelAndHiddenOrDisabledItemsRefuseIt)
{
    auto* label = new FocusLeaf(2, 2, 10, 5, 0);
    auto* button = FocusFrame(1, {});
    button->AddFreeChild(label, 0, {});
    // A free child starts hidden, and a hidden item would refuse the request.
    label->Open();
    auto* other = new FocusLeaf(0, 40);
    auto* window = FocusFrame(4, {button, other});
    button->SetFocusMode(1); // the window's mode reached its children
    label->SetFocusMode(0);
    other->SetFocusMode(1);

    // Event 57 asks for the focus. The label refuses with mode 0, so the request climbs to its
    // parent, the button.
    label->SendEvent(57, nullptr);
    EXPECT_EQ(qzgui_Focus, button);
    EXPECT_EQ(button->GetFocusPath(), 1);
    // The focus path is marked on each frame from the focused item up to the window.
    EXPECT_EQ(window->GetFocusPath(), 1);
    EXPECT_EQ(window->HasFocus(), 1);

    other->Close();
    other->SendEvent(57, nullptr);
    EXPECT_EQ(qzgui_Focus, button);
    other->Open();
    other->Disable();
    other->SendEvent(57, nullptr);
    EXPECT_EQ(qzgui_Focus, button);
    other->Enable();
    other->SendEvent(57, nullptr);
    EXPECT_EQ(qzgui_Focus, other);
    // The path follows the focus: the old branch is cleared, while the window, common to both,
    // keeps its mark.
    EXPECT_EQ(button->GetFocusPath(), 0);
    EXPECT_EQ(window->GetFocusPath(), 1);
    delete window;
    EXPECT_EQ(qzgui_Focus, nullptr); // no root: no focus rather than a dangling one
}

TEST(qzguiframe, TabOrderReadsByTopEdgeThenLeftEdgeWhateverTheOrderAdded)
{
    // Expected order: tops 100, 100, 80 (a tall item lower down), 50, 50.
    struct Place
    {
        int x, y, height;
    };

    // Listed in the expected order, so an item's index is also its place in the sorted list. The
    // top edge is y + height: 20 + 60 = 80 puts the tall item before the one at y 40, whose top is
    // 50.
    const std::vector<Place> places = {{0, 90, 10}, {30, 90, 10}, {60, 20, 60}, {5, 40, 10}, {50, 45, 5}};
    std::vector<int> order = {0, 1, 2, 3, 4};
    // Fixed seed, so the shuffles are the same on each run with the same library.
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round)
    {
        std::shuffle(order.begin(), order.end(), random);
        auto* frame = new qzguiframe;
        std::vector<qzguiitem*> items(places.size());
        for (int index : order)
        {
            const Place& place = places[static_cast<size_t>(index)];
            items[static_cast<size_t>(index)] = new FocusLeaf(place.x, place.y, 10, place.height);
            frame->AddFreeChild(items[static_cast<size_t>(index)], 0, {});
            items[static_cast<size_t>(index)]->Open();
        }
        frame->SortTabOrder();
        EXPECT_EQ(ChildEntries(frame->GetTabChildren()), items) << round;
        delete frame;
    }
    FocusLeaf a(0, 0), b(0, 0);
    // Items at the same place compare as equal in both directions, so the sort is never given a
    // contradiction.
    EXPECT_EQ(qzguiframe_CompareTabOrder(&a, &b), 0);
}

TEST_F(qzguiframe_focus, TabLeavesAnInnerFrameForTheNextItemWrapsAtTheWindowsEndAndSkipsDisabledItems)
{
    auto* first = new FocusLeaf(0, 90);
    auto* b = new FocusLeaf(0, 30);
    auto* c = new FocusLeaf(30, 30);
    auto* inner = FocusFrame(2, {b, c});
    inner->SetPosition(0, 50);
    inner->SetSize(80, 30);
    auto* disabled = new FocusLeaf(0, 20);
    auto* last = new FocusLeaf(0, 5);
    auto* window = FocusFrame(4, {first, inner, disabled, last});
    for (qzguiitem* item : {static_cast<qzguiitem*>(first), static_cast<qzguiitem*>(b), static_cast<qzguiitem*>(c),
                            static_cast<qzguiitem*>(disabled), static_cast<qzguiitem*>(last)})
    {
        item->SetFocusMode(1);
    }
    // The qualified call skips the frame's own version, which would pass mode 2 on to b and c.
    inner->qzguiitem::SetFocusMode(2);
    window->SortTabOrder();
    disabled->Disable();

    c->SendEvent(57, nullptr);
    EXPECT_EQ(inner->GetFocusPath(), 1);
    // c is the last item inside inner, so the step leaves that frame, passes over the disabled
    // item and lands on last.
    EXPECT_EQ(c->FocusNext(1), last);
    EXPECT_EQ(qzgui_Focus, last);
    EXPECT_EQ(inner->GetFocusPath(), 0);
    EXPECT_EQ(c->GetFocusPath(), 0);
    EXPECT_EQ(window->GetFocusPath(), 1);
    EXPECT_EQ(last->FocusNext(1), first);
    EXPECT_EQ(first->FocusNext(-1), last);
    // Going back, the step passes the disabled item again and enters inner from its end, at c
    // rather than b.
    EXPECT_EQ(last->FocusNext(-1), c);
    EXPECT_EQ(window->FocusNext(1), first); // the window itself: its first item
    EXPECT_EQ(window->FocusNext(-1), last);

    // The only item of a window has nowhere to go; an empty frame has nothing inside.
    auto* alone = new FocusLeaf(0, 0);
    auto* single = FocusFrame(4, {alone});
    alone->SetFocusMode(1);
    alone->SendEvent(57, nullptr);
    // Wrapping round would come back to the same item; that counts as no move, and the focus
    // stays.
    EXPECT_EQ(alone->FocusNext(1), nullptr);
    EXPECT_EQ(qzgui_Focus, alone);
    qzguiframe empty;
    EXPECT_EQ(empty.FocusFirstInside(1), nullptr);
    EXPECT_EQ(empty.FocusNext(1), nullptr);
    delete single;
    delete window;
}

TEST_F(qzguiframe_focus, ArrowsMoveAmongSiblingsWithWrapAroundOrStepTheBarOfTheOnlyItem)
{
    auto* top = new FocusLeaf(0, 60);
    auto* middle = new FocusLeaf(0, 40);
    auto* bottom = new FocusLeaf(0, 20);
    auto* list = FocusFrame(2, {top, middle, bottom});
    for (FocusLeaf* item : {top, middle, bottom})
    {
        item->SetFocusMode(1);
    }
    top->SendEvent(57, nullptr);
    // 257 is Down and 256 Up. A result of 2 tells that the focus moved, 1 that a bar was stepped,
    // 0 that the key was not used.
    EXPECT_EQ(top->OnKeyDown(257, 0, 0), 2);
    EXPECT_EQ(qzgui_Focus, middle);
    EXPECT_EQ(middle->OnKeyDown(257, 0, 0), 2);
    EXPECT_EQ(middle->OnKeyDown(257, 0, 0), 2); // Down from the last wraps to the first
    EXPECT_EQ(qzgui_Focus, top);
    EXPECT_EQ(top->OnKeyDown(256, 0, 0), 2);
    EXPECT_EQ(qzgui_Focus, bottom);

    // A disabled sibling is passed over as Tab passes it, so the arrows never stop in front of it.
    middle->Disable();
    // Up from the bottom skips the disabled middle and reaches the top.
    EXPECT_EQ(bottom->OnKeyDown(256, 0, 0), 2);
    EXPECT_EQ(qzgui_Focus, top);

    // With a modifier, or a key the frame has no use for, the key goes on up: nothing above the list.
    for (const auto& [key, modifiers] : std::vector<std::pair<int, int>>{
             {257, 0x200}, {65, 0}, {4096, 0}, {100000, 0}, {-1, 0}, {-100000, 0x400}, {2048, 0}})
    {
        // The list also holds negative and very large codes, which must come back as unused like
        // any other key.
        EXPECT_EQ(top->OnKeyDown(key, modifiers, 0), 0) << key;
        EXPECT_EQ(top->OnKeyUp(key, modifiers, 0), 0) << key;
    }
    EXPECT_EQ(qzgui_Focus, top);
    delete list;

    // The only focusable item steps the frame's bars instead.
    std::vector<StepBar*> stepBars;
    // Captures the local stepBars by reference, so no bar may be made after the test body; the
    // fixture then empties the maker.
    qzguiframe_SetScrollBarMaker(
        [&](qzguiframe* owner, int axis)
        {
            auto* bar = new StepBar(owner, axis);
            stepBars.push_back(bar);
            return bar;
        });
    auto* only = new FocusLeaf(0, 20);
    auto* scrolled = FocusFrame(2, {only});
    only->SetFocusMode(1);
    // The vertical bar first, so stepBars[0] takes Up and Down and stepBars[1] Left and Right.
    scrolled->EnableScrollBarY();
    scrolled->EnableScrollBarX();
    ASSERT_EQ(stepBars.size(), 2u);
    only->SendEvent(57, nullptr);
    EXPECT_EQ(only->OnKeyDown(256, 0, 0), 1);
    EXPECT_EQ(only->OnKeyDown(257, 0, 0), 1);
    EXPECT_EQ(only->OnKeyDown(258, 0, 0), 1);
    EXPECT_EQ(only->OnKeyDown(259, 0, 0), 1);
    EXPECT_EQ(stepBars[0]->steps, (std::vector<int>{40, 41}));
    EXPECT_EQ(stepBars[1]->steps, (std::vector<int>{42, 43}));
    // A bar that is not in use is not stepped, and with no sibling to go to the key stays unused.
    stepBars[0]->inUse = false;
    EXPECT_EQ(only->OnKeyDown(256, 0, 0), 0);
    EXPECT_EQ(qzgui_Focus, only);
    delete scrolled;
}

TEST_F(qzguiframe_focus, SpacePressesOnKeyDownAndClicksOnKeyUp)
{
    auto* button = new FocusLeaf(0, 0);
    auto* frame = FocusFrame(2, {button});
    button->SetFocusMode(1);
    button->SendEvent(57, nullptr);
    // Drops the events of taking the focus, so the list holds just those of the key press.
    button->events.clear();
    EXPECT_EQ(button->OnKeyDown(303, 0, ' '), 1);
    EXPECT_EQ(button->events, (std::vector<int>{3, 59, 57})); // the press activates and focuses as a click does
    EXPECT_EQ(qzgui_Pressed, button);
    button->events.clear();
    EXPECT_EQ(button->OnKeyUp(303, 0, ' '), 1);
    // 4 is the release and 5 the click. The click is sent because the button is still the pressed
    // item.
    EXPECT_EQ(button->events, (std::vector<int>{4, 5}));
    EXPECT_EQ(qzgui_Pressed, nullptr);
    // A release without its press is no click.
    EXPECT_EQ(button->OnKeyUp(303, 0x200, ' '), 1);
    EXPECT_EQ(button->events, (std::vector<int>{4, 5, 4}));
    // Space with a modifier is no press.
    EXPECT_EQ(button->OnKeyDown(303, 0x200, ' '), 0);
    delete frame;
}

TEST_F(qzguiframe_focus, FocusScrollsIntoViewFourPixelsInsideOnlyWhileTheFocusMarkIsOn)
{
    InstallBars();
    auto* high = new FocusLeaf(10, 200, 20, 20);
    auto* low = new FocusLeaf(10, -50, 20, 20);
    auto* wide = new FocusLeaf(150, 50, 20, 20);
    auto* frame = FocusFrame(2, {high, low, wide});
    // Vertical first, so bars[0] is the vertical one here.
    frame->EnableScrollBarY();
    frame->EnableScrollBarX();
    ASSERT_EQ(bars.size(), 2u);
    // Starting offsets: 3 from the left and 5 from the top. The scroll requests below are worked
    // out from these.
    frame->SetScrollExtent({3, 0, 5, 0});
    for (FocusLeaf* item : {high, low, wide})
    {
        item->SetFocusMode(1);
        // The clip is compared with absolute positions, so the origin has to be up to date.
        item->UpdateOrigin();
        item->SetClipRect({0, 0, 100, 100});
    }
    StandInBar* barY = bars[0];
    StandInBar* barX = bars[1];

    high->SendEvent(57, nullptr); // focus mark off: the request is dropped
    EXPECT_TRUE(barY->scrolls.empty());
    EXPECT_EQ(high->GetScrollIntoViewCount(), 0);

    qzgui_ShowFocus = 1;
    frame->SetScrollExtent({3, 0, 5, 0});
    low->SendEvent(57, nullptr);
    // 59: the current offset 5, the 50 pixels the item hangs below, and 4 to spare.
    EXPECT_EQ(barY->scrolls, std::vector<int>{5 + 50 + 4}); // bottom -50 below the clip bottom 0
    frame->SetScrollExtent({3, 0, 5, 0});
    high->SendEvent(57, nullptr);
    // 5 - 120 - 4 = -119. The bar notes the request before clamping, so the negative value can be
    // compared.
    EXPECT_EQ(barY->scrolls.back(), 5 - (220 - 100) - 4); // top 220 above the clip top 100
    frame->SetScrollExtent({3, 0, 5, 0});
    wide->SendEvent(57, nullptr);
    // The right edge is at 170, 70 beyond the clip: 3 + 70 + 4 = 77.
    EXPECT_EQ(barX->scrolls, std::vector<int>{3 + (170 - 100) + 4});
    EXPECT_EQ(barY->scrolls.size(), 2u); // inside vertically: no vertical scroll

    // Taking the focus again asks nothing more; losing it deactivates the bars.
    wide->SendEvent(57, nullptr);
    EXPECT_EQ(barX->scrolls.size(), 1u);
    EXPECT_TRUE(barX->IsActive());
    // Event 58 tells an item that it loses the focus.
    wide->SendEvent(58, nullptr);
    EXPECT_FALSE(barX->IsActive());
    EXPECT_FALSE(barY->IsActive());
    delete frame;
}

TEST_F(qzguiframe_focus, AnEmptyContainerTakesTheFocusAndThePreviousFocusIsToldItLostIt)
{
    auto* item = new FocusLeaf(0, 50);
    auto* box = FocusFrame(2, {});
    box->SetPosition(0, 0);
    auto* window = FocusFrame(4, {item, box});
    item->SetFocusMode(1);
    // Sets the container mode on the box itself again, after the window's mode reached it.
    box->qzguiitem::SetFocusMode(2);
    item->SendEvent(57, nullptr);
    item->events.clear();
    box->SendEvent(57, nullptr);
    // With no item inside to pass the focus to, the box keeps it.
    EXPECT_EQ(qzgui_Focus, box);
    // A single 58: the old holder is told once, and nothing else is sent to it.
    EXPECT_EQ(item->events, std::vector<int>{58});
    EXPECT_EQ(item->GetFocusPath(), 0);
    box->SendEvent(57, nullptr); // holds it already: nothing
    EXPECT_EQ(qzgui_Focus, box);
    delete window;
}

TEST_F(qzguiframe_focus, AFadeOutOfAFocusableFrameWaitsWhileItHoldsTheFocusAndRunsOnAfter)
{
    auto* item = new FocusLeaf(0, 0);
    auto* panel = FocusFrame(2, {item});
    item->SetFocusMode(1);
    item->SendEvent(57, nullptr);
    qzgui_Time = 0.0;
    panel->AddTimer(qzguitimer::kFadeOut, 0.0, 46, 1.0, -1);
    // Half of the one-second fade has gone by, but the opacity stays at 1 while an item inside
    // holds the focus.
    panel->TickTimers(0.5);
    EXPECT_EQ(panel->GetOpacity(), 1.0f);
    item->SendEvent(58, nullptr);
    EXPECT_EQ(panel->HasFocus(), 0);
    // Two ticks, so that time passes between them with the focus gone, from whichever moment the
    // fade counts.
    panel->TickTimers(1.0);
    panel->TickTimers(1.5);
    EXPECT_LT(panel->GetOpacity(), 1.0f);
    delete panel;
}

TEST_F(qzguiframe_focus, ReleasingTheStateOfAClosedFrameClearsThePointerGlobalsAndTheFocusInside)
{
    auto* item = new FocusLeaf(0, 0);
    auto* panel = FocusFrame(2, {item});
    item->SetFocusMode(1);
    item->SendEvent(57, nullptr);
    // Both globals point at an item inside the panel, not at the panel, so the release has to look
    // at the whole subtree.
    qzgui_Pressed = item;
    qzgui_HoverTarget = item;
    panel->ReleasePointerState();
    EXPECT_EQ(qzgui_Pressed, nullptr);
    EXPECT_EQ(qzgui_HoverTarget, nullptr);
    // Tests just that the item lost the focus; where it goes instead is left open.
    EXPECT_NE(qzgui_Focus, item);
    EXPECT_EQ(item->GetFocusPath(), 0);
    delete panel;
}

// Stretching frames nested in fitting and fixed ones, as a set-up page nests them: layout ends with nothing left
// pending, a stretching holder fits its picture as a fitting one does, and stretching columns share the row.
TEST(qzguiframe, StretchingFramesInsideFittingAndFixedFramesSettle)
{
    struct Case
    {
        const char* what;
        int sizing; // of the holders, the stick frames and the columns
        int columnWidth;
        int columnHeight;
    };

    // Columns in the second case: eight of them with a margin of 1 each share 920, (920 - 8) / 8 =
    // 114. The height of 318 is half of the page's 640 less the bottom margin of 2.
    const Case cases[] = {
        {"fitting holders, fixed sticks and columns", 4, 28, 132},
        {"stretching holders, sticks and columns", 2, 114, 318},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* page = new qzguiframe;
        page->SetSizing(0, 0);
        page->SetNaturalSize(920, 640);

        // A row of fitting tabs, each holding a frame around a fixed picture.
        auto* row = new qzguiframe;
        std::vector<qzguiframe*> holders;
        std::vector<qzguiframe*> tabs;
        for (int k = 0; k < 3; ++k)
        {
            auto* holder = new qzguiframe;
            holder->SetSizingBoth(c.sizing);
            // One value sets all four margins: 128 + 2 + 2 = 132, the size expected of holders and
            // tabs in both cases.
            holder->AddChild(new Leaf(128, 128), 1, qzguimargin(2), 1);
            auto* tab = new qzguiframe;
            tab->SetSizing(4, 4);
            tab->AddChild(holder, 4, {}, 1);
            row->AddChild(tab, 4, qzguimargin(12), 1);
            holders.push_back(holder);
            tabs.push_back(tab);
        }
        page->AddChild(row, 7, {}, 1);

        // Stick frames over a fixed picture, behind the rest.
        auto* picture = new qzguiframe;
        picture->SetSizing(0, 0);
        picture->SetNaturalSize(320, 320);
        std::vector<qzguiframe*> sticks;
        for (int k = 0; k < 2; ++k)
        {
            auto* stick = new qzguiframe;
            // In the fitting case sticks and columns get mode 0 and keep their natural size.
            stick->SetSizingBoth(c.sizing == 4 ? 0 : c.sizing);
            stick->SetNaturalSize(128, 128);
            picture->AddChild(stick, 0, {}, 1);
            sticks.push_back(stick);
        }
        // Weight 0 puts the picture behind the rest without taking room from the two rows.
        page->AddChild(picture, 3, {}, 0);

        // A row of columns, each filled by a bar.
        auto* columns = new qzguiframe;
        for (int k = 0; k < 8; ++k)
        {
            auto* column = new qzguiframe;
            column->SetSizingBoth(c.sizing == 4 ? 0 : c.sizing);
            column->SetNaturalSize(28, 132);
            // Flexible both ways, so the bar takes the size of its column and does not set it.
            column->AddChild(new Leaf(10, 10, 1, 1), 2, {}, 1);
            columns->AddChild(column, 4, {0, 1, 0, 2}, 1);
        }
        page->AddChild(columns, 6, {}, 1);

        page->Update();
        // A second pass must leave the settled sizes as they are and nothing pending.
        page->Update();
        for (const qzguiframe* frame : {page, row, columns, holders[0], tabs[0]})
        {
            EXPECT_EQ(frame->GetSizeCount(0) + frame->GetSizeCount(1) + frame->GetPlacementCount(), 0);
        }
        for (size_t k = 0; k < holders.size(); ++k)
        {
            // The stretching holder also comes out at 132, because the tab around it fits its
            // content and offers no more room.
            EXPECT_EQ(holders[k]->GetRect().width, 132);
            EXPECT_EQ(holders[k]->GetRect().height, 132);
            EXPECT_EQ(tabs[k]->GetRect().width, 132);
            EXPECT_EQ(tabs[k]->GetRect().height, 132);
        }
        for (const qzguiframe* stick : sticks)
        {
            // 128 in both cases: even a stretching stick stays at its natural size inside the 320
            // × 320 picture.
            EXPECT_EQ(stick->GetRect().width, 128);
            EXPECT_EQ(stick->GetRect().height, 128);
        }
        for (const qzguiitem* column : columns->GetLayoutChildren())
        {
            EXPECT_EQ(column->GetRect().width, c.columnWidth);
            EXPECT_EQ(column->GetRect().height, c.columnHeight);
        }
        // The page is fixed, so whatever its content asks for must not change it.
        EXPECT_EQ(page->GetRect().width, 920);
        EXPECT_EQ(page->GetRect().height, 640);
        delete page;
    }
}
