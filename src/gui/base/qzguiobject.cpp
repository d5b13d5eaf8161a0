/*
 * Implements the base object of the GUI tree: it holds children, timers and event bindings, and
 * deletes them with itself. An event goes through SendEvent, which first calls the object's own On
 * method through HandleEvent and then runs the bindings, which may act on other objects. Handlers
 * can change these lists while they are being walked, so removal during an open qzguidispatchscope
 * only empties the slot, and CompactLists closes the gaps later. Timers are ticked from a parent
 * down through its shown children.
 */
#include "gui/base/qzguiobject.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguidispatchscope.h"
#include "gui/base/qzguitimer.h"

#include <utility>

namespace
{
// Shared by the bindings that BindChangeToMainHandler makes; empty until qzgui_SetMainHandler
// fills it.
qzfunction<void(void*)> g_MainHandler;

// Takes the pointer by reference so that the global itself is reset, and leaves it alone when it
// names another object.
void ClearIfNamed(qzguiobject*& global, const qzguiobject* object)
{
    if (global == object)
    {
        global = nullptr;
    }
}
} // namespace

qzguiobject::~qzguiobject()
{
    // The pointer state must never name a destroyed object; the keyboard focus and the root are the items' own.
    ClearIfNamed(qzgui_Hover, this);
    ClearIfNamed(qzgui_PreviousHover, this);
    ClearIfNamed(qzgui_Pressed, this);
    ClearIfNamed(qzgui_RightPressed, this);
    ClearIfNamed(qzgui_ResizeTarget, this);
    ClearIfNamed(qzgui_Dragged, this);
    ClearIfNamed(qzgui_HoverTarget, this);
    ClearIfNamed(qzgui_LongHoverTarget, this);
    // Deleted directly while still in a child list: the holder lets go of it and of its bindings to it. A holder
    // that deletes its children itself has cleared their field first and needs nothing back.
    if (qzguiobject* holder = m_Holder)
    {
        // DetachChild sets m_Holder to null, which is why both calls go through the local copy.
        holder->DetachChild(this);
        holder->RemoveActionsTo(this);
    }
    // The derived parts are already destroyed here, so this class's own version is named outright.
    qzguiobject::DeleteChildren();
    if (m_CompactPending)
    {
        // The object is still queued for CompactLists; without this the queue would keep the
        // address of a destroyed object.
        qzguidispatchscope::Forget(this);
    }
}

// The child must not be null, and it is not taken out of an earlier holder's list, so detach it
// there first. From here on this object deletes it. The result is true in every case.
bool qzguiobject::AttachChild(qzguiobject* child)
{
    child->m_Holder = this;
    m_Children.PushBack(child);
    return true;
}

// Gives the child back without deleting it and returns the slot it had, or the count if it was not
// found. Compare the result with a count read before the call: detaching the last of three returns
// 2, and the count is then 2 as well.
std::uint64_t qzguiobject::DetachChild(qzguiobject* child)
{
    for (std::uint64_t i = 0; i < m_Children.count; ++i)
    {
        if (m_Children[i] == child)
        {
            m_Children.RemoveAt(i);
            // A child that already names another holder keeps it, so detaching from an old list
            // does not undo a newer attachment.
            if (child->m_Holder == this)
            {
                child->m_Holder = nullptr;
            }
            return i;
        }
    }
    return m_Children.count;
}

void qzguiobject::DeleteChildren()
{
    // The lists are emptied first: a destructor that reaches back into this object finds nothing half deleted.
    qzlist<qzguitimer*, 8> timers;
    qzlist<qzguiaction*, 8> bindings;
    qzlist<qzguiobject*, 8> children;
    timers.Swap(m_Timers);
    bindings.Swap(m_Bindings);
    children.Swap(m_Children);
    for (std::uint64_t i = 0; i < timers.count; ++i)
    {
        delete timers[i];
    }
    for (std::uint64_t i = 0; i < bindings.count; ++i)
    {
        delete bindings[i];
    }
    for (std::uint64_t i = 0; i < children.count; ++i)
    {
        // With the field cleared, the child's destructor does not call back into this object. A
        // child that names another holder keeps the field, and its destructor then leaves that
        // holder's list.
        if (children[i] != nullptr && children[i]->m_Holder == this)
        {
            children[i]->m_Holder = nullptr;
        }
        delete children[i];
    }
}

