#include "core/memory/qzmemory.h"
#include "core/numerics/qzrandom.h"
#include "core/types/qzmemberbase.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/power/smoke.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
void SetSmokeProperty(smoke& emitter, const char* key, const std::string& value)
{
    const qzmemberbase* member = emitter.GetObjectType().FindProperty(key, std::strlen(key));
    member->FromText(&emitter, qzstring::ConstructFromChars(value.size(), value.c_str()));
}

// A jet's exhaust flying at 40 m/s, run for 2 s of 1 ms steps: every one of the 40 slots holds a live puff (the
// trail's divided puffs and the exhaust puffs between them).
struct smoke_benchrig
{
    smoke_benchrig()
    {
        qzrandom_generator.Seed(295);
        body.SetR0({0.0, 0.0, 30.0});
        body.Initialise();
        body.SetVelocity({40.0, 0.0, 0.0}, {0.0, 0.0, 0.1});
        emitter.SetName(qzstring("Exhaust"));
        SetSmokeProperty(emitter, "ProductionPoint", "-1.5 0 30");
        SetSmokeProperty(emitter, "ProductionVelocity", "-30 0 0");
        SetSmokeProperty(emitter, "ProductionRadius", "0.05");
        SetSmokeProperty(emitter, "RandomRange", "0.3");
        emitter.SetBody(&body);
        emitter.Initialise();
        stepper.Add(&emitter);
        stepper.Prepare();
        for (int i = 0; i < 2000; ++i)
        {
            stepper.Step(0.001);
        }
        states.resize(size_t(emitter.GetContinuousStateCount()));
        emitter.GetStates(states.data());
    }

    // Puffs that take part in Compute and the refresh: the figures are for a full emitter.
    double CountLive() const
    {
        int live = 0;
        for (int32_t i = 0; i < smoke::kPuffs; ++i)
        {
            live += emitter.GetPeakDensity(i) >= 0.001 && emitter.GetDensity(i) >= 0.001 ? 1 : 0;
        }
        return double(live);
    }

    rigidbody body;
    smoke emitter;
    body_stepper stepper;
    std::vector<double> states;
};

// Any allocation inside the timed loop is a fault: all storage is made at Initialise.
void SmokeCheckNoAllocation(benchmark::State& state, int64_t before)
{
    if (qzmemory_GetAllocationCount() != before)
    {
        state.SkipWithError("allocated inside the loop");
    }
}
} // namespace

// One force evaluation of a full emitter, as every sub-step runs it. Items are puffs.
static void smoke_Compute(benchmark::State& state)
{
    smoke_benchrig rig;
    double t = 2.0;
    const int64_t before = qzmemory_GetAllocationCount();
    for (auto _ : state)
    {
        rig.emitter.SetStates(t, rig.states.data());
        rig.emitter.Compute(t);
        t += 0.001;
        benchmark::DoNotOptimize(rig.emitter.GetVelocity(0));
    }
    SmokeCheckNoAllocation(state, before);
    state.counters["live_puffs"] = rig.CountLive();
    state.SetItemsProcessed(state.iterations() * smoke::kPuffs);
}

BENCHMARK(smoke_Compute);

// The end of a physics step of a full emitter: ground splitting, the emission search (every slot busy) and the
// environment refresh of the puffs that are due; the states are set again first so that it stays full. Items are
// puffs.
static void smoke_EndStep(benchmark::State& state)
{
    smoke_benchrig rig;
    double t = 2.0;
    const int64_t before = qzmemory_GetAllocationCount();
    for (auto _ : state)
    {
        rig.emitter.SetStates(t, rig.states.data());
        rig.emitter.EndStep();
        t += 0.001;
        benchmark::DoNotOptimize(rig.emitter.GetNewestTrailPuff());
    }
    SmokeCheckNoAllocation(state, before);
    state.counters["live_puffs"] = rig.CountLive();
    state.SetItemsProcessed(state.iterations() * smoke::kPuffs);
}

BENCHMARK(smoke_EndStep);

// Taking the integrated states, as every sub-step does before Compute: part of the two figures above.
static void smoke_SetStates(benchmark::State& state)
{
    smoke_benchrig rig;
    double t = 2.0;
    for (auto _ : state)
    {
        rig.emitter.SetStates(t, rig.states.data());
        t += 0.001;
        benchmark::DoNotOptimize(rig.emitter.GetOpacity(0));
    }
    state.SetItemsProcessed(state.iterations() * smoke::kPuffs);
}

BENCHMARK(smoke_SetStates);
