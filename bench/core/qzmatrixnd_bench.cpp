#include "core/numerics/qzmatrixnd.h"

#include <benchmark/benchmark.h>

namespace
{
// A well-conditioned, unsymmetric matrix of order n: a scaled 4x4 transform extended by a dominant diagonal.
void FillMatrix(double* m, int n)
{
    for (int r = 0; r < n; ++r)
    {
        for (int c = 0; c < n; ++c)
        {
            m[r * n + c] = r == c ? 4.0 + r : 1.0 / (1 + r + 2 * c);
        }
    }
}
} // namespace

static void qzmatrixnd_Inverse(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    double m[64];
    double out[64];
    FillMatrix(m, n);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(qzmatrixnd_Inverse(m, out, n));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(qzmatrixnd_Inverse)->Arg(4)->Arg(6);
