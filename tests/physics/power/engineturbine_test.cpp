/*
 * Checks a turbine whose torque is the command times 7000 W over the speed, with the speed taken
 * as at least 1000 rad/s, so full command gives at most 7 N·m. A bench imposes a shaft speed, runs
 * Compute and reads the shaft's torque sum; one test lets a free shaft run up and checks its
 * energy. The others cover damage, snapshots, message records, scaling and creation by name.
 */
#include "core/memory/qzmemory.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/power/driveshaft.h"
#include "physics/power/engineturbine.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/signal/telemetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// A turbine on a shaft whose speed the test sets directly.
struct ShaftTurbineBench
{
    ShaftTurbineBench()
    {
        EXPECT_TRUE(qzpowertrain_Connect(turbine, "RotationSpeed", shaft, "GetRotationSpeed"));
        EXPECT_TRUE(qzpowertrain_Connect(turbine, "AddTorque", shaft, "AddTorque"));
        EXPECT_TRUE(qzpowertrain_Connect(turbine, "AddInertia", shaft, "AddInertia"));
        turbine.SetName("Shaft turbine");
    }

    double TorqueAt(double speed)
    {
        // The state goes in before Compute, which reads the speed from the shaft. The case loop
        // calls this twice for speeds above the limit and relies on the torque sum starting
        // afresh.
        const double y[2] = {0.0, speed};
        shaft.SetStates(0.0, y);
        turbine.Compute(0.0);
        return shaft.GetTorqueSum();
    }

    void SetThrottle(double x)
    {
        command = x;
        qzpowertrain_SetInput(turbine, "ThrottleControl", &command);
    }

    // The turbine is given this member's address, so it is declared first and outlives the
    // turbine.
    double command = 0.0;
    driveshaft shaft;
    engineturbine turbine;
};

double TurbineValue(engineturbine& turbine, const char* key)
{
    return *qzpowertrain_Property<double>(turbine, key);
}
} // namespace

TEST(engineturbine, GivesSevenKilowattsTimesTheCommandWithALowSpeedLimit)
{
    const struct
    {
        double command;
        double speed;  // rad/s
        double torque; // N·m
    } cases[] = {
        {1.0, 0.0, 7.0},    {1.0, 1000.0, 7.0},   {1.0, 2000.0, 3.5}, {0.5, 500.0, 3.5},
        {0.5, 3500.0, 1.0}, {-1.0, 2000.0, -3.5}, {1.0, -300.0, 7.0}, {0.0, 2000.0, 0.0},
    };

    // For example, 0.5 at 3500 rad/s gives 0.5·7000/3500 = 1, and −1 at 2000 gives −3.5, a braking
    // torque. The backward speed −300 falls under the 1000 rad/s floor and gives the full 7.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.command << " at " << c.speed);
        ShaftTurbineBench bench;
        bench.SetThrottle(c.command);
        EXPECT_NEAR(bench.TorqueAt(c.speed), c.torque, 1e-12);
        EXPECT_EQ(bench.shaft.GetInertiaSum(), 100.0);
        // Above the limit speed the shaft power is the command's share of 7000 W.
        if (c.speed > 1000.0)
        {
            EXPECT_NEAR(bench.TorqueAt(c.speed) * c.speed, 7000.0 * c.command, 1e-9);
        }
    }
}

TEST(engineturbine, SpinsAFreeShaftAtConstantPowerAboveTheLimit)
{
    // Above 1000 rad/s the shaft gains kinetic energy at exactly the power: ½·J·ω² rises by P·t.
    ShaftTurbineBench bench;
    bench.SetThrottle(1.0);
    qzpowertrain_group group;
    group.Add(bench.shaft);
    group.Add(bench.turbine);
    const double j = 100.0;
    // Starting exactly on the limit makes constant power hold from the first step. The energy goes
    // from 50 MJ to 57 MJ, so the shaft ends near √(2·57e6/100) ≈ 1068 rad/s. The only inertia is
    // the turbine's own 100.
    const double y[2] = {0.0, 1000.0};
    bench.shaft.SetStates(0.0, y);
    group.Step(0.01, 100000); // 1000 s
    const double speed = bench.shaft.GetRotationSpeed();
    const double energy = 0.5 * j * speed * speed - 0.5 * j * 1000.0 * 1000.0;
    EXPECT_NEAR(energy, 7000.0 * 1000.0, 1e-3 * 7000.0 * 1000.0);
}

