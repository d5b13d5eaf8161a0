#pragma once
#include "core/numerics/qzvector3d.h"
#include "renderer/qzcamera.h"
#include "system/qzsysvr_pose.h"

#include <cstdint>

class rcsim_vrholder;
class qzsysvr_backend;

// The cameras of a headset's eyes: the head's frame is the fixed view's pilot standing at the viewer position facing
// the VR look direction with z up, or any other view's own camera (its position, direction and up); the head pose
// turns and moves that frame, each eye sits beside the head by its offset (scaled by the size and scale settings)
// and sees through the off-axis window of its tangents. Eye 0 is the mirror view on the desktop: the union of both
// eyes' windows at the head itself. Render thread.
namespace qzsim_vreyes
{
// What the eyes are built from.
struct inputs
{
    qzvector3d position;            // m: the viewer (or photo sphere) position, or the view camera's
    qzvector3d look{0.0, 1.0, 0.0}; // horizontal look direction, or the view camera's direction
    qzvector3d up{0.0, 0.0, 1.0};   // the view camera's up; only without level
    bool level = true;              // the fixed view: look levelled, z up
    qzsysvr_pose head;              // in the frame of position and look
    bool photo = false;             // a photo sphere: the head turns but does not move
    double windows[2][4] = {{-1.0, 1.0, -1.0, 1.0}, {-1.0, 1.0, -1.0, 1.0}}; // left, right eye: l, r, b, t
    double eye_offsets[2] = {0.032, -0.032}; // m to the left of the head, left and right eye
    double size_factor = 1.0;                // vr_size_factor
    double scale_factor = 0.0;               // vr_scale_factor
    double near_distance = 0.1;              // m
    double far_distance = 100000.0;          // m
};

// How far an eye's offset moves it: (1 − clamp(scale, −1, 1) × 0.5) × size; not-a-number counts 0.
double EyeShiftFactor(double sizeFactor, double scaleFactor);

// The camera of eye 0 (mirror), 1 (left) or 2 (right).
qzcamera BuildEyeCamera(const inputs& in, int32_t eye);

// The eye inputs a VR system's back end gives (head pose, eye windows and offsets); false without a back end.
bool ReadBackend(rcsim_vrholder* vr, inputs& in);

// The model enlargement of the eyes: with s = enlargement × distance × 0.04 / radius, t = s + 1 / (1 + s), the
// scale is t / (1 + 0.125 × t). 1 (none) for an enlargement of 0.01 or less or a radius that is not positive.
double ComputeEnlargement(double enlargement, double distance, double radius);
} // namespace qzsim_vreyes
