/*
 * Computes a quadratic drag on a body from its velocity through the air, separately along each
 * body axis. Initialise turns the half axes into areas and completes the coefficients; Compute
 * only reads these results, so before Initialise the areas and the air factor are 0 and so is the
 * force.
 */
#include "physics/aero/bodyaerodynamics.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/qzaeroflow.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

#include <cmath>
#include <numbers>

void bodyaerodynamics::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &bodyaerodynamics::m_Body, 0x10000));
    type.AddMember(qzmember_Declare("AerodynamicCenter", &bodyaerodynamics::m_AerodynamicCenter, 0x0));
    type.AddMember(qzmember_Declare("HalfAxis", &bodyaerodynamics::m_HalfAxis, 0x0));
    type.AddMember(qzmember_Declare("CWs", &bodyaerodynamics::m_CWs, 0x0));
}

QZ_REGISTER_TYPE(bodyaerodynamics);

void bodyaerodynamics::SetHalfAxes(double ax, double ay, double az)
{
    m_HalfAxis[0] = ax;
    m_HalfAxis[1] = ay;
    m_HalfAxis[2] = az;
}

void bodyaerodynamics::Compute(double t)
{
    if (m_Body == nullptr)
    {
        return;
    }
    const rigidbody& body = *m_Body;
    const qzvector3d e1 = body.GetAxisX();
    const qzvector3d e2 = body.GetAxisY();
    const qzvector3d e3 = body.GetAxisZ();
    const qzvector3d r = body.BodyToWorldVector(m_AerodynamicCenter);
    const qzvector3d wind = qzaeroflow_GetWind(*this, t, qzbodymath_Add(body.GetPosition(), r));
    // The velocity of the point itself, so a turning body feels drag at an off-centre
    // AerodynamicCenter even when its origin is at rest.
    const qzvector3d u = qzbodymath_Subtract(body.GetPointVelocity(r), wind);
    // Holds one factor of speed; the dot products below bring the other. At 10 m/s along x with a
    // coefficient of 0.5 and 1 m², px is 10 · 0.5 · 6.6 = 33 N.
    const double pressure = m_AirFactor * std::sqrt(qzbodymath_Dot(u, u));
    const double px = qzbodymath_Dot(e1, u) * m_CWs[0] * pressure * m_AreaX;
    const double py = qzbodymath_Dot(e2, u) * m_CWs[1] * pressure * m_AreaY;
    const double pz = qzbodymath_Dot(e3, u) * m_CWs[2] * pressure * m_AreaZ;
    const qzvector3d push =
        qzbodymath_Add(qzbodymath_Add(qzbodymath_Scale(e1, px), qzbodymath_Scale(e2, py)), qzbodymath_Scale(e3, pz));
    m_Body->AddForceAtPoint(qzbodymath_Scale(push, -1.0), r);
}

void bodyaerodynamics::Initialise()
{
    m_AirFactor = kAirFactor;
    const double ax = m_HalfAxis[0];
    const double ay = m_HalfAxis[1];
    const double az = m_HalfAxis[2];
    m_AreaX = std::numbers::pi * ay * az;
    m_AreaY = std::numbers::pi * az * ax;
    m_AreaZ = std::numbers::pi * ax * ay;
    // A body given by its length and one cross-section radius still has side and top areas.
    if (m_AreaY == 0.0)
    {
        // With ax 0 and ay = az = 0.1, m_AreaX is 0.0314 m² and both other areas take that value.
        m_AreaY = m_AreaX;
    }
    if (m_AreaZ == 0.0)
    {
        m_AreaZ = m_AreaX;
    }
    // Each zero coefficient takes the one it pairs with, so a single CWs entry describes the whole body.
    const int32_t source[6] = {0, 0, 0, 0, 1, 2};
    // Ascending order matters, since entries 4 and 5 read 1 and 2 after those are filled: 0.5, 0,
    // 0.8, 0, 0, 0 becomes 0.5, 0.5, 0.8, 0.5, 0.5, 0.8. A zero cannot be kept beside a non-zero
    // source.
    for (int32_t i = 1; i < 6; ++i)
    {
        if (m_CWs[i] == 0.0)
        {
            m_CWs[i] = m_CWs[source[i]];
        }
    }
    if (m_Body == nullptr)
    {
        qzsysdebug::Debug(false, "bodyaerodynamics",
                          "WARNING: bodyaerodynamics '%s' has no Body; it produces no force\n", GetName());
    }
}
