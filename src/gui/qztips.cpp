/*
 * Declares the tips member under the name "tips" and registers the type.
 */
#include "gui/qztips.h"

#include "core/qzmember_declare.h"

void qztips::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("tips", &qztips::tips));
}

QZ_REGISTER_TYPE(qztips);
