/*
 * Draws a flat picture on a curved panel into the headset's eye targets, with tracked hands on
 * top, and copies one eye to the window. The back end chosen first supplies the eye targets, poses
 * and view windows; the rest of the code works from those. Order matters in setup: the back end
 * must exist before the eye targets, and the eye targets before the panel, whose framebuffer takes
 * its width from the first of them. Per frame, poses turn into a camera per eye, and the eye pass
 * leaves its result in the target that the mirror later samples. Teardown drops the GPU objects
 * first and the back end last.
 */
#include "system/qzsysvr.h"

#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzxglvertexformat.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
// Vertices per side of the panel grid. The step of 2 / 9 and the index loops in BuildOverlayGrid
// are written out for 10, so they have to change together with this value.
constexpr int32_t kOverlayGridSide = 10;

// Row vector times matrix: takes a direction given in the frame whose axes are the rows and
// expresses it in the frame the rows are written in. Weights {1, 0, 0} give back row 0 unchanged.
qzvector3d VrRowCombination(const double (&weights)[3], const double (&rows)[3][3])
{
    qzvector3d out;
    out.x = weights[0] * rows[0][0] + weights[1] * rows[1][0] + weights[2] * rows[2][0];
    out.y = weights[0] * rows[0][1] + weights[1] * rows[1][1] + weights[2] * rows[2][1];
    out.z = weights[0] * rows[0][2] + weights[1] * rows[1][2] + weights[2] * rows[2][2];
    return out;
}

// The order of the operands sets the sign: up (0, 0, 1) and forward (1, 0, 0) give (0, 1, 0), the
// side on which the panel has its positive y.
qzvector3d VrCross(const qzvector3d& a, const qzvector3d& b)
{
    return qzvector3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Copies the raw memory of the values, so T must be trivially copyable and its layout must match
// the vertex format given along with the bytes.
template <typename T> qzlist<uint8_t> VrBytesOf(const T* values, size_t count)
{
    qzlist<uint8_t> bytes;
    bytes.Resize(count * sizeof(T));
    std::memcpy(bytes.begin(), values, count * sizeof(T));
    return bytes;
}

// Null without a current renderer; callers pass that on to the create calls as it is.
void* VrSharedHandle()
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    return renderer != nullptr ? renderer->GetSharedObject() : nullptr;
}

// Writes a light value only when it moved, so an unchanged eye pass uploads nothing.
void VrWriteLightValue(qzrenderer_state& ctx, double& stored, double value)
{
    // A NaN in the stored value makes the difference NaN and the comparison false, so without the
    // second test it would stay there for good.
    if (std::fabs(stored - value) > 1e-5 || std::isnan(stored))
    {
        stored = value;
        ++ctx.light_counter;
        ctx.common_changed = true;
    }
}

} // namespace

qzsysvr::qzsysvr() = default;

qzsysvr::~qzsysvr()
{
    Destroy();
}

// A back end is kept only after it has started, so a failed attempt leaves m_Backend as it was.
// The one tried for kind 1 goes out of scope before kind 0 is created, so the two do not exist
// side by side. Kinds other than 1 go straight to kind 0.
bool qzsysvr::CreateBackend(int32_t kind)
{
    if (kind == 1)
    {
        std::unique_ptr<qzsysvr_backend> backend = qzsysvr_backend::Create(1);
        if (backend != nullptr && backend->Start())
        {
            m_Backend = std::move(backend);
            return true;
        }
    }
    std::unique_ptr<qzsysvr_backend> backend = qzsysvr_backend::Create(0);
    if (backend != nullptr && backend->Start())
    {
        m_Backend = std::move(backend);
        return true;
    }
    return false;
}

