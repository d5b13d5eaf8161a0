/*
 * Turns stick and switch inputs into a throttle and a blade-pitch command. Two continuous states,
 * the autorotation and idle-up blends, are moved by GetDerivatives towards the position of their
 * switches, and the output getters use them as weights between curves. The throttle getter also
 * looks at the autorotation switch itself, so it cuts at once, while pitch follows the blend
 * alone. The state methods agree on the order: autorotation at index 0, idle-up at 1.
 */
#include "physics/signal/mixheli.h"

#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"

#include <cmath>

namespace
{
// The blend's rate towards 1 while its switch is on and towards 0 while it is off; 0 once there.
double PhaseBlendRate(bool on, double blend)
{
    if (on)
    {
        // A blend that has stepped slightly past 1 gets rate 0 and stays there until the switch
        // goes off.
        return blend < 1.0 ? mixheli::kBlendRate : 0.0;
    }
    return blend > 0.0 ? -mixheli::kBlendRate : 0.0;
}

bool IsMixSwitchOn(const qzgetinput<double>& input)
{
    // An unconnected switch counts as off, and so does one that reads NaN, because the comparison
    // fails.
    return input.IsConnected() && input.Get() > mixheli::kSwitchOn;
}

// Each default curve is the identity of the stick's range.
void FillIdentityCurve(qzlist<double>& list)
{
    // The same two values serve as points and as outputs, so Curve gives back any x from −1 to 1
    // and holds the end values beyond.
    list.Clear();
    list.PushBack(-1.0);
    list.PushBack(1.0);
}
} // namespace

void mixheli::DeclareMembers(qztype& type)
{
    const uint32_t input = qzmemberbase::kFlagInputLink;
    type.AddMember(qzmember_Declare("InputPitch", &mixheli::m_InputPitch, input));
    type.AddMember(qzmember_Declare("InputAutorotation", &mixheli::m_InputAutorotation, input));
    type.AddMember(qzmember_Declare("InputFlightPhase", &mixheli::m_InputFlightPhase, input));
    type.AddMember(qzmember_Declare("InputCyclicPitch", &mixheli::m_InputCyclicPitch, input));
    type.AddMember(qzmember_Declare("InputCyclicRoll", &mixheli::m_InputCyclicRoll, input));
    type.AddMember(qzmember_Declare("InputEngine", &mixheli::m_InputEngine, input));
    // InputFlightPhase is not listed because the getter sees it only through the m_IdleUp state;
    // InputAutorotation is listed because the getter reads that switch directly.
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetOutputThrottle",
        [](const void* object) { return static_cast<const mixheli*>(object)->GetOutputThrottle(); },
        qzmemberbase::kFlagOutput,
        {"InputPitch", "InputAutorotation", "InputCyclicPitch", "InputCyclicRoll", "InputEngine"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetOutputPitch", [](const void* object) { return static_cast<const mixheli*>(object)->GetOutputPitch(); },
        qzmemberbase::kFlagOutput, {"InputPitch"}));
    type.AddMember(qzmember_Declare("InputThrottleNormal", &mixheli::m_InputThrottleNormal));
    type.AddMember(qzmember_Declare("OutputThrottleNormal", &mixheli::m_OutputThrottleNormal));
    type.AddMember(qzmember_Declare("InputThrottleIdleUp", &mixheli::m_InputThrottleIdleUp));
    type.AddMember(qzmember_Declare("OutputThrottleIdleUp", &mixheli::m_OutputThrottleIdleUp));
    type.AddMember(qzmember_Declare("InputPitchNormal", &mixheli::m_InputPitchNormal));
    type.AddMember(qzmember_Declare("OutputPitchNormal", &mixheli::m_OutputPitchNormal));
    type.AddMember(qzmember_Declare("InputPitchIdleUp", &mixheli::m_InputPitchIdleUp));
    type.AddMember(qzmember_Declare("OutputPitchIdleUp", &mixheli::m_OutputPitchIdleUp));
    type.AddMember(qzmember_Declare("InputPitchAutorotation", &mixheli::m_InputPitchAutorotation));
    type.AddMember(qzmember_Declare("OutputPitchAutorotation", &mixheli::m_OutputPitchAutorotation));
    type.AddMember(qzmember_Declare("MixCyclicThrottle", &mixheli::m_MixCyclicThrottle));
    type.SetCategory(32);
}

QZ_REGISTER_TYPE(mixheli);

mixheli::mixheli()
{
    // Must match the two entries that the state methods below read and write.
    SetContinuousStateCount(2);
    for (qzlist<double>* list :
         {&m_InputThrottleNormal, &m_OutputThrottleNormal, &m_InputThrottleIdleUp, &m_OutputThrottleIdleUp,
          &m_InputPitchNormal, &m_OutputPitchNormal, &m_InputPitchIdleUp, &m_OutputPitchIdleUp,
          &m_InputPitchAutorotation, &m_OutputPitchAutorotation})
    {
        FillIdentityCurve(*list);
    }
}

