#pragma once
#include "core/types/qztype.h"

#include <cstdint>

// A calendar date and time of day in universal time. The scene fills one from the simulated conditions
// for the sun and moon positions; as a registered class it can be created by name and stored as a
// property record. A plain value; any thread.
struct qz_time_utc
{
    QZ_DECLARE_TYPE(qz_time_utc, void, "qz_time_utc");

    int32_t time_year = 2104; // Gregorian
    int32_t time_month = 8;   // 1 to 12
    int32_t time_day = 6;     // day of the month
    double time_hours = 12.0; // hours since midnight UTC, with fraction
};
