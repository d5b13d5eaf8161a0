/*
 * Times the merging of many small scenery objects into larger geometry. Each iteration builds a
 * new group of 10,000 one-patch objects with the timer stopped, merges it with the timer running,
 * and frees the result and the group with the timer stopped again. A fixed random seed gives each
 * iteration the same layout, so the iterations are comparable.
 */
#include "core/memory/qzmemory.h"
#include "core/sys/qzsysdebug.h"
#include "world/qzscenery.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace
{
// A small object: one patch of a 2 m box's top (two triangles, position and normal) and the same collision quad.
qzxglgeometry* MakeSmallGeometry(double x, double y, int n)
{
    qzxglpatch patch;
    // Three position floats and three normal floats, so the four corners give 24 floats.
    patch.vf_size = 6;
    patch.vertex_attrib_offset[0] = 0;
    patch.vertex_attrib_size[0] = 3;
    patch.vertex_attrib_offset[1] = 3;
    patch.vertex_attrib_size[1] = 3;
    // Cycles through the material ids 0 to 3, so neighbours in the list differ in material.
    patch.material_id = n % 4;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    qzxglmesh collision;
    for (const auto& c : corners)
    {
        for (float v : {c[0], c[1], 2.0f, 0.0f, 0.0f, 1.0f})
        {
            patch.vertices.PushBack(v);
        }
        collision.point_list.PushBack({c[0], c[1], 2.0f});
    }
    // Two triangles, 0-1-2 and 0-2-3, which share the diagonal from corner 0 to corner 2.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
    {
        patch.index_list.PushBack(i);
        collision.face_indices_list.PushBack(i);
    }
    patch.num_faces = 2;
    qzlist<qzxglpatch> patches;
    patches.PushBack(static_cast<qzxglpatch&&>(patch));
    qzmatrix4d matrix;
    // Elements 12 and 13 carry the object's x and y, while the vertices stay around the local
    // origin.
    matrix.m[12] = x;
    matrix.m[13] = y;
    char name[32];
    std::snprintf(name, sizeof(name), "Object_%d", n);
    qzxglgeometry* geometry = qzmemory_Create<qzxglgeometry>(qzstring_u8::ConstructFromCString(name), matrix, patches);
    geometry->mesh_collision.Swap(collision);
    return geometry;
}
} // namespace

// A static group of 10,000 small geometries scattered over 5 x 5 km, merged into 500 m tiles.
static void qzscenery_MergeObjects(benchmark::State& state)
{
    qzlist<qzstring_view> suffixes;
    for (const qzstring_view& s : {qzstring_view("__transparent"), qzstring_view("__nocollision"),
                                   qzstring_view("__noshadow"), qzstring_view("__atc"), qzstring_view("__invisible")})
    {
        suffixes.PushBack(s);
    }
    const qzlist<qzstring_view> parts;
    for (auto _ : state)
    {
        state.PauseTiming();
        qzxglscene group;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> coordinate(-2500.0, 2500.0);
        for (int i = 0; i < 10000; ++i)
        {
            // Drawn in a statement of its own: C++ leaves the order of argument evaluation open,
            // so two draws in one call could swap x and y between compilers.
            const double x = coordinate(random);
            group.geometries.PushBack(MakeSmallGeometry(x, coordinate(random), i));
        }
        state.ResumeTiming();
        qzscenery_placedlist placed = qzscenery::MergeObjects(group, parts, suffixes);
        benchmark::DoNotOptimize(placed.count);
        state.PauseTiming();
        placed.FreeAll();
        group.Destroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

BENCHMARK(qzscenery_MergeObjects)->Unit(benchmark::kMillisecond);
