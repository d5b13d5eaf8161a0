#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"
#include "xgl/geometry/qzxgl_animation_frame.h"

// Key frames that move whole geometries of a mesh file, named as a list, singly or both. Plain record.
class qzxgl_animation_sequence
{
public:
    QZ_DECLARE_TYPE(qzxgl_animation_sequence, void, "qzxgl_animation_sequence");

    qzlist<qzstring_u8> geometry_name_list;
    qzstring_u8 geometry_name;
    qzlist<double> values; // not stored in files; carried along when the sequence moves
    qzlist<qzxgl_animation_frame, 4> frame_data_list;
};
