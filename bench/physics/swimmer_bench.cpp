#include "physics/bodies/rigidbody.h"
#include "physics/bodies/swimmer.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel_composites.h"
#include "physics/model/qzmodel_hullmesh.h"
#include "physics/model/qzsimenvironment.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// A float of an RC seaplane as the automatic hull builds it: 1.2 m long, 24 stations (320+ triangles).
struct float_hull
{
    float_hull()
    {
        constexpr int kStations = 24;
        double x[kStations];
        double y[kStations];
        double z[kStations];
        double width[kStations];
        double height[kStations];
        for (int i = 0; i < kStations; ++i)
        {
            const double s = static_cast<double>(i) / (kStations - 1);
            x[i] = 0.6 - 1.2 * s;
            y[i] = 0.0;
            z[i] = 0.0;
            width[i] = 0.02 + 0.12 * std::sin(3.14159 * s);
            height[i] = 0.02 + 0.1 * std::sin(3.14159 * s);
        }
        qzmodel_fuselagestations stations;
        stations.count = kStations;
        stations.x = x;
        stations.y = y;
        stations.z = z;
        stations.width = width;
        stations.height = height;
        qzmodel_hullmesh mesh;
        mesh.BuildFuselage(stations);
        body.SetMass(2.0);
        body.Initialise();
        hull.SetHull(&body, mesh.GetVertices(), mesh.GetTriangles());
        hull.Initialise();
        qzsimenvironment::SetSceneryWater(true, 0.0);
    }

    ~float_hull() { qzsimenvironment::SetSceneryWater(false, 0.0); }

    rigidbody body;
    swimmer hull;
};

void RunCompute(benchmark::State& state, const qzvector3d& position)
{
    float_hull rig;
    rig.body.SetMotion(position, {3.0, 0.2, -0.1}, {0.9998, 0.01, 0.015, 0.0}, {0.1, 0.2, 0.05});
    double t = 0.0;
    for (auto _ : state)
    {
        rig.body.ClearAccumulators();
        rig.hull.Compute(t);
        t += 0.001;
        benchmark::DoNotOptimize(rig.body.GetForce());
    }
    state.SetItemsProcessed(state.iterations() * rig.hull.GetTriangleCount());
}
} // namespace

// One force evaluation of a float on the water: every vertex moved, about half the triangles clipped.
static void swimmer_ComputeForcesFloating(benchmark::State& state)
{
    RunCompute(state, {0.0, 0.0, 0.01});
}

BENCHMARK(swimmer_ComputeForcesFloating);

// A float in flight: the bounding radius rejects the whole hull.
static void swimmer_ComputeForcesAirborne(benchmark::State& state)
{
    RunCompute(state, {0.0, 0.0, 5.0});
}

BENCHMARK(swimmer_ComputeForcesAirborne);

// The waterline of one floating evaluation chained and written, as once a frame.
static void swimmer_WriteMessages(benchmark::State& state)
{
    float_hull rig;
    rig.body.SetMotion({0.0, 0.0, 0.01}, {}, {}, {});
    qzmessagepump pump;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.body.ClearAccumulators();
        rig.hull.Compute(0.0);
        pump.Clear();
        state.ResumeTiming();
        rig.hull.WriteMessages(pump);
        benchmark::DoNotOptimize(pump.GetLength());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(swimmer_WriteMessages);
