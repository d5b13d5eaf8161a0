/*
 * Measures writing one model's frame of records into a message pump that is cleared and reused. A
 * first frame is written outside the timing, to size the buffer and to count the records; each
 * round then clears the pump and writes the same sequence with new values. Since the number and
 * sizes of the records do not depend on the time, that one count and the final length hold for
 * every round.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzmessagepump.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
// One model's frame as its components write it: the time record, then about 150 records of a
// multi-engine model (body poses, surfaces, shafts, engines, telemetry).
void WriteModelFrame(qzmessagepump& pump, double t)
{
    const uint32_t model = qzmessagepump::MakeID(3, 0);
    pump.SendTime(model | qzmessagepump::kTimeRecordNumber, t, t + 1000.0);
    uint32_t number = 1024;
    for (int body = 0; body < 8; ++body)
    {
        const qzvector3d p = {t + body, 2.0 * body, 30.0};
        const qzvector3d v = {12.0, 0.5 * body, -0.1};
        // Each body takes four consecutive numbers, position and velocity having one each, so the
        // eight bodies use 1024 to 1055 and the scalars start at 1056.
        pump.SendPositionVelocity(model | number, p, model | (number + 1), v);
        pump.SendQuaternion(model | (number + 2), qzquaterniond{0.9, 0.1, 0.3, 0.2});
        pump.SendVector3(model | (number + 3), {0.1 * t, 0.0, 0.2});
        number += 4;
    }
    for (int i = 0; i < 110; ++i)
    {
        pump.SendFloat64(model | number++, 0.01 * i + t);
    }
    const double four[4] = {1, 2, 3, 4};
    pump.SendBytes(model | number++, four, sizeof(four));
    pump.SendEvent(model | number++);
}
} // namespace

static void qzmessagepump_WriteModelFrame(benchmark::State& state)
{
    qzmessagepump pump;
    WriteModelFrame(pump, 0.0); // sizes the buffer once; a cleared pump keeps it
    uint64_t records = 0;
    pump.ForEachRecord([&](const qzmessagepump_record&) { ++records; });
    const int64_t allocationsBefore = qzmemory_GetAllocationCount();
    double t = 0.0;
    for (auto _ : state)
    {
        pump.Clear();
        WriteModelFrame(pump, t);
        t += 0.01;
        benchmark::DoNotOptimize(pump.GetData());
    }
    // The total over all rounds, not a figure per frame.
    state.counters["allocations"] = static_cast<double>(qzmemory_GetAllocationCount() - allocationsBefore);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pump.GetLength()));
}

BENCHMARK(qzmessagepump_WriteModelFrame);
