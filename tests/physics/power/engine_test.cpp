#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/power/driveshaft.h"
#include "physics/power/engine.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/signal/telemetry.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace
{
constexpr double kEngineSubStep = 0.000175; // s, the group-0 sub-step
constexpr double kR = 287.058;              // J/(kg·K)
constexpr double kTc = 134100.0 / 282.7 / 0.93 + 2.0 * 50.0;

// A piston engine on a shaft whose speed the test sets, in the air at a body the telemetry names.
struct Bench
{
    explicit Bench(double altitude = 0.0)
    {
        qzatmosphere::FillTables();
        EXPECT_TRUE(qzpowertrain_Connect(motor, "RotationSpeed", shaft, "GetRotationSpeed"));
        EXPECT_TRUE(qzpowertrain_Connect(motor, "AddTorque", shaft, "AddTorque"));
        EXPECT_TRUE(qzpowertrain_Connect(motor, "AddInertia", shaft, "AddInertia"));
        motor.SetName("Radial");
        body.Place({0.0, 0.0, altitude}, qzmatrix3d{});
        hub.SetBody(&body);
        motor.SetTelemetry(&hub);
    }

    void SetSpeed(double speed)
    {
        const double y[2] = {0.0, speed};
        shaft.SetStates(0.0, y);
    }

    double TorqueAt(double speed)
    {
        SetSpeed(speed);
        motor.Compute(0.0);
        return shaft.GetTorqueSum();
    }

    void SetManifold(double pressure) { motor.SetStates(0.0, &pressure); }

    double Derivative()
    {
        double y = motor.GetManifoldPressure();
        double dy = 0.0;
        motor.GetDerivatives(0.0, &y, &dy);
        return dy;
    }

    void SetThrottle(double x)
    {
        command = x;
        qzpowertrain_SetInput(motor, "ThrottleControl", &command);
    }

    double Outside() const { return qzatmosphere_GetPressure(body.GetPosition()); }

    double OutsideTemperature() const { return qzatmosphere_GetTemperature(body.GetPosition()); }

    double command = 0.0;
    rigidbody body;
    telemetry hub;
    driveshaft shaft;
    engine motor;
};

double& Value(engine& motor, const char* key)
{
    return *qzpowertrain_Property<double>(motor, key);
}
} // namespace

TEST(engine, MatchesTheDefaultCases)
{
    Bench bench;
    bench.motor.Initialise();
    EXPECT_NEAR(bench.motor.GetFullDensityTorque(), 610.06, 0.005);
    EXPECT_NEAR(bench.motor.GetFullDensityTorque(), kTc, 1e-9);

    // Manifold air at sea-level density, at the rated speed: Tc less twice the friction, the rated power / 0.93.
    bench.SetManifold(1.225 * kR * bench.OutsideTemperature());
    bench.SetThrottle(1.0);
    const double rated = bench.TorqueAt(282.7);
    EXPECT_NEAR(rated, 510.06, 0.005);
    EXPECT_NEAR(rated * 282.7, 134100.0 / 0.93, 1e-5 * 134100.0);
    EXPECT_EQ(bench.shaft.GetInertiaSum(), 0.0);

    // Stopped by the cut switch: the compression brake, limited to four times Tc.
    double cut = 1.0;
    qzpowertrain_SetInput(bench.motor, "ThrottleCut", &cut);
    EXPECT_NEAR(bench.TorqueAt(200.0), -2440.2, 0.05);
    EXPECT_NEAR(bench.TorqueAt(200.0), -4.0 * kTc, 1e-9);
    EXPECT_NEAR(bench.TorqueAt(-1.0), kTc, 1e-9);
    EXPECT_EQ(bench.motor.GetFuelFlow(), 0.0);
    cut = 0.5; // a switch is on only above 0.5
    EXPECT_NEAR(bench.TorqueAt(282.7), rated, 1e-9);
    EXPECT_GT(bench.motor.GetFuelFlow(), 0.0);
}

