#include "core/memory/qzmemory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

// The allocator's whole overhead: the header stores and the locked counter adds around one runtime call.
static void qzmemory_AllocateFree64(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* pointer = qzmemory_Allocate(64, false);
        benchmark::DoNotOptimize(pointer);
        qzmemory_Free(pointer);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(qzmemory_AllocateFree64);

static void qzmemory_PlainMallocFree64(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* pointer = std::malloc(64);
        benchmark::DoNotOptimize(pointer);
        std::free(pointer);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(qzmemory_PlainMallocFree64);
