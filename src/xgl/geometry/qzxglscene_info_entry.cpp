/*
 * Declares the name, box corners, sphere centre and sphere radius of one geometry's entry as
 * members of its type, and registers that type.
 */
#include "xgl/geometry/qzxglscene_info_entry.h"

#include "core/types/qzmember_declare.h"

void qzxglscene_info_entry::DeclareMembers(qztype& type)
{
    using C = qzxglscene_info_entry;
    type.AddMember(qzmember_Declare("name", &C::name));
    type.AddMember(qzmember_Declare("bb_min", &C::bb_min));
    type.AddMember(qzmember_Declare("bb_max", &C::bb_max));
    type.AddMember(qzmember_Declare("bs_center", &C::bs_center));
    type.AddMember(qzmember_Declare("bs_radius", &C::bs_radius));
}

QZ_REGISTER_TYPE(qzxglscene_info_entry);
