#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_u8.h"
#include "physics/model/qzmessagepump.h"
#include "physics/power/driveshaft.h"
#include "physics/power/qzpowertrain_testing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr double kShaftSubStep = 0.000175; // s, the group-0 sub-step

// Couples an engine to the shaft through the shaft's published members, as the loader links them.
void Couple(qzpowertrain_testengine& engine, driveshaft& shaft)
{
    ASSERT_TRUE(qzpowertrain_BindInput(engine.m_RotationSpeed, shaft, "GetRotationSpeed"));
    ASSERT_TRUE(qzpowertrain_BindOutput(engine.m_AddTorque, shaft, "AddTorque"));
    ASSERT_TRUE(qzpowertrain_BindOutput(engine.m_AddInertia, shaft, "AddInertia"));
}

double ReadPumpDouble(const qzmessagepump& pump, uint64_t offset)
{
    double value = 0.0;
    std::memcpy(&value, pump.GetData() + offset, sizeof(value));
    return value;
}
} // namespace

TEST(driveshaft, SpinsUpAsTorqueOverInertiaAfterAnySubStepCount)
{
    // Binary fractions throughout, so every sub-step adds exactly (T/J)·h = 1/16 rad/s.
    const double h = 1.0 / 4096.0;
    const int32_t counts[] = {1, 7, 1000};
    for (const int32_t count : counts)
    {
        SCOPED_TRACE(count);
        driveshaft shaft;
        const double start[2] = {0.0, 3.0};
        shaft.SetStates(0.0, start);
        qzpowertrain_testengine engine(0.5, 1.0 / 512.0);
        Couple(engine, shaft);
        qzpowertrain_group group;
        group.Add(shaft);
        group.Add(engine);
        group.Step(h, count);
        EXPECT_EQ(shaft.GetRotationSpeed(), 3.0 + 256.0 * h * count);
        EXPECT_EQ(engine.m_SeenSpeed, 3.0 + 256.0 * h * (count - 1)); // the speed of the last SetStates
    }
}

TEST(driveshaft, AngleFollowsTheNewSpeedOfEachSubStep)
{
    driveshaft shaft;
    qzpowertrain_testengine engine(1.0, 1.0);
    Couple(engine, shaft);
    qzpowertrain_group group;
    group.Add(shaft);
    group.Add(engine);
    const int32_t n = 40;
    group.Step(0.01, n);
    // Semi-implicit: the angle moves with the speed just advanced, so θ_n = a·h²·n(n+1)/2.
    EXPECT_NEAR(shaft.GetRotationAngle(), 1.0 * 0.01 * 0.01 * n * (n + 1) / 2.0, 1e-12);
}

TEST(driveshaft, TwoEnginesAddTorquesAndInertiasInEitherOrder)
{
    for (const bool shaftFirst : {true, false})
    {
        SCOPED_TRACE(shaftFirst);
        driveshaft shaft;
        qzpowertrain_testengine first(1.0, 0.001);
        qzpowertrain_testengine second(3.0, 0.003);
        Couple(first, shaft);
        Couple(second, shaft);
        qzpowertrain_group group;
        if (shaftFirst)
        {
            group.Add(shaft);
            group.Add(first);
            group.Add(second);
        }
        else
        {
            group.Add(second);
            group.Add(first);
            group.Add(shaft);
        }
        group.Step(kShaftSubStep, 100);
        EXPECT_NEAR(shaft.GetRotationSpeed(), (1.0 + 3.0) / (0.001 + 0.003) * kShaftSubStep * 100, 1e-9);
        // Within one evaluation, the sums hold both contributions.
        shaft.SetStates(0.0, std::array<double, 2>{0.0, 0.0}.data());
        first.Compute(0.0);
        second.Compute(0.0);
        EXPECT_DOUBLE_EQ(shaft.GetTorqueSum(), 4.0);
        EXPECT_DOUBLE_EQ(shaft.GetInertiaSum(), 0.004);
    }
}

