#pragma once
#include "core/strings/qzstring.h"
#include "support/qztest_chunkwriter.h"

#include <string>

// The chunk-file loading tests write their input with the test writer and name it by an ASCII path.
using W = qztest_chunkwriter;

inline qzstring Path(const std::string& path)
{
    return qzstring::ConstructFromChars(path.size(), path.c_str());
}
