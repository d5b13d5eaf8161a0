#include "core/memory/qzlist.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/power/driveshaft.h"
#include "physics/power/gear.h"
#include "physics/power/qzgasturbine_testing.h"
#include "physics/power/turboshaft.h"
#include "physics/signal/telemetry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using turboshaft_bench = qzgasturbine_bench<turboshaft>;

// A load on a shaft: −k·ω·|ω| (a rotor's drag), pushed into the shaft every evaluation.
class turboshaft_testload : public qzuniverse
{
public:
    explicit turboshaft_testload(double k)
        : m_K(k)
    {
    }

    void Compute(double) override
    {
        const double w = m_Speed.Get();
        m_AddTorque.Set(-m_K * w * std::fabs(w));
    }

    double m_K;
    qzgetinput<double> m_Speed;
    qzsetoutput<double> m_AddTorque;
};

// The engine on a drive shaft that carries a load.
struct turboshaft_loaded
{
    explicit turboshaft_loaded(double k, const double* throttle)
        : load(k)
    {
        b.group.Add(shaft);
        b.group.Add(load);
        EXPECT_TRUE(qzpowertrain_Connect(b.engine, "AddTorque", shaft, "AddTorque"));
        EXPECT_TRUE(qzpowertrain_Connect(b.engine, "AddInertia", shaft, "AddInertia"));
        EXPECT_TRUE(qzpowertrain_Connect(b.engine, "ShaftRotationSpeed", shaft, "GetRotationSpeed"));
        EXPECT_TRUE(qzpowertrain_BindInput(load.m_Speed, shaft, "GetRotationSpeed"));
        EXPECT_TRUE(qzpowertrain_BindOutput(load.m_AddTorque, shaft, "AddTorque"));
        b.Bind("ThrottleControl", throttle);
        b.Start();
        shaft.Initialise();
    }

    turboshaft_bench b;
    driveshaft shaft;
    turboshaft_testload load;
};
} // namespace

TEST(turboshaft, SettlesWhereItsTorqueMeetsTheLoad)
{
    const double throttle = 1.0;
    turboshaft_loaded t(0.04, &throttle);
    t.b.Run(40.0);
    t.b.Evaluate();
    const double w = t.shaft.GetRotationSpeed();
    const turboshaft& e = t.b.engine;
    EXPECT_GT(w, 100.0);
    EXPECT_NEAR(e.GetTorque(), 0.04 * w * w, 0.01 * e.GetTorque());
    // Settled: the gas generator's turbine drives its compressor; each plenum passes what it receives.
    EXPECT_NEAR(e.GetHighTurbinePower(), e.GetCompressorPower(), 1e-3 * e.GetCompressorPower());
    EXPECT_NEAR(e.GetHighTurbineFlow(), e.GetCompressorFlow(), 1e-3 * e.GetCompressorFlow());
    EXPECT_NEAR(e.GetLowTurbineFlow(), e.GetHighTurbineFlow(), 1e-3 * e.GetHighTurbineFlow());
    EXPECT_NEAR(e.GetNozzleFlow(), e.GetLowTurbineFlow(), 1e-3 * e.GetLowTurbineFlow());
    // The power turbine turns with the shaft through the reduction, also between steps.
    EXPECT_NEAR(t.b.Output("LowPressureRotationSpeed"), 15.0 * w, 1e-6 * w);
    EXPECT_NEAR(t.b.Output("N1"), 15.0 * w / 3000.0, 1e-6);
    EXPECT_NEAR(e.GetTorque(), 12.0 * e.GetLowTurbinePower() / (15.0 * w), 1e-9 * e.GetTorque());
    EXPECT_EQ(t.b.Output("TotalPressure23"), t.b.Output("TotalPressure2"));
    EXPECT_EQ(t.b.Output("TotalPressure9"), t.b.Output("TotalPressure5"));
    EXPECT_EQ(t.b.Output("TotalTemperature9"), t.b.Output("TotalTemperature5"));
    // The exhaust's thrust is published and never reaches the body.
    EXPECT_GT(t.b.Output("Thrust"), 0.0);
    EXPECT_EQ(e.GetForce().x, 0.0);
    EXPECT_EQ(t.b.body.GetForce().x, 0.0);
}

