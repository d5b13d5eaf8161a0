#include "core/qzmemory.h"
#include "core/qzquaterniond.h"
#include "core/qzvector3d.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmessagepump_interpolate.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
// A recorded sample of a model: time record, body poses with velocities, orientations and ~110 scalars.
uint64_t FillModelFrame(qzmessagepump& pump, double t, uint32_t scalars)
{
    const uint32_t model = qzmessagepump::MakeID(0, 0);
    pump.SendTime(model | qzmessagepump::kTimeRecordNumber, t, t);
    uint32_t number = 1024;
    for (int body = 0; body < 8; ++body)
    {
        pump.SendPositionVelocity(model | number, {t + body, 1.0, 20.0}, model | (number + 1), {10.0, 0.0, 1.0});
        pump.SendQuaternion(model | (number + 2), qzquaterniond{0.9, 0.1, 0.3, 0.2 + 0.1 * t});
        pump.SendVector3(model | (number + 3), {t, 0.0, 0.0});
        number += 4;
    }
    for (uint32_t i = 0; i < scalars && pump.SendFloat64(model | number, t + i); ++i)
    {
        ++number;
    }
    uint64_t records = 0;
    pump.ForEachRecord([&](const qzmessagepump_record&) { ++records; });
    return records;
}

void Blend(benchmark::State& state, uint32_t scalars)
{
    qzmessagepump later;
    qzmessagepump earlier;
    const uint64_t records = FillModelFrame(later, 0.1, scalars);
    FillModelFrame(earlier, 0.0, scalars);
    qzmessagepump target = later;
    const int64_t allocationsBefore = qzmemory_GetAllocationCount();
    double a = 0.0;
    for (auto _ : state)
    {
        qzmessagepump_Interpolate(target, a, earlier, 0.1);
        a = a < 0.9 ? a + 0.1 : 0.0;
        benchmark::DoNotOptimize(target.GetData());
    }
    state.counters["allocations"] = static_cast<double>(qzmemory_GetAllocationCount() - allocationsBefore);
    state.counters["records"] = static_cast<double>(records);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * target.GetLength()));
}
} // namespace

// About 150 records: one replayed or remote model per frame.
static void qzmessagepump_Interpolate_ModelFrame(benchmark::State& state)
{
    Blend(state, 110);
}

BENCHMARK(qzmessagepump_Interpolate_ModelFrame);

// Two pumps filled to the 100000-byte limit: the quadratic worst case of the per-record search.
static void qzmessagepump_Interpolate_FullPumps(benchmark::State& state)
{
    Blend(state, 100000);
}

BENCHMARK(qzmessagepump_Interpolate_FullPumps);
