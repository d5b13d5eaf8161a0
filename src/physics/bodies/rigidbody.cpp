#include "physics/bodies/rigidbody.h"

#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/aircraft.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/visual/qzdebugdraw.h"

#include <algorithm>
#include <cmath>

namespace
{
bool RigidBodyIsFinite(const qzvector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool RigidBodyIsFinite(const qzmatrix3d& m)
{
    return std::all_of(std::begin(m.m), std::end(m.m), [](double e) { return std::isfinite(e); });
}

qzquaterniond ReadQuaternion(const double* y)
{
    return {y[0], y[1], y[2], y[3]};
}

qzquaterniond RigidBodyNormalized(qzquaterniond q)
{
    q.Normalize();
    return q;
}
} // namespace

void rigidbody::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Mass", &rigidbody::m_Mass));
    type.AddMember(qzmember_Declare("InertiaLength", &rigidbody::m_InertiaLength));
    type.AddMember(qzmember_Declare("Inertia", &rigidbody::m_Inertia));
    type.AddMember(qzmember_Declare("R0", &rigidbody::m_R0));
    type.AddMember(qzmember_Declare("B0", &rigidbody::m_B0));
    type.AddMember(qzmember_Declare("C0", &rigidbody::m_C0));
}

QZ_REGISTER_TYPE(rigidbody);

rigidbody::rigidbody()
{
    SetContinuousStateCount(kStateCount);
}

void rigidbody::DescribeStates(int32_t* kinds)
{
    qzbodymath_DescribeBodyStates(kinds);
}

void rigidbody::GetStates(double* y)
{
    if (m_InBodySystem)
    {
        return;
    }
    qzbodymath_WriteVector(y, m_Position);
    qzbodymath_WriteQuaternion(y + 6, m_Orientation);
    if (m_Held)
    {
        // The position and attitude states follow these two linked ones whatever the derivatives say, so a
        // velocity given while held would carry the body off within the step.
        std::fill(y + 3, y + 6, 0.0);
        std::fill(y + 10, y + 14, 0.0);
        return;
    }
    qzbodymath_WriteVector(y + 3, m_Velocity);
    // q̇ = ½ (0, ω) ⊗ q with ω in world coordinates.
    const qzquaterniond rate = qzbodymath_Multiply(
        qzquaterniond{0.0, m_AngularVelocity.x, m_AngularVelocity.y, m_AngularVelocity.z}, m_Orientation);
    qzbodymath_WriteQuaternion(y + 10, {0.5 * rate.w, 0.5 * rate.x, 0.5 * rate.y, 0.5 * rate.z});
}

void rigidbody::SetStates(double, const double* y)
{
    if (m_InBodySystem)
    {
        return;
    }
    m_Position = {y[0], y[1], y[2]};
    // The stored quaternion drifts off unit length within a step; the body works on a normalised copy.
    const qzquaterniond stored = ReadQuaternion(y + 6);
    m_Orientation = RigidBodyNormalized(stored);
    if (m_Held)
    {
        m_Velocity = {};
        m_AngularVelocity = {};
        m_Axes = qzmatrix3d::FromQuaternion(m_Orientation);
        m_AngularMomentum = {};
    }
    else
    {
        m_Velocity = {y[3], y[4], y[5]};
        // ω = vector part of 2 q̇ ⊗ conj(q), with q as stored: the integrator's step leaves q̇ matched to that q,
        // and the normalised copy would inflate ω by 1/|q| every sub-step (a free spin would gain energy).
        const qzquaterniond& q = stored;
        const double* r = y + 10;
        m_AngularVelocity = {2.0 * (q.w * r[1] - q.x * r[0] + q.y * r[3] - q.z * r[2]),
                             2.0 * (q.w * r[2] - q.y * r[0] + q.z * r[1] - q.x * r[3]),
                             2.0 * (q.w * r[3] - q.z * r[0] + q.x * r[2] - q.y * r[1])};
        UpdateAxes();
    }
    ResetAccumulators();
}