// Corners run top left, bottom left, top right, bottom right, the order a two-triangle strip
// needs, with v = 1 at the top. Meshes 0 and 1 split the -1..1 square at x = 0; the centre quad is
// 1.4 wide and 2.8 high.
std::array<float, 16> qzsysvr::GetEyeMeshVertices(int32_t mesh)
{
    switch (mesh)
    {
    case 0:
        return {-1.0f, 1.0f, 0.0f, 1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f, 0.0f};
    case 1:
        return {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 0.0f};
    default:
        return {-0.7f, 1.4f, 0.0f, 1.0f, -0.7f, -1.4f, 0.0f, 0.0f, 0.7f, 1.4f, 1.0f, 1.0f, 0.7f, -1.4f, 1.0f, 0.0f};
    }
}

void qzsysvr::CreateEyeMeshes(void* handle)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    // Two attributes of two floats match the 16 bytes per vertex that GetEyeMeshVertices lays out;
    // a change in one needs the same change in the other.
    qzxglvertexformat format;
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2); // position
    format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 2); // texture coordinates
    format.Finish();
    const char* names[3] = {"vr_left", "vr_right", "vr_center"};
    for (int32_t i = 0; i < 3; ++i)
    {
        const std::array<float, 16> vertices = GetEyeMeshVertices(i);
        renderer->gl_MeshCreateNonIndexed(handle, qzstring_u8::ConstructFromCString(names[i]), m_Meshes[i],
                                          VrBytesOf(vertices.data(), vertices.size()), format, 2);
    }
}

uint32_t qzsysvr::GetSampleType(int32_t multisampling, bool postAntiAliasing)
{
    if (postAntiAliasing)
    {
        return 0;
    }
    switch (multisampling)
    {
    case 0:
        return 0;
    case 1:
        return 1;
    case 3:
        return 4;
    // Setting 2 lands here, and so does a value outside 0..3.
    default:
        return 2;
    }
}

// Destroys the target records too, so a reference obtained from GetEyeRenderTarget must not be
// held across this call.
void qzsysvr::ReleaseEyeTargets()
{
    for (std::unique_ptr<qzsysvr_eyetarget>& target : m_EyeTargets)
    {
        target->Release();
    }
    m_EyeTargets.clear();
}

bool qzsysvr::CreateRenderTargets(qzrenderer_state* ctx, double scale, bool postAntiAliasing, int32_t multisampling)
{
    // Below half size the headset shows mush, above three times the eye targets outgrow the GPU's memory.
    scale = std::isnan(scale) ? 1.0 : std::clamp(scale, 0.5, 3.0);
    // Stored before the back end is asked, so GetRenderScale reports the clamped request even when
    // creation fails. The old targets are released first, which means a failure does not bring
    // them back.
    m_RenderScale = scale;
    ReleaseEyeTargets();
    if (m_Backend == nullptr || !m_Backend->CreateEyeTargets(ctx, scale, 0, m_EyeTargets))
    {
        return false;
    }
    const uint32_t sampleType = GetSampleType(multisampling, postAntiAliasing);
    qzsysdebug::Debug(false, "qzsysvr", "render targets %u:  sf=%.2f  sample_type=%u  stencil=%u",
                      static_cast<uint32_t>(m_EyeTargets.size()), scale, sampleType, 1u);
    for (const std::unique_ptr<qzsysvr_eyetarget>& target : m_EyeTargets)
    {
        qzsysdebug::Debug(false, "qzsysvr", "  (%u: %ux%u)", static_cast<uint32_t>(target->id),
                          static_cast<uint32_t>(target->width), static_cast<uint32_t>(target->height));
    }
    qzsysdebug::Debug(false, "qzsysvr", "\n");
    void* handle = VrSharedHandle();
    for (std::unique_ptr<qzsysvr_eyetarget>& target : m_EyeTargets)
    {
        // Post anti-aliasing resolves from colour alone, so those targets go without a depth buffer.
        if (!target->framebuffer.Create(handle,
                                        qzstring_u8::ConstructFromCString(qzsysvr_eyetarget::GetName(target->id)),
                                        target->width, target->height, 1, qzrenderer_framebuffer::kColorAttachment, 2,
                                        0, !postAntiAliasing, true, int32_t(sampleType), false))
        {
            qzsysdebug::Debug(true, "qzsysvr", "(error creating screen eye framebuffer)\n");
            // The targets stay in the list, some possibly without a framebuffer object, which is
            // why DrawMirror checks for the object and not just for the id.
            return false;
        }
    }
    return true;
}

