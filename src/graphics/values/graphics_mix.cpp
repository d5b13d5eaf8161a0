/*
 * Registers a weighted sum of two links; the arithmetic is inline in the header and runs at each
 * read of Output.
 */
#include "graphics/values/graphics_mix.h"

#include "core/types/qzmember_declare.h"

void graphics_mix::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input0", &graphics_mix::m_Input0, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Input1", &graphics_mix::m_Input1, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Weight0", &graphics_mix::m_Weight0));
    type.AddMember(qzmember_Declare("Weight1", &graphics_mix::m_Weight1));
    type.AddMember(qzmember_Declare("Offset", &graphics_mix::m_Offset));
    // Only the links are listed here: the weights and the offset are plain numbers, declared
    // without the link flag.
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* node) { return static_cast<const graphics_mix*>(node)->GetOutput(); },
        qzmemberbase::kFlagOutput, {"Input0", "Input1"}));
}

QZ_REGISTER_TYPE(graphics_mix);

qztype& graphics_mix::GetObjectType() const
{
    return qztype::Get<graphics_mix>();
}
