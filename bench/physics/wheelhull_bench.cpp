#include "physics/bodies/rigidbody.h"
#include "physics/bodies/wheelhull.h"
#include "physics/collision/qzcontactsolver_sphere.h"
#include "qzcontactsolver_benchscene.h"

#include <benchmark/benchmark.h>

namespace
{
// One force evaluation of a 1.5 m wheel resting 0.5 mm deep on the top of the eight stacked objects, all of
// which its contact record gathers: the segment query scans them all, then the anchor holds.
void wheelhull_ComputeForces(benchmark::State& state)
{
    qzcontactsolver_benchscene scene;
    const double radius = 1.5;
    const qzvector3d centre = {0.1, 0.2, radius - 0.0005};
    rigidbody body;
    body.SetR0(centre);
    body.Initialise();
    wheelhull wheel;
    wheel.SetBody(&body);
    wheel.SetShape(20000.0, 100.0, radius, centre);
    wheel.Initialise();
    wheel.CollideStatic(0.01);
    wheel.Compute(0.0); // first contact: seeds the anchor
    for (auto _ : state)
    {
        body.ClearAccumulators();
        wheel.Compute(0.0);
        benchmark::DoNotOptimize(body.GetForce());
    }
    state.counters["objects"] = static_cast<double>(wheel.GetSphereRecord()->GetNearStatic().count);
    state.counters["load"] = wheel.GetLoad();
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(wheelhull_ComputeForces);
