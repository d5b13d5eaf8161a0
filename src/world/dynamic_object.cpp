/*
 * Registers the name, definition file, position and orientation of a movable object by key; index
 * is left out, being known only after placement.
 */
#include "world/dynamic_object.h"

#include "core/types/qzmember_declare.h"

void dynamic_object::DeclareMembers(qztype& type)
{
    using R = dynamic_object;
    type.AddMember(qzmember_Declare("name", &R::name));
    type.AddMember(qzmember_Declare("qzd_filename", &R::qzd_filename));
    type.AddMember(qzmember_Declare("position", &R::position));
    type.AddMember(qzmember_Declare("orientation", &R::orientation));
}

QZ_REGISTER_TYPE(dynamic_object);
