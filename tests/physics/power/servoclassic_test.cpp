/*
 * Tests a servo whose single state, its position, chases a target computed from its input at a
 * rate that saturates for large errors. Most tests step it through Rig and compare the error with
 * the rate law, at the sub-steps of two physics groups. The sub-step matters because explicit
 * Euler settles smoothly, rings or never settles depending on Speed times step length. The
 * remaining tests cover the property, message and creation interfaces.
 */
#include "core/memory/qzmemory.h"
#include "physics/model/qzmessagepump.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/power/servoclassic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// At the default Speed of 50, the small-error step fraction 100·S·h is 0.875 here and 1.75 with
// the group 1 sub-step, which is why the same servo settles smoothly in one and rings in the
// other.
constexpr double kGroup0SubStep = 0.000175; // s
constexpr double kGroup1SubStep = 0.00035;  // s

// A servo fed from a test-owned command, stepped alone in its group.
struct Rig
{
    // The input and the group keep the addresses of command and servo, so a Rig must not be copied
    // or moved. A later change of command takes effect without binding again.
    explicit Rig(double speed)
    {
        *qzpowertrain_Property<double>(servo, "Speed") = speed;
        qzpowertrain_SetInput(servo, "Input", &command);
        group.Add(servo);
    }

    double command = 0.0;
    servoclassic servo;
    qzpowertrain_group group;
};
} // namespace

TEST(servoclassic, DefaultsSettleOnTheInput)
{
    Rig rig(50.0);
    rig.command = 0.5;
    rig.group.Step(kGroup0SubStep, 2000);
    EXPECT_NEAR(rig.servo.GetPosition(), 0.5, 1e-9);
}

