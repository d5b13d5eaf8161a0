/*
 * Connects the shell's simulator interface to the running simulation: steps go to the shared
 * qzsim_frame, input, requests and screenshots to the qzsim functions, and the composed image
 * comes from the current main object. Little is kept here, just the duration of the last drawing
 * and a session-end hook shared by all instances. Deactivate leaves the frame paused, which
 * IsPaused reports. The getters cope with a main object, scene or pilot that does not exist.
 */
#include "sim/qzsim_shellsimulator.h"

#include "core/threads/qzsystimer.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiitem.h"
#include "renderer/qzcamera.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/qzscene2d.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_mousesteering.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_renderframe.h"
#include "sim/qzsim_screenshot.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsimplayer.h"
#include "system/qzsyssound.h"

namespace
{
// Null until SetSessionEnd is called; Deactivate then skips the step.
void (*s_SessionEnd)() = nullptr;
} // namespace

void qzsim_shellsimulator::SetSessionEnd(void (*end)())
{
    // Replaces any earlier hook, and null removes it. The hook stays set after Deactivate has
    // called it, so it runs again at the next one.
    s_SessionEnd = end;
}

void qzsim_shellsimulator::Activate()
{
    qzsim_frame::Get().Activate();
}

void qzsim_shellsimulator::Deactivate()
{
    // The menus need the pointer back.
    if (qzsim::GetMouseSteeringPlayer() >= 0)
    {
        // A negative player number means that nobody steers with the mouse, so this runs only
        // while steering is active.
        qzsim::EndMouseSteering();
    }
    if (s_SessionEnd != nullptr)
    {
        s_SessionEnd();
    }
    // Set after the session hook has returned, so the hook still sees the earlier pause state.
    qzsim_frame::Get().paused = true;
    // There may be no sound object at all, and one that is already disabled is left alone.
    if (qzsyssound* sound = qzsyssound::GetCurrent(); sound != nullptr && sound->IsEnabled())
    {
        sound->Disable();
    }
}

void qzsim_shellsimulator::ComputeStep(double time)
{
    qzsim_frame::Get().ComputeStep(time);
}

void qzsim_shellsimulator::FrameStep(double time, double frameTime, rcsim_vrholder* vr)
{
    qzsim_frame::Get().FrameStep(time, frameTime, vr);
}

void qzsim_shellsimulator::RenderFrame(double time, double frameTime, rcsim_vrholder* vr)
{
    // Kept for GetStatistics, which reports it as render_time until the next frame is drawn.
    m_RenderDuration = qzsim::RenderFrame(time, frameTime, vr);
}

bool qzsim_shellsimulator::IsPaused() const
{
    return qzsim_frame::Get().paused;
}

void qzsim_shellsimulator::HandleKey(int32_t key, int32_t modifiers, int32_t character)
{
    qzsim::HandleKey(key, modifiers, character);
}

bool qzsim_shellsimulator::TakeLeaveRequest()
{
    return qzsim::TakeLeaveRequest();
}

const char* qzsim_shellsimulator::TakeScreenRequest()
{
    return qzsim::TakeScreenRequest();
}

void qzsim_shellsimulator::HandleMouse(int32_t code, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t wheel,
                                       int32_t ctrlState)
{
    qzsim::HandleMouse(code, x, y, dx, dy, wheel, ctrlState);
}

bool qzsim_shellsimulator::ClearPressedKey(int32_t key)
{
    return qzsim::ClearPressedKey(key);
}

void qzsim_shellsimulator::ReleaseControllerKey(int32_t key)
{
    qzsim::ReleaseControllerKey(key);
}

bool qzsim_shellsimulator::OfferGuiKey(int32_t key, int32_t modifiers, int32_t character)
{
    // Without a focused item the key counts as not taken; otherwise the answer is whether OnKeyUp
    // returned something other than 0.
    return qzgui_Focus != nullptr && qzgui_Focus->OnKeyUp(key, modifiers, character) != 0;
}

