#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"
#include "gui/base/qzgui.h"

#include <cstdint>

class qzguiaction;
class qzguitimer;
class qzstring;

// Every element of the in-flight window system, and plain relay objects that only receive events and pass them on.
// An event is a number (2-65 reach a handler below; 0, 20, 21, 66, 67 and ids above 65 only the bindings) with one
// pointer-sized parameter; events 27, 28 and 36 carry an object. SendEvent runs the handler, then every binding,
// which may send an event on to a target or call callbacks. Events never climb to the parent by themselves.
// Owns its children, bindings and timers: destroying an object destroys its timers, bindings and children, in this
// order. One destroyed while still in a child list takes itself out of it first (and out of its frame's lists,
// see qzguiitem), so a direct delete leaves nothing naming it. Render thread only.
class qzguiobject : public qzgui
{
public:
    qzguiobject() = default;
    ~qzguiobject() override;

    std::string_view GetTypeName() const override { return "qzguiobject"; }

    // Appends the child; the parent field is the caller's (frames set it).
    virtual bool AttachChild(qzguiobject* child);
    // Removes the first occurrence; returns its former index, the child count when absent.
    virtual std::uint64_t DetachChild(qzguiobject* child);
    // Deletes every timer, then every binding, then every child, each list in order; the lists end empty. Each
    // child stops counting this object as its holder first: its destructor has nothing to take out again.
    virtual void DeleteChildren();

    virtual void SendEvent(int id, void* parameter);
    // Calls the handler of ids 2-65 with the arguments it takes; returns the handler's result (0 for the rest).
    virtual int HandleEvent(int id, void* parameter);

    virtual void SetAlpha(float /*alpha*/) {}

    virtual bool IsActive() const { return false; }

    virtual bool IsShown() const { return false; }

    virtual const qzstring& GetText() const; // a shared empty string

    // The handlers, with the event that calls each.
    // clang-format off
    virtual void OnMouseMove(int /*x*/, int /*y*/) {}                // 2
    virtual int OnMouseWheel(int /*delta*/) { return 0; }            // 15
    virtual void OnLeftDown() {}                                     // 3
    virtual void OnLeftUp() {}                                       // 4
    virtual void OnClick() {}                                        // 5
    virtual void OnDoubleClick() {}                                  // 6
    virtual void OnRightDown() {}                                    // 10
    virtual void OnRightUp() {}                                      // 9
    virtual void OnRightClick() {}                                   // 7
    virtual void OnRightDoubleClick() {}                             // 8
    virtual void OnMiddleUp() {}                                     // 13
    virtual void OnMiddleDown() {}                                   // 14
    virtual void OnMiddleClick() {}                                  // 11
    virtual void OnMiddleDoubleClick() {}                            // 12
    virtual void OnPointerOver() {}                                  // 16
    virtual void OnPointerEnter() {}                                 // 17
    virtual void OnPointerLeave() {}                                 // 18
    virtual void OnPointerMoved() {}                                 // 19
    virtual void OnHoverShort() {}                                   // 30
    virtual void OnHoverLong() {}                                    // 31
    virtual void OnDragBegin(int /*x*/, int /*y*/) {}                // 22
    virtual void OnDragMove(int /*dx*/, int /*dy*/) {}               // 23
    virtual void OnDragEnd(int /*dx*/, int /*dy*/) {}                // 26
    virtual void OnDroppedOn(qzguiobject* /*dragged*/) {}            // 27
    virtual void OnDroppedOnWithControl(qzguiobject* /*dragged*/) {} // 28
    virtual void OnDragEnter() {}                                    // 24
    virtual void OnDragLeave() {}                                    // 25
    virtual void OnResizeDrag(int /*dx*/, int /*dy*/) {}             // 29
    virtual void Open() {}                                           // 32
    virtual void Close() {}                                          // 33
    virtual void Enable() {}                                         // 34
    virtual void Disable() {}                                        // 35
    virtual void OnChildEvent(qzguiobject* /*sender*/) {}            // 36
    virtual void OnPeriodic() {}                                     // 37
    virtual void OnCheck() {}                                        // 38
    virtual void OnUncheck() {}                                      // 39
    virtual void OnStepUp() {}                                       // 40
    virtual void OnStepDown() {}                                     // 41
    virtual void OnStepLeft() {}                                     // 42
    virtual void OnStepRight() {}                                    // 43
    virtual void OnPageUp() {}                                       // 44
    virtual void OnPageDown() {}                                     // 45
    virtual void OnOK() {}                                           // 46
    virtual void OnCancel() {}                                       // 47
    virtual void OnPrevious() {}                                     // 48
    virtual void OnNext() {}                                         // 49
    virtual void OnSelected() {}                                     // 50
    virtual void OnUnselected() {}                                   // 51
    virtual void OnEvent52() {}                                      // 52
    virtual void OnEvent53() {}                                      // 53
    virtual void OnEvent54() {}                                      // 54
    virtual void OnSelectAll() {}                                    // 55
    virtual void OnSelectNone() {}                                   // 56
    virtual void SetFocus() {}                                       // 57
    virtual void OnFocusLost() {}                                    // 58
    virtual void Activate() {}                                       // 59
    virtual void Deactivate() {}                                     // 60
    virtual void Show() {}                                           // 61
    virtual void Hide() {}                                           // 62
    virtual void OnBlink() {}                                        // 63
    virtual void ToggleMaximize() {}                                 // 64
    virtual void OnEvent65() {}                                      // 65

