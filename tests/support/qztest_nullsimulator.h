#pragma once
#include "shell/qzshell_simulator.h"

#include <cstdint>

// A simulator for tests that does nothing: no screen image, no GUI root, no pressed keys. Fakes override only
// what they watch. Calls may come from any thread.
class qztest_nullsimulator : public qzshell_simulator
{
public:
    void Activate() override {}

    void Deactivate() override {}

    void ComputeStep(double) override {}

    void FrameStep(double, double, rcsim_vrholder*) override {}

    void RenderFrame(double, double, rcsim_vrholder*) override {}

    void HandleKey(int32_t, int32_t, int32_t) override {}

    void HandleMouse(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}

    bool ClearPressedKey(int32_t) override { return false; }

    void ReleaseControllerKey(int32_t) override {}

    bool OfferGuiKey(int32_t, int32_t, int32_t) override { return false; }

    bool GetScreenImage(qzrenderer_state*, qzxglshader*&, qzrenderer_mesh*&) override { return false; }
};
