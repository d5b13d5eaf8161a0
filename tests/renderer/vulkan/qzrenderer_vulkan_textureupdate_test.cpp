/*
 * Checks texture uploads, region updates and mip generation of the Vulkan renderer in two ways.
 * The tests without a device inspect a computed upload plan or swap the barrier and blit entries
 * of the function table for recorders, so that the order of steps can be compared. The tests on
 * lavapipe create a texture, let the renderer write to it and copy a level back to compare its
 * bytes. There an upload is opened with gl_StagingBuffersBegin, closed with gl_StagingBuffersEnd
 * and sent off with SubmitQueuedHolders, and reading back has to come after that. The recorders
 * share one static step list, which is cleared before each recording.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "support/qztest_lavapiperenderer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"
#include "support/qztest_vulkanrun.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace textureupdatetest
{
qzstring_u8 UpdateTestText(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// The bytes hold the levels one after another, largest first and without padding, so their count
// has to match mipCount: a 2x2 RGBA texture with two levels takes 16 + 4 = 20 bytes.
std::unique_ptr<qztexture> UpdateTestTexture(int32_t type, int32_t width, int32_t height, int32_t mipCount,
                                             const std::vector<uint8_t>& bytes)
{
    qzlist<uint8_t> pixels;
    for (uint8_t value : bytes)
    {
        pixels.PushBack(value);
    }
    return std::make_unique<qztexture>(type, 0, width, height, 1, 1, 1, 1, mipCount > 1, mipCount, 1.0f,
                                       qzstring_path::ConstructFromChars(64, "tex_update_test"), pixels);
}

// One level of the texture's image copied back (layer 0), tightly packed.
std::vector<uint8_t> UpdateTestReadLevel(qztest_lavapiperenderer& start, const qzrenderer_vulkan_texture& object,
                                         uint32_t level)
{
    // A side halves per level but never drops below 1. A 5x5 texture gives 5, 2 and 1, and for a
    // narrow image the shift alone would reach 0, which is no valid extent.
    const uint32_t w = uint32_t(std::max(1, object.width >> level));
    const uint32_t h = uint32_t(std::max(1, object.height >> level));
    const uint32_t bytes = uint32_t(qztexture_GetImageSize(int32_t(w), int32_t(h), object.type));
    // The range names every level and layer of the image, while the copy region below picks a
    // single level of layer 0.
    const VkImageSubresourceRange range = {VK_IMAGE_ASPECT_COLOR_BIT, 0, uint32_t(object.levels), 0,
                                           uint32_t(object.layers)};
    // The buffer offset, row length and image height stay 0, which in Vulkan means the texels
    // start at byte 0 of the buffer and follow each other without row padding. Callers can
    // therefore compare the result directly with a slice of their source bytes.
    VkBufferImageCopy region = {};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1};
    region.imageExtent = {w, h, 1};
    return qztest_ReadSampledImage(start.renderer, start.main, object.image.image, range, {region}, bytes);
}

// Records the mip chain of the texture directly on a one-off command buffer and waits for it.
void UpdateTestGenerateNow(qztest_lavapiperenderer& start, qzrenderer_vulkan_texture& object)
{
    // The null command list makes GenerateMipmaps record straight into the given command buffer.
    // The list variant is covered separately through UpdateTestRecordMips.
    qztest_RunCommands(
        start.renderer, [&](VkCommandBuffer commands) { object.GenerateMipmaps(commands, nullptr); }, start.main,
        "cb_update_mips");
}

// Creates the texture on the device through the interface, inside a staging bracket, and runs the copy.
qzrenderer_vulkan_texture* UpdateTestCreate(qztest_lavapiperenderer& start, qztexture& texture)
{
    // The creation result is kept and checked after the bracket is closed, so a failed creation
    // still leaves begin and end balanced. The returned pointer is borrowed from
    // texture.renderer_object and must not outlive the texture. It is null when the object is
    // absent or of another type, which is why callers check it first.
    start.renderer.gl_StagingBuffersBegin(start.main);
    const bool made = start.renderer.CreateDeviceTexture(start.main, nullptr, texture, -1, 0);
    start.renderer.gl_StagingBuffersEnd(start.main);
    start.SubmitQueuedHolders();
    EXPECT_TRUE(made);
    return dynamic_cast<qzrenderer_vulkan_texture*>(texture.renderer_object.get());
}

// What the mip generation hands to Vulkan, in order: barriers (stages, layouts, levels) and blits.
struct recordedstep
{
    // Tells which half of the step counts: a barrier step leaves region and filter at their
    // defaults, and a blit step leaves the stages and barrier zeroed.
    bool blit = false;
    VkFlags source_stages = 0;
    VkFlags destination_stages = 0;
    VkImageMemoryBarrier barrier = {};
    VkImageBlit region = {};
    VkFilter filter = VK_FILTER_NEAREST;
};

// The recorders are plain functions installed in a function table and get no context pointer, so
// they need one shared place to write to. The list outlives each test, so whoever records has to
// clear it first.
std::vector<recordedstep>& UpdateTestSteps()
{
    static std::vector<recordedstep> steps;
    return steps;
}

// Stands in for vkCmdPipelineBarrier. A call with any number of image barriers other than one
// still adds a step, but with a zeroed barrier, so the step count stays right while the layout
// checks fail on it.
void UpdateTestBarrier(VkCommandBuffer, VkFlags sourceStages, VkFlags destinationStages, VkFlags, uint32_t,
                       const VkMemoryBarrier*, uint32_t, const VkBufferMemoryBarrier*, uint32_t imageCount,
                       const VkImageMemoryBarrier* images)
{
    recordedstep step;
    step.source_stages = sourceStages;
    step.destination_stages = destinationStages;
    if (imageCount == 1)
    {
        step.barrier = images[0];
    }
    UpdateTestSteps().push_back(step);
}

// Stands in for vkCmdBlitImage. The images and layouts passed in are dropped; the region and
// filter are what the tests compare. A call with several regions adds one step with an empty
// region.
void UpdateTestBlit(VkCommandBuffer, VkImage, VkImageLayout, VkImage, VkImageLayout, uint32_t count,
                    const VkImageBlit* regions, VkFilter filter)
{
    recordedstep step;
    step.blit = true;
    if (count == 1)
    {
        step.region = regions[0];
    }
    step.filter = filter;
    UpdateTestSteps().push_back(step);
}

// Two recordings match when they have the same length and agree step by step, so a swapped pair
// counts as a difference. The barriers are compared as bytes, image handle included, which works
// because UpdateTestRecordMips gives its image the same made-up handle on every call.
bool SameSteps(const std::vector<recordedstep>& a, const std::vector<recordedstep>& b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].blit != b[i].blit || a[i].source_stages != b[i].source_stages ||
            a[i].destination_stages != b[i].destination_stages || a[i].filter != b[i].filter ||
            std::memcmp(&a[i].barrier, &b[i].barrier, sizeof(VkImageMemoryBarrier)) != 0 ||
            std::memcmp(&a[i].region, &b[i].region, sizeof(VkImageBlit)) != 0)
        {
            return false;
        }
    }
    return true;
}

// The steps of GenerateMipmaps for an image of that shape, recorded directly (list false) or through a list.
std::vector<recordedstep> UpdateTestRecordMips(int32_t width, int32_t height, int32_t levels, bool throughList)
{
    // The fake table is set up before the two entries are overwritten and stays alive until the
    // function returns, so the calls made by GenerateMipmaps and by Replay land in the recorders.
    qztest_vulkan_faketable table;
    qzvk.vkCmdPipelineBarrier = reinterpret_cast<decltype(qzvk.vkCmdPipelineBarrier)>(&UpdateTestBarrier);
    qzvk.vkCmdBlitImage = reinterpret_cast<decltype(qzvk.vkCmdBlitImage)>(&UpdateTestBlit);
    // Steps of an earlier call would otherwise still be in the static list and shift the indices
    // the tests rely on.
    UpdateTestSteps().clear();
    qzrenderer_vulkan_texture object;
    // Any non-null value will do as a handle here, since the recorders store it but never use it
    // as an object.
    object.image.image = reinterpret_cast<VkImage>(uintptr_t(0x5150));
    object.width = width;
    object.height = height;
    object.layers = 1;
    object.levels = levels;
    const auto commands = reinterpret_cast<VkCommandBuffer>(uintptr_t(0xC0));
    if (throughList)
    {
        qzrenderer_vulkan_commandlist list(UpdateTestText("dcl_update_mips"));
        object.GenerateMipmaps(commands, &list);
        EXPECT_TRUE(UpdateTestSteps().empty()); // only appended so far
        // Replay is what makes the Vulkan calls for the list variant, so the steps appear now and
        // can be compared with those of the direct one.
        list.Replay(commands);
    }
    else
    {
        object.GenerateMipmaps(commands, nullptr);
    }
    // The layout kept in the object has to end the same on both paths, because later work on the
    // texture starts from it.
    EXPECT_EQ(object.layout, qzvk_kLayoutShaderReadOnlyOptimal);
    // Swaps the made-up handle for an empty record before object is destroyed, so that no clean-up
    // can pass it on to Vulkan.
    object.image = qzrenderer_vulkan_image();
    return UpdateTestSteps();
}
} // namespace textureupdatetest

// Runs the planner on bare texture objects, without a device. The allocated size may be smaller
// than the source: levels too large for it are skipped, and first_offset tells how many source
// bytes that leaves out.
TEST(qzrenderer_vulkan_PlanRegionUpload, RegionsLevelsOffsetsAndStageFollowTheTextureAndItsAllocatedSize)
{
    struct planrow
    {
        const char* what;
        int32_t type;
        int32_t levels;
        uint32_t allocated_width;
        uint32_t allocated_height;
        int32_t x, y, width, height;
        bool mipmaps;
        uint32_t regions;
        // Counted from the start of the source data. The region offsets are counted from the first
        // level that is taken, so region 0 is expected at 0 whatever this value is.
        uint64_t first_offset;
        uint32_t first_extent;
        uint64_t second_offset; // of region 1, when there is one
        VkFlags stage;
    };

    // In the reduced row the 256x256 level does not fit 128x128, so 256 * 256 * 4 = 262144 bytes
    // are skipped; region 0 is then 128 wide and region 1 starts 128 * 128 * 4 = 65536 bytes
    // later. The row with 20 levels stops at 16 regions. A 128x128 source with one level has
    // nothing that fits 64x64 and yields no region. Types 6 and 9 are expected to wait at the
    // vertex stage instead of the fragment stage.
    const planrow rows[] = {
        {"16x16 at (8, 8) of 64x64", 2, 7, 64, 64, 8, 8, 16, 16, false, 1, 0, 16, 0,
         VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT},
        {"256x256 chain reduced to 128x128", 2, 8, 128, 128, 0, 0, 256, 256, true, 8, 256 * 256 * 4, 128, 128 * 128 * 4,
         VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT},
        {"20 levels", 2, 20, 1u << 19, 1, 0, 0, 1 << 19, 1, true, 16, 0, 1u << 19, (1u << 19) * 4,
         VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT},
        {"float type 6", 6, 1, 8, 8, 0, 0, 8, 8, false, 1, 0, 8, 0, VK_PIPELINE_STAGE_VERTEX_SHADER_BIT},
        {"half type 9", 9, 1, 8, 8, 0, 0, 8, 8, false, 1, 0, 8, 0, VK_PIPELINE_STAGE_VERTEX_SHADER_BIT},
        {"no level fits", 2, 1, 64, 64, 0, 0, 128, 128, false, 0, 0, 0, 0, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT},
        {"one level of a chain", 2, 1, 8, 8, 0, 0, 8, 8, true, 1, 0, 8, 0, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT},
    };
    for (const planrow& row : rows)
    {
        SCOPED_TRACE(row.what);
        qzrenderer_vulkan_texture object;
        object.type = row.type;
        object.levels = row.levels;
        object.layers = 1;
        qzrenderer_vulkan_regionplan plan;
        qzrenderer_vulkan_PlanRegionUpload(object, row.type, row.allocated_width, row.allocated_height, row.x, row.y, 0,
                                           row.width, row.height, row.mipmaps, plan);
        // The checks below index plan.regions up to this count, so a wrong count ends the test
        // here.
        ASSERT_EQ(plan.region_count, row.regions);
        EXPECT_EQ(plan.stage, row.stage);
        EXPECT_EQ(plan.first_offset, row.first_offset);
        for (uint32_t i = 0; i < plan.region_count; ++i)
        {
            const VkBufferImageCopy& region = plan.regions[i];
            // Regions are numbered by the level of the image, not of the source: in the reduced
            // row, source level 1 goes to image level 0.
            EXPECT_EQ(region.imageSubresource.mipLevel, i);
            EXPECT_EQ(region.imageSubresource.baseArrayLayer, 0u);
            EXPECT_EQ(region.imageSubresource.layerCount, 1u);
            // The offset is expected as given for each region, not scaled per level. The one row
            // with an offset other than zero has a single region, so scaling is not covered.
            EXPECT_EQ(region.imageOffset.x, row.x);
            EXPECT_EQ(region.imageOffset.y, row.y);
            EXPECT_EQ(region.bufferRowLength, 0u);
            EXPECT_EQ(region.bufferImageHeight, 0u);
        }
        if (plan.region_count > 0)
        {
            EXPECT_EQ(plan.regions[0].bufferOffset, 0u);
            EXPECT_EQ(plan.regions[0].imageExtent.width, row.first_extent);
        }
        if (plan.region_count > 1)
        {
            EXPECT_EQ(plan.regions[1].bufferOffset, row.second_offset);
            EXPECT_EQ(plan.regions[1].imageExtent.width, row.first_extent / 2);
        }
    }
    // A texel buffer's view makes any type a vertex-stage read.
    qzrenderer_vulkan_texture buffer;
    buffer.type = 2;
    // Type 2 alone waits at the fragment stage in the rows above, so the vertex stage expected
    // here can come only from the view being set. The handle is made up and is cleared again
    // before the object is destroyed.
    buffer.buffer_view = reinterpret_cast<VkBufferView>(uintptr_t(0xB0));
    qzrenderer_vulkan_regionplan plan;
    qzrenderer_vulkan_PlanRegionUpload(buffer, 2, 4, 1, 0, 0, 0, 4, 1, false, plan);
    EXPECT_EQ(plan.stage, VK_PIPELINE_STAGE_VERTEX_SHADER_BIT);
    buffer.buffer_view = nullptr;
}

// Uses a 256x64 image because its sides reach 1 at different levels: the height does so at level
// 6, the width at level 8. A blit that shrank both sides together without a lower limit would get
// the last levels wrong.
TEST(qzrenderer_vulkan_texture, MipGenerationBlitsEachLevelFromTheOneAboveDownToOneByOne)
{
    const std::vector<textureupdatetest::recordedstep> steps =
        textureupdatetest::UpdateTestRecordMips(256, 64, 9, false);
    // Level 0 to source, levels 1-8 to destination, then per level a blit and its move to source, then all back.
    ASSERT_EQ(steps.size(), 2u + 8u * 2u + 1u);
    // Level 0 holds the texels everything else is made from, so its barrier has to name the real
    // old layout to keep them.
    EXPECT_EQ(steps[0].barrier.oldLayout, qzvk_kLayoutShaderReadOnlyOptimal);
    EXPECT_EQ(steps[0].barrier.newLayout, qzvk_kLayoutTransferSrcOptimal);
    // Coming from the undefined layout lets the driver drop the old contents, which is fine for
    // levels 1 to 8 because a blit overwrites each of them in full.
    EXPECT_EQ(steps[1].barrier.oldLayout, VK_IMAGE_LAYOUT_UNDEFINED);
    EXPECT_EQ(steps[1].barrier.subresourceRange.baseMipLevel, 1u);
    EXPECT_EQ(steps[1].barrier.subresourceRange.levelCount, 8u);
    const int32_t heights[9] = {64, 32, 16, 8, 4, 2, 1, 1, 1};
    for (uint32_t i = 1; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        // Two steps precede the first blit and each level takes two, so level 1 has its blit at
        // index 2 and its barrier at 3, and level 8 at 16 and 17. Index 18 is the closing barrier.
        const textureupdatetest::recordedstep& blit = steps[2 + (i - 1) * 2];
        ASSERT_TRUE(blit.blit);
        EXPECT_EQ(blit.filter, VK_FILTER_LINEAR);
        EXPECT_EQ(blit.region.srcSubresource.mipLevel, i - 1);
        EXPECT_EQ(blit.region.dstSubresource.mipLevel, i);
        EXPECT_EQ(blit.region.srcOffsets[1].x, std::max(1, 256 >> (i - 1)));
        EXPECT_EQ(blit.region.srcOffsets[1].y, heights[i - 1]);
        EXPECT_EQ(blit.region.dstOffsets[1].x, std::max(1, 256 >> i));
        EXPECT_EQ(blit.region.dstOffsets[1].y, heights[i]);
        const textureupdatetest::recordedstep& after = steps[3 + (i - 1) * 2];
        EXPECT_FALSE(after.blit);
        EXPECT_EQ(after.barrier.subresourceRange.baseMipLevel, i);
        // Level i is read by the blit for level i + 1, so it has to become a transfer source
        // first. The last level gets the same move, which leaves all nine levels in one layout for
        // the single closing barrier.
        EXPECT_EQ(after.barrier.newLayout, qzvk_kLayoutTransferSrcOptimal);
    }
    EXPECT_EQ(steps.back().barrier.newLayout, qzvk_kLayoutShaderReadOnlyOptimal);
    EXPECT_EQ(steps.back().barrier.subresourceRange.levelCount, 9u);
    // Shader reads in the fragment stage are what has to wait for the finished chain.
    EXPECT_EQ(steps.back().destination_stages, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
    EXPECT_EQ(steps[16].region.dstOffsets[1].x, 1);

    // A one-level texture only goes to transfer source and back.
    const std::vector<textureupdatetest::recordedstep> single =
        textureupdatetest::UpdateTestRecordMips(16, 16, 1, false);
    // The formula for longer chains would give 2 + 0 + 1 = 3 steps, but with one level there is no
    // lower range to move, so that barrier is left out.
    ASSERT_EQ(single.size(), 2u);
    EXPECT_FALSE(single[0].blit);
    EXPECT_FALSE(single[1].blit);
}

// One level records no blit, five stop at 16x4 and nine run down to 1x1. The two recordings have
// to agree in order as well as in content, since a list that reordered a barrier and a blit would
// read a level in the wrong layout.
TEST(qzrenderer_vulkan_texture, MipGenerationThroughACommandListReplaysTheSameBarriersAndBlits)
{
    for (const int32_t levels : {1, 5, 9})
    {
        SCOPED_TRACE(levels);
        const auto direct = textureupdatetest::UpdateTestRecordMips(256, 64, levels, false);
        const auto listed = textureupdatetest::UpdateTestRecordMips(256, 64, levels, true);
        EXPECT_TRUE(textureupdatetest::SameSteps(direct, listed));
    }
}

// Shrinking 2x2 to 1x1 samples the point where the four texels meet, so linear filtering weights
// them equally: (0 + 64 + 128 + 255) / 4 = 111.75. The tolerance of 1 leaves room for rounding.
// The 7 that level 1 starts with lies far outside it, so an untouched level fails.
TEST(qzrenderer_vulkan_texture, ALinearBlitOfTwoByTwoTexelsIsTheirMeanOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    // Level 0: four grey texels; level 1 holds a value the generation must replace.
    const std::vector<uint8_t> bytes = {0, 0, 0, 0, 64, 64, 64, 64, 128, 128, 128, 128, 255, 255, 255, 255, 7, 7, 7, 7};
    std::unique_ptr<qztexture> texture = textureupdatetest::UpdateTestTexture(qztexture::kTypeRgba, 2, 2, 2, bytes);
    qzrenderer_vulkan_texture* object = textureupdatetest::UpdateTestCreate(start, *texture);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->levels, 2);
    textureupdatetest::UpdateTestGenerateNow(start, *object);
    const std::vector<uint8_t> level1 = textureupdatetest::UpdateTestReadLevel(start, *object, 1);
    ASSERT_EQ(level1.size(), 4u);
    for (uint8_t value : level1)
    {
        EXPECT_NEAR(value, (0 + 64 + 128 + 255) / 4.0, 1.0);
    }
    // Level 0 is left as it was.
    EXPECT_EQ(textureupdatetest::UpdateTestReadLevel(start, *object, 0),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16));
}

// Each 2x2 block of the board has two texels of 255 and two of 0, so level 1 is an even 127.5 and
// the later levels keep that value apart from rounding. The smallest level comes out right only if
// each level was built from the one above.
TEST(qzrenderer_vulkan_texture, ACheckerboardsSmallestLevelIsMidGreyOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    // Counts texels, not bytes: 64 + 16 + 4 + 1 = 85, so 340 bytes in RGBA. Levels 1 to 3 start
    // out as zeros, which keeps them clearly apart from the expected grey.
    const uint64_t chain = 8 * 8 + 4 * 4 + 2 * 2 + 1;
    std::vector<uint8_t> bytes(chain * 4, 0);
    for (int32_t y = 0; y < 8; ++y)
    {
        for (int32_t x = 0; x < 8; ++x)
        {
            const uint8_t value = (x + y) % 2 == 0 ? 255 : 0;
            std::fill(bytes.begin() + (y * 8 + x) * 4, bytes.begin() + (y * 8 + x) * 4 + 4, value);
        }
    }
    std::unique_ptr<qztexture> texture = textureupdatetest::UpdateTestTexture(qztexture::kTypeRgba, 8, 8, 4, bytes);
    qzrenderer_vulkan_texture* object = textureupdatetest::UpdateTestCreate(start, *texture);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->levels, 4);
    textureupdatetest::UpdateTestGenerateNow(start, *object);
    const std::vector<uint8_t> last = textureupdatetest::UpdateTestReadLevel(start, *object, 3);
    ASSERT_EQ(last.size(), 4u);
    for (uint8_t value : last)
    {
        EXPECT_NEAR(value, 127.5, 1.0);
    }
}

TEST(qzrenderer_vulkan_texture, ARegionUpdateWritesItsRectangleAndKeepsTheRestOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    std::vector<uint8_t> bytes(64 * 64 * 4, 10);
    std::unique_ptr<qztexture> texture = textureupdatetest::UpdateTestTexture(qztexture::kTypeRgba, 64, 64, 1, bytes);
    qzrenderer_vulkan_texture* object = textureupdatetest::UpdateTestCreate(start, *texture);
    ASSERT_NE(object, nullptr);
    const std::vector<uint8_t> region(16 * 16 * 4, 200);
    // The counter is compared as a difference, so it does not matter whether creating the texture
    // counted as well.
    const uint32_t before = start.renderer.stat_texture_updates.load();
    start.renderer.gl_StagingBuffersBegin(start.main);
    // Without a draw context there is no frame to record into, so the update relies on the bracket
    // around it and on the submit below before it can be read back.
    start.renderer.gl_TextureUpdateRegion(nullptr, *texture, region.data(), 8, 8, 16, 16);
    start.renderer.gl_StagingBuffersEnd(start.main);
    start.SubmitQueuedHolders();
    EXPECT_EQ(start.renderer.stat_texture_updates.load(), before + 1);
    const std::vector<uint8_t> back = textureupdatetest::UpdateTestReadLevel(start, *object, 0);
    ASSERT_EQ(back.size(), bytes.size());
    for (int32_t y = 0; y < 64; ++y)
    {
        for (int32_t x = 0; x < 64; ++x)
        {
            // The rectangle covers 8 to 23 on both axes, the upper bound being exclusive. Only the
            // first channel of each texel is compared, and the coordinates are printed on a
            // mismatch.
            const bool inside = x >= 8 && x < 24 && y >= 8 && y < 24;
            ASSERT_EQ(back[(y * 64 + x) * 4], inside ? 200 : 10) << x << "," << y;
        }
    }
}

TEST(qzrenderer_vulkan_texture, UpdatesOutsideTheTextureAreRefusedWithALogLineOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    std::vector<uint8_t> bytes(8 * 8 * 4, 10);
    std::unique_ptr<qztexture> texture = textureupdatetest::UpdateTestTexture(qztexture::kTypeRgba, 8, 8, 1, bytes);
    ASSERT_NE(textureupdatetest::UpdateTestCreate(start, *texture), nullptr);
    // Large enough for the biggest rectangle below, 16x16 texels of four bytes, so the source is
    // never the reason for a refusal.
    const std::vector<uint8_t> region(16 * 16 * 4, 200);

    struct outsiderow
    {
        int32_t x, y, width, height;
    };

    // Covers a negative start on each axis, a rectangle running past each far edge (7 + 2 = 9 in a
    // texture of 8), an empty width, and one larger than the whole texture.
    const outsiderow rows[] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {7, 0, 2, 2}, {0, 7, 2, 2}, {0, 0, 0, 2}, {0, 0, 16, 16}};
    const uint32_t before = start.renderer.stat_texture_updates.load();
    for (const outsiderow& row : rows)
    {
        // A fresh capture per row keeps the line logged for one row from satisfying the check of
        // the next.
        qztest_logcapture log;
        start.renderer.gl_StagingBuffersBegin(start.main);
        start.renderer.gl_TextureUpdateRegion(nullptr, *texture, region.data(), row.x, row.y, row.width, row.height);
        start.renderer.gl_StagingBuffersEnd(start.main);
        EXPECT_TRUE(log.Contains("(texture 'tex_update_test' update outside the texture")) << row.x << "," << row.y;
    }
    start.SubmitQueuedHolders();
    // Refused updates must not be counted, even after the queued work has been submitted.
    EXPECT_EQ(start.renderer.stat_texture_updates.load(), before);
}

TEST(qzrenderer_vulkan_texture, AChainUpdateOfOneByteTexelsReadsBackLevelByLevelOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    // 5 × 5, 2 × 2 and 1 × 1 of one byte each: the second level starts at byte 25, off the four-byte grid.
    std::vector<uint8_t> bytes(25 + 4 + 1, 1);
    std::unique_ptr<qztexture> texture = textureupdatetest::UpdateTestTexture(qztexture::kTypeR, 5, 5, 3, bytes);
    qzrenderer_vulkan_texture* object = textureupdatetest::UpdateTestCreate(start, *texture);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->levels, 3);
    // The new bytes run from 100 to 129 without a repeat, so a level read from the wrong offset
    // shows up: level 1 has to be 125 to 128 and level 2 the single byte 129.
    std::vector<uint8_t> chain(bytes.size());
    for (size_t i = 0; i < chain.size(); ++i)
    {
        chain[i] = uint8_t(100 + i);
    }
    start.renderer.gl_StagingBuffersBegin(start.main);
    start.renderer.gl_TextureUpdateLayer(nullptr, *texture, true, chain.data());
    start.renderer.gl_StagingBuffersEnd(start.main);
    start.SubmitQueuedHolders();
    EXPECT_EQ(textureupdatetest::UpdateTestReadLevel(start, *object, 0),
              std::vector<uint8_t>(chain.begin(), chain.begin() + 25));
    EXPECT_EQ(textureupdatetest::UpdateTestReadLevel(start, *object, 1),
              std::vector<uint8_t>(chain.begin() + 25, chain.begin() + 29));
    EXPECT_EQ(textureupdatetest::UpdateTestReadLevel(start, *object, 2), std::vector<uint8_t>(1, chain[29]));
}

// Three calls separate the two conditions: one level with a list adds nothing, a chain without a
// draw context leaves the list alone, and a chain with a draw context whose list is set appends
// its steps.
TEST(qzrenderer_vulkan_texture, TheInterfacesMipGenerationGoesIntoTheDrawContextsListForMipmappedTexturesOnly)
{
    QZTEST_LAVAPIPE_START(start);
    // The three levels take 64 + 16 + 4 = 84 bytes; the single-level texture below uses just the
    // first 64 of them.
    std::vector<uint8_t> bytes(4 * 4 * 4 + 2 * 2 * 4 + 4, 50);
    std::unique_ptr<qztexture> mipmapped = textureupdatetest::UpdateTestTexture(qztexture::kTypeRgba, 4, 4, 3, bytes);
    std::unique_ptr<qztexture> single = textureupdatetest::UpdateTestTexture(
        qztexture::kTypeRgba, 4, 4, 1, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 64));
    ASSERT_NE(textureupdatetest::UpdateTestCreate(start, *mipmapped), nullptr);
    ASSERT_NE(textureupdatetest::UpdateTestCreate(start, *single), nullptr);
    qzrenderer_vulkan_drawcontext draw(start.renderer, start.main, textureupdatetest::UpdateTestText("cb_mips"));
    qzrenderer_vulkan_commandlist list(textureupdatetest::UpdateTestText("dcl_mips"));
    draw.command_list = &list;
    start.renderer.gl_TextureGenerateMipmaps(&draw, *single);
    EXPECT_EQ(list.GetEntryCount(), 0u);
    start.renderer.gl_TextureGenerateMipmaps(nullptr, *mipmapped);
    EXPECT_EQ(list.GetEntryCount(), 0u);
    start.renderer.gl_TextureGenerateMipmaps(&draw, *mipmapped);
    // Two barriers first, a blit and a barrier per level below the top, one barrier at the end.
    EXPECT_EQ(list.GetEntryCount(), 2u + 2u * 2u + 1u);
    // The list is declared after draw and so is destroyed before it. Clearing the pointer keeps
    // draw from holding a dangling one during its own destruction.
    draw.command_list = nullptr;
}
