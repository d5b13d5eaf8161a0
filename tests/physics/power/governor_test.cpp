#include "core/memory/qzmemory.h"
#include "physics/power/driveshaft.h"
#include "physics/power/governor.h"
#include "physics/power/qzpowertrain_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr double kGovernorSubStep = 0.000175; // s, the group-0 sub-step

// A shaft speed and a command held by the test.
struct governed
{
    governed(double speed, double command)
        : omega(speed)
        , c(command)
    {
        qzpowertrain_SetInput(unit, "RotationSpeed", &omega);
        qzpowertrain_SetInput(unit, "SpeedControl", &c);
        unit.Initialise();
        group.Add(unit);
    }

    governor unit;
    double omega;
    double c;
    qzpowertrain_group group;
};

// Constant power into the shaft, P/ω (the speed floored at 1 rad/s so that a standing shaft gets a finite torque).
class constant_power_engine : public qzuniverse
{
public:
    explicit constant_power_engine(double power)
        : m_Power(power)
    {
    }

    void Compute(double) override
    {
        m_AddTorque.Set(m_Power / std::max(m_RotationSpeed.Get(), 1.0));
        m_AddInertia.Set(0.01);
    }

    double m_Power; // W
    qzgetinput<double> m_RotationSpeed;
    qzsetoutput<double> m_AddTorque;
    qzsetoutput<double> m_AddInertia;
};

// A rotor's drag torque, k·pitch·ω², against the shaft.
class pitch_load : public qzuniverse
{
public:
    static constexpr double kDrag = 1e-4; // N·m per pitch unit per (rad/s)²

    void Compute(double) override
    {
        const double omega = m_RotationSpeed.Get();
        m_AddTorque.Set(-kDrag * m_Pitch.Get() * omega * omega);
    }

    qzgetinput<double> m_Pitch;
    qzgetinput<double> m_RotationSpeed;
    qzsetoutput<double> m_AddTorque;
};
} // namespace

TEST(governor, FasterShaftRaisesThePitchUntilTheMaximum)
{
    governed g(120.0, 100.0);
    EXPECT_EQ(g.unit.GetPitchAngle(), 1.0);
    EXPECT_EQ(g.unit.GetPitchRate(), 2.0);
    g.group.Step(kGovernorSubStep, 4000); // 0.7 s
    EXPECT_NEAR(g.unit.GetPitchAngle(), 1.0 + 2.0 * 0.7, 1e-9);
    g.group.Step(kGovernorSubStep, 20000);
    EXPECT_GE(g.unit.GetPitchAngle(), 4.0);
    EXPECT_LE(g.unit.GetPitchAngle(), 4.0 + 2.0 * kGovernorSubStep);
    EXPECT_EQ(g.unit.GetPitchRate(), 0.0);
}

TEST(governor, RateFollowsTheSpeedAgainstTheCommand)
{
    struct Case
    {
        const char* what;
        double speed, command, pitch, rate;
    };

    // clang-format off
    const Case cases[] = {
        {"faster",                   101.0, 100.0, 2.0,  2.0},
        {"equal counts as too slow", 100.0, 100.0, 2.0, -2.0},
        {"slower",                    99.0, 100.0, 2.0, -2.0},
        {"faster, at the maximum",   101.0, 100.0, 4.0,  0.0},
        {"faster, past the maximum", 101.0, 100.0, 4.1,  0.0},
        {"past the maximum, slower",  99.0, 100.0, 4.1, -2.0},
        {"slower, at the minimum",    99.0, 100.0, 1.0,  0.0},
        {"below the minimum, faster",101.0, 100.0, 0.9,  2.0},
        {"speed not a number",       std::numeric_limits<double>::quiet_NaN(),   100.0, 2.0, -2.0},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        governed g(c.speed, c.command);
        g.unit.SetStates(0.0, &c.pitch);
        double dy = -9.0;
        g.unit.GetDerivatives(0.0, nullptr, &dy);
        EXPECT_EQ(dy, c.rate);
    }
}

TEST(governor, UnboundInputsKeepThePitchAtTheMinimum)
{
    governor unit;
    *qzpowertrain_Property<double>(unit, "PitchMinimum") = 0.3;
    unit.Initialise();
    EXPECT_EQ(unit.GetPitchAngle(), 0.3);
    qzpowertrain_group group;
    group.Add(unit);
    group.Step(kGovernorSubStep, 5000);
    EXPECT_EQ(unit.GetPitchAngle(), 0.3);
}

// However the sub-step falls, a limit is passed by at most one sub-step's worth of PitchSpeed.
TEST(governor, OvershootStaysWithinOneSubStep)
{
    for (const double h : {kGovernorSubStep, 0.0013, 0.01, 0.037})
    {
        SCOPED_TRACE(h);
        governed g(150.0, 100.0);
        *qzpowertrain_Property<double>(g.unit, "PitchSpeed") = 3.0;
        const int steps = static_cast<int>(std::ceil(4.0 / (3.0 * h))) + 20;
        double highest = 0.0;
        for (int i = 0; i < steps; ++i)
        {
            g.group.Step(h, 1);
            highest = std::max(highest, g.unit.GetPitchAngle());
        }
        EXPECT_GE(highest, 4.0);
        EXPECT_LE(highest, 4.0 + 3.0 * h);
        g.omega = 50.0;
        double lowest = highest;
        for (int i = 0; i < steps; ++i)
        {
            g.group.Step(h, 1);
            lowest = std::min(lowest, g.unit.GetPitchAngle());
        }
        EXPECT_LE(lowest, 1.0);
        EXPECT_GE(lowest, 1.0 - 3.0 * h);
    }
}

