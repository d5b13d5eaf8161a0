/*
 * Binds the six fields of windfield to text names in its qztype, so that code working through the
 * type can reach them without knowing the class.
 */
#include "world/windfield.h"

#include "core/types/qzmember_declare.h"

void windfield::DeclareMembers(qztype& type)
{
    using R = windfield;
    type.AddMember(qzmember_Declare("min", &R::min));
    type.AddMember(qzmember_Declare("max", &R::max));
    type.AddMember(qzmember_Declare("resolution", &R::resolution));
    type.AddMember(qzmember_Declare("max_ground_height", &R::max_ground_height));
    type.AddMember(qzmember_Declare("probe_height", &R::probe_height));
    type.AddMember(qzmember_Declare("indoor", &R::indoor));
}

QZ_REGISTER_TYPE(windfield);
