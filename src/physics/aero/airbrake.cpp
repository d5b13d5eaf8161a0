/*
 * Turns a deployment command into a drag force on a body. Initialise must run before Compute, and
 * again after the plate's place or direction is set or scaled, because Compute reads only the
 * body-frame copies made there. Each Compute clamps the command, reports it, then builds the force
 * from the air's motion past the plate.
 */
#include "physics/aero/airbrake.h"

#include "core/types/qzmember_declare.h"
#include "physics/aero/qzaeroflow.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzdebugdraw.h"

#include <algorithm>
#include <cmath>

void airbrake::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &airbrake::m_Body, 0x810000));
    type.AddMember(qzmember_Declare("R0", &airbrake::m_R0, 0x17));
    type.AddMember(qzmember_Declare("X0", &airbrake::m_X0, 0x7));
    type.AddMember(qzmember_Declare("Cd", &airbrake::m_Cd, 0x7));
    type.AddMember(qzmember_Declare("Area", &airbrake::m_Area, 0x77));
    type.AddMember(qzmember_Declare("Control", &airbrake::m_Control, 0x4000000));
}

QZ_REGISTER_TYPE(airbrake);

double airbrake::GetDeployment() const
{
    const double d = m_Control.Get();
    // Written so that not-a-number fails the first test and lands on the lower bound.
    if (!(d > 0.0))
    {
        return 0.0;
    }
    return d < 1.0 ? d : 1.0;
}

void airbrake::Compute(double t)
{
    const double d = GetDeployment();
    if (telemetry* hub = GetTelemetry())
    {
        // Reported before the body test, so telemetry follows the command even when there is no
        // body to push.
        hub->SetAirbrakeDeployment(d);
    }
    if (m_Body == nullptr)
    {
        return;
    }
    const rigidbody& body = *m_Body;
    const qzvector3d r = body.BodyToWorldVector(m_BodyPoint);
    const qzvector3d n = body.BodyToWorldVector(m_BodyNormal);
    const qzvector3d wind = qzaeroflow_GetWind(*this, t, qzbodymath_Add(body.GetPosition(), r));
    const qzvector3d u = qzbodymath_Subtract(body.GetPointVelocity(r), wind);
    const double rho = qzatmosphere_GetDensity(body.GetPosition());
    // The force opposes the whole of u, not just its part along n. With rho 1.2, Cd 1, u 50 m/s
    // along a unit n, d 0.5 and Area 0.4, k is -6 and the drag 300 N.
    const double k = -0.5 * rho * m_Cd * std::fabs(qzbodymath_Dot(u, n)) * d * m_Area;
    m_Body->AddForceAtPoint(qzbodymath_Scale(u, k), r);

    if (qzdebugdraw::Get().IsDrawing())
    {
        // The plate seen edge-on along its normal; its second edge opens with the deployment.
        const double side = std::sqrt(std::max(m_Area, 0.0));
        const qzvector3d e2 = body.GetAxisY();
        const qzvector3d e3 = body.GetAxisZ();
        const qzvector3d a =
            qzbodymath_Scale(qzbodymath_Subtract(e2, qzbodymath_Scale(n, qzbodymath_Dot(n, e2))), side);
        // Taking out the part along n lays the edge in the plate's plane; at d = 0 it shrinks to
        // nothing.
        const qzvector3d b =
            qzbodymath_Scale(qzbodymath_Subtract(e3, qzbodymath_Scale(n, qzbodymath_Dot(n, e3))), side * d);
        qzdebugdraw_Rectangle(qzbodymath_Add(body.GetPosition(), r), a, b, {0.0f, 1.0f, 1.0f, 1.0f});
    }
}

void airbrake::ApplyScale(double lengthFactor, double)
{
    m_R0 = qzbodymath_Scale(m_R0, lengthFactor);
    // Area grows with the square: a factor of 2 turns 0.5 m² into 2 m². Cd has no dimension and
    // stays.
    m_Area *= lengthFactor * lengthFactor;
}

void airbrake::Initialise()
{
    if (m_Body == nullptr)
    {
        m_BodyPoint = {};
        m_BodyNormal = {1.0, 0.0, 0.0};
        return;
    }
    // R0 converts as a point, X0 as a direction, which a shift of origin must not change.
    m_BodyPoint = m_Body->ModelToBody(m_R0);
    m_BodyNormal = m_Body->ModelToBodyVector(m_X0);
}
