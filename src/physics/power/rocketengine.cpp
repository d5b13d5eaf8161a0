#include "physics/power/rocketengine.h"

#include "physics/bodies/qzbodymath.h"

void rocketengine::DeclareMembers(qztype& type)
{
    DeclareRocketMembers(type);
}

QZ_REGISTER_TYPE(rocketengine);

double rocketengine::GetThrottleFraction() const
{
    return qzbodymath_Clamp(m_ThrottleControl.Get(), 0.0, 1.0); // unbound reads 0
}

void rocketengine::Compute(double)
{
    qzvector3d direction;
    qzvector3d axis;
    if (!GetDirection(direction, axis))
    {
        ApplyForce({});
        return;
    }
    ApplyForce(qzbodymath_Scale(direction, GetThrottleFraction() * m_MaximumThrust));
}

void rocketengine::GetDerivatives(double, const double*, double* dy)
{
    // Nothing couples to a rocket's shaft, and its spool fraction has no law: both stay where they are.
    GetShaftRates(dy);
    dy[2] = 0.0;
}
