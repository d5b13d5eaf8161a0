#pragma once
#include <locale.h>

#include <cstddef>

// Bounded, locale-independent formatting. Any thread.

// maxCount for "as much as the buffer holds"; longer output is cut and reported as -1.
inline constexpr size_t qz_kTruncate = static_cast<size_t>(-1);

// Formats at most min(maxCount, bufferSize - 1) characters into buffer, always zero-terminated when bufferSize
// is above 0. Returns the characters written, or -1 on a formatting error or when the output was cut.
// Numbers always use the "C" conventions ("." as decimal point), whatever the process locale, so files written
// under any locale read back byte for byte.
int qz_snprintf(char* buffer, size_t bufferSize, size_t maxCount, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The process-wide "C" locale object for the *_l conversions; (locale_t)0 only when it could not be created.
locale_t qz_GetCLocale();
