#pragma once
#include "core/numerics/qz_time_utc.h"

#include <cstdint>

// A universal-time date record in one expression. Tests only.
inline qz_time_utc qztest_Date(int32_t year, int32_t month, int32_t day, double hours)
{
    qz_time_utc time;
    time.time_year = year;
    time.time_month = month;
    time.time_day = day;
    time.time_hours = hours;
    return time;
}
