#include "core/memory/qzmemory.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/rigidbody.h"
#include "physics/power/driveshaft.h"
#include "physics/power/qzgasturbine.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/power/turbofan.h"
#include "physics/power/turbojet.h"
#include "physics/power/turboshaft.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <type_traits>

namespace
{
// One engine at full throttle on a body moving at 40 m/s at 300 m, its states settled by 5 s of sub-steps; the
// turboshaft drives a shaft turning at 150 rad/s.
template <typename Engine> struct gasturbinescene
{
    gasturbinescene()
    {
        qzatmosphere::FillTables();
        body.SetMass(10.0);
        body.SetR0({0.0, 0.0, 300.0});
        body.Initialise();
        body.SetVelocity({40.0, 0.0, 0.0}, {});
        engine.SetName("Engine");
        *static_cast<rigidbody**>(engine.GetObjectType().FindProperty("Body", 4)->GetAddress(&engine)) = &body;
        qzpowertrain_SetInput(engine, "ThrottleControl", &throttle);
        if constexpr (std::is_same_v<Engine, turboshaft>)
        {
            qzpowertrain_Connect(engine, "AddTorque", shaft, "AddTorque");
            qzpowertrain_Connect(engine, "AddInertia", shaft, "AddInertia");
            qzpowertrain_SetInput(engine, "ShaftRotationSpeed", &shaftSpeed);
        }
        engine.Initialise();
        group.Add(engine);
        group.Step(0.0007 / 4.0, 28572);
        engine.GetStates(y);
    }

    void Compute()
    {
        engine.SetStates(0.0, y);
        engine.Compute(0.0);
    }

    double throttle = 1.0;
    double shaftSpeed = 150.0;
    double y[qzgasturbine::kStateLimit] = {};
    rigidbody body;
    driveshaft shaft;
    Engine engine;
    qzpowertrain_group group;
};

template <typename Engine> void RunGasTurbineCompute(benchmark::State& state)
{
    gasturbinescene<Engine> s;
    for (auto _ : state)
    {
        s.Compute();
        benchmark::DoNotOptimize(s.engine.GetThrust());
    }
    state.SetItemsProcessed(state.iterations());
    // Counted apart from the timed loop, whose own bookkeeping allocates through the global new.
    const int64_t allocations = qzmemory_GetAllocationCount();
    for (int i = 0; i < 1000; ++i)
    {
        s.Compute();
    }
    state.counters["allocations_per_compute"] =
        static_cast<double>(qzmemory_GetAllocationCount() - allocations) / 1000.0;
}
} // namespace

// One Compute each: inlet (two atmosphere lookups), maps, combustor, turbines, nozzles and thrust.
static void turbojet_Compute(benchmark::State& state)
{
    RunGasTurbineCompute<turbojet>(state);
}

static void turbofan_Compute(benchmark::State& state)
{
    RunGasTurbineCompute<turbofan>(state);
}

static void turboshaft_Compute(benchmark::State& state)
{
    RunGasTurbineCompute<turboshaft>(state);
}

BENCHMARK(turbojet_Compute);
BENCHMARK(turbofan_Compute);
BENCHMARK(turboshaft_Compute);
