/*
 * Watches channel values over several steps to pick out the input being moved. A step first
 * updates marks and counts for the device's channels, then reports the lowest channel whose count
 * is at least 2 and clears that channel alone. Reset supplies the controller, so it has to come
 * before the first useful step.
 */
#include "input/qzchanneldetector.h"

#include "input/qzcontroller_rc.h"

#include <algorithm>
#include <cmath>
#include <iterator>

void qzchanneldetector::Reset(qzcontroller_rc* controller)
{
    m_Controller = controller;
    std::fill(std::begin(m_WasCentred), std::end(m_WasCentred), 0);
    std::fill(std::begin(m_ReachedHigh), std::end(m_ReachedHigh), 0);
    std::fill(std::begin(m_ReachedLow), std::end(m_ReachedLow), 0);
    std::fill(std::begin(m_Count), std::end(m_Count), 0);
}

int32_t qzchanneldetector::Step()
{
    if (m_Controller == nullptr)
    {
        return -1;
    }
    // This keeps GetChannelCount current; the channel values themselves change only in the
    // controller's Poll.
    m_Controller->RefreshDevice();
    const int32_t count = std::min(kChannels, m_Controller->GetChannelCount());
    const bool swings = m_Mode == 0;
    for (int32_t c = 0; c < count; ++c)
    {
        const float v = m_Controller->GetChannelValue(c);
        // Marks are set only before the first count.
        if (m_Count[c] == 0)
        {
            if (swings && v < -0.8f)
            {
                m_ReachedLow[c] = 1;
            }
            if (swings && v > 0.8f)
            {
                m_ReachedHigh[c] = 1;
            }
            if (std::fabs(v) < 0.3f)
            {
                m_WasCentred[c] = 1;
            }
        }
        if (swings && m_ReachedLow[c] != 0 && v > 0.8f)
        {
            ++m_Count[c];
        }
        if (swings && m_ReachedHigh[c] != 0 && v < -0.8f)
        {
            ++m_Count[c];
        }
        // Counts rise per step: a centred input then read at 0.9 in two steps reaches 2.
        if (m_WasCentred[c] != 0 && std::fabs(v) > 0.8f)
        {
            ++m_Count[c];
        }
    }
    for (int32_t c = 0; c < count; ++c)
    {
        if (m_Count[c] >= 2)
        {
            m_WasCentred[c] = 0;
            m_ReachedHigh[c] = 0;
            m_ReachedLow[c] = 0;
            m_Count[c] = 0;
            m_Direction = m_Controller->GetChannelValue(c) >= 0.0f ? 1.0f : -1.0f;
            return c;
        }
    }
    return -1;
}
