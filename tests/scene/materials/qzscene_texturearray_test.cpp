/*
 * Checks how named image files are stacked into one 2D array texture, and how the 32 caustics
 * frames become a shared one. The array tests build from a folder and a list of names through
 * MakeArray, then look at the result's fields, its pixel bytes or the captured log. Two helpers
 * cut one level out of a packed mip chain, Layer for an array and Level for a plain texture, so
 * that both can be compared byte for byte. A log capture is set up before the build it watches,
 * because the reasons for dropping a source are reported there.
 */
#include "scene/materials/qzscene_texturearray.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace mtt = qzscene_materialtexturestesting;

namespace
{
qzlist<qzstring> Names(const std::vector<std::string>& names)
{
    qzlist<qzstring> list;
    for (const std::string& name : names)
    {
        list.PushBack(qzstring::ConstructFromChars(name.size(), name.c_str()));
    }
    return list;
}

qzstring_path ArrayPath(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

// Adds the slash between folder and name, so callers pass the folder without one. The fixed name
// "test_array" comes back in the log line that the first test looks for.
qztexture_ref MakeArray(const std::string& folder, const std::vector<std::string>& names)
{
    return qzscene_CreateTextureArray(ArrayPath(folder + "/"), Names(names), "test_array");
}

const std::string kArrays = "texture/array";

// The bytes of one layer of one level of an array's packed chain.
std::vector<uint8_t> Layer(const qztexture& array, int32_t level, int32_t layer)
{
    // An array's chain is stored level by level, with all layers of one level next to each other.
    // For level 1, layer 2 of an 8 × 8 RGBA array of depth 3, the offset is 256 * 3 = 768 for
    // level 0 plus 64 * 2 = 128, so 896, and 64 bytes are returned.
    uint64_t offset = 0;
    int32_t width = array.width;
    int32_t height = array.height;
    for (int32_t l = 0; l < level; ++l)
    {
        offset += qztexture_GetImageSize64(width, height, array.type) * uint64_t(array.depth);
        // Each side stops at 1 on its own, which matters for images that are not square: 256 × 128
        // reaches height 1 at level 7 and keeps it at level 8.
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    const uint64_t size = qztexture_GetImageSize64(width, height, array.type);
    offset += size * uint64_t(layer);
    return std::vector<uint8_t>(array.pixel_data.data + offset, array.pixel_data.data + offset + size);
}

std::vector<uint8_t> Level(const qztexture& source, int32_t level)
{
    // Same walk as in Layer, but without the depth factor: level 1 of an 8 × 8 RGBA texture starts
    // at byte 256 and is 64 bytes long.
    uint64_t offset = 0;
    int32_t width = source.width;
    int32_t height = source.height;
    for (int32_t l = 0; l < level; ++l)
    {
        offset += qztexture_GetImageSize64(width, height, source.type);
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    const uint64_t size = qztexture_GetImageSize64(width, height, source.type);
    return std::vector<uint8_t>(source.pixel_data.data + offset, source.pixel_data.data + offset + size);
}
} // namespace

// The first name that loads sets the size the others must match. Here "missing" drops out and
// layer0 gives 8 × 8, hence four levels (8, 4, 2, 1), and the depth counts the two loaded sources,
// not the three names.
TEST(qzscene_CreateTextureArray, FirstMissingNameGivesWayToTheSecond)
{
    mtt::workingfolder here(mtt::Assets());
    qztest_logcapture log;
    const qztexture_ref array = MakeArray(kArrays, {"missing", "layer0", "layer1"});
    ASSERT_TRUE(array);
    EXPECT_EQ(array->depth, 2);
    EXPECT_EQ(array->width, 8);
    EXPECT_EQ(array->target, 3);
    EXPECT_EQ(array->mip_count, 4);
    EXPECT_EQ(array->clamp_s, 1);
    EXPECT_FLOAT_EQ(array->anisotropy, 16.0f);
    EXPECT_NE(log.GetText().find("(invalid texture 'missing')\n"), std::string::npos);
    EXPECT_NE(log.GetText().find("  texture array 'test_array':  w=8  h=8  d=2  type=type_rgba\n"), std::string::npos);
}

TEST(qzscene_CreateTextureArray, PacksEveryLevelOfEverySourceInOrder)
{
    mtt::workingfolder here(mtt::Assets());
    const qztexture_ref array = MakeArray(kArrays, {"layer0", "layer1", "layer2"});
    ASSERT_TRUE(array);
    // One 8 × 8 RGBA chain takes 256 + 64 + 16 + 4 = 340 bytes.
    ASSERT_EQ(array->pixel_data.count, 3u * 340u);
    const char* names[] = {"texture/array/layer0", "texture/array/layer1", "texture/array/layer2"};
    for (int32_t layer = 0; layer < 3; ++layer)
    {
        // The comparison reads the source's own pixel data, so the load has to keep it.
        const qztexture_ref source =
            qztexturecache::LoadTexture(ArrayPath(names[layer]), qztexture_loadoptions::KeepPixels());
        ASSERT_TRUE(source);
        for (int32_t level = 0; level < 4; ++level)
        {
            EXPECT_EQ(Layer(*array.Get(), level, layer), Level(*source.Get(), level)) << layer << " " << level;
        }
    }
}

// layer0 is the reference: big fails on its size, blocks on its type although its size fits. Both
// stand between two good names, so layer1 has to close up behind layer0 to give depth 2.
TEST(qzscene_CreateTextureArray, MisfittingSourcesAreDroppedWithBothSizesAndTypes)
{
    mtt::workingfolder here(mtt::Assets());
    qztest_logcapture log;
    const qztexture_ref array = MakeArray(kArrays, {"layer0", "big", "blocks", "layer1"});
    ASSERT_TRUE(array);
    EXPECT_EQ(array->depth, 2);
    const std::string text = log.GetText();
    EXPECT_NE(text.find("big.ttx':  w=16  h=16  type=type_rgba -> needs w=8  h=8  type=type_rgba)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("blocks.ttx':  w=8  h=8  type=type_rgb_s3tc_dxt1 -> needs w=8  h=8  type=type_rgba)\n"),
              std::string::npos)
        << text;
    // The space after the bracket sets this report of a misfit apart from the one for a name that
    // gives no usable texture.
    EXPECT_NE(text.find("( invalid texture '"), std::string::npos);
}

TEST(qzscene_CreateTextureArray, TwentyNamesThreeMissingGiveDepthSeventeen)
{
    mtt::workingfolder here(mtt::Assets());
    std::vector<std::string> names;
    for (int i = 0; i < 17; ++i)
    {
        names.push_back("layer" + std::to_string(i % 3));
    }
    // The second insert counts positions in the list already grown by the first, so gone_a ends up
    // at index 5 and gone_b at index 9. With gone_c at the end that makes 20 names, 17 of which
    // load.
    names.insert(names.begin() + 5, "gone_a");
    names.insert(names.begin() + 9, "gone_b");
    names.push_back("gone_c");
    qztest_logcapture log;
    const qztexture_ref array = MakeArray(kArrays, names);
    ASSERT_TRUE(array);
    EXPECT_EQ(array->depth, 17);
    const std::string text = log.GetText();
    // The heading counts the names asked for, not the layers made.
    const size_t first = text.find("creating 2d texture array with 20 textures:\n");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_LT(first, text.find("(invalid texture 'gone_a')"));
}

TEST(qzscene_CreateTextureArray, WideReferenceGivesNineLevels)
{
    mtt::workingfolder here(mtt::Assets());
    const qztexture_ref array = MakeArray(kArrays, {"wide"});
    ASSERT_TRUE(array);
    // The longer side decides: 256 takes eight halvings to reach 1, which gives nine levels.
    EXPECT_EQ(array->mip_count, 9);
    EXPECT_EQ(array->pixel_data.count, qztexture_GetDataSize64(256, 128, qztexture::kTypeRgba, true));
    EXPECT_EQ(Layer(*array.Get(), 8, 0).size(), 4u); // 1 × 1
}

TEST(qzscene_CreateTextureArray, AllMissingGivesNoArray)
{
    mtt::workingfolder here(mtt::Assets());
    qztest_logcapture log;
    EXPECT_FALSE(MakeArray(kArrays, {"gone_a", "gone_b"}));
    EXPECT_NE(log.GetText().find("(no textures for array)\n"), std::string::npos);
}

TEST(qzscene_CreateTextureArray, ShortChainsAndDamagedFilesAreSkipped)
{
    // This folder is a full path, so no working folder is set.
    qztest_tempfolder folder("qzscene_array_bad");
    mtt::CopyAsset("texture/array/layer0.ttx", folder.GetPath() / "layer0.ttx");
    mtt::CopyAsset("texture/array/onelevel.ttx", folder.GetPath() / "onelevel.ttx");
    std::vector<uint8_t> bytes = qztest_tempfolder::Read((mtt::Assets() / "texture/array/layer1.ttx").string());
    ASSERT_GT(bytes.size(), 200u);
    bytes.resize(bytes.size() - 200); // the file ends inside its pixel data
    qztest_tempfolder::Write(folder.File("cut.ttx"), bytes);
    qztest_logcapture log;
    // layer0 comes first and has its full chain, so it is the reference and the one layer left.
    // The other two are reported just as a missing name is.
    const qztexture_ref array = MakeArray(folder.GetPath().string(), {"layer0", "onelevel", "cut"});
    ASSERT_TRUE(array);
    EXPECT_EQ(array->depth, 1);
    EXPECT_NE(log.GetText().find("(invalid texture 'onelevel')\n"), std::string::npos);
    EXPECT_NE(log.GetText().find("(invalid texture 'cut')\n"), std::string::npos);
}

TEST(qzscene_GetCausticsTexture, ThirtyTwoFramesInOneSharedArray)
{
    mtt::workingfolder here(mtt::Assets());
    const qztexture_ref caustics = qzscene_GetCausticsTexture();
    ASSERT_TRUE(caustics);
    EXPECT_EQ(mtt::NameOf(caustics), "caustics_texture");
    EXPECT_EQ(caustics->depth, 32);
    EXPECT_EQ(caustics->target, 3);
    EXPECT_EQ(caustics->mip_count, qztexture_GetLevelCount(8, 8, qztexture::kTypeRgba));
    EXPECT_EQ(caustics->clamp_s, 0);
    EXPECT_EQ(caustics->nearest, 0);
    // Asked for again while the first reference is still held, the function gives the same texture
    // instead of building another.
    EXPECT_TRUE(qzscene_GetCausticsTexture() == caustics);
    const qztexture_ref frame =
        qztexturecache::LoadTexture("texture/caustics/caustics17", qztexture_loadoptions::KeepPixels());
    ASSERT_TRUE(frame);
    // The layer index is the frame number. Comparing level 1 also checks that the levels are
    // stepped over correctly.
    EXPECT_EQ(Layer(*caustics.Get(), 1, 17), Level(*frame.Get(), 1));
}

// Starting from 8 × 8, two levels are 8 and 4, so the ETC1 chain ends where RGBA goes on to 2 and
// 1.
TEST(qzscene_GetCausticsTexture, LevelCountTwoFewerForEtc)
{
    EXPECT_EQ(qztexture_GetLevelCount(8, 8, qztexture::kTypeRgba), 4);
    EXPECT_EQ(qztexture_GetLevelCount(8, 8, qztexture::kTypeRgbEtc1), 2);
}

// Unlike a plain array, the caustics are not shortened by a bad frame: one missing, oversized or
// differently typed frame out of 32 means no texture.
TEST(qzscene_GetCausticsTexture, MissingOrOddFrameBuildsNoArray)
{
    const struct
    {
        const char* replaced; // frame file removed or overwritten
        const char* with;     // asset put in its place; empty: removed
    } cases[] = {{"caustics17.ttx", ""},
                 {"caustics05.ttx", "texture/array/big.ttx"},
                 {"caustics31.ttx", "texture/array/blocks.ttx"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.replaced);
        qztest_tempfolder folder("qzscene_caustics");
        for (int k = 0; k < 32; ++k)
        {
            const std::string name = std::string("caustics") + (k < 10 ? "0" : "") + std::to_string(k) + ".ttx";
            mtt::CopyAsset("texture/caustics/" + name, folder.GetPath() / "texture/caustics" / name);
        }
        std::error_code error;
        // The error_code form does not throw. Removing the good frame first leaves its name free
        // for the replacement.
        std::filesystem::remove(folder.GetPath() / "texture/caustics" / c.replaced, error);
        if (std::strlen(c.with) != 0)
        {
            mtt::CopyAsset(c.with, folder.GetPath() / "texture/caustics" / c.replaced);
        }
        // Declared after the temporary folder and so destroyed before it, which keeps the folder
        // in place as long as it is in use.
        mtt::workingfolder here(folder.GetPath());
        qztest_logcapture log;
        EXPECT_FALSE(qzscene_GetCausticsTexture());
        EXPECT_NE(log.GetText().find("(invalid texture 'texture/caustics/"), std::string::npos);
    }
    // With no frames present the function also gives nothing, but leaves the log empty, whereas a
    // set with one bad frame is reported.
    qztest_tempfolder empty("qzscene_caustics_none");
    mtt::workingfolder here(empty.GetPath());
    qztest_logcapture log;
    EXPECT_FALSE(qzscene_GetCausticsTexture());
    EXPECT_EQ(log.GetText(), "");
}
