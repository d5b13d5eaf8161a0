#pragma once
#include "core/strings/qzstring_path.h"

#include <cstddef>

// A new path: the text followed by the characters of a literal such as ".qzd" or "_specular". Nothing is
// removed or replaced.
template <std::size_t N> qzstring_path qzstring_ConcatLiteral(const qzstring_path& path, const char (&literal)[N])
{
    qzstring_path result(path);
    result.AppendChars(N - 1, literal);
    return result;
}
