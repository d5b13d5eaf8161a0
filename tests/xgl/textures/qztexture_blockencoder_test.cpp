/*
 * Checks the BC1 and BC3 block encoder in two ways: by reading the bits of its blocks directly,
 * and by having Pillow decode its output through python3. The helpers build 4 × 4 blocks from
 * colours that RGB565 can hold, so the expected texels are the input texels themselves and no
 * error tolerance is needed. BlockRow lays such blocks out as one image, which passes through
 * EncodeImage, the decoder and a comparison byte by byte. The decoder test is skipped where
 * python3 with Pillow is not found.
 */
#include "support/qztest_bcdecoder.h"
#include "support/qztest_tempfolder.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexture_blockencoder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
using rgba = std::array<uint8_t, 4>;

// Blocks of 4 × 4 texels side by side in one row of an image, each block from its own texel function.
std::vector<uint8_t> BlockRow(const std::vector<std::array<rgba, 16>>& blocks)
{
    const size_t width = blocks.size() * 4;
    // The image is 4 rows high with 4 bytes a texel, hence the two factors of 4.
    std::vector<uint8_t> texels(width * 4 * 4);
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        for (size_t i = 0; i < 16; ++i)
        {
            // Texel 6 of block 2 lands at x = 10, y = 1. In a row of three blocks the width is 12,
            // so its bytes start at (12 + 10) * 4 = 88.
            const size_t x = b * 4 + i % 4;
            const size_t y = i / 4;
            std::copy(blocks[b][i].begin(), blocks[b][i].end(), texels.begin() + long((y * width + x) * 4));
        }
    }
    return texels;
}

std::array<rgba, 16> Flat(const rgba& colour)
{
    std::array<rgba, 16> block;
    block.fill(colour);
    return block;
}

// Unpacks with the encoder's own function, so the result is a colour that a block endpoint can
// store without rounding. The alpha passes through unchanged.
rgba Representable(uint16_t packed, uint8_t alpha)
{
    int32_t rgb[3];
    qztexture_blockencoder::UnpackRgb565(packed, rgb);
    return {uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2]), alpha};
}
} // namespace

TEST(qztexture_blockencoder, Rgb565RoundTripsEveryColour)
{
    // The counter is wider than 16 bits because a uint16_t would wrap to 0 after 65535 and the
    // loop would not end.
    for (uint32_t packed = 0; packed < 65536; ++packed)
    {
        const rgba colour = Representable(uint16_t(packed), 255);
        ASSERT_EQ(qztexture_blockencoder::PackRgb565(colour[0], colour[1], colour[2]), packed);
    }
    // Components outside 0 to 255 are clamped: -5 packs like 0 and 300 like 255.
    EXPECT_EQ(qztexture_blockencoder::PackRgb565(-5, 300, 128), qztexture_blockencoder::PackRgb565(0, 255, 128));
}

TEST(qztexture_blockencoder, RefusesOtherTypesAndEmptySizes)
{
    const std::vector<uint8_t> texels(64, 9);
    const qztexture_blockencoder encoder;
    qzlist<uint8_t> out;
    EXPECT_FALSE(encoder.EncodeImage(texels.data(), 4, 4, qztexture::kTypeRgba, out));
    EXPECT_FALSE(encoder.EncodeImage(texels.data(), 0, 4, qztexture::kTypeRgbS3tcDxt1, out));
    EXPECT_EQ(out.count, 0u);
    // A 1 × 1 image still takes a whole BC3 block of 16 bytes.
    ASSERT_TRUE(encoder.EncodeImage(texels.data(), 1, 1, qztexture::kTypeRgbaS3tcDxt5, out));
    EXPECT_EQ(out.count, 16u);
}

