#pragma once
#include "core/memory/qzlist.h"
#include "core/types/qztype.h"
#include "xgl/geometry/qzxgl_animation_frame.h"

#include <cstdint>

// A bone of a skeletal animation: its number, rest pose and key frames. Plain record.
class qzxgl_animation_bone
{
public:
    QZ_DECLARE_TYPE(qzxgl_animation_bone, void, "qzxgl_animation_bone");

    uint32_t id = 0;
    qzxgl_animation_frame base_position;
    qzlist<qzxgl_animation_frame, 4> frame_data_list;
};
