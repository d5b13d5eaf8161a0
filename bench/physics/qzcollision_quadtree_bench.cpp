#include "physics/qzcollision_object.h"
#include "qzcollision_benchterrain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The scenery's own object: 20 triangles per leaf, cells down to 4 x 4 x 40 m.
static void qzcollision_quadtree_BuildFromTriangles(benchmark::State& state)
{
    const std::vector<qzcollision_worldtriangle> triangles = MakeLargeTerrain();
    for (auto _ : state)
    {
        qzcollision_object object;
        benchmark::DoNotOptimize(
            object.BuildFromWorldTriangles(triangles.data(), triangles.size(), 20, {4.0, 4.0, 40.0}, false));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(triangles.size()));
}

BENCHMARK(qzcollision_quadtree_BuildFromTriangles)->Unit(benchmark::kMillisecond);
