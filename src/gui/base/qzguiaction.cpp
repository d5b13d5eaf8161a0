#include "gui/base/qzguiaction.h"

#include "gui/base/qzguidispatchscope.h"
#include "gui/base/qzguiobject.h"

#include <utility>

qzguiaction::qzguiaction(int sourceEvent, qzguiobject* target, int targetEvent, void* parameter)
    : m_Target(target)
    , m_Parameter(parameter)
    , m_SourceEvent(sourceEvent)
    , m_TargetEvent(targetEvent)
{
}

void qzguiaction::SetCallbackE(CallbackE callback, int value)
{
    m_CallbackE = std::move(callback);
    m_IntValue = value;
}

void qzguiaction::Execute(void* eventParameter)
{
    // A callback may delete this binding, its target or its source; they outlive the scope.
    qzguidispatchscope scope;
    if (m_CallbackC)
    {
        m_CallbackC(this, eventParameter);
    }
    if (m_CallbackE)
    {
        m_CallbackE(m_IntValue);
    }
    if (m_CallbackD)
    {
        m_CallbackD(m_Parameter);
    }
    if (m_CallbackB)
    {
        m_CallbackB(m_Target);
    }
    if (m_CallbackA)
    {
        m_CallbackA(m_Target, m_Parameter);
    }
    if (m_TargetEvent != 0)
    {
        Send(m_TargetEvent, eventParameter);
    }
}

void qzguiaction::Dispatch(int id, void* eventParameter)
{
    qzguidispatchscope scope;
    // Three independent checks: a binding on an exact id that is also a wildcard both executes and forwards.
    if (m_SourceEvent == id)
    {
        Execute(eventParameter);
    }
    if (m_SourceEvent == kAnyEvent)
    {
        Send(m_TargetEvent == kAnyEvent ? id : m_TargetEvent, eventParameter);
    }
    if (m_SourceEvent == kAnyPointerEvent)
    {
        if (m_TargetEvent == kAnyPointerEvent)
        {
            if (id >= 2 && id <= 18)
            {
                Send(id, eventParameter);
            }
        }
        else if (id > 1)
        {
            Send(m_TargetEvent, eventParameter);
        }
    }
}

void qzguiaction::Send(int id, void* eventParameter)
{
    // A binding unbound by one of its own callbacks (its target may be on its way out) sends nothing more.
    if (m_Target == nullptr || m_Removed)
    {
        return;
    }
    m_Target->SendEvent(id, m_Parameter != nullptr ? m_Parameter : eventParameter);
}
