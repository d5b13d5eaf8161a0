#include "flight/qzflight_harness.h"

#include <benchmark/benchmark.h>

#include <string>

// The sample helicopter stepped headless on one core: its frame held at 10 m, the rotor at full throttle and the
// hover collective, so the motor, gears, torque joint, rotor head, blades, flybar, joints, tail rotor and skids all
// run. Items are integrator sub-steps; "sim_per_wall" is simulated seconds per wall-clock second.
namespace
{
constexpr double kFrame = 1.0 / 60.0;           // s
constexpr int kSubStepsPerFrame = (1 + 23) * 4; // c = 1 + floor(kFrame / 0.0007) base steps of 4

void trainerheli_HeldHover(benchmark::State& state)
{
    qzflight_harness flight;
    if (!flight.Load(std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainerheli", "trainerheli"))
    {
        state.SkipWithError("the helicopter did not load");
        return;
    }
    flight.Place({0.0, 0.0, 10.0}, 0.0, 0.0);
    flight.controller.Set("Flight-Mode", 1.0f);
    flight.controller.Set("Pitch", 0.5f);
    flight.controller.Set("Aileron", 0.1f);
    flight.Body().SetHeld(true);
    flight.Fly(2.0, kFrame);
    for (auto _ : state)
    {
        flight.Frame(kFrame);
    }
    state.SetItemsProcessed(state.iterations() * kSubStepsPerFrame);
    state.counters["sim_per_wall"] =
        benchmark::Counter(double(state.iterations()) * kFrame, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(trainerheli_HeldHover)->Unit(benchmark::kMicrosecond);
