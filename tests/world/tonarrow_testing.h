#pragma once
#include "core/strings/qzstring.h"

#include <string>

// The text with each unit cut to its low byte: enough for the ASCII texts of the world records. Tests only.
inline std::string ToNarrow(const qzstring& text)
{
    return std::string(text.begin(), text.end());
}
