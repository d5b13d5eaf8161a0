#pragma once
#include "gui/base/qzgui.h"

class qzguiobject;

// Makes its owner act later or repeatedly: after a delay it sends the owner an event once or periodically, or
// fades the owner's opacity out or in and then sends the event. Owned by its owner's timer list (created there by
// qzguiobject::AddTimer); ticked once a frame with the GUI time while the owner and its ancestors are shown.
// Render thread only.
class qzguitimer : public qzgui
{
public:
    static constexpr int kOnce = 0;          // send the event; removed
    static constexpr int kPeriodic = 1;      // restart the period, send the event
    static constexpr int kFadeOut = 2;       // opacity 1 to 0 over the fade time, then the event; stays, idle
    static constexpr int kFadeOutRemove = 3; // as kFadeOut, then removed
    static constexpr int kFadeIn = 4;        // opacity 0 to 1 over the fade time, then the event; stays, idle
    static constexpr int kFadeInRemove = 5;  // as kFadeIn, then removed

    // count: acts at most that many times before it removes itself; negative keeps it until its kind removes it.
    qzguitimer(qzguiobject* owner, int kind, double delay, int event, double fadeTime, int count, double start);

    std::string_view GetTypeName() const override { return "qzguitimer"; }

    // One step at GUI time now (s); nothing until more than the delay has passed since the start.
    void Tick(double now);

    void Restart(double now)
    {
        m_Start = now;
        m_Active = 1;
    }

    void Stop() { m_Active = 0; }

    bool IsActive() const { return m_Active != 0; }

    qzguiobject* GetOwner() const { return m_Owner; }

    int GetKind() const { return m_Kind; }

    int GetEvent() const { return m_Event; }

    int GetCount() const { return m_Count; }

    double GetStart() const { return m_Start; }

    double GetDelay() const { return m_Delay; }

    double GetFadeTime() const { return m_FadeTime; }

private:
    double m_Start = 0.0; // s, GUI time at which the current period began
    int m_Active = 1;
    int m_Kind = kOnce;
    double m_Delay = 0.0;           // s
    qzguiobject* m_Owner = nullptr; // holds this timer in its list
    int m_Event = 0;                // sent to the owner; 0 reaches no handler
    double m_FadeTime = 0.0;        // s
    int m_Count = -1;               // lowered at every tick past the delay
};
