/*
 * Builds a small model from definition text for each row of a table, with the clamp fed by
 * constant blocks, and compares its output with the expected value. The rows vary the input and
 * whether the two limits are bound; without bindings both limits read 0, so each input ends at 0.
 */
#include "physics/signal/clamp.h"
#include "physics/signal/constant.h"
#include "physics/signal/signalblock_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

TEST(clamp, HoldsItsInputBetweenTheLimitsAndReadsUnboundOnesAsZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();

    const struct
    {
        double input;
        bool limits;
        double expected;
    } cases[] = {
        {1.5, true, 2.0}, // Minimum 2 above Maximum 1: the lower limit is tested first
        {3.0, true, 1.0}, {nan, true, 2.0}, {-0.5, false, 0.0}, {0.5, false, 0.0}, {0.0, false, 0.0}, {nan, false, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.input) + (c.limits ? " with limits" : " unbound"));
        std::string lines = Block("constant", "low", {"<[float64][Value][2]>"}) +
                            Block("constant", "high", {"<[float64][Value][1]>"}) +
                            Block("constant", "x", {"<[float64][Value][0]>"});
        std::vector<std::string> inputs = {"<[input][Input][x.Output]>"};
        // Leaving the two lines out, rather than binding constants of 0, is what exercises the
        // unbound reading.
        if (c.limits)
        {
            inputs.push_back("<[input][Minimum][low.Output]>");
            inputs.push_back("<[input][Maximum][high.Output]>");
        }
        signal_model m(lines + Block("clamp", "c", inputs));
        ASSERT_TRUE(m.loaded);
        SetConstant(m.Get<constant>("x"), c.input); // NaN has no text form the reader would take
        const double out = m.Get<clamp>("c").GetOutput();
        EXPECT_EQ(out, c.expected);
    }
}
