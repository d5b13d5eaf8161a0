/*
 * Describes the tip record to the type system by pairing member names with fields, and creates
 * empty records for callers.
 */
#include "gui/dialogs/qztip.h"

#include "core/memory/qzmemory.h"
#include "core/types/qzmember_declare.h"

qztip* qztip::Create()
{
    return qzmemory_Create<qztip>();
}

void qztip::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("help_id", &qztip::help_id));
    type.AddMember(qzmember_Declare("help_sub_id", &qztip::help_sub_id));
    type.AddMember(qzmember_Declare("picture", &qztip::picture));
    // The elements are a declared record type themselves, so descriptions nest inside their tip.
    type.AddMember(qzmember_Declare("tips_localized", &qztip::tips_localized));
}

QZ_REGISTER_TYPE(qztip);
