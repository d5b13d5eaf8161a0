/*
 * Drives a headset through OpenXR by way of a qzplatform_xr, for OpenGL and Vulkan renderers.
 * Start finds the runtime and the headset, CreateEyeTargets opens the session and wraps the
 * runtime's swap-chain images, and from then on a frame runs from BeginFrame to Submit. BeginFrame
 * stores the display time, views, head pose and hand records in members, which the getters,
 * UpdateDevices and the end of the frame read back. m_Started, m_SessionRunning and m_FrameBegun
 * gate these steps. Poses are converted to the system's axes as they come in, and back again for
 * Recenter.
 */
#include "system/qzsysvr_openxr.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzxglvertexformat.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace
{
// Rows turned about the system X axis by angle: the axes of a controller held tilted.
void XrTurnAboutX(double (&rows)[3][3], double angle)
{
    // Each row is one axis of the controller, so its y and z components turn together while x
    // stays. With 0.25 rad the left axis (0, 1, 0) becomes about (0, 0.97, 0.25).
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (double(&row)[3] : rows)
    {
        // Both old values are read first, since row[1] is overwritten before row[2] is computed.
        const double y = row[1];
        const double z = row[2];
        row[1] = c * y - s * z;
        row[2] = s * y + c * z;
    }
}

// The full-target quad the eye pictures are drawn onto the headset's images with: x, y, u, v as a strip.
constexpr float kXrCopyQuad[16] = {-1.0f, 1.0f, 0.0f, 1.0f, -1.0f, -1.0f, 0.0f, 0.0f,
                                   1.0f,  1.0f, 1.0f, 1.0f, 1.0f,  -1.0f, 1.0f, 0.0f};

// The back end whose Start succeeded last, while it lives; the renderer's start-up asks it for extensions.
std::mutex g_XrStartedMutex;
qzsysvr_openxr* g_XrStarted = nullptr;

// One NaN or infinity among the first count values rejects the whole group; the callers then
// replace or skip it as a unit.
bool XrIsFinite(const double* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (!std::isfinite(values[i]))
        {
            return false;
        }
    }
    return true;
}

} // namespace

qzsysvr_openxr::qzsysvr_openxr(int32_t kind, std::unique_ptr<qzplatform_xr> platform)
    : m_Kind(kind)
    , m_Platform(std::move(platform))
{
    for (int32_t hand = 0; hand < 2; ++hand)
    {
        // Ids and hand flags match what FillHand writes, so UpdateDevices can look a hand up by id
        // even before its first sample. The thumb starts fully down and eases from there.
        m_HandRecords[hand].id = 1000u + uint32_t(hand);
        m_HandRecords[hand].left_hand = hand == 0 ? 1 : 0;
        m_HandRecords[hand].thumb_down = 1.0;
    }
}

// The shared pointer is cleared under its mutex before anything is torn down, so an extension
// query on another thread either finishes first or finds null.
qzsysvr_openxr::~qzsysvr_openxr()
{
    {
        std::lock_guard lock(g_XrStartedMutex);
        // Another back end may have started since; its entry has to stay.
        if (g_XrStarted == this)
        {
            g_XrStarted = nullptr;
        }
    }
    if (m_SessionRunning && m_Platform != nullptr)
    {
        m_Platform->EndSession();
    }
}

// The runtime has x to the right, y up and z backwards, so forward is its −z and left its −x: (1,
// 2, −3) becomes (3, −1, 2). The two arrays must be distinct, because system[0] is written before
// runtime[0] is read.
void qzsysvr_openxr::MapPosition(const double (&runtime)[3], double (&system)[3])
{
    system[0] = -runtime[2];
    system[1] = -runtime[0];
    system[2] = runtime[1];
}

// Takes a quaternion as x, y, z, w and gives the object's forward, left and up axes as rows 0, 1
// and 2 in system axes. No rotation gives the identity matrix: forward is then the runtime's (0,
// 0, −1), which maps to (1, 0, 0).
void qzsysvr_openxr::MapOrientation(const double (&quaternion)[4], double (&rows)[3][3])
{
    double x = quaternion[0];
    double y = quaternion[1];
    double z = quaternion[2];
    double w = quaternion[3];
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    // The matrix below holds for unit quaternions. One of zero or non-finite length counts as no
    // rotation, since dividing by that length would spread NaN through all three axes.
    if (!std::isfinite(length) || length < 1e-12)
    {
        x = y = z = 0.0;
        w = 1.0;
    }
    else
    {
        x /= length;
        y /= length;
        z /= length;
        w /= length;
    }
    // The runtime's rotation matrix; its columns are the object's x, y and z axes.
    const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    // Forward is the runtime's −z axis, left its −x axis, up its y axis; each mapped like a position.
    const double forward[3] = {-m[0][2], -m[1][2], -m[2][2]};
    const double left[3] = {-m[0][0], -m[1][0], -m[2][0]};
    const double up[3] = {m[0][1], m[1][1], m[2][1]};
    MapPosition(forward, rows[0]);
    MapPosition(left, rows[1]);
    MapPosition(up, rows[2]);
}

