/*
 * Builds rotations about a pivot and applies incoming message values to doubles and column-major
 * matrices. An axis should pass through NormaliseAxis before RotationAbout uses it, since the
 * rotation expects either unit length or exactly zero. The two message readers return whether the
 * message was addressed to them, not whether its data was used, so a true result can leave the
 * target unchanged.
 */
#include "graphics/math/graphics_bodymath.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/sys/qzsysdebug.h"
#include "physics/visual/qzgraphics.h"

#include <cmath>
#include <cstring>

qzmatrix4d graphics_bodymath_RotationAbout(double angle, const qzvector3d& unitAxis, const qzvector3d& pivot)
{
    // An exact comparison is enough, because NormaliseAxis writes exact zeros for an axis it
    // cannot use.
    if (unitAxis.x == 0.0 && unitAxis.y == 0.0 && unitAxis.z == 0.0)
    {
        return qzmatrix4d();
    }
    qzmatrix4d h = qzmatrix4d::FromAxisAngle(angle, unitAxis);
    const double* m = h.m;
    // The translation pivot − R · pivot holds the pivot still. A quarter turn about z with pivot
    // (1, 0, 0) rotates it to (0, 1, 0), so the translation is (1, −1, 0) and the pivot lands on
    // (1, 0, 0) again.
    const qzvector3d rotated{m[0] * pivot.x + m[4] * pivot.y + m[8] * pivot.z,
                             m[1] * pivot.x + m[5] * pivot.y + m[9] * pivot.z,
                             m[2] * pivot.x + m[6] * pivot.y + m[10] * pivot.z};
    graphics_bodymath_SetTranslation(h, {pivot.x - rotated.x, pivot.y - rotated.y, pivot.z - rotated.z});
    return h;
}

void graphics_bodymath_NormaliseAxis(qzvector3d& axis, const qzstring& nodeName, const qzstring_view& typeName)
{
    const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // The negated test catches NaN as well as zero; an infinite length needs the second test.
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

qzmatrix4d graphics_bodymath_Product(const qzmatrix4d& a, const qzmatrix4d& b, const qzmatrix4d& c)
{
    qzmatrix4d ab;
    qzmatrix4d::Multiply(a, b, ab);
    qzmatrix4d out;
    qzmatrix4d::Multiply(ab, c, out);
    return out;
}

bool graphics_bodymath_TakeValue(const qzgraphics_message& message, uint32_t id, double& value)
{
    // Id 0 is refused before the comparison, otherwise an unset id would match a message whose id
    // is 0.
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

bool graphics_bodymath_TakePose(const qzgraphics_message& message, uint32_t positionId, uint32_t orientationId,
                                qzmatrix4d& transform)
{
    constexpr uint32_t kPositionBytes = 24;    // three float64
    constexpr uint32_t kOrientationBytes = 32; // quaternion {w, x, y, z} of float64
    if (message.id == 0)
    {
        return false;
    }
    // Each message changes only its own part of the matrix: a position leaves the rotation columns
    // alone and an orientation leaves the translation, so the two can arrive in either order.
    if (message.id == positionId)
    {
        if (message.payload != nullptr && message.size >= kPositionBytes)
        {
            double position[3];
            std::memcpy(position, message.payload, sizeof(position));
            graphics_bodymath_SetTranslation(transform, {position[0], position[1], position[2]});
        }
        return true;
    }
    if (message.id != orientationId)
    {
        return false;
    }
    if (message.payload != nullptr && message.size >= kOrientationBytes)
    {
        double wxyz[4];
        std::memcpy(wxyz, message.payload, sizeof(wxyz));
        qzquaterniond q;
        q.w = wxyz[0];
        q.x = wxyz[1];
        q.y = wxyz[2];
        q.z = wxyz[3];
        const double squared = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
        // A zero quaternion skips the division, which would turn it into NaN. Otherwise {2, 0, 0,
        // 0} has squared length 4 and becomes {1, 0, 0, 0}.
        if (squared > 0.0)
        {
            const double length = std::sqrt(squared);
            q.w /= length;
            q.x /= length;
            q.y /= length;
            q.z /= length;
        }
        const qzmatrix3d rotation = qzmatrix3d::FromQuaternion(q);
        for (int column = 0; column < 3; ++column)
        {
            for (int row = 0; row < 3; ++row)
            {
                // The columns are three elements apart in the source and four in the target, so
                // column 1, row 2 goes from element 5 to element 6. The fourth row is not written.
                transform.m[column * 4 + row] = rotation.m[column * 3 + row];
            }
        }
    }
    return true;
}
