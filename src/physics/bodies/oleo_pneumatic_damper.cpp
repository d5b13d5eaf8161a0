/*
 * Models a strut between two bodies as a gas spring with compression-dependent damping and stiff
 * end stops. One continuous state follows the compression with a lag, and the gas force depends on
 * both, so a quick stroke meets a different force than a slow one. In an evaluation SetStates must
 * come first, then Compute, which applies the forces and leaves the state's rate for
 * GetDerivatives to hand out.
 */
#include "physics/bodies/oleo_pneumatic_damper.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

#include <cmath>

void oleo_pneumatic_damper::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body0", &oleo_pneumatic_damper::m_Body0));
    type.AddMember(qzmember_DeclareReference("Body1", &oleo_pneumatic_damper::m_Body1));
    type.AddMember(qzmember_Declare("R0", &oleo_pneumatic_damper::m_R0));
    type.AddMember(qzmember_Declare("R1", &oleo_pneumatic_damper::m_R1));
    type.AddMember(qzmember_Declare("Stroke", &oleo_pneumatic_damper::m_Stroke));
    type.AddMember(qzmember_Declare("LimitLengthMin", &oleo_pneumatic_damper::m_LimitLengthMin));
    type.AddMember(qzmember_Declare("LimitLengthMax", &oleo_pneumatic_damper::m_LimitLengthMax));
    type.AddMember(qzmember_Declare("LimitSpring", &oleo_pneumatic_damper::m_LimitSpring));
    type.AddMember(qzmember_Declare("LimitDamping", &oleo_pneumatic_damper::m_LimitDamping));
    type.AddMember(qzmember_Declare("ForceExtended", &oleo_pneumatic_damper::m_ForceExtended));
    type.AddMember(qzmember_Declare("ForceCompressed", &oleo_pneumatic_damper::m_ForceCompressed));
    type.AddMember(qzmember_Declare("DampingExtended", &oleo_pneumatic_damper::m_DampingExtended));
    type.AddMember(qzmember_Declare("DampingCompressed", &oleo_pneumatic_damper::m_DampingCompressed));
}

QZ_REGISTER_TYPE(oleo_pneumatic_damper);

oleo_pneumatic_damper::oleo_pneumatic_damper()
{
    SetContinuousStateCount(1);
}

void oleo_pneumatic_damper::DescribeStates(int32_t* kinds)
{
    kinds[0] = 2 << 16;
}

void oleo_pneumatic_damper::GetStates(double* y)
{
    y[0] = m_GasState;
}

void oleo_pneumatic_damper::SetStates(double, const double* y)
{
    m_GasState = y[0];
}

void oleo_pneumatic_damper::Initialise()
{
    const qzvector3d span = qzbodymath_Subtract(m_R1, m_R0);
    m_LoadLength = std::sqrt(qzbodymath_Dot(span, span));
    // Derived from the two limits, so a Stroke given by a definition is replaced here. Compute
    // divides by it and therefore checks that it is positive.
    m_Stroke = m_LimitLengthMax - m_LimitLengthMin;
    m_GasRate = 0.0;
    m_Compression = 0.0;
    m_Force = 0.0;
    if (!(m_Stroke > 0.0))
    {
        qzsysdebug::Debug(false, "oleo_pneumatic_damper",
                          "WARNING: oleo_pneumatic_damper '%s' has LimitLengthMax %f not above LimitLengthMin %f; "
                          "only its end stops act\n",
                          GetName(), m_LimitLengthMax, m_LimitLengthMin);
    }
    if (m_Body0 == nullptr || m_Body1 == nullptr)
    {
        qzsysdebug::Debug(false, "oleo_pneumatic_damper",
                          "WARNING: oleo_pneumatic_damper '%s' lacks Body0 or Body1; it applies nothing\n", GetName());
        return;
    }
    // Compute adds these, turned to world axes, to the bodies' positions, so they must be offsets
    // in body coordinates.
    m_Point0 = m_Body0->ModelToBody(m_R0);
    m_Point1 = m_Body1->ModelToBody(m_R1);
}

