/*
 * Measures writing a model's definition to disk. The model is assembled in memory once, its
 * initial states are captured, and each round then saves it again to the same temporary path,
 * which is removed at the end.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel.h"
#include "physics/signal/constant.h"
#include "physics/signal/sum.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace
{
// Creates a component, names it and appends it to the model along with its type; the returned
// pointer lets the caller go on setting it up.
template <typename T> T* Add(qzmodel& model, const std::string& name)
{
    T* component = qzmemory_Create<T>();
    component->SetName(qzstring::ConstructFromChars(name.size(), name.c_str()));
    model.AppendComponent({&component->GetObjectType(), component});
    return component;
}
} // namespace

// A model of 300 components, a third each bodies, constants and sums whose inputs were read as links.
static void qzmodel_SaveDefinition(benchmark::State& state)
{
    qzmodel model;
    for (int i = 0; i < 100; ++i)
    {
        Add<rigidbody>(model, "body" + std::to_string(i))->Initialise();
        Add<constant>(model, "gain" + std::to_string(i));
        sum* block = Add<sum>(model, "mix" + std::to_string(i));
        const qztype& type = sum::GetType();
        const std::string source = "gain" + std::to_string(i) + ".Output";
        // The source is kept as text, such as "gain7.Output", beside the block and the property it
        // feeds; 6 is the length of "Input0".
        model.GetComponentLinks().PushBack(qzmodel_link{block, type.FindProperty("Input0", 6),
                                                        qzstring::ConstructFromChars(source.size(), source.c_str())});
    }
    model.CaptureInitialStates();
    // The process id keeps benchmarks running at the same time from writing to one file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qzmodel_save_bench_" + std::to_string(::getpid()) + ".qzd"))
            .string();
    const qzstring_path target = qzstring_path::ConstructFromChars(path.size(), path.c_str());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(model.SaveDefinition(target));
    }
    // 300 is three components for each of the 100 passes above and must change with them.
    state.SetItemsProcessed(state.iterations() * 300);
    // With an error code, remove reports a failure there and does not throw.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

BENCHMARK(qzmodel_SaveDefinition)->Unit(benchmark::kMillisecond);
