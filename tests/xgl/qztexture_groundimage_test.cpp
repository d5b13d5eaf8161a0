/*
 * Writes small bitmaps and .ttx files into a temporary folder, loads them with
 * qztexture_LoadGroundImage and checks size, component count, texel order and failure handling,
 * then passes a loaded image on to qzground. The texture cache is shared state, so its count is
 * taken before the loads and has to be the same after each success and after the failures.
 */
#include "physics/qzground.h"
#include "qztexture_testing.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/qztexture_groundimage.h"
#include "xgl/qztexturecache.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

using namespace qztexture_testing;

TEST(qztexture_LoadGroundImage, DeliversTheTexelsAndReleasesTheTexture)
{
    qztest_tempfolder folder("qztexture_groundimage_test");
    WriteBmp(folder.File("ground256.bmp"), 256, 256, 32);
    WriteBmp(folder.File("ground512.bmp"), 512, 512, 32);
    WriteBmp(folder.File("ground24.bmp"), 256, 128, 24);
    qztexturevalue red = RgbaValue(256, 256);
    red.type = "type_r";
    // RgbaValue fills four bytes per texel; a single-component image needs one, so the data
    // shrinks from 262144 to 65536 bytes.
    red.data.Resize(256 * 256);
    ASSERT_TRUE(WriteTtx(folder.File("groundr.ttx"), red));

    // name, width, height, components
    const std::tuple<const char*, uint32_t, uint32_t, uint32_t> cases[] = {
        {"ground256", 256, 256, 4},
        {"ground512", 512, 512, 4},
        {"ground24", 256, 128, 4}, // a 24-bit bitmap arrives with an opaque alpha
        {"groundr", 256, 256, 1},
    };
    const uint64_t before = qztexturecache::GetCount();
    for (const auto& [name, width, height, components] : cases)
    {
        SCOPED_TRACE(name);
        qzground_image image;
        // The names carry no extension, so the loader itself has to find the .bmp or .ttx file.
        ASSERT_TRUE(qztexture_LoadGroundImage(folder.File(name).c_str(), image));
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
        EXPECT_EQ(image.components, components);
        EXPECT_EQ(image.pixels.count, uint64_t(width) * height * components);
        EXPECT_EQ(qztexturecache::GetCount(), before) << "the texture left the cache with its reference";
    }

    // Rows bottom first, components R, G, B, A: the second byte of a texel is G, here the picture row from the top.
    qzground_image image;
    ASSERT_TRUE(qztexture_LoadGroundImage(folder.File("ground256").c_str(), image));
    for (const auto& [x, row] : {std::pair{0u, 0u}, std::pair{17u, 3u}, std::pair{255u, 255u}})
    {
        // Four bytes per texel and 256 texels per row: x = 17 in row 3 starts at byte 4 * (768 +
        // 17) = 3140. Row 3 from the bottom is picture row 252, the value expected in G.
        const uint8_t* texel = image.pixels.data + 4 * (256 * row + x);
        EXPECT_EQ(texel[0], uint8_t(x));
        EXPECT_EQ(texel[1], uint8_t(255 - row));
        EXPECT_EQ(texel[3], 200);
    }
}

TEST(qztexture_LoadGroundImage, FailsForMissingAndUnreadableImages)
{
    qztest_tempfolder folder("qztexture_groundimage_test");
    qztexturevalue dxt1 = RgbaValue(4, 4);
    dxt1.type = "type_rgb_s3tc_dxt1";
    // One 4 × 4 DXT1 block takes 8 bytes, so the file is well formed and is refused for its type
    // alone.
    dxt1.data.Resize(8);
    ASSERT_TRUE(WriteTtx(folder.File("blocks.ttx"), dxt1));
    const uint64_t before = qztexturecache::GetCount();

    qzground_image image;
    // A leftover width makes the later check for 0 meaningful: a failed load has to reset the
    // image.
    image.width = 9;
    {
        const qztest_logcapture log;
        EXPECT_FALSE(qztexture_LoadGroundImage(folder.File("nothing").c_str(), image));
        EXPECT_TRUE(log.Contains("failed to load texture '" + folder.File("nothing") + "'\n"));
    }
    EXPECT_EQ(image.width, 0u);
    {
        // A capture of its own for each case keeps the message of one load from satisfying the
        // check of the other.
        const qztest_logcapture log;
        EXPECT_FALSE(qztexture_LoadGroundImage(folder.File("blocks").c_str(), image));
        EXPECT_TRUE(log.Contains("(texture '" + folder.File("blocks") + "' has no 8-bit pixels in memory (type 10"))
            << log.GetText();
    }
    EXPECT_FALSE(qztexture_LoadGroundImage(nullptr, image));
    EXPECT_EQ(qztexturecache::GetCount(), before);
}

TEST(qztexture_LoadGroundImage, FeedsTheGroundMap)
{
    qztest_tempfolder folder("qztexture_groundimage_test");
    // All texels are the same full green, so the dip does not depend on which texel the position
    // falls on. Red and blue are 0 and could not give the expected 1.0.
    qztest_tempfolder::Write(folder.File("dips.bmp"), MakeBmp(256, 256, 32,
                                                              [](int32_t, int32_t) {
                                                                  return std::array<uint8_t, 4>{0, 255, 0, 255};
                                                              }));
    qzground_image image;
    ASSERT_TRUE(qztexture_LoadGroundImage(folder.File("dips").c_str(), image));
    qzground ground;
    ASSERT_TRUE(ground.SetFromImage(image));
    EXPECT_DOUBLE_EQ(ground.GetDip(3.3, -7.1), 1.0);
}
