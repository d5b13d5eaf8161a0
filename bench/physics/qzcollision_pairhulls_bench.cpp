#include "physics/collision/qzcollision_pairhulls.h"
#include "physics/collision/qzcontactsolver_sphere.h"

#include <benchmark/benchmark.h>

namespace
{
// The frame's pairing of two models' spheres that touch: both partner lists cleared and filled, the records
// linked. Reset between rounds as the frame's ClearContacts does.
void qzcollision_PairHulls_TwoSpheres(benchmark::State& state)
{
    qzcontactsolver_sphere a;
    qzcontactsolver_sphere b;
    a.SetShape({}, 1.0);
    a.SetBoundingSphere({}, 1.0);
    a.SetPlacement({0.0, 0.0, 10.0}, {}, nullptr);
    b.SetShape({}, 1.0);
    b.SetBoundingSphere({}, 1.0);
    b.SetPlacement({1.5, 0.2, 10.0}, {}, nullptr);
    for (auto _ : state)
    {
        a.ClearContacts();
        b.ClearContacts();
        qzcollision_PairHulls(&a, &b);
        benchmark::DoNotOptimize(a.GetPartnerCount());
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(qzcollision_PairHulls_TwoSpheres);
