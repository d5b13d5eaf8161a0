#pragma once
#include <cstdint>

// The product's name as every text it shows spells it; a macro so that it joins string literals of any kind
// (u"Welcome to " QZ_PRODUCT_NAME u"!").
#define QZ_PRODUCT_NAME "rcsim"

// Program name and version as shown in the log and the window title.
namespace qzversion
{
// Major, minor, patch and build: the text below shows the first three; the update check sends all four.
inline constexpr int32_t kNumbers[4] = {0, 1, 0, 0};

const char* GetVersionText();       // "rcsim 0.1.0"
const char* GetVersionNumberText(); // "0.1.0"
const char* GetBuildDate();         // the day this file was compiled, "yyyymmdd"
} // namespace qzversion
