#include "core/strings/qzstring.h"

#include <benchmark/benchmark.h>

// A typical key: twelve characters stay in the inline buffer, so no heap block is touched.
static void qzstring_ConstructFromLiteral12(benchmark::State& state)
{
    for (auto _ : state)
    {
        qzstring s = "aileron_left";
        benchmark::DoNotOptimize(s.GetData());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(qzstring_ConstructFromLiteral12);

// Amortised growth by capacity × 3/2 + 32 over texts of 1 to 10,000 units.
static void qzstring_AppendChar(benchmark::State& state)
{
    const int64_t count = state.range(0);
    for (auto _ : state)
    {
        qzstring s;
        for (int64_t i = 0; i < count; ++i)
        {
            s.AppendChar(static_cast<char16_t>(u'a' + i % 26));
        }
        benchmark::DoNotOptimize(s.GetData());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(qzstring_AppendChar)->RangeMultiplier(10)->Range(1, 10000);
