#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"

#include <cmath>

// Small double-precision vector helpers for the camera, frustum and render state.
namespace qzrenderer_vectormath
{
inline qzvector3d Add(const qzvector3d& a, const qzvector3d& b)
{
    return qzvector3d{a.x + b.x, a.y + b.y, a.z + b.z};
}

inline qzvector3d Subtract(const qzvector3d& a, const qzvector3d& b)
{
    return qzvector3d{a.x - b.x, a.y - b.y, a.z - b.z};
}

inline qzvector3d Scale(const qzvector3d& v, double s)
{
    return qzvector3d{v.x * s, v.y * s, v.z * s};
}

inline double Dot(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline qzvector3d Cross(const qzvector3d& a, const qzvector3d& b)
{
    return qzvector3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double Length(const qzvector3d& v)
{
    return std::sqrt(Dot(v, v));
}

// The rotation part (upper 3 × 3) of a column-major matrix applied to v.
inline qzvector3d Rotate(const qzmatrix4d& matrix, const qzvector3d& v)
{
    const double* m = matrix.m;
    return qzvector3d{m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                      m[2] * v.x + m[6] * v.y + m[10] * v.z};
}
} // namespace qzrenderer_vectormath
