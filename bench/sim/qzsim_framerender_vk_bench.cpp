// The whole frame as the program draws it through the Vulkan back end: the default field with the trainer at
// 1280 × 720, the aircraft at rest before the first click, through the front end's screen and present passes onto a
// real window, as qzsim_framerender_gl_bench does through OpenGL. Run it on an X server with a Vulkan driver (make
// bench-frame starts a private Xvfb; Mesa's lavapipe draws). Without one every benchmark reports an error.
//
// impostor_faces_per_s and impostor_refreshes_per_s count the sky impostor's faces and whole pictures drawn during
// the timed frames.
//
// Each benchmark is one graphics quality level. Its time is the frame on the render thread, from the front end's
// frame to a finished swap with the device idle. No per-pass split: the passes are recorded into command buffers
// and run together at the submission, so there is no boundary to time between them.
#include "core/strings/qzstring.h"
#include "core/threads/qzsystimer.h"
#include "qzsim_framebench.h"
#include "renderer/qzrenderer.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_standalone.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kVkWarmUpFrames = 20; // the cube-map countdown, first uploads and pipeline builds settle
constexpr int32_t kVkTimedFrames = 60;

struct vk_frame_figures
{
    double processor = 0.0;     // s, over the timed frames
    std::vector<double> frames; // s each
    double timed = 0.0;         // s, the timed frames' wall-clock time
    uint64_t impostor_faces = 0;
    uint64_t impostor_refreshes = 0;
    std::string error;
};

// Starts the simulator at the quality level over a fresh user folder and draws its frames. Render thread.
void DrawVkFrames(int32_t level, const std::string& userFolder, vk_frame_figures& out)
{
    qzrenderer_vulkan renderer;
    if (!renderer.Init(qzstring::ConstructFromChars(4096, QZ_SHADER_VULKAN_DIR "/"), qzstring(), false, false))
    {
        out.error = "no Vulkan device";
        return;
    }
    qzrenderer::SetCurrent(&renderer);
    {
        qzsim_standalone program(
            userFolder, kFrameBenchWidth, kFrameBenchHeight,
            [level](module_config& config)
            { config.Write([level](qzsettings_sim& settings) { settings.graphics_quality = level; }); },
            [](module_config* config) { return std::make_unique<qzsim_framebench_renderhost>(config); });
        qzsim_framebench_stepper frame(program);
        for (int32_t i = 0; i < qzsim_FrameBenchFrames(kVkWarmUpFrames); ++i)
        {
            frame();
        }
        renderer.gl_Finish();
        const std::array<uint64_t, 2> impostorBefore = qzsim_FrameBenchImpostorCounts();
        const double timedStart = qzsystimer::GetTime();
        const double processorStart = qzsim_FrameBenchProcessTime();
        for (int32_t i = 0; i < qzsim_FrameBenchFrames(kVkTimedFrames); ++i)
        {
            const double start = qzsystimer::GetTime();
            frame();
            renderer.gl_Finish();
            out.frames.push_back(qzsystimer::GetTime() - start);
        }
        out.processor = qzsim_FrameBenchProcessTime() - processorStart;
        out.timed = qzsystimer::GetTime() - timedStart;
        const std::array<uint64_t, 2> impostorAfter = qzsim_FrameBenchImpostorCounts();
        out.impostor_faces = impostorAfter[0] - impostorBefore[0];
        out.impostor_refreshes = impostorAfter[1] - impostorBefore[1];
        renderer.gl_Finish();
    }
    qzrenderer::SetCurrent(nullptr);
}

void qzsim_FrameRenderVk(benchmark::State& state)
{
    vk_frame_figures figures;
    if (!qzsim_FrameBenchPlay(state, true, "no X display (run it through make bench-frame)", figures.error,
                              figures.frames,
                              [&](const std::string& user) { DrawVkFrames(int32_t(state.range(0)), user, figures); }))
    {
        return;
    }
    state.counters["cpu_ms"] = figures.processor * 1000.0 / double(figures.frames.size());
    qzsim_FrameBenchSetImpostorCounters(state, figures.impostor_faces, figures.impostor_refreshes, figures.timed);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
} // namespace

BENCHMARK(qzsim_FrameRenderVk)
    ->DenseRange(0, 3)
    ->Iterations(kVkTimedFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
