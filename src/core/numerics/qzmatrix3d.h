#pragma once
#include "core/numerics/qzvector3d.h"

struct qzquaterniond;

// 3x3 float64 matrix, identity by default. Stored column by column (element k is row k % 3, column k / 3) and
// applied to column vectors from the left (v' = M v), the convention of every subsystem.
struct qzmatrix3d
{
    double m[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};

    // Rotation of q as given; q is not normalised first.
    static qzmatrix3d FromQuaternion(const qzquaterniond& q);
    // Right-handed rotation by angle (rad) about axis (Rodrigues); the axis must already be a unit vector.
    static qzmatrix3d FromAxisAngle(double angle, const qzvector3d& axis);
    // Inverse of src, or the identity when src has an all-zero (or NaN) row.
    static qzmatrix3d GetInverse(const qzmatrix3d& src);
    // out = a x b: a point is transformed by b first, then by a. out may alias a or b.
    static void Multiply(const qzmatrix3d& a, qzmatrix3d& out, const qzmatrix3d& b);

    double Get(int row, int column) const { return m[column * 3 + row]; }
};
