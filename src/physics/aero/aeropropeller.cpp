#include "physics/aero/aeropropeller.h"

#include "physics/aero/airfoil.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/visual/qzdebugdraw.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kAeroPropellerPi = 3.14159265358979323846;
constexpr double kHalfPi = kAeroPropellerPi / 2.0;
} // namespace

void aeropropeller::DeclareMembers(qztype& type)
{
    DeclarePropellerMembers(type, true);
}

QZ_REGISTER_TYPE(aeropropeller);

airfoil& aeropropeller::GetDefaultAirfoil()
{
    static airfoil section;
    return section;
}

aeropropeller::aeropropeller()
{
    UseDefaultAirfoil(GetDefaultAirfoil());
}

void aeropropeller::Initialise()
{
    InitialiseGeometry();
    SetSideThrustFromAxis();
    // asin of a unit vector's component; the clamp keeps rounding above 1 from giving NaN.
    const double down = std::asin(std::clamp(m_X0.z, -1.0, 1.0));
    m_DownThrust = m_X0.x < -0.7 ? down : -down;
    m_GyroscopicFactor = m_X0.x * m_X0.x;
}

void aeropropeller::PropertiesChanged()
{
    // Straight up or down the side angle is undefined, so the axes are left as they are.
    if (std::fabs(m_DownThrust - kHalfPi) < 0.001 || std::fabs(m_DownThrust + kHalfPi) < 0.001)
    {
        return;
    }
    RebuildAxes(m_X0.x < -0.7);
}

void aeropropeller::Compute(double t)
{
    if (!BeginCompute())
    {
        return;
    }
    qzpropeller_disc disc;
    MakeDisc(t, disc);

    const double radius = m_Radius;
    const double* radii = GetStationRadii();
    alignas(16) double twistSlopes[kStationCount];
    if (m_LinearTwist)
    {
        // The collective reference is the slope of the station at 75 % of the radius.
        const double cutOut = m_CutOut;
        const double reference = m_PitchControl.Get() * m_PitchChange + m_Pitch / (2.0 * kAeroPropellerPi * radius) -
                                 7.0 * (0.75 - cutOut) / (1.0 - cutOut) * m_Twist;
        for (int32_t j = 0; j < kStationCount; j += 2)
        {
            const __m128d index = _mm_set_pd(j + 1.0, j);
            _mm_store_pd(twistSlopes + j, _mm_add_pd(_mm_mul_pd(index, _mm_set1_pd(m_Twist)), _mm_set1_pd(reference)));
        }
    }
    const double* slopes = m_LinearTwist ? twistSlopes : GetPitchSlopes();
    qzvector3d force;
    qzvector3d moment;
    SumStations(disc, radii, slopes, true, force, moment);
    // Asked first: the circle's 19 sines and cosines would otherwise be paid in every evaluation.
    if (qzdebugdraw::Get().IsDrawing())
    {
        qzdebugdraw_Circle(disc.hubPoint, qzbodymath_Scale(disc.axisY, radius), qzbodymath_Scale(disc.axisZ, radius),
                           {0.0f, 1.0f, 1.0f, 1.0f});
    }

    const qzvector3d& axis = disc.axisX;
    const double thrust = qzbodymath_Dot(axis, force);
    ApplyLateralDrag(disc, thrust, force);

    // The axial part passes whole; the in-plane part by LateralForceCoefficient.
    const double share = m_LateralForceCoefficient;
    const qzvector3d passed = qzbodymath_Add(qzbodymath_Scale(force, share),
                                             qzbodymath_Scale(axis, (1.0 - share) * qzbodymath_Dot(axis, force)));
    m_Body->AddForce(passed);
    m_Body->AddTorque(qzbodymath_Cross(disc.hub, passed));

    const double shaftTorque = qzbodymath_Dot(axis, moment);
    // A variable-pitch propeller in reverse thrust brakes the shaft, not the airframe.
    if (!m_VariablePitch || thrust > 0.0)
    {
        m_Body->AddTorque(qzbodymath_Subtract(moment, qzbodymath_Scale(axis, m_TorqueReduction * shaftTorque)));
    }
    m_AddTorque.Set(shaftTorque);
    m_AddInertia.Set(m_Inertia);

    const qzvector3d spin = qzbodymath_Cross(m_Body->GetAngularVelocity(), axis);
    m_Body->AddTorque(qzbodymath_Scale(spin, m_RotationSpeed * m_Inertia * m_GyroscopicFactor));

    m_Thrust = qzbodymath_Dot(axis, passed);
    m_ShaftTorque = shaftTorque;
    RelaxInducedVelocity(disc, m_Thrust, qzbodymath_Dot(axis, disc.hubAir));
}
