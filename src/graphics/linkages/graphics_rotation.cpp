/*
 * Turns whatever its InputTransform carries by an input angle about a fixed axis. AfterLoading has
 * to run before the output is read, because the rotation helper expects a unit or zero axis.
 * GetOutput stores nothing and computes the matrix from the current inputs at each call.
 */
#include "graphics/linkages/graphics_rotation.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_bodymath.h"

void graphics_rotation::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("InputAngle", &graphics_rotation::m_InputAngle, qzmemberbase::kFlagInputLink));
    type.AddMember(
        qzmember_Declare("InputTransform", &graphics_rotation::m_InputTransform, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Axis", &graphics_rotation::m_Axis));
    type.AddMember(qzmember_Declare("Pivot", &graphics_rotation::m_Pivot));
    type.AddMember(qzmember_DeclareOutput<qzmatrix4d>(
        "Output", [](const void* node) { return static_cast<const graphics_rotation*>(node)->GetOutput(); },
        qzmemberbase::kFlagOutput, {"InputAngle", "InputTransform"}));
}

QZ_REGISTER_TYPE(graphics_rotation);

qztype& graphics_rotation::GetObjectType() const
{
    return qztype::Get<graphics_rotation>();
}

void graphics_rotation::AfterLoading()
{
    graphics_bodymath_NormaliseAxis(m_Axis, GetName(), "graphics_rotation");
}

// Only the pivot is a length; the axis is a direction and the angle has no size to scale.
void graphics_rotation::ApplyScale(double sizeFactor, int32_t)
{
    m_Pivot = {m_Pivot.x * sizeFactor, m_Pivot.y * sizeFactor, m_Pivot.z * sizeFactor};
}

qzmatrix4d graphics_rotation::GetOutput() const
{
    const qzmatrix4d rotation = graphics_bodymath_RotationAbout(-m_InputAngle.Get(), m_Axis, m_Pivot);
    // An unbound matrix input reads zeros, which would collapse the chain: it is left out instead.
    if (!m_InputTransform.IsConnected())
    {
        return rotation;
    }
    // InputTransform acts first, so Axis and Pivot are given in the space it leads into. If it
    // shifts the origin onto the pivot, the turn leaves that point where it is.
    qzmatrix4d out;
    qzmatrix4d::Multiply(rotation, m_InputTransform.Get(), out);
    return out;
}
