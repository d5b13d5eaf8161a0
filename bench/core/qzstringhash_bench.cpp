/*
 * Times hashing short names in two encodings: 256 different byte strings taken in turn, and one
 * UTF-16 string hashed repeatedly. The names are built before the loops.
 */
#include "core/strings/qzstringhash.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

// Run-time names of 16 characters, as property keys read from a file.
static void HashRunTimeNames(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int i = 0; i < 256; ++i)
    {
        // The 13-character prefix and a number from 100 to 355 give 16 characters each time, which
        // the byte count below relies on.
        names.push_back("wing_segment_" + std::to_string(100 + i));
    }
    std::size_t index = 0;
    for (auto _ : state)
    {
        // The mask wraps the index after 255, which works because the number of names is a power
        // of two.
        const std::string& name = names[index++ & 255];
        benchmark::DoNotOptimize(qzstringhash::FromBytes(name.data(), name.size()));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 16);
}

BENCHMARK(HashRunTimeNames)->Name("qzstringhash_FromBytes");

static void HashUtf16Names(benchmark::State& state)
{
    const std::u16string name = u"wing_segment_123";
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(qzstringhash::FromUtf16(name.data(), name.size()));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

BENCHMARK(HashUtf16Names)->Name("qzstringhash_FromUtf16");
