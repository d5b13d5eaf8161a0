/*
 * Pushes one body with the force of a fixed wind on a flat plate. Initialise converts the centre
 * of effort and the directions to body coordinates, and Compute rotates the centre and the normal
 * into the world, finds the flow there and adds one force to the body. Initialise must therefore
 * run again after R0, the axes or the body change, whereas Area is read afresh by Compute.
 */
#include "physics/aero/sail.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

#include <cmath>

void sail::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &sail::m_Body, 0x810004));
    type.AddMember(qzmember_Declare("R0", &sail::m_R0, 0x17));
    type.AddMember(qzmember_Declare("X0", &sail::m_X0, 0x17));
    type.AddMember(qzmember_Declare("Y0", &sail::m_Y0, 0x17));
    type.AddMember(qzmember_Declare("Z0", &sail::m_Z0, 0x17));
    type.AddMember(qzmember_Declare("Area", &sail::m_Area, 0x77));
}

QZ_REGISTER_TYPE(sail);

void sail::SetAxes(const qzvector3d& x0, const qzvector3d& y0, const qzvector3d& z0)
{
    m_X0 = x0;
    m_Y0 = y0;
    m_Z0 = z0;
}

void sail::Compute(double)
{
    if (m_Body == nullptr)
    {
        return;
    }
    const rigidbody& body = *m_Body;
    const qzvector3d r = body.BodyToWorldVector(m_BodyR0);
    // The flow is the point's velocity minus the wind; the wind is −8 along y, so subtracting it
    // adds 8, and a sail at rest sees u = (0, 8, 0).
    const qzvector3d u = qzbodymath_Add(body.GetPointVelocity(r), {0.0, kWindSpeed, 0.0});
    const double speedSquared = qzbodymath_Dot(u, u);
    const double speed = std::sqrt(speedSquared);
    // Both terms vanish with |u|²; without this a model drifting exactly with the wind would get NaN forces.
    if (speed <= kMinFlowSpeed)
    {
        return;
    }
    const qzvector3d direction = qzbodymath_Scale(u, 1.0 / speed);
    const qzvector3d n = body.BodyToWorldVector(m_BodyY);
    const double cosine = qzbodymath_Dot(n, direction); // M
    const double pressure = qzatmosphere_GetDensity(body.GetPosition()) * m_Area * speedSquared;
    // Reversing n reverses both the cosine and the bracket, so either face lifts alike. With n at
    // 45° to the flow, M is 0.707 and the bracket is 0.707 long: lift is 1.0 × pressure, drag
    // 0.502 × pressure.
    const qzvector3d lift =
        qzbodymath_Scale(qzbodymath_Subtract(n, qzbodymath_Scale(direction, cosine)), -2.0 * cosine * pressure);
    const qzvector3d drag = qzbodymath_Scale(direction, -(cosine * cosine + kBaseDrag) * pressure);
    m_Body->AddForceAtPoint(qzbodymath_Add(lift, drag), r);
}

void sail::ApplyScale(double lengthFactor, double)
{
    m_R0 = qzbodymath_Scale(m_R0, lengthFactor);
    m_Area *= lengthFactor * lengthFactor;
}

void sail::Initialise()
{
    if (m_Body == nullptr)
    {
        qzsysdebug::Debug(false, "sail", "WARNING: sail '%s' has no Body; it produces no force\n", GetName());
        return;
    }
    m_BodyR0 = m_Body->ModelToBody(m_R0);
    m_BodyX = m_Body->ModelToBodyVector(m_X0);
    m_BodyY = m_Body->ModelToBodyVector(m_Y0);
    m_BodyZ = m_Body->ModelToBodyVector(m_Z0);
}