TEST(engine, RatedSpeedIsAtLeastTen)
{
    const struct
    {
        double given;
        double used;
    } cases[] = {{5.0, 10.0}, {-3.0, 10.0}, {10.0, 10.0}, {400.0, 400.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        engine motor;
        Value(motor, "RatedRotationSpeed") = c.given;
        motor.Initialise();
        EXPECT_EQ(Value(motor, "RatedRotationSpeed"), c.used);
        EXPECT_NEAR(motor.GetFullDensityTorque(), 134100.0 / c.used / 0.93 + 100.0, 1e-9);
    }
}

TEST(engine, CylindersDrawOneSweptVolumePerTwoRevolutions)
{
    // With the throttle shut only the cylinders move air: the manifold loses ρ_m·V_d·ω/(4π) kg/s out of a fifth
    // of the swept volume, ρ_m = p_m/(R·T).
    const struct
    {
        double altitude; // m
        double manifold; // Pa
        double speed;    // rad/s
    } cases[] = {{0.0, 101325.0, 282.7}, {0.0, 40000.0, 100.0}, {3000.0, 60000.0, 500.0}, {0.0, 80000.0, 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.altitude + c.manifold + c.speed);
        Bench bench(c.altitude);
        bench.motor.Initialise();
        bench.SetThrottle(-1.0); // opening 0
        bench.SetManifold(c.manifold);
        bench.SetSpeed(c.speed);
        const double temperature = bench.OutsideTemperature();
        const double density = c.manifold / (kR * temperature);
        const double massFlow = density * 0.0059 * c.speed / (4.0 * std::numbers::pi);
        EXPECT_NEAR(bench.motor.GetCylinderFlow(c.speed, temperature), massFlow, 1e-12);
        // The manifold's mass m = p·V/(R·T) with V = V_d / 5: dp/dt = −flow · R·T / V.
        const double expected = -massFlow * kR * temperature / (0.0059 / 5.0);
        EXPECT_NEAR(bench.Derivative(), expected, 1e-9 * std::max(1.0, std::fabs(expected)));
    }
}

TEST(engine, ManifoldSettlesWhereInflowMeetsOutflowBelowTheOutsidePressure)
{
    const double commands[] = {-1.0, 0.0, 0.3, 1.0};
    const double speeds[] = {0.0, 100.0, 282.7, 500.0};
    for (const double command : commands)
    {
        for (const double speed : speeds)
        {
            SCOPED_TRACE(testing::Message() << "command " << command << ", speed " << speed);
            Bench bench(500.0);
            bench.motor.Initialise();
            bench.SetThrottle(command);
            bench.SetSpeed(speed);
            qzpowertrain_group group;
            group.Add(bench.motor); // the shaft stays at its speed: it is not stepped
            const double outside = bench.Outside();
            double highest = 0.0;
            for (int i = 0; i < 400; ++i) // 2 s in 5 ms physics steps
            {
                group.Step(kEngineSubStep, 28);
                highest = std::max(highest, bench.motor.GetManifoldPressure());
            }
            EXPECT_LE(highest, outside);
            const double temperature = bench.OutsideTemperature();
            const double inflow = bench.motor.GetThrottleFlow(command, temperature, outside);
            const double outflow = bench.motor.GetCylinderFlow(speed, temperature);
            if (command == -1.0 && speed > 0.0)
            {
                // Throttle shut: the cylinders empty the manifold.
                EXPECT_LT(bench.motor.GetManifoldPressure(), 1e-3 * outside);
            }
            else if (speed == 0.0)
            {
                // Nothing drawn: the manifold fills to the outside pressure; shut, it starts at sea level and lets go
                // of what lies above the outside pressure here.
                EXPECT_NEAR(bench.motor.GetManifoldPressure(), outside, 1e-6 * outside);
            }
            else
            {
                EXPECT_NEAR(inflow, outflow, 1e-6 * outflow);
                EXPECT_LT(bench.motor.GetManifoldPressure(), outside);
                EXPECT_NEAR(bench.Derivative(), 0.0, 1e-3);
            }
        }
    }
}

TEST(engine, OpeningFollowsTheIdleSetting)
{
    Bench bench;
    bench.motor.Initialise();
    const double outside = bench.Outside();
    const double temperature = bench.OutsideTemperature();
    bench.SetManifold(0.3 * outside); // choked: the flow goes with the opening squared
    const double full = bench.motor.GetThrottleFlow(1.0, temperature, outside);
    EXPECT_NEAR(bench.motor.GetThrottleFlow(0.0, temperature, outside) / full, 0.01 * 0.01, 1e-12);
    EXPECT_EQ(bench.motor.GetThrottleFlow(-1.0, temperature, outside), 0.0);
    EXPECT_NEAR(bench.motor.GetThrottleFlow(0.5, temperature, outside) / full, 0.505 * 0.505, 1e-12);
    // Shut: the turning cylinders draw the manifold down.
    bench.SetThrottle(-1.0);
    bench.SetSpeed(200.0);
    EXPECT_LT(bench.Derivative(), 0.0);
}

TEST(engine, IndicatedTorqueFollowsTheStandardAtmosphereDensity)
{
    const struct
    {
        double altitude; // m
        double density;  // kg/m³, standard atmosphere
    } cases[] = {{0.0, 1.2250}, {1000.0, 1.1117}, {5000.0, 0.7361}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.altitude);
        Bench bench(c.altitude);
        bench.motor.Initialise();
        const double pressure = bench.Outside();
        const double temperature = bench.OutsideTemperature();
        EXPECT_NEAR(pressure / (kR * temperature), c.density, 1e-4);
        bench.SetManifold(pressure);
        bench.SetThrottle(1.0);
        // At standstill the friction is Friction alone.
        const double indicated = bench.TorqueAt(0.0) + 50.0;
        EXPECT_NEAR(indicated, kTc * c.density / 1.225, 1e-4 * kTc);
    }
}

