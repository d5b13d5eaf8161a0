#pragma once
#include "core/numerics/qzvector3d.h"

#include <cstdint>

class qzcamera;
struct qzmatrix4d;

// Eight world points whose hull encloses an object; built by TransformBoxCorners.
struct qzscene_corners
{
    static constexpr uint64_t kMaxCorners = 8;

    uint64_t count = 0;
    qzvector3d points[kMaxCorners];
};

// Bounding sphere plus axis-aligned box of an object, a part or a grid cell, in float64 m. The empty record has
// radius -1 and an inverted box, so whatever is folded into it replaces both corners. A value; any thread.
struct qzscene_bounds
{
    static constexpr double kLargest = 1.7976931348623157e308;

    // Sphere centre through the matrix, radius unchanged (scale is not applied); box = the box of the eight
    // transformed corners. An empty or non-finite input box, or a matrix that makes the corners non-finite, gives
    // the empty box, which every visibility test rejects.
    static qzscene_bounds TransformBounds(const qzscene_bounds& bounds, const qzmatrix4d& matrix);
    // The corners in the order (min,min,min), (max,min,min), (min,max,min), (max,max,min), then the same at max z.
    static void TransformBoxCorners(const qzvector3d& boxMin, const qzvector3d& boxMax, const qzmatrix4d& matrix,
                                    qzscene_corners& corners);
    // Rebuilds the camera's frustum when it is stale. False when all eight corners lie outside one plane; an empty
    // or non-finite box is never inside. Conservative: a box outside near a frustum edge may still pass.
    static bool IsBoxInFrustum(const qzvector3d& boxMin, const qzvector3d& boxMax, qzcamera& camera);
    // With a positive radius the sphere must pass first (a non-finite sphere fails); then the box decides.
    static bool IsVisible(const qzscene_bounds& bounds, qzcamera& camera);
    // Brings the frustum up to date with the camera's matrices.
    static void RefreshFrustum(qzcamera& camera);

    bool IsBoxEmpty() const; // inverted on some axis, or not finite

    qzvector3d centre;
    double radius = -1.0; // m; negative = empty
    qzvector3d box_min{kLargest, kLargest, kLargest};
    qzvector3d box_max{-kLargest, -kLargest, -kLargest};
};
