#pragma once

struct qzmatrix3d;

// Float64 quaternion stored scalar first {w, x, y, z}; the identity rotation by default.
struct qzquaterniond
{
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    // Unit quaternion of the orthonormal matrix src (not checked); the sign is not normalised.
    static qzquaterniond FromMatrix3d(const qzmatrix3d& src);

    // Scales to unit length; a zero quaternion stays zero.
    void Normalize();
};
