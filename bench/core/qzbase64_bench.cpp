#include "core/crypto/qzbase64.h"
#include "core/strings/qzstring_u8.h"

#include <benchmark/benchmark.h>

#include <cstdint>

// The update check encodes a few hundred bytes of ciphertext; larger sizes show the per-byte rate.
static void EncodeBytes(benchmark::State& state)
{
    qzlist<uint8_t> input;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        input.PushBack(static_cast<uint8_t>(i * 131));
    }
    for (auto _ : state)
    {
        qzstring_u8 out;
        qzbase64_Encode(out, input);
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(EncodeBytes)->Name("qzbase64_Encode")->Arg(256)->Arg(64 * 1024);
