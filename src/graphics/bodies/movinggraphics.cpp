/*
 * Converts the last value received into a distance along the axis and places the part with that
 * translation. HandleMessage stores the value, and UpdateTransform applies the slide in mesh
 * coordinates before the base transform.
 */
#include "graphics/bodies/movinggraphics.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_bodymath.h"
#include "physics/model/qzmember_reference.h"

void movinggraphics::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("AngleID", &movinggraphics::m_AngleID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("Axis", &movinggraphics::m_Axis));
    type.AddMember(qzmember_Declare("Pos0", &movinggraphics::m_Pos0));
    type.AddMember(qzmember_Declare("Pos1", &movinggraphics::m_Pos1));
    type.AddMember(
        qzmember_DeclareReference("Graphics", &movinggraphics::m_Graphics, qzmemberbase::kFlagVisualNodeReference));
}

QZ_REGISTER_TYPE(movinggraphics);

qztype& movinggraphics::GetObjectType() const
{
    return qztype::Get<movinggraphics>();
}

bool movinggraphics::HandleMessage(const qzgraphics_message& message)
{
    return graphics_bodymath_TakeValue(message, m_AngleID.id, m_Value) || graphics_lighted::HandleMessage(message);
}

void movinggraphics::AfterLoading()
{
    m_LocalTransform = qzmatrix4d();
}

void movinggraphics::UpdateTransform()
{
    // Linear through both end positions: with Pos0 0.2 and Pos1 0.6, a value of 0.5 gives (0.4 *
    // 0.5 + 0.8) * 0.5 = 0.5. Before any message the value is 0, which draws the part midway, not
    // at Pos0.
    const double travel = ((m_Pos1 - m_Pos0) * m_Value + (m_Pos0 + m_Pos1)) * 0.5;
    qzmatrix4d slide;
    graphics_bodymath_SetTranslation(slide, {travel * m_Axis.x, travel * m_Axis.y, travel * m_Axis.z});
    // A node that names itself would compound its own motion every frame; it follows the body instead.
    const bool hangs = m_Graphics != nullptr && m_Graphics != this;
    const qzmatrix4d& base = hangs ? m_Graphics->GetTransform() : m_BodyTransform;
    m_Transform = graphics_bodymath_Product(base, m_LocalTransform, slide);
}

// The axis is left alone because its length also multiplies the travel; scaling both would apply
// the factor twice.
void movinggraphics::ApplyScale(double sizeFactor, int32_t)
{
    m_Pos0 *= sizeFactor;
    m_Pos1 *= sizeFactor;
}
