#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "extras/qz_scenery_race.h"
#include "extras/qz_scenery_race_testing.h"
#include "extras/qz_scenery_racetracker.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
// The tests' line of gates, 60 of them 100 m apart, flown straight through at 20 m/s in 60 Hz frames (300 steps a
// gate); the racer starts again past the last gate. No geometry: the tracker's own work is measured.
void qz_scenery_racetracker_Step(benchmark::State& state)
{
    const auto course = MakeTestLine(60, 1);
    qz_scenery_racetracker& racer = *course->GetRacer(0);
    const qzmatrix3d level;
    constexpr double kStep = 20.0 / 60.0; // m
    constexpr double kEnd = 5950.0;       // m, past the 60th gate
    double y = -50.0;
    int64_t passes = 0;
    for (auto _ : state)
    {
        int32_t next = 0;
        y += kStep;
        if (racer.Step({0.0, y, 5.0}, level, next) == 2)
        {
            ++passes;
        }
        // Past the last gate (the lap list's final return to the first is never flown): the next race.
        if (y > kEnd)
        {
            racer.Reset();
            y = -50.0;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["passes"] = double(passes);
}

BENCHMARK(qz_scenery_racetracker_Step);
} // namespace
