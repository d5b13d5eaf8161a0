/*
 * Measures one integration step of a set of flight instruments carried by a body on a prescribed
 * turn. Setup runs in a fixed order: the instruments are initialised, the bodies they create join
 * the same component list and are placed, outputs are bound to readings, and only then are state
 * offsets assigned and the state arrays sized. Each timed round moves the carrier, advances the
 * shared state vector by one step and reads the bound outputs.
 */
#include "core/memory/qzlist.h"
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "physics/aero/aircraft.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzuniverse_callbacks.h"
#include "physics/model/qzuniverse_integrateeuler.h"
#include "physics/signal/accelerometer.h"
#include "physics/signal/attitude_indicator.h"
#include "physics/signal/balance_indicator.h"
#include "physics/signal/heading_indicator.h"
#include "physics/signal/magnetic_compass.h"
#include "physics/signal/turn_coordinator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

// One sub-step (group 0: h/4 = 0.175 ms) of the six attitude and inertial instruments of a model in a banked turn,
// with the three small bodies they hang (test mass, ball, card), every reading read once as bound gauges read
// them. The model's own body is moved along its circle, not integrated, so the figure is the instruments' share.
static void qzinstrument_SubStepOfSixInstruments(benchmark::State& state)
{
    aircraft air;
    rigidbody body;
    body.SetMass(2.0);
    body.SetInertiaLength({1.0, 1.2, 0.3});
    body.Initialise();
    // A level circle to the left at 20 m/s and 0.5 rad/s, coordinated.
    const double speed = 20.0;
    const double rate = 0.5;
    // In a coordinated turn tan(bank) = speed x rate / g: 20 x 0.5 / 9.81 = 1.019, a bank of about
    // 45.6 degrees.
    const double bank = std::atan(speed * rate / 9.81);
    const auto move = [&](double t)
    {
        const double heading = rate * t;
        qzmatrix3d axes;
        qzmatrix3d::Multiply(qzmatrix3d::FromAxisAngle(heading, {0, 0, 1}), axes,
                             qzmatrix3d::FromAxisAngle(-bank, {1, 0, 0}));
        // The position is the integral of the velocity given with it, on a circle of radius 20 /
        // 0.5 = 40 m that starts at the origin at 100 m height. Changing one without the other
        // would show the instruments a motion that contradicts itself.
        body.SetMotion({speed / rate * std::sin(heading), speed / rate * (1.0 - std::cos(heading)), 100.0},
                       {speed * std::cos(heading), speed * std::sin(heading), 0.0}, qzquaterniond::FromMatrix3d(axes),
                       {0.0, 0.0, rate});
    };
    move(0.0);

    heading_indicator heading;
    attitude_indicator attitude;
    turn_coordinator turn;
    accelerometer meter;
    balance_indicator slip;
    magnetic_compass compass;
    qzuniverse* instruments[] = {&heading, &attitude, &turn, &meter, &slip, &compass};
    heading.SetBody(&body);
    attitude.SetBody(&body);
    turn.SetBody(&body);
    meter.SetBody(&body);
    slip.SetBody(&body);
    compass.SetBody(&body);

    qzlist<qzuniverse*> components;
    std::vector<qzuniverse*> dependents;
    for (qzuniverse* instrument : instruments)
    {
        instrument->SetAirData(&air);
        instrument->Initialise();
        components.PushBack(instrument);
    }
    for (qzuniverse* instrument : instruments)
    {
        // Not every instrument has a body of its own, hence the null test. The dependents follow
        // all the instruments in the list, and this function destroys them at its end.
        if (qzuniverse* dependent = instrument->CreateDependent())
        {
            dependent->SetAirData(&air);
            dependent->Initialise();
            dependents.push_back(dependent);
            components.PushBack(dependent);
        }
    }
    // The small bodies start where the moving model carries them.
    const qzvector3d offset = body.GetPosition();
    for (qzuniverse* dependent : dependents)
    {
        dependent->Place(offset, qzmatrix3d());
        dependent->SetVelocity(body.GetVelocity(), body.GetAngularVelocity());
    }
    // Called once the small bodies have their place and velocity, so that the reset sees the
    // starting pose.
    meter.AfterReset();
    compass.AfterReset();

    // Sized once and never grown, because the members are given the addresses of its elements.
    // Outputs past the sixteenth stay unbound.
    std::vector<qzgetinput<double>> readings(16);
    uint32_t bound = 0;
    for (qzuniverse* instrument : instruments)
    {
        for (qzmemberbase* member : instrument->GetObjectType().GetMembers())
        {
            if ((member->GetFlags() & qzmemberbase::kFlagOutput) != 0 && bound < readings.size())
            {
                member->ConnectInputIfType(instrument, &readings[bound++], &qztype::Get<double>());
            }
        }
    }

    // The component list must be complete here: n sizes the arrays below, and a component added
    // later would have no room in them.
    const int32_t n = qzuniverse_AssignStateOffsets(components);
    std::vector<int32_t> kinds(static_cast<size_t>(n), 0);
    std::vector<double> y(static_cast<size_t>(n), 0.0);
    std::vector<double> work(static_cast<size_t>(n), 0.0);
    qzuniverse_DescribeStates(components, kinds.data());
    qzuniverse_GetStates(components, y.data());
    const double h = 0.000175;
    double t = 0.0;
    for (auto _ : state)
    {
        // The body is set to the start of the step before the derivatives are computed. Both t and
        // y carry over between rounds, so the turn runs on; a full circle of 12.57 s takes about
        // 71,800 rounds.
        move(t);
        qzuniverse_IntegrateEuler(qzuniverse_ComputeDerivatives, qzuniverse_StepAccepted, t, h, 1, n, y.data(), nullptr,
                                  nullptr, &components, nullptr, work.data(), nullptr, kinds.data(), 15);
        t += h;
        for (uint32_t i = 0; i < bound; ++i)
        {
            benchmark::DoNotOptimize(readings[i].Get());
        }
    }
    state.counters["states"] = n;
    state.counters["readings"] = bound;
    // The last readings go into the report as a check on the scene: a coordinated turn at this
    // bank has no sideways force and a load of sqrt(1 + 1.019^2), about 1.43 times gravity.
    state.counters["slip"] = slip.GetOutput();
    state.counters["g"] = meter.GetAcceleration();
    state.SetItemsProcessed(state.iterations());
    for (qzuniverse* dependent : dependents)
    {
        qzmemory_Destroy(dependent);
    }
}

BENCHMARK(qzinstrument_SubStepOfSixInstruments);
