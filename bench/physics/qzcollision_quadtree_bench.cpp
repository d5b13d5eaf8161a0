/*
 * Times how long a collision object takes to build from a terrain of 999,698 triangles, by two
 * routes. One benchmark hands the world triangles straight to an object; the other first cuts them
 * into geometries with placement matrices, so its time also covers gathering them through the
 * scene's entries. Both prepare their input ahead of the timed loop and count one item per
 * triangle, so the two rates compare directly.
 */
#include "core/numerics/qzmatrix4d.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_object.h"
#include "physics/visual/qzxglgeometry_base.h"
#include "qzcollision_benchterrain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// The scenery's own object: 20 triangles per leaf, cells down to 4 x 4 x 40 m.
static void qzcollision_quadtree_BuildFromTriangles(benchmark::State& state)
{
    const std::vector<qzcollision_worldtriangle> triangles = MakeLargeTerrain();
    for (auto _ : state)
    {
        // The object lives for one round, so each build starts from a new one and the figure
        // includes its destruction.
        qzcollision_object object;
        benchmark::DoNotOptimize(
            object.BuildFromWorldTriangles(triangles.data(), triangles.size(), 20, {4.0, 4.0, 40.0}, false));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(triangles.size()));
}

BENCHMARK(qzcollision_quadtree_BuildFromTriangles)->Unit(benchmark::kMillisecond);

// The same terrain as the scenery hands it over: 100 geometries of about 10,000 triangles each, placed by their
// entries' matrices, gathered and built into the "scenestatic" object.
static void qzcollision_Build(benchmark::State& state)
{
    const std::vector<qzcollision_worldtriangle> triangles = MakeLargeTerrain();
    constexpr size_t kGeometries = 100;
    // Rounded up: (999,698 + 99) / 100 = 9,997 triangles each, which leaves 9,995 for the last.
    // Rounding down to 9,996 would leave 98 over and open a 101st geometry.
    const size_t perGeometry = (triangles.size() + kGeometries - 1) / kGeometries;
    // The entries hold plain pointers to the geometries; unique_ptr keeps each one at a fixed
    // address while the vector grows.
    std::vector<std::unique_ptr<qzxglgeometry_base>> geometries;
    qzlist<qzcollision_sceneentry> entries;
    for (size_t first = 0; first < triangles.size(); first += perGeometry)
    {
        geometries.push_back(std::make_unique<qzxglgeometry_base>());
        qzxglgeometry_base& geometry = *geometries.back();
        geometry.SetName("ground");
        // Points relative to the geometry's first corner; the entry's matrix moves them back.
        const qzvector3d origin = triangles[first].a;
        const auto local = [&](const qzvector3d& p)
        {
            return qzvector3f{static_cast<float>(p.x - origin.x), static_cast<float>(p.y - origin.y),
                              static_cast<float>(p.z - origin.z)};
        };
        for (size_t i = first; i < std::min(triangles.size(), first + perGeometry); ++i)
        {
            for (const qzvector3d* p : {&triangles[i].a, &triangles[i].b, &triangles[i].c})
            {
                // The index is the point count before the point itself is pushed, so this must
                // come first. Corners are not shared: each triangle adds three points.
                geometry.mesh_collision.face_indices_list.PushBack(
                    static_cast<uint32_t>(geometry.mesh_collision.point_list.count));
                geometry.mesh_collision.point_list.PushBack(local(*p));
            }
        }
        qzmatrix4d placement;
        placement.m[12] = origin.x;
        placement.m[13] = origin.y;
        placement.m[14] = origin.z;
        entries.PushBack({&geometry, placement, 0});
    }
    for (auto _ : state)
    {
        qzcollision_object* slot = nullptr;
        benchmark::DoNotOptimize(qzcollision::Build(slot, entries, "scenestatic", {4.0, 4.0, 40.0}));
        delete slot;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(triangles.size()));
}

BENCHMARK(qzcollision_Build)->Unit(benchmark::kMillisecond);
