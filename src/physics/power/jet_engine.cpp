/*
 * Turns the spool fraction, air density and Mach number into a thrust along the engine's axis, and
 * lets the spool follow the clamped throttle. Compute derives the Mach number at the engine's own
 * body, takes the density from GetAirDensity and applies the result of GetThrust. GetDerivatives
 * supplies the rates, the spool's in slot 2.
 */
#include "physics/power/jet_engine.h"

#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/signal/telemetry.h"

#include <cmath>

namespace
{
// Thrust figures over the reference density 1.225 kg/m³ taken in single precision: N per kg/m³.
constexpr double kLowSlope = 62372.447765653036; // below s = 0.8: × s²
constexpr double kMachSlope = 160612.2417720047; // above: (× M + kStaticSlope) × (s − 0.8) + kKnee
constexpr double kStaticSlope = 121632.6506939197;
constexpr double kKnee = 39918.36657001794; // at s = 0.8, where both branches meet
constexpr double kSpoolKneeFraction = 0.8;
constexpr double kSoundSpeed2PerKelvin = 402.455316; // γ·R of air, m²/(s²·K)
} // namespace

void jet_engine::DeclareMembers(qztype& type)
{
    DeclareSpoolingMembers(type);
}

QZ_REGISTER_TYPE(jet_engine);

double jet_engine::GetThrottleFraction() const
{
    return qzbodymath_Clamp(m_ThrottleControl.Get(), 0.0, 1.0); // unbound reads 0: idle
}

double jet_engine::GetAirDensity() const
{
    const rigidbody* hubBody = GetTelemetry() != nullptr ? GetTelemetry()->GetBody() : nullptr;
    const rigidbody* body = hubBody != nullptr ? hubBody : GetBody();
    return body != nullptr ? qzatmosphere_GetDensity(body->GetPosition()) : 0.0;
}

double jet_engine::GetThrust(double density, double mach) const
{
    const double s = m_Spool;
    if (s < kSpoolKneeFraction)
    {
        return density * kLowSlope * s * s;
    }
    // At s = 1, Mach 0 and 1.225 kg/m³ this is (121632.65 × 0.2 + 39918.37) × 1.225, about 78700
    // N.
    return density * ((kMachSlope * mach + kStaticSlope) * (s - kSpoolKneeFraction) + kKnee);
}

void jet_engine::Compute(double)
{
    const rigidbody* body = GetBody();
    if (body == nullptr)
    {
        ApplyForce({});
        return;
    }
    // No vectoring: only the axis counts.
    const qzvector3d axis = body->BodyToWorldVector(GetBodyAxis());
    const double length = std::sqrt(qzbodymath_Dot(axis, axis));
    // The negated comparison also catches a NaN length, so the division by length below gets a
    // finite, non-zero value.
    if (!(length >= 1e-12) || !std::isfinite(length))
    {
        ApplyForce({});
        return;
    }
    const qzvector3d forward = body->BodyToWorldVector({1.0, 0.0, 0.0});
    const double temperature = qzatmosphere_GetTemperature(body->GetPosition());
    // At 288.15 K sound travels at about 340.5 m/s, so 170 m/s along the body's x axis is about
    // Mach 0.5; backward motion gives a negative number.
    const double mach = qzbodymath_Dot(body->GetVelocity(), forward) / std::sqrt(kSoundSpeed2PerKelvin * temperature);
    ApplyForce(qzbodymath_Scale(axis, GetThrust(GetAirDensity(), mach) / length));
}

void jet_engine::GetDerivatives(double, const double*, double* dy)
{
    GetShaftRates(dy);
    dy[2] = GetSpoolRate(GetThrottleFraction());
}
