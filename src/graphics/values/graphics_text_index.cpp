/*
 * Turns a linked text into its index in a list by a linear search at each read of Output.
 */
#include "graphics/values/graphics_text_index.h"

#include "core/types/qzmember_declare.h"

void graphics_text_index::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &graphics_text_index::m_Input, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Map", &graphics_text_index::m_Map));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* node) { return static_cast<const graphics_text_index*>(node)->GetOutput(); },
        qzmemberbase::kFlagOutput, {"Input"}));
}

QZ_REGISTER_TYPE(graphics_text_index);

qztype& graphics_text_index::GetObjectType() const
{
    return qztype::Get<graphics_text_index>();
}

double graphics_text_index::GetOutput() const
{
    // Read once, so every entry is compared with the same text.
    const qzstring text = m_Input.Get();
    for (uint64_t i = 0; i < m_Map.GetCount(); ++i)
    {
        if (m_Map[i] == text)
        {
            return static_cast<double>(i);
        }
    }
    // A match at entry 0 gives the same value, so a reader cannot tell it from no match.
    return 0.0;
}
