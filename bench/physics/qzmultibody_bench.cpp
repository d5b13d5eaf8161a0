#include "physics/bodies/jointmulti.h"
#include "physics/bodies/qzmultibody.h"
#include "physics/bodies/rigidbody.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

// One derivative evaluation (SetStates with the kinematics, the joint springs, the articulated-body recursion)
// of a tree of N bodies: a free root with branches of hinges and sliders, the shape of a model with flaps,
// gear legs and a swinging load. Items are bodies, so a flat rate across N shows the linear cost.
static void qzmultibody_Derivatives(benchmark::State& state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    std::array<rigidbody, qzmultibody::kMaxBodies> bodies;
    std::array<jointmulti, qzmultibody::kMaxBodies> joints;
    for (int32_t b = 0; b < count; ++b)
    {
        bodies[b].SetMass(0.3 + 0.05 * b);
        bodies[b].SetInertiaLength({0.3, 0.2, 0.1});
        bodies[b].SetR0({0.2 * b, 0.05 * (b % 3), -0.1 * (b % 2)});
        bodies[b].Initialise();
    }
    qzmultibody chain(&bodies[0], count);
    for (int32_t i = 1; i < count; ++i)
    {
        // Every third body starts a new branch at the root; the others hang on their predecessor.
        const int32_t parent = i % 3 == 1 ? 0 : i - 1;
        jointmulti& joint = joints[i];
        joint.SetBodies(&bodies[parent], &bodies[i]);
        joint.SetJointType(i % 4 == 0 ? jointmulti::kSliding : jointmulti::kHinge);
        joint.SetAxis({i % 2 == 0 ? 1.0 : 0.0, 1.0, 0.2});
        joint.SetPosition({0.2 * i - 0.1, 0.0, 0.0});
        joint.SetKp(2.0);
        joint.SetKd(0.1);
        joint.SetInitialVelocity(0.5);
        chain.AttachJoint(i, parent, &joint);
    }
    chain.StartJoints();
    bodies[0].SetVelocity({20.0, 0.0, 0.0}, {0.5, 1.0, 3.0});
    std::vector<double> y(static_cast<size_t>(chain.GetContinuousStateCount()));
    std::vector<double> dy(y.size());
    chain.GetStates(y.data());
    for (auto _ : state)
    {
        chain.SetStates(0.0, y.data());
        chain.Compute(0.0);
        chain.GetDerivatives(0.0, y.data(), dy.data());
        benchmark::DoNotOptimize(dy.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(qzmultibody_Derivatives)->Arg(2)->Arg(8)->Arg(32);
