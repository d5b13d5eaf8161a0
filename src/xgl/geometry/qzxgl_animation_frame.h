#pragma once
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qztype.h"

// One key frame of a bone or a geometry sequence: its time, position and rotation. Plain record.
class qzxgl_animation_frame
{
public:
    QZ_DECLARE_TYPE(qzxgl_animation_frame, void, "qzxgl_animation_frame");

    double time = 0.0;
    qzvector3d position;
    qzquaterniond orientation; // unit quaternion, stored w x y z; identity by default
};
