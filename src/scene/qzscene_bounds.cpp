/*
 * Moves bounding volumes through a matrix and tests them against the camera's planes.
 * TransformBounds sends the eight box corners through TransformBoxCorners and folds them into a
 * new axis-aligned box, while IsVisible puts a sphere test in front of IsBoxInFrustum. Both tests
 * share the frustum stored in the camera, which RefreshFrustum rebuilds only while the camera is
 * marked changed.
 */
#include "scene/qzscene_bounds.h"

#include "core/numerics/qzmatrix4d.h"
#include "renderer/qzcamera.h"

#include <cmath>

namespace
{
qzvector3d TransformPoint(const qzmatrix4d& matrix, double x, double y, double z)
{
    // Row-vector layout with the translation in m[12] to m[14]: the point (1, 0, 0) gives (m[0] +
    // m[12], m[1] + m[13], m[2] + m[14]). The fourth column is not read and nothing is divided by
    // w, so a projection matrix does not work here.
    const double* m = matrix.m;
    return qzvector3d{x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                      x * m[2] + y * m[6] + z * m[10] + m[14]};
}

bool IsFinite(const qzvector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The corner order of the box tests: x alternates fastest, then y, then z.
qzvector3d Corner(const qzvector3d& boxMin, const qzvector3d& boxMax, int corner)
{
    // Bits 0, 1 and 2 select max on x, y and z: corner 5 (binary 101) is max x, min y, max z.
    return qzvector3d{(corner & 1) != 0 ? boxMax.x : boxMin.x, (corner & 2) != 0 ? boxMax.y : boxMin.y,
                      (corner & 4) != 0 ? boxMax.z : boxMin.z};
}
} // namespace

bool qzscene_bounds::IsBoxEmpty() const
{
    // The comparisons are strict, so a flat box or a single point, with min equal to max, is not
    // empty.
    return !IsFinite(box_min) || !IsFinite(box_max) || box_min.x > box_max.x || box_min.y > box_max.y ||
           box_min.z > box_max.z;
}

qzscene_bounds qzscene_bounds::TransformBounds(const qzscene_bounds& bounds, const qzmatrix4d& matrix)
{
    qzscene_bounds result;
    result.centre = TransformPoint(matrix, bounds.centre.x, bounds.centre.y, bounds.centre.z);
    result.radius = bounds.radius;
    // Without this return the inverted default box would turn into a huge valid one: its corners
    // lie at plus and minus kLargest, and folding them puts min below max. The moved centre and
    // the radius are still returned.
    if (bounds.IsBoxEmpty())
    {
        return result;
    }
    qzscene_corners corners;
    TransformBoxCorners(bounds.box_min, bounds.box_max, matrix, corners);
    for (uint64_t i = 0; i < corners.count; ++i)
    {
        const qzvector3d& p = corners.points[i];
        if (!IsFinite(p))
        {
            // A NaN would slip through the comparisons below and leave a box that looks valid.
            result.box_min = qzscene_bounds().box_min;
            // Corners before the bad one may already be folded in, so both ends go back to the
            // inverted default.
            result.box_max = qzscene_bounds().box_max;
            return result;
        }
        result.box_min = qzvector3d{std::fmin(result.box_min.x, p.x), std::fmin(result.box_min.y, p.y),
                                    std::fmin(result.box_min.z, p.z)};
        result.box_max = qzvector3d{std::fmax(result.box_max.x, p.x), std::fmax(result.box_max.y, p.y),
                                    std::fmax(result.box_max.z, p.z)};
    }
    return result;
}

void qzscene_bounds::TransformBoxCorners(const qzvector3d& boxMin, const qzvector3d& boxMax, const qzmatrix4d& matrix,
                                         qzscene_corners& corners)
{
    for (int i = 0; i < 8; ++i)
    {
        const qzvector3d c = Corner(boxMin, boxMax, i);
        corners.points[i] = TransformPoint(matrix, c.x, c.y, c.z);
    }
    corners.count = qzscene_corners::kMaxCorners;
}

void qzscene_bounds::RefreshFrustum(qzcamera& camera)
{
    // While the flag is clear the stored planes are used as they are, so code that moves the
    // camera must set it.
    if (camera.changed)
    {
        camera.frustum.SetFromCamera(camera);
        camera.changed = false;
    }
}

bool qzscene_bounds::IsBoxInFrustum(const qzvector3d& boxMin, const qzvector3d& boxMax, qzcamera& camera)
{
    RefreshFrustum(camera);
    qzscene_bounds box;
    box.box_min = boxMin;
    box.box_max = boxMax;
    if (box.IsBoxEmpty())
    {
        return false;
    }
    const qzfrustum& frustum = camera.frustum;
    for (int32_t p = 0; p < frustum.plane_count; ++p)
    {
        const qzfrustum::plane& plane = frustum.planes[p];
        bool anyInside = false;
        for (int i = 0; i < 8 && !anyInside; ++i)
        {
            const qzvector3d c = Corner(boxMin, boxMax, i);
            // Normals point inwards and touching counts as inside: with normal (0, 0, 1) and
            // distance 5, a corner at z = 7 gives 2 and passes, one at z = 4 gives -1. One such
            // corner settles the plane.
            anyInside = plane.normal.x * c.x + plane.normal.y * c.y + plane.normal.z * c.z - plane.distance >= 0.0;
        }
        if (!anyInside)
        {
            return false;
        }
    }
    return true;
}

bool qzscene_bounds::IsVisible(const qzscene_bounds& bounds, qzcamera& camera)
{
    // A zero, negative or NaN radius skips the sphere test and leaves the decision to the box.
    if (bounds.radius > 0.0)
    {
        // IsSphereInside reads the stored planes directly, so they must be current before the
        // call.
        RefreshFrustum(camera);
        if (!IsFinite(bounds.centre) || !std::isfinite(bounds.radius) ||
            !camera.frustum.IsSphereInside(bounds.centre, bounds.radius))
        {
            return false;
        }
    }
    return IsBoxInFrustum(bounds.box_min, bounds.box_max, camera);
}
