#pragma once
#include "core/memory/qzlist.h"
#include "core/types/qztype.h"
#include "xgl/geometry/qzxgl_animation_bone.h"
#include "xgl/geometry/qzxgl_animation_sequence.h"

// A keyframed skeletal animation, root record of its own property files: bones and geometry sequences. Nothing
// plays it; the record keeps such files readable and writable. One thread at a time.
class qzxgl_animation
{
public:
    QZ_DECLARE_TYPE(qzxgl_animation, void, "qzxgl_animation");

    double duration = 0.0;
    double speed = 1.0; // not stored in files
    qzlist<qzxgl_animation_bone, 4> bone_list;
    qzlist<qzxgl_animation_sequence, 4> sequence_list;
};
