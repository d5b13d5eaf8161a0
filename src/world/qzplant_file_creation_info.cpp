/*
 * Registers a rectangular plant area under the members' own names. The kinds and the sizes are two
 * separate lists, and nothing here ties the length of one to that of the other.
 */
#include "world/qzplant_file_creation_info.h"

#include "core/types/qzmember_declare.h"

void qzplant_file_creation_info::DeclareMembers(qztype& type)
{
    using R = qzplant_file_creation_info;
    type.AddMember(qzmember_Declare("source_file", &R::source_file));
    type.AddMember(qzmember_Declare("size", &R::size));
    type.AddMember(qzmember_Declare("center", &R::center));
    type.AddMember(qzmember_Declare("rotation", &R::rotation));
    type.AddMember(qzmember_Declare("density", &R::density));
    type.AddMember(qzmember_Declare("xy_randomness", &R::xy_randomness));
    type.AddMember(qzmember_Declare("plant_types", &R::plant_types));
    type.AddMember(qzmember_Declare("plant_sizes", &R::plant_sizes));
}

QZ_REGISTER_TYPE(qzplant_file_creation_info);
