/*
 * Binds a paint scheme's one text to its file key and registers the type.
 */
#include "sim/settings/qzmodel_paintscheme.h"

#include "core/types/qzmember_declare.h"

void qzmodel_paintscheme::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("name", &qzmodel_paintscheme::name));
}

QZ_REGISTER_TYPE(qzmodel_paintscheme);
