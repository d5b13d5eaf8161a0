/*
 * Builds the camera of one headset eye, or of the desktop mirror, from plain inputs. ReadBackend
 * fills in the head pose, eye windows and eye offsets; the remaining fields are the caller's to
 * set before BuildEyeCamera. That function lays the head pose into a forward, left and up frame,
 * shifts a real eye sideways by EyeShiftFactor and hands the window to the camera.
 * ComputeEnlargement stands apart and works on plain numbers. Nothing here keeps state between
 * calls.
 */
#include "sim/qzsim_vreyes.h"

#include "system/qzsysvr.h"
#include "system/qzsysvr_backend.h"
#include "system/qzsysvr_holder.h"

#include <algorithm>
#include <cmath>

namespace
{
qzvector3d VrEyeCombine(const qzvector3d& a, double x, const qzvector3d& b, double y, const qzvector3d& c, double z)
{
    return qzvector3d{a.x * x + b.x * y + c.x * z, a.y * x + b.y * y + c.y * z, a.z * x + b.z * y + c.z * z};
}
} // namespace

namespace qzsim_vreyes
{
double EyeShiftFactor(double sizeFactor, double scaleFactor)
{
    // std::clamp would let a not-a-number through, so it is caught first. With size 1, a scale of
    // 1 gives 0.5, 0 gives 1 and -1 gives 1.5.
    const double scale = std::isnan(scaleFactor) ? 0.0 : std::clamp(scaleFactor, -1.0, 1.0);
    const double size = std::isfinite(sizeFactor) ? sizeFactor : 0.0;
    return (1.0 - scale * 0.5) * size;
}

qzcamera BuildEyeCamera(const inputs& in, int32_t eye)
{
    // The head's frame: the fixed view's pilot faces the look direction with z up; another view's camera keeps its
    // own tilt.
    qzvector3d forward{0.0, 1.0, 0.0};
    qzvector3d up{0.0, 0.0, 1.0};
    if (in.level)
    {
        const double length = std::sqrt(in.look.x * in.look.x + in.look.y * in.look.y);
        // A look with no horizontal part, such as the (0, 0, 1) of qzsim_vrlook::Compute, cannot
        // be normalised; forward then stays +y.
        if (length > 1e-12)
        {
            forward = qzvector3d{in.look.x / length, in.look.y / length, 0.0};
        }
    }
    else
    {
        qzcamera frame;
        frame.SetPose(in.position, in.look, in.up);
        forward = frame.direction;
        up = frame.up;
    }
    const qzvector3d left{up.y * forward.z - up.z * forward.y, up.z * forward.x - up.x * forward.z,
                          up.x * forward.y - up.y * forward.x}; // up × forward
    // The head's rows are its forward, left and up axes in that frame.
    const double(&r)[3][3] = in.head.rotation;
    const qzvector3d headForward = VrEyeCombine(forward, r[0][0], left, r[0][1], up, r[0][2]);
    const qzvector3d headLeft = VrEyeCombine(forward, r[1][0], left, r[1][1], up, r[1][2]);
    const qzvector3d headUp = VrEyeCombine(forward, r[2][0], left, r[2][1], up, r[2][2]);
    qzvector3d position = in.position;
    if (!in.photo)
    {
        // The head moves along the axes of the unturned frame, so turning the head does not bend
        // its path.
        const qzvector3d moved =
            VrEyeCombine(forward, in.head.position[0], left, in.head.position[1], up, in.head.position[2]);
        position = qzvector3d{position.x + moved.x, position.y + moved.y, position.z + moved.z};
    }
    double window[4] = {};
    if (eye == 1 || eye == 2)
    {
        const int32_t index = eye - 1;
        std::copy(in.windows[index], in.windows[index] + 4, window);
        // The shift runs along the turned head's left axis, so the eyes roll with the head. Eye 1
        // with offset 0.032 and factor 1 lands 3.2 cm to the left.
        const double shift = EyeShiftFactor(in.size_factor, in.scale_factor) * in.eye_offsets[index];
        position = qzvector3d{position.x + headLeft.x * shift, position.y + headLeft.y * shift,
                              position.z + headLeft.z * shift};
    }
    else
    {
        window[0] = std::min(in.windows[0][0], in.windows[1][0]);
        window[1] = std::max(in.windows[0][1], in.windows[1][1]);
        window[2] = std::min(in.windows[0][2], in.windows[1][2]);
        window[3] = std::max(in.windows[0][3], in.windows[1][3]);
    }
    qzcamera camera;
    camera.CreateFromWindow(headForward, headUp, position, window[0], window[1], window[2], window[3], in.near_distance,
                            in.far_distance, false);
    return camera;
}

bool ReadBackend(rcsim_vrholder* vr, inputs& in)
{
    const auto* holder = dynamic_cast<qzsysvr_holder*>(vr);
    qzsysvr* system = holder != nullptr ? holder->GetSystem() : nullptr;
    qzsysvr_backend* backend = system != nullptr ? system->GetBackend() : nullptr;
    if (backend == nullptr)
    {
        return false;
    }
    backend->GetHeadPose(in.head);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        double(&window)[4] = in.windows[eye];
        backend->GetEyeWindow(eye, window[0], window[1], window[2], window[3]);
        qzsysvr_pose pose;
        backend->GetEyePose(eye, pose);
        // Indices 0 and 1 here are eyes 1 and 2 of BuildEyeCamera; of the eye's pose just the left
        // component is kept.
        in.eye_offsets[eye] = pose.position[1];
    }
    return true;
}

double ComputeEnlargement(double enlargement, double distance, double radius)
{
    if (!(enlargement > 0.01) || !(radius > 0.0) || !std::isfinite(distance))
    {
        return 1.0;
    }
    // With enlargement 1, distance 50 and radius 1, s is 2, t is 2.33 and the scale 1.81. At
    // distance 0 it is 0.89, and for a far model it nears 8.
    const double s = enlargement * distance * 0.04 / radius;
    const double t = s + 1.0 / (1.0 + s);
    return t / (1.0 + 0.125 * t);
}
} // namespace qzsim_vreyes
