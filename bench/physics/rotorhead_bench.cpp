#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "physics/aero/bladeforce.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/aero/rotorhead.h"
#include "physics/aero/rotorstand_testing.h"
#include "physics/bodies/rigidbody.h"
#include "physics/signal/telemetry.h"
#include "qzcontactsolver_benchscene.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// A 0.6 m rotor head with flybar in slow forward flight, cyclic applied and the rotor turning at 150 rad/s, its
// frame at height over the ground (or in free air); every evaluation's sums hold what two blades of seven
// stations and one paddle pair report.
struct rotorscene
{
    explicit rotorscene(bool nearGround)
    {
        if (nearGround)
        {
            ground = std::make_unique<qzcontactsolver_benchscene>();
        }
        qzatmosphere::FillTables();
        const qzvector3d position = {0.0, 0.0, nearGround ? 0.5 : 50.0};
        const qzquaterniond tilt = qzquaterniond::FromMatrix3d(qzmatrix3d::FromAxisAngle(0.05, {0.0, 1.0, 0.0}));
        for (rigidbody* body : {&frame, &rotor, &paddle})
        {
            body->SetR0(position);
            body->Initialise();
            body->SetMotion(position, {4.0, 0.3, -0.1}, tilt, {0.0, 0.0, 0.0});
        }
        rotor.SetMotion(position, {4.0, 0.3, -0.1}, tilt, {0.0, 0.0, 150.0});
        head.SetBodies(&rotor, &frame, &paddle);
        head.SetTelemetry(&hub);
        head.Initialise();
        head.CollideStatic(0.01);
    }

    // One evaluation: the states set (the sums cleared), the blades' and paddles' reports, Compute, GetDerivatives.
    void Evaluate()
    {
        head.SetStates(0.0, y);
        rotorhead_sums& sums = head.GetSums();
        for (int blade = 0; blade < 2; ++blade)
        {
            for (int station = 0; station < 7; ++station)
            {
                head.AddBladeForce({0.01 * station, -0.02, 1.1 + 0.1 * station});
                sums.elementLoad += 0.02;
                ++sums.elementCount;
            }
            sums.coning += 0.02;
            ++sums.bladeCount;
            sums.disc = {sums.disc.x + 0.01, sums.disc.y, sums.disc.z + 0.99};
        }
        sums.flybar = {0.0, 0.01, 0.98};
        head.Compute(0.0);
        head.GetDerivatives(0.0, y, dy);
    }

    std::unique_ptr<qzcontactsolver_benchscene> ground;
    rigidbody frame;
    rigidbody rotor;
    rigidbody paddle;
    telemetry hub;
    rotorhead head;
    double y[rotorhead::kStateCount] = {0.01, -0.02, 1.0, 3.0, 0, 0, 0, 0, 0.1, 0.01, 0.0, 0.05, 0.0, 0.01, 1.0};
    double dy[rotorhead::kStateCount] = {};
};
} // namespace

// One Compute and one GetDerivatives: ground probe, friction coupling, a particle draw, the crash test, the planes
// and the momentum inflow. Argument 1: the frame 0.5 m over the densest gathered ground.
static void rotorhead_ComputeAndDerivatives(benchmark::State& state)
{
    rotorscene s(state.range(0) != 0);
    for (auto _ : state)
    {
        s.Evaluate();
        benchmark::DoNotOptimize(s.dy[3]);
    }
    state.SetItemsProcessed(state.iterations());
    const int64_t allocations = qzmemory_GetAllocationCount();
    for (int i = 0; i < 1000; ++i)
    {
        s.Evaluate();
    }
    state.counters["allocations_per_evaluation"] =
        static_cast<double>(qzmemory_GetAllocationCount() - allocations) / 1000.0;
}

BENCHMARK(rotorhead_ComputeAndDerivatives)->Arg(0)->Arg(1);

// One derivative evaluation of a turning two-blade rotor with flybar on the tests' stand: the head's states set,
// the head's, both blades' and the paddles' Compute (14 blade stations, 2 paddle ends), then the head's and blades'
// derivatives.
static void rotorhead_EvaluateWithBlades(benchmark::State& state)
{
    rotorstand stand(150.0, 1.0);
    stand.Run(0.05);
    double dy[rotorhead::kStateCount + 2 * bladeforce::kStateCount] = {};
    const auto evaluate = [&]()
    {
        stand.Evaluate();
        stand.head.GetDerivatives(0.0, nullptr, dy);
        stand.forces[0].GetDerivatives(0.0, nullptr, dy + rotorhead::kStateCount);
        stand.forces[1].GetDerivatives(0.0, nullptr, dy + rotorhead::kStateCount + bladeforce::kStateCount);
    };
    for (auto _ : state)
    {
        evaluate();
        benchmark::DoNotOptimize(dy[3]);
    }
    state.SetItemsProcessed(state.iterations());
    const int64_t allocations = qzmemory_GetAllocationCount();
    for (int i = 0; i < 1000; ++i)
    {
        evaluate();
    }
    state.counters["allocations_per_evaluation"] =
        static_cast<double>(qzmemory_GetAllocationCount() - allocations) / 1000.0;
}

BENCHMARK(rotorhead_EvaluateWithBlades);
