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

// Receive and send slots of a network object made for every input. A slot holds a whole 10 KB message, and a pool
// over 128 KB is mapped and unmapped by AddressSanitizer on every allocation, so each input faulted in and zeroed
// fresh pages; twelve stay below that and still give the pools' quotas and limits room to be reached.
inline constexpr uint32_t qzfuzz_kNetSlots = 12;

inline qzstring qzfuzz_String(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

inline qzstring_path qzfuzz_Path(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}