// Cuts the space-separated list OpenXR returns into one string per extension and logs each.
// Earlier contents of names are dropped, a null or empty text leaves it empty, and the last name
// needs no space after it.
void qzsysvr_openxr::SplitExtensions(const char* title, const char* text, qzlist<qzstring_u8>& names)
{
    names.Clear();
    qzsysdebug::Debug(false, "qzsysvr_openxr", "%s", title);
    std::string current;
    const auto append = [&names, &current]()
    {
        names.PushBack(qzstring_u8::ConstructFromCString(current.c_str()));
        qzsysdebug::Debug(false, "qzsysvr_openxr", "  '%s'", current.c_str());
        current.clear();
    };
    for (const char* c = text; c != nullptr && *c != 0; ++c)
    {
        if (*c == ' ')
        {
            append();
        }
        else
        {
            current.push_back(*c);
        }
    }
    if (!current.empty())
    {
        append();
    }
    qzsysdebug::Debug(false, "qzsysvr_openxr", "\n");
}

// Strength sets the length of the pulse: 0.5 gives 1250 µs and 1.0 gives 2500 µs. From 0.01 down
// the result is 0, which Vibrate takes as nothing to send.
int32_t qzsysvr_openxr::GetVibrationMicroseconds(double vibration)
{
    return vibration > 0.01 ? static_cast<int32_t>(vibration * 2500.0) : 0;
}

// Rewrites one hand's record from the runtime's input. It needs the same record each frame,
// because index_curl and thumb_down ease on from their last values. The previous-sample and travel
// fields are left alone; qzsysvr_device::Update fills those in the device list. Both hands are
// passed in because their face buttons reach both records.
void qzsysvr_openxr::FillHand(int32_t hand, const qzplatform_xr_hand (&hands)[2], double frameTime,
                              qzsysvr_device& record)
{
    const qzplatform_xr_hand& in = hands[hand];
    const bool left = hand == 0;
    record.id = 1000u + uint32_t(hand);
    record.left_hand = left ? 1 : 0;
    double position[3];
    MapPosition(in.position, position);
    if (!XrIsFinite(position, 3))
    {
        position[0] = position[1] = position[2] = 0.0;
    }
    MapOrientation(in.orientation, record.pose.rotation);
    // Tilted after the mapping, so the turn is about the system's X axis, with opposite signs to
    // mirror the hands. The offsets below use the turned rows and so follow the tilt.
    XrTurnAboutX(record.pose.rotation, left ? 0.25 : -0.25);
    const double side = left ? 0.04 : -0.04;
    const double(&r)[3][3] = record.pose.rotation;
    for (int32_t k = 0; k < 3; ++k)
    {
        // Shifts the grip point along the controller's own axes: 4 cm outwards, 2 cm back and 4 cm
        // down. A left hand at the origin with its axes along the system's would land at (−0.02,
        // 0.04, −0.04).
        record.pose.position[k] = position[k] + side * r[1][k] - 0.02 * r[0][k] - 0.04 * r[2][k];
    }
    record.stick_x = std::isfinite(in.stick_x) ? in.stick_x : 0.0;
    record.stick_y = std::isfinite(in.stick_y) ? in.stick_y : 0.0;
    record.grip = std::isfinite(in.squeeze) ? in.squeeze : 0.0;
    record.trigger = std::isfinite(in.trigger) ? in.trigger : 0.0;
    // Unclamped, a long frame would overshoot the fingers' values and, above 0.05 s, let them grow without bound.
    const double a = std::clamp(40.0 * (std::isfinite(frameTime) ? frameTime : 0.0), 0.0, 1.0);
    const bool pointing = !in.trigger_touched;
    const bool thumbUp = !in.thumb_touched;
    // Eases towards 1 while the trigger is touched and towards 0 otherwise. At 0.0125 s per frame
    // a is 0.5, so a curl of 0 goes to 0.5, 0.75 and 0.875; from 0.025 s on a is 1 and the value
    // reaches its goal at once.
    record.index_curl = a * (pointing ? 0.0 : 1.0) + (1.0 - a) * record.index_curl;
    record.thumb_down = (1.0 - a) * record.thumb_down + (thumbUp ? 0.0 : a);

    // The face buttons of both controllers reach both records, as one input state would give them.
    uint32_t buttons = 0;
    buttons |= hands[1].button_a ? qzsysvr_device::kButtonA : 0u;
    buttons |= hands[1].button_b ? qzsysvr_device::kButtonB : 0u;
    buttons |= hands[0].button_a ? qzsysvr_device::kMenu : 0u; // X
    buttons |= hands[0].button_b ? qzsysvr_device::kButtonY : 0u;
    buttons |= hands[0].stick_click ? qzsysvr_device::kStickClickLeft : 0u;
    buttons |= hands[1].stick_click ? qzsysvr_device::kStickClickRight : 0u;
    // Shares its bit with the left controller's X above, but reaches the left record alone.
    if (left && in.menu)
    {
        buttons |= qzsysvr_device::kMenu;
    }
    if (in.squeeze_click)
    {
        buttons |= left ? qzsysvr_device::kGripLeft : qzsysvr_device::kGripRight;
    }
    if (in.trackpad_touched)
    {
        buttons |= qzsysvr_device::kTouchpadTouched;
    }
    // Turns stick deflection into button bits. Exactly 0.8 sets none, and as x and y are tested
    // apart, a diagonal push can set two.
    if (record.stick_x < -0.8)
    {
        buttons |= qzsysvr_device::kStickLeft;
    }
    else if (record.stick_x > 0.8)
    {
        buttons |= qzsysvr_device::kStickRight;
    }
    if (record.stick_y < -0.8)
    {
        buttons |= qzsysvr_device::kStickDown;
    }
    else if (record.stick_y > 0.8)
    {
        buttons |= qzsysvr_device::kStickUp;
    }
    // The trigger's bit is derived from its analogue value, past half way, whereas the grip's
    // comes from the runtime's own click.
    if (record.trigger > 0.5)
    {
        buttons |= left ? qzsysvr_device::kTriggerLeft : qzsysvr_device::kTriggerRight;
    }
    record.buttons = buttons;
}

