#include "core/qzstring.h"
#include "gui/qzgui_root.h"
#include "gui/qzgui_state.h"
#include "gui/qzguiframe.h"
#include "physics/aero/wing.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel.h"
#include "physics/power/servoclassic.h"
#include "sim/editor/qzmodeleditor.h"
#include "sim/editor/qzmodeleditor_window.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
qzstring BenchName(const std::string& name)
{
    return qzstring::ConstructFromChars(name.size(), name.c_str());
}

// The part tree of a model of 300 components: 100 rigid bodies, each with a wing mounted on it (so 100 groups),
// and 100 servos, every part with its property frames.
void qzmodeleditor_BuildPartTree(benchmark::State& state)
{
    qzgui_Init();
    qzmodel model;
    for (int i = 0; i < 100; ++i)
    {
        auto* body = new rigidbody;
        body->SetName(BenchName("Body" + std::to_string(i)));
        auto* surface = new wing;
        surface->SetName(BenchName("Wing" + std::to_string(i)));
        surface->SetBody(body);
        auto* servo = new servoclassic;
        servo->SetName(BenchName("Servo" + std::to_string(i)));
        model.GetComponents().PushBack(body);
        model.GetComponents().PushBack(surface);
        model.GetComponents().PushBack(servo);
    }
    qzmodel* slot = &model;
    qzmodeleditor_Model = &slot;
    auto* window = new qzmodeleditor_window;
    static_cast<qzguiframe*>(qzgui_Root)->AddFreeChild(window, 1, qzguimargin(0));
    window->SetDisplayName(qzstring("Bench"));

    for (auto _ : state)
    {
        qzmodeleditor::BuildPartTree(*window);
        benchmark::DoNotOptimize(window->GetPartFrames().GetCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 300);

    qzmodeleditor_Model = nullptr;
    qzgui_Shutdown();
}
} // namespace

BENCHMARK(qzmodeleditor_BuildPartTree)->Unit(benchmark::kMillisecond);
