/*
 * Steps a small model with one configured and one bare probe, then reads the labels they queued
 * back from the shared qzdebugdraw instance.
 */
#include "physics/signal/probe.h"
#include "physics/signal/signalblock_testing.h"
#include "physics/visual/qzdebugdraw.h"

#include <gtest/gtest.h>

TEST(probe, QueuesOneLabelPerEvaluation)
{
    signal_model m(Block("constant", "speed", {"<[float64][Value][12]>"}) +
                   Block("probe", "p",
                         {"<[input][Input][speed.Output]>", "<[string8][Description][Speed]>",
                          "<[string8][Unit][km/h]>", "<[float64][Scaling][3.6]>"}) +
                   Block("probe", "plain"));
    ASSERT_TRUE(m.loaded);
    qzdebugdraw& draw = qzdebugdraw::Get();
    // The instance is shared, so rows queued earlier would spoil the counts below.
    draw.ClearRows();
    m.Integrate(0.01, 3);
    ASSERT_EQ(draw.GetRowCount(), 6u); // two probes, three sub-steps
    EXPECT_EQ(draw.GetRow(0).label, qzstring("Speed"));
    EXPECT_DOUBLE_EQ(draw.GetRow(0).value, 12.0 * 3.6);
    EXPECT_EQ(draw.GetRow(0).unit, qzstring("km/h"));
    EXPECT_EQ(draw.GetRow(1).label, qzstring("probe")); // the defaults: "probe", no unit, scaling 1
    EXPECT_EQ(draw.GetRow(1).value, 0.0);
    EXPECT_EQ(draw.GetRow(1).unit.GetLength(), 0u);

    // A full label queue drops the rest.
    m.Integrate(0.01, 100);
    // The six rows are still queued and 100 sub-steps offer 200 more, yet the count stops at
    // kMaxRows.
    EXPECT_EQ(draw.GetRowCount(), qzdebugdraw::kMaxRows);
    draw.ClearRows();
}
