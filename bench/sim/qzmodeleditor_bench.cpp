/*
 * Times two costs of the model editor: building the part tree of a large model, and evaluating the
 * curves that the airfoil plots show. Each benchmark starts the GUI, hangs its window or part
 * frame under the root, runs the timed loop and shuts the GUI down. The model and the airfoil
 * section are locals of the benchmark, so they outlive the GUI objects that refer to them.
 */
#include "core/strings/qzstring.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "gui/widgets/qzguiplot.h"
#include "physics/aero/airfoil.h"
#include "physics/aero/wing.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel.h"
#include "physics/power/servoclassic.h"
#include "sim/editor/qzmodeleditor.h"
#include "sim/editor/qzmodeleditor_airfoil.h"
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
    // The editor's global holds the address of a model pointer, not of the model, so this local
    // slot has to exist for as long as the global is set.
    qzmodel* slot = &model;
    qzmodeleditor_Model = &slot;
    auto* window = new qzmodeleditor_window;
    static_cast<qzguiframe*>(qzgui_Root)->AddFreeChild(window, 1, qzguimargin(0));
    window->SetDisplayName(qzstring("Bench"));

    for (auto _ : state)
    {
        // The same window is passed every time, so what one build leaves in it is there when the
        // next one starts.
        qzmodeleditor::BuildPartTree(*window);
        benchmark::DoNotOptimize(window->GetPartFrames().GetCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 300);

    // Cleared before slot goes out of scope, or the global would keep the address of a dead local.
    qzmodeleditor_Model = nullptr;
    qzgui_Shutdown();
}

// What the airfoil editor's three plots sample each frame: one coefficient evaluation per pixel column of each
// 300-pixel plot, 900 in all, on a section with a stall band inside the ±25° range.
void qzmodeleditor_AirfoilCurves(benchmark::State& state)
{
    qzgui_Init();
    airfoil section;
    section.SetCoefficient(airfoil_coefficient::AttachedRange, 0.05);
    section.SetCoefficient(airfoil_coefficient::StallRange, 0.28);
    auto* editor = new qzmodeleditor_partframe_airfoil(BenchName("Section"), BenchName("airfoil"));
    static_cast<qzguiframe*>(qzgui_Root)->AddFreeChild(editor, 1, qzguimargin(0));
    editor->SetLibrary(nullptr);
    editor->SetPart(&section, nullptr);
    // The plots are looked up once, ahead of the loop, so only the curve evaluation is timed.
    qzguiplot* plots[qzmodeleditor_partframe_airfoil::kCurveCount];
    for (int32_t i = 0; i < qzmodeleditor_partframe_airfoil::kCurveCount; ++i)
    {
        plots[i] = editor->GetPlot(static_cast<qzmodeleditor_partframe_airfoil::Curve>(i));
    }
    constexpr int kColumns = 300;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (qzguiplot* plot : plots)
        {
            // Dividing by 299 rather than 300 puts the first sample on the minimum and the last on
            // the maximum: a range of -25 to 25 gives steps of about 0.167.
            const float step = (plot->GetXMaximum() - plot->GetXMinimum()) / static_cast<float>(kColumns - 1);
            for (int column = 0; column < kColumns; ++column)
            {
                sum += plot->CurveValue(plot->GetXMinimum() + static_cast<float>(column) * step);
            }
        }
        // Using the sum keeps the compiler from dropping the evaluations as unused work.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kColumns * qzmodeleditor_partframe_airfoil::kCurveCount);
    qzgui_Shutdown();
}
} // namespace

BENCHMARK(qzmodeleditor_BuildPartTree)->Unit(benchmark::kMillisecond);
BENCHMARK(qzmodeleditor_AirfoilCurves)->Unit(benchmark::kMicrosecond);
