#include "menu/paint_control.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_event.h"
#include "menu/paint_group.h"
#include "menu/paint_pointer.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
constexpr int kTreeRows = 20;
constexpr int kTreeColumns = 14; // 20 row groups of 14 tappable controls: 300 controls

// A settings page's worth of controls: rows of buttons, each row a group, every button with a Tap handler.
void BuildTreeBenchPage(paint_control_tree& tree, int64_t& taps)
{
    for (int row = 0; row < kTreeRows; ++row)
    {
        paint_node* group = tree.Append(new paint_group(0.05f, 0.02f + 0.025f * float(row), 0.9f, 0.02f));
        for (int column = 0; column < kTreeColumns; ++column)
        {
            auto* button = new paint_control(0.06f * float(column), 0.0f, 0.05f, 0.02f);
            button->SetHandler(paint_event::Tap,
                               [&taps](const void*, const void*)
                               {
                                   ++taps;
                                   return true;
                               });
            tree.Append(button, group);
        }
    }
}

// A tap on the first button of the first row, which the search reaches last: both passes (focus, then Tap) visit
// every control in front of it. Items are taps.
void paint_control_tree_Tap(benchmark::State& state)
{
    paint_control_tree tree(nullptr);
    int64_t taps = 0;
    BuildTreeBenchPage(tree, taps);
    paint_pointer pointer;
    pointer.x = 0.075f;
    pointer.y = 0.03f;
    pointer.press_x = pointer.x;
    pointer.press_y = pointer.y;
    for (auto _ : state)
    {
        tree.Tap(pointer);
    }
    benchmark::DoNotOptimize(taps);
    if (taps != int64_t(state.iterations()))
    {
        state.SkipWithError("the tap missed its button");
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(paint_control_tree_Tap);
} // namespace
