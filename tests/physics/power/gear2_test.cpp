/*
 * Checks an elastic coupling that adds T = D(ω1 − ω0) + K·θ + I·ι to one shaft and −T to the
 * other, where θ integrates the speed difference and ι integrates θ. The fixture joins two shafts
 * with flywheels through the coupling. Some tests set the states and run the coupling's Compute
 * alone; another steps the whole group and compares the swing with the two-inertia formula.
 * Scaling and creation by name are checked on a coupling without shafts.
 */
#include "core/memory/qzmemory.h"
#include "physics/power/driveshaft.h"
#include "physics/power/gear2.h"
#include "physics/power/qzpowertrain_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace
{
constexpr double kGear2SubStep = 0.000175; // s

// Two driveshafts, each carrying a flywheel, joined by the elastic coupling.
struct Coupled
{
    Coupled(double inertia0, double inertia1)
        : wheel0(0.0, inertia0)
        , wheel1(0.0, inertia1)
    {
        // A flywheel acts only when the group steps. Tests that call just the coupling's Compute
        // therefore find the coupling's share alone in the shaft sums.
        EXPECT_TRUE(qzpowertrain_BindOutput(wheel0.m_AddInertia, shaft0, "AddInertia"));
        EXPECT_TRUE(qzpowertrain_BindOutput(wheel1.m_AddInertia, shaft1, "AddInertia"));
        EXPECT_TRUE(qzpowertrain_Connect(coupling, "RotationSpeed0", shaft0, "GetRotationSpeed"));
        EXPECT_TRUE(qzpowertrain_Connect(coupling, "RotationSpeed1", shaft1, "GetRotationSpeed"));
        EXPECT_TRUE(qzpowertrain_Connect(coupling, "AddTorque0", shaft0, "AddTorque"));
        EXPECT_TRUE(qzpowertrain_Connect(coupling, "AddTorque1", shaft1, "AddTorque"));
        group.Add(shaft0);
        group.Add(wheel0);
        group.Add(coupling);
        group.Add(shaft1);
        group.Add(wheel1);
    }

    void SetAll(double speed0, double speed1, double twist, double integral)
    {
        // Sets both shafts and the coupling, because its torque depends on the two linked speeds
        // as well as on its own twist and integral.
        const double y0[2] = {0.0, speed0};
        shaft0.SetStates(0.0, y0);
        const double y1[2] = {0.0, speed1};
        shaft1.SetStates(0.0, y1);
        const double y[2] = {twist, integral};
        coupling.SetStates(0.0, y);
    }

    driveshaft shaft0;
    qzpowertrain_testengine wheel0;
    gear2 coupling;
    driveshaft shaft1;
    qzpowertrain_testengine wheel1;
    qzpowertrain_group group;
};
} // namespace

TEST(gear2, EqualSpeedsWithoutTwistTransmitNothing)
{
    Coupled pair(0.01, 0.01);
    pair.SetAll(5.0, 5.0, 0.0, 0.0);
    pair.coupling.Compute(0.0);
    EXPECT_EQ(pair.shaft0.GetTorqueSum(), 0.0);
    EXPECT_EQ(pair.shaft1.GetTorqueSum(), 0.0);
}

TEST(gear2, TorquesAreAlwaysOpposite)
{
    struct Case
    {
        double speed0, speed1, twist, integral, torque0;
    };

    // K 1, D 0.05, I 2 (set below): T = 0.05 (ω1 − ω0) + θ + 2 ι.
    const Case cases[] = {{0.0, 10.0, 0.0, 0.0, 0.5},
                          {10.0, 0.0, 0.3, 0.0, -0.2},
                          {3.0, 3.0, -0.1, 0.25, 0.4},
                          {-7.0, 2.0, 1.0, -1.0, -0.55}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.torque0);
        Coupled pair(0.01, 0.01);
        *qzpowertrain_Property<double>(pair.coupling, "I") = 2.0;
        pair.SetAll(c.speed0, c.speed1, c.twist, c.integral);
        // The last row, for example, gives 0.05·9 + 1 + 2·(−1) = −0.55.
        pair.coupling.Compute(0.0);
        EXPECT_NEAR(pair.shaft0.GetTorqueSum(), c.torque0, 1e-12);
        // Compared exactly: any difference between the two torques would give the pair a net push
        // and spoil its angular momentum.
        EXPECT_EQ(pair.shaft1.GetTorqueSum(), -pair.shaft0.GetTorqueSum());
        EXPECT_EQ(pair.shaft0.GetInertiaSum(), 0.0); // the coupling adds no inertia
        double dy[2] = {};
        // The state pointer may be null, since the derivatives come from the linked speeds and the
        // twist the coupling already holds.
        pair.coupling.GetDerivatives(0.0, nullptr, dy);
        EXPECT_EQ(dy[0], c.speed1 - c.speed0);
        EXPECT_EQ(dy[1], c.twist);
    }
}

