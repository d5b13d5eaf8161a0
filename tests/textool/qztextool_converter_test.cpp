/*
 * Exercises the image-to-texture conversion from three sides: through the library, through the
 * command-line tool, and through a block decoder run with Python. Sources come from rendered
 * recipe patterns, from prepared asset files or from hand-patched BMP bytes. Each one is converted
 * to a .ttx in a temporary folder and, where that should succeed, read back with the texture
 * reader, so the checks see what landed on disk. Quality tests compare the decoder's texels with
 * box-filtered levels of the source, level by level, and skip when no decoder is found.
 */
#include "support/qztest_tempfolder.h"
#include "textool/qztextool_converter.h"
#include "textool/qztextool_recipeimage.h"
#include "textool/qztextool_testing.h"
#include "xgl/qztexture_testing.h"
#include "xgl/textures/qztexture_file.h"
#include "xgl/textures/qztexture_ref.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace qztextool_testing;

namespace
{
// A 0×0 texture without pixels, used as the target that qztexture_LoadTtx fills by reference. If a
// load is never reached, the zero sizes make the later size checks fail.
qztexture MakeEmptyTexture()
{
    qzlist<uint8_t> none;
    return qztexture(qztexture::kTypeRgba, qztexture::kTarget2d, 0, 0, 1, 0, 0, 0, false, 0, 0.0f, qzstring_path(),
                     none);
}

// A recipe image rendered and saved as a BMP: sizes the committed fixtures do not cover.
void WritePattern(const std::string& path, const char* pattern, int32_t width, int32_t height)
{
    // The assertions below leave only this helper when they fail; the calling test goes on and
    // fails later, where it needs the file.
    qztextool_recipeimage recipe;
    recipe.pattern = qzstring_u8::ConstructFromChars(64, pattern);
    recipe.width = width;
    recipe.height = height;
    recipe.colour1[3] = 0; // alpha varies, so the file has 32 bits
    qzimage image;
    std::string error;
    ASSERT_TRUE(recipe.Render(image, "", error)) << error;
    ASSERT_EQ(qzimage::SaveBmp(image, qzstring::ConstructFromChars(path.size(), path.c_str())), 1);
}

// Converts through the library and reads the result back with the texture file reader.
void ConvertAndLoad(const std::string& bmp, const std::string& ttx, const std::string& type, bool mips,
                    qztexture& texture)
{
    qztextool_converter converter;
    ASSERT_TRUE(converter.SetType(type));
    converter.SetMipmaps(mips);
    std::string error;
    ASSERT_TRUE(converter.Convert(bmp, ttx, error)) << error;
    ASSERT_TRUE(qztexture_LoadTtx(ToPath(ttx), texture));
}

// Skip message for the tests that need decoded blocks.
constexpr const char* kNoDecoder = "no python3 with Pillow (Debian python3-pil)";

// An asset of make_test_assets converted with the type and fit, decoded by the outside decoder, and the
// box-filtered levels of its source. False, without a failure, when no decoder is installed.
bool DecodeAsset(const std::string& asset, const std::string& type, const std::string& fit,
                 std::vector<std::vector<uint8_t>>& decoded, std::vector<std::vector<uint8_t>>& reference)
{
    // Being static, the search for an interpreter runs once per process, and later calls reuse the
    // result, an empty one included.
    static const std::string python = qztest_bcdecoder::FindPython();
    // Missing assets are recorded as a failure and also return false, so the caller's skip does
    // not hide them. A missing interpreter alone returns false with nothing recorded.
    EXPECT_TRUE(HaveAssets()) << "run through ctest: the make_test_assets fixture writes " << Asset("");
    if (python.empty() || !HaveAssets())
    {
        return false;
    }
    qztest_tempfolder folder("qztextool_converter_test");
    const std::string ttx = folder.File("out.ttx");
    qztextool_converter converter;
    // EXPECT is used throughout because the fatal ASSERT macros need a function returning void.
    // After a failed step the function carries on and still returns true, with the failure
    // recorded.
    EXPECT_TRUE(converter.SetType(type) && converter.SetFit(fit));
    std::string error;
    EXPECT_TRUE(converter.Convert(Asset(asset), ttx, error)) << error;
    qztexture texture = MakeEmptyTexture();
    EXPECT_TRUE(qztexture_LoadTtx(ToPath(ttx), texture));
    const std::vector<qztest_bcdecoder::level> levels = SplitLevels(texture);
    // Every type other than DXT5 is decoded as DXT1, which covers both dxt1 and dxt1a. Call this
    // helper with block-compressed types only, since type_rgba would be labelled DXT1 too.
    const std::string fourcc = texture.type == qztexture::kTypeRgbaS3tcDxt5 ? "DXT5" : "DXT1";
    EXPECT_TRUE(qztest_bcdecoder::Decode(python, fourcc, levels, folder.GetPath(), decoded));
    qzimage source;
    EXPECT_TRUE(qztextool_converter::LoadRgba(Asset(asset), source, error)) << error;
    // Asking for as many reference levels as the file holds lets callers use one index for both
    // lists.
    reference = BoxLevels(source, levels.size());
    return true;
}

// Runs the built tool and gives back its exit code, 0 for success, with its error output in
// errors. Callers put paths in single quotes so that each stays one argument.
int RunTool(const std::string& arguments, std::string& errors, const qztest_tempfolder& folder)
{
    return folder.RunProgram(QZ_TEXTOOL_PATH, arguments, errors);
}
} // namespace

