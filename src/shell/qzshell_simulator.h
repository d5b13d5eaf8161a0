#pragma once
#include "shell/rcsim_statistics.h"

#include <cstdint>

class rcsim_vrholder;
class qzrenderer_framebuffer;
class qzrenderer_mesh;
class qzrenderer_state;
class qzxglshader;

// What the flight module needs of the simulator, its GUI root and its controllers, which live above the shell;
// the program wires them in. ComputeStep runs on the flight module's compute thread, never at the same time as
// FrameStep; everything else runs on the render thread.
class qzshell_simulator
{
public:
    virtual ~qzshell_simulator() = default;

    // Settings applied, sound resumed, mouse steering restarted, pause cleared.
    virtual void Activate() = 0;
    // Leaving the flight module: mouse steering ended, paused, sound stopped, multiplayer ended.
    virtual void Deactivate() = 0;
    virtual void ComputeStep(double time) = 0;
    virtual void FrameStep(double time, double frameTime, rcsim_vrholder* vr) = 0;
    virtual void RenderFrame(double time, double frameTime, rcsim_vrholder* vr) = 0;
    // modifiers: 1024 ctrl + 512 shift.
    virtual void HandleKey(int32_t key, int32_t modifiers, int32_t character) = 0;

    // The simulation stands still (the headset then shows the panel instead of the simulator's eyes).
    virtual bool IsPaused() const { return false; }

    // True once after a command asked to leave the flight module for the previous screen.
    virtual bool TakeLeaveRequest() { return false; }

    // Once after a command asked for another screen (the key shortcuts): its module name, of static storage;
    // null when none was asked for.
    virtual const char* TakeScreenRequest() { return nullptr; }

    virtual void HandleMouse(int32_t code, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t wheel,
                             int32_t ctrlState) = 0;
    // Clears the key's pressed entry (0..4095); true when it was set.
    virtual bool ClearPressedKey(int32_t key) = 0;
    // The momentary functions the key holds on every controller are released.
    virtual void ReleaseControllerKey(int32_t key) = 0;
    // The GUI root's key operation; false when there is no GUI root yet.
    virtual bool OfferGuiKey(int32_t key, int32_t modifiers, int32_t character) = 0;
    // The final image bound to the screen shader for the context, with the quad it is drawn through; false when
    // there is no image.
    virtual bool GetScreenImage(qzrenderer_state* ctx, qzxglshader*& shader, qzrenderer_mesh*& quad) = 0;

    // After the frame is presented: when the simulator asks for a screenshot, the finished frame is saved and the
    // request cleared.
    virtual void SaveRequestedScreenshot(const qzrenderer_framebuffer& /*screen*/) {}

    // The frame just drawn is on the window: its buffers have been swapped.
    virtual void NoteFramePresented() {}

    // Saves the frame under the tag (the shell's own screenshot key).
    virtual void SaveScreenshot(const qzrenderer_framebuffer& /*screen*/, const char* /*tag*/) {}

    // The target that holds the final image, for a copy instead of the draw; null when there is none to copy.
    virtual qzrenderer_framebuffer* GetScreenFramebuffer() { return nullptr; }

    // The statistics overlay's measurements of the simulator; false when it has none.
    virtual bool GetStatistics(rcsim_statistics::sim_values& /*values*/) { return false; }
};
