#include "file/qzzlib.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// A network message of 1 KiB: repeated field names with varying numbers, as the server sends.
void qzzlib_Compress(benchmark::State& state)
{
    std::vector<uint8_t> message(1024);
    for (size_t i = 0; i < message.size(); ++i)
    {
        message[i] = (i % 16 < 10) ? uint8_t("position_x"[i % 16]) : uint8_t((i * 7919) >> 4);
    }
    std::vector<uint8_t> packed(2048);
    for (auto _ : state)
    {
        uint64_t length = packed.size();
        benchmark::DoNotOptimize(qzzlib::Compress(packed.data(), length, message.data(), uint32_t(message.size())));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(message.size()));
}
} // namespace

BENCHMARK(qzzlib_Compress);
