/*
 * Binds duration, the bones and the geometry sequences to their property names; speed has no
 * entry, so reading a file leaves it at its default.
 */
#include "xgl/geometry/qzxgl_animation.h"

#include "core/types/qzmember_declare.h"

void qzxgl_animation::DeclareMembers(qztype& type)
{
    using C = qzxgl_animation;
    type.AddMember(qzmember_Declare("duration", &C::duration));
    type.AddMember(qzmember_Declare("bone_list", &C::bone_list));
    type.AddMember(qzmember_Declare("sequence_list", &C::sequence_list));
}

QZ_REGISTER_TYPE(qzxgl_animation);