// With s and t running from -1 to 1, the parameters 1.0, 0.5, 0.3, 0.1, -0.1 put the middle column
// at x = 0.5 and the side edges at 0.5 - 0.09 * 0.1 = 0.491. y runs from 0.3 to -0.3 and z from
// -0.4 to 0.2.
void qzsysvr::BuildOverlayGrid(const float (&p)[5], std::vector<float>& vertices, std::vector<uint32_t>& indices)
{
    constexpr float kStep = 0.22222222f; // 2 / 9
    vertices.clear();
    indices.clear();
    vertices.reserve(kOverlayGridSide * kOverlayGridSide * 5);
    for (int32_t i = 0; i < kOverlayGridSide; ++i)
    {
        for (int32_t j = 0; j < kOverlayGridSide; ++j)
        {
            const float s = static_cast<float>(j) * kStep - 1.0f;
            const float t = static_cast<float>(i) * kStep - 1.0f;
            // The sides bend back towards the viewer's shoulders, so the panel's edges stay as sharp as its centre.
            vertices.push_back(p[1] - p[2] * p[2] * p[3] * s * s);
            // Negated so that u grows from positive y to negative y, left to right for a viewer
            // looking along +x with z up.
            vertices.push_back(-p[2] * s);
            vertices.push_back(p[2] * p[0] * t + p[4]);
            vertices.push_back((s + 1.0f) * 0.5f);
            vertices.push_back((t + 1.0f) * 0.5f);
        }
    }
    // Here row is the index of a row's first vertex, and m - 10 is the vertex one row below m.
    // Columns stop at 8 because m + 1 must stay in the same row. Row 10, column 0 gives the
    // triangles 0, 1, 10 and 1, 11, 10, both wound the same way; the 81 cells make 486 indices.
    for (uint32_t row = 10; row <= 90; row += 10)
    {
        for (uint32_t column = 0; column < 9; ++column)
        {
            const uint32_t m = row + column;
            indices.insert(indices.end(), {m - 10, m - 9, m, m - 9, m + 1, m});
        }
    }
}

bool qzsysvr::CreateOverlay(const float (&parameters)[5])
{
    std::copy(std::begin(parameters), std::end(parameters), m_OverlayParameters);
    // Without eye targets the width is 0, so CreateRenderTargets has to run first. The height is
    // cut to whole pixels: width 1500 at ratio 0.5625 gives 843.
    const int32_t width = m_EyeTargets.empty() ? 0 : m_EyeTargets.front()->width;
    const int32_t height = static_cast<int32_t>(static_cast<float>(width) * m_OverlayParameters[0]);
    void* handle = VrSharedHandle();
    if (!m_OverlayFramebuffer.Create(handle, qzstring_u8("vr_overlay"), width, height, 1,
                                     qzrenderer_framebuffer::kColorAttachment, 2, 0, false, false, false, false))
    {
        return false;
    }
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return false;
    }
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    BuildOverlayGrid(m_OverlayParameters, vertices, indices);
    qzxglvertexformat format;
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 3); // position
    format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 2); // texture coordinates
    format.Finish();
    // The mesh call takes a qzlist, while BuildOverlayGrid fills a std::vector.
    qzlist<uint32_t> indexList;
    for (const uint32_t index : indices)
    {
        indexList.PushBack(index);
    }
    renderer->gl_MeshCreateIndexed(handle, qzstring_u8("vr_overlay_vb"), m_OverlayMesh,
                                   VrBytesOf(vertices.data(), vertices.size()), format, 1, indexList);
    return true;
}

const qzrenderer_framebuffer& qzsysvr::GetEyeRenderTarget(int32_t id) const
{
    for (const std::unique_ptr<qzsysvr_eyetarget>& target : m_EyeTargets)
    {
        if (target->id == id)
        {
            return target->framebuffer;
        }
    }
    // Static, so the reference handed back for an unknown id stays valid after the return.
    static const qzrenderer_framebuffer kEmpty{};
    return kEmpty;
}

