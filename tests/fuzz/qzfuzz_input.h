#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Shared parts of the fuzz targets. Every target defines LLVMFuzzerTestOneInput; the set-up below runs once
// per process, from libFuzzer's LLVMFuzzerInitialize or from the replay driver.

// Readers that take a path get the input as a file of that name in a folder of this process on a memory file
// system, rewritten for every input. Answers the path; the file is empty when it could not be written.
std::string qzfuzz_WriteFile(const char* name, const uint8_t* data, size_t size);

inline qzstring qzfuzz_String(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

inline qzstring_path qzfuzz_Path(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}
