/*
 * Binds a bone's number, rest pose and key frames to property names; the nested frames are
 * described by their own registered type.
 */
#include "xgl/geometry/qzxgl_animation_bone.h"

#include "core/types/qzmember_declare.h"

void qzxgl_animation_bone::DeclareMembers(qztype& type)
{
    using C = qzxgl_animation_bone;
    type.AddMember(qzmember_Declare("id", &C::id));
    type.AddMember(qzmember_Declare("base_position", &C::base_position));
    type.AddMember(qzmember_Declare("frame_data_list", &C::frame_data_list));
}

QZ_REGISTER_TYPE(qzxgl_animation_bone);
