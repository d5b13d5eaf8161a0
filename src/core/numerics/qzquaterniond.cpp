/*
 * Turns a rotation matrix into a quaternion and scales a quaternion to unit length. The conversion
 * gets one component from a square root over the diagonal and the other three from sums or
 * differences of mirrored off-diagonal elements, scaled by that root.
 */
#include "core/numerics/qzquaterniond.h"

#include "core/numerics/qzmatrix3d.h"

#include <cmath>

qzquaterniond qzquaterniond::FromMatrix3d(const qzmatrix3d& src)
{
    const double m00 = src.Get(0, 0);
    const double m11 = src.Get(1, 1);
    const double m22 = src.Get(2, 2);
    const double trace = m00 + m11 + m22;
    qzquaterniond q;
    if (trace >= 0.0)
    {
        // For a rotation the trace is 4w² − 1, so s is 2w and f is 1 / (4w). The identity has
        // trace 3, which gives s = 2, f = 0.25 and w = 1.
        const double s = std::sqrt(trace + 1.0);
        const double f = 0.5 / s;
        q.w = 0.5 * s;
        q.x = (src.Get(2, 1) - src.Get(1, 2)) * f;
        q.y = (src.Get(0, 2) - src.Get(2, 0)) * f;
        q.z = (src.Get(1, 0) - src.Get(0, 1)) * f;
        return q;
    }
    // Branch on the largest diagonal element so that s stays well away from zero; ties favour (0,0), then (1,1).
    int largest = 0;
    if (m11 > m00)
    {
        largest = m22 > m11 ? 2 : 1;
    }
    else
    {
        largest = m22 > m00 ? 2 : 0;
    }
    // A negative trace means w² < 1/4, so the largest of x², y² and z² exceeds 1/4 and s exceeds
    // 1. For diag(1, −1, −1), s = 2 and x = 1.
    if (largest == 0)
    {
        const double s = std::sqrt(m00 - (m22 + m11) + 1.0);
        const double f = 0.5 / s;
        q.x = 0.5 * s;
        q.y = (src.Get(1, 0) + src.Get(0, 1)) * f;
        q.z = (src.Get(0, 2) + src.Get(2, 0)) * f;
        q.w = (src.Get(2, 1) - src.Get(1, 2)) * f;
    }
    else if (largest == 1)
    {
        const double s = std::sqrt(m11 - (m22 + m00) + 1.0);
        const double f = 0.5 / s;
        q.y = 0.5 * s;
        q.x = (src.Get(0, 1) + src.Get(1, 0)) * f;
        q.z = (src.Get(1, 2) + src.Get(2, 1)) * f;
        q.w = (src.Get(0, 2) - src.Get(2, 0)) * f;
    }
    else
    {
        const double s = std::sqrt(m22 - (m00 + m11) + 1.0);
        const double f = 0.5 / s;
        q.z = 0.5 * s;
        q.x = (src.Get(0, 2) + src.Get(2, 0)) * f;
        q.y = (src.Get(1, 2) + src.Get(2, 1)) * f;
        q.w = (src.Get(1, 0) - src.Get(0, 1)) * f;
    }
    return q;
}

void qzquaterniond::Normalize()
{
    const double sum = w * w + x * x + y * y + z * z;
    // A NaN sum fails this test too and leaves the fields unchanged.
    if (sum > 0.0)
    {
        const double length = std::sqrt(sum);
        w /= length;
        x /= length;
        y /= length;
        z /= length;
    }
}
