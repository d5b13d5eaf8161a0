/*
 * Computes a wing's lift and drag station by station, feeding back the velocity induced by its own
 * wake. Compute turns the circulation left by the previous evaluation into shedding rates, then at
 * the inner stations corrects the flow with GetInducedVelocity, derives a force and updates the
 * circulation. The summed force and torque go to the body once, at the end. Because circulation
 * carries over, the result depends on the evaluations that came before.
 */
#include "physics/aero/wing.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

#include <cmath>

namespace
{
constexpr double kInverseFourPi = 0.07957747154594767; // 1/(4π)
constexpr double kNormalTilt = 0.02;                   // body-y tilt of the station normals, each half outwards
} // namespace

void wing::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("R", &wing::m_R, 0x17));
    type.AddMember(qzmember_Declare("Z", &wing::m_Z, 0x4));
    type.AddMember(qzmember_Declare("Y", &wing::m_Y, 0x4));
    type.AddMember(qzmember_DeclareReference("Body", &wing::m_Body, 0x810004));
    type.AddMember(qzmember_Declare("Span", &wing::m_Span, 0x17));
    type.AddMember(qzmember_Declare("Area", &wing::m_Area, 0x77));
    type.AddMember(qzmember_Declare("ServoAileron", &wing::m_ServoAileron, 0x4010004));
}

QZ_REGISTER_TYPE(wing);

// Needs a non-zero span, which Compute checks first. With a span of 6.3 m the points are 0.1 m
// apart and scale is 10, so a step of 0.2 m²/s gives a rate of 2 m/s.
void wing::GetSheddingRate(const std::array<double, kPointCount>& circulation, double span,
                           std::array<double, kIntervalCount>& rate)
{
    const double scale = kIntervalCount / span;
    for (int32_t j = 0; j < kIntervalCount; ++j)
    {
        rate[static_cast<size_t>(j)] =
            (circulation[static_cast<size_t>(j + 1)] - circulation[static_cast<size_t>(j)]) * scale;
    }
}

// No span is needed: a vortex of strength rate × h at distance (station − j − 0.5) × h lets the
// interval h cancel. The half keeps the divisor off zero; at station 1, intervals 0 and 1 divide
// by 0.5 and −0.5, so equal rates there cancel.
double wing::GetInducedVelocity(const std::array<double, kIntervalCount>& rate, int32_t station)
{
    double sum = 0.0;
    for (int32_t j = 0; j < kIntervalCount; ++j)
    {
        sum += rate[static_cast<size_t>(j)] / (station - j - 0.5);
    }
    return kInverseFourPi * sum;
}

void wing::Initialise()
{
    if (!(m_Span > 0.0))
    {
        qzsysdebug::Debug(false, "wing", "WARNING: wing '%s' has Span %.3f; it applies no force\n", GetName(), m_Span);
    }
}

void wing::Compute(double)
{
    // The tips carry no circulation. The loop below never writes them, but SetCirculation can, so
    // they are cleared on every call.
    m_Circulation[0] = 0.0;
    m_Circulation[kPointCount - 1] = 0.0;
    // The shedding rate divides by the span; a wing without one has no lifting line to compute.
    if (m_Body == nullptr || !(m_Span > 0.0))
    {
        return;
    }
    std::array<double, kIntervalCount> rate;
    GetSheddingRate(m_Circulation, m_Span, rate);

    rigidbody& body = *m_Body;
    const double rho = qzatmosphere_GetDensity(body.GetPosition());
    const qzvector3d spanAxis = body.BodyToWorldVector(m_Y);
    qzvector3d forceSum;
    qzvector3d torqueSum;
    for (int32_t i = 1; i < kPointCount - 1; ++i)
    {
        const double induced = GetInducedVelocity(rate, i);
        // Stations run from the +y end downwards: with a span of 6.3, station 1 sits 3.05 from the
        // centre, and stations 31 and 32 lie on either side of it.
        const qzvector3d point = {m_R.x, m_R.y + m_Span / 2.0 - i * m_Span / kIntervalCount, m_R.z};
        const qzvector3d r = body.BodyToWorldVector(point);
        const qzvector3d u = body.GetPointVelocity(r);
        const double tilt = i <= 31 ? -kNormalTilt : kNormalTilt;
        const qzvector3d n = body.BodyToWorldVector({m_Z.x, m_Z.y + tilt, m_Z.z});
        const double nLength = std::sqrt(qzbodymath_Dot(n, n));
        if (!(nLength > 0.0))
        {
            continue; // a normal that the tilt cancels has no plane to lift from
        }
        const qzvector3d nHat = qzbodymath_Scale(n, 1.0 / nLength);

        const qzvector3d v = qzbodymath_Add(u, qzbodymath_Scale(n, induced));
        const double q = std::sqrt(qzbodymath_Dot(v, v));
        const qzvector3d vHat = q > 0.0 ? qzbodymath_Scale(v, 1.0 / q) : qzvector3d{};
        const double c = qzbodymath_Dot(qzbodymath_Cross(spanAxis, nHat), vHat);
        const double c2 = c * c;
        const double s = qzbodymath_Dot(vHat, spanAxis);
        const double a = qzbodymath_Dot(nHat, vHat);
        const double m = (1.0 - s * s) * a;

        // 3/64, 0.9/64 and 0.005/64: the section's lift and drag shared out over the 64 points.
        const double lift = -0.046875 * q * q * c2 * m * rho * m_Area;
        // This factor multiplies v, not vHat, so a single q here still makes drag grow with q².
        const double drag = (-7.8125e-5 - 0.0140625 * c2 * c2 * m * m) * rho * m_Area * q;
        const qzvector3d force = qzbodymath_Add(
            qzbodymath_Scale(v, drag), qzbodymath_Scale(qzbodymath_Subtract(nHat, qzbodymath_Scale(vHat, a)), lift));
        forceSum = qzbodymath_Add(forceSum, force);
        torqueSum = qzbodymath_Add(torqueSum, qzbodymath_Cross(r, force));

        // Relaxed in station order; the shedding rates of this evaluation stay as computed above.
        m_Circulation[static_cast<size_t>(i)] = 0.9 * m_Circulation[static_cast<size_t>(i)] - 0.06 * m * q * c2;
    }
    body.AddForce(forceSum);
    body.AddTorque(torqueSum);
}
