/*
 * Times hashing one buffer of 64 bytes, 1 KiB or 1 MiB, filled before the loop, and reports bytes
 * per second so the sizes compare.
 */
#include "core/crypto/qzsha1.h"

#include <benchmark/benchmark.h>

#include <vector>

static void DigestBytes(benchmark::State& state)
{
    const std::vector<char> data(size_t(state.range(0)), 'x');
    uint8_t out[21];
    for (auto _ : state)
    {
        qzsha1_Digest(out, data.data(), data.size());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(DigestBytes)->Name("qzsha1_Digest")->Arg(64)->Arg(1024)->Arg(1 << 20);
