#include "physics/collision/qzcontactsolver_sphere.h"
#include "qzcontactsolver_benchscene.h"

#include <benchmark/benchmark.h>

namespace
{
// A 1.5 m sphere sunk 0.5 mm into the top object: it gathers (nearly) every triangle of the eight objects and
// touches only a few, so the scan runs to the end.
void qzcontactsolver_sphere_CollideStatic(benchmark::State& state)
{
    qzcontactsolver_benchscene scene;
    const double radius = 1.5;
    const qzvector3d position = {0.1, 0.2, radius - 0.0005};
    qzcontactsolver_sphere sphere;
    sphere.GatherStatic(position, qzmatrix3d(), {}, {}, radius, 0.01);
    uint64_t triangles = 0;
    for (uint64_t k = 0; k < sphere.GetNearStatic().count; ++k)
    {
        triangles += sphere.GetNearStatic().entries[k].triangle_count;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(sphere.CollideStatic(position, {}));
    }
    state.counters["objects"] = static_cast<double>(sphere.GetNearStatic().count);
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["contacts"] = static_cast<double>(sphere.GetStaticList().GetCount());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(triangles));
}
} // namespace

BENCHMARK(qzcontactsolver_sphere_CollideStatic);
