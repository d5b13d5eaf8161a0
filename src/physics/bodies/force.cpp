/*
 * Pushes a rigid body with a force whose direction and point of application turn with it.
 * Initialise converts both from model to body coordinates, and Compute turns them into world axes
 * at each evaluation, taking the size from GetFraction. Later changes to R0 or X0 act only after
 * another Initialise, while MaxForce and the control act at once.
 */
#include "physics/bodies/force.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

void force::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("R0", &force::m_R0));
    type.AddMember(qzmember_Declare("X0", &force::m_X0));
    type.AddMember(qzmember_DeclareReference("Body", &force::m_Body));
    type.AddMember(qzmember_Declare("MaxForce", &force::m_MaxForce));
    type.AddMember(qzmember_Declare("Control", &force::m_Control, qzmemberbase::kFlagInputLink));
}

QZ_REGISTER_TYPE(force);

void force::SetShape(double maxForce, const qzvector3d& r0, const qzvector3d& direction)
{
    m_MaxForce = maxForce;
    m_R0 = r0;
    m_X0 = direction;
}

void force::Initialise()
{
    m_Inert = m_Body == nullptr;
    if (m_Inert)
    {
        qzsysdebug::Debug(true, "force", "(force '%s' has no Body; it pushes nothing)\n", GetName());
        return;
    }
    m_Point = m_Body->ModelToBody(m_R0);
    m_Direction = m_Body->ModelToBodyVector(m_X0);
}

void force::ApplyScale(double lengthFactor, double massFactor)
{
    const double s = lengthFactor;
    m_R0 = qzbodymath_Scale(m_R0, s);
    // A lengthFactor of 2 with a massFactor of 1 gives eight times the force. m_X0 stays as it is,
    // since its length also multiplies the force.
    m_MaxForce *= massFactor * s * s * s;
}

double force::GetFraction() const
{
    // No link acts like a control of 0, as (0 + 1) / 2 is 0.5 too.
    if (!m_Control.IsConnected())
    {
        return 0.5;
    }
    // A control that is no number gives no force rather than a NaN one.
    return qzbodymath_Clamp((m_Control.Get() + 1.0) / 2.0, 0.0, 1.0);
}

void force::Compute(double)
{
    if (m_Inert || m_Body == nullptr)
    {
        return;
    }
    rigidbody& body = *m_Body;
    const qzvector3d f = qzbodymath_Scale(body.BodyToWorldVector(m_Direction), m_MaxForce * GetFraction());
    body.AddForceAtPoint(f, body.BodyToWorldVector(m_Point));
}
