#include "gui/base/qzguitimer.h"

#include "gui/base/qzgui_state.h"
#include "gui/base/qzguidispatchscope.h"
#include "gui/base/qzguiobject.h"

qzguitimer::qzguitimer(qzguiobject* owner, int kind, double delay, int event, double fadeTime, int count, double start)
    : m_Start(start)
    , m_Kind(kind)
    , m_Delay(delay)
    , m_Owner(owner)
    , m_Event(event)
    , m_FadeTime(fadeTime)
    , m_Count(count)
{
}

void qzguitimer::Tick(double now)
{
    const double elapsed = now - m_Start;
    if (!(elapsed > m_Delay))
    {
        return;
    }
    // The owner's event may delete this timer or the owner; both outlive the scope.
    qzguidispatchscope scope;
    if (--m_Count == -1)
    {
        m_Owner->RemoveTimer(this);
        return;
    }
    switch (m_Kind)
    {
    case kOnce:
        m_Owner->SendEvent(m_Event, nullptr);
        m_Owner->RemoveTimer(this);
        break;
    case kPeriodic:
        // The next period starts now: frames missed while stalled are not caught up.
        m_Start = now;
        m_Owner->SendEvent(m_Event, nullptr);
        break;
    case kFadeOut:
    case kFadeOutRemove:
    {
        // The fade waits while the owner holds the keyboard focus; its opacity stays where it is.
        if (m_Owner->HasFocus() != 0)
        {
            Restart(qzgui_Time);
            break;
        }
        const double t = elapsed - m_Delay;
        if (t < m_FadeTime)
        {
            m_Owner->SetAlpha(static_cast<float>(1.0 - t / m_FadeTime));
            break;
        }
        m_Owner->SetAlpha(0.0f);
        m_Owner->SendEvent(m_Event, nullptr);
        m_Active = 0;
        if (m_Kind == kFadeOutRemove)
        {
            m_Owner->RemoveTimer(this);
        }
        break;
    }
    case kFadeIn:
    case kFadeInRemove:
    {
        const double t = elapsed - m_Delay;
        if (t < m_FadeTime)
        {
            m_Owner->SetAlpha(static_cast<float>(t / m_FadeTime));
            break;
        }
        m_Owner->SetAlpha(1.0f);
        m_Owner->SendEvent(m_Event, nullptr);
        m_Active = 0;
        if (m_Kind == kFadeInRemove)
        {
            m_Owner->RemoveTimer(this);
        }
        break;
    }
    default:
        break;
    }
}
