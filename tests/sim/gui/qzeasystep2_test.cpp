#include "gui/base/qzguiframe.h"
#include "sim/gui/qzeasystep2.h"
#include "support/qztest_easywizard.h"

#include <gtest/gtest.h>

TEST(qzeasystep2, ARestingReadingNearAnEndGivesTheMidpoint)
{
    const qzcontroller_rc::calibration c{-60000, 64000, 0, 0};

    struct row
    {
        int32_t raw, center;
    };

    const row rows[] = {
        {1000, 1000},     // slightly off centre: kept
        {-59873, 2000},   // 127 above the minimum: a throttle at rest
        {-59872, -59872}, // 128 above: a real centre
        {63900, 2000},    // near the maximum
        {64127, 2000},    // beyond it, but within reach
        {64128, 64128},
    };
    for (const row& r : rows)
    {
        EXPECT_EQ(qzeasystep2::CenterFor(c, r.raw), r.center) << r.raw;
    }
}

class qzeasystep2_run : public qztest_easywizard
{
};

TEST_F(qzeasystep2_run, NextStoresTheRestingAxesAndLeavesButtonsAlone)
{
    Make(0, 3, 1);
    Run({1, 2});
    SweepAll(3);
    Next();
    ASSERT_EQ(Current(), wizard->GetStep(2));
    EXPECT_FALSE(Current()->GetChannelColumn(0)->IsShown()); // until the first tick
    Tick();
    EXPECT_TRUE(Current()->GetChannelColumn(0)->IsShown());
    const qzcontroller_rc::calibration button = Calibration(3);
    Axis(0, Units(1500));
    Axis(1, Units(-65536 + 100)); // a throttle pulled back
    Axis(2, Units(-700));
    Tick();
    Next();
    EXPECT_EQ(Calibration(0).raw_center, 1500);
    EXPECT_EQ(Calibration(1).raw_center, 0);
    EXPECT_EQ(Calibration(2).raw_center, -700);
    EXPECT_EQ(Calibration(3).raw_center, button.raw_center);
    EXPECT_EQ(Calibration(0).raw_min, -65536); // the limits stay
    EXPECT_EQ(Calibration(0).raw_max, 65536);
    EXPECT_FALSE(wizard->IsShown()); // the last step: finished
}
