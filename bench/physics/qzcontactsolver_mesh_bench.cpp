/*
 * Times the two halves of a mesh's contact with the static world: gathering the nearby candidates
 * and triangles, and colliding what was gathered. The scene installs itself as the current static
 * world, which the mesh calls do not take as an argument, so it is constructed before the first
 * gather and, as the first local, destroyed last. The collide benchmark gathers once outside its
 * loop and then repeats only the scan.
 */
#include "physics/collision/qzcontactsolver_mesh.h"
#include "qzcontactsolver_benchscene.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// A 9 x 9 vertex hull bottom hovering 0.5 mm above the top object, so every vertex is a candidate for every
// object (81 candidates kept) and no contact ends the scan early.
void qzcontactsolver_mesh_CollideStatic(benchmark::State& state)
{
    qzcontactsolver_benchscene scene;
    std::vector<qzvector3f> points;
    for (int j = 0; j < 9; ++j)
    {
        for (int i = 0; i < 9; ++i)
        {
            // Nine points 0.375 apart run from -1.5 to 1.5, 0.1 m inside the objects' edges at
            // 1.6.
            points.push_back({-1.5f + 0.375f * i, -1.5f + 0.375f * j, 0.0f});
        }
    }
    qzcontactsolver_meshsource source;
    source.point_list = points.data();
    source.point_count = points.size();
    qzcontactsolver_mesh mesh(source, qzmatrix4d());
    // The lowest of the eight layers lies near z = -0.007, about 7.5 mm below the hull.
    const qzvector3d position = {0.0, 0.0, 0.0005};
    const qzmatrix3d axes;
    mesh.GatherStatic(position, axes, {}, 0.01);
    // The item count below assumes a full candidate list, so a scene that gathers less ends with
    // an error and not with a misleading rate.
    if (mesh.GetCandidateCount() != qzcontactsolver::kMaxCandidates ||
        mesh.GetNearStatic().count != qzcontactsolver_benchscene::kObjects)
    {
        state.SkipWithError("the scene does not give 81 candidates against 8 objects");
        return;
    }
    uint64_t triangles = 0;
    for (uint64_t k = 0; k < mesh.GetNearStatic().count; ++k)
    {
        triangles += mesh.GetNearStatic().entries[k].triangle_count;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(mesh.CollideStatic(position, axes, 0.2));
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    // An item is one candidate against one triangle: with all 8 x 128 = 1024 triangles gathered, a
    // round counts 81 x 1024 = 82,944.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(qzcontactsolver::kMaxCandidates * triangles));
}

void qzcontactsolver_mesh_GatherStatic(benchmark::State& state)
{
    qzcontactsolver_benchscene scene;
    std::vector<qzvector3f> points;
    for (int j = 0; j < 9; ++j)
    {
        for (int i = 0; i < 9; ++i)
        {
            points.push_back({-1.5f + 0.375f * i, -1.5f + 0.375f * j, 0.0f});
        }
    }
    qzcontactsolver_meshsource source;
    source.point_list = points.data();
    source.point_count = points.size();
    qzcontactsolver_mesh mesh(source, qzmatrix4d());
    const qzmatrix3d axes;
    for (auto _ : state)
    {
        mesh.GatherStatic({0.0, 0.0, 0.0005}, axes, {0.0, 0.0, -0.1}, 0.01);
        benchmark::DoNotOptimize(mesh.GetCandidateCount());
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(qzcontactsolver_mesh_CollideStatic);
BENCHMARK(qzcontactsolver_mesh_GatherStatic);
