#pragma once
#include "core/memory/qzfunction.h"
#include "gui/base/qzgui.h"

#include <utility>

class qzguiobject;

// An event binding: owned by the object it is attached to (the source), it reacts to one of the source's events by
// calling its callbacks and sending an event to its target. Source event 1 stands for the pointer events 2-18 and
// 68 for every event. The target is not owned: it must outlive the binding or be unbound (RemoveActionsTo).
// Render thread only.
class qzguiaction : public qzgui
{
public:
    static constexpr int kAnyPointerEvent = 1;
    static constexpr int kAnyEvent = 68;

    using CallbackA = qzfunction<void(qzguiobject* target, void* parameter)>;
    using CallbackB = qzfunction<void(qzguiobject* target)>;
    using CallbackC = qzfunction<void(qzguiaction* binding, void* eventParameter)>;
    using CallbackD = qzfunction<void(void* parameter)>;
    using CallbackE = qzfunction<void(int value)>;

    // A non-null parameter replaces the event's own in what the target receives; target event 0 sends nothing.
    qzguiaction(int sourceEvent, qzguiobject* target, int targetEvent, void* parameter);

    std::string_view GetTypeName() const override { return "qzguiaction"; }

    // Calls C, E, D, B and A, in this order, then sends the target event to the target.
    virtual void Execute(void* eventParameter);

    // The source sent event id: executes on an exact match, forwards to the target on a wildcard.
    void Dispatch(int id, void* eventParameter);

    void SetCallbackA(CallbackA callback) { m_CallbackA = std::move(callback); }

    void SetCallbackB(CallbackB callback) { m_CallbackB = std::move(callback); }

    void SetCallbackC(CallbackC callback) { m_CallbackC = std::move(callback); }

    void SetCallbackD(CallbackD callback) { m_CallbackD = std::move(callback); }

    void SetCallbackE(CallbackE callback, int value);

    // Taken out of its object's list during a dispatch: it waits for deletion and sends nothing more.
    void MarkRemoved() { m_Removed = true; }

    qzguiobject* GetTarget() const { return m_Target; }

    void* GetParameter() const { return m_Parameter; }

    int GetSourceEvent() const { return m_SourceEvent; }

    int GetTargetEvent() const { return m_TargetEvent; }

    int GetIntValue() const { return m_IntValue; }

    bool IsRemoved() const { return m_Removed; }

private:
    void Send(int id, void* eventParameter);

    qzguiobject* m_Target = nullptr; // not owned; may be empty
    void* m_Parameter = nullptr;     // replaces the event's parameter when not empty
    int m_SourceEvent = 0;
    int m_TargetEvent = 0; // 0: Execute sends nothing
    CallbackA m_CallbackA;
    CallbackB m_CallbackB;
    CallbackC m_CallbackC;
    CallbackD m_CallbackD;
    CallbackE m_CallbackE;
    int m_IntValue = 0; // argument of callback E
    bool m_Removed = false;
};