// Creates an instance and asks for a headset without opening a session. runtimeMissing, when
// given, is written on every outcome and is true just when no runtime is available; an absent
// headset or another failure leaves it false, so a later query can try again.
bool qzsysvr_openxr::DetectHeadset(qzplatform_xr& platform, bool* runtimeMissing)
{
    const int32_t created = platform.CreateInstance("rcsim");
    if (runtimeMissing != nullptr)
    {
        *runtimeMissing = created == qzplatform_xr::kRuntimeUnavailable;
    }
    if (created == qzplatform_xr::kRuntimeUnavailable)
    {
        qzsysdebug::Debug(false, "qzsysvr_openxr", "vr runtime not installed.\n");
        return false;
    }
    if (created != qzplatform_xr::kSuccess)
    {
        qzsysdebug::Debug(true, "qzsysvr_openxr", "unable to init VR runtime: %s\n", platform.GetResultName(created));
        return false;
    }
    qzstring_u8 name;
    uint32_t width = 0;
    uint32_t height = 0;
    const int32_t found = platform.GetSystem(name, width, height);
    if (found != qzplatform_xr::kSuccess)
    {
        qzsysdebug::Debug(false, "qzsysvr_openxr", "no headset: %s\n", platform.GetResultName(found));
        return false;
    }
    return true;
}

void qzsysvr_openxr::RegisterForBothKinds(const char* libraryName)
{
    const std::string library(libraryName);
    // Shared, because IsAnyHeadsetPresent calls a copy of the detector and a flag held by value
    // would be lost with that copy. Once the runtime was found missing, later queries answer false
    // without opening the loader; an absent headset is looked for each time.
    auto missing = std::make_shared<std::atomic<bool>>(false);
    qzsysvr_backend::Register(
        0, [library]() { return std::make_unique<qzsysvr_openxr>(0, qzplatform_xr::OpenLoader(library.c_str())); },
        [library, missing]()
        {
            if (missing->load())
            {
                return false;
            }
            // Each query opens a platform of its own and drops it on return, apart from the one a
            // started back end holds.
            const std::unique_ptr<qzplatform_xr> platform = qzplatform_xr::OpenLoader(library.c_str());
            bool runtimeMissing = false;
            const bool present = DetectHeadset(*platform, &runtimeMissing);
            missing->store(runtimeMissing);
            return present;
        });
    // The same runtime behind both kinds: asking once is enough, and kind 1's fallback finds kind 0's.
    qzsysvr_backend::Register(
        1, [library]() { return std::make_unique<qzsysvr_openxr>(1, qzplatform_xr::OpenLoader(library.c_str())); },
        nullptr);
}

// Finds the runtime and headset and reads the recommended eye size. The session waits for
// CreateEyeTargets, since it needs the renderer's graphics device; in between, the renderer can
// ask for the Vulkan extensions the headset requires.
bool qzsysvr_openxr::Start()
{
    qzsysdebug::Debug(false, "qzsysvr_openxr", "trying to initialize OpenXR...\n");
    // Cleared first, so a failed restart leaves the back end inactive, and set again once all
    // checks have passed. A true m_Started therefore implies a non-null m_Platform, which the
    // other methods rely on.
    m_Started = false;
    if (m_Platform == nullptr)
    {
        qzsysdebug::Debug(false, "qzsysvr_openxr", "vr runtime not installed.\n");
        return false;
    }
    const int32_t created = m_Platform->CreateInstance("rcsim");
    if (created == qzplatform_xr::kRuntimeUnavailable)
    {
        qzsysdebug::Debug(false, "qzsysvr_openxr", "vr runtime not installed.\n");
        return false;
    }
    qzstring_u8 name;
    // A failed CreateInstance carries its result through, so one branch reports both failures.
    const int32_t found = created == qzplatform_xr::kSuccess
                              ? m_Platform->GetSystem(name, m_RecommendedWidth, m_RecommendedHeight)
                              : created;
    if (found != qzplatform_xr::kSuccess)
    {
        qzsysdebug::Debug(true, "qzsysvr_openxr", "unable to init VR runtime: %s\n", m_Platform->GetResultName(found));
        return false;
    }
    qzsysdebug::Debug(false, "qzsysvr_openxr", "openxr:  name='%s'  serial='%s'  recommendedrendertargetsize=%ux%u\n",
                      name, "", m_RecommendedWidth, m_RecommendedHeight);
    m_Started = true;
    std::lock_guard lock(g_XrStartedMutex);
    g_XrStarted = this;
    return true;
}