void qzguiobject::SendEvent(int id, void* parameter)
{
    // While this scope lives, RemoveActions and RemoveActionsTo put null in a slot instead of
    // closing the gap, so the index below keeps its place and no binding is skipped. That is also
    // why the loop has to expect null.
    qzguidispatchscope scope;
    // The object's own reaction comes before the bindings, so a bound target sees the state this
    // call has left. The return value is dropped.
    HandleEvent(id, parameter);
    // The count is read before every step: a binding added by a callback runs in this same dispatch.
    for (std::uint64_t i = 0; i < m_Bindings.count; ++i)
    {
        if (qzguiaction* binding = m_Bindings[i])
        {
            binding->Dispatch(id, parameter);
        }
    }
}

int qzguiobject::HandleEvent(int id, void* parameter)
{
    // Pointer events take positions and offsets from the qzgui_ globals, which must be set before
    // the event is sent. The parameter is read only for 27, 28 and 36, where it has to point to a
    // qzguiobject, since the cast checks nothing.
    switch (id)
    {
    case 2:
        OnMouseMove(qzgui_MouseX, qzgui_MouseY);
        break;
    case 3:
        OnLeftDown();
        break;
    case 4:
        OnLeftUp();
        break;
    case 5:
        OnClick();
        break;
    case 6:
        OnDoubleClick();
        break;
    case 7:
        OnRightClick();
        break;
    case 8:
        OnRightDoubleClick();
        break;
    case 9:
        OnRightUp();
        break;
    case 10:
        OnRightDown();
        break;
    case 11:
        OnMiddleClick();
        break;
    case 12:
        OnMiddleDoubleClick();
        break;
    case 13:
        OnMiddleUp();
        break;
    case 14:
        OnMiddleDown();
        break;
    case 15:
        // The one case with an answer of its own; the others end in the 0 below. SendEvent
        // discards it, so a caller that needs it has to call HandleEvent.
        return OnMouseWheel(qzgui_WheelDelta);
    case 16:
        OnPointerOver();
        break;
    case 17:
        OnPointerEnter();
        break;
    case 18:
        OnPointerLeave();
        break;
    case 19:
        OnPointerMoved();
        break;
    case 22:
        OnDragBegin(qzgui_MouseX, qzgui_MouseY);
        break;
    case 23:
        OnDragMove(qzgui_DragOffsetX, qzgui_DragOffsetY);
        break;
    case 24:
        OnDragEnter();
        break;
    case 25:
        OnDragLeave();
        break;
    case 26:
        OnDragEnd(qzgui_DragOffsetX, qzgui_DragOffsetY);
        break;
    case 27:
        OnDroppedOn(static_cast<qzguiobject*>(parameter));
        break;
    case 28:
        OnDroppedOnWithControl(static_cast<qzguiobject*>(parameter));
        break;
    case 29:
        OnResizeDrag(qzgui_DragOffsetX, qzgui_DragOffsetY);
        break;
    case 30:
        OnHoverShort();
        break;
    case 31:
        OnHoverLong();
        break;
    case 32:
        Open();
        break;
    case 33:
        Close();
        break;
    case 34:
        Enable();
        break;
    case 35:
        Disable();
        break;
    case 36:
        OnChildEvent(static_cast<qzguiobject*>(parameter));
        break;
    case 37:
        OnPeriodic();
        break;
    case 38:
        OnCheck();
        break;
    case 39:
        OnUncheck();
        break;
    case 40:
        OnStepUp();
        break;
    case 41:
        OnStepDown();
        break;
    case 42:
        OnStepLeft();
        break;
    case 43:
        OnStepRight();
        break;
    case 44:
        OnPageUp();
        break;
    case 45:
        OnPageDown();
        break;
    case 46:
        OnOK();
        break;
    case 47:
        OnCancel();
        break;
    case 48:
        OnPrevious();
        break;
    case 49:
        OnNext();
        break;
    case 50:
        OnSelected();
        break;
    case 51:
        OnUnselected();
        break;
    case 52:
        OnEvent52();
        break;
    case 53:
        OnEvent53();
        break;
    case 54:
        OnEvent54();
        break;
    case 55:
        OnSelectAll();
        break;
    case 56:
        OnSelectNone();
        break;
    case 57:
        SetFocus();
        break;
    case 58:
        OnFocusLost();
        break;
    case 59:
        Activate();
        break;
    case 60:
        Deactivate();
        break;
    case 61:
        Show();
        break;
    case 62:
        Hide();
        break;
    case 63:
        OnBlink();
        break;
    case 64:
        ToggleMaximize();
        break;
    case 65:
        OnEvent65();
        break;
    default: // 0, 1, 20, 21 (disabled items' enter and leave), 66, 67 and above: bindings only
        break;
    }
    return 0;
}

