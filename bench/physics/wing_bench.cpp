#include "physics/aero/qzatmosphere.h"
#include "physics/aero/wing.h"
#include "physics/bodies/rigidbody.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// One force evaluation of a 2 m wing in steady forward flight: 62 stations, each summing 63 shed vortices.
void wing_Compute(benchmark::State& state)
{
    qzatmosphere::FillTables();
    rigidbody body;
    body.SetMass(2.0);
    body.SetR0({0.0, 0.0, 50.0});
    body.Initialise();
    body.SetVelocity({20.0, 0.0, -1.0}, {0.1, 0.2, 0.0});
    std::vector<double> y(rigidbody::kStateCount);
    body.GetStates(y.data());
    body.SetStates(0.0, y.data());
    wing plane;
    plane.SetBody(&body);
    plane.SetSpan(2.0);
    plane.SetArea(0.4);
    plane.Initialise();
    for (auto _ : state)
    {
        plane.Compute(0.0);
        benchmark::DoNotOptimize(body.GetForce());
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(wing_Compute);
