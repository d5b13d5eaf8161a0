#include "core/memory/qzmemory.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/power/driveshaft.h"
#include "physics/power/enginebasic.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/signal/telemetry.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

namespace
{
constexpr double kBasicSubStep = 0.000175; // s, the group-0 sub-step
constexpr double kBasicNaN = std::numeric_limits<double>::quiet_NaN();

// A list property (its member's value type is the element's, so the plain property helper does not take it).
qzlist<double>* List(enginebasic& engine, const char* key)
{
    qzmemberbase* member = engine.GetObjectType().FindProperty(key, std::strlen(key));
    return member == nullptr ? nullptr : static_cast<qzlist<double>*>(member->GetAddress(&engine));
}

void SetList(enginebasic& engine, const char* key, std::initializer_list<double> values)
{
    qzlist<double>* list = List(engine, key);
    ASSERT_NE(list, nullptr) << key;
    list->Clear();
    for (const double value : values)
    {
        list->PushBack(value);
    }
}

std::vector<double> GetList(enginebasic& engine, const char* key)
{
    const qzlist<double>* list = List(engine, key);
    return list == nullptr ? std::vector<double>() : std::vector<double>(list->begin(), list->end());
}

// An engine on a shaft whose speed the test sets directly.
struct BasicBench
{
    BasicBench()
    {
        EXPECT_TRUE(qzpowertrain_Connect(engine, "RotationSpeed", shaft, "GetRotationSpeed"));
        EXPECT_TRUE(qzpowertrain_Connect(engine, "AddTorque", shaft, "AddTorque"));
        EXPECT_TRUE(qzpowertrain_Connect(engine, "AddInertia", shaft, "AddInertia"));
        engine.SetName("Glow");
    }

    double TorqueAt(double speed)
    {
        const double y[2] = {0.0, speed};
        shaft.SetStates(0.0, y);
        engine.Compute(0.0);
        return shaft.GetTorqueSum();
    }

    void SetThrottle(double x)
    {
        command = x;
        qzpowertrain_SetInput(engine, "ThrottleControl", &command);
    }

    double command = 0.0;
    driveshaft shaft;
    enginebasic engine;
};
} // namespace

TEST(enginebasic, MatchesTheCurveAndThrottleCases)
{
    struct Case
    {
        const char* what;
        bool curve;     // (100, 200), (200, 400), else none
        bool bound;     // throttle bound
        double command; // −1..1
        double cut;     // ThrottleCut
        double speed;   // rad/s
        double torque;  // N·m
    };

    const double idleFriction = 150.0 * 0.001;
    // clang-format off
    const Case cases[] = {
        {"no curve: 1 W at 1 rad/s", false, true, 1.0, 0.0, 1.0, 1.0},
        {"no curve: half way down", false, true, 1.0, 0.0, 50001.0, 0.5 / 50001.0},
        {"no curve: 0 at 100001 rad/s", false, true, 1.0, 0.0, 100001.0, 0.0},
        {"curve at 150 rad/s, full throttle", true, true, 1.0, 0.0, 150.0, 2.0},
        {"below the first point: its power", true, true, 1.0, 0.0, 50.0, 200.0 / 50.0},
        {"at rest: speed taken as 1", true, true, 1.0, 0.0, 0.0, 200.0},
        {"above the last point: its power", true, true, 1.0, 0.0, 400.0, 1.0},
        {"throttle above 1 clamps", true, true, 3.0, 0.0, 150.0, 2.0},
        {"cut -0.5, command -0.6 stops and brakes", true, true, -0.6, -0.5, 150.0, -100.0 * 0.01 * 150.0},
        {"cut -0.5, command -0.5 runs at 0.25", true, true, -0.5, -0.5, 150.0,
         0.5 * (2.0 + idleFriction) - idleFriction},
        {"default cut never cuts: idle", true, true, -1.0, 0.0, 150.0, 0.1 * (2.0 + idleFriction) - idleFriction},
        {"cut above -0.001 never cuts", true, true, -1.0, -0.0005, 150.0,
         0.1 * (2.0 + idleFriction) - idleFriction},
        {"NaN command runs at idle", true, true, kBasicNaN, 0.0, 150.0, 0.1 * (2.0 + idleFriction) - idleFriction},
        {"unbound throttle runs at half", true, false, 0.0, 0.0, 150.0,
         std::sqrt(0.5) * (2.0 + idleFriction) - idleFriction},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BasicBench bench;
        if (c.curve)
        {
            SetList(bench.engine, "TorqueCurveRPM", {100.0, 200.0});
            SetList(bench.engine, "TorqueCurvePower", {200.0, 400.0});
        }
        *qzpowertrain_Property<double>(bench.engine, "ThrottleCut") = c.cut;
        bench.engine.Initialise();
        EXPECT_EQ(bench.engine.GetPowerMax(), c.curve ? 400.0 : 1.0);
        if (c.bound)
        {
            bench.SetThrottle(c.command);
        }
        EXPECT_NEAR(bench.TorqueAt(c.speed), c.torque, 1e-12);
        EXPECT_EQ(bench.shaft.GetInertiaSum(), 0.01);
        // The cut is no state: a command back at the threshold runs the engine again.
        bench.SetThrottle(c.cut);
        EXPECT_FALSE(bench.engine.IsStopped(c.cut));
    }
}

