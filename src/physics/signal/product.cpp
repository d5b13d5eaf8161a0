/*
 * Declares two input links and an output that has no stored value: its descriptor names both
 * inputs, and each read multiplies them afresh.
 */
#include "physics/signal/product.h"

#include "core/types/qzmember_declare.h"

void product::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input0", &product::m_Input0, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_Declare("Input1", &product::m_Input1, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const product*>(object)->GetOutput(); }, 0x8000007,
        {"Input0", "Input1"}));
    type.SetCategory(0x20);
}

QZ_REGISTER_TYPE(product);
