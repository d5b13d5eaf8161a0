/*
 * Builds short duration texts in one of two forms. qzgui_FormatDuration takes off the sign and
 * limits the value to the 32-bit range, then hands it to WriteClock or WriteUnits; both peel off
 * the largest unit first and pass the rest down.
 */
#include "gui/base/qzgui_formatduration.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace
{
constexpr double kLargest = 2147483647.0; // s; the parts are taken as 32-bit integers

// Whole seconds of a value already within 0..kLargest.
int32_t Whole(double seconds)
{
    return static_cast<int32_t>(seconds);
}

void AppendNumber(qzstring& text, int32_t value, const char* suffix, bool twoDigits)
{
    char digits[24];
    // Two digits are a minimum, not a limit: 125 minutes print as 125.
    const int length = std::snprintf(digits, sizeof digits, twoDigits ? "%02d%s" : "%d%s", value, suffix);
    text.AppendChars(static_cast<uint64_t>(length), digits);
}

void WriteClock(qzstring& text, double seconds, int32_t flags, int32_t style)
{
    if (flags >= 4)
    {
        const int32_t hours = Whole(seconds) / 3600;
        // Subtracted in double, so the fraction survives for the hundredths. 3725.5 s in style 0
        // gives "01:02:05.50" with hours and "62:05.50" without.
        seconds -= hours * 3600.0;
        AppendNumber(text, hours, ":", true);
    }
    const int32_t minutes = Whole(seconds) / 60;
    seconds -= minutes * 60.0;
    AppendNumber(text, minutes, "", true);
    if (style <= 1)
    {
        const int32_t whole = Whole(seconds);
        seconds -= whole;
        text.AppendChars(1, ":");
        AppendNumber(text, whole, "", true);
    }
    if (style <= 0)
    {
        text.AppendChars(1, ".");
        AppendNumber(text, Whole(seconds * 100.0), "", true);
    }
}

// Answers whether anything was written.
bool WriteUnits(qzstring& text, double seconds, int32_t style, int32_t maxUnits)
{
    int32_t written = 0;
    if (seconds > 86400.0 && maxUnits > 0)
    {
        const int32_t days = Whole(seconds) / 86400;
        seconds -= days * 86400.0;
        AppendNumber(text, days, "d ", false);
        written = 1;
    }

    struct unit
    {
        double size;
        const char* suffix;
    };

    for (const unit& u : {unit{3600.0, "h "}, unit{60.0, "min "}})
    {
        if (seconds > u.size)
        {
            // The limit cuts off the smaller units instead of rounding: 93784 s is "1d 2h 3min
            // 4sec" with five units but "1d 2h " with two, the trailing space included.
            if (written >= maxUnits)
            {
                return written > 0;
            }
            const int32_t count = Whole(seconds) / static_cast<int32_t>(u.size);
            seconds -= count * u.size;
            AppendNumber(text, count, u.suffix, false);
            ++written;
        }
    }
    // Exactly 60 s did not pass the minutes test above, so it shows here as "60sec".
    if (seconds > 1.0 && style <= 1 && written < maxUnits)
    {
        AppendNumber(text, Whole(seconds), "sec", false);
        ++written;
    }
    return written > 0;
}
} // namespace

qzstring& qzgui_FormatDuration(qzstring& result, double seconds, int32_t flags, int32_t style, int32_t maxUnits)
{
    qzstring text;
    if (!(seconds >= 0.0))
    {
        text.AppendChars(1, "-");
        seconds = -seconds;
    }
    // Beyond this the integer parts would overflow; a not-a-number shows as nothing at all.
    seconds = std::isnan(seconds) ? 0.0 : std::fmin(seconds, kLargest);
    // The unit form is chosen by its bit alone; the hours test in WriteClock compares the whole
    // value.
    if ((flags & kGuiDurationUnits) == 0)
    {
        WriteClock(text, seconds, flags, style);
    }
    else if (!WriteUnits(text, seconds, style, maxUnits))
    {
        // A negative value too small for any unit keeps its sign before the zero text.
        text.AppendChars(4, style == 1 ? "0sec" : style == 2 ? "0min" : "0");
    }
    result = text;
    return result;
}
