/*
 * Checks the size arithmetic, text parsing and construction of qztexture. The free functions are
 * driven by tables of type numbers with expected bytes, levels or components. The member tests
 * build a texture, change its texts or numbers and call the method that brings the other side into
 * line: ParseTypeAndTargetText goes from text to number, UpdateTypeAndTargetText from number to
 * text.
 */
#include "support/qztest_logcapture.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>

namespace
{
// The bytes count up from 1, so a byte that is moved, dropped or filled in shows in the result.
// The type is set to RGBA whatever the text says; the two may disagree until the caller runs
// ParseTypeAndTargetText.
qztexture TextureWithTexts(const char* typeText, const char* targetText, uint64_t pixelBytes)
{
    qzlist<uint8_t> pixels;
    for (uint64_t i = 0; i < pixelBytes; ++i)
    {
        pixels.PushBack(uint8_t(i + 1));
    }
    qztexture texture(qztexture::kTypeRgba, qztexture::kTarget2d, 2, 1, 1, 0, 0, 0, false, 0, 0.0f,
                      qzstring_path("parse_test.ttx"), pixels);
    texture.type_text = qzstring_u8::ConstructFromCString(typeText);
    texture.target_text = qzstring_u8::ConstructFromCString(targetText);
    return texture;
}
} // namespace

// Block types round each side up to whole 4x4 blocks: 5x5 of type 12 takes 2 x 2 blocks of 16
// bytes, 64. A 4x4 image of type 16 or 18 is charged a minimum of 32 bytes. Numbers outside the
// table, 99 and -1, count four bytes a texel (3 x 2 x 4 = 24), and a zero height gives 0.
TEST(qztexture, ImageSizeFollowsTheStorageRuleOfTheType)
{
    // width, height, type, bytes
    const std::tuple<int32_t, int32_t, int32_t, uint32_t> cases[] = {
        {1, 1, 10, 8},   {5, 5, 12, 64}, {4, 4, 13, 8},  {4, 4, 16, 32},  {4, 4, 18, 32},  {3, 2, 2, 24},
        {3, 2, 6, 96},   {3, 2, 5, 72},  {3, 2, 0, 6},   {3, 2, 99, 24},  {3, 2, -1, 24},  {16, 16, 17, 128},
        {32, 8, 19, 64}, {8, 8, 22, 64}, {8, 8, 14, 32}, {8, 8, 27, 256}, {1000, 0, 2, 0},
    };
    for (const auto& [width, height, type, bytes] : cases)
    {
        SCOPED_TRACE(testing::Message() << width << "x" << height << " type " << type);
        EXPECT_EQ(qztexture_GetImageSize(width, height, type), bytes);
    }
}

// Each level halves both sides, not below 1. Type 2 runs down to 1x1: 256x64 has 9 levels with
// 21847 texels, 87388 bytes. Type 20 stops at 4x4, so 256x256 takes 43688 bytes; type 10 goes on
// to 2x2 and 1x1, one 8-byte block each, which makes 43704.
TEST(qztexture, DataSizeOfAChainCountsEveryLevel)
{
    // width, height, type, with mips, bytes
    const std::tuple<int32_t, int32_t, int32_t, bool, uint32_t> cases[] = {
        {256, 256, 2, true, 349524}, {256, 256, 20, true, 43688},  {256, 256, 10, true, 43704},
        {256, 64, 2, true, 87388},   {256, 256, 2, false, 262144}, {2, 2, 20, true, 8},
    };
    for (const auto& [width, height, type, mips, bytes] : cases)
    {
        SCOPED_TRACE(testing::Message() << width << "x" << height << " type " << type);
        EXPECT_EQ(qztexture_GetDataSize(width, height, type, mips), bytes);
    }
    EXPECT_EQ(qztexture_GetLevelCount(256, 64, 2), 9);
    EXPECT_EQ(qztexture_GetLevelCount(256, 256, 21), 7);
    EXPECT_EQ(qztexture_GetLevelCount(2, 2, 22), 1); // ETC below 4 texels keeps its one level
}

TEST(qztexture, SizesOfHugeImagesStopAtTheLargestValue)
{
    // Texel counts near 2^62 times 8 to 16 bytes pass 2^64; a wrapped size would pass short data as enough.
    const std::tuple<int32_t, int32_t, int32_t> cases[] = {
        {1 << 30, 1 << 30, 6}, {INT32_MAX, INT32_MAX, 5}, {INT32_MAX, INT32_MAX, 9}, {INT32_MAX, INT32_MAX, 6}};
    // The first case is exactly 2^60 texels of 16 bytes, 2^64 in all, which would wrap to 0.
    for (const auto& [width, height, type] : cases)
    {
        SCOPED_TRACE(testing::Message() << width << "x" << height << " type " << type);
        EXPECT_EQ(qztexture_GetImageSize64(width, height, type), UINT64_MAX);
        EXPECT_EQ(qztexture_GetDataSize64(width, height, type, true), UINT64_MAX);
    }
    // At half a byte a texel even the largest image stays near 2^61; the odd last texel rounds up
    // to a whole byte.
    EXPECT_EQ(qztexture_GetImageSize64(INT32_MAX, INT32_MAX, 17), 2305843007066210305u) << "PVRTC never wraps";
}

