/*
 * Drives snapping, confinement, dragging, border resizing and dropping of GUI items and compares
 * the rectangles that result. Rectangles are relative to the parent and y grows upwards, so y is
 * the bottom edge and y + height the top edge. The table tests build a new qztest_gui and new
 * items for each case, and the two Add helpers place an item only after it has opened. Some tests
 * call the item's methods directly, others go through sent events or simulated pointer input. A
 * drag or resize works from the rectangle that StoreDragStart saved, so tests that bypass the
 * pointer call it first.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiitem.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

namespace
{
// Expected rectangles print as x, y, width, height.
struct ItemRect
{
    int x, y, width, height;

    // EXPECT_EQ needs this comparison and the stream operator below: the first decides the
    // outcome, the second makes a failure print numbers instead of raw bytes.
    friend bool operator==(const ItemRect&, const ItemRect&) = default;
};

std::ostream& operator<<(std::ostream& out, const ItemRect& r)
{
    return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

// Copies the parent-relative rectangle, so a value taken before an operation stays as it was while
// the item moves on.
ItemRect ItemRectOf(const qzguiitem& item)
{
    const qzguiarea& r = item.GetRect();
    return {r.x, r.y, r.width, r.height};
}

// Differs from its base in the modal answer alone, so a refusal to snap can be put down to that.
class ModalDragItem : public qztest_guiitem
{
public:
    bool IsModal() const override { return true; }
};

// A shown child of the frame with the given rectangle, snap margin and confine flag. It is placed after it
// opened, so that opening neither snaps nor confines it.
template <class Item = qztest_guiitem>
Item* AddDragChild(qzguiframe& parent, const ItemRect& r, const qzguimargin& snap = {}, bool confined = false)
{
    auto* item = new Item;
    parent.AddFreeChild(item, 0, {});
    // The size is set before opening and the position after it, because opening itself may confine
    // the item, as the test on opening shows with a position set beforehand.
    item->SetHitMode(2);
    item->SetSnapMargin(snap);
    item->SetConfined(confined);
    item->SetSize(r.width, r.height);
    item->Open();
    item->SetPosition(r.x, r.y);
    // Settles the pending position now, so that a position count read later in a test comes from
    // the operation under test.
    item->UpdatePositionIfPending();
    // Events raised while the item was set up are thrown away; otherwise ReceivedEvent could
    // report one that the tested call did not cause.
    item->events.clear();
    return item;
}

// A fixed-size frame of the root whose layout space is (0, 0, width, height).
qzguiframe* AddDragParent(const ItemRect& r, bool confineChildren, const qzguimargin& snap = {})
{
    auto* frame = new qzguiframe;
    // With both sizing modes 0 the frame keeps the width and height given here instead of deriving
    // them from its children.
    frame->SetSizing(0, 0);
    frame->SetSnapMargin(snap);
    qztest_gui::Root().AddFreeChild(frame, 0, {});
    frame->SetHitMode(2);
    frame->SetSize(r.width, r.height);
    frame->SetConfineChildren(confineChildren ? 1 : 0);
    frame->Open();
    frame->SetPosition(r.x, r.y);
    // The frame was moved after opening, so the root lays out again before children are added and
    // pointer positions are compared with it.
    qztest_gui::Root().Relayout();
    return frame;
}

bool ReceivedEvent(const qztest_guiitem& item, int event)
{
    return std::find(item.events.begin(), item.events.end(), event) != item.events.end();
}

// All four distances are equal, so the tests that use it do not depend on the order of the
// margin's members. The reach is exclusive: a gap of 11 is closed, a gap of 12 stays.
constexpr qzguimargin kSnapAll12{12, 12, 12, 12};
} // namespace

// DragMoveBy works from the stored start, then applies snapping and confinement. For the offset
// (100, 156) the start (5, 100) becomes (105, 256); the top edge is then at 296, 4 below the
// parent's 300, so y ends at 260. For (0, -1) the y of 99 is kept, while x = 5 still snaps to 0.
TEST(qzguiitem, DragMoveReturnsToTheStartPlusTheOffsetAndOnlyANonZeroOneMarksAndShows)
{
    struct Case
    {
        int dx, dy;
        ItemRect expected;
        // Follows from the offset and not from the final place: the zero offset changes x from 5
        // to 0 by snapping and still does not count as a move.
        bool moved;
    };

    // Drag start (5, 100) in a confining 400 × 300 parent; the item had wandered to (200, 200) meanwhile.
    const Case cases[] = {
        {0, 0, {0, 100, 50, 40}, false},      // back to the start, which lies 5 from the left edge: snapped onto it
        {40, 0, {45, 100, 50, 40}, true},     // nothing within reach
        {-20, 30, {0, 130, 50, 40}, true},    // off the left edge: confined back onto it
        {100, 156, {105, 260, 50, 40}, true}, // top edge 4 from the parent's top: snapped onto it
        {0, -1, {0, 99, 50, 40}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.dx << ", " << c.dy);
        qztest_gui gui;
        qzguiframe* parent = AddDragParent({100, 100, 400, 300}, true);
        auto* item = AddDragChild(*parent, {5, 100, 50, 40}, kSnapAll12, true);
        item->StoreDragStart();
        // Moves the item away from its stored start. Offsets added to the current position instead
        // would give results near (200, 200) and miss the expected rectangles.
        item->SetPosition(200, 200);
        // A see-through item tells the two outcomes apart: a real move brings the opacity back to
        // 1, a zero offset leaves it at 0.25.
        item->SetAlpha(0.25f);
        item->DragMoveBy(c.dx, c.dy);
        EXPECT_EQ(ItemRectOf(*item), c.expected);
        EXPECT_EQ(item->GetMoved(), c.moved ? 1 : 0);
        EXPECT_EQ(ReceivedEvent(*item, 61), c.moved);
        EXPECT_EQ(item->GetOpacity(), c.moved ? 1.0f : 0.25f);
    }
}

// The offset is (30, -20) throughout, so x = 130 or y = 80 shows which axis took part. Mode 4
// follows both axes, 5 only x and 6 only y, while 0 to 3 leave the item in place.
TEST(qzguiitem, DragMovesFollowTheDragModeAxes)
{
    const int modes[] = {0, 1, 2, 3, 4, 5, 6};
    // Indexed by the drag mode itself, so the entries must stay in the order 0 to 6.
    const ItemRect expected[] = {{100, 100, 50, 40}, {100, 100, 50, 40}, {100, 100, 50, 40}, {100, 100, 50, 40},
                                 {130, 80, 50, 40},  {130, 100, 50, 40}, {100, 80, 50, 40}};
    for (int mode : modes)
    {
        SCOPED_TRACE(mode);
        qztest_gui gui;
        qztest_guiitem* item = qztest_gui::AddItem(100, 100, 50, 40, mode);
        item->StoreDragStart();
        // The handler of event 23 takes the drag distance from these two globals, not from the
        // event's parameter, so they must be set before the event is sent.
        qzgui_DragOffsetX = 30;
        qzgui_DragOffsetY = -20;
        item->SendEvent(23, nullptr);
        EXPECT_EQ(ItemRectOf(*item), expected[mode]);
        EXPECT_EQ(item->GetMoved(), mode >= 4 ? 1 : 0);
    }
}

// On each axis abutting is tried before aligning, and the parent's edges come after the siblings.
// An item 10 wide at x = 100 next to a sibling at 108 goes to 98, where the edges touch, and not
// to 108, where the left edges would line up. With the parent's edge last, an item at 8 is first
// pulled to 10 by a sibling at 60 and then to 0.
TEST(qzguiitem, SnapsAbuttingBeforeAligningAndToTheParentsEdgesLast)
{
    struct Case
    {
        const char* what;
        ItemRect item;
        // The order matters, since each sibling starts from the position the one before it left.
        // With siblings at 158 and 165 the right edge goes from 150 to 158 and then, with 7 to go,
        // to 165. Taken the other way round, the gap of 15 would be out of reach and x would end
        // at 108.
        std::vector<ItemRect> siblings;
        ItemRect expected;
    };

    // The root's layout space is 1280 × 1024; every item has snap distances of 12.
    const Case cases[] = {
        {"right edge onto a sibling 8 away", {100, 100, 50, 40}, {{158, 100, 60, 40}}, {108, 100, 50, 40}},
        {"a gap of 12 stays", {100, 100, 50, 40}, {{162, 100, 60, 40}}, {100, 100, 50, 40}},
        {"left edge onto the sibling's right", {100, 100, 50, 40}, {{30, 100, 60, 40}}, {90, 100, 50, 40}},
        {"abutting wins over aligning", {100, 100, 10, 40}, {{108, 100, 60, 40}}, {98, 100, 10, 40}},
        {"right-onto-left before left-onto-right", {100, 100, 10, 40}, {{106, 100, 4, 40}}, {96, 100, 10, 40}},
        {"left edges aligned, the top abutting", {100, 100, 50, 40}, {{95, 150, 20, 40}}, {95, 110, 50, 40}},
        {"bottom-onto-top before top-onto-bottom", {100, 100, 40, 10}, {{100, 106, 40, 4}}, {100, 110, 40, 10}},
        {"top edge onto the sibling's bottom", {100, 100, 40, 10}, {{100, 115, 40, 60}}, {100, 105, 40, 10}},
        {"too far apart vertically to pull", {100, 100, 50, 40}, {{158, 153, 60, 40}}, {100, 100, 50, 40}},
        {"the next sibling sees the new position",
         {100, 100, 50, 40},
         {{158, 100, 60, 40}, {165, 100, 60, 40}},
         {115, 100, 50, 40}},
        {"x = 11 goes onto the parent's left edge", {11, 500, 50, 40}, {}, {0, 500, 50, 40}},
        {"x = 12 stays", {12, 500, 50, 40}, {}, {12, 500, 50, 40}},
        {"11 from the right edge", {1219, 500, 50, 40}, {}, {1230, 500, 50, 40}},
        {"11 from the top edge", {500, 973, 50, 40}, {}, {500, 984, 50, 40}},
        {"y = -11 comes up onto the bottom edge", {500, -11, 50, 40}, {}, {500, 0, 50, 40}},
        {"the parent's edge decides over a sibling", {8, 100, 50, 40}, {{60, 100, 50, 40}}, {0, 100, 50, 40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qztest_gui gui;
        qzguiframe& root = qztest_gui::Root();
        for (const ItemRect& s : c.siblings)
        {
            AddDragChild(root, s, kSnapAll12);
        }
        // Added after its siblings, so they are already in place when SnapToSiblings runs.
        auto* item = AddDragChild(root, c.item, kSnapAll12);
        item->SnapToSiblings();
        EXPECT_EQ(ItemRectOf(*item), c.expected);
    }
}

// The plain and the modal item stand 11 from the parent's left edge, within a reach of 12, so any
// snapping would show. The plain one lacks the margin, the modal one has it but is modal, and the
// orphan has margin and confine flag but no parent to measure against.
TEST(qzguiitem, ItemsWithoutParentSnapMarginOrThatAreModalDoNotSnap)
{
    qztest_gui gui;
    qzguiframe& root = qztest_gui::Root();
    AddDragChild(root, {62, 100, 50, 40}, kSnapAll12);
    qztest_guiitem* plain = AddDragChild(root, {11, 100, 50, 40});
    ModalDragItem* modal = AddDragChild<ModalDragItem>(root, {11, 200, 50, 40}, kSnapAll12);
    // Lives on the stack and is declared after the GUI, so it is destroyed before the GUI is.
    qztest_guiitem orphan;
    orphan.SetSnapMargin(kSnapAll12);
    orphan.SetConfined(true);
    orphan.SetSize(50, 40);
    orphan.SetPosition(11, 11);
    for (qzguiitem* item : std::initializer_list<qzguiitem*>{plain, modal, &orphan})
    {
        const ItemRect before = ItemRectOf(*item);
        item->SnapToSiblings();
        item->KeepInsideParent();
        item->KeepDraggedVisible();
        EXPECT_EQ(ItemRectOf(*item), before);
    }
    // Dragging itself does not need a parent: 11 - 5000 = -4989 on both axes, with nothing to stop
    // it.
    orphan.StoreDragStart();
    orphan.DragMoveBy(-5000, -5000);
    EXPECT_EQ(ItemRectOf(orphan), (ItemRect{-4989, -4989, 50, 40}));
}

// KeepInsideParent needs both the parent's flag and the item's; KeepDraggedVisible acts on the
// item's flag even if the parent does not confine. Its limits are 24 units: a far right item ends
// at x = 400 - 24 = 376, and one far down at y = 24 - 40 = -16, so that its top 24 stay in view.
// On the left the limit holds for the left edge, which returns to x = 24.
TEST(qzguiitem, ConfinementKeepsItemsInsideOrVisibleInTheirParent)
{
    enum Operation
    {
        kInside,
        kVisible,
        kDrag
    };

    struct Case
    {
        const char* what;
        bool confining; // the parent's confine-children flag
        bool confined;  // the item's confine flag
        // KeepInsideParent also pulls in an item that is inside but close: with a distance of 12,
        // x = 340 leaves a gap of 10 on the right and becomes 350. Without a margin, x = 10 stays.
        qzguimargin snap;
        ItemRect item;
        Operation operation;
        ItemRect expected;
    };

    // The parent's layout space is 400 × 300.
    const Case cases[] = {
        {"10 from the left edge with snap distance 12",
         true,
         true,
         kSnapAll12,
         {10, 100, 50, 40},
         kInside,
         {0, 100, 50, 40}},
        {"10 from the left edge without a snap margin", true, true, {}, {10, 100, 50, 40}, kInside, {10, 100, 50, 40}},
        {"10 from the right edge", true, true, kSnapAll12, {340, 100, 50, 40}, kInside, {350, 100, 50, 40}},
        {"10 from the top edge", true, true, kSnapAll12, {100, 250, 50, 40}, kInside, {100, 260, 50, 40}},
        {"below the bottom edge", true, true, {}, {100, -30, 50, 40}, kInside, {100, 0, 50, 40}},
        {"larger than the parent shrinks onto it", true, true, {}, {-20, -20, 500, 400}, kInside, {0, 0, 400, 300}},
        {"a parent that does not confine", false, true, {}, {-20, 100, 50, 40}, kInside, {-20, 100, 50, 40}},
        {"an item that is not confined", true, false, {}, {-20, 100, 50, 40}, kInside, {-20, 100, 50, 40}},
        {"far right keeps 24 inside", false, true, {}, {1000, 100, 50, 40}, kVisible, {376, 100, 50, 40}},
        {"far left comes back whole", false, true, {}, {-1000, 100, 50, 40}, kVisible, {24, 100, 50, 40}},
        {"far up keeps 24 inside", false, true, {}, {100, 1000, 50, 40}, kVisible, {100, 276, 50, 40}},
        {"far down keeps 24 inside", false, true, {}, {100, -1000, 50, 40}, kVisible, {100, -16, 50, 40}},
        {"not confined is left alone", false, false, {}, {1000, 100, 50, 40}, kVisible, {1000, 100, 50, 40}},
        {"a drag far right", false, true, {}, {100, 100, 50, 40}, kDrag, {376, 100, 50, 40}},
        {"a drag far right in a confining parent",
         true,
         true,
         kSnapAll12,
         {100, 100, 50, 40},
         kDrag,
         {350, 100, 50, 40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qztest_gui gui;
        qzguiframe* parent = AddDragParent({100, 100, 400, 300}, c.confining);
        auto* item = AddDragChild(*parent, c.item, c.snap, c.confined);
        switch (c.operation)
        {
        case kInside:
            item->KeepInsideParent();
            break;
        case kVisible:
            item->KeepDraggedVisible();
            break;
        case kDrag:
            item->StoreDragStart();
            // The same 5000 to the right ends at 376 in a parent that does not confine and at 400
            // - 50 = 350 in one that does, so the stricter rule has the last word.
            item->DragMoveBy(5000, 0);
            break;
        }
        EXPECT_EQ(ItemRectOf(*item), c.expected);
    }
}

// Confinement is applied again when an item opens and when the screen rectangle changes, provided
// that the root confines its children. On 1280 × 1024 an item of 50 × 40 can reach (1230, 984) at
// most; on 800 × 600 one of 200 × 150 can reach (600, 450).
TEST(qzguiitem, OpeningAndTheScreenRectKeepConfinedChildrenInside)
{
    qztest_gui gui;
    qzguiframe& root = qztest_gui::Root();
    root.SetConfineChildren(1);
    auto* opened = new qztest_guiitem;
    root.AddFreeChild(opened, 0, {});
    opened->SetConfined(true);
    opened->SetSize(50, 40);
    // Set before Open on purpose, unlike in AddDragChild: opening has to find the item partly
    // outside.
    opened->SetPosition(1260, 1000);
    opened->Open();
    EXPECT_EQ(ItemRectOf(*opened), (ItemRect{1230, 984, 50, 40}));

    auto* window = AddDragChild(root, {1000, 800, 200, 150}, {}, true);
    qzgui_SetScreenRect(0, 0, 800, 600);
    EXPECT_EQ(ItemRectOf(*window), (ItemRect{600, 450, 200, 150}));
    // The window keeps its own confine flag. Turning off the root's flag alone is enough to leave
    // it at (1000, 800) on a screen of 640 × 480.
    root.SetConfineChildren(0);
    window->SetPosition(1000, 800);
    qzgui_SetScreenRect(0, 0, 640, 480);
    EXPECT_EQ(ItemRectOf(*window), (ItemRect{1000, 800, 200, 150}));
}

// A border of 4 forms a band that reaches 4 to either side of the edge, and each corner zone runs
// twice that, 8, along the edge. On the left border y = 106 lies below 100 + 8 and also resizes
// the bottom, while y = 108 does not; at the top, y = 193 lies above 200 - 8.
TEST(qzguiitem, BorderZonesGiveTheResizeDirections)
{
    struct Case
    {
        ItemRect item;
        int x, y;
        // -1 stands for the left or bottom edge, 1 for the right or top edge and 0 for an axis
        // that is not resized.
        int dirX, dirY;
    };

    // Borders of 4 on every side; the item lies in the root, so local and screen points agree.
    const Case cases[] = {
        {{100, 100, 200, 100}, 98, 150, -1, 0},   // left border
        {{100, 100, 200, 100}, 98, 106, -1, -1},  // the bottom corner zone reaches 8 inside
        {{100, 100, 200, 100}, 98, 108, -1, 0},   // but not 8 and more
        {{100, 100, 200, 100}, 98, 193, -1, 1},   // and the top one too
        {{100, 100, 200, 100}, 107, 103, -1, -1}, // bottom border, left corner zone
        {{100, 100, 200, 100}, 108, 103, 0, -1},
        {{100, 100, 200, 100}, 150, 150, 0, 0}, // inside: no hit
        {{100, 100, 200, 100}, 96, 150, 0, 0},  // the outer bound is excluded
        {{100, 100, 200, 100}, 303, 150, 1, 0},
        {{100, 100, 200, 100}, 150, 197, 0, 1},
        {{100, 100, 200, 100}, 295, 202, 1, 1},
        {{100, 100, 200, 100}, 303, 97, 1, -1}, // outside both edges near the corner
        {{100, 100, 6, 6}, 103, 103, 1, 1},     // overlapping zones on a small item: the right and the top win
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        qztest_gui gui;
        qztest_guiitem* item = qztest_gui::AddItem(c.item.x, c.item.y, c.item.width, c.item.height);
        item->SetResizeBorder({4, 4, 4, 4});
        // HitResizeBorder takes no point: it reads the pointer from these globals and leaves its
        // answer in the two direction globals.
        qzgui_MouseX = c.x;
        qzgui_MouseY = c.y;
        EXPECT_EQ(item->HitResizeBorder(), c.dirX != 0 || c.dirY != 0);
        EXPECT_EQ(qzgui_ResizeDirX, c.dirX);
        EXPECT_EQ(qzgui_ResizeDirY, c.dirY);
    }
}

// The search climbs from the hovered item to the window whose border lies under the pointer and
// makes that window the hovered object. A popup in between ends the climb, so the hover stays on
// the inner item and the call returns false.
TEST(qzguiitem, TheResizeTargetIsTheNearestAncestorWithABorderButNotPastAPopup)
{
    for (bool popup : {false, true})
    {
        SCOPED_TRACE(popup);
        qztest_gui gui;
        qzguiframe* window = AddDragParent({100, 100, 200, 100}, false);
        window->SetResizeBorder({4, 4, 4, 4});
        qzguiframe* panel = new qzguiframe;
        // The panel is as large as the window and has no border of its own, so a hit can come only
        // from the window behind it.
        window->AddFreeChild(panel, 0, {});
        panel->SetPopup(popup);
        panel->SetSize(200, 100);
        panel->Open();
        qztest_gui::Root().Relayout();
        auto* inner = AddDragChild(*panel, {0, 0, 20, 20});
        qzgui_MouseX = 101;
        qzgui_MouseY = 150;
        qzgui_Hover = inner;
        EXPECT_EQ(inner->FindResizeTarget(), !popup);
        // The cast gives both branches of the conditional one pointer type.
        EXPECT_EQ(qzgui_Hover, popup ? static_cast<qzguiobject*>(inner) : window);
        // x = 200 is the middle of the window, far from its borders, so a failed search must leave
        // the hover as it was, with or without the popup.
        qzgui_MouseX = 200;
        qzgui_Hover = inner;
        EXPECT_FALSE(inner->FindResizeTarget());
        EXPECT_EQ(qzgui_Hover, inner);
    }
}

// The edge opposite the dragged one stays put even when a limit takes effect: moving the left
// border by 100 asks for a width of 100, gets the minimum of 150, and x becomes 300 - 150 = 150.
// An axis sized by aspect grows around its middle: height 110 at 2:1 gives width 220, so x goes
// from 100 to 90. The upper limit is the parent's size, not the room left beside the item.
TEST(qzguiitem, ResizeDragsMoveTheDraggedEdgeWithinTheParentAndTheMinimum)
{
    struct Case
    {
        const char* what;
        int dirX, dirY;
        int dx, dy;
        int sizingX, sizingY;
        int naturalW, naturalH;
        ItemRect expected;
    };

    // 200 × 100 at (100, 100) in a 400 × 300 parent, with a minimum of 150 × 80.
    const Case cases[] = {
        {"left border out", -1, 0, -10, 0, 0, 0, 1, 1, {90, 100, 210, 100}},
        {"right border out", 1, 0, 10, 0, 0, 0, 1, 1, {100, 100, 210, 100}},
        {"bottom border out", 0, -1, 0, -10, 0, 0, 1, 1, {100, 90, 200, 110}},
        {"top border out", 0, 1, 0, 10, 0, 0, 1, 1, {100, 100, 200, 110}},
        {"lower-left corner", -1, -1, -10, -10, 0, 0, 1, 1, {90, 90, 210, 110}},
        {"the other axis' offset is ignored", 1, 0, 10, 30, 0, 0, 1, 1, {100, 100, 210, 100}},
        {"aspect width by the top border", 0, 1, 0, 10, 5, 0, 2, 1, {90, 100, 220, 110}},
        {"aspect height by the right border", 1, 0, 20, 0, 0, 5, 2, 1, {100, 95, 220, 110}},
        {"natural height 0 skips the aspect term", 0, 1, 0, 10, 5, 0, 2, 0, {100, 100, 200, 110}},
        {"no larger than the parent", 1, 1, 500, 500, 0, 0, 1, 1, {100, 100, 400, 300}},
        {"no smaller than the minimum", -1, 0, 100, 0, 0, 0, 1, 1, {150, 100, 150, 100}},
        {"bottom border up past the minimum", 0, -1, 0, 50, 0, 0, 1, 1, {100, 120, 200, 80}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qztest_gui gui;
        qzguiframe* parent = AddDragParent({100, 100, 400, 300}, false);
        auto* item = AddDragChild(*parent, {100, 100, 200, 100});
        item->SetSizing(c.sizingX, c.sizingY);
        item->SetMinSize(150, 80);
        item->SetNaturalSize(c.naturalW, c.naturalH);
        // Set again because the sizing modes have changed. The 2:1 cases use a size that already
        // fits that ratio, so the drag starts from 200 × 100 in all cases.
        item->SetSize(200, 100);
        item->UpdatePositionIfPending();
        // Must follow the final SetSize, since resizing starts from the rectangle saved here.
        item->StoreDragStart();
        qzgui_ResizeDirX = c.dirX;
        qzgui_ResizeDirY = c.dirY;
        qzgui_DragOffsetX = c.dx;
        qzgui_DragOffsetY = c.dy;
        // Event 29 gets direction and offset through the globals above; its parameter is not
        // needed.
        item->SendEvent(29, nullptr);
        EXPECT_EQ(ItemRectOf(*item), c.expected);
        EXPECT_EQ(item->GetMoved(), 1);
        EXPECT_EQ(item->GetPositionCount(), 1);
    }
}

TEST(qzguiitem, AResizeWithoutOffsetLeavesTheItemUnmoved)
{
    qztest_gui gui;
    qztest_guiitem* item = qztest_gui::AddItem(100, 100, 200, 100);
    item->StoreDragStart();
    qzgui_ResizeDirX = -1;
    qzgui_ResizeDirY = 0;
    // A direction is set but the offset is zero, so neither the rectangle nor the moved flag may
    // change.
    item->OnResizeDrag(0, 0);
    EXPECT_EQ(ItemRectOf(*item), (ItemRect{100, 100, 200, 100}));
    EXPECT_EQ(item->GetMoved(), 0);
}

// Right is corrected before left and bottom before top, and each correction counts. A width of
// 1400 at x = -50 first goes to 1280 - 1400 = -120 and then to 0, which makes two. A height of
// 1100 at y = 0 passes the bottom check and goes to 1024 - 1100 = -76, which makes one. Inside a
// parent at x = 200, x = -250 is -50 on the screen, so it becomes -200.
TEST(qzguiitem, KeepOnScreenCountsTheEdgesItCorrected)
{
    struct Case
    {
        const char* what;
        ItemRect parent; // empty: the item is the root's
        ItemRect item;
        int corrected;
        ItemRect expected;
    };

    const Case cases[] = {
        {"on the screen", {}, {100, 100, 200, 100}, 0, {100, 100, 200, 100}},
        {"touching every edge", {}, {0, 0, 1280, 1024}, 0, {0, 0, 1280, 1024}},
        {"off the right", {}, {1100, 100, 200, 100}, 1, {1080, 100, 200, 100}},
        {"off the left", {}, {-30, 100, 200, 100}, 1, {0, 100, 200, 100}},
        {"off the bottom and the top", {}, {100, -30, 200, 100}, 1, {100, 0, 200, 100}},
        {"off the top", {}, {100, 1000, 200, 100}, 1, {100, 924, 200, 100}},
        {"off the right and the top", {}, {1100, 1000, 200, 100}, 2, {1080, 924, 200, 100}},
        {"wider than the screen ends on its left edge", {}, {-50, 100, 1400, 100}, 2, {0, 100, 1400, 100}},
        {"taller than the screen ends on its top edge", {}, {100, 0, 200, 1100}, 1, {100, -76, 200, 1100}},
        {"inside a parent, by the absolute position", {200, 300, 400, 300}, {-250, 0, 100, 50}, 1, {-200, 0, 100, 50}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qztest_gui gui;
        qzguiframe* parent = &qztest_gui::Root();
        // A width of 0 marks a case without a frame of its own; such items hang directly below the
        // root.
        if (c.parent.width != 0)
        {
            parent = AddDragParent(c.parent, false);
        }
        auto* item = AddDragChild(*parent, c.item);
        EXPECT_EQ(item->KeepOnScreen(), c.corrected);
        EXPECT_EQ(ItemRectOf(*item), c.expected);
        EXPECT_EQ(item->GetPositionCount(), 0); // the caller invalidates
    }
}

// The press at (150, 350) grips the frame 50 right of and 50 above its corner, and the frame keeps
// that distance until it snaps. At (245, 360) it would stand at (195, 310), with its right edge at
// 395 and the sibling's left edge at 400, so it settles at (200, 300).
TEST(qzguiitem, APointerDragMovesAndSnapsAFrameAndDropsOnWhatLiesBelow)
{
    qztest_gui gui;
    qzguiframe& root = qztest_gui::Root();
    AddDragChild(root, {400, 300, 100, 100}, kSnapAll12);
    qzguiframe* frame = AddDragParent({100, 300, 200, 100}, false, kSnapAll12);
    frame->SetDragMode(4);

    qztest_gui::Move(150, 350);
    qzgui_MouseInput(kGuiMouseLeftDown, 150, 350, 0, 0);
    for (int x = 160; x <= 200; x += 40)
    {
        qztest_gui::Move(x, 370);
        root.Update();
        EXPECT_EQ(ItemRectOf(*frame), (ItemRect{x - 50, 320, 200, 100}));
    }
    // 5 short of the sibling's left edge and 10 above its bottom edge: abutting on x, aligning on y.
    qztest_gui::Move(245, 360);
    root.Update();
    EXPECT_EQ(ItemRectOf(*frame), (ItemRect{200, 300, 200, 100}));
    EXPECT_EQ(frame->GetMoved(), 1);
    qzgui_MouseInput(kGuiMouseLeftUp, 245, 360, 0, 0);
    EXPECT_EQ(qzgui_Dragged, nullptr);
    // Releasing at the last pointer position ends the drag without moving the frame from its
    // snapped place.
    EXPECT_EQ(ItemRectOf(*frame), (ItemRect{200, 300, 200, 100}));
}

// A drop goes to the item under the pointer, or to the root if there is none, and the parameter is
// the dragged item. The mouse flags choose between event 27 and event 28.
TEST(qzguiitem, ADropOverEmptySpaceReachesTheRootWithControlAs28)
{
    struct Case
    {
        int flags;
        int event;
    };

    // The root hears drops through a binding on its event; items underneath hear them through their handlers.
    const Case cases[] = {{0, 27}, {0x400, 28}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.event);
        qztest_gui gui;
        // Drag mode 2 lets the item be dragged without moving it, so the second press at (120,
        // 120) finds it again.
        qztest_guiitem* dragged = qztest_gui::AddItem(100, 100, 40, 40, 2);
        qztest_guiitem* target = qztest_gui::AddItem(300, 100, 40, 40);
        std::vector<std::pair<int, void*>> drops;
        auto* binding = new qzguiaction(c.event, nullptr, 0, nullptr);
        binding->SetCallbackC([&](qzguiaction*, void* p) { drops.emplace_back(c.event, p); });
        qztest_gui::Root().AddAction(binding);
        qztest_gui::Move(120, 120);
        qzgui_MouseInput(kGuiMouseLeftDown, 120, 120, 0, 0);
        qztest_gui::Move(600, 600);
        qzgui_MouseInput(kGuiMouseLeftUp, 600, 600, 0, c.flags);
        EXPECT_EQ(drops, (std::vector<std::pair<int, void*>>{{c.event, dragged}}));

        qzgui_MouseInput(kGuiMouseLeftDown, 120, 120, 0, 0);
        qztest_gui::Move(320, 120);
        qzgui_MouseInput(kGuiMouseLeftUp, 320, 120, 0, c.flags);
        EXPECT_TRUE(ReceivedEvent(*target, c.event));
        // Still one entry: the drop that the target received did not go on to the root's binding.
        EXPECT_EQ(drops.size(), 1u);
    }
}

// Runs the whole path from pointer shape over press and move to release. Shape 1 belongs to the
// left and right borders, 2 to top and bottom, 3 to the lower-left corner and 4 to the lower-right
// one. Offsets on an axis that is not resized are dropped: (10, 5) on the right border changes
// only the width.
TEST(qzguiitem, APressOnABorderResizesTheFrameAndThePointerShowsTheBorder)
{
    struct Case
    {
        int x, y;  // the press
        int shape; // the pointer shape over it
        int dx, dy;
        ItemRect expected;
    };

    // A 200 × 100 frame at (300, 300) with borders of 4.
    const Case cases[] = {
        {299, 350, 1, -10, 0, {290, 300, 210, 100}},   // left border
        {502, 350, 1, 10, 5, {300, 300, 210, 100}},    // right border
        {400, 398, 2, 3, 20, {300, 300, 200, 120}},    // top border
        {400, 301, 2, 0, -15, {300, 285, 200, 115}},   // bottom border
        {299, 305, 3, -10, -10, {290, 290, 210, 110}}, // lower-left corner, by the doubled bottom zone
        {501, 301, 4, 10, -10, {300, 290, 210, 110}},  // lower-right corner
        {400, 350, 0, 10, 10, {300, 300, 200, 100}},   // the middle: a press, no resize
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        qztest_gui gui;
        qzguiframe* frame = AddDragParent({300, 300, 200, 100}, false);
        frame->SetResizeBorder({4, 4, 4, 4});
        qztest_gui::Move(c.x, c.y);
        EXPECT_EQ(qzgui_Hover, frame);
        EXPECT_EQ(qzgui_PointerShape, c.shape);
        qzgui_MouseInput(kGuiMouseLeftDown, c.x, c.y, 0, 0);
        // The target is set by the press and held only until the release, so a press in the middle
        // must leave it null.
        EXPECT_EQ(qzgui_ResizeTarget, c.shape != 0 ? frame : nullptr);
        qztest_gui::Move(c.x + c.dx, c.y + c.dy);
        qzgui_MouseInput(kGuiMouseLeftUp, c.x + c.dx, c.y + c.dy, 0, 0);
        EXPECT_EQ(ItemRectOf(*frame), c.expected);
        EXPECT_EQ(qzgui_ResizeTarget, nullptr);
    }
}

// Offsets at the ends of int, where a plain sum or difference of 32-bit values would leave the
// range: 200 minus the smallest int, for example, is above the largest one. The results must equal
// those of any other offset beyond the limits.
TEST(qzguiitem, HugeOffsetsNeitherOverflowNorLoseAConfinedItem)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    qztest_gui gui;
    qzguiframe* parent = AddDragParent({100, 100, 400, 300}, false);
    auto* moved = AddDragChild(*parent, {100, 100, 50, 40}, {}, true);
    moved->StoreDragStart();
    moved->DragMoveBy(1000000000, -1000000000);
    EXPECT_EQ(ItemRectOf(*moved), (ItemRect{376, -16, 50, 40}));

    auto* resized = AddDragChild(*parent, {100, 100, 200, 100});
    resized->StoreDragStart();
    qzgui_ResizeDirX = -1;
    qzgui_ResizeDirY = -1;
    // Both sizes stop at the parent's 400 × 300 while the right edge stays at 300 and the top edge
    // at 200, so x = 300 - 400 and y = 200 - 300.
    resized->OnResizeDrag(kMin, kMin);
    EXPECT_EQ(ItemRectOf(*resized), (ItemRect{-100, -100, 400, 300}));
    // Shrunk past nothing: the minimum of 0, the top edge where it was.
    qzgui_ResizeDirX = 1;
    // Starts again from the stored 200 × 100 at (100, 100), not from the result above. The
    // vertical direction is still -1, so the height shrinks to 0 against the top edge at 200.
    resized->OnResizeDrag(kMin, kMax);
    EXPECT_EQ(ItemRectOf(*resized), (ItemRect{100, 200, 0, 0}));
}
