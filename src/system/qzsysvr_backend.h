#pragma once
#include "system/qzsysvr_device.h"
#include "system/qzsysvr_eyetarget.h"
#include "system/qzsysvr_pose.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class qzcamera;
class qzrenderer_state;

using qzsysvr_eyetargetlist = std::vector<std::unique_ptr<qzsysvr_eyetarget>>;

// What the VR system needs of one headset runtime: start, eye targets, the frame protocol, poses in the system's
// frame (m; X forward, Y left, Z up) and hand controllers. Back ends register a factory and a presence test per
// kind (0 and 1, the command line's choice); the VR system owns the one it made. Render thread, except Start and
// the presence test (the thread that makes the front end).
class qzsysvr_backend
{
public:
    using factory = std::function<std::unique_ptr<qzsysvr_backend>()>;
    using detector = std::function<bool()>;

    virtual ~qzsysvr_backend() = default;

    virtual int32_t GetKind() const = 0;

    virtual bool HasFocusTargets() const { return false; }

    // The eye's view window at unit distance (tangents of the view angles).
    virtual void GetEyeWindow(int32_t eye, double& left, double& right, double& bottom, double& top) = 0;
    // The eye relative to the head.
    virtual void GetEyePose(int32_t eye, qzsysvr_pose& pose) = 0;
    // The head in tracking space, as of the last BeginFrame.
    virtual void GetHeadPose(qzsysvr_pose& pose) = 0;
    // True when the list holds a device afterwards.
    virtual bool UpdateDevices(std::vector<qzsysvr_device>& devices) = 0;
    virtual bool GetDevicePoses(std::vector<qzsysvr_pose>& poses) = 0;
    virtual void Recenter() = 0;
    virtual bool Start() = 0;

    // Appends the targets the runtime wants at this scale; the VR system makes their framebuffers.
    virtual bool CreateEyeTargets(qzrenderer_state* /*ctx*/, double /*scale*/, int32_t /*unused*/,
                                  qzsysvr_eyetargetlist& /*targets*/)
    {
        return true;
    }

    virtual void BeginFrame(double time, double frameTime) = 0;

    virtual bool TracksHead() const { return true; }

    virtual bool TracksOrientation() const { return true; }

    virtual void Vibrate(std::vector<qzsysvr_device>& devices) = 0;
    virtual void StopVibration() = 0;
    virtual void Submit(qzrenderer_state* ctx, qzsysvr_eyetargetlist& targets) = 0;
    virtual void EndFrame() = 0;

    virtual bool HasHands() const { return false; }

    virtual bool HasEyeTracking() const { return false; }

    virtual bool HasBodyTracking() const { return false; }

    // Anything the runtime draws into an eye besides the panel; true when it drew.
    virtual bool DrawEyeExtras(qzrenderer_state* /*ctx*/, const qzcamera& /*eye*/, int32_t /*id*/,
                               const double (&/*headPosition*/)[3], const double (&/*headRotation*/)[3][3])
    {
        return false;
    }

    // Registration per kind; a later registration of a kind replaces the earlier one, an empty factory removes it.
    static void Register(int32_t kind, factory create, detector present);
    // The registered back end of the kind, not started; null when none is registered.
    static std::unique_ptr<qzsysvr_backend> Create(int32_t kind);
    // Whether any registered back end finds a headset.
    static bool IsAnyHeadsetPresent();
};
