#pragma once
#include "core/threads/qzsysthread.h"
#include "shell/qzprogrammodule.h"

#include <condition_variable>
#include <mutex>

class rcsim_vrholder;
class qzshell_simulator;

// The flight module "sim": while it is current the simulator runs, its compute step on a compute thread of the
// module and its frame step and rendering on the render thread. The frame step and the compute step strictly
// alternate (the done flag); rendering overlaps the next compute step. Kept by its registration and reused.
// Render thread, except ComputeThread.
class qzsim_module : public qzprogrammodule
{
public:
    static constexpr float kLowestAspect = 1.0f / 16.0f;
    static constexpr float kHighestAspect = 16.0f;

    // The factory of "sim": the flight module's aspect range, then a new module. vr: the front end's holder.
    static qzprogrammodule* Create(qzprogrammodule_registry& modules, qzshell_simulator& simulator, rcsim_vrholder* vr);

    qzsim_module(qzshell_simulator& simulator, rcsim_vrholder* vr);
    ~qzsim_module() override; // joins the compute thread

    void Activate(float aspect) override;
    void Frame(const qzprogrammodule_frame& frame) override;
    // The simulator's image copied pixel for pixel when its target has the screen's size and the back end's
    // targets share the window's bottom-left origin; DrawScreen then draws nothing this frame.
    bool CopyScreen(qzrenderer_framebuffer& screen) override;
    void DrawScreen(qzrenderer_state* ctx) override;
    void Deactivate() override;
    void OnKeyPress(double time, int32_t key, int32_t character, uint8_t ctrl, uint8_t shift, uint8_t alt) override;
    void OnKeyRelease(double time, int32_t key, int32_t character, uint8_t ctrl, uint8_t shift, uint8_t alt) override;
    void OnMouse(double time, int32_t code, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t wheel) override;

    bool IsComputeRunning() const { return m_Worker.thread.joinable(); }

private:
    void ComputeThread();
    // Releases a waiting compute thread and joins it.
    void StopCompute();
    bool ShouldLeave() const;

    qzshell_simulator& m_Simulator;
    rcsim_vrholder* m_Vr = nullptr; // the front end's, not owned
    qzsysthread m_Worker;
    std::mutex m_Mutex;
    std::condition_variable m_ComputeFinished;
    std::condition_variable m_FrameFinished;
    bool m_Done = false;         // a compute step finished and no frame step used it yet; under m_Mutex
    bool m_ComputeEnded = false; // the compute thread left its loop; under m_Mutex
    int32_t m_CtrlState = 0;     // 1024 after a key press with ctrl, 0 after any release
    bool m_ScreenCopied = false; // CopyScreen took this frame's image; render thread
};