void rigidbody::GetDerivatives(double, const double* y, double* dy)
{
    if (m_InBodySystem)
    {
        return;
    }
    if (m_Held)
    {
        std::fill(dy, dy + kStateCount, 0.0);
        m_Acceleration = {};
        return;
    }
    // Euler's equation in world coordinates: the gyroscopic term ω × L keeps a free spin's momentum.
    const qzvector3d torque = qzbodymath_Subtract(m_Torque, qzbodymath_Cross(m_AngularVelocity, m_AngularMomentum));
    const qzvector3d alpha = BodyToWorldVector(qzbodymath_Multiply(m_InverseInertia, WorldToBodyVector(torque)));
    m_Acceleration = qzbodymath_Scale(m_Force, m_InverseMass);
    qzbodymath_WriteVector(dy, m_Velocity);
    qzbodymath_WriteVector(dy + 3, m_Acceleration);
    std::copy(y + 10, y + 14, dy + 6);
    // q̈ = ½ (−|ω|²/2, α) ⊗ q, the derivative of ½ (0, ω) ⊗ q.
    const double omegaSquared = qzbodymath_Dot(m_AngularVelocity, m_AngularVelocity);
    const qzquaterniond second =
        qzbodymath_Multiply(qzquaterniond{-0.5 * omegaSquared, alpha.x, alpha.y, alpha.z}, m_Orientation);
    qzbodymath_WriteQuaternion(dy + 10, {0.5 * second.w, 0.5 * second.x, 0.5 * second.y, 0.5 * second.z});
    if (qzdebugdraw::Get().IsDrawing())
    {
        // The solid box of the body's inertia, along its axes; drawing only.
        qzdebugdraw_Box(m_Position, BodyToWorldVector({m_InertiaLength.x, 0.0, 0.0}),
                        BodyToWorldVector({0.0, m_InertiaLength.y, 0.0}),
                        BodyToWorldVector({0.0, 0.0, m_InertiaLength.z}), {0.0f, 0.0f, 1.0f, 1.0f});
    }
    m_PeakAccelerationSquared = std::max(m_PeakAccelerationSquared, qzbodymath_Dot(m_Acceleration, m_Acceleration));
}

void rigidbody::ApplyScale(double lengthFactor, double massFactor)
{
    const double s = lengthFactor;
    m_Position = qzbodymath_Scale(m_Position, s);
    m_R0 = qzbodymath_Scale(m_R0, s);
    m_C0 = qzbodymath_Scale(m_C0, s);
    m_InertiaLength = qzbodymath_Scale(m_InertiaLength, s);
    m_Mass *= massFactor * s * s * s;
    const double inertiaFactor = massFactor * s * s * s * s * s;
    for (double& e : m_Inertia.m)
    {
        e *= inertiaFactor;
    }
}

void rigidbody::Initialise()
{
    if (!(m_Mass > 0.0) || !std::isfinite(m_Mass) || !RigidBodyIsFinite(m_InertiaLength) ||
        !RigidBodyIsFinite(m_Inertia) || !RigidBodyIsFinite(m_R0) || !RigidBodyIsFinite(m_B0) ||
        !RigidBodyIsFinite(m_C0))
    {
        qzsysdebug::Debug(false, "rigidbody",
                          "WARNING: body '%s' has a mass that is not positive or a property that is not a finite "
                          "number (Mass %f)\n",
                          GetName(), m_Mass);
    }
    // A B0 that is not quite orthonormal becomes the rotation nearest to it through the quaternion.
    m_InitialOrientation = RigidBodyNormalized(qzquaterniond::FromMatrix3d(m_B0));
    m_B0 = qzmatrix3d::FromQuaternion(m_InitialOrientation);
    m_Axes = m_B0;
    m_Position = m_R0;
    m_InverseMass = 1.0 / m_Mass;
    const double lx = m_InertiaLength.x;
    const double ly = m_InertiaLength.y;
    const double lz = m_InertiaLength.z;
    if (std::sqrt(lx * lx + ly * ly + lz * lz) > kMinInertiaLength)
    {
        // Solid box of these edges.
        const double k = m_Mass / 12.0;
        m_Inertia = {
            {k * (ly * ly + lz * lz), 0.0, 0.0, 0.0, k * (lx * lx + lz * lz), 0.0, 0.0, 0.0, k * (lx * lx + ly * ly)}};
    }
    m_InverseInertia = qzmatrix3d::GetInverse(m_Inertia);
    m_Orientation = m_InitialOrientation;
    m_PeakAccelerationSquared = 0.0;
}