void qzsysvr::BuildHandInputs(const std::vector<qzsysvr_device>& devices, hand_input (&hands)[2])
{
    hands[0] = hand_input();
    hands[1] = hand_input();
    for (const qzsysvr_device& device : devices)
    {
        // Slot 0 is the left hand and slot 1 the right, the same indices RenderEyes passes to
        // SetHand.
        hand_input& hand = hands[device.left_hand != 0 ? 0 : 1];
        hand.pose = device.pose;
        // Curl and thumb are turned round, since the avatar wants how far a finger is stretched: a
        // curl of 0.25 gives pointing 0.75.
        hand.pointing = 1.0 - device.index_curl;
        hand.trigger = device.trigger;
        hand.grip = device.grip;
        hand.thumb_up = 1.0 - device.thumb_down;
    }
}

// The head pose is read once, so both eyes are built on the same head; the devices are polled
// again for each eye. Without a back end or renderer it returns early and m_HandsPosed keeps its
// earlier value.
void qzsysvr::RenderEyes(qzrenderer_state* ctx, qztexture* overlay, float brightness, float handsAlpha)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (m_Backend == nullptr || renderer == nullptr)
    {
        return;
    }
    qzsysvr_pose head;
    m_Backend->GetHeadPose(head);
    m_HandsPosed = false;
    for (std::unique_ptr<qzsysvr_eyetarget>& target : m_EyeTargets)
    {
        qzsysvr_pose eye;
        m_Backend->GetEyePose(target->id, eye);
        // Row 0 of a pose is forward and row 2 is up. The eye's rows are relative to the head, so
        // they are combined with the head's rows to get directions in tracking space.
        const qzvector3d forward = VrRowCombination(eye.rotation[0], head.rotation);
        const qzvector3d up = VrRowCombination(eye.rotation[2], head.rotation);
        // Only the sideways offset counts: the panel is a flat picture, depth offsets would only shift it.
        const qzvector3d side = VrCross(up, forward);
        // With unrotated head and eye, an eye.position[1] of 0.032 moves the camera 0.032 along +y
        // from the head.
        const qzvector3d position{head.position[0] + eye.position[1] * side.x,
                                  head.position[1] + eye.position[1] * side.y,
                                  head.position[2] + eye.position[1] * side.z};
        // A symmetric window stands in if the back end leaves the values untouched.
        double left = -1.0;
        double right = 1.0;
        double bottom = -1.0;
        double top = 1.0;
        m_Backend->GetEyeWindow(target->id, left, right, bottom, top);
        qzcamera camera;
        camera.CreateFromWindow(forward, up, position, left, right, bottom, top, 0.1, 100.0, false);

        qzxgltexture_set single;
        single.Add(0, overlay);
        m_OverlayShader.ApplyTextures(nullptr, single);

        bool hands = false;
        // HasHands is asked only after the devices were updated, and both must hold before the
        // hands are posed.
        if (m_Backend->UpdateDevices(m_Devices) && m_Backend->HasHands())
        {
            BuildHandInputs(m_Devices, m_HandInputs);
            // The order counts: root and both hands are set first, then the pose is computed from
            // them, then the bones are uploaded, before the render pass opens.
            m_Avatar.root = qzsysvr_pose();
            m_Avatar.SetHand(0, m_HandInputs[0]);
            m_Avatar.SetHand(1, m_HandInputs[1]);
            m_Avatar.ComputePose();
            m_Avatar.UploadBones(ctx);
            hands = true;
            m_HandsPosed = true;
        }

        const float clear[4] = {0.05f * brightness, 0.0f, 0.4f * brightness, 1.0f};
        if (!renderer->gl_RenderPassBegin(ctx, &target->framebuffer, 0, true, true, true, clear,
                                          target->framebuffer.viewport, "vr_eye"))
        {
            // No pass was opened, so the matching RenderPassEnd must be skipped as well; the next
            // eye is still tried.
            continue;
        }
        const qzrenderer_blendstate opaque{0, 0, 1, 0, 1, 0};
        renderer->gl_PipelineStateSetParts(ctx, opaque, 2, false, false, 0);
        renderer->SetProjectionMatrix(ctx, camera.projection);
        if (ctx != nullptr)
        {
            ctx->SetModelviewMatrix(camera.view);
        }
        // An empty mesh means CreateOverlay has not built the panel; the eye is then still cleared
        // and gets the extras and hands.
        if (m_OverlayMesh.renderer_object != nullptr)
        {
            // A negative program id marks a shader that is not loaded yet, so loading happens on
            // first use.
            if (m_OverlayShader.GetProgram().GetId() < 0)
            {
                m_OverlayShader.Load();
            }
            renderer->gl_DrawMesh(ctx, m_OverlayShader, m_OverlayMesh, 0, 0);
        }
        m_Backend->DrawEyeExtras(ctx, camera, target->id, head.position, head.rotation);
        // Hands come after the panel and the extras. Their tone mapping, light and camera all go
        // through ctx, so they are left out when it is null.
        if (hands && ctx != nullptr)
        {
            ctx->SetToneMapping(qzvector4d{0.15, 0.85, 0.0, 0.0}, qzvector4d{1.6, 1.5, 1.4, 0.0});
            VrWriteLightValue(*ctx, ctx->light0_exposure.x, 28000.0);
            VrWriteLightValue(*ctx, ctx->light0_exposure.y, 0.7);
            VrWriteLightValue(*ctx, ctx->light0_exposure.z, 0.035);
            VrWriteLightValue(*ctx, ctx->light0_contrast_factor, 1.0);
            ctx->SetLight0(qzvector3d{0.0, 0.0, 1.0}, qzvector4d{0.07, 0.09, 0.13, 1.0}, qzvector4d{1.1, 1.0, 0.9, 1.0},
                           qzvector4d{4.4, 4.1, 3.6, 1.0}, camera.view);
            ctx->SetCamera(camera);
            // The hands never fade out through handsAlpha alone: 0 still gives 0.2, 0.5 gives 0.6
            // and 1 gives 1.0, each then scaled by brightness.
            m_Avatar.Draw(ctx, camera, (double(handsAlpha) * 0.8 + 0.2) * double(brightness));
        }
        renderer->gl_RenderPassEnd(ctx);
    }
}

