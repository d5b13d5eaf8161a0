/*
 * Turns a number into fixed-point text through a 32-byte stack buffer.
 */
#include "menu/menu_settings_option.h"

#include <cstdio>

qzstring menu_settings_option::FormatValue(double value, int32_t decimals)
{
    if (decimals < 0 || decimals > 9)
    {
        return qzstring();
    }
    char text[32];
    const int written = std::snprintf(text, sizeof(text), "%.*f", int(decimals), value);
    // snprintf returns the length it needed, so 32 or more means the text was cut.
    if (written < 0 || written >= int(sizeof(text)))
    {
        return qzstring();
    }
    return qzstring::ConstructFromChars(uint64_t(written), text);
}