TEST(enginebasic, ReplacesACurveOfFewerThanTwoPoints)
{
    const std::vector<double> replaced = {1.0, 100001.0};
    for (const size_t points : {0u, 1u})
    {
        SCOPED_TRACE(points);
        BasicBench bench;
        SetList(bench.engine, "TorqueCurveRPM", {100.0, 200.0});
        SetList(bench.engine, "TorqueCurvePower", {500.0, 600.0});
        List(bench.engine, "TorqueCurvePower")->Resize(points);
        *qzpowertrain_Property<double>(bench.engine, "PowerMax") = 5000.0; // the file's figure does not count
        bench.engine.Initialise();
        EXPECT_EQ(GetList(bench.engine, "TorqueCurveRPM"), replaced);
        EXPECT_EQ(GetList(bench.engine, "TorqueCurvePower"), std::vector<double>({1.0, 0.0}));
        EXPECT_EQ(bench.engine.GetPowerMax(), 1.0);
    }
}

TEST(enginebasic, SettlesWhereTheCurveMeetsTheLoad)
{
    // Falling torque: P = 300 + 0.75 (ω − 100) W between 100 and 300 rad/s; a 2 N·m load meets it at 180 rad/s.
    BasicBench bench;
    SetList(bench.engine, "TorqueCurveRPM", {100.0, 300.0});
    SetList(bench.engine, "TorqueCurvePower", {300.0, 450.0});
    bench.engine.Initialise();
    bench.SetThrottle(1.0);
    qzpowertrain_testengine load(-2.0, 0.0);
    ASSERT_TRUE(qzpowertrain_BindOutput(load.m_AddTorque, bench.shaft, "AddTorque"));
    qzpowertrain_group group;
    group.Add(bench.shaft);
    group.Add(bench.engine);
    group.Add(load);
    // The torque falls by 225/ω² N·m per rad/s: with 0.01 kg·m² the speed settles with a time constant near 1.4 s.
    group.Step(kBasicSubStep, static_cast<int32_t>(30.0 / kBasicSubStep));
    EXPECT_NEAR(bench.shaft.GetRotationSpeed(), 180.0, 1e-6);
    EXPECT_NEAR(bench.engine.GetTorque() * bench.shaft.GetRotationSpeed(), bench.engine.GetCurvePower(180.0), 1e-4);
}

