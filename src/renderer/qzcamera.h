#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/qzcamera_insideview.h"
#include "renderer/qzfrustum.h"

#include <cstdint>

// The camera record of the whole system: an orthonormal viewing frame (direction × left = up) at a position, a
// viewing window with near and far distances, a perspective or orthographic projection and the view and
// projection matrices made from them (column-major, depth −1..1; the renderer remaps reversed depth). Views
// derive from it; the scene, the VR eyes and the render state read it. The inside flag and name hash are its base's.
// Copyable; one thread at a time.
//
// Frames are made orthonormal with two fallbacks, so no input gives non-finite axes: a direction shorter than
// the double epsilon gives the default frame (+x, left +y, up +z), an up parallel to the direction is replaced
// by (1, 1, 1) (by +z when the direction lies along (1, 1, 1) as well).
class qzcamera : public qzcamera_insideview
{
public:
    qzcamera(); // +x, left +y, up +z at 0; near 0.1 m, far 100 km, window 2 × 2, perspective
    qzcamera(const qzcamera&) = default;
    qzcamera& operator=(const qzcamera&) = default;
    virtual ~qzcamera() = default;

    // The window spans left..right and bottom..top: at distance 1 for a perspective camera, in m otherwise.
    void CreateFromWindow(const qzvector3d& cameraDirection, const qzvector3d& cameraUp,
                          const qzvector3d& cameraPosition, double windowLeft, double windowRight, double windowBottom,
                          double windowTop, double nearDistance, double farDistance, bool isOrthographic);
    // Half width t = tan of half the horizontal field of view; aspect = height over width.
    void CreatePerspective(double halfWidth, double aspect, double nearDistance, double farDistance, double centerX,
                           double centerY, const qzvector3d& cameraPosition, const qzvector3d& cameraDirection,
                           const qzvector3d& cameraUp, bool auxiliaryFlag);
    // Takes direction and up as given (left = up × direction, nothing normalised) unless they are degenerate,
    // then orthonormalises as above. Keeps the projection kind.
    void SetView(const qzvector3d& cameraDirection, const qzvector3d& cameraUp, const qzvector3d& cameraPosition,
                 double windowLeft, double windowRight, double windowBottom, double windowTop, double nearDistance,
                 double farDistance);
    void SetPose(const qzvector3d& cameraPosition, const qzvector3d& cameraDirection, const qzvector3d& cameraUp);
    // Both matrices from the fields; sets the changed flag. A zero window extent gives infinite elements where
    // the formulas divide by it (and NaN where 0/0 results), nowhere else.
    void UpdateMatrices();
    // Scales the window to half width h, keeping its aspect; nothing at all within 1e-5 of the current one.
    virtual void SetHalfWidth(double halfWidth);

    void GetFrustumCorners(qzfrustum& frustum) const;                          // far ≤ 0 placed at 1e10
    void GetFrustumCornersRange(qzfrustum& frustum, double a, double b) const; // between distances a and b
    void GetFrustumCornersForPose(qzfrustum& frustum, const qzvector3d& cameraPosition,
                                  const qzvector3d& cameraDirection, const qzvector3d& cameraLeft,
                                  const qzvector3d& cameraUp) const;

    qzvector3d direction{1.0, 0.0, 0.0}; // unit; the camera looks along it
    qzvector3d left{0.0, 1.0, 0.0};      // unit
    qzvector3d up{0.0, 0.0, 1.0};        // unit
    qzvector3d position;                 // m
    double near_distance = 0.1;          // m along the direction
    double far_distance = 100000.0;      // m; 0 or less: a perspective camera has no far plane
    double window_width = 2.0;    // at distance 1 for a perspective camera (2 tan of half the field of view), else m
    double window_height = 2.0;   // likewise
    double window_center_x = 0.0; // x to the right
    double window_center_y = 0.0; // y up
    bool orthographic = false;
    bool auxiliary = false;       // set only by CreatePerspective; the scene reads it
    double auxiliary_value = 0.0; // 0 after every construction
    qzmatrix4d projection;        // eye to clip space
    qzmatrix4d view;              // world to eye space: x right, y up, looking down −z
    bool changed = false;         // set by every matrix update; the scene clears it after rebuilding its frustum
    qzfrustum frustum;            // the scene's, rebuilt when changed is set

private:
    void Orthonormalise(const qzvector3d& cameraDirection, const qzvector3d& cameraUp);
    void SetWindow(double windowLeft, double windowRight, double windowBottom, double windowTop);
    void WriteCorners(qzfrustum& frustum, const qzvector3d& cameraPosition, const qzvector3d& cameraDirection,
                      const qzvector3d& cameraLeft, const qzvector3d& cameraUp, double nearAt, double farAt) const;
};