// The order is fixed: the session needs the renderer's device, the swap chains need the session
// and the framebuffers need the swap chains' images. A failed step returns false, except that a
// single unusable image is logged and passed over.
bool qzsysvr_openxr::CreateEyeTargets(qzrenderer_state* /*ctx*/, double scale, int32_t /*unused*/,
                                      qzsysvr_eyetargetlist& targets)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (!m_Started || renderer == nullptr)
    {
        return false;
    }
    m_Vulkan = renderer->GetKind() == qzrenderer::kind::vulkan;
    const int32_t session = m_Vulkan ? CreateVulkanSession(*renderer) : m_Platform->CreateSession();
    if (session != qzplatform_xr::kSuccess)
    {
        qzsysdebug::Debug(true, "qzsysvr_openxr", "(xrCreateSession failed:  res=%s)\n",
                          m_Platform->GetResultName(session));
        return false;
    }
    // Fractions are cut off: 2001 pixels at scale 0.5 give 1000. The eye targets and the swap
    // chains are both asked for at this size.
    m_TargetWidth = static_cast<uint32_t>(static_cast<double>(m_RecommendedWidth) * scale);
    m_TargetHeight = static_cast<uint32_t>(static_cast<double>(m_RecommendedHeight) * scale);
    // Earlier targets are dropped. The position in the list is the eye, 0 left and 1 right, and
    // Submit uses it to pick the runtime's swap chain too.
    targets.clear();
    targets.push_back(std::make_unique<qzsysvr_eyetarget>(0, int32_t(m_TargetWidth), int32_t(m_TargetHeight)));
    targets.push_back(std::make_unique<qzsysvr_eyetarget>(1, int32_t(m_TargetWidth), int32_t(m_TargetHeight)));
    // Texture names on OpenGL, VkImage handles on Vulkan: either is what the renderer wraps in a record.
    qzlist<uint64_t> textures[2];
    int32_t chains = qzplatform_xr::kSuccess;
    if (m_Vulkan)
    {
        chains = m_Platform->CreateVulkanSwapchains(m_TargetWidth, m_TargetHeight, textures);
    }
    else
    {
        // OpenGL names have 32 bits; widening them lets both renderers share the wrapping loop
        // below.
        qzlist<uint32_t> names[2];
        chains = m_Platform->CreateSwapchains(m_TargetWidth, m_TargetHeight, names);
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            for (const uint32_t name : names[eye])
            {
                textures[eye].PushBack(name);
            }
        }
    }
    if (chains != qzplatform_xr::kSuccess)
    {
        qzsysdebug::Debug(true, "qzsysvr_openxr", "(xrCreateSwapchain failed:  res=%s)\n",
                          m_Platform->GetResultName(chains));
        return false;
    }
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        m_Images[eye].clear();
        // With no images, no index from AcquireImage could be valid in Submit, so set-up stops
        // here.
        if (textures[eye].GetCount() == 0)
        {
            qzsysdebug::Debug(true, "qzsysvr_openxr", "(swap chain of eye %u has no images)\n", uint32_t(eye));
            return false;
        }
        for (const uint64_t texture : textures[eye])
        {
            auto image = std::make_unique<qzrenderer_framebuffer>();
            image->name = qzstring_u8::ConstructFromCString(eye == 0 ? "vr_swapchain_left" : "vr_swapchain_right");
            if (!renderer->gl_FramebufferCreateForOutsideTexture(*image, texture, int32_t(m_TargetWidth),
                                                                 int32_t(m_TargetHeight)))
            {
                qzsysdebug::Debug(true, "qzsysvr_openxr", "(swap-chain image %u of eye %u not usable)\n",
                                  uint32_t(m_Images[eye].size()), uint32_t(eye));
            }
            // Added even if it could not be wrapped, because the position in m_Images has to equal
            // the index AcquireImage returns. Submit checks GetObject before it draws.
            m_Images[eye].push_back(std::move(image));
        }
    }
    renderer->gl_ResetBindings();
    // Vulkan copies the eye pictures with a textured quad, which needs a mesh and a shader; OpenGL
    // blits them.
    if (m_Vulkan)
    {
        CreateCopyResources(*renderer);
    }
    return true;
}

// The runtime has to work on the very device and queue the renderer uses, so the renderer's
// handles are passed on. Without them the error code makes the caller fail as it would for a
// refused session.
int32_t qzsysvr_openxr::CreateVulkanSession(qzrenderer& renderer)
{
    qzrenderer_vulkanbinding objects;
    if (!renderer.GetVulkanBinding(objects))
    {
        qzsysdebug::Debug(true, "qzsysvr_openxr", "(no Vulkan device to bind the headset to)\n");
        return qzplatform_xr::kGraphicsDeviceInvalid;
    }
    // Kept for LockQueue: runtime and renderer share one queue, and Vulkan requires the
    // application to synchronise access to it.
    m_QueueMutex = objects.queue_mutex;
    qzplatform_xr_vulkan binding;
    binding.instance = objects.instance;
    binding.physical_device = objects.physical_device;
    binding.device = objects.device;
    binding.queue_family = objects.queue_family;
    binding.queue_index = objects.queue_index;
    return m_Platform->CreateVulkanSession(binding);
}

