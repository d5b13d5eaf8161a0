#include "flight/qzflight_harness.h"

#include <benchmark/benchmark.h>

#include <string>

// The sample quadcopter stepped headless on one core, hovering in self-levelling mode near its hover throttle. Items
// are integrator sub-steps, so the items rate is the cost of one physics sub-step; the "sim_per_wall" counter is
// simulated seconds per wall-clock second (the real-time factor).
namespace
{
constexpr double kFrame = 1.0 / 60.0;           // s
constexpr int kSubStepsPerFrame = (1 + 23) * 4; // c = 1 + floor(kFrame / 0.0007) base steps of 4
constexpr int kFramesPerRun = 600;              // then the model is put back, untimed

void Place(qzflight_harness& flight)
{
    flight.Place({0.0, 0.0, 10.0}, 0.0, 0.0);
    flight.controller.Set("Throttle", 0.0f);
}

void BM_TrainerquadHover(benchmark::State& state)
{
    qzflight_harness flight;
    if (!flight.Load(std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainerquad", "trainerquad"))
    {
        state.SkipWithError("the quadcopter did not load");
        return;
    }
    Place(flight);
    int frames = 0;
    for (auto _ : state)
    {
        flight.Frame(kFrame);
        if (++frames == kFramesPerRun)
        {
            state.PauseTiming();
            Place(flight);
            frames = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * kSubStepsPerFrame);
    state.counters["sim_per_wall"] =
        benchmark::Counter(double(state.iterations()) * kFrame, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(BM_TrainerquadHover)->Unit(benchmark::kMicrosecond);
