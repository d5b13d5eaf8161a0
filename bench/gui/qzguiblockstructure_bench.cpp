#include "gui/base/qzguiblockstructure.h"
#include "gui/base/qzguitexturematrix.h"
#include "qzgui_benchatlas.h"
#include "xgl/shaders/gui/qzxglshader_gui.h"

#include <benchmark/benchmark.h>

namespace
{
// A full-screen panel whose one cell tiles an 8 × 8 sprite both ways: 240 × 135 tiles, 129,600 vertices, which
// the batch submits in two parts below the 16-bit index limit.
void qzguiblockstructure_Draw(benchmark::State& state)
{
    qzgui_benchatlas atlas;
    const qzguitextureinfo row = atlas.Row("tile", 0, 0, 16, 16, 8, 8, 1, 1);
    qzgui_LoadRegionTable(&row, 1);
    qzguitexturematrix matrix(row.region_name);
    matrix.ResolveRegions(atlas.name);
    qzguiblockstructure block(&matrix);
    block.SetSize(1920, 1080);
    qzgui_benchrenderer renderer;
    qztest_currentrenderer current(&renderer);
    qzxglshader_gui::CreateGlobal();
    for (auto _ : state)
    {
        block.Draw(0, 0, 0, 0, {1, 1, 1, 1});
    }
    qzxglshader_gui::DestroyGlobal();
    state.SetItemsProcessed(static_cast<int64_t>(renderer.vertices)); // vertices
    state.counters["submissions/draw"] =
        static_cast<double>(renderer.submissions) / static_cast<double>(state.iterations());
    state.counters["vertices/draw"] = static_cast<double>(renderer.vertices) / static_cast<double>(state.iterations());
}

BENCHMARK(qzguiblockstructure_Draw)->Unit(benchmark::kMicrosecond);
} // namespace