void qzsysvr_openxr::CreateCopyResources(qzrenderer& renderer)
{
    qzxglvertexformat format;
    // Matches the layout of kXrCopyQuad, where each of the four vertices holds four floats, x, y,
    // u and v.
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2); // position
    format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 2); // texture coordinates
    format.Finish();
    // A runtime's Vulkan images start at the top, as the window's do: v runs downwards, as on the window's quad.
    float quad[16];
    std::memcpy(quad, kXrCopyQuad, sizeof(quad));
    if (renderer.gl_HasTopLeftOrigin())
    {
        for (int32_t vertex = 0; vertex < 4; ++vertex)
        {
            // Entry 3 of a vertex is its v, so the top edge goes from 1 to 0 and the bottom edge
            // from 0 to 1.
            quad[vertex * 4 + 3] = 1.0f - quad[vertex * 4 + 3];
        }
    }
    qzlist<uint8_t> bytes;
    bytes.Resize(sizeof(quad));
    std::memcpy(bytes.begin(), quad, sizeof(quad));
    renderer.gl_MeshCreateNonIndexed(renderer.GetSharedObject(), qzstring_u8::ConstructFromCString("rfb_vb"),
                                     m_CopyMesh, bytes, format, 2);
    // A negative id marks a program not yet loaded. Making the targets again thus keeps the shader
    // and rebuilds just the mesh.
    if (m_CopyShader.GetProgram().GetId() < 0)
    {
        m_CopyShader.Load();
    }
}

// Holds the shared queue for as long as the caller keeps the result, so store it in a named
// variable; a temporary would unlock at the end of its statement. On OpenGL, or without a mutex,
// the lock comes back empty. The mutex is not recursive, so a thread must not ask twice.
std::unique_lock<std::mutex> qzsysvr_openxr::LockQueue()
{
    return m_Vulkan && m_QueueMutex != nullptr ? std::unique_lock<std::mutex>(*m_QueueMutex)
                                               : std::unique_lock<std::mutex>();
}

// Follows the session's state, which the runtime announces through events: frames run once it
// reports ready and BeginSession succeeds, and cease when it reports stopping or exit. A result
// other than success ends the loop, and events beyond the 64th wait for the next frame.
void qzsysvr_openxr::PollEvents()
{
    // Bounded, so a runtime that never runs dry cannot hold the frame.
    for (int32_t polled = 0; polled < 64; ++polled)
    {
        qzplatform_xr_event event = qzplatform_xr_event::none;
        const int32_t result = m_Platform->PollEvent(event);
        if (result != qzplatform_xr::kSuccess)
        {
            return;
        }
        switch (event)
        {
        case qzplatform_xr_event::session_ready:
            if (m_Platform->BeginSession() == qzplatform_xr::kSuccess)
            {
                m_SessionRunning = true;
                qzsysdebug::Debug(false, "qzsysvr_openxr", "session running\n");
            }
            break;
        case qzplatform_xr_event::session_stopping:
            qzsysdebug::Debug(false, "qzsysvr_openxr", "runtime stops the session\n");
            m_Platform->EndSession();
            m_SessionRunning = false;
            break;
        case qzplatform_xr_event::exit_requested:
            qzsysdebug::Debug(false, "qzsysvr_openxr", "runtime asks to exit: session ended\n");
            // A stopping event may have ended the session already, and it must not be ended twice.
            if (m_SessionRunning)
            {
                m_Platform->EndSession();
            }
            m_SessionRunning = false;
            break;
        default:
            break; // the hands' profiles are read at every sync; other events carry nothing for us
        }
    }
}

// Needs the display time from WaitFrame, for which the hand poses are asked. A non-empty profile
// means a controller is attached. If its grip pose is lost for a while, it keeps its last record
// and stays tracked; a detach clears the flag, upon which UpdateDevices drops the device.
void qzsysvr_openxr::UpdateHands(double frameTime)
{
    if (m_Platform->SyncHands(m_DisplayTime, m_Hands) != qzplatform_xr::kSuccess)
    {
        return; // the hands keep their records and tracked flags
    }
    for (int32_t hand = 0; hand < 2; ++hand)
    {
        const qzstring_u8& profile = m_Hands[hand].profile;
        // Compared with the last sync, so attaching and detaching are handled once per change and
        // not every frame.
        if (!(profile == m_Profiles[hand]))
        {
            if (profile.GetLength() > 0)
            {
                qzsysdebug::Debug(false, "qzsysvr_openxr", "device %u attached.  name='%s'  sname='%s'\n",
                                  1000u + uint32_t(hand), profile, hand == 0 ? "/user/hand/left" : "/user/hand/right");
            }
            else
            {
                qzsysdebug::Debug(false, "qzsysvr_openxr", "device %u detached\n", 1000u + uint32_t(hand));
                m_HandTracked[hand] = false;
            }
            m_Profiles[hand] = profile;
        }
        if (profile.GetLength() > 0 && m_Hands[hand].grip_valid)
        {
            FillHand(hand, m_Hands, frameTime, m_HandRecords[hand]);
            m_HandTracked[hand] = true;
        }
    }
}

