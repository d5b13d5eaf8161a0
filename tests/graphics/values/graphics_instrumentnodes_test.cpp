/*
 * Checks four instrument nodes that turn one number into readings: clock hands, a compass bearing,
 * drum angles and decimal digits. Each test binds m_Input to a constant, reads the results and
 * compares them with a table that includes negative, huge or NaN input where the node has a rule
 * for it. Most results are read through Outputs, which connects a fresh input to each named
 * property, so the tests cover the property links as well as the arithmetic.
 */
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "graphics/values/graphics_degrees_from_north.h"
#include "graphics/values/graphics_digits.h"
#include "graphics/values/graphics_drum_gauge.h"
#include "graphics/values/graphics_sec_to_hms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr double kInstrumentPi = std::numbers::pi;
constexpr double kInstrumentNaN = std::numeric_limits<double>::quiet_NaN();

void InstrumentConstant(qzgetinput<double>& input, double value)
{
    // The value is captured by copy, so the input does not depend on the caller's variable.
    input.function = [value] { return value; };
}

// The values of the named outputs, read through their descriptors as a linked node would read them.
std::vector<double> Outputs(const qzgraphics& node, std::initializer_list<const char*> names)
{
    std::vector<double> out;
    for (const char* name : names)
    {
        const qzmemberbase* member = node.GetObjectType().FindProperty(name, std::strlen(name));
        EXPECT_NE(member, nullptr) << name;
        qzgetinput<double> reader;
        // The null test comes first so that a missing name is not dereferenced here. The cast is
        // needed because connecting takes a mutable object, although reading leaves the node's
        // settings alone.
        EXPECT_TRUE(member != nullptr &&
                    member->ConnectInputIfType(const_cast<qzgraphics*>(&node), &reader, &qztype::Get<double>()));
        out.push_back(reader.Get());
    }
    return out;
}

// Turns digits into drum angles: a digit is a tenth of a turn, shortened by span, so 5 gives 5 ×
// 0.62832 × 0.93 ≈ 2.9217. The results are compared exactly, so even the order of the factors
// matters.
std::vector<double> Drums(const std::vector<int>& digits, double span = 0.93)
{
    std::vector<double> out;
    for (int d : digits)
    {
        out.push_back(d * 0.6283185307179586 * span);
    }
    return out;
}
} // namespace

// Seconds are cut to whole ones before splitting: 3725.9 becomes 3725, which is 62 minutes, or 1 h
// 2 min 5 s. Hours and Minutes are running totals, while the numbered outputs are remainders:
// 90000 s is 25 hours, but 1 on both the 12 and 24 hour hands.
TEST(graphics_sec_to_hms, SplitsSecondsIntoTheHandsOfAClock)
{
    const auto kHands = {"Hours", "Hours12", "Hours24", "Minutes", "Minutes60", "Seconds60"};

    // clang-format off
    const struct { double input; std::vector<double> hands; } cases[] = {
        {3725.9, {1, 1, 1, 62, 2, 5}},
        {90000, {25, 1, 1, 1500, 0, 0}},
        {-61, {0, 0, 0, -1, -1, -1}},            // truncation toward zero, remainders take the sign
        {1e12, {596523, 3, 3, 35791394, 14, 7}},  // clamped to 2147483647 s
        {kInstrumentNaN, {0, 0, 0, 0, 0, 0}},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        graphics_sec_to_hms node;
        InstrumentConstant(node.m_Input, c.input);
        EXPECT_EQ(Outputs(node, kHands), c.hands);
    }
    graphics_sec_to_hms unbound;
    EXPECT_EQ(Outputs(unbound, kHands), std::vector<double>(6, 0.0));
}

