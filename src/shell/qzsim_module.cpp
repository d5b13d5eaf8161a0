#include "shell/qzsim_module.h"

#include "core/strings/qzstring_u8.h"
#include "core/threads/qzsystimer.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "shell/qzapplication.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/qzshell_simulator.h"
#include "shell/rcsim_frontend.h"

namespace
{
constexpr int32_t kKeyTab = 263;
constexpr int32_t kKeyBackTab = 270;
constexpr int32_t kKeyCtrl = 1024;
constexpr int32_t kModifierCtrl = 1024;
constexpr int32_t kModifierShift = 512;
constexpr int32_t kModifierAlt = 2048;
constexpr int32_t kKeyTableSize = 4096;

int32_t Modifiers(uint8_t ctrl, uint8_t shift, uint8_t alt)
{
    return (ctrl != 0 ? kModifierCtrl : 0) + (shift != 0 ? kModifierShift : 0) + (alt != 0 ? kModifierAlt : 0);
}
} // namespace

qzprogrammodule* qzsim_module::Create(qzprogrammodule_registry& modules, qzshell_simulator& simulator,
                                      rcsim_vrholder* vr)
{
    modules.SetAspectLimits(kLowestAspect, kHighestAspect);
    return new qzsim_module(simulator, vr);
}

qzsim_module::qzsim_module(qzshell_simulator& simulator, rcsim_vrholder* vr)
    : m_Simulator(simulator)
    , m_Vr(vr)
{
    m_DeleteOnLeave = 0;
    m_Worker.name = "compute";
}

qzsim_module::~qzsim_module()
{
    StopCompute();
}

void qzsim_module::Activate(float)
{
    if (GetRegistry() != nullptr)
    {
        GetRegistry()->SetAspectLimits(kLowestAspect, kHighestAspect);
    }
    m_Simulator.Activate();
    // A thread left from an activation without deactivation would share the done flag with the new one.
    StopCompute();
    m_Worker.stop.store(false);
    {
        std::lock_guard lock(m_Mutex);
        m_Done = false;
        m_ComputeEnded = false;
    }
    m_Worker.thread = std::thread([this] { ComputeThread(); });
}

bool qzsim_module::ShouldLeave() const
{
    qzapplication* application = qzapplication::GetInstance();
    return application != nullptr && application->GetExitRequest() != qzapplication::kRun;
}

void qzsim_module::ComputeThread()
{
    rcsim_frontend::Log("compute thread begin\n");
    while (!m_Worker.stop.load())
    {
        {
            std::unique_lock lock(m_Mutex);
            m_FrameFinished.wait(lock, [this] { return !m_Done; });
        }
        if (ShouldLeave())
        {
            break;
        }
        qzapplication* application = qzapplication::GetInstance();
        if (application == nullptr || application->IsRunning())
        {
            m_Simulator.ComputeStep(qzsystimer::GetTime());
        }
        {
            std::lock_guard lock(m_Mutex);
            m_Done = true;
        }
        m_ComputeFinished.notify_all();
    }
    // A frame may already wait for this step, or come later: it must not wait for one that never comes.
    {
        std::lock_guard lock(m_Mutex);
        m_Done = true;
        m_ComputeEnded = true;
    }
    m_ComputeFinished.notify_all();
    rcsim_frontend::Log("compute thread end\n");
}

void qzsim_module::StopCompute()
{
    m_Worker.stop.store(true);
    {
        std::lock_guard lock(m_Mutex);
        m_Done = false;
    }
    m_FrameFinished.notify_all();
    m_Worker.StopAndJoin();
}