TEST(engine, WithoutATelemetryBodyItRunsInSeaLevelAirAndSaysSo)
{
    qzatmosphere::FillTables();
    for (const bool withHub : {false, true})
    {
        SCOPED_TRACE(withHub);
        telemetry hub; // names no body
        engine motor;
        motor.SetName("Radial");
        if (withHub)
        {
            motor.SetTelemetry(&hub);
        }
        qztest_logcapture log;
        motor.Initialise();
        EXPECT_EQ(log.Count("WARNING: engine 'Radial' has no telemetry Body"), 1) << log.GetText();
        EXPECT_EQ(motor.GetAirTemperature(), 288.15);
        EXPECT_EQ(motor.GetAirPressure(), 101325.0);
        // The manifold starts at sea-level pressure: with the standard air Tc applies whole.
        driveshaft shaft;
        ASSERT_TRUE(qzpowertrain_Connect(motor, "AddTorque", shaft, "AddTorque"));
        const double y[2] = {};
        shaft.SetStates(0.0, y);
        motor.Compute(0.0);
        EXPECT_NEAR(shaft.GetTorqueSum() + 50.0, kTc * (101325.0 / (kR * 288.15)) / 1.225, 1e-7 * kTc);
        double dy = 1.0;
        double p = motor.GetManifoldPressure();
        motor.GetDerivatives(0.0, &p, &dy);
        EXPECT_TRUE(std::isfinite(dy));
    }
}

TEST(engine, NoDisplacementKeepsTheManifoldAndWarnsOnce)
{
    for (const double displacement : {0.0, -0.001})
    {
        SCOPED_TRACE(displacement);
        Bench bench;
        Value(bench.motor, "Displacement") = displacement;
        bench.SetThrottle(1.0);
        bench.SetSpeed(300.0);
        qztest_logcapture log;
        bench.motor.Initialise();
        EXPECT_EQ(log.Count("WARNING: engine 'Radial' has Displacement="), 1) << log.GetText();
        qzpowertrain_group group;
        group.Add(bench.motor);
        group.Step(kEngineSubStep, 1000);
        EXPECT_EQ(bench.motor.GetManifoldPressure(), 101325.0);
        EXPECT_EQ(bench.Derivative(), 0.0);
        EXPECT_TRUE(std::isfinite(bench.TorqueAt(300.0)));
        EXPECT_EQ(log.Count("WARNING"), 1);
    }
}

