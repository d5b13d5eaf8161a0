#pragma once
#include "shell/qzshell_simulator.h"

// The simulator as the shell's flight module runs it: the frame and compute steps of qzsim_frame, the frame's
// drawing, the keyboard and mouse input, the controllers' key releases and the main object's composed image. One
// lives as long as the program; the flight module's threads as its interface says.
class qzsim_shellsimulator : public qzshell_simulator
{
public:
    void Activate() override;
    // Also ends the multiplayer session through the session code's hook (none set: nothing to end).
    void Deactivate() override;
    static void SetSessionEnd(void (*end)());
    void ComputeStep(double time) override;
    void FrameStep(double time, double frameTime, rcsim_vrholder* vr) override;
    void RenderFrame(double time, double frameTime, rcsim_vrholder* vr) override;
    bool IsPaused() const override;
    void HandleKey(int32_t key, int32_t modifiers, int32_t character) override;
    bool TakeLeaveRequest() override;
    const char* TakeScreenRequest() override;
    void HandleMouse(int32_t code, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t wheel,
                     int32_t ctrlState) override;
    bool ClearPressedKey(int32_t key) override;
    void ReleaseControllerKey(int32_t key) override;
    bool OfferGuiKey(int32_t key, int32_t modifiers, int32_t character) override;
    bool GetScreenImage(qzrenderer_state* ctx, qzxglshader*& shader, qzrenderer_mesh*& quad) override;
    // Ctrl+S's second picture: the finished frame as "all"; the request is cleared.
    void SaveRequestedScreenshot(const qzrenderer_framebuffer& screen) override;
    void SaveScreenshot(const qzrenderer_framebuffer& screen, const char* tag) override;
    // The test switch's note that the window shows the frame.
    void NoteFramePresented() override;

    qzrenderer_framebuffer* GetScreenFramebuffer() override; // the main object's composition target
    // The frame's latest step and compute durations, the last drawing's, the last whole second's figures, the
    // scene's counts and pilot 0's viewer and model.
    bool GetStatistics(rcsim_statistics::sim_values& values) override;

    double GetRenderDuration() const { return m_RenderDuration; } // s, of the last frame drawn

private:
    double m_RenderDuration = 0.0; // s
};