const qzstring& qzguiobject::GetText() const
{
    // The result is a reference, so the empty string has to outlive the call; one static object
    // serves the objects that do not override this.
    static const qzstring kEmpty;
    return kEmpty;
}

// The list takes ownership: the binding is deleted by RemoveActions, RemoveActionsTo or
// DeleteChildren, so the caller must not delete it.
void qzguiobject::AddAction(qzguiaction* binding)
{
    m_Bindings.PushBack(binding);
}

qzguiaction* qzguiobject::BindChangeToMainHandler(void* parameter)
{
    // Listens for event 36, the one HandleEvent passes to OnChildEvent, and has no target object
    // because the callback does the work.
    auto* binding = new qzguiaction(36, nullptr, 0, parameter);
    // Looked up at call time: the windows may install the handler after their widgets bound to it.
    binding->SetCallbackD(
        [](void* value)
        {
            if (g_MainHandler)
            {
                g_MainHandler(value);
            }
        });
    AddAction(binding);
    return binding;
}

// Removes each binding that listens for the event, not just the first.
void qzguiobject::RemoveActions(int sourceEvent)
{
    // Runs backwards because RemoveAt moves later entries down: taking out slot 1 of 3 moves slot
    // 2 into it, and that one has already been visited.
    for (std::uint64_t i = m_Bindings.count; i-- > 0;)
    {
        qzguiaction* binding = m_Bindings[i];
        if (binding == nullptr || binding->GetSourceEvent() != sourceEvent)
        {
            continue;
        }
        if (qzguidispatchscope::IsOpen())
        {
            m_Bindings[i] = nullptr;
            // The slot is emptied and the binding marked before it is deleted below, so a dispatch
            // loop further up the stack finds null there. The gap stays until CompactLists runs.
            binding->MarkRemoved();
            qzguidispatchscope::QueueCompact(this);
        }
        else
        {
            m_Bindings.RemoveAt(i);
        }
        delete binding;
    }
}

// Works as RemoveActions does but selects by target. The target's address is only compared, so the
// destructor can call this for an object that is half gone.
void qzguiobject::RemoveActionsTo(const qzguiobject* target)
{
    for (std::uint64_t i = m_Bindings.count; i-- > 0;)
    {
        qzguiaction* binding = m_Bindings[i];
        if (binding == nullptr || binding->GetTarget() != target)
        {
            continue;
        }
        if (qzguidispatchscope::IsOpen())
        {
            m_Bindings[i] = nullptr;
            binding->MarkRemoved();
            qzguidispatchscope::QueueCompact(this);
        }
        else
        {
            m_Bindings.RemoveAt(i);
        }
        delete binding;
    }
}

qzguitimer* qzguiobject::AddTimer(int kind, double delay, int event, double fadeTime, int count)
{
    // This object becomes the timer's owner, and the current GUI time is handed over with the
    // settings.
    return AddTimer(new qzguitimer(this, kind, delay, event, fadeTime, count, qzgui_Time));
}

// The list owns the timer from here on, even when the timer names another object as its owner. The
// pointer is returned so that it can be passed to RemoveTimer.
qzguitimer* qzguiobject::AddTimer(qzguitimer* timer)
{
    m_Timers.PushBack(timer);
    return timer;
}

// A timer that is not in this list is left untouched, neither stopped nor deleted.
void qzguiobject::RemoveTimer(qzguitimer* timer)
{
    for (std::uint64_t i = 0; i < m_Timers.count; ++i)
    {
        if (m_Timers[i] != timer)
        {
            continue;
        }
        timer->Stop();
        if (qzguidispatchscope::IsOpen())
        {
            // TickTimers may be walking this list, so the slot is emptied rather than removed and
            // the other timers keep their index.
            m_Timers[i] = nullptr;
            qzguidispatchscope::QueueCompact(this);
        }
        else
        {
            m_Timers.RemoveAt(i);
        }
        delete timer;
        return;
    }
}

