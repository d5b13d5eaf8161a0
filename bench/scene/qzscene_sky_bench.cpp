/*
 * Times the sky's ambient light, in full and in incremental steps, and its lighting update. Each
 * benchmark makes its own sky with the same overcast and sun, and the sky colours are computed
 * once before the timing starts.
 */
#include "scene/sky/qzscene_sky.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// The home field's morning sun, about 38 degrees up in the south-east, with a little overcast.
std::unique_ptr<qzscene_sky> MakeSky()
{
    auto sky = std::make_unique<qzscene_sky>();
    sky->overcast = 0.2;
    // The length is the root of 0.36 + 0.27 + 0.36, about 0.995, so this is close to a unit
    // vector.
    sky->sun_direction = {0.6, -0.52, 0.6};
    sky->ComputeSkyColours(sky->sun_direction, 0.0);
    return sky;
}

void qzscene_sky_UpdateAmbient_Full(benchmark::State& state)
{
    auto sky = MakeSky();
    qzvector3d ambient;
    for (auto _ : state)
    {
        sky->UpdateAmbient(ambient, false);
        benchmark::DoNotOptimize(ambient);
    }
    state.SetItemsProcessed(state.iterations() * qzscene_sky::kRings * qzscene_sky::kRingSamples);
}

void qzscene_sky_UpdateAmbient_Incremental(benchmark::State& state)
{
    auto sky = MakeSky();
    // Lives outside the loop, so each incremental call is given the value that the call before it
    // left.
    qzvector3d ambient;
    for (auto _ : state)
    {
        sky->UpdateAmbient(ambient, true);
        benchmark::DoNotOptimize(ambient);
    }
    // Ten items are counted for a call here, against kRings * kRingSamples for the full pass, so
    // the two are better compared by items per second than by time per call.
    state.SetItemsProcessed(state.iterations() * 10);
}

void qzscene_sky_UpdateLighting(benchmark::State& state)
{
    auto sky = MakeSky();
    for (auto _ : state)
    {
        sky->UpdateLighting({0.0, 0.0, 120.0});
        benchmark::DoNotOptimize(sky->light_colour);
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(qzscene_sky_UpdateAmbient_Full);
BENCHMARK(qzscene_sky_UpdateAmbient_Incremental);
BENCHMARK(qzscene_sky_UpdateLighting);
