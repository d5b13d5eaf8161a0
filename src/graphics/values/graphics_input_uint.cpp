/*
 * Keeps an integer from a message and publishes it unchanged.
 */
#include "graphics/values/graphics_input_uint.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_valuemath.h"

void graphics_input_uint::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("InputID", &graphics_input_uint::m_InputID, qzmemberbase::kFlagMessageId));
    // Typed as uint64_t from end to end, because a double holds integers exactly only up to 2^53
    // and would lose low bits of larger values.
    type.AddMember(qzmember_DeclareOutput<uint64_t>(
        "Output", [](const void* node) { return static_cast<const graphics_input_uint*>(node)->GetOutput(); }));
}

QZ_REGISTER_TYPE(graphics_input_uint);

qztype& graphics_input_uint::GetObjectType() const
{
    return qztype::Get<graphics_input_uint>();
}

bool graphics_input_uint::HandleMessage(const qzgraphics_message& message)
{
    // A refused or short message leaves the last value in place.
    return graphics_valuemath_TakePayload(message, m_InputID.id, &m_Value, sizeof(m_Value));
}