// Opens no render pass itself, so the draw goes into the one the caller has open. It also returns
// false while the centre quad from CreateEyeMeshes is missing.
bool qzsysvr::DrawMirror(qzrenderer_state* ctx)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    const qzrenderer_framebuffer& eye = GetEyeRenderTarget(0);
    if (renderer == nullptr || eye.GetObject() == nullptr || m_Meshes[2].renderer_object == nullptr)
    {
        return false;
    }
    if (m_MirrorShader.GetProgram().GetId() < 0)
    {
        m_MirrorShader.Load();
    }
    const qzrenderer_blendstate opaque{0, 0, 1, 0, 1, 0};
    renderer->gl_PipelineStateSetParts(ctx, opaque, 2, true, true, 0);
    m_MirrorShader.SetTexture(eye.GetColorTexture());
    renderer->gl_DrawMesh(ctx, m_MirrorShader, m_Meshes[2], 0, 0);
    return true;
}

bool qzsysvr::LoadAvatar(qzrenderer_state* ctx, const char* name, const double (&left)[4], const double (&right)[4])
{
    return m_Avatar.Load(ctx, name, left, right);
}

// Also run by the destructor, so it can run twice on one object. The render scale and the panel
// parameters keep their values.
void qzsysvr::Destroy()
{
    m_Avatar.Destroy();
    m_Devices.clear();
    m_HandsPosed = false;
    m_OverlayMesh.Reset();
    m_OverlayFramebuffer.Destroy();
    m_OverlayFramebuffer.name = qzstring_u8();
    ReleaseEyeTargets();
    for (qzrenderer_mesh& mesh : m_Meshes)
    {
        mesh.Reset();
    }
    // Last, because the eye targets came from this back end and are released while it still
    // exists.
    m_Backend.reset();
}
