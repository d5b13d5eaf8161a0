/*
 * Checks the day count and the sun and moon positions against calendar arithmetic, almanac events
 * and plain geometry. Each test builds a time record with qztest_Date and passes it with a place
 * to SunPosition or MoonPosition, which write their result into the first argument. Angles are in
 * degrees, with azimuth running from north through east and zenith measured down from overhead;
 * distances are in metres. Places are written longitude first, east positive. Tolerances are wide
 * where an approximate position is compared with an observed event, and tight for the day count.
 */
#include "core/numerics/qz_time_utc.h"
#include "core/numerics/qzastronomy.h"
#include "support/qztest_date.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace
{
constexpr double kDegToRad = std::numbers::pi / 180.0;

// Unit vector in a local east-north-up frame.
struct Direction
{
    double east = 0.0;
    double north = 0.0;
    double up = 0.0;
};

// Azimuth 90 with zenith 90 gives (1, 0, 0), due east on the horizon; zenith 0 gives straight up
// whatever the azimuth.
Direction FromHorizon(double azimuthDeg, double zenithDeg)
{
    const double azimuth = azimuthDeg * kDegToRad;
    const double zenith = zenithDeg * kDegToRad;
    return {std::sin(zenith) * std::sin(azimuth), std::sin(zenith) * std::cos(azimuth), std::cos(zenith)};
}

double AngleBetweenDeg(const Direction& a, const Direction& b)
{
    const double dot = a.east * b.east + a.north * b.north + a.up * b.up;
    // Rounding can push the dot product of two unit vectors slightly past 1 or -1, where acos
    // returns NaN; the clamp prevents that for equal and opposite directions.
    return std::acos(std::clamp(dot, -1.0, 1.0)) / kDegToRad;
}

// The sun's least zenith angle over one UTC day sampled every minute.
double MinimumSunZenith(int32_t year, int32_t month, int32_t day, const qzastronomy::Location& location)
{
    // No zenith angle exceeds 180, so the first sample can always replace the start value.
    double least = 180.0;
    for (int minute = 0; minute < 24 * 60; ++minute)
    {
        qzastronomy::SunPlace sun;
        // Dividing by 60.0 keeps the fraction of the hour; integer division would repeat each
        // whole hour sixty times.
        qzastronomy::SunPosition(sun, qztest_Date(year, month, day, minute / 60.0), location);
        least = std::min(least, sun.zenith);
    }
    return least;
}
} // namespace

TEST(qzastronomy, DayCountMatchesIndependentCalendar)
{
    // Expected values from Python's datetime: (date - 2000-01-01 12:00) in days.
    const struct
    {
        int32_t year, month, day;
        double hours;
        double days;
    } cases[] = {
        {2000, 1, 1, 12.0, 0.0},      {2104, 8, 6, 12.0, 38203.0},
        {2021, 1, 15, 6.0, 7684.75},  {2021, 2, 1, 0.0, 7701.5},
        {2024, 2, 29, 18.0, 8825.25}, {2024, 3, 1, 0.0, 8825.5},
        {2023, 3, 1, 0.0, 8459.5},    {1999, 12, 31, 0.0, -1.5},
        {1900, 1, 1, 0.0, -36524.5},  {2400, 12, 31, 23.5, 146462.47916666666},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hours);
        // Days are counted from noon, so midnight falls on a half: 06:00 is 18 hours after the
        // previous noon and ends in .75, and 1999-12-31 00:00 lies 36 hours before the start, at
        // -1.5. The tolerance is under a tenth of a millisecond.
        EXPECT_NEAR(qzastronomy::DayCount(qztest_Date(c.year, c.month, c.day, c.hours)), c.days, 1e-9);
    }
}

TEST(qzastronomy, DefaultRecordCountsDaysTo2104August6)
{
    EXPECT_DOUBLE_EQ(qzastronomy::DayCount(qz_time_utc()), 38203.0);
}

TEST(qzastronomy, JanuaryAndFebruaryBelongToThePreviousYear)
{
    // With a = -1 the leap day falls at the end of the counted year: March 1 is one day after
    // February 28 in 2023 and two days after it in 2024; the year boundary stays one day.
    const auto days = [](int32_t y, int32_t m, int32_t d) { return qzastronomy::DayCount(qztest_Date(y, m, d, 0.0)); };
    EXPECT_DOUBLE_EQ(days(2023, 3, 1) - days(2023, 2, 28), 1.0);
    EXPECT_DOUBLE_EQ(days(2024, 3, 1) - days(2024, 2, 28), 2.0);
    // 2100 is divisible by 100 but not by 400, which tests the century rule that a simple
    // four-year cycle would miss.
    EXPECT_DOUBLE_EQ(days(2100, 3, 1) - days(2100, 2, 28), 1.0); // not a leap year
    EXPECT_DOUBLE_EQ(days(2024, 1, 1) - days(2023, 12, 31), 1.0);
    EXPECT_DOUBLE_EQ(days(2024, 2, 1) - days(2024, 1, 31), 1.0);
}

