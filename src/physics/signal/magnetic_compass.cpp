/*
 * Hangs a small rigid body, the card, from a pivot on Body and lets the field turn it, so the
 * compass swings and lags like a real one. CreateDependent makes the card and stores its pivot and
 * axes in its own frame, and Initialise fixes the mount on Body. AfterReset turns the card
 * straight to its rest heading, and Compute then adds the forces and torques of each step. Both
 * work from the instrument's current pose, taken from m_Mount, and do nothing while Body or the
 * card is null.
 */
#include "physics/signal/magnetic_compass.h"

#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/aircraft.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

#include <cmath>

namespace
{
constexpr double kPivotStiffness = 10000.0; // N/m along each instrument axis
constexpr double kPivotDamping = 1.0;       // N·s/m along each instrument axis
constexpr double kMagneticTorque = 0.00001; // N·m per unit of Yc × m
constexpr double kHangDepth = 0.001;        // m, card centre below the pivot

// v/|v|, or zero for a vector of no usable length.
qzvector3d CompassUnit(const qzvector3d& v)
{
    const double length = std::sqrt(qzbodymath_Dot(v, v));
    // A NaN length fails the comparison and an infinite one fails isfinite, so both give the zero
    // vector that AfterReset tests for with IsZero.
    return length > 1e-12 && std::isfinite(length) ? qzbodymath_Scale(v, 1.0 / length) : qzvector3d{};
}

bool IsZero(const qzvector3d& v)
{
    return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}
} // namespace

void magnetic_compass::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &magnetic_compass::m_Body, qzmemberbase::kFlagComponentReference));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Position", [](const void* object) { return static_cast<const magnetic_compass*>(object)->GetPosition(); },
        qzmemberbase::kFlagOutput));
    type.AddMember(qzmember_Declare("MaximumTilt", &magnetic_compass::m_MaximumTilt));
    type.AddMember(qzmember_Declare("R0", &magnetic_compass::m_R0, 0x10));
    type.AddMember(qzmember_Declare("X0", &magnetic_compass::m_X0, 0x10));
    type.AddMember(qzmember_Declare("Y0", &magnetic_compass::m_Y0, 0x10));
    type.AddMember(qzmember_Declare("Z0", &magnetic_compass::m_Z0, 0x10));
}

QZ_REGISTER_TYPE(magnetic_compass);

qzuniverse* magnetic_compass::CreateDependent()
{
    // A card without a Body would fall through the world forever: none is made.
    if (m_Card != nullptr || m_Body == nullptr)
    {
        return nullptr;
    }
    rigidbody* card = qzmemory_Create<rigidbody>();
    if (card == nullptr)
    {
        qzinstrument_WarnNoDependent(*this, "Card");
        return nullptr;
    }
    // The axes must have unit length before m_Z0 is scaled below, or the card would hang at a
    // depth other than kHangDepth.
    qzinstrument_NormaliseAxes(m_X0, m_Y0, m_Z0);
    card->SetName(GetName().Concat("Card"));
    card->SetR0(qzbodymath_Subtract(m_R0, qzbodymath_Scale(m_Z0, kHangDepth)));
    card->SetMass(0.02);
    card->SetInertiaLength({0.05, 0.05, 0.05});
    // The card's frame is the model's definition frame: its own axes are the instrument's.
    m_CardAxisX = m_X0;
    m_CardAxisY = m_Y0;
    m_CardAxisZ = m_Z0;
    // Leads from the card's centre back up to the pivot, the reverse of the offset given to SetR0.
    m_CardPivot = qzbodymath_Scale(m_Z0, kHangDepth);
    m_Card = card;
    return card;
}

void magnetic_compass::Initialise()
{
    if (!qzinstrument_NormaliseAxes(m_X0, m_Y0, m_Z0))
    {
        qzinstrument_WarnAxes(*this);
    }
    if (m_Body == nullptr)
    {
        qzinstrument_WarnNoBody(*this, "its card stays still");
        return;
    }
    m_Mount = qzinstrument_Mount(*m_Body, m_X0, m_Y0, m_Z0, m_R0);
}

qzvector3d magnetic_compass::GetMagneticField() const
{
    const aircraft* airData = GetAirData();
    const qzvector3d y = airData != nullptr ? airData->GetAxisY() : qzvector3d{0.0, 1.0, 0.0};
    const qzvector3d z = airData != nullptr ? airData->GetAxisZ() : qzvector3d{0.0, 0.0, 1.0};
    // Close to unit length: without air data it gives (0, 0.7071, −0.7071).
    return qzbodymath_Scale(qzbodymath_Subtract(y, z), 0.7071);
}