TEST(servoclassic, RateLaw)
{
    struct Case
    {
        double speed, error, rate;
    };

    // The values follow 100·S·e / (1 + 99·|e|). For S = 1 and e = 0.01 this is 1 / 1.99 = 0.5025;
    // at |e| = 1 it is exactly S, and for huge errors it levels off at 100·S/99.
    const Case cases[] = {{50.0, 1.0, 50.0},       {50.0, -1.0, -50.0}, {7.0, 1.0, 7.0},
                          {50.0, 0.0, 0.0},        {0.0, 0.8, 0.0},     {1.0, 0.01, 0.5025125628140703},
                          {2.0, 1e9, 200.0 / 99.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        EXPECT_NEAR(servoclassic::GetRate(c.speed, c.error), c.rate, 1e-9 * (1.0 + std::fabs(c.rate)));
    }
    Rig rig(50.0);
    rig.command = 1.0;
    double dy = 0.0;
    // No state array is passed, so the rate comes from the servo's own position, still 0, and the
    // bound command.
    rig.servo.GetDerivatives(0.0, nullptr, &dy);
    EXPECT_EQ(dy, 50.0); // at an error of exactly 1 the rate is Speed
}

TEST(servoclassic, ZeroSpeedNeverMoves)
{
    Rig rig(0.0);
    rig.command = 1.0;
    rig.group.Step(kGroup0SubStep, 1000);
    EXPECT_EQ(rig.servo.GetPosition(), 0.0);
}

TEST(servoclassic, SmallStepsFollowAFirstOrderLag)
{
    Rig rig(1.0);
    const double step = 1e-5; // small against 1/99, where the rate law is linear
    const double tau = 1.0 / (100.0 * 1.0);
    rig.command = step;
    const double checkpoints[] = {0.5, 1.0, 2.0, 3.0, 5.0};
    int32_t done = 0;
    for (const double fraction : checkpoints)
    {
        SCOPED_TRACE(fraction);
        // Step counts are rounded (0.5·tau is 28.57 sub-steps, so 29), and only the difference to
        // the last checkpoint is run. The expected value uses the rounded count, so rounding adds
        // no error.
        const int32_t target = static_cast<int32_t>(std::lround(fraction * tau / kGroup0SubStep));
        rig.group.Step(kGroup0SubStep, target - done);
        done = target;
        const double expected = step * (1.0 - std::exp(-done * kGroup0SubStep / tau));
        EXPECT_NEAR(rig.servo.GetPosition(), expected, 0.01 * step);
    }
}

// A sub-step removes 0.875 / (1 + 99·|e|) of the error, which stays below 1, so the position
// approaches the target from one side. At e = 1 that is only 0.00875, hence the many steps.
TEST(servoclassic, DefaultSpeedSettlesWithoutOvershootAtTheGroupZeroSubStep)
{
    const double steps[] = {0.001, 0.1, 1.0, -0.6};
    for (const double target : steps)
    {
        SCOPED_TRACE(target);
        Rig rig(50.0);
        rig.command = target;
        double previousError = target;
        for (int i = 0; i < 400; ++i)
        {
            rig.group.Step(kGroup0SubStep, 1);
            const double error = target - rig.servo.GetPosition();
            ASSERT_GE(error * target, 0.0); // never past the target
            ASSERT_LE(std::fabs(error), std::fabs(previousError));
            previousError = error;
        }
        EXPECT_NEAR(rig.servo.GetPosition(), target, 1e-9);
    }
}

// With a fraction near 1.75 for small errors, a sub-step multiplies the error by about -0.75: it
// changes sign but shrinks.
TEST(servoclassic, DefaultSpeedRingsButSettlesAtTheGroupOneSubStep)
{
    Rig rig(50.0);
    const double target = 0.001;
    rig.command = target;
    int signChanges = 0;
    double previousError = target;
    for (int i = 0; i < 200; ++i)
    {
        rig.group.Step(kGroup1SubStep, 1);
        const double error = target - rig.servo.GetPosition();
        if (error * previousError < 0.0)
        {
            ++signChanges;
        }
        // The slack of 1e-18 lets the error stand still once it has reached the rounding of the
        // position.
        EXPECT_LT(std::fabs(error), std::fabs(previousError) + 1e-18);
        previousError = error;
    }
    EXPECT_GT(signChanges, 10);
    EXPECT_NEAR(rig.servo.GetPosition(), target, 1e-12);
}

TEST(servoclassic, SpeedsAboveTheStabilityLimitNeverSettleAtTheGroupOneSubStep)
{
    // Explicit Euler on the small-error lag: stable while 100·S·h < 2, S < 57.14 at 0.35 ms.
    struct Case
    {
        double speed;
        bool settles;
    };

    // At 57 the error factor is 1 - 1.995 = -0.995, which still dies out over 4000 steps. At 58 it
    // is -1.03, so the error grows until the divisor of the rate law holds it at a lasting
    // oscillation.
    const Case cases[] = {{50.0, true}, {57.0, true}, {58.0, false}, {80.0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        Rig rig(c.speed);
        const double target = 1e-6;
        rig.command = target;
        rig.group.Step(kGroup1SubStep, 4000);
        const double error = std::fabs(target - rig.servo.GetPosition());
        EXPECT_EQ(error < 1e-9, c.settles);
    }
}

TEST(servoclassic, TargetIsTheCubicOfTheInput)
{
    Rig rig(50.0);
    *qzpowertrain_Property<double>(rig.servo, "P0") = 0.1;
    *qzpowertrain_Property<double>(rig.servo, "P2") = 0.5;
    *qzpowertrain_Property<double>(rig.servo, "P3") = 2.0;
    rig.command = 0.5;
    // P1 keeps its default of 1: 0.1 + 0.5 + 0.5·0.25 + 2·0.125 = 0.975.
    EXPECT_DOUBLE_EQ(rig.servo.GetTarget(), 0.975);
    servoclassic unconnected;
    *qzpowertrain_Property<double>(unconnected, "P0") = -0.25;
    // Without a bound input only P0 remains.
    EXPECT_EQ(unconnected.GetTarget(), -0.25);
}

TEST(servoclassic, PositionPropertyIsTheStateAndTheOutput)
{
    servoclassic servo;
    *qzpowertrain_Property<double>(servo, "Position") = 0.3;
    double y = 0.0;
    servo.GetStates(&y);
    EXPECT_EQ(y, 0.3);
    // Writing the state must show at Output, since both are the same value as the Position
    // property.
    y = -0.7;
    servo.SetStates(0.0, &y);
    qzgetinput<double> reader;
    ASSERT_TRUE(qzpowertrain_BindInput(reader, servo, "Output"));
    EXPECT_EQ(reader.Get(), -0.7);
    int32_t kind = -1;
    servo.DescribeStates(&kind);
    EXPECT_EQ(kind, 0x20000);
}

TEST(servoclassic, WritesItsOutputAndAFullPumpDropsIt)
{
    servoclassic servo;
    servo.SetName("Aileron");
    qzpowertrain_testnames names;
    servo.RegisterMessageNames(names);
    ASSERT_EQ(names.m_Names.size(), 1u);
    EXPECT_TRUE(names.m_Names[0] == qzstring("Aileron.Output"));
    const double y = 0.25;
    servo.SetStates(0.0, &y);
    qzmessagepump pump;
    servo.WriteMessages(pump);
    int records = 0;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record)
        {
            EXPECT_EQ(record.GetID(), (1u << 16) | 1024u);
            EXPECT_TRUE(record.IsInterpolated());
            EXPECT_EQ(record.GetType(), 2u);
            double value = 0.0;
            std::memcpy(&value, pump.GetData() + record.GetPayloadOffset(), sizeof(value));
            EXPECT_EQ(value, 0.25);
            ++records;
        });
    EXPECT_EQ(records, 1);
    // Eight bytes cannot hold the record, and the length of 0 shows that no partial record is left
    // behind.
    qzmessagepump full(8);
    servo.WriteMessages(full);
    EXPECT_EQ(full.GetLength(), 0u);
}

TEST(servoclassic, IsCreatedByNameWithItsCategory)
{
    const char* name = "servoclassic";
    qztyped_pointer made = qzuniverse::GetType().CreateByName(name, std::strlen(name));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(made.type->GetCategory(), 10u);
    auto* servo = static_cast<servoclassic*>(made.object);
    EXPECT_EQ(servo->GetContinuousStateCount(), 1);
    EXPECT_EQ(*qzpowertrain_Property<double>(*servo, "Speed"), 50.0);
    EXPECT_EQ(*qzpowertrain_Property<double>(*servo, "P1"), 1.0);
    // The test owns the object made by name and has to destroy it.
    qzmemory_Destroy(servo);
}