TEST(qztextool_converter, DataSizeFollowsTypeAndTheFileLoads)
{
    qztest_tempfolder folder("qztextool_converter_test");
    // Sizes off the 4-texel block grid (5×3, 7×1), a single texel, and 16384, the widest accepted:
    // the bad-input test below expects 16385 to be refused.
    const std::pair<int32_t, int32_t> sizes[] = {{64, 64}, {40, 24}, {5, 3}, {1, 1}, {7, 1}, {16384, 1}};
    for (const auto& [width, height] : sizes)
    {
        const std::string bmp = folder.File("in_" + std::to_string(width) + "x" + std::to_string(height) + ".bmp");
        WritePattern(bmp, "gradient", width, height);
        for (const char* type : {"type_rgba", "type_rgb_s3tc_dxt1", "type_rgba_s3tc_dxt1", "type_rgba_s3tc_dxt5"})
        {
            for (const bool mips : {true, false})
            {
                SCOPED_TRACE(bmp + " " + type + (mips ? " with mips" : " top level"));
                qztexture texture = MakeEmptyTexture();
                ConvertAndLoad(bmp, folder.File("out.ttx"), type, mips, texture);
                EXPECT_STREQ(texture.type_text.GetData(), type);
                EXPECT_EQ(texture.width, width);
                EXPECT_EQ(texture.height, height);
                EXPECT_EQ(texture.depth, 1);
                EXPECT_EQ(texture.mip_count, mips ? qztexture_GetLevelCount(width, height, texture.type) : 1);
                EXPECT_EQ(texture.pixel_data.count, qztexture_GetDataSize(width, height, texture.type, mips));
            }
        }
    }
    // The cache's loader takes it as well, by its name without extension.
    const std::string bmp = folder.File("cached.bmp");
    WritePattern(bmp, "checker", 16, 8);
    qztexture texture = MakeEmptyTexture();
    ConvertAndLoad(bmp, folder.File("cached.ttx"), "dxt5", true, texture);
    const qztexture_ref loaded =
        qztexturecache::LoadTexture(ToPath(folder.File("cached")), qztexture_loadoptions::KeepPixels());
    // Fatal, because the lines below dereference the reference.
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->type, qztexture::kTypeRgbaS3tcDxt5);
    // 16×8, 8×4, 4×2, 2×1 and 1×1 make five levels.
    EXPECT_EQ(loaded->mip_count, 5);
    // Passing both ends of both ranges makes different byte counts compare unequal instead of
    // reading past the shorter one.
    EXPECT_TRUE(std::equal(loaded->pixel_data.data, loaded->pixel_data.data + loaded->pixel_data.count,
                           texture.pixel_data.data, texture.pixel_data.data + texture.pixel_data.count));
}

