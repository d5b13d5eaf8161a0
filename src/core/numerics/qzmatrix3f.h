#pragma once
#include "core/numerics/qzvector3f.h"

// 3x3 float32 matrix, identity by default, stored column by column like qzmatrix3d.
struct qzmatrix3f
{
    float m[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

    // Right-handed rotation by angle (rad) about the unit axis, computed in float32 throughout.
    static qzmatrix3f FromAxisAngle(float angle, const qzvector3f& axis);
    // left × right: applied to a point, right acts first.
    static qzmatrix3f Multiply(const qzmatrix3f& left, const qzmatrix3f& right);
};
