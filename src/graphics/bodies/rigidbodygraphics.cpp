/*
 * Places a part that has no motion of its own: the body's transform, a fixed shift and, when
 * connected, a linked matrix. The shift is set at loading and again at each update, so later
 * changes to it are drawn.
 */
#include "graphics/bodies/rigidbodygraphics.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_bodymath.h"

void rigidbodygraphics::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Shift", &rigidbodygraphics::m_Shift));
    type.AddMember(
        qzmember_Declare("InputTransform", &rigidbodygraphics::m_InputTransform, qzmemberbase::kFlagInputLink));
}

QZ_REGISTER_TYPE(rigidbodygraphics);

qztype& rigidbodygraphics::GetObjectType() const
{
    return qztype::Get<rigidbodygraphics>();
}

void rigidbodygraphics::AfterLoading()
{
    m_LocalTransform = qzmatrix4d();
    graphics_bodymath_SetTranslation(m_LocalTransform, m_Shift);
}

void rigidbodygraphics::UpdateTransform()
{
    graphics_bodymath_SetTranslation(m_LocalTransform, m_Shift);
    // An unbound matrix input reads zeros, which would collapse the part: it is left out instead.
    if (m_InputTransform.IsConnected())
    {
        // The input matrix is the rightmost factor, so it acts on the mesh points first and its
        // result is then shifted and carried by the body.
        m_Transform = graphics_bodymath_Product(m_BodyTransform, m_LocalTransform, m_InputTransform.Get());
    }
    else
    {
        qzmatrix4d::Multiply(m_BodyTransform, m_LocalTransform, m_Transform);
    }
    ReadLightInputs();
}

void rigidbodygraphics::ApplyScale(double sizeFactor, int32_t)
{
    m_Shift = {m_Shift.x * sizeFactor, m_Shift.y * sizeFactor, m_Shift.z * sizeFactor};
}
