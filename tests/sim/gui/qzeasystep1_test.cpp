/*
 * Checks how a wizard step learns the travel of each channel, first through the static Record
 * function on bare records and then in a running wizard fed by a simulated device. The wizard
 * tests build a device with Make, start a sequence with Run, then put axis positions in place and
 * call Tick so that the step reads them. Next shows the outcome: channels that never moved raise a
 * warning, answered by Accept or Correct, while a fully moved set passes on to the next step.
 */
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiwindow.h"
#include "gui/widgets/qzguivaluebar.h"
#include "sim/gui/qzeasyrcoffinfo.h"
#include "sim/gui/qzeasystep1.h"
#include "support/qztest_easywizard.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class qzeasystep1_run : public qztest_easywizard
{
protected:
    bool WarningShown() const { return qzeasysetup_uncalibratedwarning->IsShown(); }

    qzvector4f Tint(int32_t channel) const { return Current()->GetChannelColumn(channel)->GetColour(); }
};

bool IsRed(const qzvector4f& c)
{
    // Exact comparison is sound here because 0, 0.5 and 1 have exact float representations. The
    // half alpha belongs to the mark as much as the red does.
    return c.x == 1.0f && c.y == 0.0f && c.z == 0.0f && c.w == 0.5f;
}

bool IsWhite(const qzvector4f& c)
{
    return c.x == 1.0f && c.y == 1.0f && c.z == 1.0f && c.w == 1.0f;
}
} // namespace

TEST(qzeasystep1, RecordWidensTheRangeAndClearsTheMarkOnlyBeyond1024)
{
    struct row
    {
        std::vector<int32_t> samples;
        int32_t min, max, center, mark;
    };

    // The centre is half the sum of the two limits, cut towards zero: 100 and 1125 give 1225 / 2 =
    // 612, and -3 and 0 give -3 / 2 = -1.
    const row rows[] = {
        {{-65536, 65536, 0}, -65536, 65536, 0, 0},
        {{-3, 0}, -3, 0, -1, 1},                   // the mean truncates towards zero
        {{100, 1124}, 100, 1124, 612, 1},          // a span of exactly 1024 is not movement
        {{100, 1125}, 100, 1125, 612, 0},          // 1025 is
        {{5000, 4800, 5200}, 4800, 5200, 5000, 1}, // jitter of ±200 around a rest
        {{7}, 7, 7, 7, 1},                         // the first sample sets both ends
    };
    for (const row& r : rows)
    {
        // Each row starts from empty limits with the mark at 1, so a 0 in the result can only come
        // from Record clearing it.
        qzcontroller_rc::calibration c{qzeasystep1::kEmptyMin, qzeasystep1::kEmptyMax, 0, 1};
        for (int32_t raw : r.samples)
        {
            qzeasystep1::Record(c, raw);
        }
        EXPECT_EQ(c.raw_min, r.min);
        EXPECT_EQ(c.raw_max, r.max);
        EXPECT_EQ(c.raw_center, r.center);
        EXPECT_EQ(c.uncalibrated, r.mark);
    }
}

TEST_F(qzeasystep1_run, RecordsTheExtremesSentAndTintsTheUnmovedAxes)
{
    Make(0, 4, 1);
    Run({1, 2});
    ASSERT_EQ(Current(), wizard->GetStep(1));
    EXPECT_EQ(Calibration(0).uncalibrated, 1);
    EXPECT_EQ(Calibration(4).raw_max, 65536); // a button starts with its standard range, still unmarked
    // The peak of 61001 makes the sum of the limits odd, so the centre check also covers
    // truncation.
    const int32_t a0[] = {-60000, 30000, 61001, 0};
    // The limits sum to -1, and -1 / 2 truncates to 0, where rounding down would give -1.
    const int32_t a1[] = {-20001, -20000, 20000, 0};
    for (int i = 0; i < 4; ++i)
    {
        Axis(0, Units(a0[i]));
        Axis(1, Units(a1[i]));
        // The readings alternate between 3200 and 2800, a span of 400 that stays under the 1024
        // needed to clear the mark. Axis 3 is never sent at all, and both must end up marked.
        Axis(2, Units(3000 + (i % 2 == 0 ? 200 : -200))); // jitter only
        Tick();
    }
    EXPECT_EQ(Calibration(0).raw_min, -60000);
    EXPECT_EQ(Calibration(0).raw_max, 61001);
    EXPECT_EQ(Calibration(0).raw_center, 500); // (1001) / 2 truncated
    EXPECT_EQ(Calibration(0).uncalibrated, 0);
    EXPECT_EQ(Calibration(1).raw_center, 0);
    EXPECT_EQ(Calibration(2).uncalibrated, 1);
    EXPECT_EQ(Calibration(3).uncalibrated, 1);
    EXPECT_TRUE(IsWhite(Tint(0)));
    EXPECT_TRUE(IsRed(Tint(2)));
    EXPECT_TRUE(IsRed(Tint(3)));
    EXPECT_TRUE(IsWhite(Tint(4))); // buttons never turn red
    EXPECT_TRUE(Current()->GetChannelColumn(4)->IsShown());
    EXPECT_FALSE(Current()->GetChannelColumn(5)->IsShown());
    // The bars show the calibrated reading: axis 0 rests at 0, just below its centre of 500.
    EXPECT_EQ(Current()->GetChannelBar(0)->GetModel().GetValue(), controller->GetChannelValue(0));
    EXPECT_LT(controller->GetChannelValue(0), 0.0f);
}

