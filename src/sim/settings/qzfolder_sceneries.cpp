/*
 * Binds a scenery folder's name, icon and list of scenery names to their file keys and registers
 * the type.
 */
#include "sim/settings/qzfolder_sceneries.h"

#include "core/types/qzmember_declare.h"

void qzfolder_sceneries::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("folder", &qzfolder_sceneries::folder));
    type.AddMember(qzmember_Declare("icon", &qzfolder_sceneries::icon));
    type.AddMember(qzmember_Declare("sceneries", &qzfolder_sceneries::sceneries));
}

QZ_REGISTER_TYPE(qzfolder_sceneries);
