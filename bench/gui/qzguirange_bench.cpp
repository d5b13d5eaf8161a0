#include "gui/base/qzguirange.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
// What an in-flight window shows each frame: speeds in km/h with two decimals, trimmed, with their unit, over a
// spread of values (whole, halves and fractions, so the trimming does all its kinds of work).
void qzguirange_FormatValue_Float(benchmark::State& state)
{
    qzguirange<float> speed;
    speed.SetRange(-100.0f, 100.0f, 0.0f, 0.0f);
    speed.RegisterUnits(14);
    speed.SetDisplayUnit(0);
    std::array<float, 64> values{};
    for (size_t i = 0; i < values.size(); ++i)
    {
        values[i] = -90.0f + static_cast<float>(i) * 2.8125f;
    }
    size_t next = 0;
    for (auto _ : state)
    {
        speed.SetValue(values[next++ % values.size()]);
        benchmark::DoNotOptimize(speed.FormatValue());
    }
    state.SetItemsProcessed(state.iterations());
}

// The flight windows' float64 values: a length registered with the unit system, shown in feet with one decimal.
void qzguirange_FormatValue_Float64(benchmark::State& state)
{
    qzguirange<double> length;
    length.SetRange(-1000.0, 1000.0, 0.0, 0.0, 1, true);
    length.SetUnitKind(13);
    length.SetUnitSystem(1);
    std::array<double, 64> values{};
    for (size_t i = 0; i < values.size(); ++i)
    {
        values[i] = -900.0 + static_cast<double>(i) * 28.125;
    }
    size_t next = 0;
    for (auto _ : state)
    {
        length.SetValue(values[next++ % values.size()]);
        benchmark::DoNotOptimize(length.FormatValue());
    }
    state.SetItemsProcessed(state.iterations());
}

// A set-up page's integer: a power in kW, divided and with its unit.
void qzguirange_FormatValue_Int(benchmark::State& state)
{
    qzguirange<int32_t> power;
    power.SetLimits(0, 1000000);
    power.RegisterUnits(10);
    power.SetDisplayUnit(0);
    int32_t value = 0;
    for (auto _ : state)
    {
        value = (value + 7919) % 1000000;
        power.SetValue(value);
        benchmark::DoNotOptimize(power.FormatValue());
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(qzguirange_FormatValue_Float);
BENCHMARK(qzguirange_FormatValue_Float64);
BENCHMARK(qzguirange_FormatValue_Int);
