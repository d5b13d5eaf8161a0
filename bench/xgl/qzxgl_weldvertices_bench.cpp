/*
 * Times welding a triangle soup back into an indexed mesh with shared corners. The grid is
 * generated once, and each pass welds it into new output lists. The run stops with an error unless
 * the position count drops to the number of grid corners while the index count stays the same.
 */
#include "xgl/geometry/qzxgl_weldvertices.h"

#include <benchmark/benchmark.h>

namespace
{
// A terrain-like grid of 250 x 200 quads, two triangles each, every triangle with its own three corners: the
// unwelded soup that collision meshes are built from (300,000 positions weld to 50,451).
struct grid
{
    grid()
    {
        constexpr uint32_t kColumns = 250;
        constexpr uint32_t kRows = 200;
        positions.Reserve(6 * kColumns * kRows);
        indices.Reserve(6 * kColumns * kRows);
        for (uint32_t r = 0; r < kRows; ++r)
        {
            for (uint32_t c = 0; c < kColumns; ++c)
            {
                // Height depends only on the corner's column and row, so neighbouring quads
                // compute identical floats for a shared corner and it can weld. Column 2, row 1
                // gives (14 + 13) % 17 = 10, a height of 0.1.
                const qzvector3f p00 = {0.5f * float(c), 0.5f * float(r), 0.01f * float((c * 7 + r * 13) % 17)};
                const qzvector3f p10 = {0.5f * float(c + 1), 0.5f * float(r),
                                        0.01f * float(((c + 1) * 7 + r * 13) % 17)};
                const qzvector3f p01 = {0.5f * float(c), 0.5f * float(r + 1),
                                        0.01f * float((c * 7 + (r + 1) * 13) % 17)};
                const qzvector3f p11 = {0.5f * float(c + 1), 0.5f * float(r + 1),
                                        0.01f * float(((c + 1) * 7 + (r + 1) * 13) % 17)};
                for (const qzvector3f& p : {p00, p10, p11, p00, p11, p01})
                {
                    // Read before the push, the count is the index of the position about to be
                    // added.
                    indices.PushBack(uint32_t(positions.count));
                    positions.PushBack(p);
                }
            }
        }
    }

    qzlist<qzvector3f> positions;
    qzlist<uint32_t> indices;
};

void qzxgl_weldvertices_WeldGrid(benchmark::State& state)
{
    const grid g;
    for (auto _ : state)
    {
        qzlist<qzvector3f> outPositions;
        qzlist<uint32_t> outIndices;
        const bool ok = qzxgl_WeldVertices(g.positions, g.indices, outPositions, outIndices);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(outIndices.data);
        // 250 × 200 quads have 251 × 201 = 50,451 distinct corners.
        if (outPositions.count != 251 * 201 || outIndices.count != g.indices.count)
        {
            state.SkipWithError("grid did not weld to its shared corners");
            break;
        }
    }
    // Items are triangles: 300,000 indices make 100,000 for each pass.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(g.indices.count / 3));
}
} // namespace

BENCHMARK(qzxgl_weldvertices_WeldGrid)->Unit(benchmark::kMillisecond);
