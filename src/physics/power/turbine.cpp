#include "physics/power/turbine.h"

#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"

void turbine::DeclareMembers(qztype& type)
{
    DeclareSpoolingMembers(type);
}

QZ_REGISTER_TYPE(turbine);

double turbine::GetThrottleFraction() const
{
    if (!m_ThrottleControl.IsConnected())
    {
        return 0.5;
    }
    return qzbodymath_Clamp((m_ThrottleControl.Get() + 1.0) * 0.5, 0.0, 1.0);
}

void turbine::Compute(double)
{
    qzvector3d direction;
    qzvector3d axis;
    if (!GetDirection(direction, axis))
    {
        ApplyForce({});
        return;
    }
    // The ram drag of the intake: the thrust falls linearly with the airspeed along the axis, to 0 at 300 m/s,
    // and rises above the static figure flying backwards.
    const double axial = 1.0 - qzbodymath_Dot(axis, GetBody()->GetVelocity()) / 300.0;
    ApplyForce(qzbodymath_Scale(direction, m_MaximumThrust * m_Spool * m_Spool * axial));
}

void turbine::GetDerivatives(double, const double*, double* dy)
{
    GetShaftRates(dy);
    dy[2] = GetSpoolRate(GetThrottleFraction());
}
