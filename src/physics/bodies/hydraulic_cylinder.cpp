/*
 * Computes a spring-damper force between two attachment points and applies it to both bodies in
 * opposite directions. Initialise measures the load length in model coordinates and converts each
 * point to its own body's coordinates. Compute rebuilds the world geometry from the current poses
 * and stores the force for GetForce. GetDerivatives only draws and leaves dy untouched.
 */
#include "physics/bodies/hydraulic_cylinder.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/visual/qzdebugdraw.h"

#include <cmath>

void hydraulic_cylinder::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body0", &hydraulic_cylinder::m_Body0));
    type.AddMember(qzmember_DeclareReference("Body1", &hydraulic_cylinder::m_Body1));
    type.AddMember(qzmember_Declare("R0", &hydraulic_cylinder::m_R0));
    type.AddMember(qzmember_Declare("R1", &hydraulic_cylinder::m_R1));
    type.AddMember(qzmember_Declare("Stroke", &hydraulic_cylinder::m_Stroke));
    type.AddMember(qzmember_Declare("K", &hydraulic_cylinder::m_K));
    type.AddMember(qzmember_Declare("D", &hydraulic_cylinder::m_D));
    type.AddMember(qzmember_Declare("Control", &hydraulic_cylinder::m_Control, qzmemberbase::kFlagInputLink));
}

QZ_REGISTER_TYPE(hydraulic_cylinder);

void hydraulic_cylinder::Initialise()
{
    const qzvector3d span = qzbodymath_Subtract(m_R1, m_R0);
    // Set before the body check, so GetLoadLength holds even when a body is absent.
    m_LoadLength = std::sqrt(qzbodymath_Dot(span, span));
    m_Force = 0.0;
    if (m_Body0 == nullptr || m_Body1 == nullptr)
    {
        qzsysdebug::Debug(false, "hydraulic_cylinder",
                          "WARNING: hydraulic_cylinder '%s' lacks Body0 or Body1; it applies nothing\n", GetName());
        return;
    }
    m_Point0 = m_Body0->ModelToBody(m_R0);
    m_Point1 = m_Body1->ModelToBody(m_R1);
}

void hydraulic_cylinder::Compute(double)
{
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
    // Written as a negation so that a NaN length also returns here. m_Force then keeps its last
    // value.
    if (!(length > kMinLength))
    {
        return;
    }
    const qzvector3d unit = qzbodymath_Scale(d, 1.0 / length);
    const double rate =
        qzbodymath_Dot(unit, qzbodymath_Subtract(body1.GetPointVelocity(r1), body0.GetPointVelocity(r0)));
    // A load length of 0.5 m, a stroke of 0.1 m and control 1 aim for 0.6 m; control 2 aims for
    // 0.7 m, as nothing clamps it.
    const double target = m_LoadLength + m_Control.Get() * m_Stroke;
    // The rate is positive while the points move apart, so damping opposes the motion: K 1000 at
    // 0.1 m too short and D 50 at 0.2 m/s give 100 - 10 = 90 N.
    m_Force = m_K * (target - length) - m_D * rate;
    const qzvector3d force = qzbodymath_Scale(unit, m_Force);
    body1.AddForceAtPoint(force, r1);
    body0.AddForceAtPoint(qzbodymath_Scale(force, -1.0), r0);
}

void hydraulic_cylinder::GetDerivatives(double, const double*, double*)
{
    if (!qzdebugdraw::Get().IsDrawing() || m_Body0 == nullptr)
    {
        return;
    }
    const qzvector3d p0 = m_Body0->BodyToWorldPoint(m_Point0);
    const qzvector3d axes[3] = {
        {kDebugAxisLength, 0.0, 0.0}, {0.0, kDebugAxisLength, 0.0}, {0.0, 0.0, kDebugAxisLength}};
    for (const qzvector3d& axis : axes)
    {
        qzdebugdraw_Line(p0, qzbodymath_Add(p0, axis), {1.0f, 0.0f, 0.0f, 1.0f});
    }
}

void hydraulic_cylinder::ApplyScale(double lengthFactor, double massFactor)
{
    const double s = lengthFactor;
    const double k = massFactor;
    m_R0 = qzbodymath_Scale(m_R0, s);
    m_R1 = qzbodymath_Scale(m_R1, s);
    m_Stroke *= s;
    m_K *= k * s * s;
    // Damping is stiffness times time, and time scales with the root of length: s = 4 and k = 1
    // make K 16 times and D 32 times as large.
    m_D *= k * s * s * std::sqrt(s);
}
