#include "physics/bodies/bodysystem.h"
#include "physics/bodies/rigidbody.h"

#include <benchmark/benchmark.h>

#include <array>

// One derivative evaluation of a system of eight members (a fuselage with wing, tail and gear bodies):
// SetStates drives the members, GetDerivatives collects them.
static void bodysystem_Derivatives(benchmark::State& state)
{
    std::array<rigidbody, 8> members;
    bodysystem system;
    for (size_t i = 0; i < members.size(); ++i)
    {
        members[i].SetMass(0.2 + 0.1 * static_cast<double>(i));
        members[i].SetInertiaLength({0.3, 0.2, 0.1});
        members[i].SetR0({0.2 * static_cast<double>(i), 0.1 * static_cast<double>(i % 3), 0.0});
        members[i].Initialise();
        system.AddMember(&members[i]);
    }
    system.Initialise();
    system.SetVelocity({20.0, 0.0, 0.0}, {0.5, 1.0, 3.0});
    double y[bodysystem::kStateCount];
    double dy[bodysystem::kStateCount];
    system.GetStates(y);
    for (auto _ : state)
    {
        system.SetStates(0.0, y);
        system.GetDerivatives(0.0, y, dy);
        benchmark::DoNotOptimize(dy);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(bodysystem_Derivatives);
