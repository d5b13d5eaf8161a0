#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmodel_run_testing.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/signal/gyrolinear.h"
#include "physics/signal/signalblock_testing.h"
#include "physics/signal/telemetry.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double kGyroNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kGyroYawInertia = 0.05; // kg·m², the test body's about z

// A body, an optional telemetry hub and a gyro read from definition text; the gyro's inputs bound to the fixture's
// values. The body moves only when stepped (Run) or set by hand (Spin).
struct gyro_bench
{
    explicit gyro_bench(bool withBody = true, bool withTelemetry = false, const std::string& extra = "")
        : run(Definition(withBody, withTelemetry, extra))
    {
        gyro = run.Find<gyrolinear>("G");
        body = run.Find<rigidbody>("B");
        hub = run.Find<telemetry>("T");
        if (gyro != nullptr)
        {
            gyro->SetTelemetry(hub);
            qzpowertrain_SetInput(*gyro, "Input", &input);
        }
    }

    static std::string Definition(bool withBody, bool withTelemetry, const std::string& extra)
    {
        std::string text = "<[file][][]\n<[section][dynamics][]\n";
        text += "<[rigidbody][][rigidbody]\n<[string8][Name][B]>\n<[float64][Mass][1]>\n"
                "<[matrix3_float64][Inertia][0.02 0 0 0 0.03 0 0 0 0.05]>\n>\n";
        if (withTelemetry)
        {
            text += "<[telemetry][][telemetry]\n<[string8][Name][T]>\n<[string8][Body][B]>\n>\n";
        }
        text += "<[gyrolinear][][gyrolinear]\n<[string8][Name][G]>\n";
        text += withBody ? "<[string8][Body][B]>\n" : "";
        return text + extra + ">\n>\n>\n";
    }

    // Level, at rest but for a world angular velocity.
    void Spin(const qzvector3d& omega, const qzmatrix3d& axes = qzmatrix3d{{1, 0, 0, 0, 1, 0, 0, 0, 1}})
    {
        body->SetMotion({0.0, 0.0, 10.0}, {}, qzquaterniond::FromMatrix3d(axes), omega);
    }

    void SetAngle(double theta) { gyro->SetStates(0.0, &theta); }

    double Rate(double t = 0.0)
    {
        gyro->Compute(t);
        double dy = -99.0;
        gyro->GetDerivatives(t, nullptr, &dy);
        return dy;
    }

    double& Property(const char* key) { return *qzpowertrain_Property<double>(*gyro, key); }

    qzmodel_testrun run;
    gyrolinear* gyro = nullptr;
    rigidbody* body = nullptr;
    telemetry* hub = nullptr;
    double input = 0.0;
};

// Turns the body about its z by −k × the gyro's output, plus a disturbance torque while it is switched on.
class yaw_actuator : public qzuniverse
{
public:
    void Compute(double) override
    {
        const double torque = -m_Authority * m_Gyro->GetOutput() + m_Disturbance;
        m_Body->AddTorque(qzbodymath_Scale(m_Body->GetAxisZ(), torque));
    }

    rigidbody* m_Body = nullptr;
    gyrolinear* m_Gyro = nullptr;
    // N·m per unit of output: with the default gains and the test body's yaw inertia the loop is critically damped,
    // J·s² + k·GainOmega·s + k·GainAngle with a double root at −1/s.
    double m_Authority = 0.05;
    double m_Disturbance = 0.0;
};

double Heading(const rigidbody& body)
{
    return std::atan2(body.GetAxisX().y, body.GetAxisX().x);
}

// The gyro's body and the actuator stepped together at the physics sub-step.
struct yaw_loop
{
    explicit yaw_loop(gyro_bench& bench)
        : b(bench)
    {
        actuator.m_Body = b.body;
        actuator.m_Gyro = b.gyro;
        stepper.Add(b.body);
        stepper.Add(b.gyro);
        stepper.Add(&actuator);
        stepper.Prepare();
    }

    void Run(double seconds)
    {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.0007)); i < n; ++i)
        {
            stepper.Step(0.000175, 4);
        }
    }

    gyro_bench& b;
    yaw_actuator actuator;
    body_stepper stepper;
};
} // namespace

TEST(gyrolinear, TypeRecordMembersAndState)
{
    const std::vector<std::string> expected = {
        "Z0",        "Kd",        "Body",   "Input",         "Output", "PirouetteSpeed",
        "GainAngle", "GainOmega", "Offset", "InputShutdown", "Sensor"};
    EXPECT_EQ(MemberNames(gyrolinear::GetType()), expected);
    EXPECT_EQ(gyrolinear::GetType().GetCategory(), 32u);
    gyrolinear gyro;
    int32_t kind = -1;
    gyro.DescribeStates(&kind);
    EXPECT_EQ(kind, 0x20000);
    EXPECT_EQ(gyro.GetContinuousStateCount(), 1);
    EXPECT_EQ(gyro.GetDiscreteStateSize(), 0);
    const double wild[] = {0.7, -3.0, 0.25, kGyroNaN};
    const double bounded[] = {0.5, -0.5, 0.25, -0.5};
    for (int i = 0; i < 4; ++i)
    {
        gyro.SetStates(0.0, &wild[i]);
        EXPECT_EQ(gyro.GetHeldAngle(), bounded[i]);
    }
}