TEST(governor, InitialiseStartsAtTheMinimumAndStatesRoundTrip)
{
    governor unit;
    *qzpowertrain_Property<double>(unit, "PitchMinimum") = -0.5;
    const double y = 2.5;
    unit.SetStates(0.0, &y);
    unit.Initialise();
    EXPECT_EQ(unit.GetPitchAngle(), -0.5);
    double out = 0.0;
    unit.GetStates(&out);
    EXPECT_EQ(out, -0.5);
    int32_t kind = -1;
    unit.DescribeStates(&kind);
    EXPECT_EQ(kind, 0x20000);
    EXPECT_EQ(unit.GetContinuousStateCount(), 1);
    EXPECT_EQ(unit.GetDiscreteStateSize(), 0);
    // Scaling leaves it alone.
    unit.ApplyScale(4.0, 2.0);
    EXPECT_EQ(*qzpowertrain_Property<double>(unit, "PitchSpeed"), 2.0);
}

TEST(governor, RegistersItsPropertiesInOrder)
{
    const struct
    {
        const char* key;
        uint32_t flags;
    } expected[] = {{"SpeedControl", 0x4000000}, {"RotationSpeed", 0x4000000}, {"PitchSpeed", 0},
                    {"PitchMaximum", 0},         {"PitchMinimum", 0},          {"PitchAngle", 0x8000000}};

    const auto& members = governor::GetType().GetMembers();
    ASSERT_EQ(members.GetCount(), std::size(expected));
    uint64_t i = 0;
    for (const qzmemberbase* member : members)
    {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(std::string(member->GetName().GetText(), member->GetName().GetLength()), expected[i].key);
        EXPECT_EQ(member->GetFlags(), expected[i].flags);
        ++i;
    }
    EXPECT_EQ(governor::GetType().GetCategory(), 0u);
}

// A shaft driven by constant power and loaded by a rotor's drag k·pitch·ω²: the governor holds it at the command.
// Near the balance the shaft's speed error e and the pitch's offset q follow e' = −a·e − b·q, q' = ±S by the sign of
// e one sub-step late, with a = 3P/(J·c²) (the engine's P/ω and the load's k·p·ω² both lean against a speed change)
// and b = k·c²/J. The sub-step's delay makes a limit cycle of angular frequency sqrt(a/h): the pitch runs a triangle
// of amplitude π·S/(2·sqrt(a/h)), and the speed, its integral, swings by π²·b·S·h/(8·a). The test allows twice each.
TEST(governor, HoldsAShaftAtTheCommandedSpeed)
{
    const double power = 200.0; // W
    const double inertia = 0.01;
    const double speedRate = 2.0;

    const struct
    {
        double command, h;
    } cases[] = {{80.0, kGovernorSubStep}, {120.0, kGovernorSubStep}, {120.0, 4.0 * kGovernorSubStep}};

    for (const auto& k : cases)
    {
        const double command = k.command;
        const double h = k.h;
        SCOPED_TRACE(testing::Message() << command << " " << h);
        driveshaft shaft;
        constant_power_engine engine(power);
        pitch_load load;
        governor unit;
        double c = command;
        qzpowertrain_SetInput(unit, "SpeedControl", &c);
        ASSERT_TRUE(qzpowertrain_Connect(unit, "RotationSpeed", shaft, "GetRotationSpeed"));
        ASSERT_TRUE(qzpowertrain_BindInput(engine.m_RotationSpeed, shaft, "GetRotationSpeed"));
        ASSERT_TRUE(qzpowertrain_BindOutput(engine.m_AddTorque, shaft, "AddTorque"));
        ASSERT_TRUE(qzpowertrain_BindOutput(engine.m_AddInertia, shaft, "AddInertia"));
        ASSERT_TRUE(qzpowertrain_BindInput(load.m_Pitch, unit, "PitchAngle"));
        ASSERT_TRUE(qzpowertrain_BindInput(load.m_RotationSpeed, shaft, "GetRotationSpeed"));
        ASSERT_TRUE(qzpowertrain_BindOutput(load.m_AddTorque, shaft, "AddTorque"));
        unit.Initialise();
        qzpowertrain_group group;
        group.Add(shaft);
        group.Add(engine);
        group.Add(load);
        group.Add(unit);
        group.Step(h, static_cast<int32_t>(std::lround(10.5 / h))); // spun up and settled
        const double balance = power / (pitch_load::kDrag * command * command * command);
        ASSERT_GT(balance, 1.0);
        ASSERT_LT(balance, 4.0);
        const double a = 3.0 * power / (inertia * command * command);
        const double b = pitch_load::kDrag * command * command / inertia;
        const double pi = std::numbers::pi;
        const double band = pi * pi * b * speedRate * h / (8.0 * a);
        const double pitchBand = pi * speedRate / (2.0 * std::sqrt(a / h));
        double worst = 0.0;
        double pitchWorst = 0.0;
        for (int i = 0, n = static_cast<int>(std::lround(3.0 / h)); i < n; ++i)
        {
            group.Step(h, 1);
            worst = std::max(worst, std::fabs(shaft.GetRotationSpeed() - command));
            pitchWorst = std::max(pitchWorst, std::fabs(unit.GetPitchAngle() - balance));
        }
        std::printf("governor at %.0f rad/s, sub-step %.3g s: speed within %.3g rad/s (limit cycle %.3g), pitch within "
                    "%.3g (%.3g) of %.4f\n",
                    command, h, worst, band, pitchWorst, pitchBand, balance);
        EXPECT_LE(worst, 2.0 * band);
        EXPECT_LE(pitchWorst, 2.0 * pitchBand);
    }
}
