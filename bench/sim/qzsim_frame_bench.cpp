/*
 * Times one simulation frame step for different numbers of models. Each model carries one
 * component that writes a fixed set of records, so the load grows evenly with the model count. The
 * benchmark owns the components while the models hold plain pointers to them, which dictates the
 * teardown order.
 */
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzuniverse.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/qzsim_frame.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// Writes about 1 KiB of state records a frame, as a telemetry component does.
class chatter : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(chatter, qzuniverse, "qzbench_chatter");

    explicit chatter(const qzscenemodel& owner)
        : m_Owner(owner)
    {
    }

    void WriteMessages(qzmessagepump& pump) override
    {
        // Read at every write, because the component is created before its model joins the scene.
        const uint32_t id = uint32_t(m_Owner.id);
        for (uint32_t kind = 25; kind < 37; ++kind)
        {
            pump.SendFloat64(qzmessagepump::MakeID(id, kind), double(kind));
        }
        for (uint32_t kind : {5u, 6u, 8u, 31u, 38u, 39u})
        {
            pump.SendVector3(qzmessagepump::MakeID(id, kind), qzvector3d{1.0, 2.0, 3.0});
        }
        // The payload is 12 * 8 + 6 * 24 + 128 * 4 = 752 bytes; the record headers come on top.
        pump.SendBytes(qzmessagepump::MakeID(id, 22), m_Inputs, sizeof(m_Inputs));
    }

private:
    const qzscenemodel& m_Owner;
    int32_t m_Inputs[128] = {};
};

void chatter::DeclareMembers(qztype&)
{
}

void qzsim_FrameStep(benchmark::State& state)
{
    const int32_t modelCount = int32_t(state.range(0));
    qzscene scene(nullptr);
    std::vector<std::unique_ptr<chatter>> components;
    for (int32_t i = 0; i < modelCount; ++i)
    {
        qzscenemodel* model = new qzscenemodel(&scene, qzstring_u8("bench"));
        components.push_back(std::make_unique<chatter>(*model));
        model->components.PushBack(components.back().get());
        scene.AddSceneModel(model, 0, 0, 0, 0);
    }
    qzsim_frame frame;
    frame.SetScene(&scene);
    double now = 0.0;
    for (auto _ : state)
    {
        now += 0.02;
        frame.FrameStep(now, 0.02, nullptr);
    }
    state.SetItemsProcessed(state.iterations());
    // The size of the last frame's messages, read while the models are still in the scene.
    state.counters["bytes_per_frame"] = double(scene.last_messages.GetLength());
    // The lists are emptied first, so that removing a model cannot reach components that the
    // vector owns.
    for (qzscenemodel* model : scene.models)
    {
        model->components.Clear();
    }
    while (scene.models.count != 0)
    {
        scene.RemoveSceneModel(scene.models.data[0]);
    }
}
} // namespace

// The argument is the number of models.
BENCHMARK(qzsim_FrameStep)->Arg(2)->Arg(16)->Arg(64);
