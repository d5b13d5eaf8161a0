#include "core/memory/qzlist.h"
#include "scene/objects/qzscene_trees.h"
#include "scene/qzscene_treestesting.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
// A forest of 100,000 plants over 4 x 4 km, a fixed scatter (no clock, no seed from outside).
qzlist<qzscenery_plantinstance> MakeForest()
{
    qzlist<qzscenery_plantinstance> plants;
    uint32_t seed = 12345u;
    const auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    for (int32_t i = 0; i < 100000; ++i)
    {
        qzscenery_plantinstance plant;
        plant.x = next() * 4000.0 - 2000.0;
        plant.y = next() * 4000.0 - 2000.0;
        plant.z = next() * 30.0;
        plant.height = float(6.0 + next() * 10.0);
        plant.rotation = float(next() * 6.28);
        plant.variation = int32_t(next() * 4.0);
        plants.PushBack(plant);
    }
    return plants;
}

// The whole build on the recording renderer: tiles, tree data, the shared buffer's vertices and indices; the
// device's own uploads are not part of it.
void qzscene_trees_BuildTreeData(benchmark::State& state)
{
    const qzlist<qzscenery_plantinstance> plants = MakeForest();
    qzscene_treesrenderer renderer;
    renderer.keep_bytes = false;
    for (auto _ : state)
    {
        qzscene_trees trees;
        benchmark::DoNotOptimize(trees.BuildTreeData(plants));
        state.PauseTiming();
        renderer.uploads.clear();
        trees.Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(plants.count));
}
} // namespace

BENCHMARK(qzscene_trees_BuildTreeData)->Unit(benchmark::kMillisecond);
