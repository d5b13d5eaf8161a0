#include "scene/draw/qzscene_cullsettings.h"

#include "renderer/qzcamera.h"

#include <cmath>

bool qzscene_cullsettings::IsDetailVisible(const qzvector3d& centre, double radius, const qzcamera& detailCamera,
                                           double detailScale) const
{
    if (detailCamera.orthographic)
    {
        return true;
    }
    const double dx = centre.x - detailCamera.position.x;
    const double dy = centre.y - detailCamera.position.y;
    const double dz = centre.z - detailCamera.position.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written as a product so that an object at the camera (D = 0) passes instead of dividing by zero; a NaN
    // anywhere fails the comparison.
    return radius * 2.0 > LodFactor * detailScale * distance * detailCamera.window_width;
}

bool qzscene_cullsettings::IsWithinViewDistance(const qzvector3d& centre, double radius,
                                                const qzcamera& cullCamera) const
{
    const double dx = centre.x - cullCamera.position.x;
    const double dy = centre.y - cullCamera.position.y;
    const double dz = centre.z - cullCamera.position.z;
    return dx * dx + dy * dy + dz * dz < radius * radius + MaxViewDistance * MaxViewDistance;
}
