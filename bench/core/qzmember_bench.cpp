/*
 * Times two uses of member descriptors on a small class that declares a list, a number and an
 * input: the list written to text and parsed back, and a bound input read in a tight loop. Both
 * benchmarks fetch their descriptors by position, so they depend on the order in which
 * DeclareMembers adds them.
 */
#include "core/strings/qzstring.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qztype.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
class bench_sensor
{
public:
    QZ_DECLARE_TYPE(bench_sensor, void, "bench_sensor");

    qzlist<double> m_Table;
    double m_Reading = 1.25;
    qzgetinput<double> m_Input;
};

void bench_sensor::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Table", &bench_sensor::m_Table));
    type.AddMember(qzmember_Declare("Reading", &bench_sensor::m_Reading));
    type.AddMember(qzmember_Declare("Input", &bench_sensor::m_Input, qzmemberbase::kFlagInputLink));
}

// The index follows the AddMember calls above: 0 is Table, 1 is Reading, 2 is Input. Reordering
// those calls changes what the literal indices in the benchmarks select.
const qzmemberbase& Member(uint64_t index)
{
    return *qztype::Get<bench_sensor>().GetMembers()[index];
}
} // namespace

// A 16-entry coefficient table written and read back as a text property.
static void ListTextRoundTrip(benchmark::State& state)
{
    bench_sensor sensor;
    for (int i = 0; i < 16; ++i)
    {
        sensor.m_Table.PushBack(0.1 * i - 0.75);
    }
    const qzmemberbase& table = Member(0);
    qzstring text;
    for (auto _ : state)
    {
        text = qzstring();
        table.ToText(text, &sensor);
        table.FromText(&sensor, text);
        benchmark::DoNotOptimize(sensor.m_Table.data);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 16);
}

BENCHMARK(ListTextRoundTrip)->Name("qzmember_ListToTextFromText");

// One input bound to another object's float64 member, read 10^6 times as components read their inputs.
static void ConnectedInputReads(benchmark::State& state)
{
    bench_sensor source;
    bench_sensor reader;
    // Binds the reader's Input to the source's Reading of 1.25, so the million reads below add up
    // to 1,250,000.
    Member(1).ConnectInput(&source, Member(2), &reader);
    constexpr int kReads = 1000000;
    for (auto _ : state)
    {
        double sum = 0.0;
        for (int i = 0; i < kReads; ++i)
        {
            sum += reader.m_Input.Get();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kReads);
}

BENCHMARK(ConnectedInputReads)->Name("qzmember_ConnectedInputReads");
