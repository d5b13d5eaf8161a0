#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"

#include <cstdint>

// One bone of the VR hand model: the avatar file's keys (name, parent index, bind frame in the hand model's
// metres, a kept type) and what posing it needs (bind matrices, joint angles, world transform). Plain value,
// copied when the left hand is mirrored from the right; the render thread.
class qzavatar_bone
{
public:
    QZ_DECLARE_TYPE(qzavatar_bone, void, "qzavatar_bone");

    // The 4x4 of the bind frame: X0, Y0, Z0 as the first three columns, R0 as the origin.
    qzmatrix4d GetBindFrame() const;

    qzstring_u8 name;
    int32_t parent = -1; // -1 or 0: no parent that the pose moves
    qzvector3d r0;
    qzvector3d x0{1.0, 0.0, 0.0};
    qzvector3d y0{0.0, 1.0, 0.0};
    qzvector3d z0{0.0, 0.0, 1.0};
    int32_t type = 0;

    int32_t child_count = 0;
    qzmatrix4d inverse_bind;
    qzmatrix4d relative_bind; // to the parent's frame
    qzmatrix4d world;
    double a1 = 0.0; // about the relative bind's Z axis, rad
    double a2 = 0.0; // Y
    double a3 = 0.0; // X
    double length_scale = 1.0;
    double offset[3] = {0.0, 0.0, 0.0};
};
