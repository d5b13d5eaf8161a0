/*
 * Applies speed-squared air drag at one point fixed to a body: Initialise turns that point into
 * body coordinates, and Compute uses the result to find the point's velocity through the wind and
 * pushes against it.
 */
#include "physics/aero/aerodrag.h"

#include "core/types/qzmember_declare.h"
#include "physics/aero/qzaeroflow.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

#include <cmath>

void aerodrag::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &aerodrag::m_Body, 0x810000));
    type.AddMember(qzmember_Declare("R0", &aerodrag::m_R0, 0x10));
    type.AddMember(qzmember_Declare("Kd", &aerodrag::m_Kd, 0x50));
}

QZ_REGISTER_TYPE(aerodrag);

void aerodrag::Compute(double t)
{
    if (m_Body == nullptr)
    {
        return;
    }
    const rigidbody& body = *m_Body;
    const qzvector3d r = body.BodyToWorldVector(m_BodyPoint);
    const qzvector3d wind = qzaeroflow_GetWind(*this, t, qzbodymath_Add(body.GetPosition(), r));
    const qzvector3d u = qzbodymath_Subtract(body.GetPointVelocity(r), wind);
    const double rho = qzatmosphere_GetDensity(body.GetPosition());
    const double speed = std::sqrt(qzbodymath_Dot(u, u));
    // u already carries one factor of speed, so the scale holds just the other: density 1.2, speed
    // 10 and Kd 0.01 give -0.06 per m/s, a force of 0.6 N.
    m_Body->AddForceAtPoint(qzbodymath_Scale(u, -0.5 * rho * speed * m_Kd), r);
}

void aerodrag::ApplyScale(double lengthFactor, double)
{
    m_R0 = qzbodymath_Scale(m_R0, lengthFactor);
    m_Kd *= lengthFactor * lengthFactor;
}

void aerodrag::Initialise()
{
    m_BodyPoint = m_Body != nullptr ? m_Body->ModelToBody(m_R0) : qzvector3d{};
}