void rigidbody::EndStep()
{
    m_Orientation.Normalize();
}

void rigidbody::Place(const qzvector3d& translation, const qzmatrix3d& rotation)
{
    m_Orientation.Normalize();
    m_Axes = qzbodymath_Multiply(rotation, qzmatrix3d::FromQuaternion(m_Orientation));
    m_Orientation = RigidBodyNormalized(qzquaterniond::FromMatrix3d(m_Axes));
    m_Position = qzbodymath_Add(qzbodymath_Multiply(rotation, m_Position), translation);
    m_Velocity = qzbodymath_Multiply(rotation, m_Velocity);
    m_AngularVelocity = qzbodymath_Multiply(rotation, m_AngularVelocity);
    m_AngularMomentum = qzbodymath_Multiply(rotation, m_AngularMomentum);
    m_PeakAccelerationSquared = 0.0;
}

void rigidbody::SetVelocity(const qzvector3d& linear, const qzvector3d& angular)
{
    m_Velocity = linear;
    m_AngularVelocity = angular;
}

void rigidbody::WriteMessages(qzmessagepump& pump)
{
    // The pose of the model reference point C0 as this body carries it; d is the world offset from C0 to the
    // centre of mass.
    const qzvector3d d = BodyToWorldVector(ModelToBodyVector(qzbodymath_Subtract(m_R0, m_C0)));
    pump.SendPositionVelocity(static_cast<uint32_t>(m_PositionMessageID), qzbodymath_Subtract(m_Position, d),
                              static_cast<uint32_t>(m_VelocityMessageID),
                              qzbodymath_Subtract(m_Velocity, qzbodymath_Cross(m_AngularVelocity, d)));
    // The model's rotation away from its load orientation, through a matrix so that the sign is the
    // conversion's.
    const qzquaterniond turn = qzbodymath_Multiply(m_Orientation, qzbodymath_Inverse(m_InitialOrientation));
    pump.SendQuaternion(static_cast<uint32_t>(m_OrientationMessageID),
                        qzquaterniond::FromMatrix3d(qzmatrix3d::FromQuaternion(turn)));
}

void rigidbody::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

void rigidbody::AccumulateSummary(qzmodel_summary& summary)
{
    AddToMassTotals(summary.totalMass, summary.moment);
}

void rigidbody::RegisterMessageNames(qzmessage_names& names)
{
    m_PositionMessageID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".R"));
    m_VelocityMessageID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".V"));
    m_OrientationMessageID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".Q"));
}

void rigidbody::AddToMassTotals(double& mass, qzvector3d& moment) const
{
    mass += m_Mass;
    moment = qzbodymath_Add(moment, qzbodymath_Scale(m_R0, m_Mass));
}

void rigidbody::GetAirDataMotion(qzvector3d& velocity, qzvector3d& axisY, qzvector3d& axisZ) const
{
    velocity = m_Velocity;
    axisY = GetAxisY();
    axisZ = GetAxisZ();
}

void rigidbody::SetMotion(const qzvector3d& position, const qzvector3d& velocity, const qzquaterniond& orientation,
                          const qzvector3d& angularVelocity)
{
    m_Position = position;
    m_Velocity = velocity;
    m_Orientation = orientation;
    m_AngularVelocity = angularVelocity;
    UpdateAxes();
}

void rigidbody::SetAcceleration(const qzvector3d& acceleration)
{
    m_Acceleration = acceleration;
    m_PeakAccelerationSquared = std::max(m_PeakAccelerationSquared, qzbodymath_Dot(acceleration, acceleration));
}

void rigidbody::ResetAccumulators()
{
    const qzvector3d up = GetAirData() != nullptr ? GetAirData()->GetAxisZ() : qzvector3d{0.0, 0.0, 1.0};
    m_Force = qzbodymath_Scale(up, -kGravity * m_Mass);
    m_Torque = {};
}

void rigidbody::UpdateAxes()
{
    m_Axes = qzmatrix3d::FromQuaternion(m_Orientation);
    m_AngularMomentum = BodyToWorldVector(qzbodymath_Multiply(m_Inertia, WorldToBodyVector(m_AngularVelocity)));
}