TEST(driveshaft, FrictionIsAClampOfTheSpeed)
{
    struct Case
    {
        double speed; // rad/s
        double loss;  // N·m
    };

    const Case cases[] = {{0.5, 0.5}, {10.0, 2.0}, {-0.5, -0.5}, {-10.0, -2.0}, {0.0, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        driveshaft shaft;
        shaft.SetFriction(2.0);
        const double y[2] = {0.0, c.speed};
        shaft.SetStates(0.0, y);
        shaft.Compute(0.0);
        EXPECT_DOUBLE_EQ(shaft.GetTorqueSum(), -c.loss);
    }
}

TEST(driveshaft, SetStatesEmptiesTheSums)
{
    driveshaft shaft;
    shaft.AddTorque(5.0);
    shaft.AddInertia(1.0);
    const double y[2] = {1.0, 2.0};
    shaft.SetStates(0.0, y);
    EXPECT_EQ(shaft.GetTorqueSum(), 0.0);
    EXPECT_EQ(shaft.GetInertiaSum(), 0.0);
    EXPECT_EQ(shaft.GetRotationAngle(), 1.0);
    EXPECT_EQ(shaft.GetRotationSpeed(), 2.0);
}

TEST(driveshaft, KeepsItsSpeedWithoutInertia)
{
    const double inertias[] = {0.0, 1e-13, -0.01, std::numeric_limits<double>::quiet_NaN()};
    for (const double inertia : inertias)
    {
        SCOPED_TRACE(inertia);
        driveshaft shaft;
        qzpowertrain_testengine engine(2.0, inertia);
        Couple(engine, shaft);
        const double y[2] = {0.0, 3.0};
        shaft.SetStates(0.0, y);
        engine.Compute(0.0);
        shaft.Compute(0.0);
        double dy[2] = {-1.0, -1.0};
        shaft.GetDerivatives(0.0, y, dy);
        EXPECT_EQ(dy[0], 3.0);
        EXPECT_EQ(dy[1], 0.0);
    }
    driveshaft alone;
    qzpowertrain_group group;
    group.Add(alone);
    group.Step(kShaftSubStep, 10);
    EXPECT_EQ(alone.GetRotationSpeed(), 0.0);
}

TEST(driveshaft, DescribesTheAngleAsDrivenByTheSpeed)
{
    driveshaft shaft;
    int32_t kinds[2] = {-1, -1};
    shaft.DescribeStates(kinds);
    EXPECT_EQ(kinds[0], 0x20001);
    EXPECT_EQ(kinds[1], 0x20000);
    EXPECT_EQ(shaft.GetContinuousStateCount(), 2);
    EXPECT_EQ(shaft.GetDiscreteStateSize(), 0);
}

TEST(driveshaft, WritesAngleAndSpeedUnderItsNames)
{
    driveshaft shaft;
    shaft.SetName("Shaft");
    qzpowertrain_testnames names;
    names.GetMessageID("Other.Output");
    shaft.RegisterMessageNames(names);
    ASSERT_EQ(names.m_Names.size(), 3u);
    EXPECT_TRUE(names.m_Names[1] == qzstring("Shaft.RotationAngle"));
    EXPECT_TRUE(names.m_Names[2] == qzstring("Shaft.RotationSpeed"));
    const double y[2] = {1.25, -4.5};
    shaft.SetStates(0.0, y);
    qzmessagepump pump;
    shaft.WriteMessages(pump);
    const uint32_t ids[] = {(1u << 16) | 1025u, (1u << 16) | 1026u};
    const double values[] = {1.25, -4.5};
    int index = 0;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record)
        {
            ASSERT_LT(index, 2);
            EXPECT_EQ(record.header & 0x3FFFFFFu, ids[index]);
            EXPECT_TRUE(record.IsInterpolated());
            EXPECT_FALSE(record.IsLocalOnly());
            EXPECT_EQ(record.GetType(), 2u);
            EXPECT_EQ(record.size, 8u);
            EXPECT_EQ(ReadPumpDouble(pump, record.GetPayloadOffset()), values[index]);
            ++index;
        });
    EXPECT_EQ(index, 2);
}

TEST(driveshaft, SkipsRecordsAFullPumpRefuses)
{
    driveshaft shaft;
    qzmessagepump pump(12); // room for the first record's payload only
    shaft.WriteMessages(pump);
    EXPECT_EQ(pump.GetLength(), 16u);
}

TEST(driveshaft, IsCreatedByNameWithItsCategory)
{
    const char* name = "driveshaft";
    qztyped_pointer made = qzuniverse::GetType().CreateByName(name, std::strlen(name));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(made.type, &qztype::Get<driveshaft>());
    EXPECT_EQ(made.type->GetCategory(), 0u);
    auto* shaft = static_cast<driveshaft*>(made.object);
    EXPECT_EQ(shaft->GetFriction(), 0.0);
    EXPECT_EQ(shaft->GetRotationSpeed(), 0.0);
    qzmemory_Destroy(shaft);
}
