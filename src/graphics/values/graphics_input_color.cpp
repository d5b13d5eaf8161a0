/*
 * Stores a level from a message and multiplies Color by it when Output is read. Until a first
 * value is stored the level is 0, so Output is black whatever Color holds.
 */
#include "graphics/values/graphics_input_color.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_valuemath.h"

void graphics_input_color::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("InputID", &graphics_input_color::m_InputID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_DeclareOutput<qzvector3d>(
        "Output", [](const void* node) { return static_cast<const graphics_input_color*>(node)->GetOutput(); }));
    type.AddMember(qzmember_Declare("Color", &graphics_input_color::m_Color));
}

QZ_REGISTER_TYPE(graphics_input_color);

qztype& graphics_input_color::GetObjectType() const
{
    return qztype::Get<graphics_input_color>();
}

bool graphics_input_color::HandleMessage(const qzgraphics_message& message)
{
    // Writes straight into m_Value, so a refused or short message leaves the last level in force.
    return graphics_valuemath_TakePayload(message, m_InputID.id, &m_Value, sizeof(m_Value));
}
