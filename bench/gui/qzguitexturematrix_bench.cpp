/*
 * Times how long a set of texture matrices takes to look up its sprite regions by name. The region
 * table is loaded and the matrices built beforehand; each iteration resolves the same matrices
 * again.
 */
#include "gui/base/qzguitexturematrix.h"
#include "qzgui_benchatlas.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The skins' start-up: a 640-row region table (80 sprites of eight cells over the seven states' suffixes) and 60
// widget classes of four elements each resolving against one atlas.
void qzguitexturematrix_ResolveRegions(benchmark::State& state)
{
    // Declared first and so destroyed last: the matrices are gone before the atlas empties the
    // region table and the texture cache.
    qzgui_benchatlas atlas;
    const char* const suffixes[] = {"", "_disabled", "_over", "_down", "_click", "_inactive", "_focus", "_other"};
    std::vector<qzguitextureinfo> rows;
    for (int sprite = 0; sprite < 80; ++sprite)
    {
        for (int cell = 0; cell < 8; ++cell)
        {
            const std::string name = "sprite" + std::to_string(sprite) + suffixes[cell];
            // The modulo keeps each cell inside the atlas: sprite 79 starts at y = 237 and ends at
            // 245, below 256.
            rows.push_back(atlas.Row(name, 0, 0, cell * 8, sprite * 3 % 240, 8, 8, 0, 0));
        }
    }
    qzgui_LoadRegionTable(rows.data(), rows.size());
    std::vector<std::unique_ptr<qzguitexturematrix>> matrices;
    for (int m = 0; m < 60; ++m)
    {
        qzstring names[4];
        for (int e = 0; e < 4; ++e)
        {
            // The step of 17 gives each matrix four different sprites: m = 59 takes 59, 76, 13 and
            // 30.
            const std::string name = "sprite" + std::to_string((m + e * 17) % 80);
            names[e] = qzstring::ConstructFromChars(name.size(), name.c_str());
        }
        matrices.push_back(std::make_unique<qzguitexturematrix>(names, 4, nullptr));
    }
    for (auto _ : state)
    {
        for (const auto& matrix : matrices)
        {
            matrix->ResolveRegions(atlas.name);
        }
        benchmark::DoNotOptimize(matrices[0]->GetRegion(0, 0).valid);
    }
    state.SetItemsProcessed(state.iterations() * 60); // matrices resolved
    state.counters["rows"] = static_cast<double>(rows.size());
}

BENCHMARK(qzguitexturematrix_ResolveRegions)->Unit(benchmark::kMillisecond);
} // namespace
