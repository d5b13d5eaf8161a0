/*
 * Checks a DC motor model against closed-form motor laws, using the default constants I0 1, U0 10,
 * Ns 100 and Ri 0.05. A bench wires the motor to a driveshaft, imposes a speed, runs one Compute
 * and reads the torque back from the shaft's sum; one test instead steps motor, shaft and load
 * through time. The other tests cover damage, snapshots, message records, scaling and creation by
 * name. For forward rotation the expected values follow I = (U − ω/Ns)/Ri and T = (I − I0)/Ns, so
 * a changed default shifts them.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/power/driveshaft.h"
#include "physics/power/engineelectric.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/signal/telemetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace
{
constexpr double kElectricSubStep = 0.000175; // s, the group-0 sub-step
constexpr double kElectricNaN = std::numeric_limits<double>::quiet_NaN();

// A motor on a shaft whose speed the test sets directly.
struct ElectricBench
{
    ElectricBench()
    {
        // The links form a loop: speed flows from shaft to motor, torque and inertia flow back.
        // EXPECT is used because ASSERT returns from the function, which a constructor does not
        // allow.
        EXPECT_TRUE(qzpowertrain_Connect(motor, "RotationSpeed", shaft, "GetRotationSpeed"));
        EXPECT_TRUE(qzpowertrain_Connect(motor, "AddTorque", shaft, "AddTorque"));
        EXPECT_TRUE(qzpowertrain_Connect(motor, "AddInertia", shaft, "AddInertia"));
    }

    // The torque arriving on the shaft at a speed; the throttle command stays as bound.
    double TorqueAt(double speed)
    {
        // The speed is the shaft's second state. It must be set before Compute, which reads it
        // through the link. Repeated calls rely on the shaft's sums starting afresh, as the checks
        // for a single 4e-8 of inertia after several calls show.
        const double y[2] = {0.0, speed};
        shaft.SetStates(0.0, y);
        motor.Compute(0.0);
        return shaft.GetTorqueSum();
    }

    void SetThrottle(double x)
    {
        command = x;
        qzpowertrain_SetInput(motor, "ThrottleControl", &command);
    }

    // The speed at which the torque falls to 0, by bisection between rest and a runaway speed.
    double NoLoadSpeed()
    {
        // Needs positive torque at rest and a no-load speed below 1e5 rad/s. Each round halves the
        // bracket, so 200 rounds take it far below what a double resolves; at full throttle it
        // closes on 995.
        double low = 0.0;
        double high = 1e5;
        for (int i = 0; i < 200; ++i)
        {
            const double middle = 0.5 * (low + high);
            (TorqueAt(middle) > 0.0 ? low : high) = middle;
        }
        return 0.5 * (low + high);
    }

    // Bound by address, so it is declared before the motor and destroyed after it; a bound bench
    // must not move.
    double command = 0.0;
    driveshaft shaft;
    engineelectric motor;
};

double MotorValue(engineelectric& motor, const char* key)
{
    // The key has to name a property of type double, because the result is dereferenced directly.
    return *qzpowertrain_Property<double>(motor, key);
}

bool LogHas(std::string_view text)
{
    // The text may stand anywhere within one of the last 20 lines. Pointer and length make a view,
    // so no line is copied.
    const qzlist<qzstring_u8>& lines = qzsysdebug_GetLastLines(20);
    for (const qzstring_u8& line : lines)
    {
        if (std::string_view(line.GetData(), line.GetLength()).find(text) != std::string_view::npos)
        {
            return true;
        }
    }
    return false;
}
} // namespace

TEST(engineelectric, MatchesTheMotorCases)
{
    struct Case
    {
        const char* what;
        bool bound;
        double throttle; // command x, −1..1
        double speed;    // rad/s
        bool brake;
        double torque; // N·m
    };

    // The command maps to a position (x + 1)/2, clamped to 0..1. Full throttle at rest: 10/0.05 =
    // 200 A, less I0 is 199, over 100 gives 1.99. With the brake at −1 and 500 rad/s, 5 V of
    // back-voltage drives −100 A, I0 makes it −101, and the brake's factor of 4 gives −4.04;
    // without the brake the drag stops at −0.04. At −0.95 the position is 0.025, above the 2 %
    // threshold, so the factor is absent.
    const Case cases[] = {
        {"full throttle at rest", true, 1.0, 0.0, false, 1.99},
        {"full throttle at no-load speed", true, 1.0, 995.0, false, 0.0},
        {"unbound throttle runs at half", false, 0.0, 0.0, false, 0.01 * (100.0 - 1.0)},
        {"brake at -1 and 500 rad/s", true, -1.0, 500.0, true, -4.04},
        {"drag limit without brake", true, -1.0, 500.0, false, -0.04},
        {"NaN throttle is closed", true, kElectricNaN, 0.0, false, -0.01},
        {"throttle above 1 clamps", true, 3.0, 0.0, false, 1.99},
        {"no-load current opposes backwards rotation", true, -1.0, -100.0, false, 0.01 * (20.0 + 1.0)},
        {"brake only below 2 % throttle", true, -0.95, 0.0, true, 0.01 * (0.025 * 10.0 / 0.05 - 1.0)},
        {"brake at 1 % throttle", true, -0.98, 0.0, true, 4.0 * 0.01 * (0.01 * 10.0 / 0.05 - 1.0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ElectricBench bench;
        if (c.bound)
        {
            bench.SetThrottle(c.throttle);
        }
        *qzpowertrain_Property<bool>(bench.motor, "Brake") = c.brake;
        EXPECT_NEAR(bench.TorqueAt(c.speed), c.torque, 1e-12);
        // The rotor's inertia reaches the shaft whatever the throttle, brake or speed.
        EXPECT_EQ(bench.shaft.GetInertiaSum(), 4e-8);
    }
}

TEST(engineelectric, TorqueAndSpeedConstantsAreInverse)
{
    ElectricBench bench;
    bench.SetThrottle(1.0);
    const double fullStall = bench.TorqueAt(0.0);
    const double fullNoLoad = bench.NoLoadSpeed();
    bench.SetThrottle(0.0); // half the supply
    const double halfStall = bench.TorqueAt(0.0);
    const double halfNoLoad = bench.NoLoadSpeed();
    // The position goes from 0.5 to 1 on a 10 V supply, hence 5 V. Taking differences cancels I0:
    // stall torque rises from 0.99 to 1.99 over 100 A, giving 0.01, and no-load speed from 495 to
    // 995 over 5 V, giving 100. Their product is 1.
    const double deltaVolts = 5.0;
    // Stall current rises by ΔU/Ri; the torque by Kt times that. The no-load speed rises by Kv per volt.
    const double torqueConstant = (fullStall - halfStall) / (deltaVolts / 0.05);
    const double speedConstant = (fullNoLoad - halfNoLoad) / deltaVolts;
    EXPECT_NEAR(torqueConstant * speedConstant, 1.0, 1e-9);
    // At no load only I0 flows, so 10 − 0.05 = 9.95 V is left for the back-voltage, or 995 rad/s.
    EXPECT_NEAR(fullNoLoad, 100.0 * (10.0 - 0.05 * 1.0), 1e-6);
    EXPECT_NEAR(fullStall, (10.0 / 0.05 - 1.0) / 100.0, 1e-12);
}

TEST(engineelectric, PeakPowerAndEfficiencyFollowTheDcMotorLaws)
{
    ElectricBench bench;
    bench.SetThrottle(1.0);
    const double noLoad = 995.0;
    double peakPower = 0.0;
    double peakPowerSpeed = 0.0;
    double peakEfficiency = 0.0;
    double peakEfficiencyCurrent = 0.0;
    // A step of 0.25 is exact in binary, so the sweep lands on 497.5 and on the end point 995
    // without drift.
    for (double speed = 0.0; speed <= noLoad; speed += 0.25)
    {
        const double torque = bench.TorqueAt(speed);
        const double current = torque * 100.0 + 1.0; // I = T/Kt + I0 for forward rotation
        const double power = torque * speed;
        const double efficiency = power / (10.0 * current);
        EXPECT_LE(efficiency, 1.0);
        if (power > peakPower)
        {
            peakPower = power;
            peakPowerSpeed = speed;
        }
        if (efficiency > peakEfficiency)
        {
            peakEfficiency = efficiency;
            peakEfficiencyCurrent = current;
        }
    }
    // Torque falls linearly with speed, so power peaks at half the no-load speed: 497.5 rad/s ×
    // 0.995 N·m ≈ 495.01 W.
    const double expectedPower = (10.0 - 0.05 * 1.0) * (10.0 - 0.05 * 1.0) / (4.0 * 0.05);
    EXPECT_NEAR(peakPower, expectedPower, 1e-4 * expectedPower);
    EXPECT_NEAR(expectedPower, 495.0, 0.02);
    EXPECT_NEAR(peakPowerSpeed, noLoad / 2.0, 0.5);
    // Efficiency is best at √(I0·U/Ri) = √200 ≈ 14.14 A. One speed step moves the current by 0.05
    // A, well inside the 2 % band of about 0.28 A.
    const double bestCurrent = std::sqrt(1.0 * 10.0 / 0.05);
    EXPECT_NEAR(peakEfficiencyCurrent, bestCurrent, 0.02 * bestCurrent);
}

TEST(engineelectric, SpinsAShaftUpWithItsElectromechanicalTimeConstant)
{
    ElectricBench bench;
    bench.SetThrottle(1.0);
    qzpowertrain_testengine load(0.0, 1e-4);
    ASSERT_TRUE(qzpowertrain_BindOutput(load.m_AddInertia, bench.shaft, "AddInertia"));
    qzpowertrain_group group;
    group.Add(bench.shaft);
    group.Add(bench.motor);
    group.Add(load);
    const double noLoad = 100.0 * (10.0 - 0.05 * 1.0);
    // Comes to about 0.05002 s, or 286 sub-steps.
    const double tau = (1e-4 + 4e-8) * 0.05 * 100.0 * 100.0; // J·Ri·Ns², s
    const double checkpoints[] = {0.1, 0.5, 1.0, 2.0, 5.0};
    int32_t done = 0;
    for (const double fraction : checkpoints)
    {
        SCOPED_TRACE(fraction);
        // Checkpoints count from the start while Step advances from where the group stands, so
        // only the difference is run. The expected speed uses the steps done, not the fraction, so
        // rounding to whole steps adds no error.
        const int32_t target = static_cast<int32_t>(std::lround(fraction * tau / kElectricSubStep));
        group.Step(kElectricSubStep, target - done);
        done = target;
        const double expected = noLoad * (1.0 - std::exp(-done * kElectricSubStep / tau));
        EXPECT_NEAR(bench.shaft.GetRotationSpeed(), expected, 0.01 * expected);
    }
}

TEST(engineelectric, DamageClosesTheThrottleAndTravelsWithSnapshots)
{
    ElectricBench bench;
    bench.SetThrottle(1.0);
    qzsetoutput<double> crash;
    ASSERT_TRUE(qzpowertrain_BindOutput(crash, bench.motor, "Damage"));
    crash.Set(123.0);
    EXPECT_TRUE(bench.motor.IsDamaged());
    // Zero throttle: still adds the rotor and brakes by its back-voltage.
    EXPECT_NEAR(bench.TorqueAt(0.0), -0.01, 1e-12);
    EXPECT_NEAR(bench.TorqueAt(500.0), -0.04, 1e-12);
    EXPECT_EQ(bench.shaft.GetInertiaSum(), 4e-8);

    // Preset to 7 so that the 1 must have been written by SaveDiscreteState.
    uint8_t saved = 7;
    bench.motor.SaveDiscreteState(&saved);
    EXPECT_EQ(saved, 1);
    const uint8_t intact = 0;
    bench.motor.RestoreDiscreteState(&intact);
    EXPECT_FALSE(bench.motor.IsDamaged());

    // Through a snapshot of the model's list, as a reset restores it.
    qzlist<qzuniverse*> list;
    list.PushBack(&bench.shaft);
    list.PushBack(&bench.motor);
    qzuniverse_state snapshot(list);
    // The motor was made intact above. Setting Damage to 0.0 breaks it again, since the act of
    // setting counts and not the value. Capture has to follow, or the saved byte would be 0.
    crash.Set(0.0);
    ASSERT_TRUE(snapshot.Capture(0.0, list));
    ASSERT_EQ(snapshot.bytes.count, 1u);
    EXPECT_EQ(snapshot.bytes.data[0], 1);
    // Initialise repairs the motor, so the damage found after Restore can only come from the
    // snapshot.
    bench.motor.Initialise();
    EXPECT_FALSE(bench.motor.IsDamaged());
    ASSERT_TRUE(snapshot.Restore(list));
    EXPECT_TRUE(bench.motor.IsDamaged());
    bench.motor.Initialise();
    EXPECT_FALSE(bench.motor.IsDamaged());
    EXPECT_EQ(bench.motor.GetDiscreteStateSize(), 1);
    EXPECT_EQ(bench.motor.GetContinuousStateCount(), 0);
}

TEST(engineelectric, DamageSetsTheTelemetrysCrashFlag)
{
    ElectricBench bench;
    qzsetoutput<double> crash;
    ASSERT_TRUE(qzpowertrain_BindOutput(crash, bench.motor, "Damage"));
    crash.Set(1.0); // no telemetry: the motor alone is damaged
    EXPECT_TRUE(bench.motor.IsDamaged());
    telemetry hub;
    bench.motor.SetTelemetry(&hub);
    // The motor is already damaged here; a second Set must still reach the telemetry attached in
    // between.
    crash.Set(1.0);
    EXPECT_TRUE(hub.GetCrash());
}

TEST(engineelectric, ZeroSpeedConstantOrResistanceGivesNoTorqueAndALogLine)
{
    const char* keys[] = {"Ns", "Ri"};
    for (const char* key : keys)
    {
        SCOPED_TRACE(key);
        ElectricBench bench;
        bench.SetThrottle(1.0);
        bench.motor.SetName("Motor");
        *qzpowertrain_Property<double>(bench.motor, key) = 0.0;
        // Initialise writes the warning, so both the name and the zeroed property have to be set
        // before it.
        bench.motor.Initialise();
        EXPECT_TRUE(LogHas("WARNING: engineelectric 'Motor'"));
        for (const double speed : {0.0, 300.0, -300.0})
        {
            const double torque = bench.TorqueAt(speed);
            EXPECT_TRUE(std::isfinite(torque));
            // Both constants act as divisors, so a zero could put infinity or NaN into the shaft's
            // sum. The motor must give exactly 0 and still add its inertia.
            EXPECT_EQ(torque, 0.0);
        }
        EXPECT_EQ(bench.shaft.GetInertiaSum(), 4e-8);
    }
}

TEST(engineelectric, WritesSpeedAndRawThrottlePosition)
{
    struct Case
    {
        bool bound;
        double throttle;
        double position;
    };

    // The position is (x + 1)/2 without the clamp that the torque uses: a command of 3 gives 2.0.
    // An unbound input gives 0.5.
    const Case cases[] = {{false, 0.0, 0.5}, {true, -1.0, 0.0}, {true, 1.0, 1.0}, {true, 3.0, 2.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        ElectricBench bench;
        if (c.bound)
        {
            bench.SetThrottle(c.throttle);
        }
        bench.motor.SetName("Motor");
        qzpowertrain_testnames names;
        bench.motor.RegisterMessageNames(names);
        ASSERT_EQ(names.m_Names.size(), 2u);
        EXPECT_TRUE(names.m_Names[0] == qzstring("Motor.RotationSpeed"));
        EXPECT_TRUE(names.m_Names[1] == qzstring("Motor.ThrottlePosition"));
        const double y[2] = {0.0, 321.0};
        bench.shaft.SetStates(0.0, y);
        qzmessagepump pump;
        // No Compute has run; the speed comes straight through the link to the shaft.
        bench.motor.WriteMessages(pump);
        std::vector<double> values;
        std::vector<uint32_t> ids;
        pump.ForEachRecord(
            [&](const qzmessagepump_record& record)
            {
                EXPECT_TRUE(record.IsInterpolated());
                EXPECT_EQ(record.GetType(), 2u);
                double value = 0.0;
                // Copied bytewise, so the payload's offset need not be aligned for a double.
                std::memcpy(&value, pump.GetData() + record.GetPayloadOffset(), sizeof(value));
                values.push_back(value);
                ids.push_back(record.GetID());
            });
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(ids[0], (1u << 16) | 1024u);
        EXPECT_EQ(ids[1], (1u << 16) | 1025u);
        EXPECT_EQ(values[0], 321.0);
        EXPECT_EQ(values[1], c.position);
        EXPECT_EQ(bench.motor.GetRotationSpeed(), 321.0);
    }
}

TEST(engineelectric, ScalesItsElectricalConstants)
{
    engineelectric motor;
    // With s = 4 and m = 9, U0 grows by s^1.5·√m, I0 by s²·√m and inertia by s⁵·m, while Ns
    // shrinks by s²·√m and Ri by √s. The units stay consistent: I0·Ri grows by 48/2 = 24, just as
    // U0 does.
    motor.ApplyScale(4.0, 9.0);
    EXPECT_DOUBLE_EQ(MotorValue(motor, "U0"), 10.0 * 8.0 * 3.0);
    EXPECT_DOUBLE_EQ(MotorValue(motor, "Ns"), 100.0 / (16.0 * 3.0));
    EXPECT_DOUBLE_EQ(MotorValue(motor, "I0"), 1.0 * 16.0 * 3.0);
    EXPECT_DOUBLE_EQ(MotorValue(motor, "RotationInertia"), 4e-8 * 1024.0 * 9.0);
    EXPECT_DOUBLE_EQ(MotorValue(motor, "Ri"), 0.05 / 2.0);
}

TEST(engineelectric, IsCreatedByNameWithItsCategoryAndDefaults)
{
    const char* name = "engineelectric";
    qztyped_pointer made = qzuniverse::GetType().CreateByName(name, std::strlen(name));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(made.type->GetCategory(), 32u);
    auto* motor = static_cast<engineelectric*>(made.object);
    EXPECT_EQ(MotorValue(*motor, "I0"), 1.0);
    EXPECT_EQ(MotorValue(*motor, "U0"), 10.0);
    EXPECT_EQ(MotorValue(*motor, "Ns"), 100.0);
    EXPECT_EQ(MotorValue(*motor, "Ri"), 0.05);
    EXPECT_EQ(MotorValue(*motor, "RotationInertia"), 4e-8);
    EXPECT_FALSE(*qzpowertrain_Property<bool>(*motor, "Brake"));
    // The unbound motor runs at position 0.5 and speed 0: 5/0.05 = 100 A, less 1, over 100 gives
    // 0.99.
    motor->Compute(0.0); // unbound links: nothing to push, nothing breaks
    EXPECT_NEAR(motor->GetTorque(), 0.99, 1e-12);
    qzmemory_Destroy(motor);
}