void qzsim_module::Frame(const qzprogrammodule_frame& frame)
{
    {
        std::unique_lock lock(m_Mutex);
        m_ComputeFinished.wait(lock, [this] { return m_Done || m_ComputeEnded || m_Worker.stop.load(); });
        if (!m_Done)
        {
            return;
        }
    }
    m_Simulator.FrameStep(frame.time, frame.frame_time, m_Vr);
    {
        std::lock_guard lock(m_Mutex);
        m_Done = false;
    }
    m_FrameFinished.notify_all();
    // Rendering reads what the frame step left and overlaps the next compute step.
    m_Simulator.RenderFrame(frame.time, frame.frame_time, m_Vr);
    // The escape command ran in this frame step's command run: back to the screen before.
    // Both questions are asked each frame, so that a screen asked for in the frame that leaves is dropped.
    const bool leave = m_Simulator.TakeLeaveRequest();
    const char* screen = m_Simulator.TakeScreenRequest();
    if (leave)
    {
        OnBack();
    }
    // A screen opened from the flight, as the menus open theirs: going back there returns to this module, which
    // its registration keeps with the flight's state.
    else if (screen != nullptr && GetRegistry() != nullptr)
    {
        GetRegistry()->Open(qzstring_u8::ConstructFromCString(screen));
    }
}

bool qzsim_module::CopyScreen(qzrenderer_framebuffer& screen)
{
    m_ScreenCopied = false;
    qzrenderer* renderer = qzrenderer::GetCurrent();
    qzrenderer_framebuffer* image = m_Simulator.GetScreenFramebuffer();
    if (renderer == nullptr || image == nullptr || image->GetObject() == nullptr || screen.GetObject() == nullptr ||
        renderer->gl_HasTopLeftOrigin() || image->width != screen.width || image->height != screen.height)
    {
        return false;
    }
    const int32_t corners[4] = {0, 0, int32_t(screen.width), int32_t(screen.height)};
    renderer->gl_FramebufferBlit(*image, -1, screen, -1, corners, corners, false);
    m_ScreenCopied = true;
    return true;
}

void qzsim_module::DrawScreen(qzrenderer_state* ctx)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer != nullptr)
    {
        renderer->gl_StencilEnable(ctx, false);
    }
    qzxglshader* shader = nullptr;
    qzrenderer_mesh* quad = nullptr;
    const bool copied = m_ScreenCopied;
    m_ScreenCopied = false;
    if (renderer == nullptr || copied || !m_Simulator.GetScreenImage(ctx, shader, quad) || shader == nullptr ||
        quad == nullptr)
    {
        return;
    }
    qzrenderer_blendstate blend;
    blend.blend_enabled = 0;
    blend.alpha_to_coverage = 0;
    blend.source_color = 1;
    blend.destination_color = 0;
    blend.source_alpha = 1;
    blend.destination_alpha = 0;
    // No culling, as for the front end's own screen copy: a full-screen copy has no side to hide.
    renderer->gl_PipelineStateSetParts(ctx, blend, 0, true, true, 0);
    renderer->gl_DrawMesh(ctx, *shader, *quad, 0, 0);
}

void qzsim_module::Deactivate()
{
    m_Simulator.Deactivate();
    StopCompute();
}

void qzsim_module::OnKeyPress(double, int32_t key, int32_t character, uint8_t ctrl, uint8_t shift, uint8_t alt)
{
    if (key == kKeyCtrl || ctrl != 0)
    {
        m_CtrlState = kModifierCtrl;
    }
    m_Simulator.HandleKey(key, Modifiers(ctrl, shift, alt), character);
}

void qzsim_module::OnKeyRelease(double, int32_t key, int32_t character, uint8_t ctrl, uint8_t shift, uint8_t)
{
    int32_t modifiers = Modifiers(ctrl, shift, 0);
    m_CtrlState = 0;
    if (key >= 0 && key < kKeyTableSize && m_Simulator.ClearPressedKey(key))
    {
        m_Simulator.ReleaseControllerKey(key);
    }
    // Shift+TAB reaches the GUI as the back-tab key of its own.
    if (key == kKeyTab && modifiers == kModifierShift)
    {
        key = kKeyBackTab;
        modifiers = 0;
    }
    m_Simulator.OfferGuiKey(key, modifiers, character);
}

void qzsim_module::OnMouse(double, int32_t code, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t wheel)
{
    m_Simulator.HandleMouse(code, x, y, dx, dy, wheel / 10, m_CtrlState);
}