TEST(qztexture_blockencoder, ThreeColourModeOnlyWhereTexelsAreTransparent)
{
    std::array<rgba, 16> block = Flat({200, 100, 50, 255});
    // Alpha 127 lies just below the middle of the range and must already count as transparent.
    block[5] = {0, 0, 0, 127};
    const qztexture_blockencoder encoder;
    uint8_t bytes[8];
    encoder.EncodeBc1Block(block[0].data(), true, bytes);
    // The endpoints are stored low byte first. Their order selects the mode: c0 > c1 means four
    // colours, otherwise three colours and a transparent index 3.
    const uint16_t c0 = uint16_t(bytes[0] | bytes[1] << 8);
    const uint16_t c1 = uint16_t(bytes[2] | bytes[3] << 8);
    EXPECT_LE(c0, c1) << "transparent texels need the three-colour order";
    // Indices take two bits each from byte 4 on, four texels to a byte, so texel 5 sits in bits 2
    // and 3 of byte 5.
    EXPECT_EQ((bytes[4 + 5 / 4] >> (2 * (5 % 4))) & 3, 3) << "the transparent texel takes index 3";
    // Without transparency the same block stays in the four-colour order (or one colour).
    encoder.EncodeBc1Block(block[0].data(), false, bytes);
    EXPECT_GE(uint16_t(bytes[0] | bytes[1] << 8), uint16_t(bytes[2] | bytes[3] << 8));
}

// Flat blocks of colours RGB565 holds decode exactly, in BC1 and BC3 and with both fits; so do blocks of two such
// colours, on the main diagonal and across it (red against green), and two-level alpha.
TEST(qztexture_blockencoder, OutsideDecoderReadsRepresentableColoursExactly)
{
    const std::string python = qztest_bcdecoder::FindPython();
    if (python.empty())
    {
        GTEST_SKIP() << "no python3 with Pillow (Debian python3-pil)";
    }
    std::vector<std::array<rgba, 16>> blocks;
    for (uint32_t i = 0; i < 64; ++i)
    {
        // The largest value, 63 * 1031 + 7 = 64960, still fits 16 bits, so the 64 colours are
        // distinct. The alphas run from 0 to 252.
        blocks.push_back(Flat(Representable(uint16_t(i * 1031 + 7), uint8_t(i * 4))));
    }
    for (const auto& [a, b] : {std::pair{Representable(0xF800, 255), Representable(0x07E0, 0)},
                               std::pair{Representable(0x1234, 10), Representable(0xFFFF, 250)},
                               std::pair{Representable(0x001F, 255), Representable(0xFFE0, 255)}})
    {
        std::array<rgba, 16> two;
        for (size_t i = 0; i < 16; ++i)
        {
            // As 7 leaves 1 when divided by 3, this picks the texels whose index divides by 3: six
            // get a and ten get b.
            two[i] = (i * 7) % 3 == 0 ? a : b;
        }
        blocks.push_back(two);
    }
    const std::vector<uint8_t> texels = BlockRow(blocks);
    const int32_t width = int32_t(blocks.size() * 4);
    qztest_tempfolder folder("qztexture_blockencoder_test");
    for (const auto fit : {qztexture_blockencoder::Fit::PrincipalAxis, qztexture_blockencoder::Fit::BoundingBox})
    {
        for (const int32_t type : {qztexture::kTypeRgbS3tcDxt1, qztexture::kTypeRgbaS3tcDxt5})
        {
            const bool bc3 = type == qztexture::kTypeRgbaS3tcDxt5;
            SCOPED_TRACE(std::string(bc3 ? "BC3" : "BC1") +
                         (fit == qztexture_blockencoder::Fit::BoundingBox ? " box" : " axis"));
            qzlist<uint8_t> out;
            ASSERT_TRUE(qztexture_blockencoder(fit).EncodeImage(texels.data(), width, 4, type, out));
            qztest_bcdecoder::level level{width, 4, std::vector<uint8_t>(out.data, out.data + out.count)};
            std::vector<std::vector<uint8_t>> decoded;
            ASSERT_TRUE(qztest_bcdecoder::Decode(python, bc3 ? "DXT5" : "DXT1", {level}, folder.GetPath(), decoded));
            ASSERT_EQ(decoded[0].size(), texels.size());
            for (size_t i = 0; i < texels.size(); ++i)
            {
                const bool isAlpha = i % 4 == 3;
                // The BC1 type used here carries no alpha, so the decoder must give 255 even for
                // blocks whose source alpha is 0.
                const uint8_t expected = isAlpha && !bc3 ? 255 : texels[i];
                ASSERT_EQ(decoded[0][i], expected) << "texel " << i / 4 << " component " << i % 4;
            }
        }
    }
}
