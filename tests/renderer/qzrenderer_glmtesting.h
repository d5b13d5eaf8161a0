#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"

#include <glm/glm.hpp>

// Our vectors and column-major matrices to GLM's and back, so the renderer tests can check against GLM as an
// outside reference. Tests only.
namespace qzrenderer_glmtesting
{
inline glm::dvec3 ToGlm(const qzvector3d& v)
{
    return glm::dvec3(v.x, v.y, v.z);
}

inline glm::dmat4 ToGlm(const qzmatrix4d& matrix)
{
    glm::dmat4 out;
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            out[column][row] = matrix.m[column * 4 + row];
        }
    }
    return out;
}

inline qzvector3d FromGlm(const glm::dvec3& v)
{
    return qzvector3d{v.x, v.y, v.z};
}

inline qzmatrix4d FromGlm(const glm::dmat4& matrix)
{
    qzmatrix4d out;
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            out.m[column * 4 + row] = matrix[column][row];
        }
    }
    return out;
}
} // namespace qzrenderer_glmtesting
