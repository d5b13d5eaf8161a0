/*
 * Checks how a qzguiobject dispatches events, passes them on through bindings, and owns its
 * children, timers and bindings. Event ids go in through SendEvent, which reaches both the handler
 * belonging to the id and the bindings connected for it; a recording subclass turns handler calls
 * into strings to compare. Deletion order becomes visible through helpers that push their names
 * into a shared log from their destructors. The pointer state, drag offsets and main handler are
 * globals shared between tests, so a test that sets them puts them back before it ends.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiobject.h"
#include "gui/base/qzguitimer.h"
#include "support/qztest_guiobject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Writes every handler call with its arguments.
class RecordingObject : public qzguiobject
{
public:
    // One entry per call, in call order: "OnMouseMove(11,12)" with arguments, the bare name
    // without. Clearing it between events isolates the calls of a single event.
    std::vector<std::string> calls;

    void OnMouseMove(int x, int y) override { Record("OnMouseMove", x, y); }

    int OnMouseWheel(int delta) override
    {
        Record("OnMouseWheel", delta);
        // 7 differs from the 0 that HandleEvent gives for ids without a result, so a test can tell
        // that the handler's own result came back.
        return 7;
    }

    void OnDragBegin(int x, int y) override { Record("OnDragBegin", x, y); }

    void OnDragMove(int dx, int dy) override { Record("OnDragMove", dx, dy); }

    void OnDragEnd(int dx, int dy) override { Record("OnDragEnd", dx, dy); }

    void OnResizeDrag(int dx, int dy) override { Record("OnResizeDrag", dx, dy); }

    // The pointer is logged as a word instead of an address, so the expected text stays the same
    // from run to run.
    void OnDroppedOn(qzguiobject* dragged) override { Record("OnDroppedOn", Name(dragged)); }

    void OnDroppedOnWithControl(qzguiobject* dragged) override { Record("OnDroppedOnWithControl", Name(dragged)); }

    void OnChildEvent(qzguiobject* sender) override { Record("OnChildEvent", Name(sender)); }

// Stamps out an override for a handler without arguments and logs its name through #name, so the
// text can't drift from the method. The overrides don't call the base version, so events such as
// Open, SetFocus or Hide leave the object's own state alone while the id table runs.
#define QZ_RECORD(name)                                                                                                \
    void name() override                                                                                               \
    {                                                                                                                  \
        Record(#name);                                                                                                 \
    }
    QZ_RECORD(OnLeftDown)
    QZ_RECORD(OnLeftUp)
    QZ_RECORD(OnClick)
    QZ_RECORD(OnDoubleClick)
    QZ_RECORD(OnRightDown)
    QZ_RECORD(OnRightUp)
    QZ_RECORD(OnRightClick)
    QZ_RECORD(OnRightDoubleClick)
    QZ_RECORD(OnMiddleUp)
    QZ_RECORD(OnMiddleDown)
    QZ_RECORD(OnMiddleClick)
    QZ_RECORD(OnMiddleDoubleClick)
    QZ_RECORD(OnPointerOver)
    QZ_RECORD(OnPointerEnter)
    QZ_RECORD(OnPointerLeave)
    QZ_RECORD(OnPointerMoved)
    QZ_RECORD(OnHoverShort)
    QZ_RECORD(OnHoverLong)
    QZ_RECORD(OnDragEnter)
    QZ_RECORD(OnDragLeave)
    QZ_RECORD(Open)
    QZ_RECORD(Close)
    QZ_RECORD(Enable)
    QZ_RECORD(Disable)
    QZ_RECORD(OnPeriodic)
    QZ_RECORD(OnCheck)
    QZ_RECORD(OnUncheck)
    QZ_RECORD(OnStepUp)
    QZ_RECORD(OnStepDown)
    QZ_RECORD(OnStepLeft)
    QZ_RECORD(OnStepRight)
    QZ_RECORD(OnPageUp)
    QZ_RECORD(OnPageDown)
    QZ_RECORD(OnOK)
    QZ_RECORD(OnCancel)
    QZ_RECORD(OnPrevious)
    QZ_RECORD(OnNext)
    QZ_RECORD(OnSelected)
    QZ_RECORD(OnUnselected)
    QZ_RECORD(OnEvent52)
    QZ_RECORD(OnEvent53)
    QZ_RECORD(OnEvent54)
    QZ_RECORD(OnSelectAll)
    QZ_RECORD(OnSelectNone)
    QZ_RECORD(SetFocus)
    QZ_RECORD(OnFocusLost)
    QZ_RECORD(Activate)
    QZ_RECORD(Deactivate)
    QZ_RECORD(Show)
    QZ_RECORD(Hide)
    QZ_RECORD(OnBlink)
    QZ_RECORD(ToggleMaximize)
    QZ_RECORD(OnEvent65)
#undef QZ_RECORD

    qzguiobject* named = nullptr; // printed as "named"

private:
    // Compares addresses only. While named is unset, a null argument matches it and prints as
    // "named" too.
    std::string Name(qzguiobject* object) const
    {
        return object == named ? "named" : "other";
    }

    // Overload resolution picks the format: no arguments end up here, one or two ints or an
    // object's name in the overloads below.
    void Record(const char* name)
    {
        calls.push_back(name);
    }

    void Record(const char* name, int a)
    {
        calls.push_back(std::string(name) + "(" + std::to_string(a) + ")");
    }

    void Record(const char* name, int a, int b)
    {
        calls.push_back(std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }

    void Record(const char* name, const std::string& a)
    {
        calls.push_back(std::string(name) + "(" + a + ")");
    }
};

// Writes its name into a shared log when destroyed.
class LoggedChild : public qzguiobject
{
public:
    // The log is held by reference, so it must outlive the child, which its parent may delete much
    // later than the test created it.
    LoggedChild(std::vector<std::string>& log, std::string name)
        : m_Log(log)
        , m_Name(std::move(name))
    {
    }

    ~LoggedChild() override { m_Log.push_back(m_Name); }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

// Timer counterpart of LoggedChild, with the same log by reference and the same push on
// destruction. The timing arguments are constants because the tests here look at its lifetime and
// don't let it run.
class LoggedTimer : public qzguitimer
{
public:
    LoggedTimer(qzguiobject* owner, std::vector<std::string>& log, std::string name)
        : qzguitimer(owner, kPeriodic, 1.0, 37, 0.0, -1, 0.0)
        , m_Log(log)
        , m_Name(std::move(name))
    {
    }

    ~LoggedTimer() override { m_Log.push_back(m_Name); }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

// A callback capture that logs when the binding holding it is destroyed.
struct DestructionMark
{
    // Null in a mark that is meant to stay silent; its destructor then pushes nothing.
    std::shared_ptr<std::vector<std::string>> log;
    std::string name;

    DestructionMark(std::shared_ptr<std::vector<std::string>> l, std::string n)
        : log(std::move(l))
        , name(std::move(n))
    {
    }

    // With the copy constructor and destructor declared there is no implicit move, so moving a
    // mark copies it and leaves the source with its log set. Any temporary copy that dies with a
    // log set adds an entry.
    DestructionMark(const DestructionMark&) = default;

    ~DestructionMark()
    {
        if (log)
        {
            log->push_back(name);
        }
    }

    // Lets the mark be stored as a callback taking an int. The call does nothing, since its
    // lifetime is what the tests observe.
    void operator()(int) const {}
};

// Connects sourceEvent of source to target, which may be null, and hangs a mark on the binding, so
// that deleting the binding pushes name into log. The source owns the binding; the returned
// pointer is for inspection and must not be deleted by the caller.
qzguiaction* MarkedBinding(qzguiobject& source, int sourceEvent, qzguiobject* target,
                           const std::shared_ptr<std::vector<std::string>>& log, const std::string& name)
{
    qzguiaction* binding = qzguiobject_Connect(&source, sourceEvent, target, 0);
    DestructionMark mark(log, name);
    binding->SetCallbackE(mark, 0);
    mark.log.reset(); // only the binding's copy logs
    return binding;
}
} // namespace

// Sends each listed id to a recording object that also has a binding for that id. The table fixes
// which handler runs; the binding must fire with the passed pointer either way, even for ids
// without a handler such as 0, 20, 66 or -5.
TEST(qzguiobject, HandleEventCallsTheHandlerOfEachIdAndEveryIdStillReachesTheBindings)
{
    // The handlers get position, offsets and wheel delta from these globals, not from the event's
    // parameter. Five different values expose swapped axes or a position passed as an offset: id
    // 22 must log (11,12) and id 23 (-3,4).
    qzgui_MouseX = 11;
    qzgui_MouseY = 12;
    qzgui_DragOffsetX = -3;
    qzgui_DragOffsetY = 4;
    qzgui_WheelDelta = -120;

    struct Case
    {
        int id;
        const char* call; // "" for none
    };

    // clang-format off
    const Case cases[] = {
        {0, ""}, {1, ""}, {2, "OnMouseMove(11,12)"}, {3, "OnLeftDown"}, {4, "OnLeftUp"}, {5, "OnClick"},
        {6, "OnDoubleClick"}, {7, "OnRightClick"}, {8, "OnRightDoubleClick"}, {9, "OnRightUp"}, {10, "OnRightDown"},
        {11, "OnMiddleClick"}, {12, "OnMiddleDoubleClick"}, {13, "OnMiddleUp"}, {14, "OnMiddleDown"},
        {15, "OnMouseWheel(-120)"}, {16, "OnPointerOver"}, {17, "OnPointerEnter"}, {18, "OnPointerLeave"},
        {19, "OnPointerMoved"}, {20, ""}, {21, ""}, {22, "OnDragBegin(11,12)"}, {23, "OnDragMove(-3,4)"},
        {24, "OnDragEnter"}, {25, "OnDragLeave"}, {26, "OnDragEnd(-3,4)"}, {27, "OnDroppedOn(named)"},
        {28, "OnDroppedOnWithControl(named)"}, {29, "OnResizeDrag(-3,4)"}, {30, "OnHoverShort"},
        {31, "OnHoverLong"}, {32, "Open"}, {33, "Close"}, {34, "Enable"}, {35, "Disable"},
        {36, "OnChildEvent(named)"}, {37, "OnPeriodic"}, {38, "OnCheck"}, {39, "OnUncheck"}, {40, "OnStepUp"},
        {41, "OnStepDown"}, {42, "OnStepLeft"}, {43, "OnStepRight"}, {44, "OnPageUp"}, {45, "OnPageDown"},
        {46, "OnOK"}, {47, "OnCancel"}, {48, "OnPrevious"}, {49, "OnNext"}, {50, "OnSelected"},
        {51, "OnUnselected"}, {52, "OnEvent52"}, {53, "OnEvent53"}, {54, "OnEvent54"}, {55, "OnSelectAll"},
        {56, "OnSelectNone"}, {57, "SetFocus"}, {58, "OnFocusLost"}, {59, "Activate"}, {60, "Deactivate"},
        {61, "Show"}, {62, "Hide"}, {63, "OnBlink"}, {64, "ToggleMaximize"}, {65, "OnEvent65"}, {66, ""},
        {67, ""}, {68, ""}, {69, ""}, {1000, ""}, {-5, ""},
    };
    // clang-format on
    RecordingObject object;
    // Its address is all that matters: it must come back as "named" from ids 27, 28 and 36, and as
    // the raw pointer in the binding.
    qzguiobject parameter;
    object.named = &parameter;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        object.calls.clear();
        std::vector<void*> bound;
        qzguiobject_Connect(&object, c.id, nullptr, 0)
            ->SetCallbackC([&bound](qzguiaction*, void* p) { bound.push_back(p); });
        object.SendEvent(c.id, &parameter);
        if (*c.call == '\0')
        {
            EXPECT_TRUE(object.calls.empty());
        }
        else
        {
            EXPECT_EQ(object.calls, std::vector<std::string>{c.call});
        }
        EXPECT_EQ(bound, std::vector<void*>{&parameter});
        // The callback refers to bound, which dies at the end of this pass, so the binding has to
        // go first.
        object.RemoveActions(c.id);
        EXPECT_EQ(object.GetBindings().count, 0u);
    }
    // The wheel handler's result comes back; other ids give 0.
    EXPECT_EQ(object.HandleEvent(15, nullptr), 7);
    EXPECT_EQ(object.HandleEvent(5, nullptr), 0);
    // Back to zero, so that later tests in the same process don't start from this pointer state.
    qzgui_MouseX = qzgui_MouseY = qzgui_DragOffsetX = qzgui_DragOffsetY = qzgui_WheelDelta = 0;
}

TEST(qzguiobject, BaseAnswersOfAPlainObject)
{
    qzguiobject object;
    EXPECT_EQ(object.GetTypeName(), "qzguiobject");
    EXPECT_FALSE(object.IsShown());
    EXPECT_FALSE(object.IsActive());
    EXPECT_EQ(object.HasFocus(), 0);
    EXPECT_EQ(object.EvaluateCurve(3.0f), 0.0f);
    // Addresses are compared because a string held per object could have equal contents and still
    // be a different one.
    EXPECT_EQ(&object.GetText(), &qzguiobject().GetText()); // one shared empty string
    EXPECT_EQ(object.GetParent(), nullptr);
}

TEST(qzguiobject, ChildListGrowsByHalfPlusEightAndDetachReturnsTheFormerIndex)
{
    qzguiobject parent;
    std::vector<qzguiobject*> children;
    std::vector<std::uint64_t> capacities;
    // 21 children are the fewest that show three growths: the list is full at 8 and at 20, so the
    // first, ninth and twenty-first attach enlarge it.
    for (int i = 0; i < 21; ++i)
    {
        children.push_back(new qzguiobject);
        EXPECT_TRUE(parent.AttachChild(children.back()));
        capacities.push_back(parent.GetChildren().capacity);
    }
    EXPECT_EQ(capacities[0], 8u);
    EXPECT_EQ(capacities[8], 20u);                // 8 × 3/2 + 8
    EXPECT_EQ(capacities[20], 38u);               // 20 × 3/2 + 8
    EXPECT_EQ(children[0]->GetParent(), nullptr); // attaching leaves the parent field to the frames

    EXPECT_EQ(parent.DetachChild(children[3]), 3u);
    EXPECT_EQ(parent.GetChildren()[3], children[4]); // later entries moved down
    EXPECT_EQ(parent.GetChildren().count, 20u);
    // The valid indexes are now 0 to 19, so a result of 20 can't be mistaken for a position.
    EXPECT_EQ(parent.DetachChild(children[3]), 20u); // absent: the count
    // Detaching hands the child back to the caller, so it is deleted here; the other 20 are
    // deleted along with parent.
    delete children[3];
}

TEST(qzguiobject, DestroyingClearsThePointerStateNamingItThenDeletesTimersBindingsAndChildren)
{
    auto log = std::make_shared<std::vector<std::string>>();
    auto* object = new qzguiobject;
    qzguiobject other;
    // Interleaved, so that only the destructor's order puts them into kinds.
    object->AttachChild(new LoggedChild(*log, "child 0"));
    MarkedBinding(*object, 5, nullptr, log, "binding 0");
    object->AddTimer(new LoggedTimer(object, *log, "timer 0"));
    object->AttachChild(new LoggedChild(*log, "child 1"));
    MarkedBinding(*object, 6, nullptr, log, "binding 1");
    object->AddTimer(new LoggedTimer(object, *log, "timer 1"));

    qzguiobject** globals[] = {&qzgui_Hover,        &qzgui_PreviousHover, &qzgui_Pressed,     &qzgui_RightPressed,
                               &qzgui_ResizeTarget, &qzgui_Dragged,       &qzgui_HoverTarget, &qzgui_LongHoverTarget};
    for (qzguiobject** global : globals)
    {
        *global = object;
    }
    // One global names another object, to show that the destructor clears just those that name the
    // dying one.
    qzgui_Pressed = &other;
    delete object;
    for (qzguiobject** global : globals)
    {
        EXPECT_EQ(*global, global == &qzgui_Pressed ? &other : nullptr);
    }
    // other is a local of this test, so the global must not keep its address.
    qzgui_Pressed = nullptr;
    // Within a kind the order is that of insertion, unlike RemoveActions, which works from the
    // end.
    EXPECT_EQ(*log, (std::vector<std::string>{"timer 0", "timer 1", "binding 0", "binding 1", "child 0", "child 1"}));
}

TEST(qzguiobject, DeleteChildrenEmptiesTheListsAndTheObjectStaysUsable)
{
    auto log = std::make_shared<std::vector<std::string>>();
    // Declared after log and so destroyed before it: the refilled child still writes into the log
    // from the object's destructor.
    qzguiobject object;
    object.AttachChild(new LoggedChild(*log, "child"));
    MarkedBinding(object, 5, nullptr, log, "binding");
    object.AddTimer(new LoggedTimer(&object, *log, "timer"));
    object.DeleteChildren();
    EXPECT_EQ(*log, (std::vector<std::string>{"timer", "binding", "child"}));
    EXPECT_EQ(object.GetChildren().count + object.GetBindings().count + object.GetTimers().count, 0u);
    object.AttachChild(new LoggedChild(*log, "refilled"));
    EXPECT_EQ(object.GetChildren().count, 1u);
}

TEST(qzguiobject, ChangeBoundToTheParentReachesItsChildHandlerWithTheWidgetThenTheParentsBindings)
{
    RecordingObject parent;
    qzguiobject widget;
    parent.named = &widget;
    // Event 36 takes two hops: the widget's binding sends 36 on to parent, where it reaches
    // OnChildEvent and the parent's own bindings.
    qzguiobject_ConnectWith(&widget, 36, &parent, 36, &widget);
    std::vector<void*> parentBindings;
    qzguiobject_Connect(&parent, 36, nullptr, 0)
        ->SetCallbackC([&](qzguiaction*, void* p) { parentBindings.push_back(p); });
    // Null goes in, yet the widget arrives at the parent, because the pointer given to ConnectWith
    // takes the place of the event's parameter.
    widget.SendEvent(36, nullptr);
    EXPECT_EQ(parent.calls, std::vector<std::string>{"OnChildEvent(named)"});
    EXPECT_EQ(parentBindings, std::vector<void*>{&widget});
}

TEST(qzguiobject, ChangeBoundToTheMainHandlerCallsTheInstalledHandlerWithItsParameter)
{
    qzguiobject list;
    int parameter = 0;
    // The binding has no target object; it passes this parameter to whichever main handler is
    // installed when the event comes, so binding first and installing later works.
    qzguiaction* binding = list.BindChangeToMainHandler(&parameter);
    EXPECT_EQ(binding->GetSourceEvent(), 36);
    EXPECT_EQ(binding->GetTarget(), nullptr);
    EXPECT_EQ(binding->GetTargetEvent(), 0);
    list.SendEvent(36, nullptr); // no handler installed: nothing to call

    std::vector<void*> handled;
    qzgui_SetMainHandler([&handled](void* p) { handled.push_back(p); });
    list.SendEvent(36, nullptr);
    // Event 5 has no binding here, so it must not reach the main handler.
    list.SendEvent(5, nullptr);
    // The handler refers to the local handled, so it has to be uninstalled before the test
    // returns. The send that follows shows it is no longer called.
    qzgui_SetMainHandler(nullptr);
    list.SendEvent(36, nullptr);
    EXPECT_EQ(handled, std::vector<void*>{&parameter});
}

TEST(qzguiobject, RemoveActionsDeletesMatchingBindingsFromTheLastToTheFirst)
{
    auto log = std::make_shared<std::vector<std::string>>();
    qzguiobject object;
    qzguiobject targetA;
    qzguiobject targetB;
    MarkedBinding(object, 5, &targetA, log, "5a");
    MarkedBinding(object, 6, &targetB, log, "6b");
    MarkedBinding(object, 5, &targetB, log, "5b");
    MarkedBinding(object, 7, &targetA, log, "7a");
    MarkedBinding(object, 5, &targetA, log, "5a'");

    // The matches sit at indexes 0, 2 and 4 and go in the order 4, 2, 0, so a removal doesn't
    // shift entries still to be checked. The bindings for 6 and 7 keep their order.
    object.RemoveActions(5);
    EXPECT_EQ(*log, (std::vector<std::string>{"5a'", "5b", "5a"}));
    ASSERT_EQ(object.GetBindings().count, 2u);
    EXPECT_EQ(object.GetBindings()[0]->GetSourceEvent(), 6);
    EXPECT_EQ(object.GetBindings()[1]->GetSourceEvent(), 7);

    log->clear();
    // The list is now 6b, 7a, 8b, so removal by target has to take two entries that aren't
    // neighbours and leave the one between them.
    MarkedBinding(object, 8, &targetB, log, "8b");
    object.RemoveActionsTo(&targetB);
    EXPECT_EQ(*log, (std::vector<std::string>{"8b", "6b"}));
    ASSERT_EQ(object.GetBindings().count, 1u);
    EXPECT_EQ(object.GetBindings()[0]->GetTarget(), &targetA);
}
