#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_gui.h"
#include "support/qztest_recordingrenderer.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kColumns = 50;
constexpr int kRows = 40; // 2,000 items of 25 × 20 pixels over a 1280 × 1024 screen

void FillScreen()
{
    for (int row = 0; row < kRows; ++row)
    {
        for (int column = 0; column < kColumns; ++column)
        {
            qztest_gui::AddItem(column * 25, row * 25, 24, 20);
        }
    }
}

// A frame's worth of pointer input, ten moves across the items, then the frame step.
void qzgui_Update_TenMovesOver2000Items(benchmark::State& state)
{
    qztest_gui gui;
    FillScreen();
    int step = 0;
    for (auto _ : state)
    {
        for (int move = 0; move < 10; ++move, ++step)
        {
            benchmark::DoNotOptimize(qztest_gui::Move((step * 7) % 1250, (step * 13) % 1000));
        }
        gui.Advance(1.0 / 60.0);
    }
    state.SetItemsProcessed(state.iterations() * 10);
}

// Drawing 2,000 items and the pointer on the recording renderer: CPU time and submissions a frame.
void qzgui_Render_2000Items(benchmark::State& state)
{
    qztest_recordingrenderer renderer;
    qztest_currentrenderer current(&renderer);
    qztest_gui gui;
    FillScreen();
    qzrenderer_state ctx(qzstring_u8("gui"));
    const qzmatrix4d projection;
    const qzrenderer_rect viewport;
    size_t submissions = 0;
    for (auto _ : state)
    {
        renderer.draws.clear();
        qzgui_Render(&ctx, projection, qzmatrix4d(), viewport);
        submissions = renderer.draws.size();
    }
    state.counters["submissions"] = static_cast<double>(submissions);
}
} // namespace

BENCHMARK(qzgui_Update_TenMovesOver2000Items);
BENCHMARK(qzgui_Render_2000Items);
