/*
 * Carries points and directions through 4 × 4 matrices, and builds and inverts the frames the
 * linkage nodes use. Points pick up the translation in elements 12 to 14, while directions do not.
 * The functions that can fail return false, and their result must be tested before the output is
 * used.
 */
#include "graphics/math/graphics_linkmath.h"

#include "core/numerics/qzmatrixnd.h"
#include "physics/bodies/qzbodymath.h"

#include <cmath>

qzvector3d graphics_linkmath_Apply(const qzmatrix4d& m, const qzvector3d& p)
{
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

double graphics_linkmath_W(const qzmatrix4d& m, const qzvector3d& p)
{
    return m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15];
}

qzvector3d graphics_linkmath_Turn(const qzmatrix4d& m, const qzvector3d& d)
{
    return {m.m[0] * d.x + m.m[4] * d.y + m.m[8] * d.z, m.m[1] * d.x + m.m[5] * d.y + m.m[9] * d.z,
            m.m[2] * d.x + m.m[6] * d.y + m.m[10] * d.z};
}

bool graphics_linkmath_Normalise(qzvector3d& v)
{
    const double length = std::sqrt(qzbodymath_Dot(v, v));
    // The negation also rejects NaN, and v is written only after both tests have passed.
    if (!(length > 0.0) || !std::isfinite(length))
    {
        return false;
    }
    v = qzbodymath_Scale(v, 1.0 / length);
    return true;
}

void graphics_linkmath_SetColumn(qzmatrix4d& m, int column, const qzvector3d& v)
{
    m.m[4 * column] = v.x;
    m.m[4 * column + 1] = v.y;
    m.m[4 * column + 2] = v.z;
    // A zero here keeps translation out of a direction; the caller fills the fourth column itself.
    m.m[4 * column + 3] = 0.0;
}

// qzmatrix4d is column-major, qzmatrixnd row-major: transposing in and out keeps the inverse in our layout.
bool graphics_linkmath_InvertFrame(const qzmatrix4d& frame, qzmatrix4d& inverse)
{
    double rows[16];
    double out[16];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // The x translation, for example, moves from element 12 of the frame to element 3 of
            // rows.
            rows[r * 4 + c] = frame.m[c * 4 + r];
        }
    }
    if (!qzmatrixnd_Inverse(rows, out, 4))
    {
        return false;
    }
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            if (!std::isfinite(out[r * 4 + c]))
            {
                return false;
            }
            // Elements are stored as they pass the check, so inverse is complete only when the
            // function returns true.
            inverse.m[c * 4 + r] = out[r * 4 + c];
        }
    }
    return true;
}
