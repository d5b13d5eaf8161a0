/*
 * Binds the three texts that describe one listed aircraft to their file keys and registers the
 * type; each key equals its field's name.
 */
#include "sim/settings/qzfolder_model.h"

#include "core/types/qzmember_declare.h"

void qzfolder_model::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("model_name", &qzfolder_model::model_name));
    type.AddMember(qzmember_Declare("configuration", &qzfolder_model::configuration));
    type.AddMember(qzmember_Declare("paint_scheme", &qzfolder_model::paint_scheme));
}

QZ_REGISTER_TYPE(qzfolder_model);
