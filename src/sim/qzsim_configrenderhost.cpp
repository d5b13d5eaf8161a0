/*
 * Answers the renderer's questions from the program settings and passes its drawing steps on to
 * the GUI, the painter, the overlays and the wind arrows. Each settings getter starts from a
 * default and has the config run a lambda that copies one field into a local, so Read must run the
 * lambda before it returns. The object itself holds only the config pointer. Where the config,
 * painter, pilot or scenery is absent, a default is returned or the step is skipped.
 */
#include "sim/qzsim_configrenderhost.h"

#include "graphics/qzwindarrows.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiitem.h"
#include "physics/visual/qzdebugdraw.h"
#include "scene/qzscene_sceneryscene.h"
#include "shell/module_config.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_overlays.h"
#include "sim/qzsim_painterhooks.h"
#include "sim/qzsim_screenshot.h"
#include "sim/qzsim_testswitch.h"

#include <cmath>

qzsim_configrenderhost::qzsim_configrenderhost(module_config* config)
    : m_Config(config)
{
}

double qzsim_configrenderhost::GetContentScale() const
{
    double scale = 1.0;
    if (m_Config != nullptr)
    {
        m_Config->Read([&](const qzsettings_sim& settings) { scale = settings.graphics_content_scale_factor; });
    }
    // A scale that is not a positive number would size every view's stage to nothing.
    return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

bool qzsim_configrenderhost::ShowsFrameRate() const
{
    bool shown = false;
    if (m_Config != nullptr)
    {
        m_Config->Read([&](const qzsettings_sim& settings) { shown = settings.graphics_show_fps; });
    }
    return shown;
}

bool qzsim_configrenderhost::ShowsLensFlare() const
{
    // Without a config the flare is shown, while the other switches read from the settings default
    // to off.
    bool shown = true;
    if (m_Config != nullptr)
    {
        m_Config->Read([&](const qzsettings_sim& settings) { shown = settings.vr_show_lens_flare; });
    }
    return shown;
}

double qzsim_configrenderhost::GetVrModelEnlargement() const
{
    double value = 0.333;
    if (m_Config != nullptr)
    {
        m_Config->Read([&value](const qzsettings_sim& settings) { value = settings.vr_model_enlargement; });
    }
    return value;
}

bool qzsim_configrenderhost::RendersNativeViewInVr() const
{
    bool value = false;
    if (m_Config != nullptr)
    {
        m_Config->Read([&value](const qzsettings_sim& settings) { value = settings.vr_render_native_view_on_screen; });
    }
    return value;
}

bool qzsim_configrenderhost::ShowsPhysicsInfo() const
{
    return qzdebugdraw::Get().IsOn();
}

void qzsim_configrenderhost::SetGuiScreenRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    qzgui_SetScreenRect(x, y, width, height);
}

void qzsim_configrenderhost::RunGuiPreDraw()
{
    // A dynamic_cast of null gives null, so the one test below covers both a missing root and a
    // root that is not a frame.
    const auto* root = dynamic_cast<const qzguiframe*>(qzgui_Root);
    if (root == nullptr)
    {
        return;
    }
    const qzguiitemlist& children = root->GetAllChildren();
    for (uint64_t i = 0; i < children.count; ++i)
    {
        // Only the root's direct children are visited, and hidden ones are skipped; anything
        // nested deeper is left to the child's RenderOffscreen.
        if (children[i] != nullptr && children[i]->IsShown())
        {
            children[i]->RenderOffscreen();
        }
    }
}

void qzsim_configrenderhost::RenderGui(qzrenderer_state* ctx, const qzmatrix4d& projection,
                                       const qzrenderer_rect& viewport)
{
    qzgui_Render(ctx, projection, qzmatrix4d(), viewport); // the default matrix is the identity
    // The GUI counts y up from the bottom; the test switch names window pixels from the top.
    const int32_t height = qzgui_Root != nullptr ? qzgui_Root->GetAbsoluteRect().height : 0;
    // Visible and fully opaque are reported separately: a pointer fading at alpha 0.4 gives true
    // and false. With a root 1080 high, a GUI y of 1000 becomes 80 from the top.
    qzsim_testswitch::Get().NotePointer(qzgui_PointerAlpha > 0.0f, qzgui_PointerAlpha >= 1.0f, qzgui_MouseX,
                                        height - qzgui_MouseY);
}

void qzsim_configrenderhost::UploadPainterTextures(qzrenderer_state* ctx)
{
    const qzsim_main* main = qzsim_main::GetCurrent();
    qzpaint* painter = main != nullptr ? main->GetPainter() : nullptr;
    const qzsim_painterhooks& hooks = qzsim_painterhooks::Get();
    // The upload goes through a function pointer, which may be unset; then, or without a painter,
    // nothing is uploaded.
    if (painter != nullptr && hooks.upload != nullptr)
    {
        hooks.upload(painter, ctx);
    }
}

int32_t qzsim_configrenderhost::GetScreenshotRequest() const
{
    return qzsim::GetInput().screenshot_request;
}

void qzsim_configrenderhost::SaveScreenshot(const qzrenderer_framebuffer& target, const char* tag)
{
    qzsim::SaveScreenshot(target, tag);
}

void qzsim_configrenderhost::DrawViewOverlays(qzrenderer_state* ctx, const qzrenderer_framebuffer& target,
                                              qzsimplayer* pilot, qzcamera& camera)
{
    if (pilot == nullptr)
    {
        return;
    }
    int32_t units = 0;
    if (m_Config != nullptr)
    {
        // The unit is copied out first, so the drawing below runs outside the Read call. Without a
        // config it stays 0.
        m_Config->Read([&units](const qzsettings_sim& settings) { units = settings.units; });
    }
    qzsim::DrawMultiplayerLabels(ctx, target, camera, *pilot, units);
    qzsim::DrawMouseSteeringMarker(ctx, target, *pilot);
}

void qzsim_configrenderhost::DrawWindField(qzrenderer_state* ctx, qzcamera& camera, double physicsTime)
{
    // The current scenery may be of another type or absent; the cast gives null in both cases, and
    // the arrows are then null as well.
    auto* scene = dynamic_cast<qzscene_sceneryscene*>(qzscenery_scene::Get());
    qzwindarrows* arrows = scene != nullptr ? scene->GetWindArrows() : nullptr;
    if (arrows == nullptr)
    {
        return;
    }
    // Arrows and thermals get the same physics time, so both show the wind field at one moment.
    arrows->DrawArrows(ctx, camera, physicsTime);
    arrows->DrawThermals(ctx, camera, physicsTime);
}
