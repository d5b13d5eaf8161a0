/*
 * Binds both ways of naming the moved geometries, and the key frames, to property names; the list
 * called values has no entry and so stays out of files.
 */
#include "xgl/geometry/qzxgl_animation_sequence.h"

#include "core/types/qzmember_declare.h"

void qzxgl_animation_sequence::DeclareMembers(qztype& type)
{
    using C = qzxgl_animation_sequence;
    type.AddMember(qzmember_Declare("geometry_name_list", &C::geometry_name_list));
    type.AddMember(qzmember_Declare("geometry_name", &C::geometry_name));
    type.AddMember(qzmember_Declare("frame_data_list", &C::frame_data_list));
}

QZ_REGISTER_TYPE(qzxgl_animation_sequence);
