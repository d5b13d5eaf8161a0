/*
 * Times filling a list with 1,000,000 integers appended one by one. The list is made inside the
 * timed loop, so its construction and destruction count towards the result.
 */
#include "core/memory/qzlist.h"

#include <benchmark/benchmark.h>

#include <cstdint>

static void PushBackInt32(benchmark::State& state)
{
    const std::int32_t count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state)
    {
        qzlist<std::int32_t> list;
        for (std::int32_t i = 0; i < count; ++i)
        {
            list.PushBack(i);
        }
        benchmark::DoNotOptimize(list.data);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

BENCHMARK(PushBackInt32)->Name("qzlist_PushBack")->Arg(1000000);
