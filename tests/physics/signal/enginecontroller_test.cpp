/*
 * Checks a proportional speed governor, first as a bare formula and then inside a running loop.
 * The table test sets inputs and properties directly and reads one output; two further tests cover
 * scaling, property names and wiring from model text. The last test closes the loop: a shaft's
 * speed feeds the governor, the governor's output feeds a simple motor, and the motor's torque and
 * inertia go back to the shaft. Because that motor is linear, the settled speed has a closed form
 * to compare with.
 */
#include "core/memory/qzmemory.h"
#include "physics/power/driveshaft.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/signal/enginecontroller.h"
#include "physics/signal/signalblock_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double kControllerNaN = std::numeric_limits<double>::quiet_NaN();

// A motor whose torque follows its throttle fraction, against a friction proportional to the speed:
// T = kStall·(u + 1)/2 − kDrag·ω. It holds a speed ω with the throttle u = 2·kDrag·ω/kStall − 1.
class throttled_motor : public qzuniverse
{
public:
    static constexpr double kStall = 2.0; // N·m at full throttle
    static constexpr double kDrag = 0.01; // N·m·s/rad

    // Solves T = 0 for u, the throttle that just balances friction: at 122.5 rad/s it gives
    // 0.01·122.5 − 1 = 0.225.
    static double RequiredThrottle(double speed) { return 2.0 * kDrag * speed / kStall - 1.0; }

    void Compute(double) override
    {
        const double u = m_Throttle.Get();
        const double speed = m_RotationSpeed.Get();
        // (u + 1)·0.5 maps the throttle range −1 .. 1 onto 0 .. 1. At u = −1 the first term
        // vanishes and friction alone is left, so the motor then slows a turning shaft.
        m_AddTorque.Set(kStall * (u + 1.0) * 0.5 - kDrag * speed);
        m_AddInertia.Set(0.002);
    }

    qzgetinput<double> m_Throttle;
    qzgetinput<double> m_RotationSpeed;
    qzsetoutput<double> m_AddTorque;
    qzsetoutput<double> m_AddInertia;
};
} // namespace

TEST(enginecontroller, CorrectsTheThrottleByTheSpeedError)
{
    struct Case
    {
        const char* what;
        // A value whose flag is false is not handed to the controller, so such a row shows the
        // fallback: an unconnected input and an unconnected speed both act as 0.
        bool inputConnected, speedConnected;
        // output is input + (d·maximum − speed)·elasticity held to −1 .. 1, with d = (input + 1)/2
        // and a negative target speed raised to 0. "too slow" gives 0.5 + (75 − 60)·0.01 = 0.65.
        // For input −3 the raised target gives −3 + 50·0.1 = 2, clamped to 1; a target left at
        // −100 would end at −1 instead.
        double input, speed, maximum, elasticity, output;
    };

    // clang-format off
    const Case cases[] = {
        {"nothing connected, defaults",    false, false, 0.0,  0.0,   100.0, 0.001,  0.05},
        {"input 0, speed unconnected",     true,  false, 0.0,  0.0,   100.0, 0.001,  0.05},
        {"on target",                      true,  true,  0.0,  50.0,  100.0, 0.001,  0.0},
        {"too slow",                       true,  true,  0.5,  60.0,  100.0, 0.01,   0.65},
        {"too fast",                       true,  true,  0.5,  90.0,  100.0, 0.01,   0.35},
        {"clamped above",                  true,  true,  0.9,  0.0,   100.0, 0.01,   1.0},
        {"clamped below",                  true,  true, -0.9,  80.0,  100.0, 0.01,  -1.0},
        {"target below 0 is 0",            true,  true, -3.0,  -50.0, 100.0, 0.1,    1.0},
        {"input read in full, unclamped",  true,  true,  1.4,  100.0, 100.0, 0.01,   1.0},
        {"unconnected input aims at half", false, true,  0.0,  40.0,  100.0, 0.01,   0.1},
        {"input not a number",             true,  true,  kControllerNaN, 40.0,  100.0, 0.01,  -1.0},
        {"speed not a number",             true,  true,  0.2,  kControllerNaN,  100.0, 0.01,  -1.0},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        enginecontroller controller;
        double input = c.input;
        double speed = c.speed;
        if (c.inputConnected)
        {
            qzpowertrain_SetInput(controller, "Input", &input);
        }
        if (c.speedConnected)
        {
            qzpowertrain_SetInput(controller, "RotationSpeed", &speed);
        }
        *qzpowertrain_Property<double>(controller, "MaximumSpeed") = c.maximum;
        *qzpowertrain_Property<double>(controller, "Elasticity") = c.elasticity;
        EXPECT_NEAR(controller.GetOutput(), c.output, 1e-15);
    }
}

