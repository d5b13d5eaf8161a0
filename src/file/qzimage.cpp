/*
 * Converts between BMP files and tightly packed RGB or RGBA pixels in memory. LoadBmp reads the
 * whole file, checks its headers against the file's length, and only then allocates and converts
 * row by row, swapping red and blue and reversing the rows if needed. SaveBmp checks the image
 * against its own data, builds the complete file in one buffer and writes it in a single call.
 * Both go through the small byte helpers for header fields, so neither alignment nor host byte
 * order matters there.
 */
#include "file/qzimage.h"

#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"

#include <climits>
#include <cstring>

namespace
{
constexpr uint64_t kFileHeaderSize = 14;
constexpr uint64_t kInfoHeaderSize = 40;
constexpr uint32_t kOs2HeaderSize = 12;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3; // channel masks; the usual B, G, R, A layout is assumed

uint16_t LoadU16(const uint8_t* bytes)
{
    return uint16_t(bytes[0] | bytes[1] << 8);
}

uint32_t LoadU32(const uint8_t* bytes)
{
    // Each byte is widened to unsigned before shifting; as a plain int, a top byte of 0x80 or more
    // shifted by 24 would not fit.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void StoreU16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
}

void StoreU32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
        bytes[i] = uint8_t(value >> (8 * i));
    }
}

// B, G, R(, A) to R, G, B(, A); one loop per pixel size so that the compiler can unroll it.
template <uint64_t kComponents> void SwapRedBlue(const uint8_t* in, uint8_t* out, uint64_t pixels)
{
    // The two buffers must not overlap: done in place, writing out[0] would destroy in[0] before
    // it is read for out[2].
    for (uint64_t x = 0; x < pixels; ++x, in += kComponents, out += kComponents)
    {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        if constexpr (kComponents == 4)
        {
            out[3] = in[3];
        }
    }
}

int32_t Fail(qzimage& image, int32_t result)
{
    // Drops the rows converted so far, so a failed load leaves no partial picture behind.
    image.Clear();
    return result;
}
} // namespace

void qzimage::Clear()
{
    width = 0;
    height = 0;
    components = 0;
    bits_per_component = 0;
    data.FreeAll();
}

int32_t qzimage::LoadBmp(qzimage& image, const qzstring& path, bool topRowFirst)
{
    image.Clear();
    qzlist<uint8_t> file;
    const int64_t size = qzsysfile_ReadFile(path, file, 0, 0);
    if (size == -1 || size == -2)
    {
        qzsysdebug::Debug(true, "qzimage", "(unable to open file)\n");
        return -2;
    }
    if (file.count < kFileHeaderSize || file[0] != 'B' || file[1] != 'M')
    {
        qzsysdebug::Debug(true, "qzimage", "(not a bmp)\n");
        return -3;
    }
    const uint8_t* info = file.data + kFileHeaderSize;
    // Tested before the full header length, because such a file may be shorter than 54 bytes and
    // would otherwise get the less exact message. The four extra bytes are those that LoadU32
    // reads.
    if (file.count >= kFileHeaderSize + 4 && LoadU32(info) == kOs2HeaderSize)
    {
        qzsysdebug::Debug(true, "qzimage", "(os21 bmp format not supported)\n");
        return -3;
    }
    if (file.count < kFileHeaderSize + kInfoHeaderSize)
    {
        qzsysdebug::Debug(true, "qzimage", "(not a bmp)\n");
        return -3;
    }
    const uint32_t bitCount = LoadU16(info + 14);
    if (bitCount != 24 && bitCount != 32)
    {
        qzsysdebug::Debug(true, "qzimage", "(cannot load bmp with bit count %d)\n", bitCount);
        return -4;
    }
    const uint32_t compression = LoadU32(info + 16);
    if (compression != kCompressionNone && compression != kCompressionBitFields)
    {
        qzsysdebug::Debug(true, "qzimage", "(compressed bmp not supported)\n");
        return -5;
    }
    const int32_t width = int32_t(LoadU32(info + 4));
    const int32_t storedHeight = int32_t(LoadU32(info + 8));
    // The pixels start where the file header says, not at a fixed 54, so channel masks or a longer
    // info header in between are skipped.
    const uint64_t pixelOffset = LoadU32(file.data + 10);
    // Checked before allocating: the header's numbers are not trusted, the file's length is.
    const uint64_t rowBytes = (uint64_t(bitCount) * uint64_t(width > 0 ? width : 0) + 31) / 32 * 4;
    // File rows are padded to 4 bytes: 5 pixels of 24 bits give (120 + 31) / 32 * 4 = 16. The
    // height is widened before negating, since the negative of INT_MIN does not fit in 32 bits.
    const uint64_t rows = storedHeight < 0 ? uint64_t(-int64_t(storedHeight)) : uint64_t(storedHeight);
    // The order matters: a width of 0 makes rowBytes 0, and an offset past the end would wrap the
    // subtraction, so both are refused before the division. Dividing also avoids a product that
    // could overflow. With 1000 bytes after the offset and 16-byte rows, at most 62 rows pass.
    if (width <= 0 || storedHeight == 0 || storedHeight == INT_MIN || pixelOffset > file.count ||
        rows > (file.count - pixelOffset) / rowBytes)
    {
        qzsysdebug::Debug(true, "qzimage", "(invalid bmp dimensions %dx%d)\n", width, storedHeight);
        return -3;
    }
    const uint64_t components = bitCount / 8;
    const uint64_t outRowBytes = uint64_t(width) * components;
    const bool bottomUp = storedHeight > 0;
    // A positive height means the file starts with the bottom row. Rows are reversed when the
    // file's order differs from the asked one: with 4 bottom-up rows and the top row wanted first,
    // file row 0 lands in output row 3.
    const bool reverse = topRowFirst == bottomUp;
    image.data.Resize(outRowBytes * rows);
    for (uint64_t row = 0; row < rows; ++row)
    {
        const uint64_t at = pixelOffset + row * rowBytes;
        if (at + rowBytes > file.count)
        {
            qzsysdebug::Debug(true, "qzimage", "(scanline %d: read error)\n", row);
            return Fail(image, -6);
        }
        const uint8_t* in = file.data + at;
        uint8_t* out = image.data.data + (reverse ? rows - 1 - row : row) * outRowBytes;
        if (components == 4)
        {
            SwapRedBlue<4>(in, out, uint64_t(width));
        }
        else
        {
            SwapRedBlue<3>(in, out, uint64_t(width));
        }
    }
    // The numbers are filled in only after the last row; until then they are the zeros set by
    // Clear.
    image.width = width;
    image.height = int32_t(rows);
    image.components = int32_t(components);
    image.bits_per_component = 8;
    return 1;
}

