#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>

// Flag of qzgui_FormatDuration: the unit form ("1d 2h 3min 4sec") instead of the clock form.
constexpr int32_t kGuiDurationUnits = 0x100;

// The short time texts of the GUI, written into result, which is also the answer.
// Clock form: flags of 4 or more add an hours field ("hh:"), then minutes (not limited to 59 without hours);
// style 0 "mm:ss.cc" (hundredths truncated), 1 "mm:ss", 2 or more "mm". Unit form: at most maxUnits of days,
// hours and minutes, each "<n>d ", "<n>h ", "<n>min ", then whole seconds "<n>sec" for style 1 or less; a unit
// counts only when the time is strictly greater than it; with nothing written the zero text ("0sec" style 1,
// "0min" style 2, "0" otherwise). A value that is not ≥ 0 begins with "-". Seconds beyond the 32-bit range
// count as its largest value, and not-a-number as 0. The system's calls: (2, 0, 5) contest and lap times,
// (2, 1, 5) recording positions and countdowns, (4, 2, 2) flight times. Any thread; no shared state.
qzstring& qzgui_FormatDuration(qzstring& result, double seconds, int32_t flags, int32_t style, int32_t maxUnits);