void qzguiobject::TickTimers(double now)
{
    // A hidden object stops the walk here, so its descendants get no ticks either, shown or not.
    if (!IsShown())
    {
        return;
    }
    qzguidispatchscope scope;
    // Last to first, the count read again before each step: a tick's event may empty the list.
    for (std::uint64_t i = m_Timers.count; i-- > 0;)
    {
        // The list can shrink below i during a tick, for instance when DeleteChildren swaps it
        // away; the slot would then lie past the end.
        if (i >= m_Timers.count)
        {
            break;
        }
        qzguitimer* timer = m_Timers[i];
        if (timer != nullptr && timer->IsActive())
        {
            timer->Tick(now);
        }
    }
    for (std::uint64_t i = 0; i < m_Children.count;)
    {
        qzguiobject* child = m_Children[i];
        if (child != nullptr && child->IsShown())
        {
            child->TickTimers(now);
        }
        // The child may be gone by now, so the pointer is passed on only to be compared, not to be
        // followed.
        i = NextChildIndex(i, child);
    }
}

// With children A, B, C and B just ticked at 1: if B left, C now sits at 1 and 1 is returned; if A
// left, B is found at 0 and the result is again 1, which is C. If nothing moved, it is 2.
std::uint64_t qzguiobject::NextChildIndex(std::uint64_t index, const qzguiobject* child) const
{
    // A tick's event may detach children, this one among them (a window that closes itself): the walk goes on
    // behind the child where it is now, or at its old slot, which the next child moved down into.
    if (index < m_Children.count && m_Children[index] == child)
    {
        return index + 1;
    }
    for (std::uint64_t i = 0; i < m_Children.count; ++i)
    {
        if (m_Children[i] == child)
        {
            return i + 1;
        }
    }
    return index;
}

// Reaches the whole subtree, shown or not. A timer in the list that names another owner is passed
// over, as its running is not this object's to decide.
void qzguiobject::StopTimers()
{
    for (std::uint64_t i = 0; i < m_Timers.count; ++i)
    {
        qzguitimer* timer = m_Timers[i];
        if (timer != nullptr && timer->GetOwner() == this)
        {
            timer->Stop();
        }
    }
    for (std::uint64_t i = 0; i < m_Children.count; ++i)
    {
        if (m_Children[i] != nullptr)
        {
            m_Children[i]->StopTimers();
        }
    }
}

// Covers this object's own timers only and does not go down to the children as StopTimers does.
// The current GUI time is handed to each timer as its new start.
void qzguiobject::RestartTimers()
{
    for (std::uint64_t i = 0; i < m_Timers.count; ++i)
    {
        qzguitimer* timer = m_Timers[i];
        if (timer != nullptr && timer->GetOwner() == this)
        {
            timer->Restart(qzgui_Time);
        }
    }
}

// Moves the remaining entries down in their order: A, null, B becomes A, B with kept 2. kept never
// passes i, so no entry is overwritten before it is read. Entries change their index, so this must
// not run inside a loop over either list. Children need no pass, because DetachChild closes its
// gap at once.
void qzguiobject::CompactLists()
{
    std::uint64_t kept = 0;
    for (std::uint64_t i = 0; i < m_Bindings.count; ++i)
    {
        if (m_Bindings[i] != nullptr)
        {
            m_Bindings[kept++] = m_Bindings[i];
        }
    }
    m_Bindings.Resize(kept);
    kept = 0;
    for (std::uint64_t i = 0; i < m_Timers.count; ++i)
    {
        if (m_Timers[i] != nullptr)
        {
            m_Timers[kept++] = m_Timers[i];
        }
    }
    m_Timers.Resize(kept);
}

qzguiaction* qzguiobject_Connect(qzguiobject* source, int sourceEvent, qzguiobject* target, int targetEvent)
{
    return qzguiobject_ConnectWith(source, sourceEvent, target, targetEvent, nullptr);
}

qzguiaction* qzguiobject_ConnectWith(qzguiobject* source, int sourceEvent, qzguiobject* target, int targetEvent,
                                     void* parameter)
{
    // The binding belongs to the source, so the returned pointer is for adjusting it and not for
    // deleting. A dying target asks only its holder to drop bindings to it.
    auto* binding = new qzguiaction(sourceEvent, target, targetEvent, parameter);
    source->AddAction(binding);
    return binding;
}

// Replaces the earlier handler, also for bindings already made. An empty one turns their callbacks
// into no-ops.
void qzgui_SetMainHandler(qzfunction<void(void*)> handler)
{
    g_MainHandler = std::move(handler);
}

// Accepts null, so a caller can pass a control that may not exist. The calls are the same ones
// events 34 and 35 lead to, but made directly, so bindings to those events are not run from here.
void qzguiobject_SetEnabled(qzguiobject* item, bool enabled)
{
    if (item == nullptr)
    {
        return;
    }
    if (enabled)
    {
        item->Enable();
    }
    else
    {
        item->Disable();
    }
}
