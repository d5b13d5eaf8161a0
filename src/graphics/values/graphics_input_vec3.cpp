/*
 * Keeps a vector from a message as it arrived and applies scale and offset at each read, so a
 * change to either shows without a new message.
 */
#include "graphics/values/graphics_input_vec3.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_valuemath.h"

void graphics_input_vec3::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("InputID", &graphics_input_vec3::m_InputID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_DeclareOutput<qzvector3d>(
        "Output", [](const void* node) { return static_cast<const graphics_input_vec3*>(node)->GetOutput(); }));
    type.AddMember(qzmember_Declare("Scaling", &graphics_input_vec3::m_Scaling));
    type.AddMember(qzmember_Declare("Offset", &graphics_input_vec3::m_Offset));
}

QZ_REGISTER_TYPE(graphics_input_vec3);

qztype& graphics_input_vec3::GetObjectType() const
{
    return qztype::Get<graphics_input_vec3>();
}

bool graphics_input_vec3::HandleMessage(const qzgraphics_message& message)
{
    // Padding or an extra field in qzvector3d would change the payload size required and put the
    // components in the wrong places.
    static_assert(sizeof(qzvector3d) == 3 * sizeof(double), "the payload is copied as x, y, z");
    return graphics_valuemath_TakePayload(message, m_InputID.id, &m_Value, sizeof(m_Value));
}

qzvector3d graphics_input_vec3::GetOutput() const
{
    // One factor serves all axes, and the offset is added after scaling: (1, 2, 3) × 2 + (10, 0,
    // -1) gives (12, 4, 5).
    return {m_Value.x * m_Scaling + m_Offset.x, m_Value.y * m_Scaling + m_Offset.y, m_Value.z * m_Scaling + m_Offset.z};
}