void magnetic_compass::AfterReset()
{
    if (IsInert())
    {
        return;
    }
    qzvector3d m = GetMagneticField();
    if (std::sqrt(qzbodymath_Dot(m, m)) < 0.000001)
    {
        m = {0.0, 1.0, 0.0};
    }
    const qzinstrument_pose pose = qzinstrument_GetPose(*m_Body, m_Mount);
    const qzvector3d z = pose.axisZ;
    // An instrument whose Z lies along the field has no magnetic east: the card keeps the instrument's Y (or X)
    // across Z instead.
    qzvector3d e1 = CompassUnit(qzbodymath_Cross(m, z));
    // A fallback axis is used only while e1 is still zero. Its part along Z is removed first, so
    // that e1 stays at right angles to Z.
    for (const qzvector3d& axis : {pose.axisY, pose.axisX})
    {
        if (IsZero(e1))
        {
            e1 = CompassUnit(qzbodymath_Subtract(axis, qzbodymath_Scale(z, qzbodymath_Dot(axis, z))));
        }
    }
    // A level instrument with m = (0, 0.7071, −0.7071) gets e1 = (1, 0, 0) and e2 = (0, 1, 0): the
    // card's Y lies along the horizontal part of the field.
    const qzvector3d e2 = CompassUnit(qzbodymath_Cross(z, e1));
    if (IsZero(e1) || IsZero(e2))
    {
        return;
    }
    const qzmatrix3d axes = {{e1.x, e1.y, e1.z, e2.x, e2.y, e2.z, z.x, z.y, z.z}};
    m_Card->SetMotion(m_Card->GetPosition(), m_Card->GetVelocity(), qzquaterniond::FromMatrix3d(axes),
                      m_Card->GetAngularVelocity());
}

void magnetic_compass::Compute(double)
{
    if (IsInert())
    {
        return;
    }
    const qzinstrument_pose pose = qzinstrument_GetPose(*m_Body, m_Mount);
    const qzvector3d axes[3] = {pose.axisX, pose.axisY, pose.axisZ};
    const qzvector3d lever = m_Card->BodyToWorldVector(m_CardPivot);
    const qzvector3d e = qzbodymath_Subtract(qzbodymath_Add(m_Card->GetPosition(), lever), pose.anchor);
    const qzvector3d rate = qzbodymath_Subtract(m_Card->GetPointVelocity(lever), pose.anchorVelocity);
    // Over three unit axes at right angles the loop sums to −stiffness·e − damping·rate. The 0.02
    // kg card weighs about 0.196 N, which stretches the springs by about 0.02 mm.
    qzvector3d force;
    for (const qzvector3d& a : axes)
    {
        force = qzbodymath_Subtract(force, qzbodymath_Scale(a, kPivotStiffness * qzbodymath_Dot(a, e) +
                                                                   kPivotDamping * qzbodymath_Dot(a, rate)));
    }

    // Beyond MaximumTilt the card's housing pushes it back toward the instrument's Z, and the card rubs on it.
    const qzvector3d cardZ = m_Card->BodyToWorldVector(m_CardAxisZ);
    const qzvector3d tiltAxis = qzbodymath_Cross(pose.axisZ, cardZ);
    // The cross product of two unit vectors has the sine of their angle as its length, the same
    // measure as MaximumTilt.
    const double tilt = std::sqrt(qzbodymath_Dot(tiltAxis, tiltAxis));
    qzvector3d torque;
    double friction = 0.001;
    if (tilt > m_MaximumTilt)
    {
        // The torque's size is tilt − MaximumTilt, so it grows from zero at the limit without a
        // jump: a tilt of 0.5 with a limit of 0.4 gives 0.5 · 0.2 = 0.1 N·m.
        torque = qzbodymath_Scale(qzbodymath_Cross(cardZ, pose.axisZ), 1.0 - m_MaximumTilt / tilt);
        friction = m_MaximumTilt > 0.1 ? 0.1 : 0.001;
    }
    // Damping acts on the spin relative to Body, so a turning aircraft drags the card slightly
    // along with it.
    const qzvector3d spin = qzbodymath_Subtract(m_Card->GetAngularVelocity(), m_Body->GetAngularVelocity());
    const double damping[3] = {0.1 * friction, 0.1 * friction, 0.007 * friction};
    for (int i = 0; i < 3; ++i)
    {
        torque = qzbodymath_Subtract(torque, qzbodymath_Scale(axes[i], damping[i] * qzbodymath_Dot(axes[i], spin)));
    }
    // Vanishes once the card's Y lies along the field.
    torque = qzbodymath_Add(
        torque, qzbodymath_Scale(qzbodymath_Cross(m_Card->GetAxisY(), GetMagneticField()), kMagneticTorque));

    m_Card->AddForce(force);
    // The spring force acts at the pivot but is added at the card's centre, so its moment lever ×
    // force has to be added as well.
    m_Card->AddTorque(qzbodymath_Add(qzbodymath_Cross(lever, force), torque));
}
