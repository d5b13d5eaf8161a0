#pragma once
#include "core/numerics/qzvector3d.h"
#include "renderer/qzcamera.h"

// Cameras for tests, built through the camera's own set-up so that matrices and frustum are consistent. The
// frustum is left stale (changed set), as after any pose change in the program.
class qztest_camera
{
public:
    // halfWidth = tan of half the horizontal field of view; aspect = height / width.
    static qzcamera Perspective(const qzvector3d& position, const qzvector3d& direction,
                                const qzvector3d& up = qzvector3d{0.0, 0.0, 1.0}, double halfWidth = 1.0,
                                double aspect = 1.0, double nearDistance = 0.1, double farDistance = 1000.0)
    {
        qzcamera camera;
        camera.CreatePerspective(halfWidth, aspect, nearDistance, farDistance, 0.0, 0.0, position, direction, up,
                                 false);
        return camera;
    }

    // A box view of halfWidth × halfHeight metres around the view axis.
    static qzcamera Orthographic(const qzvector3d& position, const qzvector3d& direction,
                                 const qzvector3d& up = qzvector3d{0.0, 0.0, 1.0}, double halfWidth = 10.0,
                                 double halfHeight = 10.0, double nearDistance = 0.1, double farDistance = 1000.0)
    {
        qzcamera camera;
        camera.CreateFromWindow(direction, up, position, -halfWidth, halfWidth, -halfHeight, halfHeight, nearDistance,
                                farDistance, true);
        return camera;
    }
};
