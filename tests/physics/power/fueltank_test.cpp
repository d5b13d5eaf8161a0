#include "core/memory/qzmemory.h"
#include "core/numerics/qzvector3d.h"
#include "physics/power/fueltank.h"
#include "physics/power/qzpowertrain_testing.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
constexpr double kTankSubStep = 0.000175; // s, the group-0 sub-step

// Reads an output member of the tank through a bound input, as another component reads it.
template <typename T> T ReadOutput(fueltank& tank, const char* key)
{
    qzmemberbase* member = tank.GetObjectType().FindProperty(key, std::strlen(key));
    EXPECT_NE(member, nullptr);
    qzgetinput<T> input;
    if (member == nullptr || !member->ConnectInputIfType(&tank, &input, &qztype::Get<T>()))
    {
        ADD_FAILURE() << key;
        return T{};
    }
    return input.Get();
}
} // namespace

TEST(fueltank, RunsDownOneUnitASecondWhateverTheEnginesDo)
{
    fueltank tank;
    tank.Initialise();
    qzpowertrain_group group;
    group.Add(tank);
    // 60 s in 6 s pieces of 0.2 ms sub-steps, each piece a physics step of its own (states gathered again).
    for (int i = 0; i < 10; ++i)
    {
        group.Step(0.0002, 30000);
    }
    EXPECT_NEAR(group.GetTime(), 60.0, 1e-9);
    EXPECT_NEAR(ReadOutput<double>(tank, "FuelQuantity"), 40.0, 1e-6);
}

TEST(fueltank, StopsAtEmptyAndNeverReadsNegative)
{
    // A step that does not divide the capacity: the last one before empty would overshoot.
    const double steps[] = {kTankSubStep, 0.003, 0.07};
    for (const double h : steps)
    {
        SCOPED_TRACE(h);
        fueltank tank;
        *qzpowertrain_Property<double>(tank, "Capacity") = 1.0;
        tank.Initialise();
        qzpowertrain_group group;
        group.Add(tank);
        const int32_t perSecond = static_cast<int32_t>(1.0 / h);
        for (int i = 0; i < 3; ++i)
        {
            group.Step(h, perSecond);
            const double quantity = ReadOutput<double>(tank, "FuelQuantity");
            EXPECT_GE(quantity, 0.0);
        }
        EXPECT_EQ(ReadOutput<double>(tank, "FuelQuantity"), 0.0);
        double y = -1.0;
        tank.GetStates(&y);
        EXPECT_EQ(y, 0.0); // the state itself, not only the gauge
        const qzvector3d normal = ReadOutput<qzvector3d>(tank, "FuelNormal");
        EXPECT_EQ(normal.y, 0.0);
    }
}

TEST(fueltank, PublishesNormalAndTakesAddedCapacity)
{
    fueltank tank;
    tank.Initialise();
    qzpowertrain_group group;
    group.Add(tank);
    group.Step(0.0002, 12500);
    const qzvector3d normal = ReadOutput<qzvector3d>(tank, "FuelNormal");
    EXPECT_EQ(normal.x, 100.0);
    EXPECT_NEAR(normal.y, 97.5, 1e-6);
    EXPECT_EQ(normal.z, 0.666);

    qzsetoutput<double> refill;
    ASSERT_TRUE(qzpowertrain_BindOutput(refill, tank, "AddCapacity"));
    refill.Set(25.0);
    EXPECT_EQ(tank.GetCapacity(), 125.0);
    EXPECT_EQ(ReadOutput<qzvector3d>(tank, "FuelNormal").x, 125.0);
    // The quantity is the state's: a larger tank is not a fuller one until the next Initialise.
    EXPECT_NEAR(ReadOutput<double>(tank, "FuelQuantity"), 97.5, 1e-6);
    tank.Initialise();
    EXPECT_EQ(ReadOutput<double>(tank, "FuelQuantity"), 125.0);
}

TEST(fueltank, ScalesItsCapacityByTheVolume)
{
    fueltank tank;
    tank.ApplyScale(2.0, 5.0);
    EXPECT_DOUBLE_EQ(tank.GetCapacity(), 800.0);
    tank.Initialise();
    EXPECT_DOUBLE_EQ(tank.GetFuelQuantity(), 800.0);
}

TEST(fueltank, IsCreatedByNameWithItsCategoryAndOneState)
{
    const char* name = "fueltank";
    qztyped_pointer made = qzuniverse::GetType().CreateByName(name, std::strlen(name));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(made.type->GetCategory(), 1u);
    auto* tank = static_cast<fueltank*>(made.object);
    EXPECT_EQ(tank->GetCapacity(), 100.0);
    EXPECT_EQ(tank->GetContinuousStateCount(), 1);
    EXPECT_EQ(tank->GetDiscreteStateSize(), 0);
    qzmemory_Destroy(tank);
}
