#include "support/qztest_vulkanframe.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
// The end-to-end test's frame on a 320 × 240 window: clear, 64 streamed triangles, a texture let go of, the swap
// with its submission and present. Needs a display (Xvfb) and lavapipe; skipped without them.
void qzrenderer_vulkan_Frame(benchmark::State& state)
{
    qztest_vulkanframe frame(QZ_SHADER_VULKAN_DIR "/");
    if (frame.renderer == nullptr)
    {
        state.SkipWithError("no lavapipe or no display");
        return;
    }
    uint32_t number = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(frame.Frame(number++));
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(qzrenderer_vulkan_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();
