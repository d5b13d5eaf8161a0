#include "core/threads/qzcommandqueue.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
qzcommandqueue sharedQueue; // the posting benchmark's queue, shared by its threads like the shell's

// A small command as the shell posts them: a body with a few values.
struct payload
{
    uint64_t* sink;
    uint64_t value;
    double x;
    double y;
};

void Run(const payload& p)
{
    *p.sink += p.value + static_cast<uint64_t>(p.x + p.y);
}
} // namespace

// Posting from one or more threads; thread 0 also runs the queue whenever its arena is full, as the frame does.
static void qzcommandqueue_Post(benchmark::State& state)
{
    static uint64_t sink = 0;
    int64_t accepted = 0;
    uint64_t value = 0;
    for (auto _ : state)
    {
        const payload p{&sink, ++value, 0.25, 0.5};
        if (sharedQueue.PostFunction([p] { Run(p); }) != nullptr)
        {
            ++accepted;
        }
        else if (state.thread_index() == 0)
        {
            sharedQueue.Execute();
        }
    }
    if (state.thread_index() == 0)
    {
        sharedQueue.Execute();
    }
    state.SetItemsProcessed(accepted);
}

BENCHMARK(qzcommandqueue_Post)->Threads(1)->Threads(4)->UseRealTime();

// 500 small commands (16-byte records) posted, run and destroyed per iteration, in two batches of 250: with
// its 16-byte alignment an arena holds 255 of them.
class counting_command final : public qzcommand
{
public:
    explicit counting_command(uint64_t* sink)
        : m_Sink(sink)
    {
    }

    void Execute() override { ++*m_Sink; }

private:
    uint64_t* m_Sink;
};

static void qzcommandqueue_Execute(benchmark::State& state)
{
    qzcommandqueue queue;
    uint64_t sink = 0;
    for (auto _ : state)
    {
        for (int batch = 0; batch < 2; ++batch)
        {
            state.PauseTiming();
            for (int i = 0; i < 250; ++i)
            {
                queue.Post<counting_command>(&sink);
            }
            state.ResumeTiming();
            queue.Execute();
        }
    }
    if (sink != uint64_t(state.iterations()) * 500)
    {
        state.SkipWithError("a command was dropped");
    }
    state.SetItemsProcessed(state.iterations() * 500);
}

BENCHMARK(qzcommandqueue_Execute);
