#pragma once
#include "core/strings/qzstring_path.h"
#include "file/qz2file.h"
#include "renderer/qzrenderer.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_tempfolder.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturevalue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Fixtures of the texture tests: bitmaps packed here byte by byte (not through the project's writer, so a
// fault there cannot hide one in the reader), ".ttx" files, and a renderer that only counts. Tests only.
namespace qztexture_testing
{
inline qzstring_path ToPath(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

inline void PutU16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

inline void PutU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes.push_back(uint8_t(value >> (8 * i)));
    }
}

// An uncompressed bottom-up BMP of 24, 32 (or, to be refused, 16) bits. texel(x, y) gives R, G, B, A of the
// texel in column x of row y counted from the top of the picture.
inline std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint32_t bits,
                                    const std::function<std::array<uint8_t, 4>(int32_t, int32_t)>& texel)
{
    const uint32_t rowBytes = (bits * uint32_t(width) + 31) / 32 * 4;
    const uint32_t pixelBytes = rowBytes * uint32_t(height);
    std::vector<uint8_t> bytes;
    bytes.push_back('B');
    bytes.push_back('M');
    PutU32(bytes, 14 + 40 + pixelBytes);
    PutU32(bytes, 0);
    PutU32(bytes, 14 + 40);
    PutU32(bytes, 40);
    PutU32(bytes, uint32_t(width));
    PutU32(bytes, uint32_t(height)); // positive: the bottom row is stored first
    PutU16(bytes, 1);
    PutU16(bytes, bits);
    PutU32(bytes, 0); // no compression
    PutU32(bytes, pixelBytes);
    PutU32(bytes, 2835);
    PutU32(bytes, 2835);
    PutU32(bytes, 0);
    PutU32(bytes, 0);
    for (int32_t row = height - 1; row >= 0; --row)
    {
        const size_t start = bytes.size();
        for (int32_t x = 0; x < width; ++x)
        {
            const std::array<uint8_t, 4> rgba = texel(x, row);
            if (bits == 16)
            {
                PutU16(bytes, 0);
                continue;
            }
            bytes.push_back(rgba[2]); // stored B, G, R(, A)
            bytes.push_back(rgba[1]);
            bytes.push_back(rgba[0]);
            if (bits == 32)
            {
                bytes.push_back(rgba[3]);
            }
        }
        bytes.resize(start + rowBytes, 0);
    }
    return bytes;
}

// A texel pattern that tells position and channel apart.
inline std::array<uint8_t, 4> Pattern(int32_t x, int32_t y)
{
    return {uint8_t(x), uint8_t(y), uint8_t(x + y), uint8_t(200)};
}

inline void WriteBmp(const std::string& path, int32_t width, int32_t height, uint32_t bits)
{
    qztest_tempfolder::Write(path, MakeBmp(width, height, bits, Pattern));
}

// A ".ttx" file in the text property form.
inline bool WriteTtx(const std::string& path, const qztexturevalue& value)
{
    const qz2file saver{};
    return saver.SaveFile(ToPath(path),
                          qztyped_pointer{&qztype::Get<qztexturevalue>(), const_cast<qztexturevalue*>(&value)});
}

inline qztexturevalue RgbaValue(int32_t width, int32_t height)
{
    qztexturevalue value;
    value.type = "type_rgba";
    value.width = width;
    value.height = height;
    value.depth = 1;
    value.nummipmap = 1;
    value.data.Resize(uint64_t(width) * uint64_t(height) * 4, 7);
    return value;
}

// Counts the textures it is asked to create (created, level_reductions); no device.
class countingrenderer : public qztest_nullrenderer
{
public:
    explicit countingrenderer(kind rendererKind)
        : qztest_nullrenderer(rendererKind)
    {
        on_create = [](qztexture& texture)
        {
            texture.uploaded_width = uint32_t(texture.width);
            texture.uploaded_height = uint32_t(texture.height);
        };
    }
};

// An OpenGL-like renderer whose context is current on one thread only: the thread that made it, or the one
// given to BindToThisThread.
class threadrenderer : public countingrenderer
{
public:
    threadrenderer()
        : countingrenderer(kind::opengl)
    {
    }

    bool CanCreateOnThisThread() const override { return std::this_thread::get_id() == m_Owner.load(); }

    void BindToThisThread() { m_Owner.store(std::this_thread::get_id()); }

private:
    std::atomic<std::thread::id> m_Owner{std::this_thread::get_id()};
};

using currentrenderer = qztest_currentrenderer;
} // namespace qztexture_testing