TEST(enginecontroller, ScalingDividesTheMaximumSpeedByTheRootOfTheLength)
{
    const struct
    {
        // The length alone moves the maximum: from the default 100, a length of 4 gives 100/√4 =
        // 50 and 0.25 gives 100/0.5 = 200. Masses of 1 and 3 at the same length have to agree.
        double length, mass, maximum;
    } cases[] = {{4.0, 1.0, 50.0}, {4.0, 3.0, 50.0}, {0.25, 1.0, 200.0}, {1.0, 2.0, 100.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.mass);
        enginecontroller controller;
        controller.ApplyScale(c.length, c.mass);
        EXPECT_DOUBLE_EQ(controller.GetMaximumSpeed(), c.maximum);
        EXPECT_DOUBLE_EQ(controller.GetElasticity(), 0.001);
    }
}

TEST(enginecontroller, RegistersItsPropertiesInOrder)
{
    const std::vector<std::string> expected = {"Input", "RotationSpeed", "Output", "MaximumSpeed", "Elasticity"};
    EXPECT_EQ(MemberNames(enginecontroller::GetType()), expected);
    EXPECT_EQ(enginecontroller::GetType().GetCategory(), 0u);
    signal_model m(Block("constant", "throttle", {"<[float64][Value][0.2]>"}) +
                   Block("constant", "speed", {"<[float64][Value][50]>"}) +
                   Block("enginecontroller", "Governor",
                         {"<[input][Input][throttle.Output]>", "<[input][RotationSpeed][speed.Output]>",
                          "<[float64][MaximumSpeed][80]>", "<[float64][Elasticity][0.02]>"}));
    // The governor is looked up by name next, which needs a loaded model, so a failed load ends
    // the test here.
    ASSERT_TRUE(m.loaded);
    // 0.2 + (0.6·80 − 50)·0.02
    EXPECT_NEAR(m.Get<enginecontroller>("Governor").GetOutput(), 0.16, 1e-15);
}

// The loop through a shaft settles where the proportional law and the motor's need meet:
// (d·MaximumSpeed − ω)·Elasticity = required throttle − input.
TEST(enginecontroller, ClosedLoopSettlesWithTheProportionalError)
{
    const struct
    {
        // Each pair settles with the throttle inside −1 .. 1, where the clamp does not act and the
        // linear solution holds. For 0.4 and 0.01 the target is 0.7·150 = 105 rad/s, yet the shaft
        // settles at 2.45/0.02 = 122.5.
        double input, elasticity;
    } cases[] = {{0.4, 0.01}, {0.4, 0.05}, {-0.2, 0.02}, {0.8, 0.002}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.input << " " << c.elasticity);
        driveshaft shaft;
        throttled_motor motor;
        enginecontroller controller;
        double input = c.input;
        qzpowertrain_SetInput(controller, "Input", &input);
        ASSERT_TRUE(qzpowertrain_Connect(controller, "RotationSpeed", shaft, "GetRotationSpeed"));
        ASSERT_TRUE(qzpowertrain_BindInput(motor.m_Throttle, controller, "Output"));
        ASSERT_TRUE(qzpowertrain_BindInput(motor.m_RotationSpeed, shaft, "GetRotationSpeed"));
        ASSERT_TRUE(qzpowertrain_BindOutput(motor.m_AddTorque, shaft, "AddTorque"));
        ASSERT_TRUE(qzpowertrain_BindOutput(motor.m_AddInertia, shaft, "AddInertia"));
        *qzpowertrain_Property<double>(controller, "MaximumSpeed") = 150.0;
        *qzpowertrain_Property<double>(controller, "Elasticity") = c.elasticity;
        qzpowertrain_group group;
        group.Add(shaft);
        group.Add(motor);
        group.Add(controller);
        group.Step(0.000175, 60000); // 10.5 s, many time constants
        const double omega = shaft.GetRotationSpeed();
        const double d = (c.input + 1.0) * 0.5;
        // Closed form of the linear loop: u = input + (d·M − ω)·E and u = 2·kDrag·ω/kStall − 1.
        const double slope = 2.0 * throttled_motor::kDrag / throttled_motor::kStall;
        const double predicted = (c.input + 1.0 + d * 150.0 * c.elasticity) / (slope + c.elasticity);
        EXPECT_NEAR(omega, predicted, 1e-6 * predicted);
        // The settled error is not zero, since a proportional law needs one to shift the throttle
        // away from its input. In the first case (105 − 122.5)·0.01 = −0.175, which is 0.225 −
        // 0.4.
        EXPECT_NEAR((d * 150.0 - omega) * c.elasticity, throttled_motor::RequiredThrottle(omega) - c.input, 1e-8);
        EXPECT_NEAR(controller.GetOutput(), throttled_motor::RequiredThrottle(omega), 1e-8);
    }
}
