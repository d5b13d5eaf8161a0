#include "shell/qzsyswin_framepacer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
constexpr int32_t kLimit = 100; // frames per second: 10 ms a capped frame of no work

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Yield()
{
    std::this_thread::yield();
}

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// One capped frame that does no work, as the render thread paces it: range(0) 1 sleeps to within a millisecond of
// the target and then yields, 0 yields throughout. The processor time per frame is the figure that matters: the
// wall time is the cap's period either way.
void qzsyswin_framepacer_Limit(benchmark::State& state)
{
    qzsyswin_framepacer pacer(&Now, &Yield, state.range(0) != 0 ? &Sleep : nullptr);
    pacer.Limit(kLimit);
    for (auto _ : state)
    {
        pacer.Limit(kLimit);
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(qzsyswin_framepacer_Limit)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);
