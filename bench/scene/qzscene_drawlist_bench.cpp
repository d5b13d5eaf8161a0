/*
 * Times the draw list's two sorts, by depth and by shader key, on one list of 10,000 entries. The
 * fixture fills the entries, builds the index and keeps a copy of it in unsorted order. Each
 * iteration puts that copy back with the timer paused and then sorts; without the restore, every
 * iteration after the first would be handed a list that is already sorted.
 */
#include "scene/draw/qzscene_drawlist.h"
#include "xgl/geometry/qzxglpatch.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
constexpr int kEntries = 10000;

// 10,000 entries over 64 patches with 16 shader keys and random depths, as a busy view's opaque list.
struct fixture
{
    fixture()
    {
        // The seed is fixed, so both benchmarks sort the same entries.
        std::mt19937 random(5);
        std::uniform_real_distribution<double> depth(1.0, 5000.0);
        for (int i = 0; i < 64; ++i)
        {
            // Slot 1 matches the argument of SortByShader(1) below. Each key falls to four
            // patches: key 3 to patches 3, 19, 35 and 51.
            patches[i].shader_ids[1] = uint32_t(i % 16);
        }
        for (int i = 0; i < kEntries; ++i)
        {
            qzscene_drawentry* entry = list.entries.EmplaceBack();
            entry->patch = &patches[random() % 64];
            entry->pass_keys = entry->patch->shader_ids;
            entry->depth = depth(random);
        }
        list.BuildIndex();
        original.assign(list.index.begin(), list.index.end());
    }

    // Writes the saved pointers back over the index in place and leaves the entries alone, so it
    // relies on the sorts keeping the index at its original length.
    void Restore()
    {
        for (uint64_t i = 0; i < list.index.count; ++i)
        {
            list.index.data[i] = original[i];
        }
    }

    qzxglpatch patches[64];
    qzscene_drawlist list;
    std::vector<qzscene_drawentry*> original;
};

void qzscene_drawlist_MergeSortByDepth(benchmark::State& state)
{
    fixture f;
    for (auto _ : state)
    {
        state.PauseTiming();
        f.Restore();
        state.ResumeTiming();
        f.list.SortByDepth();
        benchmark::DoNotOptimize(f.list.index.data);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
    f.list.FreeAll();
}

void qzscene_drawlist_MergeSortByShader(benchmark::State& state)
{
    fixture f;
    for (auto _ : state)
    {
        state.PauseTiming();
        f.Restore();
        state.ResumeTiming();
        f.list.SortByShader(1);
        benchmark::DoNotOptimize(f.list.index.data);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
    f.list.FreeAll();
}
} // namespace

BENCHMARK(qzscene_drawlist_MergeSortByDepth);
BENCHMARK(qzscene_drawlist_MergeSortByShader);
