/*
 * Times the airfoil's coefficient look-up over a fixed set of 1024 flow angles, once without and
 * once with a memory value per angle. Both benchmarks share one routine, which also compares the
 * allocation count before and after the loop and reports an error if it changed.
 */
#include "core/memory/qzmemory.h"
#include "physics/aero/airfoil.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Flow directions of a wing through a flight: mostly small angles, some stalls, a few from behind.
std::vector<double> FlowAngles()
{
    std::vector<double> angles;
    for (int i = 0; i < 1024; ++i)
    {
        // One angle in 16, or 64 of the 1024, can swing up to 3 rad; the others stay within 0.35
        // rad, about 20 degrees.
        const double spread = (i % 16 == 0) ? 3.0 : 0.35; // rad
        angles.push_back(spread * std::sin(i * 0.731));
    }
    return angles;
}

void Run(benchmark::State& state, bool withMemory)
{
    const airfoil foil;
    const std::vector<double> angles = FlowAngles();
    // Each angle has its own memory, starting at 1 and carried from one pass to the next, so no
    // sample disturbs another's.
    std::vector<double> memories(angles.size(), 1.0);
    const int64_t allocations = qzmemory_GetAllocationCount();
    for (auto _ : state)
    {
        double sum = 0.0;
        for (size_t i = 0; i < angles.size(); ++i)
        {
            // The flow direction is passed as a cosine and a negated sine, so both are computed
            // inside the timed loop and are part of the measured cost.
            const airfoil_coefficients c = foil.GetCoefficients(std::cos(angles[i]), -std::sin(angles[i]), 11.0, 0.05,
                                                                withMemory ? &memories[i] : nullptr);
            sum += c.Cl + c.Cd + c.Cm;
        }
        benchmark::DoNotOptimize(sum);
    }
    if (qzmemory_GetAllocationCount() != allocations)
    {
        state.SkipWithError("GetCoefficients allocated");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size()));
}

void airfoil_GetCoefficients(benchmark::State& state)
{
    Run(state, false);
}

void airfoil_GetCoefficientsWithMemory(benchmark::State& state)
{
    Run(state, true);
}
} // namespace

BENCHMARK(airfoil_GetCoefficients);
BENCHMARK(airfoil_GetCoefficientsWithMemory);
