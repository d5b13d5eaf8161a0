#include "core/memory/qzmemory.h"
#include "core/types/qzmember_connect.h"
#include "core/types/qzmemberbase.h"
#include "physics/aero/aeropropeller.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/rigidbody.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
// A propeller of N blades in climbing flight on a turning body, as in the tests: 8·N airfoil calls a Compute.
struct propellerscene
{
    explicit propellerscene(uint32_t blades)
    {
        qzatmosphere::FillTables();
        body.SetR0({0.0, 0.0, 100.0});
        body.Initialise();
        body.SetVelocity({8.0, 0.5, -0.2}, {0.1, 0.3, -0.2});
        prop.SetBody(&body);
        const char* key = "EngineRotationSpeed";
        qzmemberbase* member = prop.GetObjectType().FindProperty(key, std::strlen(key));
        auto* input = static_cast<qzgetinput<double>*>(member->GetAddress(&prop));
        qzmember_BindInput(
            *input, [this]() { return speed; }, nullptr);
        key = "NumberBlades";
        *static_cast<uint32_t*>(prop.GetObjectType().FindProperty(key, std::strlen(key))->GetAddress(&prop)) = blades;
        prop.Initialise();
        const double states[2] = {6.0, 0.3};
        prop.SetStates(0.0, states);
    }

    rigidbody body;
    aeropropeller prop;
    double speed = 450.0; // rad/s
};
} // namespace

// One Compute: stations, lateral drag and share, torques, shaft links and the induced-velocity rate.
static void aeropropeller_Compute(benchmark::State& state)
{
    propellerscene s(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state)
    {
        s.prop.Compute(0.0);
        benchmark::DoNotOptimize(s.prop.GetThrust());
    }
    state.SetItemsProcessed(state.iterations());
    // Counted apart from the timed loop, whose own bookkeeping allocates through the global new.
    const int64_t allocations = qzmemory_GetAllocationCount();
    for (int i = 0; i < 1000; ++i)
    {
        s.prop.Compute(0.0);
    }
    state.counters["allocations_per_compute"] =
        static_cast<double>(qzmemory_GetAllocationCount() - allocations) / 1000.0;
}

BENCHMARK(aeropropeller_Compute)->Arg(2)->Arg(4)->Arg(8);
