/*
 * Turns the motion of one blade through the air into forces at seven points along its span.
 * Initialise fixes where the blade sits on the rotor, and Compute uses that to ask the head for
 * the pitch. Compute then gathers the flow at every station, gets all coefficients in one airfoil
 * call and applies the forces in a second loop. The stall weights are integrator states: SetStates
 * places them, Compute derives their rates and GetDerivatives only hands those out, so Compute has
 * to run between the two.
 */
#include "physics/aero/bladeforce.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/airfoil.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/aero/rotorhead.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/visual/qzdebugdraw.h"

#include <cmath>

namespace
{
constexpr double kBladeSlowest = 0.001;  // m/s; a slower station takes the chord as its flow direction
constexpr double kMomentLength = 0.05;   // m, reference length of the pitching moment
constexpr double kAttachedSwitch = 11.0; // attached flow allowed

// v/|v|, or v itself when it has no length.
qzvector3d BladeUnit(const qzvector3d& v)
{
    const double length = std::sqrt(qzbodymath_Dot(v, v));
    return length > 0.0 ? qzbodymath_Scale(v, 1.0 / length) : v;
}
} // namespace

void bladeforce::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &bladeforce::m_Body));
    type.AddMember(qzmember_DeclareReference("RotorHead", &bladeforce::m_RotorHead));
    type.AddMember(qzmember_Declare("BladeArea", &bladeforce::m_BladeArea, 0x74));
    type.AddMember(qzmember_Declare("BladeLength", &bladeforce::m_BladeLength, 0x14));
    type.AddMember(qzmember_DeclareReference<qzmember_reference_text::Name>("Airfoil", &bladeforce::m_Airfoil));
    type.AddMember(qzmember_DeclareReference("Flybar", &bladeforce::m_Flybar));
}

QZ_REGISTER_TYPE(bladeforce);

airfoil& bladeforce::GetDefaultAirfoil()
{
    static airfoil section;
    return section;
}

bladeforce::bladeforce()
{
    SetContinuousStateCount(kStateCount);
    airfoil& section = GetDefaultAirfoil();
    // Rotor blades stall in a narrower band than the generic section.
    section.SetCoefficient(airfoil_coefficient::AttachedRange, 0.1);
    // This section is shared by the blades that name none, so each construction writes both values
    // into it again.
    section.SetCoefficient(airfoil_coefficient::StallRange, 0.1);
    m_Airfoil = &section;
}

void bladeforce::SetReferences(rigidbody* body, rotorhead* head, airfoil* section, rigidbody* flybar)
{
    m_Body = body;
    m_RotorHead = head;
    m_Airfoil = section;
    m_Flybar = flybar;
}

void bladeforce::DescribeStates(int32_t* kinds)
{
    for (int32_t i = 0; i < kStateCount; ++i)
    {
        kinds[i] = 2 << 16;
    }
}

void bladeforce::GetStates(double* y)
{
    for (int32_t i = 0; i < kStateCount; ++i)
    {
        y[i] = m_Weights[i];
    }
}

void bladeforce::SetStates(double, const double* y)
{
    for (int32_t i = 0; i < kStateCount; ++i)
    {
        m_Weights[i] = y[i];
    }
}

void bladeforce::GetDerivatives(double, const double*, double* dy)
{
    for (int32_t i = 0; i < kStateCount; ++i)
    {
        dy[i] = m_WeightRates[i];
    }
}

void bladeforce::ApplyScale(double lengthFactor, double)
{
    m_BladeLength *= lengthFactor;
    // An area grows with the square of the length: a factor of 2 takes 0.5 m to 1.0 m and 0.04 m²
    // to 0.16 m².
    m_BladeArea *= lengthFactor * lengthFactor;
}

