#include "menu/qzpaint.h"
#include "menu/qzpaint_commandlist.h"
#include "menu/qzpaint_vertex.h"
#include "renderer/qzrenderer_records.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
// A menu frame's worth of small quads in one texture, laid out in rows.
void MakeQuad(int64_t i, qzpaint_vertex out[4])
{
    const float x = float(i % 100) * 0.01f;
    const float y = float(i / 100 % 100) * 0.01f;
    const float corners[4][2] = {{x, y}, {x + 0.01f, y}, {x + 0.01f, y + 0.01f}, {x, y + 0.01f}};
    for (int k = 0; k < 4; ++k)
    {
        out[k].x = corners[k][0];
        out[k].y = corners[k][1];
    }
}

qzrenderer_rect Viewport()
{
    qzrenderer_rect viewport;
    viewport.width = 1920;
    viewport.height = 1080;
    viewport.aspect = 1080.0f / 1920.0f;
    return viewport;
}

// Emitting and flushing a frame of quads or triangles; the command list is cleared without a renderer, so only
// the painter's own work is measured. Items are vertices.
void qzpaint_EmitAndFlush(benchmark::State& state)
{
    const bool quads = state.range(0) != 0;
    const int64_t count = state.range(1);
    qzpaint painter(qzstring("en"), true, false, false, false);
    qzpaint_style style;
    qzpaint_vertex quad[4];
    for (auto _ : state)
    {
        painter.Begin(Viewport());
        painter.SelectStyle(style);
        for (int64_t i = 0; i < count; ++i)
        {
            MakeQuad(i, quad);
            if (quads)
            {
                painter.EmitQuad(quad[0], quad[1], quad[2], quad[3]);
            }
            else
            {
                painter.EmitTriangle(quad[0], quad[1], quad[2]);
            }
        }
        painter.FlushBatch();
        benchmark::DoNotOptimize(painter.GetCommandList()->Execute(nullptr));
        painter.RewindBuffers();
    }
    state.SetItemsProcessed(state.iterations() * count * (quads ? 4 : 3));
}

BENCHMARK(qzpaint_EmitAndFlush)->ArgNames({"quads", "count"})->Args({1, 10000})->Args({0, 100000});
} // namespace
