#include "renderer/opengl/qzrenderer_opengl_texturebuffer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
// Float to half conversion over a spread of magnitudes, as a buffer of mixed values is filled.
void qzrenderer_opengl_texturebuffer_ToHalf(benchmark::State& state)
{
    std::vector<float> values(4096);
    for (size_t i = 0; i < values.size(); ++i)
    {
        values[i] = (float(i) - 2048.0f) * 0.37f;
    }
    for (auto _ : state)
    {
        for (float value : values)
        {
            benchmark::DoNotOptimize(qzrenderer_opengl_texturebuffer::ToHalf(value));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}
} // namespace

BENCHMARK(qzrenderer_opengl_texturebuffer_ToHalf);