TEST(qztexture, ComponentCountFollowsTheType)
{
    const std::pair<int32_t, int32_t> cases[] = {{0, 1},  {1, 2},  {2, 4},  {5, 3},  {10, 3}, {12, 4},
                                                 {15, 2}, {20, 3}, {24, 2}, {27, 4}, {28, 4}, {-5, 4}};
    for (const auto& [type, components] : cases)
    {
        SCOPED_TRACE(type);
        EXPECT_EQ(qztexture_GetComponentCount(type), components);
    }
}

TEST(qztexture, ParsesCurrentAndOlderTextsAndReportsUnknownOnes)
{
    // type text, target text, type, target, reported
    const std::tuple<const char*, const char*, int32_t, int32_t, bool> cases[] = {
        {"type_alpha", "target_2d", 0, 0, false},
        {"type_1d_comp_s3tc_dxt5_rgba", "target_cubemap", 12, 2, false},
        {"type_rgba_16f", "target_2d_array", 9, 3, false},
        {"type_basisu", "target_buffer", 27, 5, false},
        {"type_1d_buffer", "target_1d", 26, 4, false},
        {"type_r_32f", "target_cube", 2, 0, true},
        {"type_depthmap_stencil", "target_3d", 2, 1, true},
        {"TYPE_RGBA", "Target_3d", 2, 0, true},
    };
    for (const auto& [typeText, targetText, type, target, reported] : cases)
    {
        SCOPED_TRACE(typeText);
        qztexture texture = TextureWithTexts(typeText, targetText, 8);
        // No expected type is 5, so a fallback to 2 must have been written by the parse and cannot
        // be left over.
        texture.type = 5;
        const qztest_logcapture log;
        texture.ParseTypeAndTargetText();
        EXPECT_EQ(texture.type, type);
        EXPECT_EQ(texture.target, target);
        EXPECT_EQ(log.Contains("(unknown typename '" + std::string(typeText) + "' for texture 'parse_test.ttx')\n"),
                  reported);
        EXPECT_EQ(texture.pixel_data.count, 8u);
    }
}

TEST(qztexture, OlderRgbTextWidensThePixelsToRgba)
{
    // Six bytes are two texels of three; each gains an alpha of 255, which makes eight.
    qztexture texture = TextureWithTexts("type_rgb", "target_2d", 6);
    texture.ParseTypeAndTargetText();
    EXPECT_EQ(texture.type, qztexture::kTypeRgba);
    const uint8_t expected[] = {1, 2, 3, 255, 4, 5, 6, 255};
    ASSERT_EQ(texture.pixel_data.count, 8u);
    for (uint64_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(texture.pixel_data[i], expected[i]) << i;
    }

    // A trailing byte that makes no texel is dropped rather than read past.
    qztexture ragged = TextureWithTexts("type_rgb", "target_2d", 7);
    ragged.ParseTypeAndTargetText();
    EXPECT_EQ(ragged.pixel_data.count, 8u);
}

TEST(qztexture, ConstructionClampsHeightAndDepthAndSetsTheTexts)
{
    qzlist<uint8_t> pixels;
    pixels.Resize(12, 9);
    // Height 0 and depth -3 both become 1, and the texts come from the numbers 12 and 3. The
    // constructor empties the list it is given, so a caller who still needs the bytes must copy
    // them first.
    qztexture texture(12, 3, 7, 0, -3, 1, 1, 0, true, 4, 2.0f, qzstring_path("made"), pixels);
    EXPECT_EQ(texture.width, 7);
    EXPECT_EQ(texture.height, 1);
    EXPECT_EQ(texture.depth, 1);
    EXPECT_EQ(texture.uv_scale, 1.0f);
    EXPECT_EQ(texture.level_reduction, -1);
    EXPECT_EQ(texture.renderer_object, nullptr);
    EXPECT_EQ(texture.pixel_data.count, 12u);
    EXPECT_EQ(pixels.count, 0u) << "the pixels are taken over";
    EXPECT_TRUE(texture.type_text == qzstring_u8("type_rgba_s3tc_dxt5"));
    EXPECT_TRUE(texture.target_text == qzstring_u8("target_2d_array"));

    // A value outside its table leaves the text as it was.
    texture.type = 40;
    texture.target = -1;
    texture.UpdateTypeAndTargetText();
    EXPECT_TRUE(texture.type_text == qzstring_u8("type_rgba_s3tc_dxt5"));
    EXPECT_TRUE(texture.target_text == qzstring_u8("target_2d_array"));

    const qztexture moved(std::move(texture));
    EXPECT_EQ(moved.pixel_data.count, 12u);
    EXPECT_EQ(texture.pixel_data.count, 0u);
    EXPECT_EQ(moved.mip_count, 4);
}

TEST(qztexture, NameInEightBitsMarksWideUnits)
{
    qzlist<uint8_t> none;
    qzstring_path name("ab");
    // U+263A does not fit in eight bits and becomes '?', while U+00E9 fits and stays one byte, so
    // the length remains 4; the result is not UTF-8.
    name.AppendChar(u'\x263a');
    name.AppendChar(u'\xe9');
    const qztexture texture(2, 0, 1, 1, 1, 0, 0, 0, false, 0, 0.0f, name, none);
    const qzstring_u8 narrow = texture.GetName();
    ASSERT_EQ(narrow.GetLength(), 4u);
    EXPECT_EQ(narrow[2], '?');
    // Plain char may be signed, in which case 0xe9 would compare as a negative number.
    EXPECT_EQ(uint8_t(narrow[3]), 0xe9);
}
