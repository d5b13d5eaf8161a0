/*
 * Times the two sides of the atmosphere tables: looking up the density at many altitudes, and
 * filling the tables. The look-up benchmark fills them once before its loop, so that cost stays
 * out of its timing.
 */
#include "core/numerics/qzvector3d.h"
#include "physics/aero/qzatmosphere.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Altitudes of a flight day: mostly near the field, some climbs, a few below the field's z = 0.
std::vector<qzvector3d> FlightPositions()
{
    std::vector<qzvector3d> positions;
    for (int i = 0; i < 4096; ++i)
    {
        // As 37 is odd, i * 37 % 4096 takes each value from 0 to 4095 once in scattered order.
        // Altitudes thus span -20 to about 2478, with 33 of them below zero, and neighbouring
        // queries are rarely close together.
        positions.push_back({0.0, 0.0, -20.0 + (i * 37 % 4096) * 0.61});
    }
    return positions;
}

void qzatmosphere_GetDensityLookUp(benchmark::State& state)
{
    qzatmosphere::FillTables();
    const std::vector<qzvector3d> positions = FlightPositions();
    for (auto _ : state)
    {
        double sum = 0.0;
        for (const qzvector3d& position : positions)
        {
            sum += qzatmosphere_GetDensity(position);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(positions.size()));
}

void qzatmosphere_FillTables(benchmark::State& state)
{
    for (auto _ : state)
    {
        qzatmosphere::FillTables();
        benchmark::DoNotOptimize(qzatmosphere::GetDensityTable().data());
    }
    // Items are table entries, so the rate is per entry, not per fill.
    state.SetItemsProcessed(state.iterations() * qzatmosphere::kTableSize);
}
} // namespace

BENCHMARK(qzatmosphere_GetDensityLookUp);
BENCHMARK(qzatmosphere_FillTables);
