/*
 * Gives a holder, such as jointhand, the place, motion and attitude of a hook on a rigid body, and
 * passes the holder's push on to that body. Initialise stores the point and axes in body
 * coordinates; the queries turn them into world values from the body's pose at each call. Without
 * a body they return m_R0, the stored axes unturned and zero velocity, and a push has no effect.
 */
#include "physics/bodies/hook.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

void hook::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &hook::m_Body));
    type.AddMember(qzmember_Declare("X0", &hook::m_X0));
    type.AddMember(qzmember_Declare("Y0", &hook::m_Y0));
    type.AddMember(qzmember_Declare("Z0", &hook::m_Z0));
    type.AddMember(qzmember_Declare("R0", &hook::m_R0));
    type.AddMember(qzmember_Declare("ReleaseControl", &hook::m_ReleaseControl, qzmemberbase::kFlagInputLink));
}

QZ_REGISTER_TYPE(hook);

void hook::SetShape(const qzvector3d& r0, const qzvector3d& x0, const qzvector3d& y0, const qzvector3d& z0)
{
    m_R0 = r0;
    m_X0 = x0;
    m_Y0 = y0;
    m_Z0 = z0;
}

void hook::Initialise()
{
    if (m_Body == nullptr)
    {
        qzsysdebug::Debug(true, "hook", "(hook '%s' has no Body; nothing can hold it)\n", GetName());
        return;
    }
    m_Axes[0] = m_Body->ModelToBodyVector(m_X0);
    m_Axes[1] = m_Body->ModelToBodyVector(m_Y0);
    m_Axes[2] = m_Body->ModelToBodyVector(m_Z0);
    m_Point = m_Body->ModelToBody(m_R0);
}

void hook::ApplyScale(double lengthFactor, double)
{
    // Only the point scales, since the axes are directions. m_Point is made from m_R0 in
    // Initialise, so scaling has to come first to reach it.
    m_R0 = qzbodymath_Scale(m_R0, lengthFactor);
}

qzvector3d hook::GetPosition() const
{
    return m_Body != nullptr ? m_Body->BodyToWorldPoint(m_Point) : m_R0;
}

qzvector3d hook::GetPointVelocity() const
{
    return m_Body != nullptr ? m_Body->GetPointVelocity(m_Body->BodyToWorldVector(m_Point)) : qzvector3d{};
}

qzmatrix3d hook::GetFrame() const
{
    qzmatrix3d frame;
    for (int i = 0; i < 3; ++i)
    {
        const qzvector3d axis = m_Body != nullptr ? m_Body->BodyToWorldVector(m_Axes[i]) : m_Axes[i];
        // Axis i fills m[3i] to m[3i + 2], so axis 1 lands in m[3], m[4] and m[5].
        frame.m[3 * i] = axis.x;
        frame.m[3 * i + 1] = axis.y;
        frame.m[3 * i + 2] = axis.z;
    }
    return frame;
}

void hook::AddForce(const qzvector3d& worldForce)
{
    if (m_Body != nullptr)
    {
        m_Body->AddForceAtPoint(worldForce, m_Body->BodyToWorldVector(m_Point));
    }
}
