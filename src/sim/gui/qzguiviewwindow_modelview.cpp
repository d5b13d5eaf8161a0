/*
 * Renders the pilot's aircraft into an off-screen target and then draws that target as a picture
 * in the window. RenderOffscreen places the camera on the line from the viewer to the model and
 * fills the framebuffer; DrawContents shows what the last successful pass left there. Open loads
 * the shader the picture needs, and Close gives back both shader and framebuffer, so a closed
 * window holds neither.
 */
#include "sim/gui/qzguiviewwindow_modelview.h"

#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzstring_u8.h"
#include "physics/model/qzmodel.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/qzsim_main.h"
#include "sim/qzsimplayer.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <cmath>

namespace
{
constexpr double kSameSpot = 2.220446049250313e-16; // below this distance there is no line of sight

qzstring_u8 CommandBufferName(const qzsimplayer* player)
{
    // Slot 1 gives "cb_view_model_1"; slot 0, any other slot and a null player give
    // "cb_view_model_0". The two pilots' windows thus record under different names.
    const char digit = char('0' + (player != nullptr && player->GetSlot() == 1 ? 1 : 0));
    const char name[] = {'c', 'b', '_', 'v', 'i', 'e', 'w', '_', 'm', 'o', 'd', 'e', 'l', '_', digit, '\0'};
    return qzstring_u8::ConstructFromCString(name);
}

// The pilot's aircraft as the scene holds it; null without pilot, aircraft, scene or model of that id.
qzscenemodel* SceneAircraft(const qzsimplayer* player)
{
    if (player == nullptr || (player->GetSlot() != 0 && player->GetSlot() != 1) || player->GetAircraftId() < 0)
    {
        return nullptr;
    }
    const qzsim_main* main = qzsim_main::GetCurrent();
    if (main == nullptr || main->scene == nullptr)
    {
        return nullptr;
    }
    return main->scene->FindModel(player->GetAircraftId());
}

// The framing centre in the world: the model's bounding centre (body frame) turned with the model.
qzvector3d FramingCentre(const qzscenemodel& aircraft)
{
    const qzvector3d& position = aircraft.state.position;
    // Without a physics model there is no bounding centre, and the aircraft's position serves as
    // the centre.
    if (aircraft.model == nullptr)
    {
        return position;
    }
    const qzvector3d& offset = aircraft.model->GetBoundingCentre();
    const qzmatrix3d rotation = qzmatrix3d::FromQuaternion(aircraft.state.orientation);
    const auto row = [&](int i)
    { return rotation.Get(i, 0) * offset.x + rotation.Get(i, 1) * offset.y + rotation.Get(i, 2) * offset.z; };
    const qzvector3d turned{row(0), row(1), row(2)};
    return {position.x + turned.x, position.y + turned.y, position.z + turned.z};
}

} // namespace

qzguiviewwindow_modelview::qzguiviewwindow_modelview(qzsimplayer* player)
    : qzguiviewwindow(player)
    , m_Commands(CommandBufferName(player))
{
    SetPreferredSlot(0);
}

qzguiviewwindow_modelview::~qzguiviewwindow_modelview()
{
    // Needed for a window destroyed while open; after a Close this is a second Destroy on the same
    // framebuffer.
    m_Framebuffer.Destroy();
}

qzguiviewwindow* qzguiviewwindow_modelview::Create(qzsimplayer* player, qzpaint*)
{
    return new qzguiviewwindow_modelview(player);
}

void qzguiviewwindow_modelview::Open()
{
    qzguiviewwindow::Open();
    m_Shader.Load();
}

void qzguiviewwindow_modelview::Close()
{
    qzguiviewwindow::Close();
    ReleaseResources();
}

void qzguiviewwindow_modelview::ReleaseResources()
{
    m_Framebuffer.Destroy();
    // The recorded size goes with the target, so that it does not describe one that no longer
    // exists.
    m_Framebuffer.width = 0;
    m_Framebuffer.height = 0;
    m_Framebuffer.aspect = 1.0f;
    m_Shader.GetProgram().Release();
    m_Shader.ApplyTextures(nullptr, qzxgltexture_set());
}

