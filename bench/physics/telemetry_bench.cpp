#include "core/memory/qzmemory.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmessagepump.h"
#include "physics/signal/telemetry.h"

#include <benchmark/benchmark.h>

#include <cstdint>

// One frame's model-level records of a flying model: body in motion, a rotor's downwash particles, a crash.
static void telemetry_WriteMessages(benchmark::State& state)
{
    rigidbody body;
    body.SetR0({0.1, 0.0, 0.05});
    body.SetMotion({10.0, 20.0, 30.0}, {15.0, 1.0, -0.5}, {0.9, 0.1, 0.3, 0.2}, {0.1, 0.2, 0.3});
    telemetry hub;
    hub.SetName("Telemetry");
    hub.SetBody(&body);
    hub.RegisterKindIDs(3);
    qzmessagepump pump;
    pump.Reserve(8192); // a frame pump is sized once
    uint64_t records = 0;
    const int64_t allocationsBefore = qzmemory_GetAllocationCount();
    for (auto _ : state)
    {
        pump.Clear();
        for (uint32_t i = 0; i < 40; ++i)
        {
            hub.AddParticle(i, -0.5 * i, 0.25);
        }
        hub.SetCrash();
        hub.WriteMessages(pump);
        benchmark::DoNotOptimize(pump.GetData());
    }
    pump.ForEachRecord([&](const qzmessagepump_record&) { ++records; });
    state.counters["allocations"] = static_cast<double>(qzmemory_GetAllocationCount() - allocationsBefore);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pump.GetLength()));
}

BENCHMARK(telemetry_WriteMessages);

// The controllers' noise lookup, at the arguments a multicopter's rate sensors use over one second.
static void telemetry_GetNoise(benchmark::State& state)
{
    telemetry hub;
    double x = 0.0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(hub.GetNoise(x));
        x += 7.0 * 0.00035;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(telemetry_GetNoise);
