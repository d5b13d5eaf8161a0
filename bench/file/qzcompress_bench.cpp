#include "file/qzcompress.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// 4 MiB of text-like runs with random breaks: neither all-random nor all-repeating. Far more than the caches hold,
// and few enough that zlib's best level (about 1.3 MB/s on these runs) measures in seconds.
const qzlist<uint8_t>& MixedInput()
{
    static const qzlist<uint8_t> input = []
    {
        qzlist<uint8_t> bytes;
        bytes.Resize(4u << 20);
        std::mt19937 random(42);
        for (uint64_t i = 0; i < bytes.count; ++i)
        {
            bytes[i] = (random() % 8 == 0) ? uint8_t(random()) : uint8_t('a' + (i / 7) % 5);
        }
        return bytes;
    }();
    return input;
}

void qzcompress_Compress(benchmark::State& state)
{
    const qzlist<uint8_t>& input = MixedInput();
    qzlist<uint8_t> output;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(qzcompress::Compress(input, output, int32_t(state.range(0))));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.count));
    state.counters["ratio"] = double(input.count) / double(output.count);
}

void qzcompress_InflateZlib(benchmark::State& state)
{
    const qzlist<uint8_t>& input = MixedInput();
    qzlist<uint8_t> packed;
    qzcompress::Compress(input, packed, int32_t(state.range(0)));
    qzlist<uint8_t> output;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(qzcompress::InflateZlib(packed, output, 0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.count));
}
} // namespace

BENCHMARK(qzcompress_Compress)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(qzcompress_InflateZlib)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);
