/*
 * Checks the two static conversions of the float slider, value to knob pixel and pixel to value,
 * on a linear and a logarithmic scale. The calls need no slider object: limits, bar width and
 * scale mode come in as arguments. Ordinary input is checked in both directions first. The later
 * tests feed empty ranges, non-finite numbers, limits without a logarithm and bars without width,
 * where a position must stay between 0 and the bar width and a value falls back to the minimum.
 */
#include "gui/qzguislider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using slider = qzguislider<float>;
constexpr int kLinear = 0;
constexpr int kLog = slider::kLogarithmic;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
} // namespace

TEST(qzguislider, LinearScaleMapsValuesToPixelsAndBack)
{
    EXPECT_EQ(slider::MapToPosition(25.0f, 0.0f, 100.0f, 200, kLinear), 50);
    EXPECT_EQ(slider::MapToPosition(0.0f, 0.0f, 100.0f, 200, kLinear), 0);
    EXPECT_EQ(slider::MapToPosition(100.0f, 0.0f, 100.0f, 200, kLinear), 200);
    EXPECT_EQ(slider::MapToPosition(25.3f, 0.0f, 100.0f, 200, kLinear), 51); // rounded to the nearest pixel
    // Pixel 101 of 200 is 0.505 of the range, so 50.5. Pixels off either end, -30 and 230, are
    // held to the limits instead of running on to -15 and 115.
    EXPECT_FLOAT_EQ(slider::MapToValue(101, 0.0f, 100.0f, 200, kLinear), 50.5f);
    EXPECT_FLOAT_EQ(slider::MapToValue(-30, 0.0f, 100.0f, 200, kLinear), 0.0f);
    EXPECT_FLOAT_EQ(slider::MapToValue(230, 0.0f, 100.0f, 200, kLinear), 100.0f);
    EXPECT_FLOAT_EQ(slider::MapToValue(50, -1.0f, 1.0f, 200, kLinear), -0.5f);
}

TEST(qzguislider, LogarithmicScaleSpreadsRatiosEvenly)
{
    const float low = 0.333f;
    const float high = 3.0f;
    // The position follows the value's share of the distance between the logarithms: about 1.0996
    // / 2.1982 = 0.5002 here, which gives pixel 100 of 200 after rounding.
    const double fraction = (std::log(1.0) - std::log(double{low})) / (std::log(double{high}) - std::log(double{low}));
    EXPECT_EQ(slider::MapToPosition(1.0f, low, high, 200, kLog), static_cast<int>(200.0 * fraction + 0.5));
    EXPECT_NEAR(slider::MapToPosition(1.0f, low, high, 200, kLog), 100, 1);
    EXPECT_EQ(slider::MapToPosition(low, low, high, 200, kLog), 0);
    EXPECT_EQ(slider::MapToPosition(high, low, high, 200, kLog), 200);
    // Halfway along a logarithmic bar lies the geometric mean of the limits, sqrt(0.999) or about
    // 0.9995, not their average of about 1.67.
    EXPECT_NEAR(slider::MapToValue(100, low, high, 200, kLog), std::sqrt(low * high), 1e-5);
    EXPECT_NEAR(slider::MapToValue(0, low, high, 200, kLog), low, 1e-6);
    EXPECT_NEAR(slider::MapToValue(200, low, high, 200, kLog), high, 1e-5);
}

TEST(qzguislider, BadRangesAndValuesKeepTheKnobOnTheBar)
{
    struct bad_case
    {
        float value, minimum, maximum;
        int width, mode;
    };

    // Each would put a non-finite or far-off number into the integer conversion.
    const bad_case cases[] = {
        {5.0f, 5.0f, 5.0f, 200, kLinear}, // empty range: 0 / 0
        {6.0f, 5.0f, 5.0f, 200, kLinear}, // empty range: x / 0
        {kNaN, 0.0f, 1.0f, 200, kLinear},     {kInf, 0.0f, 1.0f, 200, kLinear},
        {-kInf, 0.0f, 1.0f, 200, kLinear},    {1.0f, kNaN, 1.0f, 200, kLinear},
        {1.0f, 0.0f, 2.0f, 200, kLog}, // a limit at 0 has no logarithm
        {1.0f, -1.0f, 2.0f, 200, kLog},       {-1.0f, -3.0f, -1.0f, 200, kLog},
        {0.0f, 0.5f, 2.0f, 200, kLog}, // a value that is not positive lies infinitely far left
        {-4.0f, 0.5f, 2.0f, 200, kLog},       {kNaN, 0.5f, 2.0f, 200, kLog},
        {3e38f, -3e38f, 3e38f, 200, kLinear}, // the difference overflows
        {50.0f, 0.0f, 100.0f, 0, kLinear},    // no bar
        {50.0f, 0.0f, 100.0f, -5, kLinear},
    };
    for (const bad_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.minimum << ".." << c.maximum << " mode " << c.mode);
        const int position = slider::MapToPosition(c.value, c.minimum, c.maximum, c.width, c.mode);
        EXPECT_GE(position, 0);
        // For a negative width the upper bound is 0, which with the check above leaves 0 as the
        // one accepted position.
        EXPECT_LE(position, c.width < 0 ? 0 : c.width);
    }
    EXPECT_EQ(slider::MapToPosition(5.0f, 5.0f, 5.0f, 200, kLinear), 0);
    EXPECT_EQ(slider::MapToPosition(0.0f, 0.5f, 2.0f, 200, kLog), 0);
    // Values far outside the limits stay on the bar.
    EXPECT_EQ(slider::MapToPosition(1e30f, 0.0f, 1.0f, 200, kLinear), 200);
    EXPECT_EQ(slider::MapToPosition(-1e30f, 0.0f, 1.0f, 200, kLinear), 0);
    EXPECT_EQ(slider::MapToPosition(1e30f, 0.5f, 2.0f, 200, kLog), 200);
}

TEST(qzguislider, PositionsOnBadBarsOrRangesGiveTheMinimum)
{
    EXPECT_FLOAT_EQ(slider::MapToValue(0, 2.0f, 9.0f, 0, kLinear), 2.0f);
    EXPECT_FLOAT_EQ(slider::MapToValue(5, 2.0f, 9.0f, -3, kLog), 2.0f);
    EXPECT_FLOAT_EQ(slider::MapToValue(120, 0.0f, 3.0f, 200, kLog), 0.0f);
    EXPECT_FLOAT_EQ(slider::MapToValue(120, -2.0f, 3.0f, 200, kLog), -2.0f);
    EXPECT_FLOAT_EQ(slider::MapToValue(120, 5.0f, 5.0f, 200, kLinear), 5.0f);
    // Both limits are finite, but their difference of 6e38 is more than a float holds, so the
    // minimum comes back.
    EXPECT_FLOAT_EQ(slider::MapToValue(120, -3e38f, 3e38f, 200, kLinear), -3e38f);
}
