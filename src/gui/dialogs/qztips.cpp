/*
 * Declares the root record's one member, the tip list, and registers the type.
 */
#include "gui/dialogs/qztips.h"

#include "core/types/qzmember_declare.h"

void qztips::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("tips", &qztips::tips));
}

QZ_REGISTER_TYPE(qztips);
