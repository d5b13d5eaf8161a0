#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>

// Facts of the running system: files that report no size (sysfs attributes) and the kernel's release text.
// Any thread.
class qzplatform_system
{
public:
    // Reads the file at path (UTF-8) until its end, at most max bytes; false when it cannot be opened or read.
    // sysfs reports 0 or 4096 bytes for its files whatever they hold, so the size is never asked.
    static bool ReadFileToEnd(const qzstring_u8& path, qzlist<uint8_t>& bytes, uint64_t max);

    // The kernel release ("6.1.0-13-amd64"); empty when the system does not tell.
    static qzstring_u8 GetKernelRelease();
};
