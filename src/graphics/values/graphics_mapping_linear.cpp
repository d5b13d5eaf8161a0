/*
 * Registers a scale-and-offset node and computes its value on demand. The output accessor receives
 * an untyped node pointer, casts it back and calls GetOutput, which pulls all three links at each
 * read and stores nothing.
 */
#include "graphics/values/graphics_mapping_linear.h"

#include "core/types/qzmember_declare.h"

void graphics_mapping_linear::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &graphics_mapping_linear::m_Input, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Scaling", &graphics_mapping_linear::m_Scaling, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Offset", &graphics_mapping_linear::m_Offset, qzmemberbase::kFlagInputLink));
    // The closing list names the three inputs that GetOutput reads.
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* node) { return static_cast<const graphics_mapping_linear*>(node)->GetOutput(); },
        qzmemberbase::kFlagOutput, {"Input", "Scaling", "Offset"}));
}

QZ_REGISTER_TYPE(graphics_mapping_linear);

qztype& graphics_mapping_linear::GetObjectType() const
{
    return qztype::Get<graphics_mapping_linear>();
}

double graphics_mapping_linear::GetOutput() const
{
    // Read in this order: a source that counts its reads sees the scale first.
    const double scaling = m_Scaling.Get();
    const double input = m_Input.Get();
    const double offset = m_Offset.Get();
    // Input 4, scaling 0.5 and offset 1 give 3.
    return input * scaling + offset;
}
