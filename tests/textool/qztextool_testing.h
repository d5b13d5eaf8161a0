#pragma once
#include "core/strings/qzstring_path.h"
#include "file/qzimage.h"
#include "support/qztest_bcdecoder.h"
#include "textool/qztextool_mipchain.h"
#include "xgl/textures/qztexture.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

// Fixtures of the texture tool's tests: the content of make_test_assets, the levels of a texture and the box-filtered
// levels of its source. Tests only.
namespace qztextool_testing
{
inline qzstring_path ToPath(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

// A texture written by the make_test_assets fixture; ctest runs the fixture before these suites.
inline std::string Asset(const std::string& name)
{
    return std::string(QZ_TEST_ASSETS_DIR) + "/texture/" + name;
}

inline bool HaveAssets()
{
    return std::filesystem::exists(Asset("colorbars.bmp"));
}

// The stored levels of a loaded texture, split by the storage rule of its type.
inline std::vector<qztest_bcdecoder::level> SplitLevels(const qztexture& texture)
{
    std::vector<qztest_bcdecoder::level> levels;
    int32_t w = texture.width;
    int32_t h = texture.height;
    uint64_t at = 0;
    for (int32_t i = 0; i < std::max(texture.mip_count, 1); ++i)
    {
        const uint64_t size = qztexture_GetImageSize(w, h, texture.type);
        levels.push_back(
            {w, h, std::vector<uint8_t>(texture.pixel_data.data + at, texture.pixel_data.data + at + size)});
        at += size;
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    return levels;
}

// The source and its box-filtered levels, as many as asked.
inline std::vector<std::vector<uint8_t>> BoxLevels(const qzimage& top, size_t count)
{
    std::vector<std::vector<uint8_t>> levels;
    qzimage level = top;
    for (size_t i = 0; i < count; ++i)
    {
        levels.emplace_back(level.data.data, level.data.data + level.data.count);
        qzimage next;
        qztextool_mipchain::Halve(level, next);
        level = next;
    }
    return levels;
}

// Peak signal-to-noise ratio of the R, G and B components, in dB (1000 for identical texels).
inline double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        if (i % 4 != 3)
        {
            const double d = double(a[i]) - double(b[i]);
            sum += d * d;
            ++count;
        }
    }
    return sum == 0.0 ? 1000.0 : 10.0 * std::log10(255.0 * 255.0 / (sum / double(count)));
}
} // namespace qztextool_testing
