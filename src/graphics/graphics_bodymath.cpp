/*
 * Matrix and message helpers for nodes that turn or shift geometry. Matrices are column-major and
 * act on column vectors, with the translation in elements 12 to 14. An axis goes through
 * NormaliseAxis once, and RotationAbout then relies on it being either unit length or exactly
 * zero.
 */
#include "graphics/graphics_bodymath.h"

#include "core/qzsysdebug.h"
#include "physics/visual/qzgraphics.h"

#include <cmath>
#include <cstring>

qzmatrix4d graphics_bodymath_RotationAbout(double angle, const qzvector3d& unitAxis, const qzvector3d& pivot)
{
    if (unitAxis.x == 0.0 && unitAxis.y == 0.0 && unitAxis.z == 0.0)
    {
        return qzmatrix4d();
    }
    // A turn about the pivot is the plain rotation plus the translation pivot − R × pivot, which
    // keeps the pivot fixed. For a half turn about z with pivot (1, 0, 0), the rotated pivot is
    // (−1, 0, 0) and the translation (2, 0, 0).
    qzmatrix4d h = qzmatrix4d::FromAxisAngle(angle, unitAxis);
    const double* m = h.m;
    const qzvector3d rotated{m[0] * pivot.x + m[4] * pivot.y + m[8] * pivot.z,
                             m[1] * pivot.x + m[5] * pivot.y + m[9] * pivot.z,
                             m[2] * pivot.x + m[6] * pivot.y + m[10] * pivot.z};
    graphics_bodymath_SetTranslation(h, {pivot.x - rotated.x, pivot.y - rotated.y, pivot.z - rotated.z});
    return h;
}

void graphics_bodymath_NormaliseAxis(qzvector3d& axis, const qzstring& nodeName, const qzstring_view& typeName)
{
    const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // Written as a negated comparison so that a NaN length is caught too. The axis is then set to
    // exact zeros, the value for which RotationAbout returns the identity.
    if (!(length > 0.0) || !std::isfinite(length))
    {
        qzsysdebug::Debug(false, typeName, "WARNING: %s '%s' has no Axis to turn about; it stays at rest\n", typeName,
                          nodeName);
        axis = qzvector3d{};
        return;
    }
    axis = qzvector3d{axis.x / length, axis.y / length, axis.z / length};
}

void graphics_bodymath_SetTranslation(qzmatrix4d& m, const qzvector3d& t)
{
    m.m[12] = t.x;
    m.m[13] = t.y;
    m.m[14] = t.z;
}

// Since points are column vectors, c acts on them first and a last.
qzmatrix4d graphics_bodymath_Product(const qzmatrix4d& a, const qzmatrix4d& b, const qzmatrix4d& c)
{
    qzmatrix4d ab;
    qzmatrix4d::Multiply(a, b, ab);
    qzmatrix4d out;
    qzmatrix4d::Multiply(ab, c, out);
    return out;
}

// True means that the id matched; value keeps its old content when the payload is null or too
// short.
bool graphics_bodymath_TakeValue(const qzgraphics_message& message, uint32_t id, double& value)
{
    if (message.id == 0 || message.id != id)
    {
        return false;
    }
    if (message.payload != nullptr && message.size >= sizeof(double))
    {
        std::memcpy(&value, message.payload, sizeof(value));
    }
    return true;
}
