/*
 * Copies text out of a message into a string that Output hands on until the next matching message
 * replaces it.
 */
#include "graphics/values/graphics_input_text.h"

#include "core/types/qzmember_declare.h"

void graphics_input_text::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("InputID", &graphics_input_text::m_InputID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_DeclareOutput<qzstring>(
        "Output", [](const void* node) { return static_cast<const graphics_input_text*>(node)->GetOutput(); }));
}

QZ_REGISTER_TYPE(graphics_input_text);

qztype& graphics_input_text::GetObjectType() const
{
    return qztype::Get<graphics_input_text>();
}

bool graphics_input_text::HandleMessage(const qzgraphics_message& message)
{
    // Id 0 is refused first, so a node whose InputID is 0 takes no messages at all.
    if (message.id == 0 || message.id != m_InputID.id)
    {
        return false;
    }
    qzstring text;
    const char* bytes = static_cast<const char*>(message.payload);
    // The size bound lets a payload come without a terminator. A null or empty payload leaves the
    // text empty, which clears the old one.
    for (uint32_t i = 0; bytes != nullptr && i < message.size && bytes[i] != '\0'; ++i)
    {
        text.AppendChar8(bytes[i]);
    }
    m_Text = text;
    return true;
}
