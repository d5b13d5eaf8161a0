/*
 * Implements the state, thrust direction and spool dynamics shared by the thrust engines.
 * Initialise converts the model-space axes and application point to body coordinates, and
 * GetDirection and ApplyForce later turn them into world vectors. During an evaluation SetStates
 * comes first and clears the torque and inertia sums, coupled parts then add to them, and
 * GetShaftRates reads the totals. The spool fraction is a separate state that follows the throttle
 * and does not depend on the shaft speed.
 */
#include "physics/power/qzthrustengine.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_summary.h"

#include <cmath>

namespace
{
constexpr uint32_t kInput = qzmemberbase::kFlagInputLink;
constexpr uint32_t kOutput = qzmemberbase::kFlagOutput;
constexpr uint32_t kBody = 0x810000;
// A direction shorter than this cannot be normalised: the deflections have cancelled the axis.
constexpr double kShortestDirection = 1e-12;
} // namespace

void qzthrustengine::DeclareSpoolingMembers(qztype& type)
{
    using E = qzthrustengine;
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetRotationSpeed", [](const void* object) { return static_cast<const E*>(object)->GetSpoolPercent(); },
        kOutput));
    // Writes to this member and the next add to a sum instead of replacing a value, so several
    // coupled parts can drive one shaft.
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "AddTorque", [](void* object, double value) { static_cast<E*>(object)->AddTorque(value); }, kOutput));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "AddInertia", [](void* object, double value) { static_cast<E*>(object)->AddInertia(value); }, kOutput));
    type.AddMember(qzmember_DeclareReference("Body", &E::m_Body, kBody));
    type.AddMember(qzmember_Declare("ThrottleControl", &E::m_ThrottleControl, kInput));
    type.AddMember(qzmember_Declare("MaximumThrust", &E::m_MaximumThrust, 0x37));
    type.AddMember(qzmember_Declare("MaximumRotationSpeed", &E::m_MaximumRotationSpeed, 0));
    type.AddMember(qzmember_Declare("IdleRotationSpeed", &E::m_IdleRotationSpeed, 0));
    type.AddMember(qzmember_Declare("X0", &E::m_X0, 0x4));
    type.AddMember(qzmember_Declare("Y0", &E::m_Y0, 0x4));
    type.AddMember(qzmember_Declare("Z0", &E::m_Z0, 0x4));
    type.AddMember(qzmember_Declare("R0", &E::m_R0, 0x14));
    type.AddMember(qzmember_Declare("RotationInertia", &E::m_RotationInertia, 0x7));
    type.AddMember(qzmember_Declare("VectorYControl", &E::m_VectorYControl, kInput));
    type.AddMember(qzmember_Declare("VectorZControl", &E::m_VectorZControl, kInput));
    type.AddMember(qzmember_Declare("VectorYAmount", &E::m_VectorYAmount, 0x4));
    type.AddMember(qzmember_Declare("VectorZAmount", &E::m_VectorZAmount, 0x4));
    type.AddMember(qzmember_Declare("IdleFraction", &E::m_IdleFraction, 0xf4));
    type.SetCategory(32);
}

// The shaft functions, RotationInertia and the rotation speeds are left out here, so a rocket does
// not publish them and those fields keep their defaults.
void qzthrustengine::DeclareRocketMembers(qztype& type)
{
    using E = qzthrustengine;
    type.AddMember(qzmember_DeclareReference("Body", &E::m_Body, kBody));
    type.AddMember(qzmember_Declare("ThrottleControl", &E::m_ThrottleControl, kInput));
    type.AddMember(qzmember_Declare("MaximumThrust", &E::m_MaximumThrust, 0x37));
    type.AddMember(qzmember_Declare("X0", &E::m_X0, 0x4));
    type.AddMember(qzmember_Declare("Y0", &E::m_Y0, 0x4));
    type.AddMember(qzmember_Declare("Z0", &E::m_Z0, 0x4));
    type.AddMember(qzmember_Declare("R0", &E::m_R0, 0x14));
    type.AddMember(qzmember_Declare("VectorYControl", &E::m_VectorYControl, kInput));
    type.AddMember(qzmember_Declare("VectorZControl", &E::m_VectorZControl, kInput));
    type.AddMember(qzmember_Declare("VectorYAmount", &E::m_VectorYAmount, 0x4));
    type.AddMember(qzmember_Declare("VectorZAmount", &E::m_VectorZAmount, 0x4));
    type.AddMember(qzmember_Declare("IdleFraction", &E::m_IdleFraction, 0xf4));
    type.SetCategory(32);
}

qzthrustengine::qzthrustengine()
{
    // The count has to match the indices 0 to 2 used by DescribeStates, GetStates, SetStates and
    // the derivative array.
    SetContinuousStateCount(3);
}

void qzthrustengine::AccumulateSummary(qzmodel_summary& summary)
{
    ++summary.engineCount;
}

void qzthrustengine::DescribeStates(int32_t* kinds)
{
    kinds[0] = (2 << 16) | 1; // the angle follows the speed one place further
    kinds[1] = 2 << 16;
    kinds[2] = 2 << 16;
}

void qzthrustengine::GetStates(double* y)
{
    y[0] = m_RotationAngle;
    y[1] = m_RotationSpeed;
    y[2] = m_Spool;
}

void qzthrustengine::SetStates(double, const double* y)
{
    m_RotationAngle = y[0];
    m_RotationSpeed = y[1];
    m_Spool = y[2];
    // Each evaluation starts from empty sums; without this, torque and inertia from earlier
    // evaluations would pile up. Parts must therefore add theirs after this call and before
    // GetShaftRates.
    m_TorqueSum = 0.0;
    m_InertiaSum = 0.0;
}

