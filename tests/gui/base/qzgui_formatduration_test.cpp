/*
 * Pins down the exact text a number of seconds turns into, both as a clock such as 01:15.50 and as
 * named units such as 1d 1h. Tables of inputs run through Format, which calls qzgui_FormatDuration
 * and hands back plain characters to compare. Signs, truncation, unit limits and values beyond the
 * integer range are covered.
 */
#include "gui/base/qzgui_formatduration.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
// Starts from a filled string so that leftovers would show up in the comparison, and expects the
// returned reference to be that same string. Characters should be below 128, since narrowing to
// char would spoil others.
std::string Format(double seconds, int flags, int style, int maxUnits)
{
    qzstring result("stale text");
    const qzstring& answer = qzgui_FormatDuration(result, seconds, flags, style, maxUnits);
    EXPECT_EQ(&answer, &result);
    std::string text;
    for (uint64_t i = 0; i < result.GetLength(); ++i)
    {
        EXPECT_LT(result.GetData()[i], 128);
        text.push_back(static_cast<char>(result.GetData()[i]));
    }
    return text;
}

struct duration_case
{
    double seconds;
    int flags, style, maxUnits;
    const char* text;
};

constexpr int kUnits = kGuiDurationUnits;
// 90061.5 seconds, so that days, hours, minutes and seconds each have one to show.
constexpr double kDayHourMinute = 86400.0 + 3600.0 + 60.0 + 1.5;
} // namespace

TEST(qzgui_FormatDuration, WritesTheClockAndUnitFormsOfTheTable)
{
    // Flags 2 gives minutes and seconds, 4 puts hours in front, and kUnits names the units. In
    // clock rows style 0 shows hundredths, 1 stops at seconds and 2 at minutes.
    const duration_case cases[] = {
        {75.5, 2, 0, 5, "01:15.50"},
        {75.5, 2, 1, 5, "01:15"},
        {75.5, 2, 2, 5, "01"},
        {3725.0, 2, 1, 5, "62:05"}, // no hours field: minutes go past 59
        {3725.0, 4, 2, 2, "01:02"},
        {3725.0, 4, 0, 2, "01:02:05.00"},
        {-3.0, 2, 1, 5, "-00:03"},
        {75.3, 2, 0, 5, "01:15.29"}, // the fraction is slightly below 0.3 and is truncated
        {0.0, 2, 0, 5, "00:00.00"},
        {-0.0, 2, 1, 5, "00:00"},
        {kDayHourMinute, kUnits, 1, 5, "1d 1h 1min 1sec"},
        {kDayHourMinute, kUnits, 1, 2, "1d 1h "},
        {kDayHourMinute, kUnits, 2, 5, "1d 1h 1min "},
        {kDayHourMinute, kUnits, 1, 1, "1d "},
        {60.0, kUnits, 1, 5, "60sec"}, // a unit counts only when strictly exceeded
        {61.0, kUnits, 1, 5, "1min "}, // nor is the second left over
        {62.0, kUnits, 1, 5, "1min 2sec"},
        {86400.0, kUnits, 1, 5, "24h "},
        {1.0, kUnits, 1, 5, "0sec"},
        {0.5, kUnits, 1, 5, "0sec"},
        {1.0, kUnits, 2, 5, "0min"},
        {0.5, kUnits, 0, 5, "0"},
        {0.5, kUnits, 3, 5, "0"},
        {kDayHourMinute, kUnits, 1, 0, "0sec"},
        {3725.0, kUnits, 2, 0, "0min"},
        {-0.5, kUnits, 1, 5, "-0sec"},
        {-1.0, kUnits, 2, 5, "-0min"},
        {-90.0, kUnits, 1, 5, "-1min 30sec"},
    };
    for (const duration_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.seconds << " s, flags " << c.flags << ", style " << c.style << ", max "
                                        << c.maxUnits);
        EXPECT_EQ(Format(c.seconds, c.flags, c.style, c.maxUnits), c.text);
    }
}

TEST(qzgui_FormatDuration, TheSystemsCallsGiveContestRecordingAndFlightTimes)
{
    const double lap = 2 * 60 + 7.25;
    EXPECT_EQ(Format(lap, 2, 0, 5), "02:07.25");
    EXPECT_EQ(Format(lap, 2, 1, 5), "02:07");
    // Hours run on past 24, and the remaining 59.9 seconds are dropped rather than rounded up to
    // 27:46.
    const double flown = 27 * 3600 + 45 * 60 + 59.9;
    EXPECT_EQ(Format(flown, 4, 2, 2), "27:45");
}

TEST(qzgui_FormatDuration, NonFiniteAndHugeValuesGiveReadableTexts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Large values stop at 2147483647 seconds, the 32-bit signed maximum: 35791394 * 60 + 7. The
    // fraction goes too, so the last row ends in .00.
    const duration_case cases[] = {
        {nan, 2, 0, 5, "-00:00.00"}, // not ≥ 0: signed, then shown as nothing
        {nan, kUnits, 1, 5, "-0sec"},     {inf, 2, 1, 5, "35791394:07"},
        {-inf, 4, 1, 5, "-596523:14:07"}, {1e300, kUnits, 1, 5, "24855d 3h 14min 7sec"},
        {-1e20, 4, 2, 2, "-596523:14"},   {4294967296.5, 2, 0, 5, "35791394:07.00"},
    };
    for (const duration_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.seconds << " s, flags " << c.flags << ", style " << c.style);
        EXPECT_EQ(Format(c.seconds, c.flags, c.style, c.maxUnits), c.text);
    }
}
