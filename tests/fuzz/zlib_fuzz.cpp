// zlib streams as the compressed chunk and property files carry them: the first four bytes choose the size
// the caller expects (0: whatever the stream holds), the rest is the stream.
#include "core/memory/qzlist.h"
#include "file/qzcompress.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t expected = 0;
    if (size >= 4)
    {
        std::memcpy(&expected, data, 4);
        data += 4;
        size -= 4;
    }
    // An expected size is a promise of the file, not of the stream: kept small, so each run stays fast.
    expected %= 1u << 16;
    qzlist<uint8_t> input;
    input.Resize(size);
    if (size != 0)
    {
        std::memcpy(input.data, data, size);
    }
    qzlist<uint8_t> output;
    qzcompress::Decompress(input, output, expected);
    qzcompress::InflateZlib(input, output, 0);
    qzcompress::Crc32(input.data, input.count);
    return 0;
}
