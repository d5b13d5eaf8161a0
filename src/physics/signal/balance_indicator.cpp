#include "physics/signal/balance_indicator.h"

#include "core/memory/qzmemory.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/pointmass.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

#include <cmath>

namespace
{
constexpr double kBallStiffness = 4000.0; // N/m of the rod, the guide and the stops
constexpr double kBallDamping = 4.0;      // N·s/m of the rod and the guide
} // namespace

void balance_indicator::DeclareMembers(qztype& type)
{
    type.AddMember(
        qzmember_DeclareReference("Body", &balance_indicator::m_Body, qzmemberbase::kFlagComponentReference));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const balance_indicator*>(object)->GetOutput(); },
        qzmemberbase::kFlagOutput));
    type.AddMember(qzmember_Declare("R0", &balance_indicator::m_R0, 0x10));
    type.AddMember(qzmember_Declare("X0", &balance_indicator::m_X0));
    type.AddMember(qzmember_Declare("Y0", &balance_indicator::m_Y0));
    type.AddMember(qzmember_Declare("Z0", &balance_indicator::m_Z0));
    type.AddMember(qzmember_Declare("Radius", &balance_indicator::m_Radius, 0x10));
    type.AddMember(qzmember_Declare("Limit", &balance_indicator::m_Limit, 0x10));
    type.AddMember(qzmember_Declare("Damping", &balance_indicator::m_Damping));
}

QZ_REGISTER_TYPE(balance_indicator);

qzuniverse* balance_indicator::CreateDependent()
{
    // A ball without a Body would fall through the world forever: none is made.
    if (m_Ball != nullptr || m_Body == nullptr)
    {
        return nullptr;
    }
    pointmass* ball = qzmemory_Create<pointmass>();
    if (ball == nullptr)
    {
        qzinstrument_WarnNoDependent(*this, "Ball");
        return nullptr;
    }
    ball->SetName(GetName().Concat("Ball"));
    ball->SetR0(m_R0);
    ball->SetMass(0.01);
    ball->Initialise(); // its position starts at R0 too
    m_Ball = ball;
    return ball;
}

void balance_indicator::Initialise()
{
    if (!qzinstrument_NormaliseAxes(m_X0, m_Y0, m_Z0))
    {
        qzinstrument_WarnAxes(*this);
    }
    if (m_Body == nullptr)
    {
        qzinstrument_WarnNoBody(*this, "it reads 0");
        return;
    }
    m_Mount = qzinstrument_Mount(*m_Body, m_X0, m_Y0, m_Z0, m_R0);
}

void balance_indicator::Compute(double)
{
    if (IsInert())
    {
        return;
    }
    const qzvector3d x = m_Body->BodyToWorldVector(m_Mount.axisX);
    const qzvector3d y = m_Body->BodyToWorldVector(m_Mount.axisY);
    const qzvector3d z = m_Body->BodyToWorldVector(m_Mount.axisZ);
    const qzvector3d pivotOffset =
        m_Body->BodyToWorldVector(qzbodymath_Add(m_Mount.anchor, qzbodymath_Scale(m_Mount.axisZ, m_Radius)));
    const qzvector3d pivot = qzbodymath_Add(m_Body->GetPosition(), pivotOffset);
    const qzvector3d d = qzbodymath_Subtract(m_Ball->GetPosition(), pivot);
    const qzvector3d u = qzbodymath_Subtract(m_Ball->GetVelocity(), m_Body->GetPointVelocity(pivotOffset));

    // The guide holds the ball in the plane of Y and Z, the damper brakes it across.
    qzvector3d force = qzbodymath_Add(
        qzbodymath_Scale(x, -kBallStiffness * qzbodymath_Dot(x, d) - kBallDamping * qzbodymath_Dot(x, u)),
        qzbodymath_Scale(y, -m_Damping * qzbodymath_Dot(y, u)));
    // The rod has no direction while the ball sits on the pivot itself.
    const double length = std::sqrt(qzbodymath_Dot(d, d));
    if (length >= 1e-12)
    {
        const qzvector3d along = qzbodymath_Scale(d, 1.0 / length);
        force = qzbodymath_Add(force, qzbodymath_Scale(along, -kBallStiffness * (length - m_Radius) -
                                                                  kBallDamping * qzbodymath_Dot(along, u)));
    }
    // The stops are the bottom of a curved tube: above the pivot the ball passes them.
    const double sideways = qzbodymath_Dot(y, d);
    if (qzbodymath_Dot(z, d) < 0.0)
    {
        if (sideways > m_Limit)
        {
            force = qzbodymath_Add(force, qzbodymath_Scale(y, -kBallStiffness * (sideways - m_Limit)));
        }
        else if (sideways < -m_Limit)
        {
            force = qzbodymath_Add(force, qzbodymath_Scale(y, -kBallStiffness * (sideways + m_Limit)));
        }
    }
    // A Limit of 0 (a damaged definition) has no scale to read against.
    m_Output = m_Limit > 0.0 ? sideways / m_Limit : 0.0;
    m_Ball->AddForce(force);
}