TEST(gear2, TwistedShaftsOscillateAtTheTwoInertiaFrequency)
{
    const double inertia0 = 0.001;
    const double inertia1 = 0.004;
    const double stiffness = 1.0;
    Coupled pair(inertia0, inertia1);
    *qzpowertrain_Property<double>(pair.coupling, "D") = 0.0;
    pair.SetAll(0.0, 0.0, 0.1, 0.0);
    const double expected = std::sqrt(stiffness * (1.0 / inertia0 + 1.0 / inertia1)); // rad/s

    // Downward zero crossings of the twist, interpolated within the sub-step.
    std::vector<double> crossings;
    double previous = pair.coupling.GetTwist();
    // The fourth crossing is due near 0.58 s; the 2 s limit ends the loop if the pair does not
    // swing.
    while (crossings.size() < 4 && pair.group.GetTime() < 2.0)
    {
        pair.group.Step(kGear2SubStep, 1);
        const double twist = pair.coupling.GetTwist();
        // Strict on one side only, so a twist that lands exactly on 0 is counted once.
        if (previous > 0.0 && twist <= 0.0)
        {
            // Steps back from the end of the sub-step by the share spent below zero: from 0.001 to
            // −0.003 that share is 0.75.
            crossings.push_back(pair.group.GetTime() - kGear2SubStep * twist / (twist - previous));
        }
        previous = twist;
    }
    ASSERT_EQ(crossings.size(), 4u);
    // Four crossings enclose three periods; averaging over them reduces the interpolation error.
    const double period = (crossings[3] - crossings[0]) / 3.0;
    EXPECT_NEAR(2.0 * std::numbers::pi / period, expected, 0.002 * expected);
    // No net torque acts on the pair, so its angular momentum stays 0.
    EXPECT_NEAR(inertia0 * pair.shaft0.GetRotationSpeed() + inertia1 * pair.shaft1.GetRotationSpeed(), 0.0, 1e-12);
}

TEST(gear2, ScalesStiffnessDampingAndIntegralGain)
{
    gear2 coupling;
    *qzpowertrain_Property<double>(coupling, "I") = 1.0;
    coupling.ApplyScale(4.0, 3.0);
    EXPECT_DOUBLE_EQ(*qzpowertrain_Property<double>(coupling, "K"), 256.0 * 3.0);
    EXPECT_DOUBLE_EQ(*qzpowertrain_Property<double>(coupling, "D"), 0.05 * 512.0 * 3.0);
    EXPECT_DOUBLE_EQ(*qzpowertrain_Property<double>(coupling, "I"), 128.0 * 3.0);
}

TEST(gear2, IsCreatedByNameWithItsCategoryAndDefaults)
{
    const char* name = "gear2";
    qztyped_pointer made = qzuniverse::GetType().CreateByName(name, std::strlen(name));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(made.type->GetCategory(), 32u);
    auto* coupling = static_cast<gear2*>(made.object);
    EXPECT_EQ(*qzpowertrain_Property<double>(*coupling, "K"), 1.0);
    EXPECT_EQ(*qzpowertrain_Property<double>(*coupling, "D"), 0.05);
    EXPECT_EQ(*qzpowertrain_Property<double>(*coupling, "I"), 0.0);
    // Preset to −1 so that both entries must be written by DescribeStates.
    int32_t kinds[2] = {-1, -1};
    coupling->DescribeStates(kinds);
    EXPECT_EQ(kinds[0], 0x20000);
    EXPECT_EQ(kinds[1], 0x20000);
    coupling->Compute(0.0); // unbound: reads 0, pushes nowhere
    EXPECT_EQ(coupling->GetTorque(), 0.0);
    // The object came from the type's factory, so it goes back through qzmemory_Destroy and not
    // delete.
    qzmemory_Destroy(coupling);
}