TEST(turboshaft, FuelLawAimsTheGasGeneratorAndTheLimiterTakesFuelBack)
{
    // At n_g = 0.39 + 0.91·throttle the speed law is at rest; the limiter acts on the torque of the previous
    // evaluation, from 1600 N·m, fully from 2100 N·m.
    bool below = false;
    bool partial = false;
    bool full = false;
    for (const double throttle : {0.0, 1.0})
    {
        for (double shaftSpeed = 5.0; shaftSpeed < 400.0; shaftSpeed *= 1.3)
        {
            SCOPED_TRACE(testing::Message() << throttle << " " << shaftSpeed);
            turboshaft_bench b;
            b.Bind("ThrottleControl", &throttle);
            b.Bind("ShaftRotationSpeed", &shaftSpeed);
            b.Start();
            const double ng = 0.39 + 0.91 * throttle;
            b.SetState(qzgasturbine::kHighSpeed, 3000.0 * ng);
            b.Evaluate();
            const double torque = b.engine.GetTorque();
            b.Evaluate();
            const double limiter = torque > 1600.0 ? 0.02 * std::min((torque - 1600.0) * 0.002, 1.0) : 0.0;
            EXPECT_NEAR(b.engine.GetRate(qzgasturbine::kFuel), -limiter, 1e-12);
            below = below || torque <= 1600.0;
            partial = partial || (torque > 1600.0 && torque < 2100.0);
            full = full || torque >= 2100.0;
        }
    }
    EXPECT_TRUE(below && partial && full);
    // Off the aimed speed the rate is 0.05 per second per unit of speed error.
    turboshaft_bench b;
    const double throttle = 1.0;
    const double shaftSpeed = 200.0;
    b.Bind("ThrottleControl", &throttle);
    b.Bind("ShaftRotationSpeed", &shaftSpeed);
    b.Start();
    b.SetState(qzgasturbine::kHighSpeed, 3000.0);
    b.Evaluate();
    EXPECT_NEAR(b.engine.GetRate(qzgasturbine::kFuel), (1.3 - 1.0) * 0.05, 1e-12);
    EXPECT_NEAR(b.Output("N2"), 1.0 / 1.3, 1e-12);
}

TEST(turboshaft, SpinsARotorUpFromRestThroughAGear)
{
    // Engine → gear (own shaft 10× the rotor's) → rotor shaft with a rotor's drag. The power turbine starts
    // standing, where the torque is taken at 1 % of the design speed.
    const double throttle = 1.0;
    turboshaft_bench b;
    gear reduction;
    driveshaft rotor;
    turboshaft_testload drag(2.0);
    *qzpowertrain_Property<double>(reduction, "ReductionRatio") = 10.0;
    b.group.Add(rotor);
    b.group.Add(reduction);
    b.group.Add(drag);
    ASSERT_TRUE(qzpowertrain_Connect(b.engine, "AddTorque", reduction, "AddTorque1"));
    ASSERT_TRUE(qzpowertrain_Connect(b.engine, "AddInertia", reduction, "AddInertia1"));
    ASSERT_TRUE(qzpowertrain_Connect(b.engine, "ShaftRotationSpeed", reduction, "GetRotationSpeed1"));
    ASSERT_TRUE(qzpowertrain_Connect(reduction, "AddTorque0", rotor, "AddTorque"));
    ASSERT_TRUE(qzpowertrain_Connect(reduction, "AddInertia0", rotor, "AddInertia"));
    ASSERT_TRUE(qzpowertrain_Connect(reduction, "RotationSpeed0", rotor, "GetRotationSpeed"));
    ASSERT_TRUE(qzpowertrain_BindInput(drag.m_Speed, rotor, "GetRotationSpeed"));
    ASSERT_TRUE(qzpowertrain_BindOutput(drag.m_AddTorque, rotor, "AddTorque"));
    b.Bind("ThrottleControl", &throttle);
    b.Start();
    rotor.Initialise();
    reduction.Initialise();
    double previous = rotor.GetRotationSpeed();
    EXPECT_EQ(previous, 0.0);
    for (int second = 0; second < 20; ++second)
    {
        b.Run(1.0);
        const double w = rotor.GetRotationSpeed();
        ASSERT_TRUE(std::isfinite(w));
        EXPECT_GE(w, previous - 1e-9);
        previous = w;
        for (int i = 0; i < b.engine.GetContinuousStateCount(); ++i)
        {
            ASSERT_TRUE(std::isfinite(b.engine.GetState(i))) << i;
        }
        ASSERT_TRUE(std::isfinite(b.engine.GetTorque()));
    }
    EXPECT_GT(previous, 5.0);
}

