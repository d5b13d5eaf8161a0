#include "core/memory/qzmemory.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qzmemberbase.h"
#include "physics/signal/constant.h"
#include "physics/signal/sum.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Connects the named input of block to the Output of source, as the loader links "<source>.Output".
void Bind(qzuniverse& source, qzuniverse& block, const char* input, uint64_t length)
{
    const qzmemberbase* output = source.GetObjectType().FindProperty("Output", 6);
    output->ConnectInput(&source, *block.GetObjectType().FindProperty(input, length), &block);
}
} // namespace

// A chain of ten sum blocks, each adding a constant to the one before: a read of the last pulls all ten.
static void sum_ChainRead(benchmark::State& state)
{
    auto* one = qzmemory_Create<constant>();
    *static_cast<double*>(constant::GetType().FindProperty("Value", 5)->GetAddress(one)) = 1.0;
    std::vector<sum*> chain;
    for (int i = 0; i < 10; ++i)
    {
        chain.push_back(qzmemory_Create<sum>());
        Bind(*one, *chain.back(), "Input1", 6);
        if (i > 0)
        {
            Bind(*chain[i - 1], *chain.back(), "Input0", 6);
        }
    }
    for (auto _ : state)
    {
        for (int i = 0; i < 1000000; ++i)
        {
            benchmark::DoNotOptimize(chain.back()->GetOutput());
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
    for (sum* block : chain)
    {
        qzmemory_Destroy(block);
    }
    qzmemory_Destroy(one);
}

BENCHMARK(sum_ChainRead)->Unit(benchmark::kMillisecond);
