#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>
#include <memory>

// One eye's view as the runtime located it, in the runtime's axes (m; X right, Y up, Z backward): position,
// orientation as a quaternion (x, y, z, w) and the view's angles (rad; left and down negative).
struct qzplatform_xr_view
{
    double position[3] = {0.0, 0.0, 0.0};
    double orientation[4] = {0.0, 0.0, 0.0, 1.0};
    double angle_left = -0.785398;
    double angle_right = 0.785398;
    double angle_up = 0.785398;
    double angle_down = -0.785398;
};

// One hand's controller as the last action sync read it, in the runtime's axes.
struct qzplatform_xr_hand
{
    qzstring_u8 profile; // the bound interaction profile's path; empty while none is bound
    bool grip_valid = false;
    double position[3] = {0.0, 0.0, 0.0};
    double orientation[4] = {0.0, 0.0, 0.0, 1.0};
    double stick_x = 0.0; // −1..1, thumbstick or trackpad
    double stick_y = 0.0;
    double trigger = 0.0; // 0..1
    double squeeze = 0.0; // 0..1
    bool trigger_touched = false;
    bool thumb_touched = false; // thumbstick or thumb rest
    bool trackpad_touched = false;
    bool button_a = false; // A on the right hand, X on the left
    bool button_b = false; // B on the right hand, Y on the left
    bool menu = false;
    bool stick_click = false;
    bool squeeze_click = false;
};

// The Vulkan objects a session renders with (XR_KHR_vulkan_enable), as untyped handles: the renderer's instance,
// physical device, device and the graphics queue's family and index.
struct qzplatform_xr_vulkan
{
    void* instance = nullptr;
    void* physical_device = nullptr;
    void* device = nullptr;
    uint32_t queue_family = 0;
    uint32_t queue_index = 0;
};

// What the runtime asks of the program between frames.
enum class qzplatform_xr_event
{
    none,
    session_ready,    // begin the session
    session_stopping, // end the session
    exit_requested,   // the runtime is exiting or the instance is lost
    profile_changed,  // a hand's interaction profile came or went
    other,
};

// The headset runtime through OpenXR, in the program's types: the instance, the head-mounted system, a session on
// the calling thread's OpenGL context or on the renderer's Vulkan device with one swap chain of texture names or
// images per eye, the frame calls, the views, the hands' actions and haptics, and the Vulkan extension lists. Results
// are OpenXR's codes (0 success, negative failures). The loader is opened at run time; without it every call answers
// kRuntimeUnavailable. Made on the thread that starts VR, used on the render thread after.
class qzplatform_xr
{
public:
    static constexpr int32_t kSuccess = 0;
    static constexpr int32_t kEventUnavailable = 4;
    static constexpr int32_t kRuntimeFailure = -2;
    static constexpr int32_t kFunctionUnsupported = -7;
    static constexpr int32_t kSwapchainFormatUnsupported = -26;
    static constexpr int32_t kGraphicsDeviceInvalid = -38;
    static constexpr int32_t kRuntimeUnavailable = -51;

    virtual ~qzplatform_xr() = default;

    // The OpenXR name of a result ("XR_ERROR_RUNTIME_UNAVAILABLE"), or its number.
    virtual qzstring_u8 GetResultName(int32_t result) = 0;
    virtual int32_t CreateInstance(const char* applicationName) = 0;
    // The head-mounted system: its name and the recommended size of one eye's image (pixels).
    virtual int32_t GetSystem(qzstring_u8& name, uint32_t& width, uint32_t& height) = 0;
    virtual int32_t CreateSession() = 0;
    // Swap chains of the size, one a eye; textures receives each chain's texture names.
    virtual int32_t CreateSwapchains(uint32_t width, uint32_t height, qzlist<uint32_t> (&textures)[2]) = 0;
    // The session on Vulkan objects instead of the calling thread's OpenGL context. The runtime must name the same
    // physical device for the instance, else XR_ERROR_GRAPHICS_DEVICE_INVALID.
    virtual int32_t CreateVulkanSession(const qzplatform_xr_vulkan& binding) = 0;
    // Swap chains of a Vulkan session, one a eye; images receives each chain's VkImage handles. Every image can be
    // viewed as R8G8B8A8_UNORM: that format when offered, else R8G8B8A8_SRGB made with a mutable format (the eye
    // pictures are display-ready already and go in unconverted); neither offered gives
    // XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED.
    virtual int32_t CreateVulkanSwapchains(uint32_t width, uint32_t height, qzlist<uint64_t> (&images)[2]) = 0;
    virtual int32_t PollEvent(qzplatform_xr_event& event) = 0; // kEventUnavailable when none is left
    virtual int32_t BeginSession() = 0;
    virtual int32_t EndSession() = 0;
    virtual int32_t WaitFrame(int64_t& displayTime) = 0; // ns
    virtual int32_t BeginFrame() = 0;
    virtual int32_t LocateViews(int64_t displayTime, qzplatform_xr_view (&views)[2]) = 0;
    virtual int32_t AcquireImage(int32_t eye, uint32_t& index) = 0;
    virtual int32_t ReleaseImage(int32_t eye) = 0;
    // One projection layer of the views at the size; no layer when layer is false.
    virtual int32_t EndFrame(int64_t displayTime, const qzplatform_xr_view (&views)[2], uint32_t width, uint32_t height,
                             bool layer) = 0;
    virtual int32_t SyncHands(int64_t displayTime, qzplatform_xr_hand (&hands)[2]) = 0;
    virtual int32_t ApplyHaptics(int32_t hand, int64_t durationNs, float amplitude) = 0;
    virtual int32_t StopHaptics(int32_t hand) = 0;
    // The tracking space re-based on this position (runtime axes) turned by yaw about the vertical (rad).
    virtual int32_t Rebase(const double (&position)[3], double yaw) = 0;
    // XR_KHR_vulkan_enable's space-separated lists.
    virtual int32_t GetVulkanInstanceExtensions(qzstring_u8& names) = 0;
    virtual int32_t GetVulkanDeviceExtensions(qzstring_u8& names) = 0;

    // OpenXR through the loader library of that name (dlopen); a library that does not open gives an object
    // whose every call answers kRuntimeUnavailable.
    static std::unique_ptr<qzplatform_xr> OpenLoader(const char* libraryName);
};
