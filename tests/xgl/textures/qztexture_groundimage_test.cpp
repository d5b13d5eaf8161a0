/*
 * Tests qztexture_LoadGroundImage, which loads a texture through the cache, copies its 8-bit
 * texels into a qzground_image and lets the texture go again. The tests follow the image from
 * files on disk into the ground map, including what the map logs when the texels are refused. The
 * last one runs the copy against a renderer that frees the pixels of the same cached texture on
 * another thread. The cache count is compared before and after to show that no reference is left
 * behind.
 */
#include "physics/collision/qzground.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/qztexture_testing.h"
#include "xgl/textures/qztexture_groundimage.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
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
    // One byte a texel instead of four, to match type_r.
    red.data.Resize(256 * 256);
    ASSERT_TRUE(WriteTtx(folder.File("groundr.ttx"), red));

    // name, width, height, components
    const std::tuple<const char*, uint32_t, uint32_t, uint32_t> cases[] = {
        {"ground256", 256, 256, 4},
        {"ground512", 512, 512, 4},
        {"ground24", 256, 128, 4}, // a 24-bit bitmap arrives with an opaque alpha
        {"groundr", 256, 256, 1},
    };
    // Counts are compared with this starting value and not with 0, as the cache is shared by the
    // whole process.
    const uint64_t before = qztexturecache::GetCount();
    for (const auto& [name, width, height, components] : cases)
    {
        SCOPED_TRACE(name);
        qzground_image image;
        // The names carry no extension, so each load also goes through the search for a ttx or bmp
        // file.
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
        const uint8_t* texel = image.pixels.data + 4 * (256 * row + x);
        EXPECT_EQ(texel[0], uint8_t(x));
        // Stored row 3 is picture row 255 - 3 = 252, since the bottom row comes first.
        EXPECT_EQ(texel[1], uint8_t(255 - row));
        EXPECT_EQ(texel[3], 200);
    }
}

TEST(qztexture_LoadGroundImage, FailsForMissingAndUnreadableImages)
{
    qztest_tempfolder folder("qztexture_groundimage_test");
    qztexturevalue dxt1 = RgbaValue(4, 4);
    dxt1.type = "type_rgb_s3tc_dxt1";
    // A 4 × 4 image is one DXT1 block of 8 bytes. The texture itself loads, but it holds blocks
    // where the ground image needs plain texels.
    dxt1.data.Resize(8);
    ASSERT_TRUE(WriteTtx(folder.File("blocks.ttx"), dxt1));
    const uint64_t before = qztexturecache::GetCount();

    qzground_image image;
    // A leftover value, so that the check for 0 below proves that a failed load resets the image.
    image.width = 9;
    {
        const qztest_logcapture log;
        EXPECT_FALSE(qztexture_LoadGroundImage(folder.File("nothing").c_str(), image));
        EXPECT_TRUE(log.Contains("failed to load texture '" + folder.File("nothing") + "'\n"));
    }
    EXPECT_EQ(image.width, 0u);
    {
        const qztest_logcapture log;
        EXPECT_FALSE(qztexture_LoadGroundImage(folder.File("blocks").c_str(), image));
        // The message gives the name as it was asked for, without the extension of the file that
        // was found.
        EXPECT_TRUE(log.Contains("(texture '" + folder.File("blocks") + "' has no 8-bit pixels in memory (type 10"))
            << log.GetText();
    }
    // Refused texels keep their sizes, without pixels, so the ground map can name them.
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.height, 4u);
    EXPECT_EQ(image.components, 3u);
    EXPECT_EQ(image.pixels.count, 0u);
    // A null name is refused with false and without a crash.
    EXPECT_FALSE(qztexture_LoadGroundImage(nullptr, image));
    EXPECT_EQ(qztexturecache::GetCount(), before);
}

TEST(qztexture_LoadGroundImage, FeedsTheGroundMap)
{
    qztest_tempfolder folder("qztexture_groundimage_test");
    qztest_tempfolder::Write(folder.File("dips.bmp"), MakeBmp(256, 256, 32,
                                                              [](int32_t, int32_t) {
                                                                  // Full green with red and blue at 0. The picture is
                                                                  // uniform, so the dip must be 1 wherever it is
                                                                  // sampled, and a mix-up of the channels would show.
                                                                  return std::array<uint8_t, 4>{0, 255, 0, 255};
                                                              }));
    qzground_image image;
    ASSERT_TRUE(qztexture_LoadGroundImage(folder.File("dips").c_str(), image));
    qzground ground;
    ASSERT_TRUE(ground.SetFromImage(image));
    EXPECT_DOUBLE_EQ(ground.GetDip(3.3, -7.1), 1.0);
}

