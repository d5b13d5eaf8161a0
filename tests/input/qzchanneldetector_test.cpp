/*
 * Drives a channel detector with scripted values and checks which step reports a channel. The
 * fixture builds a controller over a fake device, forces its values through overrides, and Run
 * sets one value, polls and steps once for it. A Step result of -1 means nothing was found; a 1 is
 * the index of channel 1, the one being moved. The detector keeps its counts between steps and Run
 * calls until a report or Reset clears them.
 */
#include "core/memory/qzmemory.h"
#include "input/qzchanneldetector.h"
#include "input/qzcontroller_rc.h"
#include "support/qztest_inputdevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A three-axis device whose channel values the test forces through overrides, one Poll a step.
class qzchanneldetector_steps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qztest_inputdevice* device = qztest_inputdevice::Register(2, 0x42);
        device->AddAxis("X").AddAxis("Y").AddAxis("Z");
        m_Controller = qzmemory_Create<qzcontroller_rc>(device->GetBareInfo());
        m_Controller->SetStandardCalibration();
        // Channels 0 and 2 are pinned at the centre, so a report can only come from channel 1.
        m_Controller->SetChannelOverride(0, 0.0f);
        m_Controller->SetChannelOverride(2, 0.0f);
    }

    void TearDown() override
    {
        qzmemory_Destroy(m_Controller);
        qzsysinputdevice::DeleteDevices();
    }

    // Runs one step per value of channel 1 (the others stay centred); returns the step results.
    std::vector<int32_t> Run(qzchanneldetector& d, const std::vector<float>& values)
    {
        std::vector<int32_t> results;
        for (float v : values)
        {
            m_Controller->SetChannelOverride(1, v);
            // The override has to be set before the Poll, and each Step follows exactly one Poll,
            // so results line up one to one with the values.
            m_Controller->Poll();
            results.push_back(d.Step());
        }
        return results;
    }

    qzcontroller_rc* m_Controller = nullptr;
};
} // namespace

TEST_F(qzchanneldetector_steps, Sequences)
{
    struct row
    {
        const char* what;
        int32_t mode;
        std::vector<float> values;
        std::vector<int32_t> expected;
    };

    const row rows[] = {
        {"mode 0: end to end reported on the second step at the far end", 0, {-0.9f, 0.9f, 0.9f}, {-1, -1, 1}},
        {"mode 0: through the centre reported on the first step at the end", 0, {-0.9f, 0.0f, 0.9f}, {-1, -1, 1}},
        {"mode 0: high to low", 0, {0.9f, -0.9f, -0.9f}, {-1, -1, 1}},
        {"mode 0: held at an end is never a movement", 0, {0.9f, 0.9f, 0.9f, 0.9f}, {-1, -1, -1, -1}},
        {"mode 1: centred then two steps beyond 0.8", 1, {0.0f, 0.9f, 0.9f}, {-1, -1, 1}},
        {"mode 1: held at an end until centred", 1, {0.9f, 0.9f, 0.9f, 0.1f, 0.9f, 0.9f}, {-1, -1, -1, -1, -1, 1}},
        {"mode 1: end to end does not count", 1, {-0.9f, 0.9f, -0.9f, 0.9f}, {-1, -1, -1, -1}},
        {"counts persist across steps", 1, {0.0f, 0.9f, 0.5f, 0.5f, 0.9f}, {-1, -1, -1, -1, 1}},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.what);
        // Each row gets its own detector, so counts from one sequence cannot complete the next.
        qzchanneldetector d(r.mode);
        d.Reset(m_Controller);
        EXPECT_EQ(Run(d, r.values), r.expected);
    }
}

TEST_F(qzchanneldetector_steps, DirectionFollowsTheReportedValue)
{
    qzchanneldetector d(1);
    d.Reset(m_Controller);
    // The Run calls here share one detector without a Reset, so they form one continuous sequence.
    EXPECT_EQ(Run(d, {0.0f, -0.9f, -0.9f}).back(), 1);
    EXPECT_EQ(d.GetDirection(), -1.0f);
    // Reporting cleared the channel's marks: it needs the centre again.
    EXPECT_EQ(Run(d, {-0.9f, -0.9f}), (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(Run(d, {0.0f, 0.9f, 0.9f}).back(), 1);
    EXPECT_EQ(d.GetDirection(), 1.0f);
}

TEST_F(qzchanneldetector_steps, ResetClearsTheCounts)
{
    qzchanneldetector d(1);
    d.Reset(m_Controller);
    EXPECT_EQ(Run(d, {0.0f, 0.9f}), (std::vector<int32_t>{-1, -1}));
    // Without this Reset the first 0.9 below would be the second step beyond the limit and would
    // report channel 1.
    d.Reset(m_Controller);
    EXPECT_EQ(Run(d, {0.9f, 0.9f}), (std::vector<int32_t>{-1, -1}));
}

TEST(qzchanneldetector, WithoutAControllerNothingIsFound)
{
    qzchanneldetector d;
    EXPECT_EQ(d.Step(), -1);
    d.Reset(nullptr);
    EXPECT_EQ(d.Step(), -1);
}