void qzthrustengine::ApplyScale(double lengthFactor, double massFactor)
{
    // The thrust scales as the model's weight. R0 keeps the definition's value: Initialise measures it from the
    // body's R0, which the body has scaled itself.
    m_MaximumThrust *= massFactor * lengthFactor * lengthFactor * lengthFactor;
}

// The spool starts from 0, below the idle fraction, and climbs from there under GetSpoolRate. The
// shaft's angle and speed are left as they are.
void qzthrustengine::Initialise()
{
    m_Spool = 0.0;
    m_Force = {};
    // Written as a negation so that NaN is reported too. GetSpoolRate repeats the same test and
    // returns 0, which avoids a division by zero.
    if (!(m_RotationInertia > 0.0))
    {
        qzsysdebug::Debug(false, GetObjectType().GetName(),
                          "WARNING: %s '%s' has RotationInertia=%f; its spool stays where it is\n",
                          GetObjectType().GetName(), GetName(), m_RotationInertia);
    }
    if (m_Body == nullptr)
    {
        // Zeroing the vectors keeps values from an earlier body from lingering.
        m_Axis = m_AxisY = m_AxisZ = m_BodyOffset = {};
        qzsysdebug::Debug(false, GetObjectType().GetName(), "WARNING: %s '%s' has no Body; it produces no thrust\n",
                          GetObjectType().GetName(), GetName());
        return;
    }
    // The three axes are converted as directions, while R0 is converted as a point and so becomes
    // an offset from the body's reference point.
    m_Axis = m_Body->ModelToBodyVector(m_X0);
    m_AxisY = m_Body->ModelToBodyVector(m_Y0);
    m_AxisZ = m_Body->ModelToBodyVector(m_Z0);
    m_BodyOffset = m_Body->ModelToBody(m_R0);
}

bool qzthrustengine::GetDirection(qzvector3d& direction, qzvector3d& axis) const
{
    direction = {};
    axis = {};
    if (m_Body == nullptr)
    {
        return false;
    }
    axis = m_Body->BodyToWorldVector(m_Axis);
    const double m = m_VectorYControl.Get() * m_VectorYAmount;
    const double n = m_VectorZControl.Get() * m_VectorZAmount;
    // The deflections are added to the axis before normalising, so vectoring turns the thrust
    // without changing its size. With unit, perpendicular axes, a command of 1 and a weight of 0.1
    // tilt it by about 5.7 degrees.
    const qzvector3d d = qzbodymath_Add(
        axis, m_Body->BodyToWorldVector(qzbodymath_Add(qzbodymath_Scale(m_AxisY, m), qzbodymath_Scale(m_AxisZ, n))));
    const double length = std::sqrt(qzbodymath_Dot(d, d));
    // The negated comparison catches NaN as well as a short vector, and the second test catches an
    // infinite length. On this return the caller still has the undeflected axis, but direction
    // stays zero.
    if (!(length >= kShortestDirection) || !std::isfinite(length))
    {
        return false;
    }
    direction = qzbodymath_Scale(d, 1.0 / length);
    return true;
}

void qzthrustengine::ApplyForce(const qzvector3d& force)
{
    // The force is stored even without a body, so a zero force passed here also clears what
    // GetForce reports.
    m_Force = force;
    if (m_Body != nullptr)
    {
        // The offset is fixed in the body and has to be rotated to the world on each call to
        // follow the body's attitude.
        m_Body->AddForceAtPoint(force, m_Body->BodyToWorldVector(m_BodyOffset));
    }
}

// Fills only the first two rates; the caller must set dy[2], as the spool law differs between
// engine types.
void qzthrustengine::GetShaftRates(double* dy) const
{
    dy[0] = m_RotationSpeed;
    dy[1] = qzbodymath_SpeedRate(m_TorqueSum, m_InertiaSum);
}

double qzthrustengine::GetSpoolRate(double throttle) const
{
    if (m_Body != nullptr && m_Body->GetPeakAccelerationSquared() > kCrashAcceleration2)
    {
        // This decay has a time constant of 0.01 s, whatever RotationInertia is, and applies while
        // the body's peak acceleration exceeds the limit.
        return -100.0 * m_Spool; // a crash impact stops the engine until the model is reset
    }
    // A spool without a time scale is stuck rather than infinitely fast (warned at Initialise).
    if (!(m_RotationInertia > 0.0))
    {
        return 0.0;
    }
    // With the default idle fraction of 0.2, throttle 0 aims at 0.2, 0.5 at 0.6 and 1 at 1.
    const double target = m_IdleFraction + (1.0 - m_IdleFraction) * throttle;
    const double error = target - m_Spool;
    // About 1/RotationInertia per second far from the target, linear with 0.02·RotationInertia close to it.
    return error >= 0.0 ? error / (error + kSpoolKnee) / m_RotationInertia
                        : error / (kSpoolKnee - error) / m_RotationInertia;
}

// Needs the ids from RegisterMessageNames, which are 0 until that has run.
void qzthrustengine::WriteMessages(qzmessagepump& pump)
{
    pump.SendFloat64(m_AngleMessageID, m_RotationAngle);
    pump.SendFloat64(m_SpeedMessageID, m_RotationSpeed);
    pump.SendFloat64(m_PercentageMessageID, m_Spool); // the fraction, not percent
}

void qzthrustengine::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

void qzthrustengine::RegisterMessageNames(qzmessage_names& names)
{
    // The engine's name is the prefix, so engines with different names get separate messages.
    m_AngleMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".RotationAngle")));
    m_SpeedMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".RotationSpeed")));
    m_PercentageMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".Percentage")));
}
