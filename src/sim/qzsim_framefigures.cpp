/*
 * Sums the durations of each frame until at least one second of clock time has passed, then
 * publishes the rate and the means together. The frame that closes a second also starts the next,
 * so no time falls between them.
 */
#include "sim/qzsim_framefigures.h"

#include <cmath>

bool qzsim_framefigures::AddFrame(double clock, double frameStep, double computeStep, double render)
{
    if (!std::isfinite(clock))
    {
        return false;
    }
    if (m_Start < 0.0 || clock < m_Start)
    {
        m_Start = clock;
        m_Frames = 0;
        m_FrameStep = m_ComputeStep = m_Render = 0.0;
        return false;
    }
    ++m_Frames;
    // A duration that is not a number would poison the whole second's mean.
    m_FrameStep += std::isfinite(frameStep) ? frameStep : 0.0;
    m_ComputeStep += std::isfinite(computeStep) ? computeStep : 0.0;
    m_Render += std::isfinite(render) ? render : 0.0;
    const double span = clock - m_Start;
    if (span < kInterval)
    {
        return false;
    }
    const double frames = double(m_Frames);
    // Divides by the real span: 61 frames in 1.01 s give 60.4 per second.
    m_Last = second{m_Frames, frames / span, m_FrameStep / frames, m_ComputeStep / frames, m_Render / frames};
    m_Start = clock;
    m_Frames = 0;
    m_FrameStep = m_ComputeStep = m_Render = 0.0;
    return true;
}

void qzsim_framefigures::Reset()
{
    *this = qzsim_framefigures();
}
