#include "physics/bodies/waterrudder.h"

#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

#include <cmath>

void waterrudder::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("K", &waterrudder::m_K));
    type.AddMember(qzmember_Declare("D", &waterrudder::m_D));
    type.AddMember(qzmember_Declare("Area", &waterrudder::m_Area));
    type.AddMember(qzmember_Declare("X0", &waterrudder::m_X0));
    type.AddMember(qzmember_Declare("Y0", &waterrudder::m_Y0));
    type.AddMember(qzmember_Declare("Z0", &waterrudder::m_Z0));
    type.AddMember(qzmember_Declare("R0", &waterrudder::m_R0));
    type.AddMember(qzmember_DeclareReference("Body", &waterrudder::m_Body, 0x810000));
}

QZ_REGISTER_TYPE(waterrudder);

void waterrudder::SetPlate(double area, const qzvector3d& r0, const qzvector3d& y0)
{
    m_Area = area;
    m_R0 = r0;
    m_Y0 = y0;
}

void waterrudder::Initialise()
{
    if (m_Body == nullptr)
    {
        return;
    }
    m_BodyR0 = m_Body->ModelToBody(m_R0);
    m_BodyX0 = m_Body->ModelToBodyVector(m_X0);
    m_BodyY0 = m_Body->ModelToBodyVector(m_Y0);
    m_BodyZ0 = m_Body->ModelToBodyVector(m_Z0);
}

void waterrudder::ApplyScale(double lengthFactor, double)
{
    m_R0 = qzbodymath_Scale(m_R0, lengthFactor);
    m_Area *= lengthFactor * lengthFactor;
}

void waterrudder::Compute(double)
{
    if (m_Body == nullptr)
    {
        return;
    }
    const qzvector3d r = m_Body->BodyToWorldVector(m_BodyR0);
    // The plate works only under water, which the rudder takes to lie at height 0.
    if (!(m_Body->GetPosition().z + r.z < 0.0))
    {
        return;
    }
    const qzvector3d v = m_Body->GetPointVelocity(r);
    const double speedSquared = qzbodymath_Dot(v, v);
    if (!(speedSquared > 0.0) || !std::isfinite(speedSquared))
    {
        return;
    }
    const qzvector3d direction = qzbodymath_Scale(v, 1.0 / std::sqrt(speedSquared));
    const qzvector3d n = m_Body->BodyToWorldVector(m_BodyY0);
    const double s = qzbodymath_Dot(n, direction);
    // The turned flow (across the flow) and the drag (along it) add up to -q s n: the plate is pushed along its
    // normal in proportion to the flow's angle to it.
    const double q = kWaterDensity * m_Area * speedSquared;
    const qzvector3d lift = qzbodymath_Scale(qzbodymath_Subtract(n, qzbodymath_Scale(direction, s)), -q * s);
    const qzvector3d drag = qzbodymath_Scale(direction, -q * s * s);
    m_Body->AddForceAtPoint(qzbodymath_Add(lift, drag), r);
}
