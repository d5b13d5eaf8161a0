/*
 * Times the force computation of a joint between two rigid bodies. Its members are written
 * directly, through addresses looked up by name, and this has to happen before the joint's
 * Initialise. The loop clears both bodies' accumulators and computes the joint again for the same
 * displaced pose.
 */
#include "core/types/qzmemberbase.h"
#include "physics/bodies/jointlinear.h"
#include "physics/bodies/rigidbody.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
// Gives direct access to a member by name. The cast is unchecked, so T must be the member's exact
// type and the key must exist.
template <typename T> T& Property(qzuniverse& object, const char* key)
{
    qzmemberbase* member = object.GetObjectType().FindProperty(key, std::strlen(key));
    return *static_cast<T*>(member->GetAddress(&object));
}
} // namespace

// One force evaluation of a fully set joint (all six axes, a turned frame, two bodies in motion), as every
// sub-step runs it.
static void jointlinear_Compute(benchmark::State& state)
{
    rigidbody body0;
    rigidbody body1;
    body1.SetR0({1.0, 0.0, 0.0});
    body0.Initialise();
    body1.Initialise();
    // Body 1 is moved 1 to 2 cm off its initial position and slightly turned, so the joint has
    // both a displacement and a rotation to work on.
    body1.SetMotion({1.01, 0.02, -0.01}, {0.1, 0.2, 0.0}, {0.999, 0.02, 0.03, 0.01}, {0.5, -0.2, 0.1});
    jointlinear joint;
    Property<rigidbody*>(joint, "Body0") = &body0;
    Property<rigidbody*>(joint, "Body1") = &body1;
    Property<qzvector3d>(joint, "R0") = {0.5, 0.0, 0.0};
    for (const char* key : {"Kfx", "Kfy", "Kfz", "Dfx", "Dfy", "Dfz", "Ktx", "Kty", "Ktz", "Dtx", "Dty", "Dtz"})
    {
        Property<double>(joint, key) = 100.0;
    }
    Property<double>(joint, "Rotation0Angle") = 0.3;
    joint.GetRotation0Control().function = []() { return 0.5; };
    joint.Initialise();
    for (auto _ : state)
    {
        // Without clearing, forces would pile up from pass to pass.
        body0.ClearAccumulators();
        body1.ClearAccumulators();
        joint.Compute(0.0);
        benchmark::DoNotOptimize(body1.GetForce());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(jointlinear_Compute);
