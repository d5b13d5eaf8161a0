/*
 * Checks a single GUI item against its surroundings: placing, sizing, layout invalidation, events,
 * pointer states, opening and closing, z-order, hit tests and drawing. TestItem records the events
 * its handler runs, StandInFrame supplies the child lists and notifications that an item expects
 * of a parent, and Recorder receives what bindings pass on. Layout changes raise counts that
 * Update clears, so several tests update first and then read the count that one call left. Tests
 * that touch the global GUI pointers use a fixture that resets them before and after.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiitem.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguitimer.h"
#include "gui/qzgui_testatlas.h"
#include "gui/qzgui_testdraw.h"
#include "support/qztest_guiobject.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An item that keeps the events its handler ran, and shows a skin the test gives it.
class TestItem : public qzguiitem
{
public:
    // The skin is only pointed to, so it must outlive the item; null selects the default skin.
    explicit TestItem(const qzguiskin* skin = nullptr)
        : m_Skin(skin)
    {
    }

    const qzguiskin& GetSkin() const override { return m_Skin != nullptr ? *m_Skin : qzguiitem::GetSkin(); }

    int HandleEvent(int id, void* parameter) override
    {
        // Noted before the base class runs, so an event that leads to further ones stands ahead of
        // them. Events dropped before they get to the handler do not appear.
        handled.push_back(id);
        return qzguiitem::HandleEvent(id, parameter);
    }

    std::vector<int> handled;

private:
    const qzguiskin* m_Skin;
};

// Just enough of a frame for the item's own rules: the four ordered child lists, the shown and hidden calls,
// and an update that goes on to the children.
class StandInFrame : public TestItem
{
public:
    // Kept out of line: inlined into a test's delete, g++ 12 takes qzgui's destroying delete for a mismatch with
    // the plain new (-Wmismatched-new-delete) when this file builds on its own.
    [[gnu::noinline]] ~StandInFrame() override = default;

    // Attached and listed everywhere but the snap list, which takes only what the test puts there.
    void Add(qzguiitem* child)
    {
        // Attaching makes the child part of the frame, which later deletes it, SetParent lets it
        // find its way up, and the lists give it a z-order. Adding does not open it.
        AttachChild(child);
        child->SetParent(this);
        all.PushBack(child);
        layout.PushBack(child);
        overlay.PushBack(child);
    }

    int GetOrderLists(qzguiitemlist* lists[4]) override
    {
        // Hands out pointers to the live lists, since z-order changes are made in them directly.
        lists[0] = &all;
        lists[1] = &layout;
        lists[2] = &overlay;
        lists[3] = &snap;
        return 4;
    }

    // Records repeats too, so a second notification for the same child would show up in the tests.
    void OnChildShown(qzguiitem* child) override { shown.push_back(child); }

    void OnChildHidden(qzguiitem* child) override { hidden.push_back(child); }

    void Update() override
    {
        // The frame settles its own position before the children update, as they take over its
        // screen position.
        qzguiitem::Update();
        for (qzguiitem* child : all)
        {
            child->Update();
        }
    }

    // Kept separately so that an item can be missing from some of them, as the z-order test needs.
    qzguiitemlist all, layout, overlay, snap;
    std::vector<qzguiitem*> shown, hidden;
};

// Keeps the events that bindings send it.
class Recorder : public qztest_guiobject
{
public:
    void SendEvent(int id, void* parameter) override
    {
        // Connections in these tests add 100 to the id, so a received 120 tells that event 20 went
        // through its binding.
        received.push_back(id);
        qztest_guiobject::SendEvent(id, parameter);
    }

    std::vector<int> received;
};

// Copies a list into a vector so that contents and order can be compared in one expectation.
std::vector<qzguiitem*> Entries(const qzguiitemlist& list)
{
    return {list.begin(), list.end()};
}

// Resets the GUI state that the items touch.
class qzguiitem_state : public ::testing::Test
{
protected:
    // The reset runs on both sides: before, so that nothing from an earlier test counts, and
    // after, because the globals may still point to items that lived on the test's stack.
    qzguiitem_state() { Reset(); }

    ~qzguiitem_state() override { Reset(); }

    static void Reset()
    {
        qzgui_Root = nullptr;
        qzgui_Focus = nullptr;
        qzgui_ShowFocus = 0;
        qzgui_Popups.Clear();
        qzgui_ModalWindows.Clear();
        qzgui_ExclusiveWindows.Clear();
        qzgui_KeyTarget = nullptr;
        qzgui_Pressed = nullptr;
        qzgui_Dragged = nullptr;
        // Timers added without a start of their own begin at this time, so tests with timers rely
        // on its starting at 0.
        qzgui_Time = 0.0;
    }
};
} // namespace

// Codes line up the outer box, margins included, with the target rectangle. Code 1 centers: x =
// 100 + (51 - 12) / 2 + 2 = 121 and y = 200 + (41 - 10) / 2 + 1 = 216. Code 5 ends at the right,
// 151 - 3 - 7 = 141, and code 20 lies outside on the left, 100 - 3 - 7 = 90. The codes 0, 37, 38
// and -1 leave the item at (11, 13).
TEST(qzguiitem, PlacesByEveryCodeWithItsLayoutMargin)
{
    // 7 × 5 with margins left 2, right 3, top 4, bottom 1: outer 12 × 10; odd differences show the truncation.
    struct Case
    {
        int code;
        int x;
        int y;
    };

    const Case cases[] = {
        {0, 11, 13},    {1, 121, 216},  {2, 121, 216},  {3, 121, 216},  {4, 102, 216},  {5, 141, 216},  {6, 121, 201},
        {7, 121, 232},  {8, 94, 216},   {9, 145, 216},  {10, 119, 203}, {11, 119, 237}, {12, 102, 232}, {13, 141, 232},
        {14, 102, 201}, {15, 141, 201}, {16, 141, 232}, {17, 141, 201}, {18, 102, 232}, {19, 102, 201}, {20, 90, 216},
        {21, 90, 228},  {22, 90, 202},  {23, 153, 216}, {24, 153, 228}, {25, 153, 202}, {26, 121, 191}, {27, 102, 191},
        {28, 141, 191}, {29, 121, 242}, {30, 102, 242}, {31, 141, 242}, {32, 90, 216},  {33, 153, 216}, {34, 121, 191},
        {35, 121, 242}, {36, 102, 242}, {37, 11, 13},   {38, 11, 13},   {-1, 11, 13},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        TestItem item;
        item.SetSize(7, 5);
        item.SetLayoutMargin({2, 3, 4, 1});
        // A start that no placing code yields here, so an unchanged position is easy to recognize.
        item.SetPosition(11, 13);
        item.Place(c.code, {100, 200, 51, 41});
        EXPECT_EQ(item.GetRect().x, c.x);
        EXPECT_EQ(item.GetRect().y, c.y);
        EXPECT_EQ(item.GetRect().width, 7);
        EXPECT_EQ(item.GetRect().height, 5);
    }
    // A rectangle narrower than the item: (5 − 12) / 2 is −3, not −4.
    TestItem item;
    item.SetSize(7, 5);
    item.SetLayoutMargin({2, 3, 4, 1});
    // C++ division cuts towards zero, so both halves are -3; adding the left margin 2 and the
    // bottom margin 1 gives (-1, -2).
    item.Place(1, {0, 0, 5, 3});
    EXPECT_EQ(item.GetRect().x, -1);
    EXPECT_EQ(item.GetRect().y, -2);
}

// Placing counts as a change if the position differs or if the new position is (0, 0). An item
// already at the origin is therefore invalidated once more, while one at (5, 6) that is placed
// there again is not.
TEST(qzguiitem, PlacingOntoTheOriginAlwaysInvalidatesButOntoItsOwnPlaceDoesNot)
{
    TestItem atOrigin;
    ASSERT_EQ(atOrigin.GetPositionCount(), 0);
    atOrigin.Place(14, {0, 0, 50, 50});
    EXPECT_EQ(atOrigin.GetPositionCount(), 1);
    // Clears the count, so that the 1 expected below comes from the code 0 call, which keeps the
    // position and yet lands on the origin.
    atOrigin.Update();
    atOrigin.Place(0, {0, 0, 50, 50});
    EXPECT_EQ(atOrigin.GetPositionCount(), 1);

    TestItem elsewhere;
    elsewhere.SetPosition(5, 6);
    elsewhere.Update();
    ASSERT_EQ(elsewhere.GetPositionCount(), 0);
    elsewhere.Place(14, {5, 6, 50, 50});
    // Code 0 keeps (5, 6) whatever rectangle is passed, and as that is not the origin nothing is
    // invalidated.
    elsewhere.Place(0, {0, 0, 50, 50});
    EXPECT_EQ(elsewhere.GetPositionCount(), 0);
    elsewhere.Place(14, {5, 7, 50, 50});
    EXPECT_EQ(elsewhere.GetPositionCount(), 1);
}

// The limits come first and the aspect rule second, so a derived length may exceed its maximum:
// with natural 4 × 2 the height 500 gives the width 1000 although the maximum is 8. Modes 5 and 6
// both stand for aspect on either axis. If both axes have one, the width follows the height: 100 ×
// 10 becomes 20 × 10.
TEST(qzguiitem, SetSizeClampsThenAppliesTheAspectRuleUnclamped)
{
    struct Case
    {
        const char* what;
        int horizontal, vertical;
        // A zero as divisor skips the rule and keeps the clamped length, while a zero as factor
        // gives 0: natural 0 × 3 turns height 9 into width 0. If both are zero, the two lengths
        // become equal.
        int naturalWidth, naturalHeight;
        int maxWidth;
        int width, height;
        int expectedWidth, expectedHeight;
        // The axis whose length is derived, which is invalidated even if the rule leaves its
        // length unchanged.
        int invalidatedAxis; // −1 none
    };

    const Case cases[] = {
        {"width from height past the maximum", 5, 0, 4, 2, 8, 10, 500, 1000, 500, 0},
        {"both aspect: only the horizontal rule", 5, 6, 4, 2, 1000, 100, 10, 20, 10, 0},
        {"height from width", 0, 6, 4, 2, 1000, 100, 7, 100, 50, 1},
        {"natural 0 x 0: equal", 6, 0, 0, 0, 1000, 3, 9, 9, 9, 0},
        {"natural 0 x h, horizontal: zero width", 5, 0, 0, 3, 1000, 8, 9, 0, 9, 0},
        {"natural 0 x h, vertical: height stays", 0, 5, 0, 3, 1000, 8, 9, 8, 9, 1},
        {"natural w x 0, horizontal: width stays", 5, 0, 3, 0, 1000, 8, 9, 8, 9, 0},
        {"no aspect: clamped", 0, 0, 4, 2, 8, 10, 500, 8, 500, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestItem item;
        item.SetSizing(c.horizontal, c.vertical);
        item.SetMaxSize(c.maxWidth, qzguiitem::kMaxSize);
        item.SetNaturalSize(c.naturalWidth, c.naturalHeight);
        // The setters above may leave counts behind; clearing them lets the expectations below see
        // SetSize alone.
        item.Update();
        item.SetSize(c.width, c.height);
        EXPECT_EQ(item.GetWidth(), c.expectedWidth);
        EXPECT_EQ(item.GetHeight(), c.expectedHeight);
        EXPECT_EQ(item.GetSizeCount(0), c.invalidatedAxis == 0 ? 1 : 0);
        EXPECT_EQ(item.GetSizeCount(1), c.invalidatedAxis == 1 ? 1 : 0);
        EXPECT_EQ(item.GetSkinSizeCount(), 1);
    }
    TestItem limited;
    limited.SetMinSize(5, 6);
    limited.SetMaxSize(10, 12);
    limited.SetSize(1, 40);
    EXPECT_EQ(limited.GetWidth(), 5);
    EXPECT_EQ(limited.GetHeight(), 12);
    // The second argument is the axis, and the result is clamped again: the width goes from 5 to
    // 8, while the height of 12 less 20 stops at the minimum of 6.
    limited.GrowBy(3, 0);
    EXPECT_EQ(limited.GetWidth(), 8);
    limited.GrowBy(-20, 1);
    EXPECT_EQ(limited.GetHeight(), 6);
}

// A change climbs from an item to its parent for as long as the parent's size on that axis depends
// on its content. Here modes 2 and 4 pass it on, mode 1 takes the count but ends the climb, and
// weight 0 ends it as well. An axis sized by aspect is invalidated together with the other one.
TEST(qzguiitem, InvalidateAxisClimbsThroughContentSizedAncestorsAndOneUpdateClearsAll)
{
    auto* top = new StandInFrame;
    auto* middle = new StandInFrame;
    auto* light = new StandInFrame; // weight 0: takes no flow space, so its content never sizes its parent
    auto* leaf = new TestItem;
    auto* aspect = new TestItem;
    auto* doubleAspect = new TestItem;
    top->SetSizing(2, 2);
    middle->SetSizing(4, 1);
    light->SetSizing(2, 2);
    light->SetWeight(0);
    leaf->SetSizing(3, 3);
    aspect->SetSizing(3, 5);
    doubleAspect->SetSizing(5, 6);
    top->Add(middle);
    top->Add(light);
    middle->Add(leaf);
    middle->Add(aspect);
    light->Add(doubleAspect);
    // A flat list of the tree, with parents ahead of their children, for steps that concern all of
    // its items.
    const std::vector<qzguiitem*> everyone = {top, middle, light, leaf, aspect, doubleAspect};
    // Building the tree has already invalidated parts of it, so the counts are brought to zero
    // before the first measurement.
    top->Update();
    for (qzguiitem* item : everyone)
    {
        item->Update();
    }

    // Leaf, middle and top are all sized by content horizontally, so the change gets to the top,
    // which also has to place its children and renew its position. Its vertical count stays 0.
    leaf->InvalidateAxis(0);
    EXPECT_EQ(leaf->GetSizeCount(0), 1);
    EXPECT_EQ(middle->GetSizeCount(0), 1);
    EXPECT_EQ(top->GetSizeCount(0), 1);
    EXPECT_EQ(top->GetPlacementCount(), 1);
    EXPECT_EQ(top->GetPositionCount(), 1);
    EXPECT_EQ(top->GetSizeCount(1), 0);
    // Each step starts from zero counts, so the frames must be updated in between.
    top->Update();

    // Vertical mode 1 of the middle frame stops the climb there.
    leaf->InvalidateAxis(1);
    EXPECT_EQ(middle->GetSizeCount(1), 1);
    EXPECT_EQ(top->GetSizeCount(1), 0);
    top->Update();

    // The aspect axis follows the horizontal one, and the parent hears of both.
    aspect->InvalidateAxis(0);
    EXPECT_EQ(aspect->GetSizeCount(1), 1);
    EXPECT_EQ(middle->GetSizeCount(0), 1);
    EXPECT_EQ(middle->GetSizeCount(1), 1);
    top->Update();

    // Both axes by aspect: each crosses to the other once, and the weight-0 parent takes it no further.
    doubleAspect->InvalidateAxis(1);
    // A count of exactly 1 on both axes shows that the two aspect modes do not keep invalidating
    // each other.
    EXPECT_EQ(doubleAspect->GetSizeCount(0), 1);
    EXPECT_EQ(doubleAspect->GetSizeCount(1), 1);
    EXPECT_EQ(light->GetSizeCount(0), 1);
    EXPECT_EQ(light->GetSizeCount(1), 1);
    EXPECT_EQ(top->GetSizeCount(0), 0);
    EXPECT_EQ(top->GetSizeCount(1), 0);

    for (qzguiitem* item : everyone)
    {
        item->InvalidateLayout();
    }
    // One call on the topmost frame has to clear the whole tree, because each frame goes on to its
    // children.
    top->Update();
    for (qzguiitem* item : everyone)
    {
        EXPECT_EQ(item->GetSizeCount(0), 0);
        EXPECT_EQ(item->GetSizeCount(1), 0);
        EXPECT_EQ(item->GetPlacementCount(), 0);
        EXPECT_EQ(item->GetPositionCount(), 0);
    }
    // Deletes the children along with the frame, so they are not deleted one by one.
    delete top;
}

// The origin is the parent's screen position, and the absolute rectangle adds the item's own: 30 +
// 3 = 33 and 40 + 4 = 44. Updating the parent is enough, since it updates the child after itself.
TEST(qzguiitem, PositionUpdateTakesTheParentsScreenPosition)
{
    auto* parent = new StandInFrame;
    auto* child = new TestItem;
    parent->Add(child);
    parent->SetPosition(30, 40);
    child->SetSize(5, 6);
    child->SetPosition(3, 4);
    parent->Update();
    EXPECT_EQ(child->GetOriginX(), 30);
    EXPECT_EQ(child->GetOriginY(), 40);
    const qzguiarea absolute = child->GetAbsoluteRect();
    EXPECT_EQ(absolute.x, 33);
    EXPECT_EQ(absolute.y, 44);
    EXPECT_EQ(absolute.width, 5);
    EXPECT_EQ(absolute.height, 6);
    delete parent;
}

// A disabled item keeps its state against SetState until Enable, and events such as 3 or 59 reach
// neither its handler nor its bindings.
TEST(qzguiitem, DisabledItemDropsEveryEventButPointerEnterAndLeave)
{
    TestItem item;
    Recorder recorder;
    for (int id : {3, 4, 5, 17, 18, 20, 21, 32, 59})
    {
        qzguiobject_Connect(&item, id, &recorder, 100 + id);
    }
    item.Disable();
    // Neither 20 nor 21 is sent here, yet the handler and the recorder end up with just these two.
    // The pointer state test finds no handled event after Disable, so they come out of these
    // sends.
    for (int id : {3, 4, 5, 17, 18, 32, 59})
    {
        item.SendEvent(id, nullptr);
    }
    EXPECT_EQ(item.handled, (std::vector<int>{20, 21}));
    EXPECT_EQ(recorder.received, (std::vector<int>{120, 121}));
    EXPECT_EQ(item.GetState(), qzguiitem::kDisabled);
    EXPECT_FALSE(item.IsShown());

    item.SetState(2);
    EXPECT_EQ(item.GetState(), qzguiitem::kDisabled);
    item.Enable();
    item.SendEvent(5, nullptr);
    EXPECT_EQ(recorder.received.back(), 105);
    // Pairs of the value set and the value kept: 6 is stored, while 7 and 9 become 0. As 7 follows
    // 6, its 0 shows that the state was replaced and not merely left alone.
    const std::array<std::array<int, 2>, 5> stores = {{{6, 6}, {7, 0}, {9, 0}, {4, 4}, {0, 0}}};
    for (const auto& [value, stored] : stores)
    {
        item.SetState(value);
        EXPECT_EQ(item.GetState(), stored) << value;
    }
}

// Tries each of the four inputs from each of the five states on a new item. A press followed by a
// leave and a release ends at 0, through 4 and 3, whereas a release with the pointer over the item
// ends at 2.
TEST(qzguiitem, PointerStateMachine)
{
    enum Input
    {
        kDown,
        kUp,
        kEnter,
        kLeave
    };

    // Row: the state after down, up, enter and leave from the state of that index.
    const int next[5][4] = {
        {3, 0, 2, 0}, // normal
        {1, 1, 1, 1}, // disabled
        {4, 2, 2, 0}, // over
        {3, 0, 4, 3}, // pressed, pointer away
        {4, 2, 4, 3}, // pressed, pointer over
    };
    for (int state = 0; state < 5; ++state)
    {
        for (int input = kDown; input <= kLeave; ++input)
        {
            SCOPED_TRACE(std::to_string(state) + " " + std::to_string(input));
            TestItem item;
            if (state == 1)
            {
                // State 1 is entered through Disable, the other states through SetState.
                item.Disable();
            }
            else
            {
                item.SetState(state);
            }
            switch (input)
            {
            case kDown:
                item.OnLeftDown();
                break;
            case kUp:
                item.OnLeftUp();
                break;
            case kEnter:
                item.OnPointerEnter();
                break;
            default:
                item.OnPointerLeave();
                break;
            }
            EXPECT_EQ(item.GetState(), next[state][input]);
            // A press activates the item and asks for the focus.
            const bool pressed = input == kDown && state != 1;
            // The order matters too: 59 runs before 57. A disabled item handles nothing and does
            // not become active.
            EXPECT_EQ(item.handled, pressed ? (std::vector<int>{59, 57}) : std::vector<int>{});
            EXPECT_EQ(item.IsActive(), pressed);
        }
    }
    TestItem over;
    over.OnPointerOver();
    EXPECT_EQ(over.GetState(), 2);
}

// Open on an item with neither parent nor popup flag does nothing. Popups go to the front of the
// global list, so the one opened last comes first, and opening twice does not list it twice.
TEST_F(qzguiitem_state, OpenNeedsAParentOrThePopupFlagAndListsAPopupOnce)
{
    TestItem loose;
    loose.Open();
    EXPECT_FALSE(loose.IsShown());

    TestItem popup;
    TestItem other;
    popup.SetPopup(true);
    other.SetPopup(true);
    other.Open();
    // Set so that the 0 expected below is seen to come from Open.
    popup.SetMoved(1);
    popup.Open();
    popup.Open();
    EXPECT_TRUE(popup.IsShown());
    EXPECT_EQ(popup.GetMoved(), 0);
    EXPECT_EQ(Entries(qzgui_Popups), (std::vector<qzguiitem*>{&popup, &other}));
    popup.Close();
    EXPECT_EQ(Entries(qzgui_Popups), (std::vector<qzguiitem*>{&other}));

    auto* frame = new StandInFrame;
    auto* child = new TestItem;
    frame->Add(child);
    child->Open();
    child->Open();
    EXPECT_TRUE(child->IsShown());
    // One entry after two calls: the parent hears of a change, not of each call, and the same goes
    // for Close.
    EXPECT_EQ(frame->shown, (std::vector<qzguiitem*>{child}));
    child->Close();
    child->Close();
    EXPECT_FALSE(child->IsShown());
    EXPECT_EQ(frame->hidden, (std::vector<qzguiitem*>{child}));
    delete frame;
}

// Close stops running timers, lets go of the pressed and dragged pointers that refer to the item
// and closes its attached popup. Open starts the timers again, including a fade that had already
// finished.
TEST_F(qzguiitem_state, CloseStopsTimersReleasesThePointerAndClosesTheAttachedPopup)
{
    auto* frame = new StandInFrame;
    auto* item = new TestItem;
    auto* dropDown = new TestItem;
    frame->Add(item);
    dropDown->SetPopup(true);
    item->SetAttachedPopup(dropDown);
    item->Open();
    dropDown->Open();
    qzguitimer* periodic = item->AddTimer(qzguitimer::kPeriodic, 0.5, 37, 0.0, -1);
    // A fade of one second that starts at time 0, so the tick at 2.0 is past its end: the timer
    // stops itself and the opacity is 0.
    qzguitimer* fade = item->AddTimer(qzguitimer::kFadeOut, 0.0, 0, 1.0, -1);
    qzgui_Time = 2.0;
    item->TickTimers(2.0);
    EXPECT_FALSE(fade->IsActive());
    EXPECT_EQ(item->GetOpacity(), 0.0f);
    qzgui_Pressed = item;
    qzgui_Dragged = item;

    item->Close();
    EXPECT_FALSE(periodic->IsActive());
    EXPECT_EQ(qzgui_Pressed, nullptr);
    EXPECT_EQ(qzgui_Dragged, nullptr);
    EXPECT_FALSE(dropDown->IsShown());
    EXPECT_TRUE(qzgui_Popups.IsEmpty());

    // Opening again restarts the finished fade from full opacity at the current time.
    qzgui_Time = 5.0;
    item->Open();
    EXPECT_EQ(item->GetOpacity(), 1.0f);
    EXPECT_TRUE(fade->IsActive());
    EXPECT_EQ(fade->GetStart(), 5.0);
    EXPECT_TRUE(periodic->IsActive());
    item->TickTimers(5.25);
    // A quarter of a second into a one-second fade that began at 5.0 leaves 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(item->GetOpacity(), 0.75f);
    delete frame;
    // Attaching the popup did not make it a child of the item, so it is deleted separately.
    delete dropDown;
}

TEST_F(qzguiitem_state, ShowMakesOpaqueRestartsOnlyTheItemsOwnTimersAndSetsShown)
{
    TestItem item;
    TestItem other;
    qzguitimer* own = item.AddTimer(qzguitimer::kPeriodic, 0.5, 37, 0.0, -1);
    // Stored with the item but aimed at the other one and started at 1.0. Show must pass over it,
    // so it stays stopped and keeps that start.
    qzguitimer* foreign = item.AddTimer(new qzguitimer(&other, qzguitimer::kPeriodic, 0.5, 37, 0.0, -1, 1.0));
    own->Stop();
    foreign->Stop();
    // Below 1, so that the full opacity after Show is a visible change.
    item.SetAlpha(0.25f);
    qzgui_Time = 3.0;

    item.Show();
    EXPECT_TRUE(item.IsShown());
    EXPECT_EQ(item.GetOpacity(), 1.0f);
    EXPECT_TRUE(own->IsActive());
    EXPECT_EQ(own->GetStart(), 3.0);
    EXPECT_FALSE(foreign->IsActive());
    EXPECT_EQ(foreign->GetStart(), 1.0);
}

// Axis 0 adds the left and right margins, axis 1 the top and bottom ones; four different values
// would reveal a mix-up.
TEST(qzguiitem, OuterSizeAddsTheLayoutMarginsOfItsAxisAndSizingBothSetsBothModes)
{
    TestItem item;
    item.SetSize(10, 20);
    item.SetLayoutMargin({1, 2, 3, 4});
    EXPECT_EQ(item.GetOuterSize(0), 10 + 1 + 2);
    EXPECT_EQ(item.GetOuterSize(1), 20 + 3 + 4);
    item.SetSizingBoth(5);
    EXPECT_EQ(item.GetSizing(0), 5);
    EXPECT_EQ(item.GetSizing(1), 5);
}

TEST(qzguiitem, OnlyTextItemsWantTextInput)
{
    TestItem item;
    qzguiframe frame;
    std::unique_ptr<qzguitext> label(qzguitext::ConstructLabel(qzstring(), 0, {0.0f, 0.0f, 0.0f, 1.0f}, 0));
    EXPECT_EQ(item.WantsTextInput(), 0);
    EXPECT_EQ(frame.WantsTextInput(), 0);
    EXPECT_EQ(label->WantsTextInput(), 1);
}

// The destructor takes the item out of the global lists and sets the plain pointers to null, but
// the focus goes to the root. This keeps later input from following a pointer to a deleted item.
TEST_F(qzguiitem_state, DeletingAnItemLeavesNoPointerToItInTheGuiState)
{
    TestItem root;
    qzgui_Root = &root;
    auto* item = new TestItem;
    item->SetPopup(true);
    item->Open();
    qzgui_Focus = item;
    qzgui_ModalWindows.PushBack(item);
    // A second entry shows that only the deleted item is removed and the list is not simply
    // emptied.
    qzgui_ModalWindows.PushBack(&root);
    qzgui_ExclusiveWindows.PushBack(item);
    qzgui_KeyTarget = item;
    qzgui_Pressed = item;
    ASSERT_EQ(Entries(qzgui_Popups), (std::vector<qzguiitem*>{item}));
    delete item;
    EXPECT_EQ(qzgui_Focus, &root);
    EXPECT_TRUE(qzgui_Popups.IsEmpty());
    EXPECT_EQ(Entries(qzgui_ModalWindows), (std::vector<qzguiitem*>{&root}));
    EXPECT_TRUE(qzgui_ExclusiveWindows.IsEmpty());
    EXPECT_EQ(qzgui_KeyTarget, nullptr);
    EXPECT_EQ(qzgui_Pressed, nullptr);

    // A child deleted with its parent lets go too.
    auto* frame = new StandInFrame;
    auto* child = new TestItem;
    frame->Add(child);
    qzgui_KeyTarget = child;
    qzgui_Focus = child;
    // Deletes the child through its parent, and the child's own cleanup must run all the same: the
    // key target becomes null and the focus returns to the root.
    delete frame;
    EXPECT_EQ(qzgui_KeyTarget, nullptr);
    EXPECT_EQ(qzgui_Focus, &root);
}

// The front is the start of each list. A move is carried out separately in each list that holds
// the item, and the other lists stay as they are. PlaceAfter also needs the other item to be in
// the same list.
TEST(qzguiitem, ZOrderMovesInEveryParentListThatHoldsTheItem)
{
    auto* frame = new StandInFrame;
    TestItem* items[4];
    for (TestItem*& item : items)
    {
        item = new TestItem;
        frame->Add(item);
    }
    TestItem* a = items[0];
    TestItem* b = items[1];
    TestItem* c = items[2];
    TestItem* d = items[3];
    frame->snap.PushBack(b);
    frame->snap.PushBack(d);
    // Now the overlay list lacks c and the snap list holds only b and d, so the four lists react
    // differently to the same call.
    frame->overlay.RemoveAt(frame->overlay.IndexOf(c));
    const auto expectAll = [&](const std::vector<qzguiitem*>& order, const std::vector<qzguiitem*>& overlay,
                               const std::vector<qzguiitem*>& snap)
    {
        EXPECT_EQ(Entries(frame->all), order);
        EXPECT_EQ(Entries(frame->layout), order);
        EXPECT_EQ(Entries(frame->overlay), overlay);
        EXPECT_EQ(Entries(frame->snap), snap);
    };

    c->BringToFront();
    expectAll({c, a, b, d}, {a, b, d}, {b, d});
    d->BringToFront();
    expectAll({d, c, a, b}, {d, a, b}, {d, b});
    d->SendToBack();
    expectAll({c, a, b, d}, {a, b, d}, {b, d});
    // a stood before b: it lands one place further than just behind b.
    a->PlaceAfter(b);
    expectAll({c, b, d, a}, {b, d, a}, {b, d});
    // d stands behind c: it lands just behind it; the overlay list lacks c and stays.
    d->PlaceAfter(c);
    expectAll({c, d, b, a}, {b, d, a}, {b, d});

    TestItem orphan;
    // Without a parent there are no lists to change, and the calls must simply return.
    orphan.BringToFront();
    orphan.SendToBack();
    orphan.PlaceAfter(a);
    delete frame;
}

// The first call hides the item. The second takes the parent's 0.5 instead of the item's earlier
// opacity, and an item without a parent returns to 1.
TEST(qzguiitem, OnBlinkTogglesBetweenHiddenAndTheParentsOpacity)
{
    auto* frame = new StandInFrame;
    auto* item = new TestItem;
    frame->Add(item);
    frame->SetAlpha(0.5f);
    item->OnBlink();
    EXPECT_EQ(item->GetOpacity(), 0.0f);
    item->OnBlink();
    EXPECT_EQ(item->GetOpacity(), 0.5f);
    TestItem loose;
    loose.OnBlink();
    loose.OnBlink();
    EXPECT_EQ(loose.GetOpacity(), 1.0f);
    delete frame;
}

namespace
{
// A 32 × 16 atlas: "sprite" is an 8 × 8 square at (0, 0), opaque but for alpha 100 in its middle 4 × 4; its
// "_inactive" look is the same square at (16, 0).
std::array<uint8_t, 4> SpriteTexel(int32_t x, int32_t y)
{
    // The remainder maps the square at x = 16 onto the one at x = 0: x = 18 gives 2, the first
    // column of the middle part.
    const int32_t cx = x % 16;
    const bool middle = cx >= 2 && cx < 6 && y >= 2 && y < 6;
    return {255, 255, 255, uint8_t(middle ? 100 : 255)};
}

// An item of 8 × 8 at (10, 20), shown, active, skinned and with a clip that contains it, so that
// each test changes only what it is about.
class qzguiitem_skin : public qzguiitem_state
{
protected:
    qzguiitem_skin()
        : skin("testitem", {"sprite"}, 7, -1, -1, {1, 2, 3, 4}, {5, 6, 7, 8}, 220)
        , atlas(32, 16, SpriteTexel)
    {
        // HitTest answers with the root on a miss, so the root must be set before the tests run.
        qzgui_Root = &root;
        // The images must be loaded before ApplySkin, which takes the item's size from them.
        EXPECT_TRUE(
            atlas.Load({atlas.Row("sprite", 0, 0, 0, 0, 8, 8), atlas.Row("sprite_inactive", 0, 0, 16, 0, 8, 8)}));
        item.ApplySkin();
        item.SetPosition(10, 20);
        item.SetClipRect({0, 0, 100, 100});
        item.SetActive(true);
        item.Show();
        item.Update();
    }

    // Members are destroyed in reverse order, so the item goes first, while root, atlas and skin
    // still exist. The base class then resets the globals that still name the root.
    qzguiskin skin;
    qzgui_testatlas atlas;
    TestItem root;
    TestItem item{&skin};
};
} // namespace

TEST_F(qzguiitem_skin, ApplySkinCopiesTheSkinAndTakesTheImageSize)
{
    ASSERT_NE(item.GetBlockStructure(), nullptr);
    EXPECT_EQ(item.GetNaturalWidth(), 8);
    EXPECT_EQ(item.GetNaturalHeight(), 8);
    EXPECT_EQ(item.GetWidth(), 8);
    EXPECT_EQ(item.GetHeight(), 8);
    EXPECT_EQ(item.GetAlphaThreshold(), 220);
    EXPECT_EQ(item.GetPointerShape(), 7);
    EXPECT_EQ(item.GetBaseMargin(), (qzguimargin{1, 2, 3, 4}));
    EXPECT_EQ(item.GetSkinPadding(), (qzguimargin{5, 6, 7, 8}));
    EXPECT_EQ(item.GetPadding(), (qzguimargin{5, 6, 7, 8}));

    // The default skin has no looks: the numbers are copied, the block structure stays.
    TestItem plain;
    plain.ApplySkin();
    EXPECT_EQ(plain.GetBlockStructure(), nullptr);
    EXPECT_EQ(plain.GetAlphaThreshold(), 0);
    EXPECT_EQ(plain.GetNaturalWidth(), 0);
    EXPECT_EQ(plain.GetHeight(), 0);
}

// A point hits if it lies in the clip and either in the resize border or in the item. In mode 0
// the pixel's alpha must also be at least the threshold: at (13, 23), the sprite's middle, 100
// fails against 220 and passes against 100. Mode 2 ignores alpha and mode 1 does not hit at all.
TEST_F(qzguiitem_skin, HitTestByModeClipAndResizeBorder)
{
    struct Case
    {
        const char* what;
        int hitMode;
        int threshold;
        qzguiarea clip;
        // In the order left, right, top, bottom. With 2, 3, 4, 5 the area around the item spans x
        // from 8 to 20 and y from 15 to 31, both ends included.
        qzguimargin border;
        int x, y;
        bool hit;
    };

    const qzguiarea wide{0, 0, 100, 100};
    const Case cases[] = {
        {"opaque rim", 0, 220, wide, {}, 11, 21, true},
        {"alpha 100 below the threshold", 0, 220, wide, {}, 13, 23, false},
        {"alpha 100 at the threshold", 0, 100, wide, {}, 13, 23, true},
        {"outside", 0, 220, wide, {}, 18, 21, false},
        {"mode 1 never", 1, 220, wide, {}, 11, 21, false},
        {"mode 2 whole rectangle", 2, 220, wide, {}, 13, 23, true},
        {"mode 2 outside", 2, 220, wide, {}, 9, 21, false},
        {"clipped away", 0, 220, {0, 0, 11, 100}, {}, 11, 21, false},
        {"clip inclusive", 0, 220, {11, 21, 1, 1}, {}, 11, 21, true},
        {"resize border widens", 0, 220, wide, {2, 3, 4, 5}, 8, 16, true},
        {"past the resize border", 0, 220, wide, {2, 3, 4, 5}, 7, 21, false},
        {"top border", 0, 220, wide, {2, 3, 4, 5}, 12, 31, true},
        {"right border", 0, 220, wide, {2, 3, 4, 5}, 20, 21, true},
        {"past the right border", 0, 220, wide, {2, 3, 4, 5}, 21, 21, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        item.SetHitMode(c.hitMode);
        item.SetAlphaThreshold(c.threshold);
        item.SetClipRect(c.clip);
        item.SetResizeBorder(c.border);
        EXPECT_EQ(item.HitTest(c.x, c.y), c.hit ? &item : &root);
    }
    // Back to settings under which (11, 21) hits, so the miss that follows is due to Hide alone.
    item.SetHitMode(0);
    item.SetClipRect(wide);
    item.SetResizeBorder({});
    item.Hide();
    EXPECT_EQ(item.HitTest(11, 21), &root);

    // Without a block structure only the mouse modes that take the whole rectangle hit inside it.
    TestItem plain;
    plain.Show();
    plain.SetSize(8, 8);
    plain.SetClipRect(wide);
    EXPECT_EQ(plain.HitTest(3, 3), &root);
    plain.SetHitMode(2);
    EXPECT_EQ(plain.HitTest(3, 3), &plain);
}

// Nothing is drawn at an opacity of 0.0009 or with a clip whose width or height is zero or
// negative.
TEST_F(qzguiitem_skin, DrawSkipsInvisibleItemsAndDrawsTheInactiveLook)
{
    qzgui_testdraw draw;
    item.Draw();
    auto draws = draw.Draws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_FALSE(draws[0].vertices.empty());
    EXPECT_EQ(draws[0].vertices[0].position[0], 10.0f);
    EXPECT_EQ(draws[0].vertices[0].position[1], 20.0f);
    EXPECT_EQ(draws[0].vertices[0].attribute4[0], 0.0f);

    // Drops the earlier draws first, so each result holds only what the item draws after the
    // change.
    const auto drawsOf = [&](auto change)
    {
        draw.renderer.draws.clear();
        change();
        item.Draw();
        return draw.Draws();
    };
    EXPECT_TRUE(drawsOf([&] { item.SetAlpha(0.0009f); }).empty());
    EXPECT_EQ(drawsOf([&] { item.SetAlpha(0.5f); }).size(), 1u);
    EXPECT_FLOAT_EQ(draw.Draws()[0].vertices[0].attribute2[3], 0.5f);
    EXPECT_TRUE(drawsOf([&] { item.SetClipRect({0, 0, 0, 100}); }).empty());
    EXPECT_TRUE(drawsOf([&] { item.SetClipRect({0, 0, 100, -1}); }).empty());
    item.SetClipRect({0, 0, 100, 100});

    // Not active: the "_inactive" look at u = 0.5; disabled keeps its own (here the plain one).
    draws = drawsOf([&] { item.SetActive(false); });
    ASSERT_EQ(draws.size(), 1u);
    // The inactive square begins at x = 16 of 32, which is u = 0.5; the plain one begins at u = 0.
    EXPECT_EQ(draws[0].vertices[0].attribute4[0], 0.5f);
    // The item is still inactive here, so u = 0 shows that the disabled state takes precedence
    // over the inactive look.
    draws = drawsOf([&] { item.Disable(); });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices[0].attribute4[0], 0.0f);
}

// The mark needs the global switch, a place on the focus path and a suitable focus mode. The first
// draw lacks the switch; the last has it but uses mode 3.
TEST_F(qzguiitem_skin, FocusMarkOnlyWithShowFocusOnTheFocusPath)
{
    qzgui_testdraw draw;
    item.SetFocusMode(1);
    item.MarkFocusPath(1);
    ASSERT_EQ(item.GetFocusPath(), 1);
    item.Draw();
    EXPECT_EQ(draw.Draws().size(), 1u);
    EXPECT_TRUE(draw.renderer.scissors.empty());

    qzgui_ShowFocus = 1;
    draw.renderer.draws.clear();
    item.Draw();
    const auto draws = draw.Draws();
    // The skin, then the highlight's lines (no "_focus" look), inside the clip grown by 3.
    ASSERT_GT(draws.size(), 1u);
    EXPECT_EQ(draws[1].call, "gl_DrawStreamedLayout1");
    ASSERT_EQ(draw.renderer.scissors.size(), 1u);
    // The clip grows by 3 on each side: x = 0 - 3 and width = 100 + 6. The scissor is switched off
    // again once the mark is drawn.
    EXPECT_EQ(draw.renderer.scissors[0].x, -3);
    EXPECT_EQ(draw.renderer.scissors[0].width, 106);
    EXPECT_EQ(draw.renderer.CountCalls("gl_ScissorDisable"), 1);

    item.SetFocusMode(3);
    draw.renderer.draws.clear();
    item.Draw();
    EXPECT_EQ(draw.Draws().size(), 1u);
}

// The argument names the pass, true for popups and false for the rest, and an item draws only in
// its own pass, with its clip as the scissor rectangle.
TEST_F(qzguiitem_skin, DrawLayerDrawsInThePassOfItsPopupFlagInsideTheClip)
{
    qzgui_testdraw draw;
    item.SetClipRect({5, 6, 70, 80});
    item.DrawLayer(true);
    EXPECT_TRUE(draw.Draws().empty());
    item.DrawLayer(false);
    EXPECT_EQ(draw.Draws().size(), 1u);
    ASSERT_EQ(draw.renderer.scissors.size(), 1u);
    EXPECT_EQ(draw.renderer.scissors[0].x, 5);
    EXPECT_EQ(draw.renderer.scissors[0].height, 80);
    item.SetPopup(true);
    item.DrawLayer(true);
    // The draws are not cleared in between, so 2 means one more than after the pass for ordinary
    // items.
    EXPECT_EQ(draw.Draws().size(), 2u);
}
