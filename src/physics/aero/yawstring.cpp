/*
 * Measures the airflow past one point of a body and sends it out for display. Initialise fixes the
 * point in body coordinates, Compute stores the flow there in world coordinates, and WriteMessages
 * sends it in body coordinates under the id that RegisterMessages obtained. Registration therefore
 * has to precede the first write, and Initialise the first Compute.
 */
#include "physics/aero/yawstring.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/qzaeroflow.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"

void yawstring::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("R0", &yawstring::m_R0, 0x10));
    type.AddMember(qzmember_Declare("X0", &yawstring::m_X0, 0x0));
    type.AddMember(qzmember_Declare("Y0", &yawstring::m_Y0, 0x0));
    type.AddMember(qzmember_Declare("Z0", &yawstring::m_Z0, 0x0));
    type.AddMember(qzmember_DeclareReference("Body", &yawstring::m_Body, 0x810000));
    type.AddMember(qzmember_Declare("Cdx", &yawstring::m_Cdx, 0x7));
    type.AddMember(qzmember_Declare("Cdy", &yawstring::m_Cdy, 0x7));
    type.AddMember(qzmember_Declare("Cdz", &yawstring::m_Cdz, 0x7));
    type.AddMember(qzmember_Declare("Cly", &yawstring::m_Cly, 0x7));
    type.AddMember(qzmember_Declare("Clz", &yawstring::m_Clz, 0x7));
}

QZ_REGISTER_TYPE(yawstring);

void yawstring::DescribeStates(int32_t*)
{
}

void yawstring::Compute(double t)
{
    if (m_Body == nullptr)
    {
        return;
    }
    const rigidbody& body = *m_Body;
    const qzvector3d r = body.BodyToWorldVector(m_BodyR0);
    const qzvector3d wind = qzaeroflow_GetWind(*this, t, qzbodymath_Add(body.GetPosition(), r));
    // Points the way the body moves through the air: 20 m/s forward with a 5 m/s tailwind gives 15
    // m/s forward, and a body at rest gets the wind reversed.
    m_Direction = qzbodymath_Subtract(body.GetPointVelocity(r), wind);
}

void yawstring::ApplyScale(double lengthFactor, double)
{
    // Compute works from m_BodyR0, which keeps its old length until Initialise runs again.
    m_R0 = qzbodymath_Scale(m_R0, lengthFactor);
}

void yawstring::Initialise()
{
    if (m_Body == nullptr)
    {
        qzsysdebug::Debug(false, "yawstring", "WARNING: yawstring '%s' has no Body; it shows no airflow\n", GetName());
        m_Direction = {};
        return;
    }
    m_BodyR0 = m_Body->ModelToBody(m_R0);
    m_BodyX = m_Body->ModelToBodyVector(m_X0);
    m_BodyY = m_Body->ModelToBodyVector(m_Y0);
    m_BodyZ = m_Body->ModelToBodyVector(m_Z0);
    // A placeholder of unit length, not a measured speed.
    m_Direction = m_Body->GetAxisX();
}

qzvector3d yawstring::GetBodyDirection() const
{
    // Uses the body's attitude at the time of the call, which may have changed since Compute
    // stored the flow.
    return m_Body != nullptr ? m_Body->WorldToBodyVector(m_Direction) : qzvector3d{};
}

void yawstring::WriteMessages(qzmessagepump& pump)
{
    pump.SendVector3(m_MessageID, GetBodyDirection());
}

void yawstring::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

void yawstring::RegisterMessageNames(qzmessage_names& names)
{
    m_MessageID = static_cast<uint32_t>(names.GetMessageID(qzmessage_names_Compose(GetName(), ".Direction")));
}