namespace
{
std::string g_GroundFile; // what the map's fixed name "texture/ground" stands for in the next test

// Has the signature the map expects of a loader. It ignores the name it is given and takes the
// path from g_GroundFile, because a plain function pointer cannot carry one.
bool LoadGroundFile(const char*, qzground_image& image)
{
    return qztexture_LoadGroundImage(g_GroundFile.c_str(), image);
}
} // namespace

TEST(qztexture_LoadGroundImage, RefusedTexelsGiveTheMapsErrorLineTheirSize)
{
    qztest_tempfolder folder("qztexture_groundimage_test");
    qztexturevalue dxt1 = RgbaValue(8, 4);
    dxt1.type = "type_rgb_s3tc_dxt1";
    // 8 × 4 texels are two blocks of 8 bytes.
    dxt1.data.Resize(16);
    ASSERT_TRUE(WriteTtx(folder.File("blocks.ttx"), dxt1));
    g_GroundFile = folder.File("blocks");
    const qzground::ImageLoader previous = qzground::GetImageLoader();
    // The loader is a setting shared by all maps. It is replaced only while the map below is
    // constructed, which is when the image is loaded, and is put back before the checks so that a
    // failing one cannot leave it in place.
    qzground::SetImageLoader(&LoadGroundFile);
    const qztest_logcapture log;
    qzground ground;
    qzground::SetImageLoader(previous);
    // The width, height and component count come from the refused image, which keeps them although
    // it has no pixels. The line must appear exactly once.
    EXPECT_EQ(log.Count("(ground material invalid (8x4 3)\n"), 1) << log.GetText();
    EXPECT_EQ(ground.GetDip(1.0, 2.0), 0.0);
}

TEST(qztexture_LoadGroundImage, CopiesWhileTheRendererFreesTheSameTexture)
{
    // The path is also a mesh texture, queued to have its pixels freed once the rendering thread creates it:
    // the copy must see either all of them or none.
    qztest_tempfolder folder("qztexture_groundimage_test");
    WriteBmp(folder.File("shared.bmp"), 256, 256, 32);
    const std::string name = folder.File("shared");
    qzground_image reference;
    // Taken before any renderer is involved, so it holds the complete texels that each later copy
    // is compared with.
    ASSERT_TRUE(qztexture_LoadGroundImage(name.c_str(), reference));
    countingrenderer vulkan(qzrenderer::kind::vulkan);
    const currentrenderer current(&vulkan);
    const qztest_logcapture log;
    int copied = 0;
    for (int round = 0; round < 100; ++round)
    {
        SCOPED_TRACE(round);
        // Default options let the pixels be freed after the texture is created. The reference from
        // the round before is gone by now, so this reads the file again and gets fresh pixels.
        qztexture_ref mesh = qztexturecache::LoadTexture(ToPath(name), qztexture_loadoptions());
        ASSERT_TRUE(mesh);
        ASSERT_TRUE(qzrenderer::IsTextureQueued(mesh.Get()));
        // Both threads are running before either starts, and the rendering thread's head start shrinks from
        // round to round, so the freeing lands before, during and after the copy.
        std::atomic<bool> ready = false;
        std::atomic<bool> go = false;
        std::thread rendering(
            [&]
            {
                ready.store(true);
                while (!go.load())
                {
                }
                // The wait grows from 0 yields in round 0 to 380 in round 19 and starts again at 0
                // in round 20, so the 100 rounds pass through it five times.
                for (int spin = 0; spin < (round % 20) * 20; ++spin)
                {
                    std::this_thread::yield();
                }
                vulkan.ProcessPendingTextures(nullptr, nullptr);
            });
        while (!ready.load())
        {
        }
        qzground_image image;
        go.store(true);
        // The mesh reference keeps the texture in the cache, so this call gets the same object
        // that the other thread is working on.
        const bool ok = qztexture_LoadGroundImage(name.c_str(), image);
        // Joined before anything is checked, so reading the mesh's pixel count below cannot race
        // with the rendering thread.
        rendering.join();
        if (ok)
        {
            ++copied;
            ASSERT_EQ(image.pixels.count, reference.pixels.count);
            ASSERT_EQ(std::memcmp(image.pixels.data, reference.pixels.data, reference.pixels.count), 0);
        }
        else
        {
            EXPECT_EQ(image.pixels.count, 0u);
        }
        EXPECT_EQ(mesh->pixel_data.count, 0u) << "the renderer freed the mesh texture's pixels";
    }
    // Each failed copy must log this line once, with 0 bytes, so a copy that met half-freed pixels
    // would upset the count. No minimum is set for successful copies, as that depends on thread
    // timing.
    EXPECT_EQ(log.Count("has no 8-bit pixels in memory (type 2, 0 bytes))\n"), 100 - copied);
}