TEST(turboshaft, UnboundLinksDriveNothingWhileTheCycleRuns)
{
    const double throttle = 1.0;
    turboshaft_bench b;
    b.Bind("ThrottleControl", &throttle);
    b.Start();
    b.Run(2.0);
    EXPECT_GT(b.engine.GetCompressorPower(), 0.0);
    EXPECT_EQ(b.Output("LowPressureRotationSpeed"), 0.0);
    EXPECT_TRUE(std::isfinite(b.engine.GetTorque()));
}

TEST(turboshaft, DamageRunsTheEngineDownBrakesTheShaftAndTravelsWithSnapshots)
{
    const double throttle = 1.0;
    turboshaft_loaded t(0.04, &throttle);
    t.b.Run(5.0);
    telemetry hub;
    t.b.engine.SetTelemetry(&hub);
    qzlist<qzuniverse*> list;
    list.PushBack(&t.b.engine);
    qzuniverse_state snapshot(list);
    ASSERT_TRUE(snapshot.Capture(0.0, list));
    qzsetoutput<double> damage;
    ASSERT_TRUE(qzpowertrain_BindOutput(damage, t.b.engine, "Damage"));
    damage.Set(7.0);
    EXPECT_TRUE(hub.GetCrash());
    EXPECT_TRUE(t.b.engine.IsDamaged());
    uint8_t saved = 0;
    t.b.engine.SaveDiscreteState(&saved);
    EXPECT_EQ(saved, 1);

    // The shaft gets −ωL as torque and 60 as inertia; the gas generator decays at 10/s; plenums and fuel freeze.
    double y[2] = {};
    t.shaft.GetStates(y);
    t.shaft.SetStates(0.0, y);
    t.b.Evaluate();
    const double wl = 15.0 * t.shaft.GetRotationSpeed();
    EXPECT_NEAR(t.shaft.GetTorqueSum(), -wl, 1e-9 * wl);
    EXPECT_EQ(t.shaft.GetInertiaSum(), 60.0);
    EXPECT_EQ(t.b.engine.GetRate(qzgasturbine::kHighSpeed), -10.0 * t.b.engine.GetState(qzgasturbine::kHighSpeed));
    for (const int frozen :
         {qzgasturbine::kPressure3, qzgasturbine::kPressure45, qzgasturbine::kPressure5, qzgasturbine::kFuel})
    {
        EXPECT_EQ(t.b.engine.GetRate(frozen), 0.0) << frozen;
    }
    t.b.Run(3.0);
    EXPECT_LT(t.b.engine.GetState(qzgasturbine::kHighSpeed), 1.0);

    // The snapshot from before the damage repairs it, and so does Initialise.
    ASSERT_TRUE(snapshot.Restore(list));
    EXPECT_FALSE(t.b.engine.IsDamaged());
    t.b.engine.Damage(0.0);
    t.b.engine.Initialise();
    EXPECT_FALSE(t.b.engine.IsDamaged());
    const uint8_t any = 5;
    t.b.engine.RestoreDiscreteState(&any);
    EXPECT_TRUE(t.b.engine.IsDamaged());

    // Without a telemetry hub Damage only marks the engine.
    turboshaft_bench lone;
    lone.Start();
    lone.engine.Damage(0.0);
    EXPECT_TRUE(lone.engine.IsDamaged());
}
