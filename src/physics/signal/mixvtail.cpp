/*
 * Mixes an elevator and a rudder command into two surface commands: the elevator moves both the
 * same way, the rudder moves them apart. The results are neither stored nor limited.
 */
#include "physics/signal/mixvtail.h"

#include "core/types/qzmember_declare.h"

void mixvtail::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("ElevatorInput", &mixvtail::m_ElevatorInput, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("RudderInput", &mixvtail::m_RudderInput, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetLeftOutput", [](const void* object) { return static_cast<const mixvtail*>(object)->GetLeftOutput(); },
        qzmemberbase::kFlagOutput, {"ElevatorInput", "RudderInput"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetRightOutput", [](const void* object) { return static_cast<const mixvtail*>(object)->GetRightOutput(); },
        qzmemberbase::kFlagOutput, {"ElevatorInput", "RudderInput"}));
    type.AddMember(qzmember_Declare("RudderFactor", &mixvtail::m_RudderFactor));
    type.SetCategory(2);
}

QZ_REGISTER_TYPE(mixvtail);

double mixvtail::GetLeftOutput() const
{
    // Elevator 0.5, rudder 0.2 and a factor of 1 give 0.3 here and 0.7 on the right; the mean of
    // both sides remains the elevator command.
    return m_ElevatorInput.Get() - m_RudderInput.Get() * m_RudderFactor;
}

double mixvtail::GetRightOutput() const
{
    return m_ElevatorInput.Get() + m_RudderInput.Get() * m_RudderFactor;
}
