/*
 * Turns channel values into button events and imitates the dropouts of a weak radio link.
 * StepFailure cycles through waiting, glitch and freeze, and in the last two it overwrites
 * m_FunctionValue with m_FailureValue, so it has to run after Update has computed the live values.
 * Its true result marks a failure start, at most once a minute.
 */
#include "core/numerics/qzrandomgenerator.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"

#include <algorithm>
#include <cmath>

namespace
{
// A draw below n: the top of the 64-bit product, so every value below n is about equally likely.
uint32_t DrawBelow(qzrandomgenerator& random, uint32_t n)
{
    // With n = 5 a draw of 0x80000000 makes 2.5 before the shift drops the fraction, so 2.
    return uint32_t((uint64_t(random.Next()) * n) >> 32);
}

bool FunctionExists(int32_t function)
{
    return function >= 0 && function < qzcontroller_rc::kFunctions && qzfunctioninfo_table[function] != nullptr;
}
} // namespace

// Key -2 matches no key slot, so just the button slots bound to channel c react.
void qzcontroller_rc::StepSwitchEdges()
{
    for (int32_t c = 0; c < kChannels; ++c)
    {
        const float value = m_ChannelValue[c];
        // Exactly 0 changes nothing in either direction; a negative value or NaN releases.
        if (value > 0.0f && m_SwitchState[c] == 0)
        {
            OnKeyDown(-2, 0, c);
            m_SwitchState[c] = 1;
        }
        else if (!(value >= 0.0f) && m_SwitchState[c] == 1)
        {
            OnKeyUp(-2, 0, c);
            m_SwitchState[c] = 0;
        }
    }
}

double qzcontroller_rc::FailureRandom(qzrandomgenerator& random)
{
    const double u1 = qzrandomgenerator::ToUniform(random.Next());
    const double u2 = qzrandomgenerator::ToUniform(random.Next());
    // Lies in 0..2 and gathers around 1: 0.75 and 0.25 give 1 + 0.5 * -0.5 = 0.75.
    return 1.0 + (2.0 * u1 - 1.0) * (2.0 * u2 - 1.0);
}

bool qzcontroller_rc::StepFailure(double dt, qzrandomgenerator& random)
{
    if (m_LinkQuality > 0.999)
    {
        return false;
    }
    // The mean wait between failures grows steeply with the link quality: about a second at 0, minutes near 1.
    const double wait = std::exp(5.0 * m_LinkQuality);
    m_FailureTimer += dt;
    m_FailureMessageTimer += dt;
    if (m_FailureState == 0)
    {
        if (!(m_FailureTimer > wait * m_FailureInterval))
        {
            return false;
        }
        m_FailureState = 1;
        // The timer counts up from a negative value to zero, so the glitch lasts about half a
        // second at most.
        m_FailureTimer = -0.25 * FailureRandom(random);
        if (m_FailureMessageTimer > 60.0)
        {
            m_FailureMessageTimer = 0.0;
            return true;
        }
        return false;
    }
    if (m_FailureState == 1)
    {
        // A glitch: some functions jump to their live value, some drift by up to half a unit.
        for (int32_t j = int32_t(DrawBelow(random, 5)); FunctionExists(j); j += int32_t(DrawBelow(random, 4)) + 1)
        {
            // The + 1 in the step makes the walk advance even on a draw of 0.
            m_FailureValue[j] = m_FunctionValue[j];
        }
        for (int32_t j = int32_t(DrawBelow(random, 9)); FunctionExists(j); j += int32_t(DrawBelow(random, 8)) + 1)
        {
            const float drift = float(qzrandomgenerator::ToUniform(random.Next())) - 0.5f;
            m_FailureValue[j] = std::clamp(m_FailureValue[j] + drift, -1.5f, 1.5f);
        }
    }
    for (int32_t i = 0; FunctionExists(i); ++i)
    {
        // In state 2 nothing changes m_FailureValue, so the outputs stay frozen.
        m_FunctionValue[i] = m_FailureValue[i];
    }
    if (m_FailureTimer > 0.0)
    {
        if (m_FailureState == 1)
        {
            m_FailureState = 2;
            m_FailureTimer = -0.5 * FailureRandom(random);
        }
        else
        {
            m_FailureState = 0;
            // Scales the next wait by e^0 to e^2, about 1 to 7.4.
            m_FailureInterval = std::exp(FailureRandom(random));
        }
    }
    return false;
}

bool qzcontroller_rc::LacksAnalogRudder() const
{
    if (m_MouseDevice != nullptr)
    {
        return true;
    }
    const int32_t rudder = qzfunctioninfo_FindByName("Rudder");
    return rudder < 0 || GetCurrentSlot(rudder).output_channel_mode != qzconfiginfo_rc::kChannel;
}
