#include "physics/qzcollision_object.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// A 708 x 708 vertex terrain (999,698 triangles) of 2 m cells over an analytic surface.
std::vector<qzcollision_worldtriangle> MakeLargeTerrain()
{
    const int n = 708;
    const double cell = 2.0;
    const auto vertex = [&](int i, int j)
    {
        const double x = i * cell;
        const double y = j * cell;
        return qzvector3d{x, y, 20.0 * std::sin(x / 50.0) * std::cos(y / 70.0)};
    };
    std::vector<qzcollision_worldtriangle> triangles;
    triangles.reserve(static_cast<size_t>(n - 1) * (n - 1) * 2);
    for (int j = 0; j + 1 < n; ++j)
    {
        for (int i = 0; i + 1 < n; ++i)
        {
            triangles.push_back({vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1), 32});
            triangles.push_back({vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1), 32});
        }
    }
    return triangles;
}
} // namespace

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
