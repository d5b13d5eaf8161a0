/*
 * Compares three ways of converting about a million floats to half precision: one call per value,
 * one call for the whole array, and the processor's F16C instructions. All three read the same
 * seeded source and write to a buffer allocated before timing, so the items per second can be
 * compared directly.
 */
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"

#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
// 1,048,576 is a multiple of 8, so the F16C loop leaves no remainder.
constexpr uint64_t kHalfBenchCount = 1u << 20;

// Vertex-like data: positions and normals within the half range.
std::vector<float> HalfBenchSource()
{
    std::vector<float> values(kHalfBenchCount);
    std::mt19937 random(5);
    // The bounds lie far below 65504, the largest finite half, so no value overflows to infinity.
    std::uniform_real_distribution<float> spread(-1000.0f, 1000.0f);
    for (float& value : values)
    {
        value = spread(random);
    }
    return values;
}

void BM_PackHalfFloatsOneByOne(benchmark::State& state)
{
    const std::vector<float> source = HalfBenchSource();
    std::vector<uint16_t> destination(kHalfBenchCount);
    for (auto _ : state)
    {
        for (uint64_t i = 0; i < kHalfBenchCount; ++i)
        {
            destination[i] = qzrenderer_vulkan_PackHalfFloat(source[i]);
        }
        // Exposing the buffer and clobbering memory force the stores to happen; otherwise the
        // compiler could drop the conversion.
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kHalfBenchCount));
}

BENCHMARK(BM_PackHalfFloatsOneByOne)->Unit(benchmark::kMicrosecond);

void BM_PackHalfFloatsEightAtATime(benchmark::State& state)
{
    const std::vector<float> source = HalfBenchSource();
    std::vector<uint16_t> destination(kHalfBenchCount);
    for (auto _ : state)
    {
        qzrenderer_vulkan_PackHalfFloats(source.data(), destination.data(), kHalfBenchCount);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kHalfBenchCount));
}

BENCHMARK(BM_PackHalfFloatsEightAtATime)->Unit(benchmark::kMicrosecond);

// The processor's own conversion, for comparison (skipped without F16C).
__attribute__((target("f16c"))) void HalfBenchProcessor(const float* source, uint16_t* destination, uint64_t count)
{
    // Only whole groups of eight are converted: a count of 20 would leave the last 4 untouched.
    for (uint64_t i = 0; i + 8 <= count; i += 8)
    {
        // Rounds toward zero, dropping the extra mantissa bits. The load is unaligned because a
        // vector's storage need not sit on a 32-byte boundary.
        const __m128i halves = _mm256_cvtps_ph(_mm256_loadu_ps(source + i), _MM_FROUND_TO_ZERO);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), halves);
    }
}

void BM_PackHalfFloatsF16c(benchmark::State& state)
{
    // Must come before the call: only HalfBenchProcessor is compiled for F16C, and running it on a
    // processor without it would raise an illegal instruction.
    if (!__builtin_cpu_supports("f16c"))
    {
        state.SkipWithError("no F16C");
        return;
    }
    const std::vector<float> source = HalfBenchSource();
    std::vector<uint16_t> destination(kHalfBenchCount);
    for (auto _ : state)
    {
        HalfBenchProcessor(source.data(), destination.data(), kHalfBenchCount);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kHalfBenchCount));
}

BENCHMARK(BM_PackHalfFloatsF16c)->Unit(benchmark::kMicrosecond);
} // namespace
