/*
 * Deletes GUI objects in different ways and then keeps the GUI running, so that a pointer left
 * behind would be used again and show up. The scene class starts a GUI with one frame and one
 * child; its Settle brings layout and clipping up to date, and its WalkEverything drives the frame
 * through drawing, input, focus and alpha. The tests place a child, delete it, ask the lookup
 * helpers whether it is still listed, and then walk the frame.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiobject.h"
#include "gui/qzgui_testdraw.h"
#include "gui/widgets/qzguiscrollbar.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// Deleting a GUI object directly (delete, or a queued delete after a dispatch) while its frame still lists it: the
// frame's lists, its named children, the holder's bindings and the pointer state must all let go of it, and the
// ways that delete children through their parent must still delete each exactly once.

namespace
{
// Shared by the tests, so a check either resets it first or compares it with a value read just
// before the deletion.
int g_DeleteTestDestroyed = 0;

// A shown, hit-everywhere item that counts its destruction.
class deletetest_item : public qztest_guiitem
{
public:
    deletetest_item()
    {
        SetHitMode(2);
        SetNaturalSize(60, 30);
    }

    // Kept out of line: inlined into a test's delete, g++ 12 takes qzgui's destroying delete for a mismatch with
    // the plain new (-Wmismatched-new-delete) when this file builds on its own.
    [[gnu::noinline]] ~deletetest_item() override { ++g_DeleteTestDestroyed; }
};

// Compares addresses only and never follows the item pointer, so it may be asked about an item
// that has already been deleted.
bool DeleteTestLists(const qzguiitemlist& list, const qzguiitem* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Gathers the places where a frame can refer to an item, beyond its plain child list. The frame
// itself must be alive; the item need not be. Scroll bars are not looked at here and need their
// own check.
bool DeleteTestHolds(const qzguiframe& frame, const qzguiitem* item)
{
    const auto& children = frame.GetChildren();
    const bool child = std::find(children.begin(), children.end(), item) != children.end();
    return child || DeleteTestLists(frame.GetAllChildren(), item) || DeleteTestLists(frame.GetLayoutChildren(), item) ||
           DeleteTestLists(frame.GetOverlayChildren(), item) || DeleteTestLists(frame.GetSnapChildren(), item) ||
           DeleteTestLists(frame.GetTabChildren(), item) || frame.GetMenuBar() == item ||
           frame.GetNestedFrame() == item || frame.GetActiveChildWindow() == item;
}

// A started GUI with a shown frame on the root, laid out, with one child that stays.
class deletetest_scene
{
public:
    deletetest_scene()
    {
        // Counting starts afresh with the scene, so a test may expect an absolute number, as the
        // self-deleting click does with 1.
        g_DeleteTestDestroyed = 0;
        frame = new qzguiframe;
        qztest_gui::Root().AddFreeChild(frame, 0, {});
        frame->SetSizing(0, 0);
        frame->SetHitMode(2);
        frame->SetFocusMode(1);
        frame->SetSize(400, 300);
        frame->Open();
        frame->SetPosition(100, 100);
        keeper = new deletetest_item;
        frame->AddChild(keeper, 4, {}, 1);
        Settle();
    }

    // Must run after children are added or removed and before a centre is read or clicked, since
    // those positions come from the layout. The root is laid out before the frame, and the clip
    // rectangle is handed down last, once the frame's own rectangle is settled.
    void Settle()
    {
        gui.Advance(0.1);
        qztest_gui::Root().Relayout();
        frame->Relayout();
        frame->SetClipRect(qztest_gui::Root().GetClipRect());
        frame->UpdateChildClips();
    }

    // What every walk of the frame does after a deletion: layout, draw, hit, press, focus and alpha.
    void WalkEverything(int x, int y)
    {
        // Marks the layout stale, so that the following Settle has to go through the child lists
        // again instead of keeping the earlier result.
        frame->InvalidateLayout();
        Settle();
        qzgui_testdraw draw;
        qztest_gui::Root().Draw();
        qztest_gui::Move(x, y);
        qzgui_MouseInput(kGuiMouseLeftDown, x, y, 0, 0);
        qzgui_MouseInput(kGuiMouseLeftUp, x, y, 0, 0);
        // Clicks the surviving child, so keeper must point to a live item whenever this walk is
        // called.
        qztest_gui::Click(*keeper);
        frame->HasFocus();
        frame->SetAlpha(0.5f);
        frame->ReleasePointerState();
        frame->SortTabOrder();
        Settle();
    }

    // Declared before the pointers and built before the constructor's body runs, which already
    // needs the root.
    qztest_gui gui;
    qzguiframe* frame = nullptr; // the root's
    deletetest_item* keeper = nullptr;
};
} // namespace

TEST(qzguiobject, ADeletedChildLeavesEveryListOfItsFrameWhereverItWasPlaced)
{
    deletetest_scene scene;
    qzguiframe* frame = scene.frame;
    qzguiitem* keeper = scene.keeper;

    struct placement
    {
        std::string name;
        std::function<void(qzguiframe&, qzguiitem&)> add;
    };

    // The snap margin and the popup flag are set before AddChild, so the frame meets them while it
    // places the item. The menu bar entry goes through SetMenuBar instead of AddChild.
    const std::vector<placement> placements = {
        {"layout", [](qzguiframe& f, qzguiitem& i) { f.AddChild(&i, 4, {}, 1); }},
        {"overlay", [](qzguiframe& f, qzguiitem& i) { f.AddChild(&i, 8, {}, 1); }},
        {"background", [](qzguiframe& f, qzguiitem& i) { f.AddChild(&i, 3, {}, 0); }},
        {"free", [](qzguiframe& f, qzguiitem& i) { f.AddFreeChild(&i, 0, {}), i.Open(); }},
        {"snapping",
         [](qzguiframe& f, qzguiitem& i) {
             i.SetSnapMargin({4, 4, 4, 4}), f.AddChild(&i, 4, {}, 1);
         }},
        {"popup", [](qzguiframe& f, qzguiitem& i) { i.SetPopup(true), f.AddChild(&i, 4, {}, 1); }},
        {"menu bar", [](qzguiframe& f, qzguiitem& i) { f.SetMenuBar(&i); }},
        {"active window", [](qzguiframe& f, qzguiitem& i) { f.AddChild(&i, 4, {}, 1), f.SetActiveChildWindow(&i); }},
    };
    for (const placement& p : placements)
    {
        SCOPED_TRACE(p.name);
        auto* doomed = new deletetest_item;
        doomed->SetFocusMode(1);
        p.add(*frame, *doomed);
        scene.Settle();
        // Shows that the placement took effect; without it the checks after the deletion would
        // also pass for an item that was never listed.
        ASSERT_TRUE(DeleteTestHolds(*frame, doomed));
        // Read while the item is alive, because the button release and the walk after the deletion
        // still aim at this spot.
        const int x = qztest_gui::CentreX(*doomed);
        const int y = qztest_gui::CentreY(*doomed);
        // Hovered, pressed and focused as it goes, the frame and the keeper bound to it.
        qztest_gui::Move(x, y);
        // Only the press is sent here. The release follows after the deletion, so the item dies
        // while the button is held down on it.
        qzgui_MouseInput(kGuiMouseLeftDown, x, y, 0, 0);
        doomed->SendEvent(57, nullptr);
        // The holder is a nested frame where the child went across the flow (the menu bar).
        qzguiobject* holder = doomed->GetHolder();
        qzguiobject_Connect(holder, 37, doomed, 61);
        // The keeper's binding is made last, which the index check after the deletion relies on.
        qzguiobject_Connect(holder, 38, keeper, 61);
        const std::uint64_t bindings = holder->GetBindings().count;
        const int destroyed = g_DeleteTestDestroyed;

        // Deleted directly, without RemoveChild, so the destructor alone has to undo the links set
        // up above.
        delete doomed;

        EXPECT_EQ(g_DeleteTestDestroyed, destroyed + 1);
        EXPECT_FALSE(DeleteTestHolds(*frame, doomed));
        EXPECT_FALSE(DeleteTestHolds(*static_cast<qzguiframe*>(holder), doomed));
        EXPECT_TRUE(DeleteTestHolds(*frame, keeper));
        // Exactly one binding may go. With none beforehand, the two connections make bindings 2;
        // after the deletion 1 is left, and index 2 - 2 = 0 must be the one aimed at the keeper.
        EXPECT_EQ(holder->GetBindings().count, bindings - 1); // the keeper's stays
        EXPECT_EQ(holder->GetBindings()[bindings - 2]->GetTarget(), keeper);
        EXPECT_FALSE(DeleteTestLists(qzgui_Popups, doomed));
        EXPECT_NE(qzgui_Focus, doomed);
        EXPECT_NE(qzgui_Pressed, doomed);
        EXPECT_NE(qzgui_Hover, doomed);
        EXPECT_EQ(frame->GetFocusPath(), 0);
        qzgui_MouseInput(kGuiMouseLeftUp, x, y, 0, 0);
        // Sends the event that was bound to the deleted item, which would reach freed memory if
        // that binding had stayed.
        holder->SendEvent(37, nullptr);
        scene.WalkEverything(x, y);
        // Takes away the keeper's binding, so that the bindings made in one round do not pile up
        // in the next.
        holder->RemoveActions(38);
    }
}

TEST(qzguiobject, ANestedFrameOrScrollBarDeletedDirectlyIsNoLongerUsed)
{
    deletetest_scene scene;
    qzguiframe* frame = scene.frame;
    // The first child across the flow opens a nested frame that takes the later children.
    frame->AddChild(new deletetest_item, 6, {}, 1);
    qzguiframe* nested = frame->GetNestedFrame();
    ASSERT_NE(nested, nullptr);
    scene.Settle();
    delete nested;
    EXPECT_EQ(frame->GetNestedFrame(), nullptr);
    EXPECT_FALSE(DeleteTestHolds(*frame, nested));
    auto* later = new deletetest_item;
    // Added after the nested frame is gone, so the frame must take the child itself and not pass
    // it on to the old address.
    frame->AddChild(later, 4, {}, 1);
    EXPECT_EQ(later->GetParent(), frame);
    scene.WalkEverything(qztest_gui::CentreX(*later), qztest_gui::CentreY(*later));

    frame->EnableScrollBarY();
    qzguiscrollbar* bar = frame->GetScrollBar(1);
    ASSERT_NE(bar, nullptr);
    scene.Settle();
    delete bar;
    EXPECT_EQ(frame->GetScrollBar(1), nullptr);
    EXPECT_EQ(frame->GetScrollRange(1), 0);
    // Turning the wheel after the bar is deleted checks that scrolling copes with a frame that has
    // no bar.
    frame->OnMouseWheel(1);
    scene.WalkEverything(qztest_gui::CentreX(*frame), qztest_gui::CentreY(*frame));
}

TEST(qzguiobject, AChildThatDeletesItselfInItsOwnClickIsGoneAfterTheDispatch)
{
    deletetest_scene scene;
    qzguiframe* frame = scene.frame;
    auto* doomed = new deletetest_item;
    frame->AddChild(doomed, 4, {}, 1);
    scene.Settle();
    // The item is destroyed while its own event is still being dispatched. The lambda holds a copy
    // of the pointer, and the count of 1 below also proves that the click reached it.
    qzguiobject_Connect(doomed, 5, nullptr, 0)->SetCallbackB([doomed](qzguiobject*) { delete doomed; });
    qztest_gui::Click(*doomed);
    EXPECT_EQ(g_DeleteTestDestroyed, 1);
    EXPECT_FALSE(DeleteTestHolds(*frame, doomed));
    scene.WalkEverything(qztest_gui::CentreX(*scene.keeper), qztest_gui::CentreY(*scene.keeper));
}

TEST(qzguiobject, TheWaysThatDeleteThroughTheParentDeleteEachChildOnce)
{
    deletetest_scene scene;
    // References to the scene's own pointers: when a way nulls the frame or a new one is made
    // here, Settle and WalkEverything see the change.
    qzguiframe*& frame = scene.frame;
    deletetest_item*& keeper = scene.keeper;
    // The root's count without the scene's frame, which it must come back to once a way has
    // deleted that frame.
    const std::uint64_t rootChildren = qztest_gui::Root().GetChildren().count - 1;

    struct way
    {
        std::string name;
        std::function<void(qzguiframe*&, qzguiitem*)> run;
    };

    // A way that deletes the frame also nulls the pointer, which is how the loop knows that the
    // parent is gone. After RemoveChild the parent no longer deletes the child, so those entries
    // delete it themselves, once before and once after the parent's own end.
    const std::vector<way> ways = {
        {"DeleteChildren", [](qzguiframe*& f, qzguiitem*) { f->DeleteChildren(); }},
        {"DeleteAllChildren", [](qzguiframe*& f, qzguiitem*) { f->DeleteAllChildren(); }},
        {"RemoveChild then delete", [](qzguiframe*& f, qzguiitem* i) { f->RemoveChild(i), delete i; }},
        {"parent deleted", [](qzguiframe*& f, qzguiitem*) { delete f, f = nullptr; }},
        {"parent destroyed", [](qzguiframe*& f, qzguiitem*) { qzgui::Destroy(f), f = nullptr; }},
        {"removed, parent deleted, then the child",
         [](qzguiframe*& f, qzguiitem* i) { f->RemoveChild(i), delete f, f = nullptr, delete i; }},
    };
    for (const way& w : ways)
    {
        SCOPED_TRACE(w.name);
        // The previous way took the frame and the keeper with it, so both are made anew before the
        // next one.
        if (frame == nullptr)
        {
            frame = new qzguiframe;
            qztest_gui::Root().AddFreeChild(frame, 0, {});
            frame->Open();
            keeper = new deletetest_item;
            frame->AddChild(keeper, 4, {}, 1);
        }
        auto* second = new deletetest_item;
        frame->AddChild(second, 4, {}, 1);
        scene.Settle();
        // Reset after the setup, so that only deletions made by this way are counted.
        g_DeleteTestDestroyed = 0;
        // Keeps the address for the lookup in the root, since the way may null the frame pointer.
        const qzguiitem* doomedFrame = frame;
        w.run(frame, second);
        // Two items are at stake, the keeper and the second. Both go when the frame is deleted or
        // emptied, giving 2; RemoveChild followed by delete leaves the keeper, giving 1. The null
        // test comes first because the count is read through the frame.
        EXPECT_EQ(g_DeleteTestDestroyed, frame == nullptr || frame->GetChildren().count == 0 ? 2 : 1);
        if (frame != nullptr)
        {
            EXPECT_FALSE(DeleteTestHolds(*frame, second));
            if (frame->GetChildren().count == 0)
            {
                EXPECT_TRUE(frame->GetAllChildren().IsEmpty());
                EXPECT_TRUE(frame->GetLayoutChildren().IsEmpty());
                // The old keeper was deleted with the other children, and the walk below needs a
                // live one to click.
                keeper = new deletetest_item;
                frame->AddChild(keeper, 4, {}, 1);
            }
            scene.WalkEverything(qztest_gui::CentreX(*keeper), qztest_gui::CentreY(*keeper));
        }
        else
        {
            EXPECT_EQ(qztest_gui::Root().GetChildren().count, rootChildren);
            EXPECT_FALSE(DeleteTestLists(qztest_gui::Root().GetAllChildren(), doomedFrame));
            // Settle and WalkEverything would follow the null frame pointer, so only the GUI's
            // time is moved on here.
            scene.gui.Advance(0.1);
        }
    }
}

TEST(qzguiobject, ADeletedChildLeavesThePlainObjectHoldingIt)
{
    qzguiobject holder;
    qzguiobject other;
    auto* first = new qzguiobject;
    auto* second = new qzguiobject;
    holder.AttachChild(first);
    holder.AttachChild(second);
    first->SetParent(&other); // the parent field is the caller's; the child list decides
    qzguiobject_Connect(&holder, 40, first, 41);
    qzguiobject_Connect(&holder, 40, second, 41);

    delete first;

    ASSERT_EQ(holder.GetChildren().count, 1u);
    EXPECT_EQ(holder.GetChildren()[0], second);
    // Both bindings share event 40 and action 41 and differ only in their target, so the right one
    // can be dropped only by looking at the target.
    ASSERT_EQ(holder.GetBindings().count, 1u);
    EXPECT_EQ(holder.GetBindings()[0]->GetTarget(), second);

    // Detached, the child no longer reaches back, even after its former holder is gone.
    auto* orphan = new qzguiobject;
    {
        qzguiobject gone;
        gone.AttachChild(orphan);
        EXPECT_EQ(gone.DetachChild(orphan), 0u);
    }
    // The holder left its scope above, so this destructor must not try to take the child out of
    // it.
    delete orphan;
    holder.SendEvent(40, nullptr);
}
