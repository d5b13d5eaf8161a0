#include "shell/qzsyswin_framepacer.h"

#include <algorithm>

qzsyswin_framepacer::qzsyswin_framepacer(clock now, yield wait, sleep rest)
    : m_Now(now)
    , m_Wait(wait)
    , m_Sleep(rest)
{
}

double qzsyswin_framepacer::TakeFrameTime(double now)
{
    // The first frame subtracts the largest double and so lands on 0.
    const double dt = std::clamp(now - m_PreviousFrame, 0.0, kLongestFrame);
    m_PreviousFrame = now;
    return dt;
}

void qzsyswin_framepacer::Limit(int32_t framesPerSecond)
{
    if (framesPerSecond < kLowestLimit)
    {
        return;
    }
    const double target = 1.0 / double(framesPerSecond) + m_PreviousLimited;
    // A capped frame must not keep a core busy, yet a sleep of the whole wait would overshoot by the scheduler's
    // granularity: sleep all but the margin, then yield until the target for a frame-accurate end.
    for (double now = m_Now(); now < target; now = m_Now())
    {
        const double left = target - now;
        if (m_Sleep != nullptr && left > kSleepMargin)
        {
            m_Sleep(left - kSleepMargin);
        }
        else
        {
            m_Wait();
        }
    }
    m_PreviousLimited = m_Now();
}