void bladeforce::Initialise()
{
    // Only the first missing reference is named, in the order Body, RotorHead, Airfoil. Flybar is
    // optional and not checked.
    const char* missing = m_Body == nullptr ? "Body" : (m_RotorHead == nullptr ? "RotorHead" : nullptr);
    if (missing == nullptr && m_Airfoil == nullptr)
    {
        missing = "Airfoil";
    }
    m_Inert = missing != nullptr;
    if (m_Inert)
    {
        qzsysdebug::Debug(false, "bladeforce", "WARNING: bladeforce '%s' has no %s; it produces no force\n", GetName(),
                          missing);
        // Compute returns early for an inert blade, so the rates are cleared here and
        // GetDerivatives reports weights that stand still.
        for (double& rate : m_WeightRates)
        {
            rate = 0.0;
        }
        return;
    }
    const qzvector3d span = m_Body->GetAxisY();
    const rigidbody* rotor = m_RotorHead->GetRotor();
    // Cosines between the span and the rotor's x and y axes, taken once from the pose at this
    // moment: a blade along the rotor's x axis gets 1 and 0. Without a rotor the world axes serve
    // instead.
    m_Azimuth1 = qzbodymath_Dot(span, rotor != nullptr ? rotor->GetAxisX() : qzvector3d{1.0, 0.0, 0.0});
    m_Azimuth2 = qzbodymath_Dot(span, rotor != nullptr ? rotor->GetAxisY() : qzvector3d{0.0, 1.0, 0.0});
}

