#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"

#include <cmath>

// The float64 vector helpers the contact solvers share, inline like the body algebra because they run per
// vertex and per triangle. Matrices as in qzmatrix3d: column i is body axis i. Pure functions; any thread.

inline double qzcontactsolver_Length(const qzvector3d& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A body-frame point b in world coordinates, for a body at position with the given axes.
inline qzvector3d qzcontactsolver_BodyToWorld(const qzvector3d& position, const qzmatrix3d& axes, const qzvector3d& b)
{
    const double* m = axes.m;
    return {position.x + m[0] * b.x + m[3] * b.y + m[6] * b.z, position.y + m[1] * b.x + m[4] * b.y + m[7] * b.z,
            position.z + m[2] * b.x + m[5] * b.y + m[8] * b.z};
}
