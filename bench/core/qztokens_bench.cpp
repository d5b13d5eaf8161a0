/*
 * Times splitting a line of 16 space-separated numbers into tokens, with one token object
 * receiving the result of each pass.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qztokens.h"

#include <benchmark/benchmark.h>

#include <cstdint>

// A 4 × 4 matrix value as a property file writes it.
static void SplitMatrixLine(benchmark::State& state)
{
    const char line[] = "1 0 0 0 0 0.866025403784439 0.5 0 0 -0.5 0.866025403784439 0 12.5 -3.25 0.75 1";
    // sizeof includes the array's terminating zero, hence the minus one. It works because line is
    // an array; for a pointer it would give the pointer's size.
    const qzstring text = qzstring::ConstructFromChars(sizeof line - 1, line);
    qztokens tokens;
    for (auto _ : state)
    {
        qzstring_SplitTokens(text, tokens);
        benchmark::DoNotOptimize(tokens.GetCount());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 16);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sizeof line - 1));
}

BENCHMARK(SplitMatrixLine)->Name("qztokens_SplitTokens");