// Events come first, as they decide whether a session runs. Then it waits for the display time,
// opens the frame and reads views and hands for that one time. The early returns leave the last
// head pose and hand records in place.
void qzsysvr_openxr::BeginFrame(double /*time*/, double frameTime)
{
    if (!m_Started)
    {
        return;
    }
    PollEvents();
    if (!m_SessionRunning)
    {
        return;
    }
    // Blocks until the runtime wants the next frame, so it is called without the queue lock, which
    // would stall other users of the queue meanwhile.
    int32_t result = m_Platform->WaitFrame(m_DisplayTime);
    if (result != qzplatform_xr::kSuccess)
    {
        qzsysdebug::Debug(true, "qzsysvr_openxr", "(xrWaitFrame failed.  res=%s)\n", m_Platform->GetResultName(result));
        return;
    }
    {
        const std::unique_lock<std::mutex> queue = LockQueue();
        result = m_Platform->BeginFrame();
    }
    // OpenXR's errors are negative. A positive code, such as the one for a discarded earlier
    // frame, still opens a new frame; that can happen after a Submit that left its frame begun.
    if (result < 0)
    {
        qzsysdebug::Debug(true, "qzsysvr_openxr", "(xrBeginFrame failed.  res=%s)\n",
                          m_Platform->GetResultName(result));
        return;
    }
    m_FrameBegun = true;
    result = m_Platform->LocateViews(m_DisplayTime, m_Views);
    // Without new views the last head pose, eye offsets and eye windows stay in use, and the hands
    // are still read.
    if (result != qzplatform_xr::kSuccess)
    {
        qzsysdebug::Debug(true, "qzsysvr_openxr", "(xrLocateViews failed.  res=%s)\n",
                          m_Platform->GetResultName(result));
    }
    else
    {
        double eyes[2][3];
        double left[3][3];
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            MapPosition(m_Views[eye].position, eyes[eye]);
            // A bad position puts the eye 32 mm to its own side of the tracking origin, 64 mm
            // between the two.
            if (!XrIsFinite(eyes[eye], 3))
            {
                eyes[eye][0] = 0.0;
                eyes[eye][1] = eye == 0 ? 0.032 : -0.032;
                eyes[eye][2] = 0.0;
            }
            const qzplatform_xr_view& view = m_Views[eye];
            const double angles[4] = {view.angle_left, view.angle_right, view.angle_down, view.angle_up};
            if (XrIsFinite(angles, 4))
            {
                for (int32_t k = 0; k < 4; ++k)
                {
                    // The tangent turns a view angle into an extent at unit distance: 45° gives 1,
                    // and negative angles give negative edges. A single bad angle keeps the eye's
                    // whole previous window. GetEyeWindow relies on this order of left, right,
                    // bottom, top.
                    m_EyeWindows[eye][k] = std::tan(angles[k]);
                }
            }
        }
        // The head takes the left view's orientation and the midpoint of both eyes. The right
        // view's orientation is not used, and GetEyePose reports a position alone.
        MapOrientation(m_Views[0].orientation, left);
        for (int32_t k = 0; k < 3; ++k)
        {
            m_HeadPose.position[k] = 0.5 * (eyes[0][k] + eyes[1][k]);
            for (int32_t j = 0; j < 3; ++j)
            {
                m_HeadPose.rotation[k][j] = left[k][j];
            }
        }
        // Each eye relative to the head, in the head's own axes.
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            for (int32_t axis = 0; axis < 3; ++axis)
            {
                double sum = 0.0;
                for (int32_t k = 0; k < 3; ++k)
                {
                    // The rows are the head's axes, so each dot product is the distance along one
                    // of them. For eyes 64 mm apart along its left axis, the left one comes out at
                    // (0, 0.032, 0) whichever way the head faces.
                    sum += m_HeadPose.rotation[axis][k] * (eyes[eye][k] - m_HeadPose.position[k]);
                }
                m_EyeOffsets[eye][axis] = sum;
            }
        }
    }
    UpdateHands(frameTime);
}

// Ids other than 0 count as the right eye, which keeps the index within the two entries;
// GetEyePose does the same.
void qzsysvr_openxr::GetEyeWindow(int32_t eye, double& left, double& right, double& bottom, double& top)
{
    const double(&window)[4] = m_EyeWindows[eye == 0 ? 0 : 1];
    left = window[0];
    right = window[1];
    bottom = window[2];
    top = window[3];
}

void qzsysvr_openxr::GetEyePose(int32_t eye, qzsysvr_pose& pose)
{
    pose = qzsysvr_pose();
    const double(&offset)[3] = m_EyeOffsets[eye == 0 ? 0 : 1];
    pose.position[0] = offset[0];
    pose.position[1] = offset[1];
    pose.position[2] = offset[2];
}

void qzsysvr_openxr::GetHeadPose(qzsysvr_pose& pose)
{
    pose = m_HeadPose;
}

// Carries the hand records into the caller's list, matched by id. A known device goes through
// Update, which keeps its vibration and stick travel; a new one is a plain copy whose previous
// sample still has its defaults. The search runs anew for each hand, because adding or erasing
// invalidates iterators. Devices with other ids stay and count towards the result.
bool qzsysvr_openxr::UpdateDevices(std::vector<qzsysvr_device>& devices)
{
    for (int32_t hand = 0; hand < 2; ++hand)
    {
        const qzsysvr_device& sample = m_HandRecords[hand];
        const auto found = std::find_if(devices.begin(), devices.end(),
                                        [&sample](const qzsysvr_device& record) { return record.id == sample.id; });
        if (m_HandTracked[hand])
        {
            if (found != devices.end())
            {
                found->Update(sample);
            }
            else
            {
                devices.push_back(sample);
            }
        }
        else if (found != devices.end())
        {
            devices.erase(found);
        }
    }
    return !devices.empty();
}

