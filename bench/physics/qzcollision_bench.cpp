#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_object.h"
#include "qzcollision_benchterrain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
// One world holding a 708 x 708 vertex terrain (999,698 triangles, 2 m cells), built once for all benchmarks.
class large_world
{
public:
    large_world()
    {
        const std::vector<qzcollision_worldtriangle> triangles = MakeLargeTerrain();
        m_Object = new qzcollision_object();
        m_Object->BuildFromWorldTriangles(triangles.data(), triangles.size(), 20, {4.0, 4.0, 40.0}, false);
        world.AddObject(m_Object);
        world.Update({5000.0, 5000.0, 5000.0});
        extent = kLargeTerrainSize;
    }

    ~large_world() { world.RemoveObject(m_Object); }

    qzcollision world;
    double extent = 0.0; // m

private:
    qzcollision_object* m_Object = nullptr;
};

large_world& GetWorld()
{
    static large_world world;
    return world;
}

std::vector<qzvector3d> MakePoints(double extent, size_t count)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<double> position(0.0, extent);
    std::vector<qzvector3d> points;
    for (size_t i = 0; i < count; ++i)
    {
        const double x = position(random);
        const double y = position(random);
        points.push_back({x, y, LargeTerrainHeight(x, y) + 0.5});
    }
    return points;
}
} // namespace

// Ground height under a model 0.5 m above the terrain (the simulator's per-frame query).
static void qzcollision_GetHeight(benchmark::State& state)
{
    large_world& w = GetWorld();
    const std::vector<qzvector3d> points = MakePoints(w.extent, 4096);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(w.world.GetHeight(points[i], state.range(0) != 0));
        i = (i + 1) % points.size();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(qzcollision_GetHeight)->Arg(0)->Arg(1);

// A 1 m sphere moving at 30 m/s over one 0.02 s step, as a wheel gathers its near static objects.
static void qzcollision_CollectObjects(benchmark::State& state)
{
    large_world& w = GetWorld();
    const std::vector<qzvector3d> points = MakePoints(w.extent, 4096);
    qzcollision_nearstatic near;
    size_t i = 0;
    for (auto _ : state)
    {
        const qzvector3d& start = points[i];
        w.world.CollectObjects(start, {start.x + 0.6, start.y, start.z}, 1.0, near);
        benchmark::DoNotOptimize(near.count);
        i = (i + 1) % points.size();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(qzcollision_CollectObjects);
