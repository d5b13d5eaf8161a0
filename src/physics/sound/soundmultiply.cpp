/*
 * Registers the multiplying block and publishes its two linked inputs and its product under the
 * names used in definitions.
 */
#include "physics/sound/soundmultiply.h"

#include "core/types/qzmember_declare.h"

void soundmultiply::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input0", &soundmultiply::m_Input0, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_Declare("Input1", &soundmultiply::m_Input1, qzmemberbase::kFlagInputLink | 4));
    // Output has no field behind it: each read calls GetOutput, which multiplies the inputs
    // afresh.
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const soundmultiply*>(object)->GetOutput(); }, 0x8000007,
        {"Input0", "Input1"}));
}

QZ_REGISTER_TYPE(soundmultiply);

qztype& soundmultiply::GetObjectType() const
{
    return qztype::Get<soundmultiply>();
}