// The bearing is 90 minus the angle in degrees, brought into one turn: π gives -90 and so 270.
// North is expected as 360, not 0.
TEST(graphics_degrees_from_north, CompassBearingOfAnAngleFromEast)
{
    const std::pair<double, double> cases[] = {
        {0.0, 90.0}, {kInstrumentPi / 2, 360.0}, {kInstrumentPi, 270.0}, {-kInstrumentPi / 2, 180.0}};
    for (const auto& [input, bearing] : cases)
    {
        SCOPED_TRACE(input);
        graphics_degrees_from_north node;
        InstrumentConstant(node.m_Input, input);
        EXPECT_NEAR(node.GetOutput(), bearing, 1e-9);
    }
    graphics_degrees_from_north unbound;
    EXPECT_EQ(unbound.GetOutput(), 90.0);
}

// Only the ones drum rounds up visibly: 1234.6 shows 5, yet 1995 keeps 9 on the tens drum although
// 199.5 is halfway to 200. With 1e20 each place is clamped after its own division, so all show 7,
// the last digit of 2147483647.
TEST(graphics_drum_gauge, EachDrumRoundsItsOwnPlace)
{
    const auto kDrums = {"Output1", "Output10", "Output100", "Output1000", "Output10000"};

    // clang-format off
    const struct { double input; double scaling; std::vector<int> digits; double sign; } cases[] = {
        {1234.6, 1, {5, 3, 2, 1, 0}, 1.0},
        {1995, 1, {5, 9, 9, 1, 0}, 1.0},
        {-7, -1, {7, 0, 0, 0, 0}, -1.0},       // the sign of the unscaled input
        {0.0005, 1, {0, 0, 0, 0, 0}, 0.0},
        {1e20, 1, {7, 7, 7, 7, 7}, 1.0},       // every place clamped to 2147483647 on its own
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        graphics_drum_gauge node;
        InstrumentConstant(node.m_Input, c.input);
        node.m_Scaling = c.scaling;
        EXPECT_EQ(Outputs(node, kDrums), Drums(c.digits));
        EXPECT_EQ(Outputs(node, {"OutputSign"})[0], c.sign);
    }
}

TEST(graphics_drum_gauge, DisabledShowsTheBlankAndNoSign)
{
    const auto kOutputs = {"Output1", "Output10", "Output100", "Output1000", "Output10000", "OutputSign"};
    // The blank sits at digit ten, a full turn times 0.93, one step past the 9.
    const double blank = 0.93 * 2.0 * kInstrumentPi;
    graphics_drum_gauge node;
    InstrumentConstant(node.m_Input, 1234.0);
    EXPECT_EQ(node.m_InputEnable.Get(), 1.0); // a new gauge is enabled
    InstrumentConstant(node.m_InputEnable, 0.5);
    EXPECT_EQ(Outputs(node, kOutputs), (std::vector{blank, blank, blank, blank, blank, 0.0}));
    node.m_InputEnable.function.Destroy();
    EXPECT_EQ(Outputs(node, kOutputs), (std::vector{blank, blank, blank, blank, blank, 0.0}));

    graphics_drum_gauge unbound;
    // Without an input the gauge is still enabled and shows zeros, which differ from the blank.
    EXPECT_EQ(Outputs(unbound, kOutputs), (std::vector{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}));
}

TEST(graphics_digits, DigitsOfTheOneRoundedNumber)
{
    const auto kOutputs = {"Output1", "Output10", "Output100", "Output1000", "Output10000", "OutputSign"};

    // clang-format off
    const struct { double input; std::vector<double> outputs; } cases[] = {
        {-1234.5, {5, 3, 2, 1, 0, -1}},
        {99999.6, {0, 0, 0, 0, 0, 1}},
        {5e-7, {0, 0, 0, 0, 0, 0}},
        {-1e30, {7, 4, 6, 3, 8, -1}},   // clamped to 2147483647
        {kInstrumentNaN, {0, 0, 0, 0, 0, 0}},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        graphics_digits node;
        InstrumentConstant(node.m_Input, c.input);
        EXPECT_EQ(Outputs(node, kOutputs), c.outputs);
    }
    graphics_digits unbound;
    EXPECT_EQ(Outputs(unbound, kOutputs), std::vector<double>(6, 0.0));
}
