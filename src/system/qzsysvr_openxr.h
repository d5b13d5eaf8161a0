#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "platform/qzplatform_xr.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "system/qzsysvr_backend.h"
#include "xgl/shaders/screen/qzxglshader_screen_texture.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class qzrenderer;

// The VR back end on OpenXR, serving both back-end kinds: the runtime through the platform's interface, poses
// converted into the system frame (x = −z, y = −x, z = y of the runtime's axes), the eye targets copied into the
// runtime's swap-chain images (OpenGL: a blit; Vulkan: the session on the renderer's device and queue, each eye
// drawn onto its image with the screen-texture shader), and the two hand controllers. Start on the thread that
// makes the front end, the rest on the render thread.
class qzsysvr_openxr : public qzsysvr_backend
{
public:
    static constexpr const char* kLoaderLibrary = "libopenxr_loader.so.1";

    qzsysvr_openxr(int32_t kind, std::unique_ptr<qzplatform_xr> platform);
    ~qzsysvr_openxr() override;

    int32_t GetKind() const override { return m_Kind; }

    void GetEyeWindow(int32_t eye, double& left, double& right, double& bottom, double& top) override;
    void GetEyePose(int32_t eye, qzsysvr_pose& pose) override;
    void GetHeadPose(qzsysvr_pose& pose) override;
    bool UpdateDevices(std::vector<qzsysvr_device>& devices) override;
    bool GetDevicePoses(std::vector<qzsysvr_pose>& poses) override;
    void Recenter() override;
    bool Start() override;
    bool CreateEyeTargets(qzrenderer_state* ctx, double scale, int32_t unused, qzsysvr_eyetargetlist& targets) override;
    void BeginFrame(double time, double frameTime) override;
    void Vibrate(std::vector<qzsysvr_device>& devices) override;
    void StopVibration() override;
    void Submit(qzrenderer_state* ctx, qzsysvr_eyetargetlist& targets) override;
    void EndFrame() override;

    bool HasHands() const override { return true; }

    // The Vulkan renderer's start-up asks these; empty and silent before Start.
    qzlist<qzstring_u8> GetVulkanInstanceExtensions();
    qzlist<qzstring_u8> GetVulkanDeviceExtensions();
    // The same of the back end started last and still alive, for the renderer's VR extension source (a plain
    // function); names is left empty when there is none. Any thread.
    static void GetStartedVulkanInstanceExtensions(qzlist<qzstring_u8>& names);
    static void GetStartedVulkanDeviceExtensions(qzlist<qzstring_u8>& names);

    // Registers this back end on the loader of that name for kinds 0 and 1, with its presence test. A runtime that
    // is not installed is not looked for again: the menus ask at every visit.
    static void RegisterForBothKinds(const char* libraryName);
    // Whether the runtime behind the platform has a head-mounted system; logs why not. runtimeMissing (optional)
    // tells that no loader or no runtime answered.
    static bool DetectHeadset(qzplatform_xr& platform, bool* runtimeMissing = nullptr);

    // Runtime axes into the system frame; an orientation (x, y, z, w) becomes the rows forward, left, up. A
    // quaternion that is not finite or has no length gives the identity.
    static void MapPosition(const double (&runtime)[3], double (&system)[3]);
    static void MapOrientation(const double (&quaternion)[4], double (&rows)[3][3]);
    // A space ends a name (an empty one too); each name is logged after the title on one line.
    static void SplitExtensions(const char* title, const char* text, qzlist<qzstring_u8>& names);
    // A hand's controller state into its record; a = 40 × frame time, kept within 0..1.
    static void FillHand(int32_t hand, const qzplatform_xr_hand (&hands)[2], double frameTime, qzsysvr_device& record);
    // The haptic pulse for a vibration strength: (int)(v × 2500) µs above 0.01, else 0.
    static int32_t GetVibrationMicroseconds(double vibration);

    uint64_t GetFrameIndex() const { return m_FrameIndex; }

    // The record over swap-chain image index of the eye; null past the chain.
    const qzrenderer_framebuffer* GetImageRecord(int32_t eye, uint32_t index) const
    {
        const auto& chain = m_Images[eye == 0 ? 0 : 1];
        return index < chain.size() ? chain[index].get() : nullptr;
    }

private:
    // Vulkan: the session on the renderer's objects; the queue's mutex is kept for the runtime's calls.
    int32_t CreateVulkanSession(qzrenderer& renderer);
    // Vulkan: the copy's quad "rfb_vb" and shader.
    void CreateCopyResources(qzrenderer& renderer);
    void SubmitVulkan(qzrenderer& renderer, qzsysvr_eyetargetlist& targets);
    // The runtime may use the renderer's queue in these calls: under its mutex on Vulkan.
    std::unique_lock<std::mutex> LockQueue();
    void EndRuntimeFrame();
    void PollEvents();
    void UpdateHands(double frameTime);

    int32_t m_Kind = 0;
    std::unique_ptr<qzplatform_xr> m_Platform;
    bool m_Started = false;
    bool m_SessionRunning = false;
    bool m_FrameBegun = false;
    uint32_t m_RecommendedWidth = 0; // pixels
    uint32_t m_RecommendedHeight = 0;
    uint32_t m_TargetWidth = 0;
    uint32_t m_TargetHeight = 0;
    std::vector<std::unique_ptr<qzrenderer_framebuffer>> m_Images[2]; // over the swap chains' textures or images
    bool m_Vulkan = false;                                            // the session is on the Vulkan renderer
    std::mutex* m_QueueMutex = nullptr;                               // the renderer's, on Vulkan
    qzrenderer_commandbuffer m_CopyCommands{qzstring_u8::ConstructFromCString("cb_openxr_commit")};
    qzrenderer_mesh m_CopyMesh;
    qzxglshader_screen_texture m_CopyShader;
    int64_t m_DisplayTime = 0; // ns, of the frame begun
    uint64_t m_FrameIndex = 0;
    qzplatform_xr_view m_Views[2];
    qzsysvr_pose m_HeadPose;
    double m_EyeOffsets[2][3] = {{0.0, 0.032, 0.0}, {0.0, -0.032, 0.0}}; // m, in the head's frame
    double m_EyeWindows[2][4] = {{-1.0, 1.0, -1.0, 1.0}, {-1.0, 1.0, -1.0, 1.0}};
    qzplatform_xr_hand m_Hands[2];
    qzsysvr_device m_HandRecords[2];
    bool m_HandTracked[2] = {false, false};
    qzstring_u8 m_Profiles[2];
};
