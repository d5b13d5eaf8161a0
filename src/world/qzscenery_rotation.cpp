/*
 * Turns angles and file matrices into rotations whose element (row, column) lies at column * 3 +
 * row. The zxy form reorders its angles and reuses the xyz form, and the float matrix is widened
 * and handed to the double overload, so each rule is written once.
 */
#include "world/qzscenery_rotation.h"

#include <numbers>

namespace
{
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
} // namespace

qzmatrix3d qzscenery_RotationFromHeading(double degrees)
{
    // The minus makes the angle clockwise: heading 90 turns +x to -y.
    return qzmatrix3d::FromAxisAngle(-degrees * kRadiansPerDegree, {0.0, 0.0, 1.0});
}

qzmatrix3d qzscenery_RotationFromXyzAngles(const qzvector3d& degrees)
{
    const qzmatrix3d rx = qzmatrix3d::FromAxisAngle(degrees.x * kRadiansPerDegree, {1.0, 0.0, 0.0});
    const qzmatrix3d ry = qzmatrix3d::FromAxisAngle(degrees.y * kRadiansPerDegree, {0.0, 1.0, 0.0});
    const qzmatrix3d rz = qzmatrix3d::FromAxisAngle(degrees.z * kRadiansPerDegree, {0.0, 0.0, 1.0});
    qzmatrix3d result;
    qzmatrix3d::Multiply(ry, result, rx);
    // The middle argument receives the product; here it is also the right operand, so Multiply
    // must allow that overlap.
    qzmatrix3d::Multiply(rz, result, result);
    return result;
}

qzmatrix3d qzscenery_RotationFromZxyAngles(const qzvector3d& degrees)
{
    // Angles (10, 20, 30) become x 20, y 30, z 10.
    return qzscenery_RotationFromXyzAngles({degrees.y, degrees.z, degrees.x});
}

qzmatrix3d qzscenery_RotationFromFileMatrix(const qzmatrix3d& file)
{
    qzmatrix3d result;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            // For row 0, column 1, file element 1 goes to result element 3.
            result.m[column * 3 + row] = file.m[row * 3 + column];
        }
    }
    return result;
}

qzmatrix3d qzscenery_RotationFromFileMatrix(const qzmatrix3f& file)
{
    qzmatrix3d wide;
    for (int k = 0; k < 9; ++k)
    {
        wide.m[k] = double(file.m[k]);
    }
    return qzscenery_RotationFromFileMatrix(wide);
}

qzmatrix4d qzscenery_TransformFromRotation(const qzmatrix3d& rotation)
{
    qzmatrix4d result;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            // The stride grows from 3 to 4: row 2, column 1 moves from element 5 to 6. Elements
            // outside this block keep their default-constructed values.
            result.m[column * 4 + row] = rotation.m[column * 3 + row];
        }
    }
    return result;
}
