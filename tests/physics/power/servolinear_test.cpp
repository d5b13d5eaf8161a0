/*
 * Checks a servo that maps its input through a table of InputPosition and OutputPosition points
 * and moves its output towards the result at a limited rate. The table tests fill both lists by
 * property name, call Initialise, which takes over the point count, and then ask GetTarget for
 * single values. The later tests step the servo in a powertrain group, read its output message
 * back from a pump and create it by type name.
 */
#include "core/memory/qzmemory.h"
#include "core/types/qzmemberbase.h"
#include "physics/model/qzmessagepump.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/power/servolinear.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <limits>

namespace
{
constexpr double kServoSubStep = 0.000175; // s

// Reaches the list through the type's property record. The key must name a registered
// qzlist<double> property, since neither the lookup nor the cast is checked.
qzlist<double>& Table(servolinear& servo, const char* key)
{
    qzmemberbase* member = servo.GetObjectType().FindProperty(key, std::strlen(key));
    return *static_cast<qzlist<double>*>(member->GetAddress(&servo));
}

void FillCurve(servolinear& servo, std::initializer_list<double> inputs, std::initializer_list<double> outputs)
{
    for (const double x : inputs)
    {
        Table(servo, "InputPosition").PushBack(x);
    }
    for (const double y : outputs)
    {
        Table(servo, "OutputPosition").PushBack(y);
    }
    // Has to follow the last PushBack, because the points count only from Initialise on.
    servo.Initialise();
}
} // namespace

TEST(servolinear, InterpolatesItsTable)
{
    servolinear servo;
    FillCurve(servo, {-1.0, 0.0, 1.0}, {-0.5, 0.0, 1.0});
    EXPECT_EQ(servo.GetPointCount(), 3u);
    // −0.5 lies halfway between (−1, −0.5) and (0, 0), which gives −0.25. Inputs beyond either end
    // take that end's output, and not-a-number takes the first.
    const std::pair<double, double> cases[] = {
        {0.5, 0.5},   {-2.0, -0.5}, {3.0, 1.0}, {-0.5, -0.25},
        {-1.0, -0.5}, {1.0, 1.0},   {0.0, 0.0}, {std::numeric_limits<double>::quiet_NaN(), -0.5}};
    for (const auto& [input, target] : cases)
    {
        SCOPED_TRACE(input);
        EXPECT_DOUBLE_EQ(servo.GetTarget(input), target);
    }
}

TEST(servolinear, UsesOnlyThePointsBothListsHave)
{
    servolinear servo;
    FillCurve(servo, {-1.0, 0.0, 1.0}, {-0.5, 0.0});
    EXPECT_EQ(servo.GetPointCount(), 2u);
    EXPECT_EQ(servo.GetTarget(0.5), 0.0);
    EXPECT_EQ(servo.GetTarget(-0.5), -0.25);
}

TEST(servolinear, DescendingAbscissaeHitTheEndTestsFirst)
{
    servolinear servo;
    FillCurve(servo, {1.0, -1.0}, {0.2, 0.9});
    // Inputs up to the first abscissa, 1.0, take the first output. 1.0001 is already past the last
    // abscissa, −1, so it takes the last output and nothing is interpolated.
    const std::pair<double, double> cases[] = {{-5.0, 0.2}, {0.0, 0.2}, {1.0, 0.2}, {1.0001, 0.9}, {7.0, 0.9}};
    for (const auto& [input, target] : cases)
    {
        SCOPED_TRACE(input);
        EXPECT_EQ(servo.GetTarget(input), target);
    }
}

TEST(servolinear, SinglePointAndEmptyTables)
{
    servolinear single;
    FillCurve(single, {0.3}, {0.7});
    for (const double input : {-10.0, 0.3, 10.0})
    {
        EXPECT_EQ(single.GetTarget(input), 0.7);
    }
    servolinear empty;
    empty.Initialise();
    EXPECT_EQ(empty.GetTarget(0.4), 0.0);
    servolinear uninitialised;
    Table(uninitialised, "InputPosition").PushBack(0.0);
    Table(uninitialised, "OutputPosition").PushBack(0.5);
    EXPECT_EQ(uninitialised.GetTarget(0.0), 0.0); // the table counts only from Initialise on
}

TEST(servolinear, TableShortenedAfterInitialiseIsNeverReadPast)
{
    servolinear servo;
    FillCurve(servo, {-1.0, 0.0, 1.0}, {-0.5, 0.0, 1.0});
    // Three points were counted at Initialise, but one output is left, so only (−1, −0.5) may
    // still be used.
    Table(servo, "OutputPosition").Resize(1);
    EXPECT_EQ(servo.GetTarget(0.5), -0.5);
}

TEST(servolinear, SettlesOnTheTableValueAtTheRateLaw)
{
    servolinear servo;
    FillCurve(servo, {-1.0, 0.0, 1.0}, {-0.5, 0.0, 1.0});
    double command = 0.5;
    qzpowertrain_SetInput(servo, "Input", &command);
    double dy = 0.0;
    servo.GetDerivatives(0.0, nullptr, &dy);
    // An error of 0.5 gives 2500 / 50.5 ≈ 49.5, and an error of 1 gives exactly 50, the
    // OutputSpeed. Close to the target the rate becomes about 5000 times the error.
    EXPECT_DOUBLE_EQ(dy, 100.0 * 50.0 * 0.5 / (1.0 + 99.0 * 0.5));
    qzpowertrain_group group;
    group.Add(servo);
    group.Step(kServoSubStep, 2000);
    EXPECT_NEAR(servo.GetPosition(), 0.5, 1e-9);
    // Unconnected, it moves to the table's value at 0.
    servolinear unconnected;
    FillCurve(unconnected, {-1.0, 1.0}, {0.2, 0.6});
    EXPECT_DOUBLE_EQ(unconnected.GetTarget(), 0.4);
}

TEST(servolinear, WritesItsOutputAndAFullPumpDropsIt)
{
    servolinear servo;
    servo.SetName("Rudder");
    qzpowertrain_testnames names;
    servo.RegisterMessageNames(names);
    ASSERT_EQ(names.m_Names.size(), 1u);
    EXPECT_TRUE(names.m_Names[0] == qzstring("Rudder.Output"));
    const double y = -0.125;
    servo.SetStates(0.0, &y);
    qzmessagepump pump;
    servo.WriteMessages(pump);
    // The double follows 8 bytes of record header, hence the offset in the copy below.
    ASSERT_EQ(pump.GetLength(), 16u);
    double value = 0.0;
    std::memcpy(&value, pump.GetData() + 8, sizeof(value));
    EXPECT_EQ(value, -0.125);
    qzmessagepump full(8);
    // A record needs 16 bytes and the pump has 8, so it is dropped whole.
    servo.WriteMessages(full);
    EXPECT_EQ(full.GetLength(), 0u);
}

TEST(servolinear, IsCreatedByNameWithItsCategory)
{
    const char* name = "servolinear";
    qztyped_pointer made = qzuniverse::GetType().CreateByName(name, std::strlen(name));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(made.type->GetCategory(), 10u);
    auto* servo = static_cast<servolinear*>(made.object);
    EXPECT_EQ(*qzpowertrain_Property<double>(*servo, "OutputSpeed"), 50.0);
    EXPECT_EQ(servo->GetPointCount(), 0u);
    Table(*servo, "InputPosition").PushBack(1.0); // freed with the servo
    qzmemory_Destroy(servo);
}
