/*
 * Computes the air forces on the two paddles at the ends of one flybar body. Initialise stores the
 * flybar's position on the rotor as two cosines, and Compute passes them to the head to get the
 * paddle pitch. Each end then gets its own local flow, coefficients and force, all applied to the
 * same body. Afterwards Compute pushes the bar back if it flaps too far and adds its share to the
 * head's flybar sum.
 */
#include "physics/aero/paddleforce.h"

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

#include <cmath>

namespace
{
constexpr double kPaddleSlowest = 0.001; // m/s; a slower paddle takes its chord as the flow direction

// v/|v|, or v itself when it has no length.
qzvector3d PaddleUnit(const qzvector3d& v)
{
    const double length = std::sqrt(qzbodymath_Dot(v, v));
    return length > 0.0 ? qzbodymath_Scale(v, 1.0 / length) : v;
}
} // namespace

void paddleforce::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &paddleforce::m_Body));
    type.AddMember(qzmember_DeclareReference("RotorHead", &paddleforce::m_RotorHead));
    type.AddMember(qzmember_DeclareReference<qzmember_reference_text::Name>("Airfoil", &paddleforce::m_Airfoil));
    type.AddMember(qzmember_Declare("PaddleArea", &paddleforce::m_PaddleArea, 0x74));
    type.AddMember(qzmember_Declare("PaddleRadius", &paddleforce::m_PaddleRadius, 0x14));
}

QZ_REGISTER_TYPE(paddleforce);

airfoil& paddleforce::GetDefaultAirfoil()
{
    static airfoil section;
    // A separate object from the default of bladeforce, so the narrower stall bands set there do
    // not reach the paddles.
    return section;
}

paddleforce::paddleforce()
{
    m_Airfoil = &GetDefaultAirfoil();
}

void paddleforce::SetReferences(rigidbody* body, rotorhead* head, airfoil* section)
{
    m_Body = body;
    m_RotorHead = head;
    m_Airfoil = section;
}

void paddleforce::ApplyScale(double lengthFactor, double)
{
    m_PaddleRadius *= lengthFactor;
    // Area follows the square of the length factor: a factor of 3 makes it nine times as large.
    m_PaddleArea *= lengthFactor * lengthFactor;
}

void paddleforce::Initialise()
{
    const char* missing = m_Body == nullptr ? "Body" : (m_RotorHead == nullptr ? "RotorHead" : nullptr);
    if (missing == nullptr && m_Airfoil == nullptr)
    {
        missing = "Airfoil";
    }
    // Decided anew at each call, so a component that has since received its references becomes
    // active when initialised again.
    m_Inert = missing != nullptr;
    if (m_Inert)
    {
        qzsysdebug::Debug(false, "paddleforce", "WARNING: paddleforce '%s' has no %s; it produces no force\n",
                          GetName(), missing);
        return;
    }
    const qzvector3d span = m_Body->GetAxisY();
    const rigidbody* rotor = m_RotorHead->GetRotor();
    // Both cosines keep the pose found here while the rotor turns: a span along the rotor's y axis
    // gives 0 and 1. Without a rotor the world axes are used.
    m_Azimuth1 = qzbodymath_Dot(span, rotor != nullptr ? rotor->GetAxisX() : qzvector3d{1.0, 0.0, 0.0});
    m_Azimuth2 = qzbodymath_Dot(span, rotor != nullptr ? rotor->GetAxisY() : qzvector3d{0.0, 1.0, 0.0});
}

// Returns zero within the stops and otherwise the excess with its sign reversed, so the torque
// opposes the flapping. At 0.02 above the upper stop it is -0.02, at 0.02 below the lower one
// 0.02, and it starts from zero at the stop without a jump.
double paddleforce::GetStopTorque(double h)
{
    if (h > kFlappingStop)
    {
        return kFlappingStop - h;
    }
    if (h < -kFlappingStop)
    {
        return -kFlappingStop - h;
    }
    return 0.0;
}