void bladeforce::Compute(double t)
{
    // The pointers are tested again because SetReferences can change them after Initialise has set
    // m_Inert.
    if (m_Inert || m_Body == nullptr || m_RotorHead == nullptr || m_Airfoil == nullptr)
    {
        return;
    }
    rigidbody& blade = *m_Body;
    rotorhead& head = *m_RotorHead;
    const double pitch = head.GetBladePitch(m_Azimuth1, m_Azimuth2);
    const qzvector3d& p = blade.GetPosition();
    qzvector3d wind = {0.0, 0.0, 0.0};
    if (qzwindinterface* field = qzwindinterface::GetCurrent())
    {
        // Wind is sampled once, at the blade's origin, and serves all seven stations, as does the
        // density below. Without a wind field the air is still; -1 stands in when there is no air
        // data to identify the asker.
        const int32_t asker = GetAirData() != nullptr ? GetAirData()->GetObjectID() : -1;
        field->GetWind(wind, t, p, 0, asker, 0.001);
    }
    const double density = qzatmosphere_GetDensity(p);
    const qzvector3d xb = blade.GetAxisX();
    const qzvector3d yb = blade.GetAxisY();
    const qzvector3d zb = blade.GetAxisZ();
    // The pitch enters as a slope, not as an angle: 0.1 tilts the chord by atan 0.1, about 0.0997
    // rad. The normal below uses the same slope with the opposite sign, which keeps the two
    // perpendicular.
    const qzvector3d chord = BladeUnit(qzbodymath_Add(xb, qzbodymath_Scale(zb, pitch)));
    const qzvector3d normal = BladeUnit(qzbodymath_Subtract(zb, qzbodymath_Scale(xb, pitch)));
    // Half the density times a seventh of the blade's area.
    const double q = density / 14.0 * m_BladeArea;
    const qzvector3d& velocity = blade.GetVelocity();
    const qzvector3d& spin = blade.GetAngularVelocity();
    rotorhead_sums& sums = head.GetSums();

    qzvector3d offsets[kStationCount];
    qzvector3d flows[kStationCount];
    qzvector3d directions[kStationCount];
    double speeds[kStationCount];
    double alongs[kStationCount];
    double acrosses[kStationCount];
    for (int32_t k = 0; k < kStationCount; ++k)
    {
        // With a BladeLength of 0.5 the offsets run from about -0.25 m at k = 0 through 0 at k = 3
        // to about 0.25 m at k = 6.
        const qzvector3d e = qzbodymath_Scale(yb, GetStationOffset(k));
        const qzvector3d point = qzbodymath_Add(p, e);
        const qzvector3d u = qzbodymath_Subtract(
            qzbodymath_Add(qzbodymath_Add(velocity, qzbodymath_Cross(spin, e)), head.GetInflow(point)), wind);
        const double speed = std::sqrt(qzbodymath_Dot(u, u));
        // The threshold avoids a division by zero; the forces go with the speed squared, so the
        // substitute direction hardly matters.
        const qzvector3d direction = speed > kBladeSlowest ? qzbodymath_Scale(u, 1.0 / speed) : xb;
        const double across = qzbodymath_Dot(direction, normal);
        ++sums.elementCount;
        // The head's sums are only added to here, never cleared, so they build up over the calls.
        sums.elementLoad += across * across;
        offsets[k] = e;
        flows[k] = u;
        directions[k] = direction;
        speeds[k] = speed;
        alongs[k] = qzbodymath_Dot(direction, chord);
        acrosses[k] = across;
    }
    // The coefficients blend with the weights held; the memory comes back with the weights of this flow.
    double memory[kStationCount];
    for (int32_t k = 0; k < kStationCount; ++k)
    {
        // A copy is needed because the airfoil call overwrites it, while the rate below still
        // compares against the weight held.
        memory[k] = m_Weights[k];
    }
    double cl[kStationCount];
    double cd[kStationCount];
    double cm[kStationCount];
    airfoil::GetCoefficients(m_Airfoil, 0, kStationCount, alongs, acrosses, kAttachedSwitch, nullptr, memory, cl, cd,
                             cm);
    const bool drawing = qzdebugdraw::Get().IsDrawing();
    const qzvector3d pitchAxis = qzbodymath_Cross(normal, chord);
    for (int32_t k = 0; k < kStationCount; ++k)
    {
        // First-order lag: a held weight of 0.4 and a new one of 0.9 give 500 · 0.5 = 250 per
        // second.
        m_WeightRates[k] = kWeightRate * (memory[k] - m_Weights[k]);
        if (drawing)
        {
            const qzvector3d point = qzbodymath_Add(p, offsets[k]);
            qzdebugdraw_Line(point, qzbodymath_Add(point, qzbodymath_Scale(zb, 0.05)),
                             {0.5f, static_cast<float>(memory[k]), 0.0f, 1.0f});
        }
        const double speed = speeds[k];
        // The lift direction is the normal less its part along the flow, not made unit.
        const qzvector3d lift = qzbodymath_Subtract(normal, qzbodymath_Scale(directions[k], acrosses[k]));
        // The drag takes its second factor of speed from flows[k], which is not a unit vector. The
        // lift vector shortens as the flow turns towards the normal: across 0.6 leaves a length of
        // 0.8.
        const qzvector3d force = qzbodymath_Subtract(qzbodymath_Scale(lift, q * cl[k] * speed * speed),
                                                     qzbodymath_Scale(flows[k], q * cd[k] * speed));
        if (m_Flybar != nullptr)
        {
            // The pitching moment loads the flybar and not the blade; without a flybar it is
            // dropped.
            m_Flybar->AddTorque(qzbodymath_Scale(pitchAxis, -kMomentLength * q * cm[k] * speed * speed));
        }
        head.AddBladeForce(force);
        blade.AddForceAtPoint(force, offsets[k]);
    }
    // The eighth state belongs to no station; a zero rate keeps it at its value.
    m_WeightRates[kStationCount] = 0.0;

    const rigidbody* rotor = head.GetRotor();
    const qzvector3d zr = rotor != nullptr ? rotor->GetAxisZ() : qzvector3d{0.0, 0.0, 1.0};
    sums.coning += -head.GetRotationDirection() * qzbodymath_Dot(zr, yb);
    ++sums.bladeCount;
    const qzvector3d& disc = head.GetDiscNormal();
    // Adds the part of the disc normal perpendicular to the span. A blade lying in the disc plane
    // adds the normal unchanged; with disc (0, 0, 1) and span (0.8, 0, 0.6) it adds (-0.48, 0,
    // 0.64).
    sums.disc = qzbodymath_Add(sums.disc, qzbodymath_Subtract(disc, qzbodymath_Scale(yb, qzbodymath_Dot(disc, yb))));
}