TEST_F(qzeasystep1_run, NextWarnsCorrectRecordsAfreshAndMovingThenPasses)
{
    Make(0, 3, 1);
    Run({1, 2});
    Axis(0, 0.5); // channel 0 rests: it gets 0..65536, channel 2 takes channel 0's range
    Tick();
    // Only channel 1 travels, from end to end, so it is the one axis that Next may treat as moved.
    for (double v : {-1.0, 1.0})
    {
        Axis(1, v);
        Tick();
    }
    Next();
    EXPECT_TRUE(WarningShown());
    EXPECT_EQ(Current(), wizard->GetStep(1));
    EXPECT_FALSE(Current()->GetLeftStick()->IsShown());
    const qzcontroller_rc::calibration c0 = Calibration(0);
    EXPECT_EQ(c0.raw_min, 0);
    EXPECT_EQ(c0.raw_max, 65536);
    EXPECT_EQ(c0.raw_center, 32768);
    // The mark has three states here: 1 for an axis not yet moved, 0 for one that needs no
    // question, and 2 for one whose range Next filled in by itself.
    EXPECT_EQ(c0.uncalibrated, 2);
    EXPECT_EQ(Calibration(2).raw_min, 0);
    EXPECT_EQ(Calibration(2).raw_max, 65536);
    EXPECT_EQ(Calibration(2).uncalibrated, 2);
    EXPECT_EQ(Calibration(1).uncalibrated, 0);
    EXPECT_EQ(Calibration(3).uncalibrated, 0); // the unpressed button: standard range, no question
    // The controller must not count as calibrated while the question is still open.
    EXPECT_EQ(controller->GetIsCalibrated(), 0);

    qzeasysetup_uncalibratedwarning->SendEvent(47, nullptr); // Correct
    EXPECT_FALSE(WarningShown());
    EXPECT_TRUE(Current()->GetLeftStick()->IsShown());
    // Correct empties the range that Next had filled in, so the new recording starts from nothing
    // instead of widening 0..65536.
    EXPECT_EQ(Calibration(2).raw_min, qzeasystep1::kEmptyMin);
    EXPECT_EQ(Calibration(2).raw_max, qzeasystep1::kEmptyMax);
    EXPECT_EQ(Calibration(2).uncalibrated, 1);
    EXPECT_EQ(Calibration(1).raw_min, -65536); // moved channels keep what they recorded

    for (double v : {-1.0, 1.0, 0.0})
    {
        Axis(0, v);
        Axis(2, v);
        Tick();
    }
    Next();
    EXPECT_FALSE(WarningShown());
    EXPECT_EQ(controller->GetIsCalibrated(), 1);
    EXPECT_EQ(Current(), wizard->GetStep(2));
    EXPECT_EQ(Calibration(2).raw_min, -65536);
    EXPECT_EQ(Calibration(2).uncalibrated, 0);
}

TEST_F(qzeasystep1_run, AcceptKeepsTheStandardRangeOfChannelZero)
{
    Make(0, 3, 0);
    Run({1, 2});
    // The two positions are -0.5 * 65536 = -32768 and 0.75 * 65536 = 49152, with the centre at
    // 16384 / 2 = 8192. Channels 1 and 2 rest, and the checks below expect them to take over
    // exactly these numbers.
    for (double v : {-0.5, 0.75})
    {
        Axis(0, v);
        Tick();
    }
    Next();
    ASSERT_TRUE(WarningShown());
    qzeasysetup_uncalibratedwarning->SendEvent(46, nullptr); // Accept
    EXPECT_FALSE(WarningShown());
    EXPECT_EQ(controller->GetIsCalibrated(), 1);
    EXPECT_EQ(Current(), wizard->GetStep(2));
    for (int32_t c : {1, 2})
    {
        EXPECT_EQ(Calibration(c).raw_min, -32768);
        EXPECT_EQ(Calibration(c).raw_max, 49152);
        EXPECT_EQ(Calibration(c).raw_center, 8192);
        EXPECT_EQ(Calibration(c).uncalibrated, 2);
    }
}

TEST_F(qzeasystep1_run, NoChannelsOpenTheRcOffInfoAndTheStepStays)
{
    Make(0, 2, 0);
    Run({1, 2});
    Tick();
    EXPECT_FALSE(RcOffInfoRequested());
    device->RemoveChannels();
    Tick(2);
    EXPECT_TRUE(RcOffInfoRequested());
    EXPECT_TRUE(wizard->IsShown());
    EXPECT_EQ(Current(), wizard->GetStep(1));
    EXPECT_FALSE(Current()->GetChannelColumn(0)->IsShown());
}

TEST_F(qzeasystep1_run, AVanishedDeviceFreezesTheReadings)
{
    Make(0, 2, 0);
    Run({1, 2});
    Axis(0, -1.0);
    Tick();
    Axis(0, 1.0);
    Tick();
    // A copy taken while the device still exists, to compare with after three ticks without it.
    const qzcontroller_rc::calibration before = Calibration(0);
    qzsysinputdevice::DeleteDevices();
    // The registered devices have just been deleted, so the fixture's pointer must not be used
    // again.
    device = nullptr;
    Tick(3);
    EXPECT_EQ(Calibration(0).raw_min, before.raw_min);
    EXPECT_EQ(Calibration(0).raw_max, before.raw_max);
    EXPECT_EQ(Current(), wizard->GetStep(1));
}

TEST_F(qzeasystep1_run, OnlyTheFirst128ChannelsAreRead)
{
    Make(0, 130, 0);
    Run({1, 2});
    SweepAll(130);
    for (int32_t c : {0, 127})
    {
        EXPECT_EQ(Calibration(c).raw_min, -65536);
        EXPECT_EQ(Calibration(c).uncalibrated, 0);
    }
    Next();
    EXPECT_FALSE(WarningShown());
    EXPECT_EQ(Current(), wizard->GetStep(2));
}