void paddleforce::Compute(double t)
{
    // SetReferences may clear a pointer after Initialise, so m_Inert alone is not enough.
    if (m_Inert || m_Body == nullptr || m_RotorHead == nullptr || m_Airfoil == nullptr)
    {
        return;
    }
    rigidbody& flybar = *m_Body;
    rotorhead& head = *m_RotorHead;
    const double pitch = head.GetPaddlePitch(m_Azimuth1, m_Azimuth2);
    const qzvector3d& p = flybar.GetPosition();
    const double density = qzatmosphere_GetDensity(p);
    qzvector3d wind = {0.0, 0.0, 0.0};
    // One wind sample and one density at the flybar's centre serve both ends; only the inflow and
    // the body's own motion differ between them.
    if (qzwindinterface* field = qzwindinterface::GetCurrent())
    {
        const int32_t asker = GetAirData() != nullptr ? GetAirData()->GetObjectID() : -1;
        field->GetWind(wind, t, p, 0, asker, 0.001);
    }
    const qzvector3d xp = flybar.GetAxisX();
    const qzvector3d yp = flybar.GetAxisY();
    const qzvector3d zp = flybar.GetAxisZ();
    // The pitch is a slope, so the vector is longer than 1 before it is made unit. Chord and
    // normal take it with opposite signs and stay perpendicular.
    const qzvector3d chord = PaddleUnit(qzbodymath_Subtract(xp, qzbodymath_Scale(zp, pitch)));
    const qzvector3d normal = PaddleUnit(qzbodymath_Add(zp, qzbodymath_Scale(xp, pitch)));
    // PaddleArea counts in full at each end, so it is the area of one paddle and not of the pair.
    const double q = density / 2.0 * m_PaddleArea;
    for (const double side : {1.0, -1.0})
    {
        const qzvector3d e = qzbodymath_Scale(yp, side * m_PaddleRadius);
        const qzvector3d point = qzbodymath_Add(p, e);
        const qzvector3d u = qzbodymath_Subtract(
            qzbodymath_Add(qzbodymath_Add(flybar.GetVelocity(), qzbodymath_Cross(flybar.GetAngularVelocity(), e)),
                           head.GetInflow(point)),
            wind);
        // The two paddles face opposite ways along the span, so their chords point opposite ways.
        const qzvector3d endChord = qzbodymath_Scale(chord, side);
        const double speed = std::sqrt(qzbodymath_Dot(u, u));
        // Guards the division when the paddle has no speed relative to the air.
        const qzvector3d direction = speed > kPaddleSlowest ? qzbodymath_Scale(u, 1.0 / speed) : xp;
        const double across = qzbodymath_Dot(direction, normal);
        // Separated flow only: the paddles fly far outside the attached band much of the turn.
        const airfoil_coefficients c =
            m_Airfoil->GetCoefficients(qzbodymath_Dot(direction, endChord), across, 0.0, 0.0, nullptr);
        // Removing the part along the flow leaves the lift perpendicular to it, with a length of
        // √(1 - across²).
        const qzvector3d lift = qzbodymath_Subtract(normal, qzbodymath_Scale(direction, across));
        const qzvector3d force = qzbodymath_Subtract(qzbodymath_Scale(lift, q * c.Cl * speed * speed),
                                                     qzbodymath_Scale(u, q * c.Cd * speed));
        // The offset e matters: unequal forces at the two ends also turn the bar, which makes it
        // flap.
        flybar.AddForceAtPoint(force, e);
    }
    const rigidbody* rotor = head.GetRotor();
    const qzvector3d zr = rotor != nullptr ? rotor->GetAxisZ() : qzvector3d{0.0, 0.0, 1.0};
    // The dot product is the sine of the angle by which the span leaves the plane normal to the
    // rotor axis, 0 for a level bar.
    const double stop = GetStopTorque(qzbodymath_Dot(yp, zr));
    if (stop != 0.0)
    {
        flybar.AddTorque(qzbodymath_Scale(xp, stop));
    }
    rotorhead_sums& sums = head.GetSums();
    const qzvector3d& plane = head.GetFlybarNormal();
    // Only the part of the flybar normal perpendicular to the span is added; a bar lying exactly
    // in that plane adds the normal unchanged.
    sums.flybar =
        qzbodymath_Add(sums.flybar, qzbodymath_Subtract(plane, qzbodymath_Scale(yp, qzbodymath_Dot(plane, yp))));
}