// Over the whole chain, and level by level wherever no block straddles more than two bars: a BC1 block holds
// colours on one line only, so the levels whose bars are narrower than 4 texels cannot keep four bars apart.
TEST(qztextool_converter, OutsideDecoderSeesColourBarsAndGradientAbove32dB)
{
    for (const char* asset : {"colorbars.bmp", "gradient.bmp"})
    {
        const bool bars = std::string(asset) == "colorbars.bmp";
        for (const char* type : {"dxt1", "dxt5"})
        {
            for (const char* fit : {"principal_axis", "bounding_box"})
            {
                SCOPED_TRACE(std::string(asset) + " " + type + " " + fit);
                std::vector<std::vector<uint8_t>> decoded;
                std::vector<std::vector<uint8_t>> reference;
                if (!DecodeAsset(asset, type, fit, decoded, reference))
                {
                    // Skipping returns from the whole test, so the remaining assets, types and
                    // fits are not tried either.
                    GTEST_SKIP() << kNoDecoder;
                }
                std::vector<uint8_t> allDecoded;
                std::vector<uint8_t> allReference;
                std::string figures;
                for (size_t level = 0; level < decoded.size(); ++level)
                {
                    // Checked first because the two buffers are compared byte for byte.
                    ASSERT_EQ(decoded[level].size(), reference[level].size());
                    allDecoded.insert(allDecoded.end(), decoded[level].begin(), decoded[level].end());
                    allReference.insert(allReference.end(), reference[level].begin(), reference[level].end());
                    const double psnr = Psnr(decoded[level], reference[level]);
                    char figure[32];
                    std::snprintf(figure, sizeof(figure), " %.1f", psnr);
                    figures += figure;
                    // Four bytes per texel: 4096 bytes are 1024 texels, so the level is 32 wide.
                    // This holds only for square assets.
                    const size_t width = size_t(std::lround(std::sqrt(double(decoded[level].size() / 4)))); // square
                    // The gradient is held to the limit on every level, the bars only from 32
                    // texels up. Smaller bar levels still count in the chain figure.
                    if (!bars || width >= 32)
                    {
                        EXPECT_GE(psnr, 32.0) << "level " << level;
                    }
                }
                // Computed over all bytes together, not averaged over the levels, so the large
                // levels dominate and a 1×1 level hardly counts.
                const double chain = Psnr(allDecoded, allReference);
                EXPECT_GE(chain, 32.0);
                std::printf("%s %s %s: chain %.1f dB, levels%s\n", asset, type, fit, chain, figures.c_str());
            }
        }
    }
}

TEST(qztextool_converter, Bc3AlphaWithinOneSeventhOfFullRange)
{
    std::vector<std::vector<uint8_t>> decoded;
    std::vector<std::vector<uint8_t>> reference;
    if (!DecodeAsset("alpharamp.bmp", "dxt5", "principal_axis", decoded, reference))
    {
        GTEST_SKIP() << kNoDecoder;
    }
    // Halving a larger side of 64 down to 1 gives seven levels.
    ASSERT_EQ(decoded.size(), 7u);
    int worst = 0;
    for (size_t level = 0; level < decoded.size(); ++level)
    {
        // Alpha is the fourth byte of each RGBA texel, hence the start at 3 and the step of 4.
        for (size_t i = 3; i < decoded[level].size(); i += 4)
        {
            worst = std::max(worst, std::abs(int(decoded[level][i]) - int(reference[level][i])));
        }
    }
    // A block's eight-value alpha mode steps in sevenths between its two end values, at most 255 /
    // 7, about 36.4. An error of 36 passes (252) and 37 fails (259).
    EXPECT_LE(worst * 7, 255);
}

TEST(qztextool_converter, Bc1TransparentExactlyWhereSourceAlphaBelowHalf)
{
    std::vector<std::vector<uint8_t>> decoded;
    std::vector<std::vector<uint8_t>> reference;
    if (!DecodeAsset("cutout.bmp", "dxt1a", "principal_axis", decoded, reference))
    {
        GTEST_SKIP() << kNoDecoder;
    }
    ASSERT_EQ(decoded.size(), 6u); // 40 × 24 down to 1 × 1
    size_t transparent = 0;
    for (size_t level = 0; level < decoded.size(); ++level)
    {
        for (size_t i = 3; i < decoded[level].size(); i += 4)
        {
            // The threshold applies to the filtered alpha of each level, not just to the source:
            // 127 must decode to 0 and 128 to 255, with nothing in between.
            const bool below = reference[level][i] < 128;
            transparent += below ? 1 : 0;
            ASSERT_EQ(decoded[level][i], below ? 0 : 255) << "level " << level << " texel " << i / 4;
        }
    }
    // Keeps the test from passing on a picture with hardly any transparent texels, where the loop
    // would prove little.
    EXPECT_GT(transparent, 400u);
}

