/*
 * Computes a weighted sum of two inputs plus an offset each time the output is read, without
 * clamping it.
 */
#include "physics/signal/mixlinear.h"

#include "core/types/qzmember_declare.h"

void mixlinear::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input0", &mixlinear::m_Input0, 0x4000007));
    type.AddMember(qzmember_Declare("Input1", &mixlinear::m_Input1, 0x4000007));
    type.AddMember(qzmember_Declare("Weight0", &mixlinear::m_Weight0, 7));
    type.AddMember(qzmember_Declare("Weight1", &mixlinear::m_Weight1, 7));
    type.AddMember(qzmember_Declare("Offset", &mixlinear::m_Offset, 7));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const mixlinear*>(object)->GetOutput(); }, 0x8000007,
        {"Input0", "Input1"}));
    type.SetCategory(2);
}

QZ_REGISTER_TYPE(mixlinear);

double mixlinear::GetOutput() const
{
    // With the default weights and offset this is the mean of the inputs: 0.8 and 0.2 give 0.5.
    return m_Input0.Get() * m_Weight0 + m_Input1.Get() * m_Weight1 + m_Offset;
}