TEST(engineturbine, DamageBrakesTheShaftAndTravelsWithSnapshots)
{
    ShaftTurbineBench bench;
    bench.SetThrottle(1.0);
    qzsetoutput<double> crash;
    ASSERT_TRUE(qzpowertrain_BindOutput(crash, bench.turbine, "Damage"));
    telemetry hub;
    bench.turbine.SetTelemetry(&hub);
    qzlist<qzuniverse*> list;
    list.PushBack(&bench.shaft);
    list.PushBack(&bench.turbine);
    qzuniverse_state snapshot(list);
    // Captured before the crash, so that Restore has an intact state to return to.
    ASSERT_TRUE(snapshot.Capture(0.0, list));
    crash.Set(3.0);
    EXPECT_TRUE(hub.GetCrash());
    // Damage overrides the bound command of 1. The torque at 20 rad/s is −200000 N·m, whereas an
    // intact turbine at command −1 would give only −7.
    EXPECT_EQ(bench.turbine.GetThrottle(), -1.0);
    EXPECT_NEAR(bench.TorqueAt(20.0), -100.0 * 100.0 * 20.0, 1e-9);
    // Initialise leaves this engine's damage in place, unlike the electric motor's. Restoring the
    // snapshot clears it, and the throttle then follows the bound command again.
    bench.turbine.Initialise();
    EXPECT_TRUE(bench.turbine.IsDamaged());
    ASSERT_TRUE(snapshot.Restore(list));
    EXPECT_FALSE(bench.turbine.IsDamaged());
    EXPECT_EQ(bench.turbine.GetThrottle(), 1.0);
}

TEST(engineturbine, WritesSpeedAndTheRawThrottle)
{
    ShaftTurbineBench bench;
    qzpowertrain_testnames names;
    bench.turbine.RegisterMessageNames(names);
    ASSERT_EQ(names.m_Names.size(), 2u);
    EXPECT_TRUE(names.m_Names[0] == qzstring("Shaft turbine.RPM"));
    EXPECT_TRUE(names.m_Names[1] == qzstring("Shaft turbine.ThrottlePosition"));
    // The 0.0 pass must come first: it leaves the input unbound and expects 0, and a binding made
    // by a later pass stays for the rest of the loop.
    for (const double command : {0.0, -0.5, 1.0})
    {
        if (command != 0.0)
        {
            bench.SetThrottle(command);
        }
        // Called only to put 1500 rad/s on the shaft; the torque is ignored. The first record
        // carries that speed unconverted.
        bench.TorqueAt(1500.0);
        qzmessagepump pump;
        bench.turbine.WriteMessages(pump);
        std::vector<double> values;
        pump.ForEachRecord(
            [&](const qzmessagepump_record& record)
            {
                EXPECT_TRUE(record.IsInterpolated());
                double value = 0.0;
                std::memcpy(&value, pump.GetData() + record.GetPayloadOffset(), sizeof(value));
                values.push_back(value);
            });
        EXPECT_EQ(values, std::vector<double>({1500.0, command}));
    }
}

TEST(engineturbine, ScalesPowerTorqueAndInertiaButNotItsFixedPower)
{
    ShaftTurbineBench bench;
    // The factors are 4^3.5 = 128 for power, 4⁴ = 256 for torque and 4⁵ = 1024 for inertia, each
    // times the second argument.
    bench.turbine.ApplyScale(4.0, 3.0);
    EXPECT_DOUBLE_EQ(TurbineValue(bench.turbine, "PowerMax"), 1000.0 * 128.0 * 3.0);
    EXPECT_DOUBLE_EQ(TurbineValue(bench.turbine, "TorqueMax"), 10.0 * 256.0 * 3.0);
    EXPECT_DOUBLE_EQ(TurbineValue(bench.turbine, "RotationInertia"), 100.0 * 1024.0 * 3.0);
    bench.SetThrottle(1.0);
    // Still 7000/2000, so the torque follows neither of the scaled limits.
    EXPECT_NEAR(bench.TorqueAt(2000.0), 3.5, 1e-12);
}

TEST(engineturbine, IsCreatedByNameAndCounted)
{
    const char* name = "engineturbine";
    qztyped_pointer made = qzuniverse::GetType().CreateByName(name, std::strlen(name));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(made.type->GetCategory(), 32u);
    auto* turbine = static_cast<engineturbine*>(made.object);
    EXPECT_EQ(turbine->GetDiscreteStateSize(), 1);
    EXPECT_EQ(turbine->GetContinuousStateCount(), 0);
    EXPECT_EQ(TurbineValue(*turbine, "RotationInertia"), 100.0);
    qzmodel_summary summary;
    turbine->AccumulateSummary(summary);
    EXPECT_EQ(summary.engineCount, 1);
    turbine->Compute(0.0); // unbound: nothing to push
    // An unbound throttle reads 0 here, not half throttle as on the electric motor.
    EXPECT_EQ(turbine->GetTorque(), 0.0);
    qzmemory_Destroy(turbine);
}
