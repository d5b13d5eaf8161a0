#include "renderer/qzrenderer_fbo.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/qzsim_framerender.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_renderframe.h"
#include "sim/qzsim_renderhost.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_nullrenderer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Frames before the recording renderer starts afresh: its call log grows with every call, and a long log would
// make the figure the log's allocations rather than the frame's.
constexpr int64_t kRendererRounds = 16;

// The test suites' recording renderer with framebuffers and command lists, as the explicit back end has.
class render_bench_renderer : public qztest_nullrenderer
{
public:
    render_bench_renderer()
        : qztest_nullrenderer(kind::vulkan)
    {
    }

    bool gl_FramebufferCreate(void*, qzrenderer_framebuffer& framebuffer, int32_t, bool, bool) override
    {
        framebuffer.fbo = std::make_unique<qzrenderer_fbo>();
        return true;
    }

    void gl_CommandBufferCreateDeferred(void*, const qzstring_u8&, qzrenderer_commandbuffer& record) override
    {
        record.deferred = std::make_unique<qzrenderer_resource>();
    }

    bool gl_RenderPassBegin(qzrenderer_state*, qzrenderer_framebuffer*, int32_t, bool, bool, bool, const float*,
                            const qzrenderer_rect&, const char*) override
    {
        return true;
    }
};

class render_bench_host : public qzsim_renderhost
{
public:
    void GetWindowSize(int32_t& width, int32_t& height) const override
    {
        width = 1280;
        height = 720;
    }

    bool ShowsFrameRate() const override { return true; }
};

// One frame of the flight module with range(0) views over an empty scene and one pilot aircraft.
void qzsim_RenderFrame(benchmark::State& state)
{
    auto renderer = std::make_unique<render_bench_renderer>();
    qzrenderer::SetCurrent(renderer.get());
    qzscene scene(nullptr);
    qzscenemodel* aircraft = new qzscenemodel(&scene, qzstring_u8("bench"));
    scene.AddSceneModel(aircraft, 0, 0, 0, 0);
    qzsim_main main(1280, 720);
    qzsim_main::SetCurrent(&main);
    qzsimplayer pilot{0, nullptr};
    pilot.SetAircraftId(aircraft->id);
    qzsim::SetPlayer(0, &pilot);
    qzsim::GetSettings().splitscreen = state.range(0) == 2 ? 2 : 0;
    render_bench_host host;
    qzsim_framerender& render = qzsim_framerender::Get();
    render.SetHost(&host);
    render.ResetLayout();
    qzsim::RenderFrame(0.0, 0.02, nullptr); // lays the views out

    double now = 0.0;
    int64_t rounds = 0;
    for (auto _ : state)
    {
        now += 0.02;
        qzsim::RenderFrame(now, 0.02, nullptr);
        if (++rounds % kRendererRounds == 0)
        {
            state.PauseTiming();
            auto fresh = std::make_unique<render_bench_renderer>();
            qzrenderer::SetCurrent(fresh.get());
            renderer = std::move(fresh);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["views"] = double(main.views.size());

    render.SetHost(nullptr);
    render.ResetLayout();
    qzsim::GetSettings().splitscreen = 0;
    qzsim::SetPlayer(0, nullptr);
    qzsim_main::SetCurrent(nullptr);
    main.Release();
    scene.RemoveSceneModel(aircraft);
    qzrenderer::SetCurrent(nullptr);
}
} // namespace

BENCHMARK(qzsim_RenderFrame)->Arg(1)->Arg(2);