TEST(gyrolinear, AtRestWithoutInputTheOutputIsTheHeldAngleAndOffset)
{
    struct Case
    {
        double theta, gainAngle, offset, output;
    };

    const Case cases[] = {{0.0, 1.0, 0.1, 0.1}, {0.3, 1.0, 0.1, 0.4},   {-0.4, 2.0, 0.0, -0.8},
                          {0.4, 4.0, 0.1, 1.0}, {-0.5, 3.0, 0.1, -1.0}, {0.2, 1.0, -0.3, -0.1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.theta << " " << c.gainAngle << " " << c.offset);
        gyro_bench b(true, true);
        ASSERT_NE(b.gyro, nullptr);
        b.Property("Sensor") = 0.0;
        b.Property("GainAngle") = c.gainAngle;
        b.Property("Offset") = c.offset;
        b.Spin({});
        b.SetAngle(c.theta);
        EXPECT_EQ(b.Rate(3.7), 0.0);
        EXPECT_EQ(b.gyro->GetNoise(), 0.0);
        EXPECT_NEAR(b.gyro->GetOutput(), c.output, 1e-15);
    }
}

TEST(gyrolinear, ShutdownBelowMinusPointNine)
{
    const struct
    {
        bool connected;
        double value, output;
    } cases[] = {{true, -0.9, 0.3}, {true, -0.91, -1.0}, {true, -1.0, -1.0}, {true, 0.5, 0.3}, {false, 0.0, 0.3}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        gyro_bench b;
        b.Property("Sensor") = 0.0;
        b.Spin({});
        b.SetAngle(0.2);
        double shutdown = c.value;
        if (c.connected)
        {
            qzpowertrain_SetInput(*b.gyro, "InputShutdown", &shutdown);
        }
        EXPECT_NEAR(b.gyro->GetOutput(), c.output, 1e-15);
    }
}

// The held angle integrates the yaw rate plus the commanded rate beyond the stick's dead band; the output takes the
// raw input through the rate term.
TEST(gyrolinear, DeadBandActsOnTheHeldAngleOnly)
{
    struct Case
    {
        double input, yawRate, rate, output;
    };

    // Defaults: PirouetteSpeed 10, GainOmega 2, GainAngle 1, Offset 0.1; θ = 0.
    const Case cases[] = {
        {0.01, 0.0, 0.0, 0.3}, {-0.02, 0.0, 0.0, -0.3}, {0.03, 0.0, 0.1, 0.7},      {-0.05, 0.0, -0.3, -0.9},
        {0.0, 0.2, 0.2, 0.5},  {0.01, -0.1, -0.1, 0.1}, {kGyroNaN, 0.0, 0.0, -1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.input << " " << c.yawRate);
        gyro_bench b;
        b.Property("Sensor") = 0.0;
        b.input = c.input;
        b.Spin({0.0, 0.0, c.yawRate});
        EXPECT_NEAR(b.Rate(), c.rate, 1e-15);
        EXPECT_NEAR(b.gyro->GetOutput(), c.output, 1e-15);
    }
    // The sensing axis is the body's z, wherever it points.
    gyro_bench tilted;
    tilted.Property("Sensor") = 0.0;
    const qzmatrix3d onItsSide{{1, 0, 0, 0, 0, 1, 0, -1, 0}}; // z along world −y
    tilted.Spin({0.0, -0.3, 0.0}, onItsSide);
    EXPECT_NEAR(tilted.Rate(), 0.3, 1e-15);
}

TEST(gyrolinear, StoredZ0AndKdChangeNothing)
{
    gyro_bench plain;
    gyro_bench keyed(true, false, "<[vector3_float64][Z0][1 0 0]>\n<[float64][Kd][5]>\n");
    ASSERT_NE(keyed.gyro, nullptr);
    EXPECT_EQ(*qzpowertrain_Property<double>(*keyed.gyro, "Kd"), 5.0);
    for (gyro_bench* b : {&plain, &keyed})
    {
        b->input = 0.3;
        b->Spin({0.4, -0.2, 0.7});
        b->SetAngle(0.1);
    }
    EXPECT_EQ(plain.Rate(1.25), keyed.Rate(1.25));
    EXPECT_EQ(plain.gyro->GetOutput(), keyed.gyro->GetOutput());
}