int32_t qzimage::SaveBmp(const qzimage& image, const qzstring& path)
{
    qzsysdebug::Debug(false, "qzimage", "saving bmp '%s'=(%dx%dx%dx%d) ", path, image.width, image.height,
                      image.components, image.bits_per_component);
    if (image.components != 3 && image.components != 4)
    {
        qzsysdebug::Debug(true, "qzimage", "(only 3 components supported)\n");
        return -1;
    }
    if (image.bits_per_component != 8 && image.bits_per_component != 16)
    {
        qzsysdebug::Debug(true, "qzimage", "(only 8 or 16 bits per component supported)\n");
        return -1;
    }
    const uint64_t componentBytes = uint64_t(image.bits_per_component / 8);
    // Negative sizes count as 0 here so that they cannot turn into huge unsigned numbers; the next
    // test refuses them.
    const uint64_t pixels = uint64_t(image.width < 0 ? 0 : image.width) * uint64_t(image.height < 0 ? 0 : image.height);
    // The caller's numbers must describe its data; a short list would be read past its end.
    if (image.width < 0 || image.height < 0 || image.data.count < pixels * uint64_t(image.components) * componentBytes)
    {
        qzsysdebug::Debug(true, "qzimage", "(image data does not match %dx%d)\n", image.width, image.height);
        return -1;
    }
    const uint64_t components = uint64_t(image.components);
    // Rows in the file are padded to 4 bytes, unlike those in memory: 5 RGB pixels take 15 bytes
    // in memory and 16 in the file.
    const uint64_t rowBytes = (uint64_t(image.width) * components + 3) / 4 * 4;
    const uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize + uint64_t(image.height) * rowBytes;
    // The header holds the file size in 32 bits, so a larger picture cannot be described.
    if (fileSize > UINT32_MAX)
    {
        qzsysdebug::Debug(true, "qzimage", "(unable to save bmp file '%s')\n", path);
        return -2;
    }
    qzlist<uint8_t> file;
    // The zero fill supplies the header fields not stored below, among them compression 0 (none),
    // and the padding at the end of each row.
    file.Resize(fileSize, 0);
    uint8_t* header = file.data;
    header[0] = 'B';
    header[1] = 'M';
    StoreU32(header + 2, uint32_t(fileSize));
    StoreU32(header + 10, uint32_t(kFileHeaderSize + kInfoHeaderSize));
    uint8_t* info = header + kFileHeaderSize;
    StoreU32(info, uint32_t(kInfoHeaderSize));
    StoreU32(info + 4, uint32_t(image.width));
    // A positive height marks the rows as bottom-up; loading the file with topRowFirst false gives
    // them back in this image's order.
    StoreU32(info + 8, uint32_t(image.height));
    StoreU16(info + 12, 1);
    StoreU16(info + 14, uint16_t(8 * components));
    // Little-endian components: the high byte of a 16-bit one is its second.
    const uint64_t high = componentBytes - 1;
    const uint8_t* in = image.data.data;
    for (int32_t y = 0; y < image.height; ++y)
    {
        // The output position is worked out afresh for each row to step over the padding, while
        // the input pointer simply runs on.
        uint8_t* out = file.data + kFileHeaderSize + kInfoHeaderSize + uint64_t(y) * rowBytes;
        for (int32_t x = 0; x < image.width; ++x, in += components * componentBytes, out += components)
        {
            // For 16-bit RGB, blue comes from in[2 * 2 + 1] = in[5]; a component 0xABCD, stored as
            // CD AB, is written as AB.
            out[0] = in[2 * componentBytes + high];
            out[1] = in[1 * componentBytes + high];
            out[2] = in[0 * componentBytes + high];
            if (components == 4)
            {
                out[3] = in[3 * componentBytes + high];
            }
        }
    }
    if (!qzsysfile_WriteFile(path, file))
    {
        qzsysdebug::Debug(true, "qzimage", "(unable to save bmp file '%s')\n", path);
        return -2;
    }
    qzsysdebug::Debug(false, "qzimage", "ok\n");
    return 1;
}
