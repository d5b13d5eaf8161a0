#include "file/qzcompress.h"

#include "core/strings/qzbyteform.h"
#include "core/sys/qzsysdebug.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
constexpr uint32_t kCompressBlock = 64 * 1024; // output produced per deflate call
constexpr uint32_t kInflateWindow = 32 * 1024; // output produced per inflate call
// zlib counts in 32-bit units; longer inputs are handed over in pieces of this size.
constexpr uint64_t kMaxPiece = std::numeric_limits<uInt>::max();

uint32_t ReadU32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

int ZlibLevel(int32_t level)
{
    switch (level)
    {
    case 0:
        return 1;
    case 1:
        return 6;
    case 2:
    case 3:
        return 9;
    default:
        return 1; // unknown levels take the fastest
    }
}

// Grows a byte list to n bytes with geometric reserve, so block-wise appends stay linear.
void GrowTo(qzlist<uint8_t>& bytes, uint64_t n)
{
    if (n > bytes.capacity)
    {
        bytes.Reserve(std::max(n, bytes.capacity + bytes.capacity / 2));
    }
    bytes.Resize(n);
}

// Hands the next piece of input to the stream once the previous one is used up.
void FeedInput(z_stream& stream, const uint8_t* input, uint64_t length, uint64_t& handedOver)
{
    if (stream.avail_in == 0 && handedOver < length)
    {
        const uint64_t piece = std::min(length - handedOver, kMaxPiece);
        stream.next_in = const_cast<Bytef*>(input + handedOver); // zlib's API is not const-correct
        stream.avail_in = static_cast<uInt>(piece);
        handedOver += piece;
    }
}
} // namespace

bool qzcompress::Compress(const qzlist<uint8_t>& input, qzlist<uint8_t>& output, int32_t level)
{
    output.Clear();
    z_stream stream = {};
    int status = deflateInit(&stream, ZlibLevel(level));
    if (status != Z_OK)
    {
        qzsysdebug::Debug(true, "qzcompress", "compression failed with status %d\n", status);
        return false;
    }
    uint64_t handedOver = 0;
    for (;;)
    {
        FeedInput(stream, input.data, input.count, handedOver);
        const int flush = handedOver == input.count ? Z_FINISH : Z_NO_FLUSH;
        const uint64_t before = output.count;
        GrowTo(output, before + kCompressBlock);
        stream.next_out = output.data + before;
        stream.avail_out = kCompressBlock;
        status = deflate(&stream, flush);
        output.Resize(before + kCompressBlock - stream.avail_out);
        // Z_BUF_ERROR only says that this call could make no progress; the next block continues.
        if (status != Z_OK && status != Z_BUF_ERROR)
        {
            break;
        }
    }
    const uint64_t consumed = handedOver - stream.avail_in;
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
    {
        qzsysdebug::Debug(true, "qzcompress", "compression failed with status %d\n", status);
        return false;
    }
    if (consumed != input.count)
    {
        ReportError("compressor failed to consume entire input file!\n");
        return false;
    }
    return true;
}

bool qzcompress::HasLzhamHeader(const uint8_t* bytes, uint64_t length)
{
    // Exactly 64 bytes cannot hold a coded stream behind the header: such input is tried as zlib.
    if (bytes == nullptr || length <= qzcompress_header::kSize)
    {
        return false;
    }
    return ReadU32(bytes) == qzcompress_header::kSize && ReadU32(bytes + 4) == qzcompress_header::kMagic &&
           qzbyteform_ReadUInt64(bytes + 8) != 0 && qzbyteform_ReadUInt64(bytes + 16) != 0 &&
           qzbyteform_ReadUInt64(bytes + 40) == qzcompress_header::kCodecTag;
}

bool qzcompress::Decompress(const qzlist<uint8_t>& input, qzlist<uint8_t>& output, uint32_t expected)
{
    if (HasLzhamHeader(input.data, input.count))
    {
        ReportError("(lzham compressed data is not supported)\n");
        return false;
    }
    return InflateZlib(input, output, expected);
}

bool qzcompress::InflateZlib(const qzlist<uint8_t>& input, qzlist<uint8_t>& output, uint32_t expected)
{
    output.Clear();
    output.Resize(expected, 0);
    z_stream stream = {};
    int status = inflateInit(&stream);
    if (status != Z_OK)
    {
        qzsysdebug::Debug(true, "qzcompress", "(zlib inflate failed with status %d)\n", status);
        return false;
    }
    qzlist<uint8_t> window(kInflateWindow);
    uint64_t handedOver = 0;
    uint64_t produced = 0;
    bool ok = true;
    for (;;)
    {
        FeedInput(stream, input.data, input.count, handedOver);
        stream.next_out = window.data;
        stream.avail_out = kInflateWindow;
        status = inflate(&stream, Z_NO_FLUSH);
        const uint64_t filled = kInflateWindow - stream.avail_out;
        if (expected == 0)
        {
            GrowTo(output, produced + filled);
        }
        else if (produced + filled > expected)
        {
            qzsysdebug::Debug(true, "qzcompress", "(inflated data exceeds expected size %u)\n", expected);
            ok = false;
            break;
        }
        if (filled > 0)
        {
            std::memcpy(output.data + produced, window.data, filled);
        }
        produced += filled;
        if (status == Z_STREAM_END)
        {
            break;
        }
        // With all input handed over, Z_BUF_ERROR means the stream ended before its end marker.
        const bool stalled = status == Z_BUF_ERROR && stream.avail_in == 0 && handedOver == input.count;
        if ((status != Z_OK && status != Z_BUF_ERROR) || stalled)
        {
            qzsysdebug::Debug(true, "qzcompress", "(zlib inflate failed with status %d)\n", status);
            ok = false;
            break;
        }
    }
    inflateEnd(&stream);
    return ok;
}

uint32_t qzcompress::Crc32(const uint8_t* bytes, uint64_t length)
{
    uLong crc = crc32(0, Z_NULL, 0);
    for (uint64_t done = 0; done < length;)
    {
        const uint64_t piece = std::min(length - done, kMaxPiece);
        crc = crc32(crc, bytes + done, static_cast<uInt>(piece));
        done += piece;
    }
    return static_cast<uint32_t>(crc);
}

void qzcompress::ReportError(const char* message)
{
    qzsysdebug::Debug(true, "qzcompress", qzstring_view::FromCString(message));
}
