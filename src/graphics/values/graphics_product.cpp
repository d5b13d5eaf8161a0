/*
 * Registers two linked factors and an output that multiplies them at each read, through the
 * header's inline GetOutput. No product is stored, so a read takes whatever the links give then.
 */
#include "graphics/values/graphics_product.h"

#include "core/types/qzmember_declare.h"

void graphics_product::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input0", &graphics_product::m_Input0, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Input1", &graphics_product::m_Input1, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* node) { return static_cast<const graphics_product*>(node)->GetOutput(); },
        qzmemberbase::kFlagOutput, {"Input0", "Input1"}));
}

QZ_REGISTER_TYPE(graphics_product);

qztype& graphics_product::GetObjectType() const
{
    return qztype::Get<graphics_product>();
}
