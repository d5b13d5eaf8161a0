#include "flight/qzflight_harness.h"
#include "physics/aero/aeropropeller.h"
#include "physics/aero/aerowing.h"
#include "physics/aero/aircraft.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

// The sample trainer's components one at a time, each on the states of the loaded trainer: in near-level flight
// at part throttle, or standing on its wheels on the harness's plain ground. A timed item is one component's share
// of an integrator sub-step as the step callbacks run it: states in, forces, derivatives, states in again and the
// accepted step. The states stay as the flight left them, so every item sees the same inputs.
namespace
{
constexpr double kFrame = 1.0 / 60.0; // s

enum class trainer_pose
{
    Flying,
    OnWheels,
};

bool Prepare(qzflight_harness& flight, trainer_pose pose)
{
    if (!flight.Load(std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40", "trainer40"))
    {
        return false;
    }
    if (pose == trainer_pose::Flying)
    {
        flight.Place({0.0, 0.0, 100.0}, 0.02, 16.0);
        flight.controller.Set("Throttle", -0.2f);
        flight.controller.Set("Elevator", 0.1f);
    }
    else
    {
        flight.Place({0.0, 0.0, 0.24}, 0.0, 0.0);
        flight.controller.Set("Throttle", -1.0f);
    }
    flight.Fly(1.0, kFrame);
    return true;
}

void SubStep(benchmark::State& state, trainer_pose pose, const char* name)
{
    qzflight_harness flight;
    if (!Prepare(flight, pose))
    {
        state.SkipWithError("the trainer did not load");
        return;
    }
    qzuniverse* component = flight.model.FindComponent(qzstring::ConstructFromChars(1024, name));
    if (component == nullptr)
    {
        state.SkipWithError("the trainer has no such component");
        return;
    }
    std::vector<double> y = flight.States();
    std::vector<double> dy(y.size() + 1, 0.0);
    double* states = y.data() + component->GetStateOffset();
    double* derivatives = dy.data() + component->GetStateOffset();
    const double t = flight.GetTime();
    for (auto _ : state)
    {
        component->SetStates(t, states);
        component->Compute(t);
        component->GetDerivatives(t, states, derivatives);
        component->SetStates(t, states);
        component->StepAccepted(states);
        benchmark::DoNotOptimize(derivatives);
    }
    state.SetItemsProcessed(state.iterations());
    if (const auto* wing = qzuniverse_As<aerowing>(component))
    {
        state.counters["stations"] = wing->GetStationCount();
        const aeropropeller* propeller = wing->GetPropeller();
        const qzvector3d wash = propeller != nullptr ? propeller->GetWash() : qzvector3d{};
        state.counters["propwash_m_s"] = std::sqrt(qzbodymath_Dot(wash, wash));
    }
}

// The air data's update, once a frame: ground height, wind and the stall state at the followed body.
void aircraft_UpdateAirData(benchmark::State& state)
{
    qzflight_harness flight;
    if (!Prepare(flight, trainer_pose::Flying))
    {
        state.SkipWithError("the trainer did not load");
        return;
    }
    aircraft* air = flight.model.GetAirData();
    const qzvector3d position = flight.Body().GetPosition();
    double t = flight.GetTime();
    for (auto _ : state)
    {
        air->UpdateAirData(position, t, kFrame);
        t += kFrame;
        benchmark::DoNotOptimize(air->GetStallLevel());
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

// Each named after the component's class; the wing has 8 computing stations and sits behind the running propeller
// ("propwash_m_s": the slipstream reaching it, 0 when the definition does not link the propeller).
BENCHMARK_CAPTURE(SubStep, driveshaft, trainer_pose::Flying, "Shaft");
BENCHMARK_CAPTURE(SubStep, engineelectric, trainer_pose::Flying, "Motor");
BENCHMARK_CAPTURE(SubStep, battery, trainer_pose::Flying, "Battery");
BENCHMARK_CAPTURE(SubStep, servoclassic, trainer_pose::Flying, "Elevator");
BENCHMARK_CAPTURE(SubStep, receiver, trainer_pose::Flying, "Receiver");
BENCHMARK_CAPTURE(SubStep, wheelhull_on_plain_ground, trainer_pose::OnWheels, "LeftWheel");
BENCHMARK_CAPTURE(SubStep, aerowing_8_stations_in_propwash, trainer_pose::Flying, "Wing");
BENCHMARK(aircraft_UpdateAirData);
// Two with benchmarks of their own elsewhere, here on the trainer's figures for the level-flight breakdown.
BENCHMARK_CAPTURE(SubStep, aeropropeller, trainer_pose::Flying, "Propeller");
BENCHMARK_CAPTURE(SubStep, aerofuselage, trainer_pose::Flying, "FuselageDrag");
