#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "physics/bodies/qzbodymath.h"

#include <cmath>

// Turn by angle (rad) about axis, which need not be of unit length.
inline qzmatrix3d TurnMatrix(double angle, qzvector3d axis)
{
    const double length = std::sqrt(qzbodymath_Dot(axis, axis));
    return qzmatrix3d::FromAxisAngle(angle, qzbodymath_Scale(axis, 1.0 / length));
}
