/*
 * Times merging 10,000 placements of one shared geometry into a single new geometry. The town is
 * built once, ahead of the timed loop, and the scratch list is kept from pass to pass. Each pass
 * checks that one patch holding all 1,000,000 vertices came out, then destroys the result, so the
 * check and the destruction count towards the measured time.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "xgl/geometry/qzxgl_mergegeometries.h"
#include "xgl/geometry/qzxgl_placedgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr uint32_t kCopies = 10000;
constexpr uint32_t kVertices = 100;

// One scenery object of one 100-vertex strip patch (position, normal, uv) placed 10,000 times over 5 × 5 km, every
// tenth copy stretched, as the scenery loader merges a town's lamp posts.
struct placed_town
{
    placed_town()
    {
        qzlist<qzxglpatch> patches;
        qzxglpatch& patch = *patches.EmplaceBack();
        patch.vf_size = 8;
        // Each row is attribute index, first float and float count; the last row takes floats 6
        // and 7 and so fills the 8 floats of vf_size.
        const int32_t offsets[3][3] = {{0, 0, 3}, {1, 3, 3}, {4, 6, 2}};
        for (const auto& [kind, offset, size] : offsets)
        {
            patch.vertex_attrib_offset[kind] = offset;
            patch.vertex_attrib_size[kind] = size;
        }
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            // Vertices come in pairs that share x and differ in z: v = 5 gives x = 0.2 and z = 1.
            const float x = float(v / 2) * 0.1f;
            const float z = float(v % 2);
            for (float f : {x, 0.0f, z, 0.0f, 1.0f, 0.0f, x, z})
            {
                patch.vertices.PushBack(f);
            }
            patch.strip_index_list.PushBack(v);
        }
        geometry = qzmemory_Create<qzxglgeometry>(qzstring_u8("lamp"), qzmatrix4d(), patches);
        placed.resize(kCopies);
        for (uint32_t i = 0; i < kCopies; ++i)
        {
            placed[i].geometry = geometry;
            placed[i].placement = qzmatrix4d::FromAxisAngle(0.1 * i, {0.0, 0.0, 1.0});
            // Set after the rotation, since that assignment replaces the whole matrix. Copy 1234
            // stands at x = 50 × 34 = 1700 and y = 50 × 12 = 600.
            placed[i].placement.m[12] = 50.0 * (i % 100);
            placed[i].placement.m[13] = 50.0 * (i / 100);
            placed[i].scale = i % 10 == 0 ? qzvector3d{1.0, 1.0, 1.5} : qzvector3d{1.0, 1.0, 1.0};
        }
    }

    ~placed_town() { qzmemory_Destroy(geometry); }

    qzxglgeometry* geometry = nullptr;
    std::vector<qzxgl_placedgeometry> placed;
};

void qzxgl_MergePlacedGeometries(benchmark::State& state)
{
    placed_town town;
    qzlist<qzxglgeometry_base*> scratch;
    for (auto _ : state)
    {
        qzxglgeometry* merged = ::qzxgl_MergePlacedGeometries(town.placed.data(), town.placed.size(), nullptr, scratch,
                                                              qzstring_u8("lamps"));
        // The order matters: null is ruled out before the list is read, and the count before
        // element 0 is.
        if (merged == nullptr || merged->patch_list.count != 1 ||
            merged->patch_list[0].GetVertexCount() != uint64_t(kCopies) * kVertices)
        {
            state.SkipWithError("vertices were lost");
            qzmemory_Destroy(merged);
            break;
        }
        qzmemory_Destroy(merged);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCopies) * kVertices);
}
} // namespace

BENCHMARK(qzxgl_MergePlacedGeometries)->Unit(benchmark::kMillisecond);
