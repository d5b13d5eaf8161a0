#pragma once
#include "core/strings/qzstring_u8.h"

#include <string>

// The bytes of an 8-bit text, for comparing with literals.
inline std::string ToStd(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}
