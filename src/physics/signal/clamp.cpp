/*
 * Limits one linked value to a range given by two other linked values, computed afresh on each
 * read with no state kept.
 */
#include "physics/signal/clamp.h"

#include "core/types/qzmember_declare.h"

void clamp::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &clamp::m_Input, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_Declare("Minimum", &clamp::m_Minimum, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_Declare("Maximum", &clamp::m_Maximum, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const clamp*>(object)->GetOutput(); }, 0x8000007,
        {"Input", "Minimum", "Maximum"}));
    type.SetCategory(0x20);
}

QZ_REGISTER_TYPE(clamp);

double clamp::GetOutput() const
{
    const double x = m_Input.Get();
    // Written so that a NaN input fails the test and takes the lower limit.
    if (!(x >= m_Minimum.Get()))
    {
        return m_Minimum.Get();
    }
    // Reached only when x is at least Minimum. With crossed limits, Minimum 5 and Maximum 2, an x
    // of 3 gives 5 and an x of 7 gives 2.
    if (x > m_Maximum.Get())
    {
        return m_Maximum.Get();
    }
    return x;
}
