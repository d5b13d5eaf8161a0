/*
 * Times the scene's stepping of four models, each with one component of 200 states. The component
 * gives its states out and takes them back through GetStates and SetStates, while GetDerivatives
 * works only on the y it is handed. Simulated time runs on from one iteration to the next, so the
 * motion continues and is not restarted.
 */
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_state.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// 100 damped oscillators (position, velocity pairs, positions driven by their velocities) in one component.
class oscillators : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(oscillators, qzuniverse, "qzbench_oscillators");

    static constexpr int32_t kStates = 200;

    oscillators() { SetContinuousStateCount(kStates); }

    void DescribeStates(int32_t* kinds) override
    {
        for (int32_t i = 0; i < kStates; i += 2)
        {
            kinds[i] = 1; // position, driven by the velocity after it
            kinds[i + 1] = 0;
        }
    }

    void GetStates(double* y) override
    {
        for (int32_t i = 0; i < kStates; ++i)
        {
            y[i] = m_States[i];
        }
    }

    void SetStates(double, const double* y) override
    {
        for (int32_t i = 0; i < kStates; ++i)
        {
            m_States[i] = y[i];
        }
    }

    void GetDerivatives(double, const double* y, double* dy) override
    {
        for (int32_t i = 0; i < kStates; i += 2)
        {
            dy[i] = y[i + 1];
            // A spring of 40 and a damping of 0.5 per unit mass: position 1 at rest gives the
            // rates 0 and -40. The undamped frequency is the root of 40, about 6.3 rad/s, or one
            // swing a second.
            dy[i + 1] = -40.0 * y[i] - 0.5 * y[i + 1];
        }
    }

private:
    // Only the first position starts at 1 and the rest are zero. The other 99 pairs stay at rest
    // but go through the same arithmetic.
    double m_States[kStates] = {1.0};
};

void oscillators::DeclareMembers(qztype&)
{
}

// Four models of 200 states in group 0, 40 sub-steps a frame.
void qzscene_StepModels(benchmark::State& state)
{
    constexpr int32_t kModels = 4;
    constexpr int32_t kSteps = 40;
    qzscene scene(nullptr);
    // Owns the components; the models' lists hold bare pointers to them. The vector is destroyed
    // before the scene, so the models are taken out of the scene at the end while the components
    // still exist.
    std::vector<std::unique_ptr<oscillators>> components;
    for (int32_t i = 0; i < kModels; ++i)
    {
        components.push_back(std::make_unique<oscillators>());
        qzscenemodel* model = new qzscenemodel(&scene, qzstring_u8("bench"));
        model->components.PushBack(components.back().get());
        // Comes after the PushBack because the snapshot is made from the component list.
        qzuniverse_state::Renew(model->snapshot, model->components);
        scene.AddSceneModel(model, 1, 0, 0, 0);
    }
    double time = 0.0;
    for (auto _ : state)
    {
        scene.StepModels(time, 0.0005, kSteps, 0.001, 0);
        // 40 steps of 0.0005 s make 0.02 s, so the next call starts where this one ended.
        time += 0.02;
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
    while (scene.models.count != 0)
    {
        scene.RemoveSceneModel(scene.models.data[0]);
    }
}
} // namespace

BENCHMARK(qzscene_StepModels);
