#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiobject.h"
#include "gui/base/qzguitimer.h"
#include "support/qztest_guiobject.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// A widget whose change event reaches its parent through n bindings, as a window's parts report to it.
void qzguiobject_SendEvent(benchmark::State& state)
{
    const int bindings = static_cast<int>(state.range(0));
    qztest_guiobject parent;
    qztest_guiobject widget;
    for (int i = 0; i < bindings; ++i)
    {
        qzguiobject_ConnectWith(&widget, 36, &parent, 36, &widget);
    }
    for (auto _ : state)
    {
        widget.SendEvent(36, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * bindings); // bindings dispatched
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(qzguiobject_SendEvent)->Arg(1)->Arg(8)->Arg(64);

// A screen of 50 windows of 99 shown parts each (5,000 objects with the screen), every tenth object with a periodic
// timer that has not yet run out (500 timers): the per-frame walk over every shown object and its timers.
void qzguiobject_TickTimers(benchmark::State& state)
{
    qztest_guiobject root;
    std::vector<qzguiobject*> objects{&root};
    for (int w = 0; w < 50; ++w)
    {
        auto* window = new qztest_guiobject;
        root.AttachChild(window);
        objects.push_back(window);
        for (int p = 0; p < 99 && objects.size() < 5000; ++p)
        {
            auto* part = new qztest_guiobject;
            window->AttachChild(part);
            objects.push_back(part);
        }
    }
    int timers = 0;
    for (std::size_t i = 0; i < objects.size(); i += 10)
    {
        objects[i]->AddTimer(qzguitimer::kPeriodic, 1.0e9, 37, 0.0, -1);
        ++timers;
    }
    double now = 0.0;
    for (auto _ : state)
    {
        now += 0.016;
        root.TickTimers(now);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(objects.size())); // objects walked
    state.counters["objects"] = static_cast<double>(objects.size());
    state.counters["timers"] = timers;
}

BENCHMARK(qzguiobject_TickTimers);
} // namespace
