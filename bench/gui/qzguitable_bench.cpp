/*
 * Times the layout of a table whose cells differ in size; filling and clearing happen once, before
 * the loop.
 */
#include "gui/widgets/qzguitable.h"

#include <benchmark/benchmark.h>

namespace
{
qzguiitem* MakeLeaf(int width, int height)
{
    auto* leaf = new qzguiitem;
    leaf->SetSizing(0, 0);
    leaf->SetNaturalSize(width, height);
    leaf->SetSize(width, height);
    return leaf;
}

void Fill(qzguitable& table)
{
    for (int row = 0; row < 500; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            // Widths spread over 40 to 99 and heights over 14 to 18: row 1, column 2 gives 40 + 33
            // = 73 by 14 + 3 = 17.
            table.AddCell(MakeLeaf(40 + (row * 7 + column * 13) % 60, 14 + (row + column) % 5), 18, {});
        }
    }
}

// A settings window's four-column table of 500 rows, cleared and filled again, then laid out.
void qzguitable_Layout(benchmark::State& state)
{
    qzguitable table(4, 0, 3, 0, 0);
    Fill(table);
    table.Clear();
    Fill(table);
    for (auto _ : state)
    {
        table.Layout();
        benchmark::DoNotOptimize(table.GetHeight());
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
} // namespace

BENCHMARK(qzguitable_Layout);