    // clang-format on

    virtual float EvaluateCurve(float /*x*/) { return 0.0f; }

    // Whether the object or an object inside it holds the keyboard focus; items answer, a plain object never
    // does. Fading timers wait while it answers nonzero.
    virtual int HasFocus() const { return 0; }

    // Appends a binding, which the object then owns.
    void AddAction(qzguiaction* binding);
    // Binds change event 36 to the simulator GUI's selection handler (qzgui_SetMainHandler), called with parameter.
    qzguiaction* BindChangeToMainHandler(void* parameter);
    // Deletes the bindings of that source event, scanning from the last binding to the first.
    void RemoveActions(int sourceEvent);
    // Deletes the bindings that send to target, scanning from the last binding to the first.
    void RemoveActionsTo(const qzguiobject* target);

    // A timer on this object, started at qzgui_Time and active (qzguitimer tells the kinds).
    qzguitimer* AddTimer(int kind, double delay, int event, double fadeTime, int count);
    // Appends a timer made for this object, which the object then owns.
    qzguitimer* AddTimer(qzguitimer* timer);
    // Takes the timer out of the list and deletes it.
    void RemoveTimer(qzguitimer* timer);
    // Ticks the active timers, last to first, then the shown children's; nothing while the object is hidden.
    void TickTimers(double now);
    // Makes this object's timers and all its descendants' idle (a closing item).
    void StopTimers();
    // Makes this object's own timers active again from qzgui_Time (a showing item).
    void RestartTimers();

    qzguiobject* GetParent() const { return m_Parent; }

    void SetParent(qzguiobject* parent) { m_Parent = parent; }

    // Entries may be empty while a dispatch runs (qzguidispatchscope); walks skip them.
    const qzlist<qzguiobject*, 8>& GetChildren() const { return m_Children; }

    const qzlist<qzguiaction*, 8>& GetBindings() const { return m_Bindings; }

    const qzlist<qzguitimer*, 8>& GetTimers() const { return m_Timers; }

    // The object whose child list holds this one (AttachChild, until DetachChild or DeleteChildren), which the
    // parent field need not be.
    qzguiobject* GetHolder() const { return m_Holder; }

private:
    friend class qzguidispatchscope;

    // Where the children's timer walk goes on after child, which was at index before its tick.
    std::uint64_t NextChildIndex(std::uint64_t index, const qzguiobject* child) const;
    // Takes the empty entries that dispatches left out of the binding and timer lists.
    void CompactLists();

    qzguiobject* m_Parent = nullptr;    // not owned
    qzguiobject* m_Holder = nullptr;    // not owned; the child list this object is in
    qzlist<qzguiobject*, 8> m_Children; // owned; growth capacity × 3/2 + 8
    qzlist<qzguiaction*, 8> m_Bindings; // owned bindings
    qzlist<qzguitimer*, 8> m_Timers;    // owned
    bool m_CompactPending = false;      // queued in qzguidispatchscope
};

// A binding from the source's event to the target's event; the target receives the triggering event's parameter.
qzguiaction* qzguiobject_Connect(qzguiobject* source, int sourceEvent, qzguiobject* target, int targetEvent);
// The same with a fixed parameter (mostly the source, so that the target learns who sent the event).
qzguiaction* qzguiobject_ConnectWith(qzguiobject* source, int sourceEvent, qzguiobject* target, int targetEvent,
                                     void* parameter);

// Enables or disables the item (events 34, 35) by calling it directly, since a disabled item takes no events, the
// enabling one included; a null item is left alone.
void qzguiobject_SetEnabled(qzguiobject* item, bool enabled);

// The simulator GUI's selection handler behind BindChangeToMainHandler, installed by the in-flight windows;
// an empty one (the default) makes those bindings call nothing.
void qzgui_SetMainHandler(qzfunction<void(void*)> handler);
