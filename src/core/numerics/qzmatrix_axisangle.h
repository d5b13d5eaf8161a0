#pragma once
#include <cmath>

// Rotation of angle (rad) about a unit axis, column-major 3 x 3, computed in the scalar type S so that the
// float matrices keep float32 arithmetic. Shared by qzmatrix3d and qzmatrix3f.
template <typename Matrix, typename S, typename Vector> Matrix qzmatrix_FromAxisAngle(S angle, const Vector& axis)
{
    const S c = std::cos(angle);
    const S s = std::sin(angle);
    const S t = S(1) - c;
    const S x = axis.x;
    const S y = axis.y;
    const S z = axis.z;
    Matrix r;
    r.m[0] = t * x * x + c;
    r.m[1] = t * x * y + s * z;
    r.m[2] = t * x * z - s * y;
    r.m[3] = t * x * y - s * z;
    r.m[4] = t * y * y + c;
    r.m[5] = t * y * z + s * x;
    r.m[6] = t * x * z + s * y;
    r.m[7] = t * y * z - s * x;
    r.m[8] = t * z * z + c;
    return r;
}
