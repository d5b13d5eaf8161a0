#include "shell/qzsyswin_framepacer.h"

#include <algorithm>

qzsyswin_framepacer::qzsyswin_framepacer(clock now, yield wait)
    : m_Now(now)
    , m_Wait(wait)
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
    // Frame-accurate pacing: a sleep of a whole period would overshoot by the scheduler's granularity.
    while (m_Now() < target)
    {
        m_Wait();
    }
    m_PreviousLimited = m_Now();
}
