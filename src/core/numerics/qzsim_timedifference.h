#pragma once

struct qz_time_utc;

namespace qzsim
{
// a minus b in seconds, counting only the first field that differs (year 31536000 s, month 2592000 s, day 86400 s,
// else hours): a coarse "how far apart" that callers use to tell a small step of the clock from a jump. Any thread.
double TimeDifference(const qz_time_utc& a, const qz_time_utc& b);
} // namespace qzsim
