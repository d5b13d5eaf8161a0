#include "file/qzzlib.h"

#include "core/qzsysdebug.h"

#include <zlib.h>

bool qzzlib::Compress(uint8_t* destination, uint64_t& destinationLength, const uint8_t* source, uint32_t sourceLength)
{
    // uLongf is 64 bits here; the callers' contract is a 32-bit room, so only the low half goes in.
    uLongf length = static_cast<uint32_t>(destinationLength);
    const int status = compress2(destination, &length, source, sourceLength, 1);
    destinationLength = static_cast<uint64_t>(length);
    switch (status)
    {
    case Z_MEM_ERROR:
        qzsysdebug::Debug(true, "qzzlib", "not enough memory (slen=%u)\n", sourceLength);
        return false;
    case Z_BUF_ERROR:
        qzsysdebug::Debug(true, "qzzlib", "not enough memory in out buffer (slen=%u) (dlen=%u)\n", sourceLength,
                          destinationLength);
        return false;
    case Z_STREAM_ERROR:
        ReportError("level parameter invalid\n");
        return false;
    default:
        return true;
    }
}

void qzzlib::ReportError(const char* message)
{
    qzsysdebug::Debug(true, "qzzlib", qzstring_view::FromCString(message));
}
