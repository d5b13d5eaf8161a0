#include "flight/qzflight_harness.h"

#include <benchmark/benchmark.h>

#include <string>

// The sample trainer stepped headless on one core: in near-level flight at part throttle, and standing on its
// three wheels. Items are integrator sub-steps; the "sim_per_wall" counter is simulated seconds per wall-clock
// second (the real-time factor).
namespace
{
constexpr double kFrame = 1.0 / 60.0;           // s
constexpr int kSubStepsPerFrame = (1 + 23) * 4; // c = 1 + floor(kFrame / 0.0007) base steps of 4
constexpr int kFramesPerRun = 600;              // then the model is put back, untimed

void Place(qzflight_harness& flight, bool flying)
{
    if (flying)
    {
        flight.Place({0.0, 0.0, 100.0}, 0.02, 16.0);
        flight.controller.Set("Throttle", -0.2f);
    }
    else
    {
        flight.Place({0.0, 0.0, 0.24}, 0.0, 0.0);
        flight.controller.Set("Throttle", -1.0f);
        flight.Fly(1.0, kFrame);
    }
}

void Run(benchmark::State& state, bool flying)
{
    qzflight_harness flight;
    if (!flight.Load(std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40", "trainer40"))
    {
        state.SkipWithError("the trainer did not load");
        return;
    }
    Place(flight, flying);
    int frames = 0;
    for (auto _ : state)
    {
        flight.Frame(kFrame);
        if (++frames == kFramesPerRun)
        {
            state.PauseTiming();
            Place(flight, flying);
            frames = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * kSubStepsPerFrame);
    state.counters["sim_per_wall"] =
        benchmark::Counter(double(state.iterations()) * kFrame, benchmark::Counter::kIsRate);
}

void BM_TrainerLevelFlight(benchmark::State& state)
{
    Run(state, true);
}

void BM_TrainerOnWheels(benchmark::State& state)
{
    Run(state, false);
}
} // namespace

BENCHMARK(BM_TrainerLevelFlight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrainerOnWheels)->Unit(benchmark::kMicrosecond);
