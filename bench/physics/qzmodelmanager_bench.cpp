#include "core/strings/qzstring.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "physics/model/qzmodelmanager.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// The test model (two rigidly joined bodies, a receiver, a visual node, an information file), loaded headless
// and completed, as the scene loads a model.
void qzmodelmanager_LoadModel(benchmark::State& state)
{
    static const qzmodel_bodycomposites composites;
    qzmodel_composites::Set(&composites);
    const std::string definition = std::string(QZ_SOURCE_DIR) + "/tests/data/models/loadtest/loadtest.qzd";
    const qzstring path = qzstring::ConstructFromChars(definition.size(), definition.c_str());
    for (auto _ : state)
    {
        qzmodel model;
        if (!qzmodelmanager::LoadModel(model, 0, path, path, nullptr, 1.0, 1.0, 1.0, false, false, qzstring(), false))
        {
            state.SkipWithError("the test model did not load");
            break;
        }
        model.FinishLoading(false);
        benchmark::DoNotOptimize(model.GetComponents().count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    qzmodel_composites::Set(nullptr);
}
} // namespace

BENCHMARK(qzmodelmanager_LoadModel)->Unit(benchmark::kMicrosecond);
