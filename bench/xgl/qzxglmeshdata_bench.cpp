/*
 * Times gathering ten patches into one shared mesh data object and then optimising that object.
 * The patches are built once and used again by each pass, while the holder starts out null every
 * time and is handed to each add call in turn. Optimising comes last, when all ten patches have
 * been added.
 */
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/geometry/qzxglpatch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr uint32_t kPatches = 10;
constexpr uint32_t kVerticesPerPatch = 50000; // 500k vertices in all

// A patch of position + normal + uv vertices with a triangle list over them, as model meshes come.
qzxglpatch MakePatch()
{
    qzxglpatch patch;
    patch.vertex_attrib_offset[0] = 0;
    patch.vertex_attrib_size[0] = 3;
    patch.vertex_attrib_offset[1] = 3;
    patch.vertex_attrib_size[1] = 3;
    patch.vertex_attrib_offset[4] = 6;
    patch.vertex_attrib_size[4] = 2;
    patch.vf_size = 8;
    patch.vertices.Reserve(uint64_t(kVerticesPerPatch) * 8);
    for (uint32_t v = 0; v < kVerticesPerPatch; ++v)
    {
        const float a = 0.001f * float(v);
        for (float f : {a, 2.0f * a, 0.5f, std::cos(a), std::sin(a), 0.0f, a, 1.0f - a})
        {
            patch.vertices.PushBack(f);
        }
    }
    patch.index_list.Reserve(uint64_t(kVerticesPerPatch - 2) * 3);
    // Each vertex but the last two starts a triangle, which gives 49,998 triangles and matches the
    // reserve above and num_faces below.
    for (uint32_t v = 0; v + 2 < kVerticesPerPatch; ++v)
    {
        for (uint32_t i : {v, v + 1, v + 2})
        {
            patch.index_list.PushBack(i);
        }
    }
    patch.num_faces = kVerticesPerPatch - 2;
    return patch;
}

void qzxglmeshdata_AddAndOptimise(benchmark::State& state)
{
    qzlist<qzxglpatch> patches;
    for (uint32_t p = 0; p < kPatches; ++p)
    {
        patches.PushBack(MakePatch());
    }
    for (auto _ : state)
    {
        std::shared_ptr<qzxglmeshdata> holder;
        for (qzxglpatch& patch : patches)
        {
            // Drops the mesh data a previous pass may have left on the patch, so that every pass
            // starts from the same state.
            patch.mesh_data.reset();
            qzxglmeshdata_AddPatch(patch, holder, false);
        }
        OptimizeVertexFormatAndIndexList(*holder, true);
        benchmark::DoNotOptimize(holder->vertex_bytes.data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPatches * kVerticesPerPatch);
    // 32 bytes are one vertex of 8 four-byte floats.
    state.SetBytesProcessed(int64_t(state.iterations()) * kPatches * kVerticesPerPatch * 32);
}
} // namespace

BENCHMARK(qzxglmeshdata_AddAndOptimise)->Unit(benchmark::kMillisecond);
