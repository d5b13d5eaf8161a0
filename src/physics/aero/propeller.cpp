/*
 * Turns the pitch input into blade slopes, sums the station forces over the disc and loads the
 * body with the result. Initialise must run first, since Compute uses its body-frame axes and
 * blade azimuths. The thrust found in one step drives the induced velocity that later steps feel.
 */
#include "physics/aero/propeller.h"

#include "physics/aero/airfoil.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

void propeller::DeclareMembers(qztype& type)
{
    DeclarePropellerMembers(type, false);
}

QZ_REGISTER_TYPE(propeller);

airfoil& propeller::GetDefaultAirfoil()
{
    static airfoil section;
    return section;
}

propeller::propeller()
{
    UseDefaultAirfoil(GetDefaultAirfoil());
}

void propeller::Initialise()
{
    InitialiseGeometry();
    // An axis along the model's z leaves X0.x at 0; the cases of aeropropeller keep the angle a number.
    SetSideThrustFromAxis();
    // Inverse of RebuildAxes, where X0.z = -sin(DownThrust): X0.z = -0.5 gives 0.524 rad. The
    // clamp keeps rounding past ±1 from making asin NaN.
    m_DownThrust = -std::asin(std::clamp(m_X0.z, -1.0, 1.0));
}

void propeller::PropertiesChanged()
{
    RebuildAxes(false);
}

void propeller::Compute(double t)
{
    // On false the rates and outputs are already set; MakeDisc needs the non-null Body checked
    // here.
    if (!BeginCompute())
    {
        return;
    }
    qzpropeller_disc disc;
    MakeDisc(t, disc);

    const double radius = m_Radius;
    const double* radii = GetStationRadii();
    // PitchControl is the pitch in m per revolution: slope = pitch / (2π·r).
    const __m128d pitchShare = _mm_set1_pd(0.2122065907891938 / radius * m_PitchControl.Get());
    const __m128d radiusShare = _mm_set1_pd(1.3333333333333333 / radius);
    alignas(16) double slopes[kStationCount];
    for (int32_t j = 0; j < kStationCount; j += 2)
    {
        // A PitchControl of 0.2 at r = 0.1 m gives 0.318.
        _mm_store_pd(slopes + j, _mm_div_pd(pitchShare, _mm_mul_pd(radiusShare, _mm_load_pd(radii + j))));
    }
    qzvector3d force;
    qzvector3d moment;
    SumStations(disc, radii, slopes, false, force, moment);

    const qzvector3d& axis = disc.axisX;
    // Acts across the axis, so the thrust read below is unchanged.
    ApplyLateralDrag(disc, qzbodymath_Dot(axis, force), force);
    m_Body->AddForce(force);
    m_Body->AddTorque(moment);

    m_Thrust = qzbodymath_Dot(axis, force);
    m_ShaftTorque = qzbodymath_Dot(axis, moment);
    const qzvector3d air = qzbodymath_Subtract(m_Body->GetVelocity(), disc.wind);
    RelaxInducedVelocity(disc, m_Thrust, qzbodymath_Dot(axis, air));
}