TEST(qzastronomy, SolsticeNoonZenithIsLatitudeLessDeclination)
{
    // At the solstices the declination stands still at +-23.44 degrees, so the least zenith angle of the
    // day is |latitude -+ 23.44|.
    const double latitudes[] = {0.0, 23.44, 45.0, -33.9};
    for (const double latitude : latitudes)
    {
        SCOPED_TRACE(latitude);
        // The longitude is free to choose here, because the search covers a whole day and local
        // noon falls somewhere within it.
        const qzastronomy::Location place{0.0, latitude};
        // For latitude -33.9 the expected angles are 57.34 in June and 10.46 in December.
        EXPECT_NEAR(MinimumSunZenith(2021, 6, 21, place), std::fabs(latitude - 23.44), 0.1);
        EXPECT_NEAR(MinimumSunZenith(2021, 12, 21, place), std::fabs(latitude + 23.44), 0.1);
    }
}

TEST(qzastronomy, SunIsOverheadAtTheSubsolarPoint)
{
    // Almanac subsolar points: June solstice 2021-06-21 12:00 UTC, declination 23.44, equation of time
    // -1.7 min (the sun 0.43 degrees east of Greenwich); March equinox 2021-03-20 09:37 UTC, declination 0,
    // equation of time -7.5 min (apparent time 09:29.5, the sun 37.6 degrees east).
    const struct
    {
        // The latitude equals the declination, and the longitude follows from the time left until
        // apparent noon at four minutes a degree: from 09:29.5 to 12:00 is 150.5 minutes, or 37.6
        // degrees east.
        qz_time_utc time;
        qzastronomy::Location place;
    } cases[] = {
        {qztest_Date(2021, 6, 21, 12.0), {0.43, 23.44}},
        {qztest_Date(2021, 3, 20, 9.0 + 37.0 / 60.0), {37.6, 0.0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.place.longitude);
        qzastronomy::SunPlace sun;
        qzastronomy::SunPosition(sun, c.time, c.place);
        EXPECT_LT(sun.zenith, 0.1);
        EXPECT_GE(sun.zenith, 0.0);
    }
}

TEST(qzastronomy, SunRisesInTheEastAndSetsInTheWest)
{
    // Equinox at the equator on the Greenwich meridian: morning sun due east, evening sun due west.
    qzastronomy::SunPlace morning;
    qzastronomy::SunPosition(morning, qztest_Date(2021, 3, 20, 7.0), {0.0, 0.0});
    EXPECT_NEAR(morning.azimuth, 90.0, 1.0);
    // 12.13 is noon by the sun at Greenwich on this date, 12:00 plus the 7.5 minutes of the
    // equation of time, so at 07:00 the sun stands about 77 degrees from overhead.
    EXPECT_NEAR(morning.zenith, 15.0 * (12.13 - 7.0), 1.0); // the sun turns 15 degrees an hour
    qzastronomy::SunPlace evening;
    qzastronomy::SunPosition(evening, qztest_Date(2021, 3, 20, 17.0), {0.0, 0.0});
    // West has to come out as 270 and not -90.
    EXPECT_NEAR(evening.azimuth, 270.0, 1.0);
}

TEST(qzastronomy, AzimuthsStayWithinZeroTo360)
{
    // Includes both poles, where the direction of north degenerates, and both signs of the 180
    // degree meridian.
    const double latitudes[] = {-90.0, -60.0, -23.44, 0.0, 23.44, 51.5, 90.0};
    const double longitudes[] = {-180.0, -75.0, 0.0, 139.7, 180.0};
    for (const double latitude : latitudes)
    {
        for (const double longitude : longitudes)
        {
            // Seven shares no factor with 24, so over the 400 days the samples fall on every hour
            // of the day.
            for (int hour = 0; hour < 24 * 400; hour += 7)
            {
                // The day runs up to 400 within January and relies on the day count to carry it
                // into later months.
                const qz_time_utc time = qztest_Date(2020, 1, 1 + hour / 24, hour % 24);
                qzastronomy::SunPlace sun;
                qzastronomy::SunPosition(sun, time, {longitude, latitude});
                qzastronomy::MoonPlace moon;
                qzastronomy::MoonPosition(moon, time, {longitude, latitude});
                ASSERT_GE(sun.azimuth, 0.0);
                // The upper bound is exclusive: a full turn must be reported as 0, also when
                // rounding lands on 360.
                ASSERT_LT(sun.azimuth, 360.0);
                ASSERT_GE(moon.azimuth, 0.0);
                ASSERT_LT(moon.azimuth, 360.0);
                ASSERT_GE(sun.zenith, 0.0);
                ASSERT_LE(sun.zenith, 180.0);
            }
        }
    }
}

TEST(qzastronomy, MoonDistanceAtThe2016Perigee)
{
    // Perigee of 2016-11-14 11:23 UTC: 356,509 km.
    qzastronomy::MoonPlace moon;
    qzastronomy::MoonPosition(moon, qztest_Date(2016, 11, 14, 11.0 + 23.0 / 60.0), {0.0, 0.0});
    // Accepts 355,500 to 357,500 km.
    EXPECT_NEAR(moon.distance, 356500e3, 1000e3);
}

TEST(qzastronomy, MoonDistanceStaysBetweenPerigeeAndApogeeBounds)
{
    qzastronomy::MoonPlace moon;
    // Both start values lie outside the moon's range, so the first sample replaces them.
    double least = 1e12;
    double most = 0.0;
    for (int32_t year = 2000; year <= 2040; ++year)
    {
        // Day 32 means February 1. In leap years day 365 is December 30, so the last day is not
        // sampled.
        for (int32_t day = 1; day <= 365; ++day)
        {
            // Day numbers past the month's end roll over through the day count formula.
            qzastronomy::MoonPosition(moon, qztest_Date(year, 1, day, 0.0), {0.0, 0.0});
            least = std::min(least, moon.distance);
            most = std::max(most, moon.distance);
        }
    }
    EXPECT_GT(least, 355000e3);
    EXPECT_LT(most, 408000e3);
}

TEST(qzastronomy, SunAndMoonOpposeAtTheTotalLunarEclipse)
{
    // Greatest eclipse of 2022-11-08 at 10:59 UTC: the moon stands in the Earth's shadow, opposite the sun.
    const qz_time_utc time = qztest_Date(2022, 11, 8, 10.0 + 59.0 / 60.0);
    // The first three places see the eclipsed moon; the last two are in daylight with the moon
    // below the horizon, so zenith angles over 90 are covered as well.
    const qzastronomy::Location places[] = {{-155.5, 19.7}, {-122.4, 37.8}, {139.7, 35.7}, {0.0, 0.0}, {18.4, -33.9}};
    for (const auto& place : places)
    {
        SCOPED_TRACE(testing::Message() << place.longitude << " " << place.latitude);
        qzastronomy::SunPlace sun;
        qzastronomy::SunPosition(sun, time, place);
        qzastronomy::MoonPlace moon;
        qzastronomy::MoonPosition(moon, time, place);
        // Compares directions rather than raw angles, because azimuths wrap at 360 and swing
        // widely near the zenith. Opposite means, for example, zenith 20 against 160 with azimuths
        // 180 apart. The tolerance allows for a moon that is inside the shadow but off its centre.
        EXPECT_NEAR(AngleBetweenDeg(FromHorizon(sun.azimuth, sun.zenith), FromHorizon(moon.azimuth, moon.zenith)),
                    180.0, 0.6);
    }
}

TEST(qzastronomy, OutOfRangeInputGivesFiniteResults)
{
    // Months, days and hours below and above their normal range, then the integer extremes, where
    // even adding 1 to a field or negating it would overflow 32-bit arithmetic.
    const qz_time_utc times[] = {
        qztest_Date(2021, 0, 10, 12.0),
        qztest_Date(2021, 13, 10, 12.0),
        qztest_Date(2021, -7, 10, 12.0),
        qztest_Date(2021, 6, 0, 12.0),
        qztest_Date(2021, 6, -40, 12.0),
        qztest_Date(2021, 6, 10, -3.0),
        qztest_Date(2021, 6, 10, 30.0),
        qztest_Date(2021, 6, 10, 24.0),
        qztest_Date(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                    std::numeric_limits<int32_t>::max(), 1e6),
        qztest_Date(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::min(), -1e6),
    };
    // Longitude 540 is one full turn past 180.
    const qzastronomy::Location places[] = {{0.0, 90.0}, {0.0, -90.0}, {-180.0, 45.0}, {540.0, 12.0}};
    for (const qz_time_utc& time : times)
    {
        for (const auto& place : places)
        {
            SCOPED_TRACE(testing::Message() << time.time_year << "-" << time.time_month << "-" << time.time_day << " "
                                            << time.time_hours << " at " << place.latitude);
            qzastronomy::SunPlace sun;
            qzastronomy::SunPosition(sun, time, place);
            qzastronomy::MoonPlace moon;
            qzastronomy::MoonPosition(moon, time, place);
            // Such dates have no agreed right answer, so only finite results and azimuth limits
            // are required, not particular values.
            EXPECT_TRUE(std::isfinite(qzastronomy::DayCount(time)));
            EXPECT_TRUE(std::isfinite(sun.azimuth) && std::isfinite(sun.zenith));
            EXPECT_TRUE(std::isfinite(moon.azimuth) && std::isfinite(moon.zenith) && std::isfinite(moon.distance));
            EXPECT_GE(sun.azimuth, 0.0);
            EXPECT_LT(moon.azimuth, 360.0);
        }
    }
}