TEST(qztextool_converter, BadInputNamesTheFileAndWritesNothing)
{
    using qztexture_testing::MakeBmp;
    using qztexture_testing::Pattern;
    qztest_tempfolder folder("qztextool_converter_test");

    struct bad
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };

    std::vector<uint8_t> truncated = MakeBmp(8, 8, 24, Pattern);
    // 80 bytes cannot hold the 8 × 8 × 3 = 192 bytes of pixels that the header still promises.
    truncated.resize(80);
    std::vector<uint8_t> eightBits = MakeBmp(4, 4, 24, Pattern);
    // Byte 28 of a BMP is the low byte of its bits per pixel. Only the header changes here; the
    // pixel data stays 24-bit.
    eightBits[28] = 8;
    std::vector<uint8_t> compressed = MakeBmp(4, 4, 24, Pattern);
    // Byte 30 starts the compression field, where 0 means uncompressed.
    compressed[30] = 1;
    const bad cases[] = {
        {"text.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'b', 'i', 't', 'm', 'a', 'p'}},
        {"short.bmp", {'B', 'M', 0, 0}},
        {"sixteen.bmp", MakeBmp(4, 4, 16, Pattern)},
        {"eight.bmp", eightBits},
        {"rle.bmp", compressed},
        {"zero_width.bmp", MakeBmp(0, 4, 24, Pattern)},
        {"zero_height.bmp", MakeBmp(4, 0, 24, Pattern)},
        {"too_wide.bmp", MakeBmp(16385, 1, 24, Pattern)},
        {"truncated.bmp", truncated},
    };
    for (const bad& input : cases)
    {
        SCOPED_TRACE(input.name);
        const std::string path = folder.File(input.name);
        qztest_tempfolder::Write(path, input.bytes);
        // All cases share this output path, so a file left by one would also fail the cases after
        // it.
        const std::string output = folder.File("out.ttx");
        std::string errors;
        EXPECT_NE(RunTool("convert --type dxt1 '" + path + "' '" + output + "'", errors, folder), 0);
        EXPECT_NE(errors.find(path), std::string::npos) << errors;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
    // A tall picture stored top row first has a negative height; its size counts all the same.
    std::vector<uint8_t> tall = MakeBmp(1, 1, 24, Pattern);
    const int32_t rows = -16385;
    // The signed height sits at byte 22, which is not a multiple of four from the start, so it is
    // copied in bytewise. The pixels remain those of a 1×1 picture.
    std::memcpy(tall.data() + 22, &rows, 4);
    const std::string path = folder.File("too_tall.bmp");
    qztest_tempfolder::Write(path, tall);
    std::string errors;
    EXPECT_NE(RunTool("convert '" + path + "' '" + folder.File("out.ttx") + "'", errors, folder), 0);
    // The message must give the size without its sign, which shows that the height was the reason
    // for refusal rather than the missing rows.
    EXPECT_NE(errors.find("1x16385"), std::string::npos) << errors;
    // A missing input, and options the tool does not know.
    EXPECT_NE(RunTool("convert '" + folder.File("absent.bmp") + "' '" + folder.File("out.ttx") + "'", errors, folder),
              0);
    EXPECT_NE(errors.find("absent.bmp"), std::string::npos) << errors;
    EXPECT_NE(RunTool("convert --type etc1 a.bmp b.ttx", errors, folder), 0);
    // Neither a.bmp nor b.ttx is prepared, so the check is that the message names the unknown
    // type.
    EXPECT_NE(errors.find("etc1"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.ttx")));
}

TEST(qztextool_converter, ToolConvertsAndLeavesNoTemporary)
{
    qztest_tempfolder folder("qztextool_converter_test");
    const std::string bmp = folder.File("in.bmp");
    WritePattern(bmp, "noise", 12, 20);
    std::string errors;
    ASSERT_EQ(RunTool("convert --type dxt5 --fit box '" + bmp + "' '" + folder.File("out.ttx") + "'", errors, folder),
              0)
        << errors;
    qztexture texture = MakeEmptyTexture();
    ASSERT_TRUE(qztexture_LoadTtx(ToPath(folder.File("out.ttx")), texture));
    // No mipmap option is given, so this expects the tool to write the full chain by default. With
    // 16-byte blocks, 12×20 down to 1×1 takes 240 + 96 + 32 + 16 + 16 = 400 bytes.
    EXPECT_EQ(texture.pixel_data.count, qztexture_GetDataSize(12, 20, qztexture::kTypeRgbaS3tcDxt5, true));
    size_t files = 0;
    // Counts every entry in the folder, so a leftover under whatever name shows up as a fourth.
    for (const auto& entry : std::filesystem::directory_iterator(folder.GetPath()))
    {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 3u); // in.bmp, out.ttx, stderr.txt
}
