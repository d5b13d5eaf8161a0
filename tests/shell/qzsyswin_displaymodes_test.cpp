/*
 * Checks which display modes get into the filtered list of qzsyswin_displaymodes and in what order
 * they come out. The tests feed Add with hand-built modes and a 1024x768 minimum, then compare the
 * filtered list from GetModes with the raw one from GetRawModes. Sort is a separate step, called
 * once the modes are added.
 */
#include "shell/qzsyswin_displaymodes.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

namespace
{
qzplatform_displaymode Mode(int32_t width, int32_t height, int32_t bits, int32_t frequency)
{
    qzplatform_displaymode mode;
    mode.width = width;
    mode.height = height;
    mode.bits_per_pixel = bits;
    mode.frequency = frequency;
    return mode;
}
} // namespace

TEST(qzsyswin_displaymodes, NearbyFrequenciesOfOneSizeAreOneEntry)
{
    struct frequency_case
    {
        int32_t first;
        int32_t second;
        uint64_t entries;
    };

    // The gap between the two frequencies decides: 60 and 64 are 4 apart and share an entry, 60
    // and 65 are 5 apart and get two. Equal values, here 0 and 0, merge as well.
    const frequency_case cases[] = {{59, 60, 1}, {60, 64, 1}, {50, 60, 2}, {0, 0, 1}, {60, 65, 2}};
    for (const frequency_case& c : cases)
    {
        SCOPED_TRACE(c.second);
        qzsyswin_displaymodes modes;
        modes.Add(Mode(1920, 1080, 32, c.first), 1024, 768);
        modes.Add(Mode(1920, 1080, 32, c.second), 1024, 768);
        EXPECT_EQ(modes.GetModes().count, c.entries);
        EXPECT_EQ(modes.GetRawModes().count, 2u);
    }
}

TEST(qzsyswin_displaymodes, ShallowSmallAndHugeModesAreNotListed)
{
    // clang-format off
    const qzplatform_displaymode refused[] = {
        Mode(1920, 1080, 16, 60), Mode(1920, 1080, 8, 60), Mode(1920, 1080, 48, 60), Mode(800, 600, 32, 60),
        Mode(1280, 700, 32, 60), Mode(20000, 1080, 32, 60), Mode(0, 0, 32, 0),
    };
    // clang-format on
    qzsyswin_displaymodes modes;
    // One list takes them all, so a refused mode must leave no entry behind. 1280x700 fails on its
    // height alone, 800x600 on both sides.
    for (const qzplatform_displaymode& mode : refused)
    {
        EXPECT_FALSE(modes.Add(mode, 1024, 768));
    }
    EXPECT_EQ(modes.GetModes().count, 0u);
    EXPECT_EQ(modes.GetRawModes().count, std::size(refused));
    qztest_logcapture log;
    EXPECT_TRUE(modes.Add(Mode(1280, 1024, 24, 0), 1024, 768)); // what Xvfb offers
    EXPECT_TRUE(log.Contains("(1280x1024x24x0) "));
}

TEST(qzsyswin_displaymodes, SortsByWidthThenHeightLargestFirst)
{
    qzsyswin_displaymodes modes;
    modes.Add(Mode(1280, 1024, 32, 60), 1024, 768);
    modes.Add(Mode(2560, 1440, 32, 60), 1024, 768);
    modes.Add(Mode(1920, 1080, 32, 60), 1024, 768);
    modes.Add(Mode(1920, 1200, 32, 60), 1024, 768);
    modes.Add(Mode(1280, 800, 32, 60), 1024, 768);
    modes.Sort();
    // The widths 1920 and 1280 occur twice, so the height settles their order: 1200 before 1080,
    // and 1024 before 800.
    const int32_t expected[][2] = {{2560, 1440}, {1920, 1200}, {1920, 1080}, {1280, 1024}, {1280, 800}};
    ASSERT_EQ(modes.GetModes().count, std::size(expected));
    for (uint64_t i = 0; i < modes.GetModes().count; ++i)
    {
        EXPECT_EQ(modes.GetModes()[i].width, expected[i][0]) << i;
        EXPECT_EQ(modes.GetModes()[i].height, expected[i][1]) << i;
    }
}
