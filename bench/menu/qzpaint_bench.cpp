#include "menu/qzpaint.h"
#include "menu/qzpaint_commandlist.h"
#include "menu/qzpaint_point.h"
#include "menu/qzpaint_vertex.h"
#include "renderer/qzrenderer_records.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

// Triangles scattered over the view and drawn through a clip rectangle turned by 30 degrees, so most are cut
// and some dropped: the clipper's cost per input triangle. Items are input triangles.
void qzpaint_ClipTriangles(benchmark::State& state)
{
    constexpr int64_t kCount = 10000;
    qzpaint painter(qzstring("en"), true, false, false, false);
    qzpaint_style style;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(0.0f, 1.0f);
    std::vector<qzpaint_point> corners(kCount * 3);
    for (qzpaint_point& p : corners)
    {
        p = {coordinate(random), coordinate(random) * 0.5625f};
    }
    qzmatrix3f turn;
    turn.m[0] = std::cos(0.5236f);
    turn.m[1] = std::sin(0.5236f);
    turn.m[3] = -turn.m[1];
    turn.m[4] = turn.m[0];
    turn.m[6] = 0.5f;
    turn.m[7] = 0.1f;
    uint64_t emitted = 0;
    for (auto _ : state)
    {
        painter.Begin(Viewport());
        painter.SelectStyle(style);
        const uint32_t color = painter.PackColor(style);
        painter.PushTransform(turn);
        painter.PushClipRect(-0.2f, 0.0f, 0.4f, 0.3f);
        for (int64_t i = 0; i < kCount; ++i)
        {
            painter.AddTriangle(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2], color, style);
        }
        painter.FlushBatch();
        emitted = painter.GetVerticesDrawn() / 3;
        benchmark::DoNotOptimize(painter.GetCommandList()->Execute(nullptr));
        painter.RewindBuffers();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    state.counters["emitted"] = double(emitted);
}

BENCHMARK(qzpaint_ClipTriangles);

// Shapes of a busy frame, drawn and flushed; items are shapes. Circles of radius 200 px take the full 72
// segments, lines are 1 px (thin) or 6 px (thick), rounded rectangles have corners of 10 px.
void qzpaint_Shapes(benchmark::State& state, int kind)
{
    const int64_t count = kind == 1 || kind == 2 ? 10000 : 1000;
    qzpaint painter(qzstring("en"), true, false, false, false);
    qzpaint_style style;
    const float pixel = 1.0f / 1920.0f;
    for (auto _ : state)
    {
        painter.Begin(Viewport());
        for (int64_t i = 0; i < count; ++i)
        {
            const float x = float(i % 100) * 0.01f;
            const float y = float(i / 100 % 50) * 0.01f;
            switch (kind)
            {
            case 0:
                painter.FillCircle(x, y, 200.0f * pixel, style);
                break;
            case 1:
                painter.DrawLine(x, y, x + 0.05f, y + 0.02f, pixel, style);
                break;
            case 2:
                painter.DrawLine(x, y, x + 0.05f, y + 0.02f, 6.0f * pixel, style);
                break;
            default:
                painter.FillRoundedRect(x, y, 0.1f, 0.04f, 10.0f * pixel, style);
                break;
            }
        }
        painter.FlushBatch();
        benchmark::DoNotOptimize(painter.GetCommandList()->Execute(nullptr));
        painter.RewindBuffers();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK_CAPTURE(qzpaint_Shapes, circles_200px, 0);
BENCHMARK_CAPTURE(qzpaint_Shapes, lines_1px, 1);
BENCHMARK_CAPTURE(qzpaint_Shapes, lines_6px, 2);
BENCHMARK_CAPTURE(qzpaint_Shapes, rounded_rects, 3);
} // namespace

namespace
{
// A painter with the shipped display font, built in the data folder.
std::unique_ptr<qzpaint> MakeTextPainter()
{
    std::error_code error;
    const std::filesystem::path previous = std::filesystem::current_path(error);
    std::filesystem::current_path(QZ_DATA_DIR, error);
    auto painter = std::make_unique<qzpaint>(qzstring("en"), true, false, false, false);
    std::filesystem::current_path(previous, error);
    return painter;
}

// 2,000 lines of 40 units a frame, as a long list or info box draws them; items are lines.
void qzpaint_TextLines(benchmark::State& state)
{
    std::unique_ptr<qzpaint> painter = MakeTextPainter();
    qzpaint_style style;
    const qzstring line("The quick brown fox jumps over the dog.!");
    for (auto _ : state)
    {
        painter->Begin(Viewport());
        for (int i = 0; i < 2000; ++i)
        {
            painter->DrawText(0.1f, float(i % 50) * 0.01f, line, 0.01f, 0, style);
        }
        painter->FlushBatch();
        benchmark::DoNotOptimize(painter->GetCommandList()->Execute(nullptr));
        painter->RewindBuffers();
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}

BENCHMARK(qzpaint_TextLines);

// Word-wrapping 4 KB of text into a box a third of the view wide: counting the lines, then drawing them. Items
// are bytes of text.
void qzpaint_WrapText(benchmark::State& state)
{
    std::unique_ptr<qzpaint> painter = MakeTextPainter();
    std::string words;
    while (words.size() < 4096)
    {
        words += "Lorem ipsum dolor sit amet, consectetur adipiscing elit. ";
    }
    words.resize(4096);
    const qzstring text = qzstring::ConstructFromChars(words.size(), words.c_str());
    for (auto _ : state)
    {
        painter->Begin(Viewport());
        benchmark::DoNotOptimize(painter->CountTextLines(text, 0.01f, 0.33f));
        benchmark::DoNotOptimize(painter->DrawTextWrapped(0.1f, 0.5f, text, 0.01f, 0.012f, 0.33f, 0));
        painter->FlushBatch();
        benchmark::DoNotOptimize(painter->GetCommandList()->Execute(nullptr));
        painter->RewindBuffers();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(words.size()));
}

BENCHMARK(qzpaint_WrapText);
} // namespace