// Hand poses travel inside the device records of UpdateDevices, so this list is emptied and
// reported as not filled.
bool qzsysvr_openxr::GetDevicePoses(std::vector<qzsysvr_pose>& poses)
{
    poses.clear();
    return false;
}

void qzsysvr_openxr::Recenter()
{
    if (!m_Started)
    {
        return;
    }
    // Back into the runtime's axes: x = −y, y = z, z = −x of the system's.
    const double position[3] = {-m_HeadPose.position[1], m_HeadPose.position[2], -m_HeadPose.position[0]};
    // The angle of the head's forward axis in the horizontal plane, from X towards Y: facing left,
    // with forward at (0, 1, 0), gives π/2. Tilting the head up or down, short of vertical, does
    // not change it.
    const double heading = std::atan2(m_HeadPose.rotation[0][1], m_HeadPose.rotation[0][0]);
    m_Platform->Rebase(position, heading);
}

void qzsysvr_openxr::Vibrate(std::vector<qzsysvr_device>& devices)
{
    for (const qzsysvr_device& record : devices)
    {
        // The list may hold other devices; ids 1000 and 1001 are the ones that turn into hands 0
        // and 1.
        if (record.id != 1000u && record.id != 1001u)
        {
            continue;
        }
        const int32_t microseconds = GetVibrationMicroseconds(record.vibration);
        if (microseconds > 0)
        {
            // The duration goes out in nanoseconds, 1,250,000 for strength 0.5. Such pulses last
            // 2.5 ms at strength 1, so a lasting rumble takes repeated calls.
            m_Platform->ApplyHaptics(int32_t(record.id - 1000u), int64_t(microseconds) * 1000,
                                     static_cast<float>(record.vibration));
        }
    }
}

void qzsysvr_openxr::StopVibration()
{
    if (m_Started)
    {
        m_Platform->StopHaptics(0);
        m_Platform->StopHaptics(1);
    }
}

// Copies the eye pictures onto the runtime's images and ends the frame that BeginFrame opened.
// With no open frame it does nothing, so a second call after a completed one has no effect.
void qzsysvr_openxr::Submit(qzrenderer_state* ctx, qzsysvr_eyetargetlist& targets)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (!m_FrameBegun || renderer == nullptr)
    {
        return;
    }
    if (m_Vulkan)
    {
        SubmitVulkan(*renderer, targets);
        return;
    }
    qzrenderer_state* copy = renderer->gl_CommandBufferBegin(renderer->GetSharedObject(), nullptr, true);
    (void)ctx;
    for (size_t i = 0; i < targets.size() && i < 2; ++i)
    {
        uint32_t index = 0;
        const int32_t acquired = m_Platform->AcquireImage(int32_t(i), index);
        if (acquired != qzplatform_xr::kSuccess || index >= m_Images[i].size())
        {
            qzsysdebug::Debug(true, "qzsysvr_openxr", "(xrAcquireSwapchainImage failed.  res=%s  eyei=%u)\n",
                              m_Platform->GetResultName(acquired), uint32_t(i));
            // The copy's command buffer is closed even so; the frame stays begun for the next Submit.
            renderer->gl_CommandBufferEnd(copy, 0);
            return;
        }
        qzrenderer_framebuffer& image = *m_Images[i][index];
        qzrenderer_framebuffer& source = targets[i]->framebuffer;
        // If either side has no renderer object the copy is left out, but the acquired image is
        // still released below.
        if (image.GetObject() != nullptr && source.GetObject() != nullptr)
        {
            const int32_t from[4] = {0, 0, int32_t(source.width), int32_t(source.height)};
            const int32_t to[4] = {0, 0, int32_t(image.width), int32_t(image.height)};
            renderer->gl_FramebufferBlit(source, -1, image, -1, from, to, false);
        }
        const int32_t released = m_Platform->ReleaseImage(int32_t(i));
        if (released != qzplatform_xr::kSuccess)
        {
            qzsysdebug::Debug(true, "qzsysvr_openxr", "(xrReleaseSwapchainImage failed:  res=%s  eyei=%u)\n",
                              m_Platform->GetResultName(released), uint32_t(i));
        }
    }
    renderer->gl_CommandBufferEnd(copy, 0);
    renderer->gl_CommandBuffersSubmit();
    EndRuntimeFrame();
    renderer->gl_ResetBindings();
}

