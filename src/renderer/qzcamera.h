#pragma once
#include "core/qzmatrix4d.h"
#include "core/qzvector3d.h"

#include <cstdint>

// The camera record of the whole system: an orthonormal viewing frame (direction × left = up) at a position, a
// viewing window with near and far distances, a perspective or orthographic projection and the view and
// projection matrices made from them (column-major, depth −1..1). Views, the scene, the VR eyes and the render
// state read it. A plain copyable record; one thread at a time.
class qzcamera
{
public:
    qzcamera() = default;
    qzcamera(const qzcamera&) = default;
    qzcamera& operator=(const qzcamera&) = default;
    virtual ~qzcamera() = default;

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
    bool auxiliary = false; // set only by the perspective constructor; the scene reads it
    double auxiliary_value = 0.0;
    qzmatrix4d projection;  // eye to clip space
    qzmatrix4d view;        // world to eye space: x right, y up, looking down −z
    bool changed = false;   // set by every matrix update; the scene clears it after rebuilding its frustum
    bool inside = false;    // the view shows the inside of a model (cockpit); set each frame by the simulator
    uint64_t name_hash = 0; // name hash of the active view; 0 for every view of the system
};
