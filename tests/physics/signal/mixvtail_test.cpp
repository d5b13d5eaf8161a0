/*
 * Checks that a mixvtail gives elevator - rudder·RudderFactor on the left and elevator +
 * rudder·RudderFactor on the right, with no limit on either sum. One test binds local doubles by
 * hand; the other reads a definition in which two constant blocks feed the mixer. Both outputs
 * come from the same two inputs, and the type declares no states.
 */
#include "core/memory/qzmemory.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/signal/mixvtail.h"
#include "physics/signal/signalblock_testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(mixvtail, MixesElevatorAndRudderOntoTheRuddervatorsUnclamped)
{
    struct Case
    {
        bool connected;
        double elevator, rudder, rudderFactor, left, right;
    };

    // clang-format off
    const Case cases[] = {
        {true,  0.5,  0.5, 1.0,  0.0,  1.0},
        {true,  0.5, -0.5, 1.0,  1.0,  0.0},
        {true,  1.0,  1.0, 1.0,  0.0,  2.0}, // no clamp
        {true, -0.2,  0.4, 0.5, -0.4,  0.0},
        {false, 0.7,  0.3, 1.0,  0.0,  0.0}, // unconnected inputs read 0
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.elevator << " " << c.rudder << " " << c.rudderFactor);
        mixvtail mixer;
        double elevator = c.elevator;
        double rudder = c.rudder;
        if (c.connected)
        {
            qzpowertrain_SetInput(mixer, "ElevatorInput", &elevator);
            qzpowertrain_SetInput(mixer, "RudderInput", &rudder);
        }
        *qzpowertrain_Property<double>(mixer, "RudderFactor") = c.rudderFactor;
        qzgetinput<double> left;
        qzgetinput<double> right;
        ASSERT_TRUE(qzpowertrain_BindInput(left, mixer, "GetLeftOutput"));
        ASSERT_TRUE(qzpowertrain_BindInput(right, mixer, "GetRightOutput"));
        // Fourth row: 0.4·0.5 = 0.2, so left = -0.2 - 0.2 = -0.4 and right = -0.2 + 0.2 = 0. The
        // factor scales the rudder and leaves the elevator whole.
        EXPECT_DOUBLE_EQ(left.Get(), c.left);
        EXPECT_DOUBLE_EQ(right.Get(), c.right);
    }
}

TEST(mixvtail, DefinitionLinksItsInputsAndSetsItsFactor)
{
    signal_model m(Block("constant", "e", {"<[float64][Value][0.25]>"}) +
                   Block("constant", "r", {"<[float64][Value][0.5]>"}) +
                   Block("mixvtail", "V",
                         {"<[input][ElevatorInput][e.Output]>", "<[input][RudderInput][r.Output]>",
                          "<[float64][RudderFactor][0.5]>"}));
    ASSERT_TRUE(m.loaded);
    mixvtail& mixer = m.Get<mixvtail>("V");
    // 0.25 - 0.5·0.5 = 0 on the left, 0.25 + 0.25 = 0.5 on the right.
    EXPECT_DOUBLE_EQ(mixer.GetLeftOutput(), 0.0);
    EXPECT_DOUBLE_EQ(mixer.GetRightOutput(), 0.5);

    EXPECT_EQ(mixvtail::GetType().GetCategory(), 2u);
    EXPECT_EQ(mixer.GetContinuousStateCount(), 0);
    EXPECT_EQ(mixer.GetDiscreteStateSize(), 0);
    // Compares whole lists, so the order of the members counts as well as their names.
    EXPECT_EQ(
        MemberNames(mixvtail::GetType()),
        (std::vector<std::string>{"ElevatorInput", "RudderInput", "GetLeftOutput", "GetRightOutput", "RudderFactor"}));
}
