/*
 * Keeps the last finite value of the message whose id matches InputID, so that linked sound inputs
 * can read it between messages.
 */
#include "physics/sound/soundinput.h"

#include "core/types/qzmember_declare.h"

#include <cmath>

void soundinput::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("InputID", &soundinput::m_InputID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const soundinput*>(object)->GetOutput(); }, 0x8000007));
}

QZ_REGISTER_TYPE(soundinput);

qztype& soundinput::GetObjectType() const
{
    return qztype::Get<soundinput>();
}

bool soundinput::HandleMessage(uint32_t id, const void* payload, uint32_t size)
{
    // Id 0 is refused even when InputID is 0, so an unset block claims no message.
    if (id == 0 || id != m_InputID.id)
    {
        return false;
    }
    double value = 0.0;
    // An unusable payload leaves the held value in place, yet the message still counts as handled.
    if (ReadValue(payload, size, value) && std::isfinite(value))
    {
        m_Value = value;
    }
    return true;
}
