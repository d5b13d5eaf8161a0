/*
 * Turns a deflection into a hinge rotation and places the part with it. The value comes from a
 * message or from the InputAngle link, and GetHinge alone chooses between them, so the drawn
 * transform and the published Output agree. AfterLoading makes the axis unit length, which has to
 * happen before GetHinge is used.
 */
#include "graphics/bodies/hingedbodygraphics.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_bodymath.h"
#include "physics/model/qzmember_reference.h"

void hingedbodygraphics::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("AngleID", &hingedbodygraphics::m_AngleID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("Axis", &hingedbodygraphics::m_Axis));
    type.AddMember(qzmember_Declare("Pivot", &hingedbodygraphics::m_Pivot));
    type.AddMember(qzmember_Declare("AngleMax", &hingedbodygraphics::m_AngleMax));
    type.AddMember(qzmember_Declare("Shift", &hingedbodygraphics::m_Shift));
    type.AddMember(
        qzmember_DeclareReference("Graphics", &hingedbodygraphics::m_Graphics, qzmemberbase::kFlagVisualNodeReference));
    type.AddMember(qzmember_Declare("InputAngle", &hingedbodygraphics::m_InputAngle, qzmemberbase::kFlagInputLink));
    // The getter computes the rotation when called instead of returning a stored matrix, so it
    // does not depend on UpdateTransform having run.
    type.AddMember(qzmember_DeclareOutput<qzmatrix4d>(
        "Output", [](const void* node) { return static_cast<const hingedbodygraphics*>(node)->GetHinge(); },
        qzmemberbase::kFlagOutput, {"InputAngle"}));
}

QZ_REGISTER_TYPE(hingedbodygraphics);

qztype& hingedbodygraphics::GetObjectType() const
{
    return qztype::Get<hingedbodygraphics>();
}

bool hingedbodygraphics::HandleMessage(const qzgraphics_message& message)
{
    // A message taken as the deflection does not reach the base class, even if the base listens
    // for the same id.
    return graphics_bodymath_TakeValue(message, m_AngleID.id, m_Deflection) || graphics_lighted::HandleMessage(message);
}

void hingedbodygraphics::AfterLoading()
{
    m_LocalTransform = qzmatrix4d();
    graphics_bodymath_SetTranslation(m_LocalTransform, m_Shift);
    graphics_bodymath_NormaliseAxis(m_Axis, GetName(), "hingedbodygraphics");
}

qzmatrix4d hingedbodygraphics::GetHinge() const
{
    // The deflection is not clamped: with AngleMax 0.6, a value of 0.5 turns by -0.3 rad and 1.2
    // by -0.72 rad. Messages still update m_Deflection while the input is connected.
    const double deflection = m_InputAngle.IsConnected() ? m_InputAngle.Get() : m_Deflection;
    return graphics_bodymath_RotationAbout(-(deflection * m_AngleMax), m_Axis, m_Pivot);
}

void hingedbodygraphics::UpdateTransform()
{
    const qzmatrix4d hinge = GetHinge();
    graphics_bodymath_SetTranslation(m_LocalTransform, m_Shift);
    // A node that names itself would compound its own motion every frame; it follows the body instead.
    const bool hangs = m_Graphics != nullptr && m_Graphics != this;
    // The other node's transform is read as it stands, so that node has to be updated first for
    // this one to follow its current motion.
    const qzmatrix4d& base = hangs ? m_Graphics->GetTransform() : m_BodyTransform;
    m_Transform = graphics_bodymath_Product(base, m_LocalTransform, hinge);
}

void hingedbodygraphics::ApplyScale(double sizeFactor, int32_t)
{
    m_Shift = {m_Shift.x * sizeFactor, m_Shift.y * sizeFactor, m_Shift.z * sizeFactor};
    m_Pivot = {m_Pivot.x * sizeFactor, m_Pivot.y * sizeFactor, m_Pivot.z * sizeFactor};
}