TEST(enginebasic, DamageStopsItForGoodAndTravelsWithSnapshots)
{
    BasicBench bench;
    bench.SetThrottle(1.0);
    bench.engine.Initialise();
    qzsetoutput<double> crash;
    ASSERT_TRUE(qzpowertrain_BindOutput(crash, bench.engine, "Damage"));
    telemetry hub;
    bench.engine.SetTelemetry(&hub);
    EXPECT_EQ(bench.engine.GetThrottle(), 1.0);
    crash.Set(42.0);
    EXPECT_TRUE(bench.engine.IsDamaged());
    EXPECT_TRUE(hub.GetCrash());
    EXPECT_EQ(bench.engine.GetThrottle(), -1.0);
    EXPECT_NEAR(bench.TorqueAt(300.0), -100.0 * 0.01 * 300.0, 1e-12);
    bench.engine.Initialise(); // does not repair it
    EXPECT_TRUE(bench.engine.IsDamaged());

    qzlist<qzuniverse*> list;
    list.PushBack(&bench.shaft);
    list.PushBack(&bench.engine);
    const uint8_t intact = 0;
    bench.engine.RestoreDiscreteState(&intact);
    qzuniverse_state snapshot(list);
    ASSERT_TRUE(snapshot.Capture(0.0, list));
    ASSERT_EQ(snapshot.bytes.count, 1u);
    EXPECT_EQ(snapshot.bytes.data[0], 0);
    crash.Set(0.0);
    uint8_t saved = 0;
    bench.engine.SaveDiscreteState(&saved);
    EXPECT_EQ(saved, 1);
    ASSERT_TRUE(snapshot.Restore(list));
    EXPECT_FALSE(bench.engine.IsDamaged());
    EXPECT_GT(bench.TorqueAt(300.0), 0.0);
}

TEST(enginebasic, EditingPowerMaxRescalesTheWholeCurve)
{
    BasicBench bench;
    SetList(bench.engine, "TorqueCurveRPM", {100.0, 200.0, 300.0});
    SetList(bench.engine, "TorqueCurvePower", {200.0, 400.0, 300.0});
    bench.engine.Initialise();
    *qzpowertrain_Property<double>(bench.engine, "PowerMax") = 1000.0;
    bench.engine.PropertiesChanged();
    EXPECT_EQ(GetList(bench.engine, "TorqueCurvePower"), std::vector<double>({500.0, 1000.0, 750.0}));

    // A curve without positive power has nothing to scale: it stays finite.
    SetList(bench.engine, "TorqueCurvePower", {0.0, 0.0, 0.0});
    bench.engine.PropertiesChanged();
    EXPECT_EQ(GetList(bench.engine, "TorqueCurvePower"), std::vector<double>({0.0, 0.0, 0.0}));
}

