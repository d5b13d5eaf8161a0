/*
 * Times the force computation of a fuselage hull attached to a moving rigid body. The atmosphere
 * tables and the body's motion are set up first, then the hull gets its stations and coefficients
 * before its own Initialise. The timed loop repeats Compute at time 0 without moving the body, so
 * passes differ only in what Compute itself leaves behind.
 */
#include "physics/aero/aerofuselage.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/rigidbody.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// One force evaluation of a full 16-station fuselage in oblique flow: 30 samples and one wind query.
void aerofuselage_Compute(benchmark::State& state)
{
    qzatmosphere::FillTables();
    rigidbody body;
    body.SetMass(2.0);
    body.SetR0({0.0, 0.0, 50.0});
    body.Initialise();
    body.SetVelocity({25.0, 2.0, -3.0}, {0.1, 0.5, 0.2});
    std::vector<double> y(rigidbody::kStateCount);
    body.GetStates(y.data());
    body.SetStates(0.0, y.data());
    aerofuselage hull;
    hull.SetBody(&body);
    for (int i = 0; i < aerofuselage::kMaxStations; ++i)
    {
        // With 16 stations, x runs from 0.6 down to -0.6.
        hull.GetStationX().PushBack(0.6 - 0.08 * i);
        hull.GetStationY().PushBack(0.0);
        hull.GetStationZ().PushBack(50.0);
        hull.GetStationWidth().PushBack(0.12);
        hull.GetStationHeight().PushBack(0.15);
    }
    hull.SetCoefficients(0.1, 0.8, 0.9, 0.3, 0.4);
    hull.Initialise();
    for (auto _ : state)
    {
        hull.Compute(0.0);
        benchmark::DoNotOptimize(body.GetForce());
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(aerofuselage_Compute);
