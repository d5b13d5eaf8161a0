/*
 * Times rigid body code at two levels: one derivative evaluation called directly, and one
 * integrator sub-step that reaches the bodies through a component list. Both use the same two
 * setup helpers, so body and pusher values match. The states are read out after the start velocity
 * is set, which carries that motion into the loop. The first benchmark evaluates the same y each
 * time, while the second lets y and t run on between iterations.
 */
#include "core/memory/qzlist.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzuniverse_callbacks.h"
#include "physics/model/qzuniverse_integrateeuler.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace
{
// A force producer of a typical kind: one force at one point of its body per evaluation.
class pusher : public qzuniverse
{
public:
    void Compute(double) override { m_Body->AddForceAtPoint(m_Force, m_Offset); }

    // Not owned. Compute uses it without a null check, so SetUpPushers has to run before the first
    // evaluation.
    rigidbody* m_Body = nullptr;
    qzvector3d m_Force;
    qzvector3d m_Offset;
};

void SetUpBody(rigidbody& body, double x)
{
    body.SetMass(2.0);
    body.SetInertiaLength({1.2, 0.3, 0.2});
    body.SetR0({x, 0.0, 10.0});
    body.Initialise();
    body.SetVelocity({20.0, 0.0, 0.0}, {0.5, 1.0, 3.0});
}

// The ten forces differ but add up to {4.5, 1, 20}; for y that is 10 * 1.0 - 0.2 * 45 = 1.
void SetUpPushers(std::array<pusher, 10>& pushers, rigidbody& body)
{
    for (int i = 0; i < 10; ++i)
    {
        pushers[i].m_Body = &body;
        pushers[i].m_Force = {0.1 * i, 1.0 - 0.2 * i, 2.0};
        pushers[i].m_Offset = {0.1 * i - 0.5, 0.05 * i, 0.02};
    }
}
} // namespace

// One derivative evaluation of one body with ten producers: SetStates, ten AddForceAtPoint, GetDerivatives.
static void rigidbody_Derivatives(benchmark::State& state)
{
    rigidbody body;
    SetUpBody(body, 0.0);
    std::array<pusher, 10> pushers;
    SetUpPushers(pushers, body);
    std::array<double, rigidbody::kStateCount> y;
    std::array<double, rigidbody::kStateCount> dy;
    body.GetStates(y.data());
    for (auto _ : state)
    {
        body.SetStates(0.0, y.data());
        for (pusher& p : pushers)
        {
            p.Compute(0.0);
        }
        body.GetDerivatives(0.0, y.data(), dy.data());
        benchmark::DoNotOptimize(dy.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(rigidbody_Derivatives);

// One integrator sub-step of a three-body model with ten producers on each body, through the component
// callbacks as the physics step runs it.
static void rigidbody_SubStep(benchmark::State& state)
{
    std::array<rigidbody, 3> bodies;
    std::array<std::array<pusher, 10>, 3> pushers;
    // Holds plain pointers into the two arrays above, whose size is fixed, so no address changes
    // while the list is in use.
    qzlist<qzuniverse*> components;
    for (int b = 0; b < 3; ++b)
    {
        SetUpBody(bodies[b], 2.0 * b);
        components.PushBack(&bodies[b]);
        SetUpPushers(pushers[b], bodies[b]);
        for (pusher& p : pushers[b])
        {
            components.PushBack(&p);
        }
    }
    // Has to come before the arrays are made: its result sizes them, and the calls below get bare
    // pointers without a length.
    const int32_t n = qzuniverse_AssignStateOffsets(components);
    std::vector<int32_t> kinds(n);
    std::vector<double> y(n);
    std::vector<double> work(n);
    qzuniverse_DescribeStates(components, kinds.data());
    qzuniverse_GetStates(components, y.data());
    double t = 0.0;
    for (auto _ : state)
    {
        qzuniverse_IntegrateEuler(qzuniverse_ComputeDerivatives, qzuniverse_StepAccepted, t, 0.000175, 1, n, y.data(),
                                  nullptr, nullptr, &components, nullptr, work.data(), nullptr, kinds.data(), 15);
        t += 0.000175;
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(rigidbody_SubStep);
