#include "gui/base/qzguiframe.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// A label-sized leaf: its width comes from its content, as a text's does.
qzguiitem* MakeLeaf(int width, int height)
{
    auto* leaf = new qzguiitem;
    leaf->SetSizing(3, 3);
    leaf->SetNaturalSize(width, height);
    return leaf;
}

// One invalidated leaf climbs to the top, whose Relayout then redoes the pending work.
void RelayoutAfterOneInvalidation(benchmark::State& state, qzguiframe* top, qzguiitem* touched, int64_t items)
{
    top->Relayout();
    for (auto _ : state)
    {
        touched->InvalidateLayout();
        top->Relayout();
        benchmark::DoNotOptimize(top->GetHeight());
    }
    state.SetItemsProcessed(state.iterations() * items);
    delete top;
}

// A list window's column: 1,000 text-sized rows under each other.
void qzguiframe_Relayout_Column(benchmark::State& state)
{
    auto* column = new qzguiframe;
    column->SetSizing(4, 4);
    std::vector<qzguiitem*> rows;
    for (int i = 0; i < 1000; ++i)
    {
        rows.push_back(MakeLeaf(60 + i % 40, 16));
        column->AddChild(rows.back(), 12, {2, 2, 1, 1}, 1);
    }
    RelayoutAfterOneInvalidation(state, column, rows[500], 1000);
}

// A set-up page: 80 rows of 15 widgets each, every row a frame of its own.
void qzguiframe_Relayout_Rows(benchmark::State& state)
{
    auto* page = new qzguiframe;
    page->SetSizing(4, 4);
    qzguiitem* touched = nullptr;
    for (int row = 0; row < 80; ++row)
    {
        auto* line = new qzguiframe;
        line->SetSizing(4, 4);
        page->AddChild(line, 12, {2, 2, 1, 1}, 1);
        for (int i = 0; i < 15; ++i)
        {
            qzguiitem* widget = MakeLeaf(30 + (row + i) % 20, 18);
            line->AddChild(widget, 4, {1, 1, 0, 0}, 1);
            if (row == 40 && i == 7)
            {
                touched = widget;
            }
        }
    }
    RelayoutAfterOneInvalidation(state, page, touched, 80 * 16);
}

BENCHMARK(qzguiframe_Relayout_Column)->Unit(benchmark::kMicrosecond);
BENCHMARK(qzguiframe_Relayout_Rows)->Unit(benchmark::kMicrosecond);
} // namespace
