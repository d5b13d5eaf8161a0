/*
 * Times how fast the scene hands a pump full of messages to its models. The models are added first
 * because the message IDs are made from their IDs; the pump is then filled once, and each
 * iteration dispatches the same content again. The result is reported as bytes per second.
 */
#include "core/numerics/qzquaterniond.h"
#include "physics/model/qzmessagepump.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"

#include <benchmark/benchmark.h>

namespace
{
// A full 100,000-byte frame of 20 models' state records (time, position, velocity, orientation, rate, vario)
// routed to their models.
void qzscene_DispatchMessages(benchmark::State& state)
{
    constexpr int32_t kModels = 20;
    qzscene scene(nullptr);
    for (int32_t i = 0; i < kModels; ++i)
    {
        scene.AddSceneModel(new qzscenemodel(&scene, qzstring_u8("bench")), 0, 0, 0, 0);
    }
    qzmessagepump pump(qzscene::kMessagePumpLimit);
    bool fits = true;
    for (int32_t round = 0; fits; ++round)
    {
        for (qzscenemodel* model : scene.models)
        {
            const uint32_t id = uint32_t(model->id);
            const double x = double(round);
            // The chain stops at the first record that the pump refuses, and that ends both loops.
            // The last round may therefore cover only some of the models, and the last model only
            // some of its records.
            fits = pump.SendTime(qzmessagepump::MakeID(id, 20), x, x) &&
                   pump.SendVector3(qzmessagepump::MakeID(id, 5), qzvector3d{x, 1.0, 2.0}) &&
                   pump.SendVector3(qzmessagepump::MakeID(id, 6), qzvector3d{3.0, x, 4.0}) &&
                   pump.SendQuaternion(qzmessagepump::MakeID(id, 7), qzquaterniond{}) &&
                   pump.SendVector3(qzmessagepump::MakeID(id, 8), qzvector3d{0.1, 0.2, x}) &&
                   pump.SendFloat64(qzmessagepump::MakeID(id, 9), x);
            if (!fits)
            {
                break;
            }
        }
    }
    for (auto _ : state)
    {
        scene.DispatchMessages(pump);
        // Makes the compiler treat the models' memory as read here, so the writes of the dispatch
        // are not dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pump.GetLength()));
    // Each removal shortens the list, so the first model is taken until none is left.
    while (scene.models.count != 0)
    {
        scene.RemoveSceneModel(scene.models.data[0]);
    }
}
} // namespace

BENCHMARK(qzscene_DispatchMessages);
