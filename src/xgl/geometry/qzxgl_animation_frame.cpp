/*
 * Binds time, position and orientation to property names, one layout that serves rest poses as
 * well as the key frames of bones and sequences.
 */
#include "xgl/geometry/qzxgl_animation_frame.h"

#include "core/types/qzmember_declare.h"

void qzxgl_animation_frame::DeclareMembers(qztype& type)
{
    using C = qzxgl_animation_frame;
    type.AddMember(qzmember_Declare("time", &C::time));
    type.AddMember(qzmember_Declare("position", &C::position));
    type.AddMember(qzmember_Declare("orientation", &C::orientation));
}

QZ_REGISTER_TYPE(qzxgl_animation_frame);
