/*
 * Keeps a number delivered from outside the value graph, either as a message payload or as a plain
 * value. Both routes write m_Value, and Output applies the scale and offset only when it is read.
 */
#include "graphics/values/graphics_input.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_valuemath.h"

void graphics_input::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("InputID", &graphics_input::m_InputID, qzmemberbase::kFlagMessageId));
    // No inputs are listed, since the value comes from messages and not from links.
    type.AddMember(qzmember_DeclareOutput<double>("Output", [](const void* node)
                                                  { return static_cast<const graphics_input*>(node)->GetOutput(); }));
    type.AddMember(qzmember_Declare("Scaling", &graphics_input::m_Scaling));
    type.AddMember(qzmember_Declare("Offset", &graphics_input::m_Offset));
}

QZ_REGISTER_TYPE(graphics_input);

qztype& graphics_input::GetObjectType() const
{
    return qztype::Get<graphics_input>();
}

bool graphics_input::HandleMessage(const qzgraphics_message& message)
{
    return graphics_valuemath_TakePayload(message, m_InputID.id, &m_Value, sizeof(m_Value));
}

bool graphics_input::HandleValue(uint32_t id, double value)
{
    // Another id is refused and leaves the held value as it was.
    if (id != m_InputID.id)
    {
        return false;
    }
    m_Value = value;
    return true;
}
