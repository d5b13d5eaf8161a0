/*
 * Compares two times from the year downwards and converts the first difference to signed seconds.
 */
#include "core/numerics/qzsim_timedifference.h"

#include "core/numerics/qz_time_utc.h"

double qzsim::TimeDifference(const qz_time_utc& a, const qz_time_utc& b)
{
    // From 31 December to 1 January the year alone decides, giving 31536000 s.
    if (a.time_year != b.time_year)
    {
        return double(a.time_year - b.time_year) * 31536000.0;
    }
    if (a.time_month != b.time_month)
    {
        return double(a.time_month - b.time_month) * 2592000.0;
    }
    if (a.time_day != b.time_day)
    {
        return double(a.time_day - b.time_day) * 86400.0;
    }
    return (a.time_hours - b.time_hours) * 3600.0;
}
