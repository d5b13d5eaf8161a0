/*
 * Describes one language's texts to the type system, pairing each field with a name, and registers
 * the record type.
 */
#include "gui/dialogs/qztip_description_localized.h"

#include "core/types/qzmember_declare.h"

void qztip_description_localized::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("language", &qztip_description_localized::language));
    type.AddMember(qzmember_Declare("topic", &qztip_description_localized::topic));
    type.AddMember(qzmember_Declare("text", &qztip_description_localized::text));
}

QZ_REGISTER_TYPE(qztip_description_localized);
