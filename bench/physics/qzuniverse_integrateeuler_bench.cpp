#include "physics/model/qzuniverse_integrateeuler.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
void ConstantDerivatives(double /*t*/, int32_t n, const double* /*y*/, double* dy, void* /*user1*/, void* /*user2*/)
{
    for (int32_t i = 0; i < n; ++i)
    {
        dy[i] = 1.0;
    }
}

int32_t Accept(double /*t*/, int32_t /*n*/, double* /*y*/, void* /*user1*/, void* /*user2*/)
{
    return 0;
}
} // namespace

// The frame's worst case of group 0: 228 sub-steps over 1,000 states, half of them positions linked to a rate.
static void qzuniverse_IntegrateEuler(benchmark::State& state)
{
    const int32_t n = 1000;
    const int32_t steps = 228;
    const bool withKinds = state.range(0) != 0;
    std::vector<double> y(n, 0.0);
    std::vector<double> work(n, 0.0);
    std::vector<int32_t> kinds(n);
    for (int32_t i = 0; i < n; ++i)
    {
        kinds[i] = (i % 6) < 3 && i + 3 < n ? (3 << 16) | 3 : 4 << 16;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(::qzuniverse_IntegrateEuler(ConstantDerivatives, Accept, 0.0, 0.000175, steps, n,
                                                             y.data(), nullptr, nullptr, nullptr, nullptr, work.data(),
                                                             nullptr, withKinds ? kinds.data() : nullptr, 15));
    }
    state.SetItemsProcessed(state.iterations() * steps * n);
}

BENCHMARK(qzuniverse_IntegrateEuler)->Arg(0)->Arg(1);
