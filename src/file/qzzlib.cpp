#include "file/qzzlib.h"

#include "core/sys/qzsysdebug.h"

#include <zlib.h>

namespace
{
// One thread's zlib states, ended with the thread. A state that could not be made is tried again next call.
struct ZlibStreams
{
    ZlibStreams() = default;
    ZlibStreams(const ZlibStreams&) = delete;
    ZlibStreams& operator=(const ZlibStreams&) = delete;

    ~ZlibStreams()
    {
        if (deflateReady)
        {
            deflateEnd(&deflating);
        }
        if (inflateReady)
        {
            inflateEnd(&inflating);
        }
    }

    // compress2's settings, so that the stream is the one it makes.
    bool ReadyDeflate()
    {
        if (!deflateReady)
        {
            deflating = z_stream{};
            deflateReady = deflateInit(&deflating, 1) == Z_OK;
            return deflateReady;
        }
        return deflateReset(&deflating) == Z_OK;
    }

    bool ReadyInflate()
    {
        if (!inflateReady)
        {
            inflating = z_stream{};
            inflateReady = inflateInit(&inflating) == Z_OK;
            return inflateReady;
        }
        return inflateReset(&inflating) == Z_OK;
    }

    z_stream deflating{};
    z_stream inflating{};
    bool deflateReady = false;
    bool inflateReady = false;
};

ZlibStreams& ThreadStreams()
{
    thread_local ZlibStreams streams;
    return streams;
}
} // namespace

bool qzzlib::Compress(uint8_t* destination, uint64_t& destinationLength, const uint8_t* source, uint32_t sourceLength)
{
    // The callers' contract is a 32-bit room, so only the low half goes in.
    const uint32_t room = static_cast<uint32_t>(destinationLength);
    ZlibStreams& streams = ThreadStreams();
    int status = Z_MEM_ERROR;
    destinationLength = 0;
    if (streams.ReadyDeflate())
    {
        z_stream& stream = streams.deflating;
        stream.next_in = const_cast<Bytef*>(source);
        stream.avail_in = sourceLength;
        stream.next_out = destination;
        stream.avail_out = room;
        status = deflate(&stream, Z_FINISH);
        destinationLength = stream.total_out;
        // A stream that did not end ran out of room.
        status = status == Z_STREAM_END ? Z_OK : (status == Z_OK ? Z_BUF_ERROR : status);
    }
    switch (status)
    {
    case Z_MEM_ERROR:
        qzsysdebug::Debug(true, "qzzlib", "not enough memory (slen=%u)\n", sourceLength);
        return false;
    case Z_BUF_ERROR:
        qzsysdebug::Debug(true, "qzzlib", "not enough memory in out buffer (slen=%u) (dlen=%u)\n", sourceLength,
                          destinationLength);
        return false;
    case Z_OK:
        return true;
    default:
        ReportError("level parameter invalid\n");
        return false;
    }
}

int32_t qzzlib::Decompress(uint8_t* destination, uint64_t& destinationLength, const uint8_t* source,
                           uint32_t sourceLength)
{
    const uint32_t room = static_cast<uint32_t>(destinationLength);
    destinationLength = 0;
    ZlibStreams& streams = ThreadStreams();
    if (!streams.ReadyInflate())
    {
        return Z_MEM_ERROR;
    }
    z_stream& stream = streams.inflating;
    stream.next_in = const_cast<Bytef*>(source);
    stream.avail_in = sourceLength;
    stream.next_out = destination;
    stream.avail_out = room;
    const int status = inflate(&stream, Z_FINISH);
    destinationLength = stream.total_out;
    switch (status)
    {
    case Z_STREAM_END:
        return Z_OK;
    case Z_NEED_DICT:
        return Z_DATA_ERROR;
    case Z_BUF_ERROR:
    case Z_OK:
        // Input left over means the room ran out; none left, the stream ended early.
        return stream.avail_in == 0 && stream.avail_out != 0 ? Z_DATA_ERROR : Z_BUF_ERROR;
    default:
        return status;
    }
}

void qzzlib::ReportError(const char* message)
{
    qzsysdebug::Debug(true, "qzzlib", qzstring_view::FromCString(message));
}
