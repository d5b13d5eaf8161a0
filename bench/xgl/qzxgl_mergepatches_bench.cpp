/*
 * Times merging 1,000 separately owned patches, each with its own transform, into one patch. The
 * group is built once before the loop and holds raw pointers into patches that the same struct
 * owns. Each pass merges into a new target and compares its vertex count with the 1,000,000 put
 * in; a mismatch ends the run with an error.
 */
#include "xgl/geometry/qzxgl_mergepatches.h"
#include "xgl/geometry/qzxglpatch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kPatches = 1000;
constexpr uint32_t kVertices = 1000;

// 1,000 strip patches of 1,000 vertices (position, normal, uv), each placed by its own turn and offset, as the
// parts of a scenery object are merged into one draw.
struct patch_group
{
    patch_group()
    {
        patches.reserve(kPatches);
        for (uint32_t p = 0; p < kPatches; ++p)
        {
            auto patch = std::make_unique<qzxglpatch>();
            patch->vf_size = 8;
            const int32_t offsets[3][3] = {{0, 0, 3}, {1, 3, 3}, {4, 6, 2}};
            for (const auto& [kind, offset, size] : offsets)
            {
                patch->vertex_attrib_offset[kind] = offset;
                patch->vertex_attrib_size[kind] = size;
            }
            patch->vertices.Reserve(uint64_t(kVertices) * 8);
            for (uint32_t v = 0; v < kVertices; ++v)
            {
                const float x = float(v / 2);
                const float y = float(v % 2);
                for (float f : {x, y, 0.0f, 0.0f, 0.0f, 1.0f, x * 0.1f, y})
                {
                    patch->vertices.PushBack(f);
                }
                patch->strip_index_list.PushBack(v);
            }
            // The raw pointer is taken before ownership moves into the vector. Moving a unique_ptr
            // leaves the patch at its address, so the entry stays valid.
            qzxgl_patchgroupentry entry;
            entry.patch = patch.get();
            entry.transform = qzmatrix4d::FromAxisAngle(0.001 * p, {0.0, 0.0, 1.0});
            // Written after the rotation, which sets the whole matrix. Patch 500 is turned by 0.5
            // radians and shifted to x = 1500.
            entry.transform.m[12] = 3.0 * p;
            group.PushBack(entry);
            patches.push_back(std::move(patch));
        }
    }

    std::vector<std::unique_ptr<qzxglpatch>> patches;
    qzxgl_patchgroup group;
};

void qzxgl_MergePatches(benchmark::State& state)
{
    const auto g = std::make_unique<patch_group>();
    for (auto _ : state)
    {
        // Constructed inside the loop so that no pass reuses an earlier one's storage; its
        // destruction is timed too.
        qzxglpatch merged;
        ::qzxgl_MergePatches(merged, qzstring_u8("merged"), g->group);
        benchmark::DoNotOptimize(merged.vertices.data);
        if (merged.GetVertexCount() != uint64_t(kPatches) * kVertices)
        {
            state.SkipWithError("vertices were lost");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPatches) * kVertices);
}
} // namespace

BENCHMARK(qzxgl_MergePatches)->Unit(benchmark::kMillisecond);