void mixheli::DescribeStates(int32_t* kinds)
{
    kinds[0] = 2 << 16;
    kinds[1] = 2 << 16;
}

void mixheli::GetStates(double* y)
{
    y[0] = m_Autorotation;
    y[1] = m_IdleUp;
}

void mixheli::SetStates(double, const double* y)
{
    // Not bounded: the rates stop at 0 and 1, so a sub-step may pass either by at most its own worth.
    m_Autorotation = y[0];
    m_IdleUp = y[1];
}

void mixheli::GetDerivatives(double, const double*, double* dy)
{
    // The rates come from the members, not from the y argument, so SetStates has to have stored
    // the current states first.
    dy[0] = PhaseBlendRate(IsMixSwitchOn(m_InputAutorotation), m_Autorotation);
    dy[1] = PhaseBlendRate(IsMixSwitchOn(m_InputFlightPhase), m_IdleUp);
}

double mixheli::Curve(double x, const qzlist<double>& points, const qzlist<double>& values)
{
    const uint64_t n = points.count < values.count ? points.count : values.count;
    if (n == 0)
    {
        return 0.0;
    }
    // Written as a negation so that a NaN x also ends here instead of falling through every
    // comparison below.
    if (!(x > points[0]))
    {
        return values[0];
    }
    if (x >= points[n - 1])
    {
        return values[n - 1];
    }
    for (uint64_t i = 0; i + 1 < n; ++i)
    {
        const double low = points[i];
        const double high = points[i + 1];
        if (low <= x && x <= high)
        {
            // Two equal points never come first: an earlier interval already ends at x. Guarded all the same.
            if (!(high > low))
            {
                return values[i + 1];
            }
            // With points 0 and 1, values 0.5 and 1, and x = 0.5, f is 0.5 and the result 0.25 +
            // 0.5 = 0.75.
            const double f = (x - low) / (high - low);
            return (1.0 - f) * values[i] + f * values[i + 1];
        }
    }
    // Reached only when a point is NaN: between ordered ends, some interval has to climb past x.
    return 0.0;
}

bool mixheli::IsAutorotationOn() const
{
    return IsMixSwitchOn(m_InputAutorotation);
}

double mixheli::GetCyclicShare() const
{
    // Deflection in either direction adds load: a mix of 0.1 with cyclic −0.5 and 0.3 gives 0.08.
    return m_MixCyclicThrottle * (std::fabs(m_InputCyclicPitch.Get()) + std::fabs(m_InputCyclicRoll.Get()));
}

double mixheli::GetOutputThrottle() const
{
    const double engine = m_InputEngine.Get();
    const double a = m_Autorotation;
    const double b = m_IdleUp;
    // An unconnected engine input takes the direct path below, which uses neither the curves nor
    // the cyclic share.
    if (m_InputEngine.IsConnected() && engine <= kCurveMode)
    {
        // With autorotation on, the throttle stays at −1 whatever the blend is; the cyclic share
        // is still added to it.
        double throttle = -1.0;
        if (!IsAutorotationOn())
        {
            const double x = m_InputPitch.Get();
            throttle = (1.0 - b) * Curve(x, m_InputThrottleNormal, m_OutputThrottleNormal) +
                       b * Curve(x, m_InputThrottleIdleUp, m_OutputThrottleIdleUp);
            if (a > 0.0)
            {
                // Blends towards −1 with weight a, so the throttle fades back in after
                // autorotation ends: 0.6 at a = 0.5 gives 0.3 − 0.5 = −0.2.
                throttle = throttle * (1.0 - a) - a;
            }
        }
        return qzbodymath_Clamp(throttle + GetCyclicShare(), -1.0, 1.0);
    }
    if (IsAutorotationOn())
    {
        return -1.0;
    }
    double throttle = engine;
    if (a > 0.0)
    {
        throttle = throttle * (1.0 - a) - a;
    }
    return qzbodymath_Clamp(throttle, -1.0, 1.0);
}

double mixheli::GetOutputPitch() const
{
    const double x = m_InputPitch.Get();
    const double a = m_Autorotation;
    const double b = m_IdleUp;
    double pitch = (1.0 - b) * Curve(x, m_InputPitchNormal, m_OutputPitchNormal) +
                   b * Curve(x, m_InputPitchIdleUp, m_OutputPitchIdleUp);
    if (a > 0.0)
    {
        // With a = 0.25, an autorotation pitch of −0.2 and a phase pitch of 0.6, the result is
        // −0.05 + 0.45 = 0.4.
        pitch = a * Curve(x, m_InputPitchAutorotation, m_OutputPitchAutorotation) + (1.0 - a) * pitch;
    }
    return pitch;
}
