/*
 * Checks a stateless mixer that turns a brake command into a share and adds it to the aileron and
 * flap commands. The first test binds local values straight to a fresh mixer and reads the outputs
 * by key; the second builds the links from definition text and reads the output methods. Together
 * they tie the mixing rule to the key names and their declared order.
 */
#include "physics/power/qzpowertrain_testing.h"
#include "physics/signal/mixbutterfly.h"
#include "physics/signal/signalblock_testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(mixbutterfly, AddsTheBrakeShareToAileronsAndFlapsUnclamped)
{
    struct Case
    {
        const char* what;
        bool brakeConnected;
        double aileron, flaps, brake, mixFlap, mixAileron;
        // The share is (1 − brake)/2. The left aileron loses mixAileron times it, the right one
        // gains as much, and the flap gains mixFlap times it. Row "mix values": share 0.5, so 0.5
        // − 0.4 = 0.1, 0.5 + 0.4 = 0.9 and 0.5 + 0.2 = 0.7.
        double leftAileron, rightAileron, flap;
    };

    // clang-format off
    const Case cases[] = {
        {"full brake",               true,  0.0, 0.0, -1.0, 1.0, 1.0, -1.0,  1.0,  1.0},
        {"no brake",                 true,  0.3, 0.2,  1.0, 1.0, 1.0,  0.3,  0.3,  0.2},
        {"unconnected: half travel", false, 0.0, 0.0,  0.0, 1.0, 1.0, -0.5,  0.5,  0.5},
        {"mix values",               true,  0.5, 0.5,  0.0, 0.4, 0.8,  0.1,  0.9,  0.7},
        {"past full travel",         true,  1.0, 1.0, -1.0, 1.0, 1.0,  0.0,  2.0,  2.0},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mixbutterfly mixer;
        double aileron = c.aileron;
        double flaps = c.flaps;
        double brake = c.brake;
        qzpowertrain_SetInput(mixer, "InputAileron", &aileron);
        qzpowertrain_SetInput(mixer, "InputFlaps", &flaps);
        if (c.brakeConnected)
        {
            // Left unbound, the brake reads 0, halfway between −1 and 1, so half the share is
            // mixed in.
            qzpowertrain_SetInput(mixer, "InputBrake", &brake);
        }
        *qzpowertrain_Property<double>(mixer, "MixBrakeFlap") = c.mixFlap;
        *qzpowertrain_Property<double>(mixer, "MixBrakeAileron") = c.mixAileron;
        const char* keys[] = {"GetLeftAileronOutput", "GetRightAileronOutput", "GetLeftFlapOutput",
                              "GetRightFlapOutput"};
        // One flap value is expected on both sides: the share splits the ailerons only.
        const double expected[] = {c.leftAileron, c.rightAileron, c.flap, c.flap};
        for (int i = 0; i < 4; ++i)
        {
            qzgetinput<double> output;
            ASSERT_TRUE(qzpowertrain_BindInput(output, mixer, keys[i]));
            EXPECT_NEAR(output.Get(), expected[i], 1e-15) << keys[i];
        }
    }
}

TEST(mixbutterfly, DefinitionLinksItsInputsAndKeepsItsKeysInOrder)
{
    signal_model m(Block("constant", "a", {"<[float64][Value][0.25]>"}) +
                   Block("constant", "b", {"<[float64][Value][-1]>"}) +
                   Block("mixbutterfly", "Crow",
                         {"<[input][InputAileron][a.Output]>", "<[input][InputBrake][b.Output]>",
                          "<[float64][MixBrakeFlap][0.75]>", "<[float64][MixBrakeAileron][0.5]>"}));
    ASSERT_TRUE(m.loaded);
    mixbutterfly& mixer = m.Get<mixbutterfly>("Crow");
    // Brake −1 gives share 1: 0.25 − 0.5 = −0.25 on the left and 0.25 + 0.5 = 0.75 on the right.
    EXPECT_DOUBLE_EQ(mixer.GetLeftAileronOutput(), -0.25);
    EXPECT_DOUBLE_EQ(mixer.GetRightAileronOutput(), 0.75);
    EXPECT_DOUBLE_EQ(mixer.GetFlapOutput(), 0.75); // flaps unconnected: 0

    EXPECT_EQ(mixbutterfly::GetType().GetCategory(), 2u);
    EXPECT_EQ(mixer.GetContinuousStateCount(), 0);
    EXPECT_EQ(mixer.GetDiscreteStateSize(), 0);
    EXPECT_EQ(MemberNames(mixbutterfly::GetType()),
              (std::vector<std::string>{"InputAileron", "InputFlaps", "InputBrake", "GetLeftAileronOutput",
                                        "GetRightAileronOutput", "GetLeftFlapOutput", "GetRightFlapOutput",
                                        "MixBrakeFlap", "MixBrakeAileron"}));
}
