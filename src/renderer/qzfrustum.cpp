/*
 * Turns a camera's viewing volume into corners and inward-facing planes and tests spheres against
 * those planes. The camera writes the corners first, then AddPlanes derives each plane from a
 * corner lying on it, so the corner order of qzcamera::WriteCorners must not change alone.
 */
#include "renderer/qzfrustum.h"

#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_vectormath.h"

#include <limits>

using namespace qzrenderer_vectormath;

void qzfrustum::Clear()
{
    corner_count = 0;
    plane_count = 0;
}

void qzfrustum::AddPlane(const qzvector3d& normal, double distance)
{
    if (plane_count < kMaxPlanes)
    {
        planes[plane_count++] = plane{normal, distance};
    }
}

void qzfrustum::SetFromCamera(const qzcamera& camera)
{
    SetFromCameraPose(camera, camera.position, camera.direction, camera.left, camera.up);
}

void qzfrustum::SetFromCameraPose(const qzcamera& camera, const qzvector3d& position, const qzvector3d& direction,
                                  const qzvector3d& left, const qzvector3d& up)
{
    // AddPlane appends, so old planes would otherwise stay and use up the limit.
    Clear();
    camera.GetFrustumCornersForPose(*this, position, direction, left, up);
    AddPlanes(camera, position, direction, left, up);
}

void qzfrustum::AddPlanes(const qzcamera& camera, const qzvector3d& position, const qzvector3d& direction,
                          const qzvector3d& left, const qzvector3d& up)
{
    const qzvector3d* c = corners;
    const qzvector3d back = Scale(direction, -1.0);
    AddPlane(direction, Dot(direction, c[0]));
    if (camera.orthographic)
    {
        const qzvector3d right = Scale(left, -1.0);
        const qzvector3d down = Scale(up, -1.0);
        // Corner 0 lies on the left edge, 1 on the bottom, 2 on the right and 3 on the top, each
        // matching the normal used with it.
        AddPlane(right, Dot(right, c[0]));
        AddPlane(up, Dot(up, c[1]));
        AddPlane(left, Dot(left, c[2]));
        AddPlane(down, Dot(down, c[3]));
    }
    else
    {
        // Each side plane passes through the eye and one edge of the near window, facing inward.
        for (int i = 0; i < 4; ++i)
        {
            const qzvector3d& first = c[i];
            const qzvector3d& next = c[(i + 1) % 4];
            const qzvector3d normal = Cross(Subtract(next, first), Subtract(first, position));
            const double length = Length(normal);
            // With a near distance of 0 the corners coincide with the eye and the normal has no
            // length; +z stands in so that nothing is divided by zero.
            const qzvector3d unit = length > std::numeric_limits<double>::epsilon() ? Scale(normal, 1.0 / length)
                                                                                    : qzvector3d{0.0, 0.0, 1.0};
            AddPlane(unit, Dot(unit, first));
        }
    }
    AddPlane(back, Dot(back, c[4]));
}

bool qzfrustum::IsSphereInside(const qzvector3d& centre, double radius) const
{
    for (int32_t i = 0; i < plane_count; ++i)
    {
        // A centre 2 outside with radius 3 gives −2 + 3 = 1 and passes. A sphere beyond an edge of
        // the volume can pass every plane without touching it, so true means possibly visible.
        if (Dot(planes[i].normal, centre) - planes[i].distance + radius < 0.0)
        {
            return false;
        }
    }
    return true;
}
