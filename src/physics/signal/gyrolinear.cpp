/*
 * Holds a heading by integrating the body's yaw rate plus the commanded rate into one angle, then
 * mixing angle, rate and offset into a servo command. SetStates stores the angle that GetOutput
 * reads, and Compute refreshes the noise GetOutput adds. DeadBand and GetRateNoise are static and
 * keep no state, so flybarless uses them too.
 */
#include "physics/signal/gyrolinear.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/signal/telemetry.h"

void gyrolinear::DeclareMembers(qztype& type)
{
    constexpr uint32_t kInput = qzmemberbase::kFlagInputLink;
    type.AddMember(qzmember_Declare("Z0", &gyrolinear::m_Z0));
    type.AddMember(qzmember_Declare("Kd", &gyrolinear::m_Kd));
    type.AddMember(qzmember_DeclareReference("Body", &gyrolinear::m_Body, 0x10000));
    type.AddMember(qzmember_Declare("Input", &gyrolinear::m_Input, kInput));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const gyrolinear*>(object)->GetOutput(); },
        qzmemberbase::kFlagOutput, {"Input", "InputShutdown"}));
    type.AddMember(qzmember_Declare("PirouetteSpeed", &gyrolinear::m_PirouetteSpeed));
    type.AddMember(qzmember_Declare("GainAngle", &gyrolinear::m_GainAngle));
    type.AddMember(qzmember_Declare("GainOmega", &gyrolinear::m_GainOmega));
    type.AddMember(qzmember_Declare("Offset", &gyrolinear::m_Offset));
    type.AddMember(qzmember_Declare("InputShutdown", &gyrolinear::m_InputShutdown, kInput));
    type.AddMember(qzmember_Declare("Sensor", &gyrolinear::m_Sensor));
    type.SetCategory(32);
}

QZ_REGISTER_TYPE(gyrolinear);

gyrolinear::gyrolinear()
{
    SetContinuousStateCount(1);
}

double gyrolinear::DeadBand(double u, double low, double high)
{
    // Subtracting the edge keeps the result continuous: with a band of ±0.02, 0.03 becomes 0.01
    // instead of jumping from 0 to 0.03.
    if (u > high)
    {
        return u - high;
    }
    if (u < low)
    {
        return u - low;
    }
    return 0.0;
}

double gyrolinear::GetRateNoise(const telemetry* hub, double sensor, double t)
{
    // The sensor value scales both amplitude and time, so 2 gives noise twice as strong and twice
    // as fast, and 0 gives none.
    return 0.0555 * sensor * telemetry::GetNoise(hub, 9.191 * sensor * t);
}

void gyrolinear::DescribeStates(int32_t* kinds)
{
    kinds[0] = 2 << 16;
}

void gyrolinear::GetStates(double* y)
{
    y[0] = m_Angle;
}

void gyrolinear::SetStates(double, const double* y)
{
    // The clamp stops wind-up: at the default GainAngle the held angle can shift the output by at
    // most 0.5.
    m_Angle = qzbodymath_Clamp(y[0], -kAngleLimit, kAngleLimit);
}

void gyrolinear::Compute(double t)
{
    m_Noise = GetRateNoise(GetTelemetry(), m_Sensor, t);
}

void gyrolinear::GetDerivatives(double, const double*, double* dy)
{
    const double u = DeadBand(m_Input.Get(), -kStickDeadBand, kStickDeadBand);
    dy[0] = GetYawRate() + m_PirouetteSpeed * u;
}

void gyrolinear::Initialise()
{
    if (m_Body == nullptr)
    {
        qzsysdebug::Debug(false, GetObjectType().GetName(),
                          "WARNING: gyrolinear '%s' has no Body; it senses no rotation and holds no heading\n",
                          GetName());
    }
}

double gyrolinear::GetYawRate() const
{
    if (m_Body == nullptr)
    {
        return 0.0;
    }
    return qzbodymath_Dot(m_Body->GetAngularVelocity(), m_Body->GetAxisZ());
}

double gyrolinear::GetOutput() const
{
    // An unconnected shutdown input is ignored. The angle keeps integrating during shutdown, so
    // the output may resume with a held angle already built up.
    if (m_InputShutdown.IsConnected() && m_InputShutdown.Get() < kShutdownLevel)
    {
        return -1.0;
    }
    // The stick enters without its dead band. With defaults and no noise or held angle, a stick of
    // 0.12 at a yaw rate of -1 gives 2 * (1.2 - 1) + 0.1 = 0.5.
    const double e =
        m_GainOmega * (m_PirouetteSpeed * m_Input.Get() + m_Noise + GetYawRate()) + m_GainAngle * m_Angle + m_Offset;
    return qzbodymath_Clamp(e, -1.0, 1.0);
}