TEST(enginebasic, BadCurvesGiveALogLineAndAFiniteTorque)
{
    struct Case
    {
        const char* what;
        std::vector<double> speeds;
        std::vector<double> powers;
        const char* warning;
        double speed;
        double power; // W at that speed
    };

    const Case cases[] = {
        {"more speeds than powers", {100.0, 200.0, 300.0}, {200.0, 400.0}, "2 TorqueCurvePower", 250.0, 400.0},
        {"more powers than speeds", {100.0, 200.0}, {200.0, 400.0, 900.0}, "3 TorqueCurvePower", 150.0, 300.0},
        {"at or above the last speed: the last power",
         {100.0, 300.0, 200.0},
         {200.0, 400.0, 600.0},
         "not ascending",
         250.0,
         600.0},
        {"the first rising interval that holds the speed",
         {100.0, 300.0, 200.0, 400.0},
         {100.0, 200.0, 300.0, 400.0},
         "not ascending",
         350.0,
         375.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BasicBench bench;
        qzlist<double>* speeds = List(bench.engine, "TorqueCurveRPM");
        qzlist<double>* powers = List(bench.engine, "TorqueCurvePower");
        speeds->Clear();
        powers->Clear();
        for (const double s : c.speeds)
        {
            speeds->PushBack(s);
        }
        for (const double p : c.powers)
        {
            powers->PushBack(p);
        }
        qztest_logcapture log;
        bench.engine.Initialise();
        EXPECT_EQ(log.Count("WARNING: enginebasic 'Glow'"), 1) << log.GetText();
        EXPECT_TRUE(log.Contains(c.warning)) << log.GetText();
        EXPECT_NEAR(bench.engine.GetCurvePower(c.speed), c.power, 1e-9);
        bench.SetThrottle(1.0);
        for (const double speed : {0.0, 50.0, 150.0, 250.0, 350.0, 1e6})
        {
            EXPECT_TRUE(std::isfinite(bench.TorqueAt(speed))) << speed;
        }
    }
}

TEST(enginebasic, WritesSpeedAndRawThrottlePosition)
{
    const struct
    {
        bool bound;
        double command;
        double position;
    } cases[] = {{false, 0.0, 0.5}, {true, -1.0, 0.0}, {true, 1.0, 1.0}, {true, 3.0, 2.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        BasicBench bench;
        if (c.bound)
        {
            bench.SetThrottle(c.command);
        }
        qzpowertrain_testnames names;
        bench.engine.RegisterMessageNames(names);
        ASSERT_EQ(names.m_Names.size(), 2u);
        EXPECT_TRUE(names.m_Names[0] == qzstring("Glow.RPM"));
        EXPECT_TRUE(names.m_Names[1] == qzstring("Glow.ThrottlePosition"));
        const double y[2] = {0.0, 654.0};
        bench.shaft.SetStates(0.0, y);
        qzmessagepump pump;
        bench.engine.WriteMessages(pump);
        std::vector<double> values;
        pump.ForEachRecord(
            [&](const qzmessagepump_record& record)
            {
                EXPECT_TRUE(record.IsInterpolated());
                EXPECT_EQ(record.GetType(), 2u);
                EXPECT_EQ(record.GetID(), (1u << 16) | (1024u + values.size()));
                double value = 0.0;
                std::memcpy(&value, pump.GetData() + record.GetPayloadOffset(), sizeof(value));
                values.push_back(value);
            });
        EXPECT_EQ(values, std::vector<double>({654.0, c.position}));
    }
}

TEST(enginebasic, ScalesPowerSpeedsAndInertia)
{
    enginebasic engine;
    SetList(engine, "TorqueCurveRPM", {100.0, 200.0});
    SetList(engine, "TorqueCurvePower", {200.0, 400.0});
    engine.ApplyScale(4.0, 3.0);
    const double power = 128.0 * 3.0; // s^3.5 m
    EXPECT_DOUBLE_EQ(*qzpowertrain_Property<double>(engine, "PowerMax"), 1000.0 * power);
    EXPECT_DOUBLE_EQ(*qzpowertrain_Property<double>(engine, "TorqueMax"), 10.0 * 256.0 * 3.0);
    EXPECT_DOUBLE_EQ(*qzpowertrain_Property<double>(engine, "RotationInertia"), 0.01 * 1024.0 * 3.0);
    EXPECT_DOUBLE_EQ(*qzpowertrain_Property<double>(engine, "TorqueFrictionLoss"), 0.001 * 512.0 * 3.0);
    EXPECT_EQ(GetList(engine, "TorqueCurveRPM"), std::vector<double>({50.0, 100.0}));
    EXPECT_EQ(GetList(engine, "TorqueCurvePower"), std::vector<double>({200.0 * power, 400.0 * power}));
    engine.Initialise();
    EXPECT_DOUBLE_EQ(engine.GetPowerMax(), 400.0 * power);
}

TEST(enginebasic, IsCreatedByNameCountedAndWithItsDefaults)
{
    const char* name = "enginebasic";
    qztyped_pointer made = qzuniverse::GetType().CreateByName(name, std::strlen(name));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(made.type->GetCategory(), 32u);
    auto* engine = static_cast<enginebasic*>(made.object);
    EXPECT_EQ(GetList(*engine, "TorqueCurveRPM"), std::vector<double>({1.0, 100001.0}));
    EXPECT_TRUE(GetList(*engine, "TorqueCurvePower").empty());
    EXPECT_EQ(*qzpowertrain_Property<double>(*engine, "PowerMax"), 1000.0);
    EXPECT_EQ(*qzpowertrain_Property<double>(*engine, "ThrottleIdle"), 0.01);
    EXPECT_EQ(engine->GetDiscreteStateSize(), 1);
    EXPECT_EQ(engine->GetContinuousStateCount(), 0);
    qzmodel_summary summary;
    engine->AccumulateSummary(summary);
    EXPECT_EQ(summary.engineCount, 1);
    engine->Compute(0.0); // unbound links: nothing to push, nothing breaks
    EXPECT_EQ(engine->GetThrottle(), 0.0);
    qzmemory_Destroy(engine);
}