bool qzsim_shellsimulator::GetScreenImage(qzrenderer_state*, qzxglshader*& shader, qzrenderer_mesh*& quad)
{
    qzsim_main* main = qzsim_main::GetCurrent();
    if (main == nullptr || main->scene_2d == nullptr || main->scene_2d->framebuffer.GetColorTexture() == nullptr)
    {
        // shader and quad are left untouched here, so the caller may use them only after true.
        return false;
    }
    qzscene2d& target = *main->scene_2d;
    // Set on every call, so the shader gets the colour texture the framebuffer has at this moment.
    // The two pointers handed out lead into the main object's scene_2d and must not be used after
    // it is gone.
    target.shader.SetTexture(target.framebuffer.GetColorTexture());
    shader = &target.shader;
    quad = &target.quad;
    return true;
}

void qzsim_shellsimulator::SaveRequestedScreenshot(const qzrenderer_framebuffer& screen)
{
    // A reference into the shared input state, so the assignment below clears the request itself
    // and not a copy.
    int32_t& request = qzsim::GetInput().screenshot_request;
    // Only the value 1 asks for this picture; any other value is left as it is.
    if (request != 1)
    {
        return;
    }
    // Cleared whatever the outcome: a failed save is logged once, not retried every frame.
    request = 0;
    qzsim::SaveScreenshot(screen, "all");
}

void qzsim_shellsimulator::SaveScreenshot(const qzrenderer_framebuffer& screen, const char* tag)
{
    // Saves at once and leaves a pending screenshot_request alone, unlike SaveRequestedScreenshot.
    qzsim::SaveScreenshot(screen, tag);
}

void qzsim_shellsimulator::NoteFramePresented()
{
    qzsim_testswitch::Get().NoteFramePresented(qzsystimer::GetTime());
}

qzrenderer_framebuffer* qzsim_shellsimulator::GetScreenFramebuffer()
{
    qzsim_main* main = qzsim_main::GetCurrent();
    // The pointer is borrowed from scene_2d and is null while there is no main object or no
    // composition target.
    return main != nullptr && main->scene_2d != nullptr ? &main->scene_2d->framebuffer : nullptr;
}

bool qzsim_shellsimulator::GetStatistics(rcsim_statistics::sim_values& values)
{
    // The has_ flags for viewer and model are only raised below, never lowered, so the caller
    // should pass a fresh values object; otherwise an earlier call's answers would remain.
    const qzsim_frame& frame = qzsim_frame::Get();
    values.step_time = frame.frame_step_duration;
    values.compute_time = frame.compute_step_duration;
    values.render_time = m_RenderDuration;
    const qzsim_framefigures& figures = frame.figures;
    // The four figures after it are copied either way; this flag tells whether a whole second
    // stands behind them.
    values.has_second = figures.HasSecond();
    values.second_frame_rate = figures.GetLast().frame_rate;
    values.second_step_time = figures.GetLast().frame_step;
    values.second_compute_time = figures.GetLast().compute_step;
    values.second_render_time = figures.GetLast().render;
    const qzscene* scene = qzscene::GetCurrent();
    // Without a scene the four counts keep what the caller put in.
    if (scene != nullptr)
    {
        values.visible_objects = int32_t(scene->statistics_parts);
        values.drawn_items = int32_t(scene->statistics_draw_entries);
        values.tree_tiles = scene->statistics_tree_tiles;
        values.trees = scene->statistics_trees;
    }
    const qzsimplayer* pilot = qzsim::GetPlayer(0);
    if (pilot != nullptr)
    {
        // Built once, so position and direction belong to the same view.
        const qzcamera camera = pilot->BuildCamera();
        values.has_viewer = true;
        values.viewer_position = camera.position;
        values.viewer_direction = camera.direction;
        // A pilot can exist without a scene or without an aircraft in it; the viewer is then
        // reported and the model is not.
        const qzscenemodel* model = scene != nullptr ? scene->FindModel(pilot->GetAircraftId()) : nullptr;
        if (model != nullptr)
        {
            values.has_model = true;
            values.model_position[0] = model->state.position.x;
            values.model_position[1] = model->state.position.y;
        }
    }
    // True even when parts are missing; the has_ flags tell which parts were filled.
    return true;
}