// n = 0.0555·s·N(9.191·s·t) from the model's table; any finite argument stays in the table, a wild one gives 0.
TEST(gyrolinear, RateNoiseComesFromTheTelemetryTable)
{
    gyro_bench b(true, true);
    ASSERT_NE(b.hub, nullptr);

    struct Case
    {
        double sensor, t;
    };

    const Case cases[] = {{1.0, 0.0}, {1.0, 0.37}, {2.5, 11.2}, {0.5, 1e6}, {1.0, 1e300}};
    double largest = 0.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sensor << " " << c.t);
        b.Property("Sensor") = c.sensor;
        b.gyro->Compute(c.t);
        EXPECT_DOUBLE_EQ(b.gyro->GetNoise(), 0.0555 * c.sensor * b.hub->GetNoise(9.191 * c.sensor * c.t));
        EXPECT_LE(std::fabs(b.gyro->GetNoise()), 0.0555 * c.sensor);
        largest = std::max(largest, std::fabs(b.gyro->GetNoise()));
    }
    EXPECT_GT(largest, 0.0);
    // A time that is not a number gives a zero lookup; the output stays inside its range.
    b.Property("Sensor") = 1.0;
    b.gyro->Compute(kGyroNaN);
    EXPECT_EQ(b.gyro->GetNoise(), 0.0);
    b.Property("Sensor") = kGyroNaN;
    b.gyro->Compute(1.0);
    EXPECT_GE(b.gyro->GetOutput(), -1.0);
    EXPECT_LE(b.gyro->GetOutput(), 1.0);
    // Without a telemetry hub there is no table: no noise.
    gyro_bench bare;
    bare.gyro->Compute(0.37);
    EXPECT_EQ(bare.gyro->GetNoise(), 0.0);
}

TEST(gyrolinear, WithoutBodyItWarnsOnceAndSensesNoRotation)
{
    qztest_logcapture log;
    gyro_bench b(false, false, "<[string8][Body][Nobody]>\n");
    ASSERT_NE(b.gyro, nullptr);
    EXPECT_EQ(log.Count("WARNING: gyrolinear 'G' has no Body; "), 1) << log.GetText();
    EXPECT_EQ(log.Count("has no Body"), 1) << log.GetText();
    b.Property("Sensor") = 0.0;
    b.input = 0.05;
    b.SetAngle(0.2);
    EXPECT_NEAR(b.Rate(), 0.3, 1e-15);
    EXPECT_NEAR(b.gyro->GetOutput(), 2.0 * 0.5 + 0.2 + 0.1 > 1.0 ? 1.0 : 0.0, 1e-15);
    b.input = 0.01;
    EXPECT_NEAR(b.gyro->GetOutput(), 2.0 * 0.1 + 0.2 + 0.1, 1e-15);
}

// On a body turned by −k × the output, a yaw impulse is rejected and the heading comes back to where it was held;
// without the angle term the same impulse leaves the heading turned away.
TEST(gyrolinear, HoldsTheHeadingAgainstAYawImpulse)
{
    for (const double gainAngle : {1.0, 0.0})
    {
        SCOPED_TRACE(gainAngle);
        gyro_bench b;
        b.Property("GainAngle") = gainAngle;
        if (gainAngle == 0.0)
        {
            b.Property("Offset") = 0.0; // a rate damper alone would turn on for ever against its offset
        }
        b.Spin({});
        yaw_loop loop(b);
        loop.Run(10.0); // the offset's turn settles first
        const double held = Heading(*b.body);
        ASSERT_LT(std::fabs(b.body->GetAngularVelocity().z), 1e-3);
        loop.actuator.m_Disturbance = 0.1; // N·m for 0.2 s: 0.4 rad/s of yaw rate
        loop.Run(0.2);
        loop.actuator.m_Disturbance = 0.0;
        double peak = 0.0;
        for (int i = 0; i < 100; ++i)
        {
            loop.Run(0.1);
            peak = std::max(peak, std::fabs(Heading(*b.body) - held));
        }
        const double left = std::fabs(Heading(*b.body) - held);
        std::printf("gyrolinear, angle gain %.0f: turned up to %.3f rad by the impulse, %.4f rad off after 10 s\n",
                    gainAngle, peak, left);
        EXPECT_GT(peak, 0.1);
        if (gainAngle > 0.0)
        {
            EXPECT_LT(left, 0.05);
        }
        else
        {
            EXPECT_GT(left, 0.15); // the rate damper's 0.2 rad
        }
    }
}

// With no offset, a constant pirouette command u turns the body at −PirouetteSpeed·(u − 0.02) and the held angle
// settles where the output is 0: θ = −GainOmega·PirouetteSpeed·0.02/GainAngle.
TEST(gyrolinear, PirouetteCommandSetsTheYawRate)
{
    for (const double u : {0.1, -0.06})
    {
        SCOPED_TRACE(u);
        gyro_bench b;
        b.Property("Offset") = 0.0;
        b.Property("Sensor") = 0.0;
        b.Spin({});
        b.input = u;
        yaw_loop loop(b);
        loop.Run(10.0);
        const double band = u > 0.0 ? 0.02 : -0.02;
        EXPECT_NEAR(b.gyro->GetYawRate(), -10.0 * (u - band), 1e-3);
        EXPECT_NEAR(b.gyro->GetHeldAngle(), -2.0 * 10.0 * band / 1.0, 1e-3);
    }
}
