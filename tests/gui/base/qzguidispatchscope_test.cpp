/*
 * Checks that sending an event stays sound when a callback unbinds, clears or deletes the very
 * objects and timers being walked. While a dispatch is open, a deleted object lives on, and its
 * destructor runs when the outermost dispatch ends. The tests bind callbacks that write to a log,
 * send one event or tick the timers once, and compare the whole log, so the order is tested as
 * well as the content. A Tracked object adds its own line on real destruction, which makes the
 * moment of the delayed deletion visible.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguidispatchscope.h"
#include "gui/base/qzguiobject.h"
#include "gui/base/qzguitimer.h"
#include "support/qztest_guiobject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Writes "~name" into a log when destroyed.
class Tracked : public qztest_guiobject
{
public:
    // The log is held by reference and written to in the destructor, so it has to outlive the
    // object; the tests declare it first.
    Tracked(std::vector<std::string>& log, std::string name)
        : m_Log(log)
        , m_Name(std::move(name))
    {
    }

    ~Tracked() override { m_Log.push_back("~" + m_Name); }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

// Connects the events and logs through callback C, which runs before callbacks A and B and before
// the event is sent on to the target. The returned binding lets a test hang its disturbing action
// on A or B. The log is captured by reference, the name by copy.
qzguiaction* Logging(qzguiobject* source, int sourceEvent, std::vector<std::string>& log, const std::string& name,
                     qzguiobject* target = nullptr, int targetEvent = 0)
{
    qzguiaction* binding = qzguiobject_Connect(source, sourceEvent, target, targetEvent);
    binding->SetCallbackC([&log, name](qzguiaction*, void*) { log.push_back(name); });
    return binding;
}
} // namespace

TEST(qzguidispatchscope, BindingsRemovedDuringADispatchWaitAndTheOthersRunOnce)
{
    std::vector<std::string> log;
    qzguiobject source;
    Tracked target(log, "target");
    Logging(&source, 5, log, "a");
    // The callback receives the binding's target and removes the bindings to it, this one
    // included, while the source is still walking its list.
    Logging(&source, 5, log, "b", &target, 46)->SetCallbackB([&source](qzguiobject* t) { source.RemoveActionsTo(t); });
    Logging(&source, 5, log, "c");
    Logging(&source, 5, log, "d");
    source.SendEvent(5, nullptr);
    // b unbound itself: it sends nothing more, and c and d are neither skipped nor run twice.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(source.GetBindings().count, 3u);
    // Being a target puts nothing into an object's own binding list.
    EXPECT_TRUE(target.GetBindings().IsEmpty());

    // The event being dispatched unbound by its first binding: the others of that event are gone at once, the
    // remaining binding still runs.
    log.clear();
    source.GetBindings()[0]->SetCallbackB([&source](qzguiobject*) { source.RemoveActions(5); });
    // Through this binding the 5 sent to source arrives at target as a 5, which is how "forwarded"
    // gets into the log.
    qzguiobject_Connect(&source, 68, &target, 68);
    Logging(&target, 5, log, "forwarded");
    source.SendEvent(5, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "forwarded"}));
    ASSERT_EQ(source.GetBindings().count, 1u);
    // The bindings of event 5 are gone by now, so the second send adds a single "forwarded".
    source.SendEvent(5, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "forwarded", "forwarded"}));
}

TEST(qzguidispatchscope, ATargetDeletedAfterRemoveActionsToLivesUntilTheDispatchEnds)
{
    std::vector<std::string> log;
    qzguiobject source;
    auto* target = new Tracked(log, "target");
    // Must not show up in the log: "first" would send 46 after its callback, but by then it has
    // been unbound.
    Logging(target, 46, log, "target got 46");
    qzguiaction* first = Logging(&source, 5, log, "first", target, 46);
    first->SetCallbackA(
        [&source, &log](qzguiobject* t, void*)
        {
            // Unbinding comes before the delete and takes "first" and "forward" with it, so no
            // binding of source is left that leads to the dying object.
            source.RemoveActionsTo(t);
            delete t;
            log.push_back("deleted");
        });
    Logging(&source, 5, log, "second");
    Logging(&source, 68, log, "forward", target, 68); // unbound above: forwards nothing
    source.SendEvent(5, nullptr);
    // "deleted" stands before "~target": delete returns at once and the destructor runs after
    // "second".
    EXPECT_EQ(log, (std::vector<std::string>{"first", "deleted", "second", "~target"}));
    EXPECT_EQ(source.GetBindings().count, 1u);
}

TEST(qzguidispatchscope, AnObjectDeletedByItsOwnBindingIsDestroyedWhenTheOutermostDispatchEnds)
{
    std::vector<std::string> log;
    qzguiobject relay;
    auto* object = new Tracked(log, "object");
    // The dispatch starts at relay, so the one of object is nested in it and "~object" has to wait
    // for relay's to end.
    Logging(&relay, 47, log, "relay", object, 47);
    Logging(object, 47, log, "closing")
        ->SetCallbackB(
            [object, &log](qzguiobject*)
            {
                delete object;
                log.push_back("delete returned");
            });
    // Bindings after the deleting one still run, and "notified" even sends on to relay, as the
    // object is still whole.
    Logging(object, 47, log, "after");
    Logging(object, 47, log, "notified", &relay, 66);
    Logging(&relay, 66, log, "relay got 66");
    relay.SendEvent(47, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"relay", "closing", "delete returned", "after", "notified", "relay got 66",
                                             "~object"}));
}

TEST(qzguidispatchscope, ARowClearingAndRefillingItsTableKeepsItselfUntilTheDispatchEnds)
{
    std::vector<std::string> log;
    qzguiobject table;
    auto* body = new qzguiobject;
    table.AttachChild(body);
    int refills = 0;
    // refills is raised after the loop, so the first rows are named 0.0 to 0.2 and those made by
    // the refill 1.0 to 1.2.
    const auto fill = [&]()
    {
        for (int i = 0; i < 3; ++i)
        {
            auto* row = new Tracked(log, std::to_string(refills) + "." + std::to_string(i));
            body->AttachChild(row);
            row->SetParent(body);
            qzguiobject_ConnectWith(row, 6, &table, 66, row);
            Logging(row, 6, log, "row still bound");
        }
        ++refills;
    };
    // A double-click on a row makes the table clear and refill its rows.
    Logging(&table, 66, log, "refill")
        ->SetCallbackB(
            [&](qzguiobject*)
            {
                // Deletes the row whose event led here, with that row's dispatch still open
                // further up the call stack.
                body->DeleteChildren();
                fill();
            });
    fill();
    // The middle row: its first binding reaches the table and refills it, then its second has to
    // find the old row still alive.
    body->GetChildren()[1]->SendEvent(6, nullptr);
    // The old rows go in list order at the end; none of the new ones is destroyed.
    EXPECT_EQ(log, (std::vector<std::string>{"refill", "row still bound", "~0.0", "~0.1", "~0.2"}));
    ASSERT_EQ(body->GetChildren().count, 3u);
    EXPECT_EQ(table.GetBindings().count, 1u);
}

TEST(qzguidispatchscope, DeletionsInsideNestedDispatchesWaitForTheOutermost)
{
    std::vector<std::string> log;
    qzguiobject outer;
    qzguiobject inner;
    auto* doomed = new Tracked(log, "doomed");
    Logging(&outer, 5, log, "outer", &inner, 6);
    Logging(&inner, 6, log, "inner")
        ->SetCallbackB(
            [doomed](qzguiobject*)
            {
                EXPECT_TRUE(qzguidispatchscope::IsOpen());
                // Two dispatches are open here. The end of the inner one must not destroy the
                // object: "outer again" comes first.
                delete doomed;
            });
    Logging(&outer, 5, log, "outer again");
    outer.SendEvent(5, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner", "outer again", "~doomed"}));
    EXPECT_FALSE(qzguidispatchscope::IsOpen());
}

TEST(qzguidispatchscope, ATimersEventDeletingItsOwnerOrAnEarlierTimerKeepsTheTickWalkWhole)
{
    std::vector<std::string> log;
    qztest_guiobject root;
    auto* window = new Tracked(log, "window");
    root.AttachChild(window);
    // Attached after window, so its tick shows that the walk over root's children goes on once
    // window has been taken out.
    auto* sibling = new Tracked(log, "sibling");
    root.AttachChild(sibling);
    Logging(sibling, 37, log, "sibling ticked");
    sibling->AddTimer(qzguitimer::kPeriodic, 0.1, 37, 0.0, -1);

    // Ticked last to first: the timer of event 48 goes first and takes the first timer away, unticked.
    qzgui_Time = 0.0;
    qzguitimer* first = window->AddTimer(qzguitimer::kOnce, 0.1, 46, 0.0, -1);
    window->AddTimer(qzguitimer::kPeriodic, 0.1, 47, 0.0, -1);
    window->AddTimer(qzguitimer::kPeriodic, 0.1, 48, 0.0, -1);
    Logging(window, 46, log, "never");
    // Removes a timer at a lower index than the running one, which shifts the list under a walk
    // going from last to first.
    Logging(window, 48, log, "48")->SetCallbackB([window, first](qzguiobject*) { window->RemoveTimer(first); });
    // The close timer detaches and deletes its own owner.
    Logging(window, 47, log, "47")
        ->SetCallbackB(
            [&root, window](qzguiobject*)
            {
                // Detaching changes root's child list while root is walking it; the delete then
                // only marks the end of window, as a dispatch is open.
                root.DetachChild(window);
                delete window;
            });
    // A global that points to the dying window; it has to be null afterwards.
    qzgui_Hover = window;
    root.TickTimers(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"48", "47", "sibling ticked", "~window"}));
    EXPECT_EQ(qzgui_Hover, nullptr);
    EXPECT_EQ(root.GetChildren().count, 1u);
}

TEST(qzguidispatchscope, AFadeTimerThatRemovesItselfAfterItsOwnerRemovedItIsDeletedOnce)
{
    qztest_guiobject item;
    // This kind removes itself when its fade is over, but its event already makes the owner remove
    // it. The second removal must find nothing left to delete.
    qzguitimer* timer = item.AddTimer(qzguitimer::kFadeOutRemove, 0.0, 33, 0.5, -1);
    qzguiobject_Connect(&item, 33, nullptr, 0)->SetCallbackB([&item, timer](qzguiobject*) { item.RemoveTimer(timer); });
    // One second on is past the fade of 0.5.
    item.TickTimers(qzgui_Time + 1.0);
    EXPECT_TRUE(item.GetTimers().IsEmpty());

    // A kind-0 timer whose event empties its owner's lists.
    item.AddTimer(qzguitimer::kOnce, 0.0, 5, 0.0, -1);
    item.AddTimer(qzguitimer::kOnce, 0.0, 5, 0.0, -1);
    // DeleteChildren empties the timers and the bindings too, so the callback removes the other
    // timer and the binding it is running from.
    qzguiobject_Connect(&item, 5, nullptr, 0)->SetCallbackB([&item](qzguiobject*) { item.DeleteChildren(); });
    item.TickTimers(qzgui_Time + 1.0);
    EXPECT_TRUE(item.GetTimers().IsEmpty());
    EXPECT_TRUE(item.GetBindings().IsEmpty());
}
