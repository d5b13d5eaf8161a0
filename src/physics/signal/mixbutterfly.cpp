/*
 * Adds a brake command to the aileron and flap commands of a wing. GetBrakeShare turns the brake
 * input into a share, and each output getter adds or subtracts that share times its mix value.
 * Nothing is stored between reads, so the getters can be called in any order.
 */
#include "physics/signal/mixbutterfly.h"

#include "core/types/qzmember_declare.h"

void mixbutterfly::DeclareMembers(qztype& type)
{
    constexpr uint32_t kInput = qzmemberbase::kFlagInputLink;
    constexpr uint32_t kOutput = qzmemberbase::kFlagOutput;
    type.AddMember(qzmember_Declare("InputAileron", &mixbutterfly::m_InputAileron, kInput));
    type.AddMember(qzmember_Declare("InputFlaps", &mixbutterfly::m_InputFlaps, kInput));
    type.AddMember(qzmember_Declare("InputBrake", &mixbutterfly::m_InputBrake, kInput));
    // The listed names are the inputs the getter reads, the brake by way of GetBrakeShare; they
    // have to change together with the getter.
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetLeftAileronOutput",
        [](const void* object) { return static_cast<const mixbutterfly*>(object)->GetLeftAileronOutput(); }, kOutput,
        {"InputAileron", "InputBrake"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetRightAileronOutput",
        [](const void* object) { return static_cast<const mixbutterfly*>(object)->GetRightAileronOutput(); }, kOutput,
        {"InputAileron", "InputBrake"}));
    // Both flap outputs use one getter, since the brake moves the two sides the same way.
    type.AddMember(qzmember_DeclareOutput<double>("GetLeftFlapOutput",
                                                  [](const void* object)
                                                  { return static_cast<const mixbutterfly*>(object)->GetFlapOutput(); },
                                                  kOutput, {"InputFlaps", "InputBrake"}));
    type.AddMember(qzmember_DeclareOutput<double>("GetRightFlapOutput",
                                                  [](const void* object)
                                                  { return static_cast<const mixbutterfly*>(object)->GetFlapOutput(); },
                                                  kOutput, {"InputFlaps", "InputBrake"}));
    type.AddMember(qzmember_Declare("MixBrakeFlap", &mixbutterfly::m_MixBrakeFlap));
    type.AddMember(qzmember_Declare("MixBrakeAileron", &mixbutterfly::m_MixBrakeAileron));
    type.SetCategory(2);
}

QZ_REGISTER_TYPE(mixbutterfly);

double mixbutterfly::GetBrakeShare() const
{
    return 0.5 - 0.5 * m_InputBrake.Get();
}

double mixbutterfly::GetLeftAileronOutput() const
{
    // With aileron 0.2, brake −1 and a mix of 1, the left side gives 0.2 − 1 = −0.8 and the right
    // side 1.2.
    return m_InputAileron.Get() - GetBrakeShare() * m_MixBrakeAileron;
}

double mixbutterfly::GetRightAileronOutput() const
{
    return m_InputAileron.Get() + GetBrakeShare() * m_MixBrakeAileron;
}

double mixbutterfly::GetFlapOutput() const
{
    return m_InputFlaps.Get() + GetBrakeShare() * m_MixBrakeFlap;
}
