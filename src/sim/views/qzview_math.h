#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "physics/bodies/qzbodymath.h"
#include "renderer/qzrenderer_vectormath.h"

#include <cmath>

// The few vector steps the camera views share beyond the renderer's and the bodies' helpers. Directions that
// cannot be normalised become straight up (0, 0, 1), the views' one fallback. Pure functions; any thread.
namespace qzview_math
{
using namespace qzrenderer_vectormath;

inline bool IsFinite(const qzvector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline qzvector3d Normalized(const qzvector3d& v)
{
    const double length = Length(v);
    if (!(length > 0.0) || !std::isfinite(length))
    {
        return qzvector3d{0.0, 0.0, 1.0};
    }
    return Scale(v, 1.0 / length);
}

// Unit vector from a to b; (0, 0, 1) when they coincide.
inline qzvector3d Direction(const qzvector3d& from, const qzvector3d& to)
{
    return Normalized(Subtract(to, from));
}

// a + (b − a) × k
inline qzvector3d Approach(const qzvector3d& a, const qzvector3d& b, double k)
{
    return Add(a, Scale(Subtract(b, a), k));
}

inline double Clamp(double x, double low, double high)
{
    return qzbodymath_Clamp(x, low, high);
}

// Right-handed turn of v by angle (rad) about a unit axis.
inline qzvector3d Turn(const qzvector3d& v, double angle, const qzvector3d& axis)
{
    return qzbodymath_Multiply(qzmatrix3d::FromAxisAngle(angle, axis), v);
}

// Axis i (0 forward, 1 left, 2 up) of an orientation in world coordinates.
inline qzvector3d Axis(const qzquaterniond& orientation, int i)
{
    return qzbodymath_Column(qzmatrix3d::FromQuaternion(orientation), i);
}

// Heading of an orientation: the angle of the horizontal part of its forward axis from +x.
inline double Heading(const qzquaterniond& orientation)
{
    const qzvector3d forward = Axis(orientation, 0);
    return std::atan2(forward.y, forward.x);
}
} // namespace qzview_math