// The picture's width spans the model's diameter, and its height follows the window's proportions,
// so that a pixel covers the same length both ways. With r = 2 in 400 by 200 pixels the window is
// 4 by 2 units, 0.01 per pixel. The caller must pass a w other than zero.
void qzguiviewwindow_modelview::MakeCamera(qzcamera& camera, const qzvector3d& centre, const qzvector3d& viewer,
                                           double r, double w, double h)
{
    const qzvector3d sight{centre.x - viewer.x, centre.y - viewer.y, centre.z - viewer.z};
    const double d = std::sqrt(sight.x * sight.x + sight.y * sight.y + sight.z * sight.z);
    // With viewer and centre on one spot the division would have no usable result, so the
    // direction falls back to the z axis.
    const qzvector3d u = d > kSameSpot ? qzvector3d{sight.x / d, sight.y / d, sight.z / d} : qzvector3d{0.0, 0.0, 1.0};
    const qzvector3d position{centre.x - kCameraBack * u.x, centre.y - kCameraBack * u.y, centre.z - kCameraBack * u.z};
    const double halfHeight = r * h / w;
    // The near bound is negative, so the depth range reaches behind the camera position as well as
    // in front of it.
    camera.CreateFromWindow(u, qzvector3d{0.0, 0.0, 1.0}, position, -r, r, -halfHeight, halfHeight, -kDepthRange,
                            kDepthRange, true);
}

void qzguiviewwindow_modelview::RenderOffscreen()
{
    qzsimplayer* player = GetPlayer();
    qzscenemodel* aircraft = SceneAircraft(player);
    qzrenderer* renderer = qzrenderer::GetCurrent();
    const qzsim_main* main = qzsim_main::GetCurrent();
    if (aircraft == nullptr || renderer == nullptr || main == nullptr || main->scene == nullptr)
    {
        return;
    }
    const qzguiarea& content = GetContentArea()->GetAbsoluteRect();
    const int32_t width = content.width;
    const int32_t height = content.height;
    // The test below is written as a negation so that a radius that is not a number fails it too.
    const double r = aircraft->radius;
    // A window folded to its title, or a model without extent, would give an empty target or a degenerate
    // projection (and h / w would divide by zero): there is nothing to show.
    if (width <= 0 || height <= 0 || !(r > 0.0) || !std::isfinite(r))
    {
        return;
    }

    const qzvector3d centre = FramingCentre(*aircraft);
    const qzvector3d viewer = player->GetViewerPosition();
    const qzvector3d sight{centre.x - viewer.x, centre.y - viewer.y, centre.z - viewer.z};
    // Measured to the framing centre and not to the model's position, along the same line the
    // camera looks.
    const double distance = std::sqrt(sight.x * sight.x + sight.y * sight.y + sight.z * sight.z);
    MakeCamera(m_Camera, centre, viewer, r, double(width), double(height));

    // Captures locals by reference, so it may run only while the pass below is running. The matrix
    // needs a context, but the model is drawn with a null one too.
    const auto draw = [&](qzrenderer_state* ctx)
    {
        if (ctx != nullptr)
        {
            ctx->SetModelviewMatrix(m_Camera.view);
        }
        main->scene->DrawSceneModel(ctx, aircraft->id, m_Camera);
    };
    // After a failed pass the distance keeps its earlier value, so the figure changes only
    // together with the picture.
    if (!RenderOffscreenPass(m_Framebuffer, "model_fbo", m_Commands, m_Camera, draw))
    {
        return;
    }
    GetValueModel(kModelViewDistance).SetValue(distance);
}

void qzguiviewwindow_modelview::DrawContents()
{
    // Set on every draw, so the content is fully opaque whatever alpha it had been left with.
    GetContentArea()->SetAlpha(1.0f);
    DrawOffscreenPicture(m_Shader, m_Framebuffer, m_Quad);
}
