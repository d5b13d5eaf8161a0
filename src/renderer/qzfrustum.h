#pragma once
#include "core/numerics/qzvector3d.h"

#include <cstdint>

class qzcamera;

// The corner points of a camera's viewing volume and up to seven bounding planes, for visibility tests of
// spheres. A point x is on the inner side of a plane when normal · x − distance ≥ 0. A plain copyable record;
// one thread at a time.
class qzfrustum
{
public:
    static constexpr int32_t kMaxCorners = 8;
    static constexpr int32_t kMaxPlanes = 7;

    struct plane
    {
        qzvector3d normal; // unit
        double distance = 0.0;
    };

    void Clear(); // no corners, no planes
    // Corners of the camera's volume (an endless far plane placed at 1e10) and its six planes.
    void SetFromCamera(const qzcamera& camera);
    // As SetFromCamera with the camera's window, distances and projection placed at another pose.
    void SetFromCameraPose(const qzcamera& camera, const qzvector3d& position, const qzvector3d& direction,
                           const qzvector3d& left, const qzvector3d& up);
    // False at the first plane the sphere lies wholly outside; a sphere touching a plane counts as inside, and a
    // frustum without planes takes every sphere.
    bool IsSphereInside(const qzvector3d& centre, double radius) const;
    void AddPlane(const qzvector3d& normal, double distance); // ignored once kMaxPlanes are held

    int32_t corner_count = 0;
    qzvector3d corners[kMaxCorners]; // near (l, b), (r, b), (r, t), (l, t), then the same at the far distance
    int32_t plane_count = 0;
    plane planes[kMaxPlanes];

private:
    void AddPlanes(const qzcamera& camera, const qzvector3d& position, const qzvector3d& direction,
                   const qzvector3d& left, const qzvector3d& up);
};