// Here c is the present compression and x the lagging one. Once x has caught up with c, hardened
// equals now and the steady force remains: fc 100, fe 20 and c = x = 0.5 give 25 + 15 = 40 N. With
// x still 0 the ratio is 1 for a non-zero fe, and the stroke meets the full kHardening curve. In
// between, the force relaxes from one to the other.
double oleo_pneumatic_damper::GetGasForce(double c, double x) const
{
    const double fc = m_ForceCompressed;
    const double fe = m_ForceExtended;
    const double now = kHardening * fc * c * c + fe * (1.0 - c * c);
    const double settled = fc * x * x + fe * (1.0 - x * x);
    const double hardened = kHardening * fc * x * x + fe * (1.0 - x * x);
    // Forces that cancel in the hardened sum leave no ratio to take; the steady force is the one then.
    if (hardened == 0.0)
    {
        return fc * c * c + fe * (1.0 - c * c);
    }
    return settled / hardened * now;
}

void oleo_pneumatic_damper::Compute(double)
{
    // Cleared before the early returns, so the gas state holds still whenever no force is
    // evaluated.
    m_GasRate = 0.0;
    if (m_Body0 == nullptr || m_Body1 == nullptr)
    {
        return;
    }
    rigidbody& body0 = *m_Body0;
    rigidbody& body1 = *m_Body1;
    const qzvector3d r0 = body0.BodyToWorldVector(m_Point0);
    const qzvector3d r1 = body1.BodyToWorldVector(m_Point1);
    const qzvector3d d =
        qzbodymath_Subtract(qzbodymath_Add(body1.GetPosition(), r1), qzbodymath_Add(body0.GetPosition(), r0));
    const double length = std::sqrt(qzbodymath_Dot(d, d));
    if (!(length > kMinLength))
    {
        return;
    }
    const qzvector3d unit = qzbodymath_Scale(d, 1.0 / length);
    // Positive while the ends move apart.
    const double rate =
        qzbodymath_Dot(unit, qzbodymath_Subtract(body1.GetPointVelocity(r1), body0.GetPointVelocity(r0)));

    double force = 0.0;
    if (m_Stroke > 0.0)
    {
        // Compression runs from 0 at LimitLengthMax to 1 at LimitLengthMin: limits 0.4 and 0.8
        // with length 0.5 give 1 - 0.1 / 0.4 = 0.75. The clamp keeps it in range when the strut
        // runs past a limit, where the end stops add their force.
        const double c = qzbodymath_Clamp(1.0 - (length - m_LimitLengthMin) / m_Stroke, 0.0, 1.0);
        const double c2 = c * c;
        // First-order lag: the rate shrinks as the state nears the compression and is zero when
        // they meet.
        m_GasRate = kGasRate * (c - m_GasState);
        m_Compression = c;
        // Damping is blended by c², so it stays near DampingExtended for much of the stroke. At c
        // = 0.5, dampings of 1000 and 5000 give 0.75 · 1000 + 0.25 · 5000 = 2000 N s/m.
        force = GetGasForce(c, m_GasState) - ((1.0 - c2) * m_DampingExtended + c2 * m_DampingCompressed) * rate;
    }
    if (length < m_LimitLengthMin)
    {
        // The length difference is negative here, so subtracting it pushes the ends apart: 0.02 m
        // too short with LimitSpring 10000 adds 200 N. Past the upper limit the same expression
        // pulls them together.
        force -= (length - m_LimitLengthMin) * m_LimitSpring + rate * m_LimitDamping;
    }
    if (length > m_LimitLengthMax)
    {
        force -= (length - m_LimitLengthMax) * m_LimitSpring + rate * m_LimitDamping;
    }
    m_Force = force;
    // A positive force drives Body1 away from Body0, since the unit vector points from Body0's end
    // to Body1's.
    const qzvector3d push = qzbodymath_Scale(unit, force);
    body1.AddForceAtPoint(push, r1);
    body0.AddForceAtPoint(qzbodymath_Scale(push, -1.0), r0);
}

// Returns what the last Compute stored and ignores the state passed in, so Compute must have run
// for that same state.
void oleo_pneumatic_damper::GetDerivatives(double, const double*, double* dy)
{
    dy[0] = m_GasRate;
}

void oleo_pneumatic_damper::ApplyScale(double lengthFactor, double)
{
    // Only the geometry scales; the limits, forces, springs and dampings stay as the definition gives them.
    m_R0 = qzbodymath_Scale(m_R0, lengthFactor);
    m_R1 = qzbodymath_Scale(m_R1, lengthFactor);
    m_Stroke *= lengthFactor;
}