TEST(engine, DamageStopsItAndTravelsWithSnapshots)
{
    Bench bench;
    bench.motor.Initialise();
    bench.SetThrottle(0.4);
    qzsetoutput<double> crash;
    ASSERT_TRUE(qzpowertrain_BindOutput(crash, bench.motor, "Damage"));
    qzlist<qzuniverse*> list;
    list.PushBack(&bench.shaft);
    list.PushBack(&bench.motor);
    qzuniverse_state snapshot(list);
    ASSERT_TRUE(snapshot.Capture(0.0, list));
    EXPECT_EQ(bench.motor.GetThrottle(), 0.4);
    crash.Set(1.0);
    EXPECT_TRUE(bench.hub.GetCrash());
    EXPECT_EQ(bench.motor.GetThrottle(), -1.0);
    EXPECT_NEAR(bench.TorqueAt(100.0), -4.0 * kTc, 1e-9);
    EXPECT_NEAR(bench.TorqueAt(0.5), -0.5 * kTc, 1e-9);
    // The manifold model runs on: shut or not, a damaged engine's manifold still follows its flows.
    EXPECT_NE(bench.Derivative(), 0.0);
    bench.motor.Initialise();
    EXPECT_TRUE(bench.motor.IsDamaged());
    uint8_t saved = 0;
    bench.motor.SaveDiscreteState(&saved);
    EXPECT_EQ(saved, 1);
    ASSERT_TRUE(snapshot.Restore(list));
    EXPECT_FALSE(bench.motor.IsDamaged());
    EXPECT_GT(bench.TorqueAt(100.0), 0.0);
}

TEST(engine, WritesSpeedAndTheRawThrottle)
{
    const struct
    {
        bool bound;
        double command;
    } cases[] = {{false, 0.0}, {true, -1.0}, {true, 0.25}, {true, 3.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        Bench bench;
        if (c.bound)
        {
            bench.SetThrottle(c.command);
        }
        qzpowertrain_testnames names;
        bench.motor.RegisterMessageNames(names);
        ASSERT_EQ(names.m_Names.size(), 2u);
        EXPECT_TRUE(names.m_Names[0] == qzstring("Radial.RPM"));
        EXPECT_TRUE(names.m_Names[1] == qzstring("Radial.ThrottlePosition"));
        bench.SetSpeed(210.0);
        qzmessagepump pump;
        bench.motor.WriteMessages(pump);
        std::vector<double> values;
        pump.ForEachRecord(
            [&](const qzmessagepump_record& record)
            {
                EXPECT_TRUE(record.IsInterpolated());
                EXPECT_EQ(record.GetType(), 2u);
                double value = 0.0;
                std::memcpy(&value, pump.GetData() + record.GetPayloadOffset(), sizeof(value));
                values.push_back(value);
            });
        EXPECT_EQ(values, std::vector<double>({210.0, c.command}));
    }
}

TEST(engine, IsCreatedByNameWithOneStateAndIsNotScaled)
{
    const char* name = "engine";
    qztyped_pointer made = qzuniverse::GetType().CreateByName(name, std::strlen(name));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(made.type->GetCategory(), 32u);
    auto* motor = static_cast<engine*>(made.object);
    EXPECT_EQ(motor->GetContinuousStateCount(), 1);
    EXPECT_EQ(motor->GetDiscreteStateSize(), 1);
    int32_t kind = 0;
    motor->DescribeStates(&kind);
    EXPECT_EQ(kind, 2 << 16);
    double y = 0.0;
    motor->GetStates(&y);
    EXPECT_EQ(y, 101325.0);
    qzmodel_summary summary;
    motor->AccumulateSummary(summary);
    EXPECT_EQ(summary.engineCount, 1);
    motor->ApplyScale(3.0, 2.0); // the base's: the engine keeps its figures
    const char* keys[] = {"RotationInertia", "ThrottleIdle",       "Friction",
                          "Displacement",    "RatedRotationSpeed", "RatedPower"};
    const double defaults[] = {0.0, 0.01, 50.0, 0.0059, 282.7, 134100.0};
    for (size_t i = 0; i < std::size(keys); ++i)
    {
        EXPECT_EQ(Value(*motor, keys[i]), defaults[i]) << keys[i];
    }
    qzmemory_Destroy(motor);
}
