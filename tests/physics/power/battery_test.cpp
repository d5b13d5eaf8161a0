#include "core/memory/qzmemory.h"
#include "physics/power/battery.h"
#include "physics/power/qzpowertrain_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr double kSubStep = 0.000175; // s
}

TEST(battery, DefaultsHoldTheirChargeAndSettleOnAFullPack)
{
    battery pack;
    pack.Initialise();
    EXPECT_EQ(pack.GetCharge(), 9720.0);
    EXPECT_EQ(pack.GetVoltage(), 9.6);
    qzpowertrain_group group;
    group.Add(pack);
    group.Step(kSubStep, 200); // 35 ms, 35 time constants
    EXPECT_EQ(pack.GetCharge(), 9720.0);
    EXPECT_NEAR(pack.GetVoltage(), 11.84, 0.005);
    EXPECT_NEAR(pack.GetVoltage(), 8.0 * battery::GetCellVoltage(1.0), 1e-9);
}

TEST(battery, VoltageLagsByOneMillisecond)
{
    battery pack;
    pack.Initialise();
    qzpowertrain_group group;
    group.Add(pack);
    const int32_t steps = 1000; // h·1000 = 0.0001: close to the continuous lag
    group.Step(1e-6, steps);
    const double target = 8.0 * battery::GetCellVoltage(1.0);
    const double expected = target + (9.6 - target) * std::exp(-steps * 1e-6 / 0.001);
    EXPECT_NEAR(pack.GetVoltage(), expected, 0.001 * (target - 9.6));
}

TEST(battery, CellCurveFollowsNickelMetalHydrideValues)
{
    struct Case
    {
        double stateOfCharge;
        double volts;
        double tolerance;
    };

    const Case cases[] = {{1.0, 1.48, 0.001}, {0.5, 1.28, 0.001}, {0.0, 0.0, 0.005}, {-0.3, 0.0, 0.005}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stateOfCharge);
        EXPECT_NEAR(battery::GetCellVoltage(c.stateOfCharge), c.volts, c.tolerance);
    }
    // Discharging lowers the voltage all the way.
    for (double a = 0.0; a < 1.0; a += 0.01)
    {
        EXPECT_LT(battery::GetCellVoltage(a), battery::GetCellVoltage(a + 0.01));
    }
}

TEST(battery, HalfChargedPackSettlesOnItsCurve)
{
    battery pack;
    pack.Initialise();
    const double y[2] = {4860.0, 9.6};
    pack.SetStates(0.0, y);
    qzpowertrain_group group;
    group.Add(pack);
    group.Step(kSubStep, 200);
    EXPECT_EQ(pack.GetCharge(), 4860.0);
    EXPECT_NEAR(pack.GetVoltage(), 8.0 * 1.28, 0.01);
}

TEST(battery, PackWithoutCapacityCountsAsEmpty)
{
    battery pack;
    *qzpowertrain_Property<double>(pack, "CellCapacity") = 0.0;
    pack.Initialise();
    const double y[2] = {0.0, 9.6};
    pack.SetStates(0.0, y);
    double dy[2] = {};
    pack.GetDerivatives(0.0, y, dy);
    EXPECT_EQ(dy[0], 0.0);
    EXPECT_DOUBLE_EQ(dy[1], (8.0 * battery::GetCellVoltage(0.0) - 9.6) * 1000.0);
}

TEST(battery, IsCreatedByNameWithItsCategoryAndStates)
{
    const char* name = "battery";
    qztyped_pointer made = qzuniverse::GetType().CreateByName(name, std::strlen(name));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(made.type->GetCategory(), 0u);
    auto* pack = static_cast<battery*>(made.object);
    EXPECT_EQ(pack->GetContinuousStateCount(), 2);
    EXPECT_EQ(pack->GetDiscreteStateSize(), 0);
    EXPECT_EQ(*qzpowertrain_Property<int32_t>(*pack, "CellsSerial"), 8);
    EXPECT_EQ(*qzpowertrain_Property<int32_t>(*pack, "CellsParallel"), 1);
    EXPECT_EQ(*qzpowertrain_Property<double>(*pack, "CellVoltage"), 1.2);
    int32_t kinds[2] = {-1, -1};
    pack->DescribeStates(kinds);
    EXPECT_EQ(kinds[0], 0x20000);
    EXPECT_EQ(kinds[1], 0x20000);
    qzmemory_Destroy(pack);
}
