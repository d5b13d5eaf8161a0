#include "core/memory/qzmemory.h"
#include "extras/qzvisual_flightpath.h"
#include "extras/qzvisual_flightpath_object.h"
#include "sim/qzsim_fakemodel.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// A 1.5 m model circling at 25 m/s, 60 m up, with a frame of 0.03 s: one new sample pair every frame.
constexpr double kTrailBenchFrame = 0.03;

struct circling_model : qzsim_fakemodel
{
    circling_model()
    {
        size = 1.5;
        maximumSpeed = 35.0;
    }

    void Step(double t)
    {
        position = {80.0 * std::cos(t * 0.3), 80.0 * std::sin(t * 0.3), 60.0};
        velocity = {-24.0 * std::sin(t * 0.3), 24.0 * std::cos(t * 0.3), 0.0};
    }
};

// Until every ring holds its 4000 vertices.
void FillTrail(qzvisual_flightpath& path, circling_model& model, double& t)
{
    path.Update(model, kTrailBenchFrame, true);
    while (path.GetObject().rings[0].vertices.count < uint64_t(qzvisual_flightpath_ring::kCapacity))
    {
        t += kTrailBenchFrame;
        model.Step(t);
        path.Update(model, kTrailBenchFrame, false);
    }
}
} // namespace

// The per-frame sampling once the rings are full: every update overwrites the oldest pair of each ring.
void qzvisual_flightpath_Update(benchmark::State& state)
{
    qzvisual_flightpath path;
    circling_model model;
    double t = 0.0;
    FillTrail(path, model, t);
    const int64_t allocations = qzmemory_GetAllocationCount();
    for (auto _ : state)
    {
        t += kTrailBenchFrame;
        model.Step(t);
        path.Update(model, kTrailBenchFrame, false);
    }
    if (qzmemory_GetAllocationCount() != allocations)
    {
        state.SkipWithError("a full trail allocated");
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(qzvisual_flightpath_Update);

// What a draw copies each frame: the three full rings oldest first into the reused strip, 12,000 vertices.
void qzvisual_flightpath_CopyRings(benchmark::State& state)
{
    qzvisual_flightpath path;
    circling_model model;
    double t = 0.0;
    FillTrail(path, model, t);
    qzlist<qzrenderer_vertex1> strip;
    strip.Reserve(uint64_t(qzvisual_flightpath_ring::kCapacity));
    const int64_t allocations = qzmemory_GetAllocationCount();
    for (auto _ : state)
    {
        for (const qzvisual_flightpath_ring& ring : path.GetObject().rings)
        {
            ring.CopyInOrder(strip);
            benchmark::DoNotOptimize(strip.data);
        }
    }
    if (qzmemory_GetAllocationCount() != allocations)
    {
        state.SkipWithError("copying a full trail allocated");
    }
    state.SetItemsProcessed(state.iterations() * 3 * qzvisual_flightpath_ring::kCapacity);
    state.SetBytesProcessed(state.iterations() * 3 * qzvisual_flightpath_ring::kCapacity *
                            int64_t(sizeof(qzrenderer_vertex1)));
}

BENCHMARK(qzvisual_flightpath_CopyRings);
