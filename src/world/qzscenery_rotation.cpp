#include "world/qzscenery_rotation.h"

#include <numbers>

namespace
{
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
} // namespace

qzmatrix3d qzscenery_RotationFromHeading(double degrees)
{
    return qzmatrix3d::FromAxisAngle(-degrees * kRadiansPerDegree, {0.0, 0.0, 1.0});
}

qzmatrix3d qzscenery_RotationFromXyzAngles(const qzvector3d& degrees)
{
    const qzmatrix3d rx = qzmatrix3d::FromAxisAngle(degrees.x * kRadiansPerDegree, {1.0, 0.0, 0.0});
    const qzmatrix3d ry = qzmatrix3d::FromAxisAngle(degrees.y * kRadiansPerDegree, {0.0, 1.0, 0.0});
    const qzmatrix3d rz = qzmatrix3d::FromAxisAngle(degrees.z * kRadiansPerDegree, {0.0, 0.0, 1.0});
    qzmatrix3d result;
    qzmatrix3d::Multiply(ry, result, rx);
    qzmatrix3d::Multiply(rz, result, result);
    return result;
}
