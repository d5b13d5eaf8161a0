/*
 * Checks how a texture description becomes a Vulkan image, first as a plan worked out on the
 * processor and then on a running Lavapipe device. The planning tests call
 * qzrenderer_vulkan_PlanTextureUpload and qzrenderer_vulkan_PadTextureLevels directly and compare
 * sizes, regions and log lines, with no device started. The tests ending in OnLavapipe send a
 * texture through UploadNow and, where the content matters, copy the image back with ReadBack.
 * Source data, ChainBytes and ReadBack share one order, level by level with the layers of a level
 * in a row, so a plain vector comparison is enough. ReadBack needs a successful upload before it,
 * because the upload fills in the level count and type it reads.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_allocator.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "scene/materials/qzscene_texturearray.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "support/qztest_bcdecoder.h"
#include "support/qztest_lavapiperenderer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "support/qztest_vulkanrun.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace texturetest
{
// A texture description with the given pixels (taken over); mipmapped when it has more than one level.
std::unique_ptr<qztexture> MakeTexture(int32_t type, int32_t target, int32_t width, int32_t height, int32_t depth,
                                       int32_t mipCount, std::vector<uint8_t> bytes, const char* name = "tex_test")
{
    qzlist<uint8_t> pixels;
    for (uint8_t value : bytes)
    {
        pixels.PushBack(value);
    }
    // The mipmapped flag follows from the level count, so a test that wants a long chain with the
    // flag off has to clear it afterwards.
    auto texture = std::make_unique<qztexture>(type, target, width, height, depth, 0, 0, 0, mipCount > 1, mipCount,
                                               1.0f, qzstring_path::ConstructFromChars(64, name), pixels);
    return texture;
}

// Bytes of the whole chain of a texture, every layer of a level after the other.
uint64_t ChainBytes(int32_t width, int32_t height, int32_t layers, int32_t levels, int32_t type)
{
    uint64_t bytes = 0;
    for (int32_t level = 0; level < levels; ++level)
    {
        // Both edges stop at 1 while the other keeps halving. A 3 × 5 texture of type 0 with three
        // levels gives 3 × 5, 1 × 2 and 1 × 1, so 15 + 2 + 1 = 18 bytes, without any padding
        // between levels.
        bytes +=
            uint64_t(layers) * qztexture_GetImageSize(std::max(1, width >> level), std::max(1, height >> level), type);
    }
    return bytes;
}

// Distinct bytes that tell levels and layers apart.
std::vector<uint8_t> Pattern(uint64_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    // The seed is spread over all 32 bits first, so that neighbouring seeds do not start with
    // similar bytes. Unsigned arithmetic wraps, which the generator relies on.
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& value : bytes)
    {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of a generator modulo 2^32 repeat after very
        // few steps; its lowest byte would come round every 256 values and could hide a swapped
        // level or layer.
        value = uint8_t(state >> 24);
    }
    return bytes;
}

qzstring_u8 TextureName(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// Uploads through the main context inside a staging bracket and submits the copy.
bool UploadNow(qztest_lavapiperenderer& start, qzrenderer_vulkan_texture& object, qztexture& texture)
{
    // The copy is recorded between Begin and End and runs when the queued holders are submitted,
    // so the image may be read back only after this function returns. A refused upload takes the
    // same path: the result is kept aside and the bracket is still closed, which leaves the
    // context usable for the next case.
    start.renderer.gl_StagingBuffersBegin(start.main);
    const bool done = object.Upload(start.main, nullptr, texture);
    start.renderer.gl_StagingBuffersEnd(start.main);
    start.SubmitQueuedHolders();
    return done;
}

// Every level and layer of the uploaded image copied back, packed as the pixel data is (level by level).
std::vector<uint8_t> ReadBack(qztest_lavapiperenderer& start, const qzrenderer_vulkan_texture& object,
                              int32_t copiedLevels)
{
    // One region is made for each layer of each level, in the order of the pixel data. The
    // object's levels and type are not constructor arguments, so they hold good values only after
    // an upload.
    std::vector<VkBufferImageCopy> regions;
    uint64_t bytes = 0;
    for (int32_t level = 0; level < copiedLevels; ++level)
    {
        const int32_t w = std::max(1, object.width >> level);
        const int32_t h = std::max(1, object.height >> level);
        for (int32_t layer = 0; layer < object.layers; ++layer)
        {
            VkBufferImageCopy region = {};
            // The offset advances by the unpadded image size, so the result can be compared with
            // the source although the upload may pad its images to four bytes. Row length and
            // image height stay zero, which in Vulkan means tightly packed rows.
            region.bufferOffset = bytes;
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, uint32_t(level), uint32_t(layer), 1};
            region.imageExtent = {uint32_t(w), uint32_t(h), 1};
            regions.push_back(region);
            bytes += qztexture_GetImageSize(w, h, object.type);
        }
    }
    // The range names all levels and layers of the image even when fewer levels are copied, as in
    // the caustics test, which reads two levels.
    const VkImageSubresourceRange range = {VK_IMAGE_ASPECT_COLOR_BIT, 0, uint32_t(object.levels), 0,
                                           uint32_t(object.layers)};
    return qztest_ReadSampledImage(start.renderer, start.main, object.image.image, range, regions, uint32_t(bytes));
}
} // namespace texturetest

TEST(qzrenderer_vulkan_texture, TheUploadPlanShapesImageAndRegionsByTheTexture)
{
    struct plancase
    {
        // Names the case in the trace, so a failed expectation inside the loop can be told from
        // the other rows.
        const char* what;
        int32_t type;
        int32_t target;
        int32_t width;
        int32_t height;
        int32_t depth;
        int32_t mips;
        int32_t shift;
        int32_t image_width;
        int32_t image_levels;
        uint32_t regions;
        uint64_t first_source_offset; // where the first region's bytes begin in the data
        uint64_t second_region_offset;
        // Holds the number of a VkImageViewType: 1 is 2D, 3 is a cube and 5 is a 2D array.
        int32_t view_type;
        uint32_t view_layers;
        // Holds a pipeline stage bit: 0x80 is the fragment shader and 0x8 the vertex shader.
        VkFlags stage;
    };

    // Size of the 2048 × 2048 level: 512 × 512 blocks of 16 bytes, 4194304 in all. With a shift of
    // 1 this level is skipped, so the source starts there, and the second region begins after the
    // 1024 × 1024 level, which takes a quarter of it, 1048576 bytes.
    const uint64_t bc3Top = 2048u / 4u * 2048u / 4u * 16u;
    const plancase cases[] = {
        {"bc3 reduced by one", 12, 0, 2048, 2048, 1, 12, 1, 1024, 11, 11, bc3Top, bc3Top / 4, 1, 1, 0x80},
        {"bc3 at 512 not reduced", 12, 0, 512, 512, 1, 10, 1, 512, 10, 10, 0, 512u * 512u, 1, 1, 0x80},
        {"rgba array of four layers", 2, 3, 8, 8, 4, 3, 0, 8, 3, 12, 0, 256, 5, 4, 0x80},
        {"r 3x3 padded", 0, 0, 3, 3, 1, 2, 0, 3, 2, 2, 0, 12, 1, 1, 0x80},
        {"etc2 two levels fewer", 21, 0, 256, 256, 1, 9, 0, 256, 7, 7, 0, 256u * 256u / 2u, 1, 1, 0x80},
        {"rgb float read by fragments", 5, 0, 4, 4, 1, 1, 0, 4, 1, 1, 0, 0, 1, 1, 0x80},
        {"rgba float read by vertices", 6, 0, 4, 4, 1, 1, 0, 4, 1, 1, 0, 0, 1, 1, 0x8},
        {"cube map of six faces", 2, 2, 4, 4, 6, 1, 0, 4, 1, 6, 0, 64, 3, 6, 0x80},
    };
    for (const plancase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The plan is made from the description alone, so no pixels are supplied.
        std::unique_ptr<qztexture> texture =
            texturetest::MakeTexture(c.type, c.target, c.width, c.height, c.depth, c.mips, {});
        qzrenderer_vulkan_textureplan plan;
        // The last number is the layer limit that the refusal test below sees named in the log.
        // The shift asks for levels to be dropped, but the second row shows that a 512 texture
        // keeps its top level even with a shift of 1.
        ASSERT_TRUE(qzrenderer_vulkan_PlanTextureUpload(*texture, c.width, c.height, 4096, c.shift, 2048, plan));
        EXPECT_EQ(plan.width, c.image_width);
        // Each row of the table is square, so one edge serves for width and height. A row with
        // unequal edges would need a field of its own.
        EXPECT_EQ(plan.height, c.image_width);
        EXPECT_EQ(plan.levels, c.image_levels);
        // The count must hold before regions[0] and regions[1] are indexed below. It is levels
        // times layers: three levels of four layers make 12, one level of six cube faces makes 6.
        ASSERT_EQ(plan.regions.GetCount(), c.regions);
        EXPECT_EQ(plan.byte_offset, c.first_source_offset);
        EXPECT_EQ(plan.regions[0].bufferOffset, 0u);
        EXPECT_EQ(plan.regions[0].imageExtent.width, uint32_t(c.image_width));
        // Rows with a single region carry 0 as a filler for the second offset, so it is not
        // compared. For the 3 × 3 row the offset is 12, because its 9 bytes are rounded up to
        // whole words.
        if (c.regions > 1)
        {
            EXPECT_EQ(plan.regions[1].bufferOffset, c.second_region_offset);
        }
        EXPECT_EQ(int32_t(plan.view_type), c.view_type);
        EXPECT_EQ(plan.view_layers, c.view_layers);
        EXPECT_EQ(plan.final_stage, c.stage);
        EXPECT_EQ(plan.image_type, 1); // never a 3D image with layers
    }
}

TEST(qzrenderer_vulkan_texture, ATextureLoadedWithoutMipmapsGetsOneLevelWhateverChainItsFileHolds)
{
    // An image of the file's whole chain with only its first level filled would show black wherever the texture is
    // drawn smaller than its size (the mouse-steering marker's 32 x 32 BC3 file holds six levels); and a reduction
    // by the renderer's shift would leave the one level nowhere to go.
    struct singlecase
    {
        const char* what;
        int32_t edge;
        int32_t file_levels;
    };

    const singlecase cases[] = {{"the marker's 32 x 32", 32, 6}, {"1024 x 1024 above the reduction's edge", 1024, 11}};
    for (const singlecase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<qztexture> texture = texturetest::MakeTexture(12, 0, c.edge, c.edge, 1, c.file_levels, {});
        // MakeTexture has set the flag because the file holds several levels; clearing it gives
        // the combination under test, a long chain in the file and no mipmaps wanted.
        texture->mipmapped = false;
        qzrenderer_vulkan_textureplan plan;
        // The shift of 1 would halve the 1024 edge if the chain were used. The plan must ignore it
        // here and keep the full width.
        ASSERT_TRUE(qzrenderer_vulkan_PlanTextureUpload(*texture, c.edge, c.edge, 4096, 1, 2048, plan));
        EXPECT_EQ(plan.levels, 1);
        EXPECT_EQ(plan.source_levels, 1);
        EXPECT_EQ(plan.width, c.edge);
        ASSERT_EQ(plan.regions.GetCount(), 1u);
        EXPECT_EQ(plan.regions[0].imageExtent.width, uint32_t(c.edge));
        // One BC3 level is a grid of 4 × 4 blocks of 16 bytes: edge 32 gives 8 × 8 × 16 = 1024
        // bytes, edge 1024 gives 1048576.
        EXPECT_EQ(plan.byte_count, uint32_t(c.edge / 4 * c.edge / 4 * 16));
    }
}

TEST(qzrenderer_vulkan_texture, ArrayRegionsNameTheirLayerAndLevel)
{
    std::unique_ptr<qztexture> texture = texturetest::MakeTexture(2, 3, 8, 8, 4, 3, {});
    qzrenderer_vulkan_textureplan plan;
    ASSERT_TRUE(qzrenderer_vulkan_PlanTextureUpload(*texture, 8, 8, 4096, 0, 2048, plan));
    ASSERT_EQ(plan.regions.GetCount(), 12u);
    for (uint32_t i = 0; i < 12; ++i)
    {
        // Four layers follow one another before the level changes, so region 7 is layer 3 of level
        // 1. This order has to match the pixel data, or layers would receive each other's bytes.
        EXPECT_EQ(plan.regions[i].imageSubresource.mipLevel, i / 4);
        EXPECT_EQ(plan.regions[i].imageSubresource.baseArrayLayer, i % 4);
        EXPECT_EQ(plan.regions[i].imageSubresource.layerCount, 1u);
    }
}

TEST(qzrenderer_vulkan_texture, PaddingRoundsEveryImageUpToFourBytes)
{
    // Ten bytes are a full chain of type 0 at 3 × 3: nine for the first level and one for the 1 ×
    // 1 level.
    qzlist<uint8_t> data;
    for (uint8_t i = 1; i <= 10; ++i)
    {
        data.PushBack(i);
    }
    int32_t counted = 0;
    const qzlist<uint8_t> padded = qzrenderer_vulkan_PadTextureLevels(0, 3, 3, 1, 2, 3, 3, 2, data, counted);
    EXPECT_EQ(counted, 2);
    // The first level grows from 9 to 12 bytes and the second from 1 to 4, with zeros as filler,
    // so the result is 16 bytes long and each image starts on a four-byte boundary.
    const std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 0, 0, 0};
    ASSERT_EQ(padded.GetCount(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(padded.begin(), padded.end()), expected);

    // Sizes that are whole words need no copy; data shorter than the chain stops the copy, never read past.
    qzlist<uint8_t> whole(4 * 4 * 4 + 2 * 2 * 4);
    EXPECT_TRUE(qzrenderer_vulkan_PadTextureLevels(2, 4, 4, 1, 2, 4, 4, 2, whole, counted).IsEmpty());
    // Nine bytes cover the first level and nothing of the second. The result ends after the padded
    // first level, at 12 bytes.
    qzlist<uint8_t> shortData(9);
    EXPECT_EQ(qzrenderer_vulkan_PadTextureLevels(0, 3, 3, 1, 2, 3, 3, 2, shortData, counted).GetCount(), 12u);
}

TEST(qzrenderer_vulkan_texture, TexturesTheImageCannotTakeAreRefusedWithALogLine)
{
    struct refusal
    {
        // The rows differ in what is wrong: an unsupported type, an edge of zero or below, too
        // many layers, or a cube map whose faces are not square.
        int32_t type;
        int32_t target;
        int32_t width;
        int32_t height;
        int32_t depth;
        const char* line;
    };

    const refusal cases[] = {
        {27, 0, 4, 4, 1, "(texture 'tex_test' not supported on this platform -> 'type_basisu' w=4 h=4 t=27 c=4)\n"},
        {26, 0, 4, 4, 1, "not supported on this platform -> 'type_buffer'"},
        {2, 0, 0, 4, 1, "(texture 'tex_test' has no texels -> w=0 h=4)\n"},
        {2, 0, -3, 4, 1, "(texture 'tex_test' has no texels -> w=-3 h=4)\n"},
        {2, 3, 4, 4, 3000, "(texture 'tex_test' has 3000 layers, the device takes 2048)\n"},
        {2, 2, 4, 8, 6, "(texture 'tex_test' cube map is not 6 square faces -> w=4 h=8 d=6)\n"},
    };
    for (const refusal& c : cases)
    {
        SCOPED_TRACE(c.line);
        std::unique_ptr<qztexture> texture =
            texturetest::MakeTexture(c.type, c.target, c.width, c.height, c.depth, 1, {});
        // A fresh capture for each case keeps a line logged by an earlier row from satisfying this
        // one.
        qztest_logcapture log;
        qzrenderer_vulkan_textureplan plan;
        EXPECT_FALSE(qzrenderer_vulkan_PlanTextureUpload(*texture, c.width, c.height, 4096, 0, 2048, plan));
        // The search is for a contained text, which is why one row can give just the middle of its
        // line.
        EXPECT_TRUE(log.Contains(c.line)) << log.GetText();
    }
}

TEST(qzrenderer_vulkan_texture, UploadedLevelsAndLayersReadBackAsTheirBytesOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);

    struct uploadcase
    {
        const char* what;
        int32_t type;
        int32_t target;
        int32_t width;
        int32_t height;
        int32_t depth;
        int32_t mips;
    };

    // Each chain runs down to 1 × 1, so the block formats also cover levels smaller than a block,
    // which still occupy a whole one. The sizes that are not square check that the shorter edge
    // stops at 1.
    const uploadcase cases[] = {
        {"rgba array", 2, 3, 16, 8, 3, 5}, {"rgba float", 6, 0, 8, 8, 1, 4}, {"r padded", 0, 0, 3, 5, 1, 3},
        {"bc3", 12, 0, 64, 64, 1, 7},      {"bc1", 10, 0, 32, 16, 1, 6},
    };
    qztest_logcapture log;
    for (const uploadcase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const uint64_t bytes = texturetest::ChainBytes(c.width, c.height, c.depth, c.mips, c.type);
        // The type serves as seed, so the cases carry different bytes and a leftover from an
        // earlier upload would not pass as the right content.
        const std::vector<uint8_t> source = texturetest::Pattern(bytes, uint32_t(c.type));
        std::unique_ptr<qztexture> texture =
            texturetest::MakeTexture(c.type, c.target, c.width, c.height, c.depth, c.mips, source);
        // The object is destroyed before the renderer, as it must be: its destructor hands the
        // Vulkan objects to the renderer's release list.
        auto object = std::make_unique<qzrenderer_vulkan_texture>(&start.renderer, c.width, c.height, c.depth,
                                                                  texturetest::TextureName("tex"));
        ASSERT_TRUE(texturetest::UploadNow(start, *object, *texture));
        EXPECT_EQ(object->levels, c.mips);
        EXPECT_EQ(object->layout, qzvk_kLayoutShaderReadOnlyOptimal);
        EXPECT_NE(object->sampler, nullptr);
        EXPECT_NE(object->view, nullptr);
        EXPECT_EQ(texture->uploaded_width, uint32_t(c.width));
        // The padded case is the telling one: its 15, 2 and 1 bytes are rounded up to 16, 4 and 4
        // for the upload, yet must come back as the 18 source bytes.
        EXPECT_EQ(texturetest::ReadBack(start, *object, c.mips), source);
    }
    EXPECT_FALSE(log.Contains("DONT DO THIS")) << log.GetText();
}

TEST(qzrenderer_vulkan_texture, ABc1TextureDecodesAsTheReferenceDecoderReadsItsBlocksOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    const std::string python = qztest_bcdecoder::FindPython();
    if (python.empty())
    {
        GTEST_SKIP() << "no Python with Pillow";
    }
    // Two 8 × 8 levels' worth of blocks: pure red against pure blue, every texel picking one of the two ends.
    std::vector<uint8_t> source;
    // The two end colours are little-endian 5-6-5 values, 0xF800 for red and 0x001F for blue. The
    // first is the larger, which selects the mode with four opaque colours. Each of the last four
    // bytes holds one row of 2-bit indices: 0x55 is index 1 four times.
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
    // The 8 × 8 level takes four blocks and the 4 × 4 level one, so 40 bytes. That is a multiple
    // of the block size, so the loop ends exactly on it.
    const uint64_t bytes = texturetest::ChainBytes(8, 8, 1, 2, qztexture::kTypeRgbS3tcDxt1);
    while (source.size() < bytes)
    {
        source.insert(source.end(), block, block + 8);
    }
    std::unique_ptr<qztexture> texture = texturetest::MakeTexture(qztexture::kTypeRgbS3tcDxt1, 0, 8, 8, 1, 2, source);
    qzrenderer_vulkan_texture object(&start.renderer, 8, 8, 1, texturetest::TextureName("tex_bc1"));
    ASSERT_TRUE(texturetest::UploadNow(start, object, *texture));
    const std::vector<uint8_t> back = texturetest::ReadBack(start, object, 2);
    // Equal bytes are required before decoding, so a wrong colour below can come only from how the
    // blocks are read, not from the upload.
    ASSERT_EQ(back, source);

    qztest_tempfolder folder("qzvk_bc1");
    std::vector<qztest_bcdecoder::level> levels(1);
    levels[0].width = 8;
    levels[0].height = 8;
    // The first 32 bytes are the four blocks of the 8 × 8 level; the block of the second level is
    // left out.
    levels[0].blocks.assign(back.begin(), back.begin() + 32);
    std::vector<std::vector<uint8_t>> texels;
    ASSERT_TRUE(qztest_bcdecoder::Decode(python, "DXT1", levels, folder.GetPath(), texels));
    ASSERT_EQ(texels[0].size(), 8u * 8u * 4u);
    // Row 0 of each block is index 0 (red), row 1 index 1 (blue), rows 2 and 3 index 2 and 3 between them.
    EXPECT_EQ(std::vector<uint8_t>(texels[0].begin(), texels[0].begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    // Decoded texels are four bytes each in rows of eight, so row 1 starts at byte 32.
    EXPECT_EQ(std::vector<uint8_t>(texels[0].begin() + 8 * 4, texels[0].begin() + 8 * 4 + 4),
              (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST(qzrenderer_vulkan_texture, ATextureWithoutPixelsStartsClearedWithSamplerAndViewOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    std::unique_ptr<qztexture> texture = texturetest::MakeTexture(2, 0, 8, 4, 1, 2, {});
    qzrenderer_vulkan_texture object(&start.renderer, 8, 4, 1, texturetest::TextureName("tex_empty"));
    ASSERT_TRUE(texturetest::UploadNow(start, object, *texture));
    EXPECT_NE(object.sampler, nullptr);
    EXPECT_NE(object.view, nullptr);
    // With no pixels given, both levels must read as zeros: 128 bytes for 8 × 4 and 32 for 4 × 2.
    // Fresh image memory has undefined content, so this holds only if the upload clears it.
    EXPECT_EQ(texturetest::ReadBack(start, object, 2), std::vector<uint8_t>(8 * 4 * 4 + 4 * 2 * 4, 0));
}

TEST(qzrenderer_vulkan_texture, PixelDataShorterThanTheLevelsIsRefusedOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    // Two layers of 8 × 8, 4 × 4 and 2 × 2 at four bytes a texel make 672 bytes. The texture gets
    // 671, the smallest shortage there can be.
    const uint64_t bytes = texturetest::ChainBytes(8, 8, 2, 3, 2);
    std::unique_ptr<qztexture> texture =
        texturetest::MakeTexture(2, 3, 8, 8, 2, 3, texturetest::Pattern(bytes - 1, 3), "tex_short");
    qzrenderer_vulkan_texture object(&start.renderer, 8, 8, 2, texturetest::TextureName("tex_short"));
    qztest_logcapture log;
    EXPECT_FALSE(texturetest::UploadNow(start, object, *texture));
    EXPECT_TRUE(log.Contains("(texture 'tex_short' data too short)\n")) << log.GetText();
    // A refusal must leave no image handle behind in the object.
    EXPECT_EQ(object.image.image, nullptr);
}

TEST(qzrenderer_vulkan_texture, FormatsTheDeviceCannotSampleAreRefusedOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    // Lavapipe offers no ETC2 and no PVRTC (its extension is never enabled).
    for (int32_t type : {21, 16})
    {
        SCOPED_TRACE(type);
        // The data has its full length, so the refusal can come only from the format and not from
        // the check for short data.
        const uint64_t bytes = texturetest::ChainBytes(16, 16, 1, 1, type);
        std::unique_ptr<qztexture> texture =
            texturetest::MakeTexture(type, 0, 16, 16, 1, 1, texturetest::Pattern(bytes, 1), "tex_format");
        qzrenderer_vulkan_texture object(&start.renderer, 16, 16, 1, texturetest::TextureName("tex_format"));
        qztest_logcapture log;
        EXPECT_FALSE(texturetest::UploadNow(start, object, *texture));
        EXPECT_TRUE(log.Contains("(texture 'tex_format' not supported on this platform")) << log.GetText();
        EXPECT_EQ(object.image.image, nullptr);
    }
}

TEST(qzrenderer_vulkan_texturerelease, AReleasedTextureWaitsStampedInTheListUntilDestroyOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    // The figures are published when memory is taken; the test publishes them after it is given back too.
    start.renderer.allocator->PublishStatistics();
    const uint64_t before = start.renderer.GetMemoryStatistics().device_local_used_bytes;
    std::unique_ptr<qztexture> texture = texturetest::MakeTexture(2, 0, 4, 4, 1, 1, texturetest::Pattern(64, 9));
    auto object =
        std::make_unique<qzrenderer_vulkan_texture>(&start.renderer, 4, 4, 1, texturetest::TextureName("tex_release"));
    ASSERT_TRUE(texturetest::UploadNow(start, *object, *texture));
    // The handle is kept because the object is gone by the time the list entry is compared with
    // it.
    const VkImage image = object->image.image;
    EXPECT_GT(start.renderer.GetMemoryStatistics().device_local_used_bytes, before);
    // The counter is set before the object is destroyed, since the destructor stamps the entry
    // with the current frame.
    start.renderer.frame_counter = 41;
    object.reset();

    // The release list is guarded by this mutex, and the lock is held to the end of the test
    // because entry refers into the list.
    std::lock_guard lock(start.renderer.texture_release_mutex);
    ASSERT_EQ(start.renderer.texture_releases.GetCount(), 1u);
    qzrenderer_vulkan_texturerelease& entry = *start.renderer.texture_releases[0];
    EXPECT_EQ(entry.frame, 41u);
    EXPECT_EQ(entry.image.image, image);
    EXPECT_NE(entry.sampler, nullptr);
    EXPECT_NE(entry.view, nullptr);
    EXPECT_TRUE(entry.name == texturetest::TextureName("tex_release"));
    start.renderer.allocator->PublishStatistics();
    // Waiting in the list does not give memory back: the image must stay alive for frames that may
    // still read it, so the figure is still above the starting one.
    EXPECT_GT(start.renderer.GetMemoryStatistics().device_local_used_bytes, before);

    qzrenderer_vulkan_texturerelease other;
    // Swapping with an empty entry moves the ownership, so the handles are destroyed once, through
    // other, and the entry left in the list has nothing more to destroy.
    other.Swap(entry);
    EXPECT_EQ(entry.image.image, nullptr);
    EXPECT_EQ(other.image.image, image);
    other.Destroy();
    EXPECT_EQ(other.image.image, nullptr);
    EXPECT_EQ(other.sampler, nullptr);
    EXPECT_EQ(other.view, nullptr);
    start.renderer.allocator->PublishStatistics();
    // Destroy has to return the memory as well as clear the handles, so the figure is back at its
    // first value.
    EXPECT_EQ(start.renderer.GetMemoryStatistics().device_local_used_bytes, before);
    start.renderer.texture_releases.Clear();
}

TEST(qzscene_GetCausticsTexture, VulkanLayersHoldTheirFramesAtLevelOneOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    qzscene_materialtexturestesting::workingfolder here(qzscene_materialtexturestesting::Assets());
    qztexture_ref caustics = qzscene_GetCausticsTexture();
    ASSERT_TRUE(caustics);
    ASSERT_EQ(caustics->depth, 32);
    qzrenderer_vulkan_texture object(&start.renderer, caustics->width, caustics->height, caustics->depth,
                                     texturetest::TextureName("caustics_texture"));
    ASSERT_TRUE(texturetest::UploadNow(start, object, *caustics.Get()));
    EXPECT_EQ(caustics->uploaded_width, 8u); // no level dropped at upload
    const std::vector<uint8_t> back = texturetest::ReadBack(start, object, 2);
    // The top level of all 32 layers takes 32 × 256 = 8192 bytes, and the 4 × 4 level of layer 0
    // follows directly.
    const uint64_t levelOne = 32u * 8u * 8u * 4u; // every layer's top level comes first
    ASSERT_EQ(back.size(), levelOne + 32u * 4u * 4u * 4u);
    for (int k = 0; k < 32; ++k)
    {
        SCOPED_TRACE(k);
        // Frame numbers have two digits, so 7 becomes caustics07.
        const std::string name = std::string("texture/caustics/caustics") + (k < 10 ? "0" : "") + std::to_string(k);
        const qztexture_ref frame = qztexturecache::LoadTexture(
            qzstring_path::ConstructFromChars(name.size(), name.c_str()), qztexture_loadoptions::KeepPixels());
        ASSERT_TRUE(frame);
        // The comparison below reads 64 bytes from offset 256 of the frame, so at least 320 bytes
        // must be there before the pointer is formed.
        ASSERT_GE(frame->pixel_data.count, 8u * 8u * 4u + 4u * 4u * 4u);
        const uint8_t* expected = frame->pixel_data.data + 8 * 8 * 4; // level 1 follows the 8 × 8 level
        // A 4 × 4 level is 64 bytes, so layer 5 is compared at 8192 + 320 = 8512. A frame stored
        // in the wrong layer would show up under its own k.
        EXPECT_EQ(std::memcmp(back.data() + levelOne + k * 64, expected, 64), 0);
    }
    caustics.Release();
}
