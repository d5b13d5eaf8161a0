/*
 * Registers the two link members under the text names and input-link flags by which a model can
 * bind them.
 */
#include "physics/model/freeconnect.h"

#include "core/types/qzmember_declare.h"

void freeconnect::DeclareMembers(qztype& type)
{
    constexpr uint32_t kLinkFlags = qzmemberbase::kFlagInputLink | 4;
    type.AddMember(qzmember_Declare("GetVector3", &freeconnect::m_GetVector3, kLinkFlags));
    type.AddMember(qzmember_Declare("SetValue", &freeconnect::m_SetValue, kLinkFlags));
}

QZ_REGISTER_TYPE(freeconnect);
