#include "graphics/values/graphics_flasher.h"

#include "core/types/qzmember_declare.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr uint64_t kSinglePulse = qzstringhash::Compute("SinglePulse").value;
constexpr uint64_t kDoublePulse = qzstringhash::Compute("DoublePulse").value;
constexpr uint64_t kTriplePulse = qzstringhash::Compute("TriplePulse").value;
constexpr uint64_t kRectangle = qzstringhash::Compute("Rectangle").value;
constexpr uint64_t kTriangle = qzstringhash::Compute("Triangle").value;

// p less p truncated toward zero to a 32-bit integer, so negative times give negative fractions. Beyond that
// integer's range the whole part is dropped all the same (the pattern keeps running); NaN gives 0.
double FractionOfCycle(double p)
{
    if (std::isnan(p))
    {
        return 0.0;
    }
    if (std::fabs(p) < 2147483648.0)
    {
        return p - double(int32_t(p));
    }
    return p - std::trunc(p);
}
} // namespace

void graphics_flasher::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Function", &graphics_flasher::m_Function));
    type.AddMember(qzmember_Declare("Period", &graphics_flasher::m_Period));
    type.AddMember(qzmember_Declare("Phase", &graphics_flasher::m_Phase));
    type.AddMember(qzmember_Declare("Minimum", &graphics_flasher::m_Minimum));
    type.AddMember(qzmember_Declare("Maximum", &graphics_flasher::m_Maximum));
    type.AddMember(qzmember_Declare("InputTime", &graphics_flasher::m_InputTime, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("InputEnable", &graphics_flasher::m_InputEnable, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* node) { return static_cast<const graphics_flasher*>(node)->GetOutput(); },
        qzmemberbase::kFlagOutput, {"InputTime", "InputEnable"}));
}

QZ_REGISTER_TYPE(graphics_flasher);

qztype& graphics_flasher::GetObjectType() const
{
    return qztype::Get<graphics_flasher>();
}

void graphics_flasher::SetUp(const qzstring&)
{
    if (!(m_Period >= kPeriodMin))
    {
        m_Period = kPeriodMin;
    }
    else if (m_Period > kPeriodMax)
    {
        m_Period = kPeriodMax;
    }
}

double graphics_flasher::GetOutput() const
{
    if (!m_InputEnable.IsConnected() || !(m_InputEnable.Get() > 0.5))
    {
        return 0.0;
    }
    // Before set-up the period is as read: one of 0 (or not a number) gives no pattern instead of dividing by it.
    if (m_Period == 0.0 || std::isnan(m_Period))
    {
        return m_Minimum;
    }
    const double f = FractionOfCycle(m_InputTime.Get() / m_Period + m_Phase);
    const uint64_t function = m_Function.value;
    bool lit = false;
    if (function == kSinglePulse)
    {
        lit = f < 0.03;
    }
    else if (function == kDoublePulse)
    {
        lit = f < 0.03 || (f > 0.1 && f < 0.13);
    }
    else if (function == kTriplePulse)
    {
        lit = f < 0.03 || (f > 0.1 && f < 0.13) || (f > 0.2 && f < 0.23);
    }
    else if (function == kRectangle)
    {
        lit = f < 0.5;
    }
    else if (function == kTriangle)
    {
        // Two parabolic arcs meeting at Maximum halfway through the cycle.
        const double range = m_Maximum - m_Minimum;
        if (f <= 0.5)
        {
            return 4.0 * range * f * f + m_Minimum;
        }
        const double rest = 2.0 - 2.0 * f;
        return rest * rest * range + m_Minimum;
    }
    return lit ? m_Maximum : m_Minimum;
}