// Works in three steps: acquire each eye's image and record its copy, submit the commands, then
// release the images. Each queue lock spans a single runtime call and is gone before the renderer
// submits.
void qzsysvr_openxr::SubmitVulkan(qzrenderer& renderer, qzsysvr_eyetargetlist& targets)
{
    qzrenderer_state* copy = renderer.gl_CommandBufferBegin(renderer.GetSharedObject(), &m_CopyCommands, false);
    const size_t eyes = std::min<size_t>(targets.size(), 2);
    size_t acquiredEyes = 0;
    bool acquiredAll = true;
    for (size_t i = 0; i < eyes; ++i)
    {
        uint32_t index = 0;
        int32_t acquired = qzplatform_xr::kSuccess;
        {
            const std::unique_lock<std::mutex> queue = LockQueue();
            acquired = m_Platform->AcquireImage(int32_t(i), index);
        }
        // Eyes are acquired in order and the loop stops at the first failure, so this count also
        // bounds the release loop. Counting before the index check gives back an image with an
        // unusable index too. If eye 1 cannot be acquired, the count is 1: eye 0 is released and
        // the frame stays open.
        if (acquired == qzplatform_xr::kSuccess)
        {
            ++acquiredEyes;
        }
        if (acquired != qzplatform_xr::kSuccess || index >= m_Images[i].size())
        {
            qzsysdebug::Debug(true, "qzsysvr_openxr", "(xrAcquireSwapchainImage failed.  res=%s  eyei=%u)\n",
                              m_Platform->GetResultName(acquired), uint32_t(i));
            acquiredAll = false;
            break;
        }
        qzrenderer_framebuffer& image = *m_Images[i][index];
        qztexture* picture = targets[i]->framebuffer.GetColorTexture();
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Skips just the drawing: the image is already counted, so it is still released and does
        // not keep the frame from ending.
        if (copy == nullptr || image.GetObject() == nullptr || picture == nullptr ||
            !renderer.gl_RenderPassBegin(copy, &image, 0, false, false, false, black, image.viewport, "vr_commit"))
        {
            continue;
        }
        // The quad covers the image: nothing to blend with and no depth to test against.
        const qzrenderer_blendstate opaque{0, 0, 1, 0, 1, 0};
        renderer.gl_PipelineStateSetParts(copy, opaque, 2, true, true, 0);
        m_CopyShader.SetTexture(picture);
        renderer.gl_DrawMesh(copy, m_CopyShader, m_CopyMesh, 0, 0);
        renderer.gl_RenderPassEnd(copy);
    }
    renderer.gl_CommandBufferEnd(copy, 0);
    renderer.gl_CommandBuffersSubmit();
    // Released after the submission: the runtime reads an image once the work queued before its release is done.
    for (size_t i = 0; i < acquiredEyes; ++i)
    {
        int32_t released = qzplatform_xr::kSuccess;
        {
            const std::unique_lock<std::mutex> queue = LockQueue();
            released = m_Platform->ReleaseImage(int32_t(i));
        }
        if (released != qzplatform_xr::kSuccess)
        {
            qzsysdebug::Debug(true, "qzsysvr_openxr", "(xrReleaseSwapchainImage failed:  res=%s  eyei=%u)\n",
                              m_Platform->GetResultName(released), uint32_t(i));
        }
    }
    renderer.gl_ResetBindings();
    if (acquiredAll)
    {
        EndRuntimeFrame(); // else the frame stays begun for the next Submit, as on OpenGL
    }
}

// Passes on the display time and views that BeginFrame obtained, because the runtime has to know
// for which poses the pictures were drawn.
void qzsysvr_openxr::EndRuntimeFrame()
{
    int32_t ended = qzplatform_xr::kSuccess;
    {
        const std::unique_lock<std::mutex> queue = LockQueue();
        ended = m_Platform->EndFrame(m_DisplayTime, m_Views, m_TargetWidth, m_TargetHeight, true);
    }
    if (ended != qzplatform_xr::kSuccess)
    {
        qzsysdebug::Debug(true, "qzsysvr_openxr", "(xrEndFrame failed:  res=%s  m_FrameIndex=%u)\n",
                          m_Platform->GetResultName(ended), static_cast<uint32_t>(m_FrameIndex));
    }
    // Cleared even after a failure, so the next Submit cannot end the same frame again but waits
    // for another BeginFrame.
    m_FrameBegun = false;
    ++m_FrameIndex;
}

// Submit ends the runtime's frame through EndRuntimeFrame, so nothing is left to do here.
void qzsysvr_openxr::EndFrame()
{
}

// Gives an empty list before a successful Start or when the runtime's query fails.
qzlist<qzstring_u8> qzsysvr_openxr::GetVulkanInstanceExtensions()
{
    qzlist<qzstring_u8> names;
    qzstring_u8 text;
    if (m_Started && m_Platform->GetVulkanInstanceExtensions(text) == qzplatform_xr::kSuccess)
    {
        SplitExtensions("openxr required instance extensions:", text.GetData(), names);
    }
    return names;
}

qzlist<qzstring_u8> qzsysvr_openxr::GetVulkanDeviceExtensions()
{
    qzlist<qzstring_u8> names;
    qzstring_u8 text;
    if (m_Started && m_Platform->GetVulkanDeviceExtensions(text) == qzplatform_xr::kSuccess)
    {
        SplitExtensions("openxr required device extensions:", text.GetData(), names);
    }
    return names;
}

// For callers without a back end at hand. The mutex is held through the whole query, and the
// destructor takes it first, so the back end cannot vanish midway. With none started, names comes
// back empty.
void qzsysvr_openxr::GetStartedVulkanInstanceExtensions(qzlist<qzstring_u8>& names)
{
    std::lock_guard lock(g_XrStartedMutex);
    names = g_XrStarted != nullptr ? g_XrStarted->GetVulkanInstanceExtensions() : qzlist<qzstring_u8>();
}

void qzsysvr_openxr::GetStartedVulkanDeviceExtensions(qzlist<qzstring_u8>& names)
{
    // Has to outlast the call through g_XrStarted, as for the instance extensions.
    std::lock_guard lock(g_XrStartedMutex);
    names = g_XrStarted != nullptr ? g_XrStarted->GetVulkanDeviceExtensions() : qzlist<qzstring_u8>();
}
