/*
 * Registers a component with two linked inputs and a float64 output that calls GetOutput whenever
 * it is read and is declared with both inputs' names.
 */
#include "physics/signal/sum.h"

#include "core/types/qzmember_declare.h"

void sum::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input0", &sum::m_Input0, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_Declare("Input1", &sum::m_Input1, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const sum*>(object)->GetOutput(); }, 0x8000007,
        {"Input0", "Input1"}));
    type.SetCategory(0x20);
}

QZ_REGISTER_TYPE(sum);
