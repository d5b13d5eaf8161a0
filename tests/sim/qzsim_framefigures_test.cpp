#include "sim/qzsim_framefigures.h"

#include <gtest/gtest.h>

#include <limits>

// Four frames a quarter second apart after the first: the fourth closes the second with the rate over its span
// and the means of the durations each frame brought.
TEST(qzsim_framefigures, ClosesASecondWithItsRateAndMeanDurations)
{
    qzsim_framefigures figures;
    EXPECT_FALSE(figures.AddFrame(10.0, 9.0, 9.0, 9.0)) << "the first frame only starts the count";
    EXPECT_FALSE(figures.HasSecond());
    EXPECT_FALSE(figures.AddFrame(10.25, 0.001, 0.004, 0.010));
    EXPECT_FALSE(figures.AddFrame(10.5, 0.003, 0.004, 0.020));
    EXPECT_FALSE(figures.AddFrame(10.75, 0.001, 0.004, 0.030));
    EXPECT_TRUE(figures.AddFrame(11.0, 0.003, 0.004, 0.040));
    ASSERT_TRUE(figures.HasSecond());
    const qzsim_framefigures::second& last = figures.GetLast();
    EXPECT_EQ(last.frames, 4);
    EXPECT_DOUBLE_EQ(last.frame_rate, 4.0);
    EXPECT_DOUBLE_EQ(last.frame_step, 0.002);
    EXPECT_DOUBLE_EQ(last.compute_step, 0.004);
    EXPECT_DOUBLE_EQ(last.render, 0.025);

    // The next second counts from the frame that closed the last; its figures stay until it closes.
    EXPECT_FALSE(figures.AddFrame(11.6, 0.0, 0.0, 0.0));
    EXPECT_EQ(figures.GetLast().frames, 4);
    EXPECT_TRUE(figures.AddFrame(12.25, 0.0, 0.0, 0.0));
    EXPECT_EQ(figures.GetLast().frames, 2);
    EXPECT_NEAR(figures.GetLast().frame_rate, 2.0 / 1.25, 1e-12);
}

TEST(qzsim_framefigures, ClockThatGoesBackOrIsNotANumberStartsAgainOrIsIgnored)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    qzsim_framefigures figures;
    figures.AddFrame(5.0, 0.0, 0.0, 0.0);
    figures.AddFrame(5.5, 0.0, 0.0, 0.0);
    EXPECT_FALSE(figures.AddFrame(nan, 0.0, 0.0, 0.0));
    EXPECT_FALSE(figures.AddFrame(1.0, 0.0, 0.0, 0.0)) << "a clock that went back restarts the count";
    EXPECT_FALSE(figures.AddFrame(1.5, nan, 0.002, std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(figures.AddFrame(2.0, 0.004, 0.002, 0.010));
    const qzsim_framefigures::second& last = figures.GetLast();
    EXPECT_EQ(last.frames, 2);
    EXPECT_DOUBLE_EQ(last.frame_rate, 2.0);
    EXPECT_DOUBLE_EQ(last.frame_step, 0.002) << "a duration that is not a number counts as none";
    EXPECT_DOUBLE_EQ(last.render, 0.005);
    figures.Reset();
    EXPECT_FALSE(figures.HasSecond());
}
