#include "physics/bodies/rigidbody.h"
#include "physics/collision/collisionsphere.h"
#include "physics/collision/qzcollision_pairhulls.h"
#include "physics/collision/qzcontactsolver_sphere.h"
#include "qzcontactsolver_benchscene.h"

#include <benchmark/benchmark.h>

namespace
{
// One force evaluation of a 1.5 m sphere resting 0.5 mm deep on the top of the eight stacked objects, all of which
// its record gathers, while it also overlaps another model's sphere: the static scan, then both lists resolved with
// forces on both bodies.
void collisionsphere_ComputeForces(benchmark::State& state)
{
    qzcontactsolver_benchscene scene;
    const double radius = 1.5;
    const qzvector3d centre = {0.1, 0.2, radius - 0.0005};
    rigidbody body;
    body.SetR0(centre);
    body.Initialise();
    collisionsphere sphere;
    sphere.SetBody(&body);
    sphere.SetShape(20000.0, 100.0, centre, radius);
    sphere.Initialise();
    rigidbody other;
    other.SetR0({centre.x + 2.5, centre.y, centre.z});
    other.Initialise();
    collisionsphere partner;
    partner.SetBody(&other);
    partner.SetShape(20000.0, 100.0, other.GetR0(), radius);
    partner.Initialise();
    qzcontactsolver* a = nullptr;
    qzcontactsolver* b = nullptr;
    sphere.GetContactRecord(&a);
    partner.GetContactRecord(&b);
    qzcollision_PairHulls(a, b);
    sphere.CollideStatic(0.01);
    sphere.Compute(0.0); // the lists' first growth
    for (auto _ : state)
    {
        body.ClearAccumulators();
        other.ClearAccumulators();
        sphere.Compute(0.0);
        benchmark::DoNotOptimize(body.GetForce());
    }
    state.counters["objects"] = static_cast<double>(sphere.GetSphereRecord()->GetNearStatic().count);
    state.counters["lists"] = static_cast<double>(sphere.GetSphereRecord()->GetActiveListCount());
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(collisionsphere_ComputeForces);
