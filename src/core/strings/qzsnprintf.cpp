/*
 * Formats text under the "C" locale by switching just the calling thread to it around one
 * vsnprintf call, then putting the thread's former locale back.
 */
#include "core/strings/qzsnprintf.h"

#include <cstdarg>
#include <cstdio>

locale_t qz_GetCLocale()
{
    // Never freed: conversions may run during static destruction.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return cLocale;
}

int qz_snprintf(char* buffer, size_t bufferSize, size_t maxCount, const char* format, ...)
{
    if (buffer == nullptr || bufferSize == 0 || format == nullptr)
    {
        return -1;
    }
    const locale_t cLocale = qz_GetCLocale();
    const locale_t previous = cLocale != static_cast<locale_t>(0) ? uselocale(cLocale) : static_cast<locale_t>(0);
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, bufferSize, format, args);
    va_end(args);
    if (previous != static_cast<locale_t>(0))
    {
        uselocale(previous);
    }
    if (written < 0)
    {
        buffer[0] = '\0';
        return -1;
    }
    // The buffer may hold more than maxCount allows: with bufferSize 8 and maxCount 3, "12345"
    // fits but is cut to "123" and reported as -1.
    const size_t limit = maxCount < bufferSize - 1 ? maxCount : bufferSize - 1;
    if (static_cast<size_t>(written) > limit)
    {
        buffer[limit] = '\0';
        return -1;
    }
    return written;
}
