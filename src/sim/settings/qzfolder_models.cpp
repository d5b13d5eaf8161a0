/*
 * Binds a folder's name, icon and list of aircraft records to their file keys and registers the
 * type.
 */
#include "sim/settings/qzfolder_models.h"

#include "core/types/qzmember_declare.h"

void qzfolder_models::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("folder", &qzfolder_models::folder));
    type.AddMember(qzmember_Declare("icon", &qzfolder_models::icon));
    type.AddMember(qzmember_Declare("models", &qzfolder_models::models));
}

QZ_REGISTER_TYPE(qzfolder_models);
