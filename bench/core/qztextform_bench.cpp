/*
 * Times turning doubles into text and text back into doubles, for single values, a 16-number
 * matrix and a long comma-separated list. The random values come from a fixed seed, so each run
 * converts the same numbers. The list to parse is written with the same formatter that the first
 * benchmark times.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qztextform.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
std::vector<double> SampleValues(int count)
{
    std::mt19937_64 rng(1105);
    std::uniform_real_distribution<double> uniform(-1000.0, 1000.0);
    std::vector<double> values(count);
    for (double& v : values)
    {
        v = uniform(rng);
    }
    return values;
}
} // namespace

// 10^6 values per iteration, the size of a large text property file's numbers.
static void qzstring_AppendFloat64(benchmark::State& state)
{
    const std::vector<double> values = SampleValues(1000000);
    for (auto _ : state)
    {
        qzstring text;
        for (double v : values)
        {
            // One string serves the whole pass, so it is emptied before each value; otherwise the
            // numbers would pile up in a single text.
            text.Clear();
            ::qzstring_AppendFloat64(text, v);
        }
        benchmark::DoNotOptimize(text.GetData());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}

BENCHMARK(qzstring_AppendFloat64)->Unit(benchmark::kMillisecond);

static void qzstring_ToMatrix4d(benchmark::State& state)
{
    const qzstring text("0.936293363584199 0.289629477625516 -0.198669330795061 0 -0.275299565263863 "
                        "0.956425085849232 0.0978433950072585 0 0.218350663228863 -0.0370157747903811 "
                        "0.975170327201816 0 12.5 -3.25 1800.125 1");
    for (auto _ : state)
    {
        // The benchmark and the function it times share a name in the global namespace; the string
        // argument selects the converter.
        benchmark::DoNotOptimize(::qzstring_ToMatrix4d(text));
    }
    state.SetItemsProcessed(state.iterations() * 16);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.GetLength()));
}

BENCHMARK(qzstring_ToMatrix4d);

// A comma list as found in mesh and table texts.
static void qzstring_u8_ParseFloat64(benchmark::State& state)
{
    qzstring_u8 list;
    qzstring number;
    const std::vector<double> values = SampleValues(10000);
    for (double v : values)
    {
        number.Clear();
        ::qzstring_AppendFloat64(number, v);
        // A formatted finite number holds only ASCII characters, so narrowing each UTF-16 unit to
        // a char loses nothing.
        for (char16_t unit : number)
        {
            list.AppendChar(static_cast<char>(unit));
        }
        list.AppendChar(',');
    }
    for (auto _ : state)
    {
        uint64_t position = 0;
        double sum = 0;
        // The parser must move position forward on each call, as nothing else here does; a call
        // that left it in place would keep the loop running forever.
        while (position < list.GetLength())
        {
            sum += ::qzstring_u8_ParseFloat64(list, position);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(list.GetLength()));
}

BENCHMARK(qzstring_u8_ParseFloat64);
