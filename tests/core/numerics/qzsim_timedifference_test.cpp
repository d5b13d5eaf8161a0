/*
 * Checks that TimeDifference gives signed seconds from the largest field that differs and ignores
 * the smaller ones.
 */
#include "core/numerics/qzsim_timedifference.h"
#include "support/qztest_date.h"

#include <gtest/gtest.h>

TEST(qzsim_TimeDifference, CountsOnlyTheFirstDifferingField)
{
    // A year counts as 365 days and a month as 30: one hour across New Year gives 31536000 s.
    const struct
    {
        qz_time_utc a;
        qz_time_utc b;
        double seconds;
    } cases[] = {
        {qztest_Date(2012, 1, 1, 0.0), qztest_Date(2011, 12, 31, 23.0), 31536000.0},
        {qztest_Date(2011, 3, 1, 5.0), qztest_Date(2011, 9, 30, 1.0), -6 * 2592000.0},
        {qztest_Date(2011, 9, 8, 0.0), qztest_Date(2011, 9, 7, 23.99), 86400.0},
        {qztest_Date(2011, 9, 7, 10.5), qztest_Date(2011, 9, 7, 10.0), 1800.0},
        {qztest_Date(2011, 9, 7, 10.0), qztest_Date(2011, 9, 7, 10.0), 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        EXPECT_DOUBLE_EQ(qzsim::TimeDifference(c.a, c.b), c.seconds);
    }
}
