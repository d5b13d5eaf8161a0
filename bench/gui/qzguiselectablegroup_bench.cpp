#include "gui/base/qzguiframe.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kEntries = 1000;

// A Shift-click over a list of 1,000 entries: the range from the first entry to the last appended to the
// selection, then every entry's look set again.
void qzguiselectablegroup_SelectRange(benchmark::State& state)
{
    qzguiframe keeper; // owns the entries
    qzguiselectablegroup group(2, 0);
    for (int i = 0; i < kEntries; ++i)
    {
        auto* entry = new qzguiselectorframe(0);
        keeper.AddFreeChild(entry, 0, {});
        group.AddMember(entry);
    }
    qzguiselectorframe* first = group.GetMembers()[0];
    qzguiselectorframe* last = group.GetMembers().Back();
    for (auto _ : state)
    {
        state.PauseTiming();
        group.ClearSelection();
        group.Select(first);
        state.ResumeTiming();
        group.SelectRange(last);
        group.UpdateLooks();
        benchmark::DoNotOptimize(group.GetSelection().count);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
} // namespace

BENCHMARK(qzguiselectablegroup_SelectRange);
