/*
 * Writes new pixels into textures that already have a device object, fills their mip chains, and
 * creates the device object itself. The region updates go through one helper, which finds the
 * Vulkan object and picks the contexts; the object then plans one copy region per level, checks
 * the regions against the image, pads the data where offsets need it and hands all to the
 * renderer's image upload. Mipmap generation instead records blits from level to level with layout
 * changes between them. A finished copy or generation leaves the object's layout field equal to
 * its image's.
 */
#include "core/memory/qzlist.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "xgl/textures/qztexture.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
constexpr qzstring_view kUpdateLogModule = "qzrenderer_vulkan";
constexpr int32_t kUpdateMaxWalk = 32; // levels of a chain from 2^31 down to 1

// The float types, which vertex shaders read too.
bool UpdateTypeIsReadByVertices(int32_t type)
{
    return type == 3 || type == 4 || type == 6 || type == 7 || type == 8 || type == 9;
}

// Levels [firstLevel, firstLevel + levelCount) of every layer from one layout to another.
void UpdateMipLayout(VkCommandBuffer commands, qzrenderer_vulkan_commandlist* list, VkImage image, uint32_t firstLevel,
                     uint32_t levelCount, uint32_t layers, VkImageLayout oldLayout, VkImageLayout newLayout,
                     VkFlags sourceStages, VkFlags destinationStages)
{
    const VkImageSubresourceRange range = {VK_IMAGE_ASPECT_COLOR_BIT, firstLevel, levelCount, 0, layers};
    qzrenderer_vulkan_SetImageLayout(commands, list, image, oldLayout, newLayout, range, sourceStages,
                                     destinationStages);
}

uint64_t UpdatePadded(uint64_t size)
{
    // Rounds up to a multiple of 4: 9 becomes 12, and 12 stays 12.
    return (size + 3) & ~uint64_t(3);
}
} // namespace

void qzrenderer_vulkan_PlanRegionUpload(const qzrenderer_vulkan_texture& object, int32_t textureType,
                                        uint32_t allocatedWidth, uint32_t allocatedHeight, int32_t x, int32_t y,
                                        int32_t layer, int32_t regionWidth, int32_t regionHeight, bool withMipmaps,
                                        qzrenderer_vulkan_regionplan& plan)
{
    // Only the counters are reset; entries of regions at or past region_count keep what they held
    // before.
    plan.region_count = 0;
    plan.first_offset = 0;
    plan.byte_count = 0;
    // The walk follows the data's chain until the image's levels are filled: levels skipped at the top (a reduced
    // texture) still leave room for the smallest ones.
    const uint32_t levels = withMipmaps ? uint32_t(std::max(1, object.levels)) : 1;
    int32_t w = regionWidth;
    int32_t h = regionHeight;
    uint64_t offset = 0;
    uint32_t included = 0;
    const int32_t walk = withMipmaps ? kUpdateMaxWalk : 1;
    // With 256×256 data of 4-byte texels and an allocated size of 128×128 with 8 levels, the first
    // step is skipped and moves offset to 262144. The 128×128 level then becomes mip level 0 with
    // first_offset 262144, the 64×64 level follows at buffer offset 65536, and 1×1 becomes level
    // 7.
    for (int32_t i = 0; included < levels && i < walk; ++i)
    {
        const uint64_t size = qztexture_GetImageSize64(w, h, textureType);
        if (uint32_t(w) <= allocatedWidth && uint32_t(h) <= allocatedHeight)
        {
            if (included == 0)
            {
                plan.first_offset = offset;
            }
            // Levels beyond kMaxRegions still count as included but get no region, so byte_count
            // stays at the end of the last region recorded.
            if (plan.region_count < qzrenderer_vulkan_regionplan::kMaxRegions)
            {
                VkBufferImageCopy& region = plan.regions[plan.region_count++];
                region = {};
                // Relative to the first included level, because UploadRegion passes first_offset
                // on separately as the start of the data.
                region.bufferOffset = offset - plan.first_offset;
                region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, included, uint32_t(layer), 1};
                region.imageOffset = {x, y, 0};
                region.imageExtent = {uint32_t(w), uint32_t(h), 1};
                plan.byte_count = offset + size - plan.first_offset;
            }
            ++included;
        }
        // Skipped levels advance the offset too, since their bytes are present in the data.
        offset += size;
        // The data's chain ends at 1×1, even if the image has levels left to fill.
        if (w == 1 && h == 1)
        {
            break;
        }
        // The sides halve separately and stop at 1: 8×2 is followed by 4×1, 2×1 and 1×1.
        w = std::max(1, w >> 1);
        h = std::max(1, h >> 1);
    }
    // Names the earliest shader stage that reads the texture, which is the vertex stage for texel
    // buffers and float types.
    plan.stage = object.buffer_view != nullptr || UpdateTypeIsReadByVertices(object.type)
                     ? VK_PIPELINE_STAGE_VERTEX_SHADER_BIT
                     : VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
}

bool qzrenderer_vulkan_texture::UploadRegion(qzrenderer_vulkan_threadcontext* threadContext,
                                             qzrenderer_vulkan_drawcontext* drawContext, const qztexture& texture,
                                             int32_t x, int32_t y, int32_t layer, int32_t regionWidth,
                                             int32_t regionHeight, bool withMipmaps, const void* data)
{
    if (renderer == nullptr || image.image == nullptr || data == nullptr)
    {
        return false;
    }
    // The size recorded by the upload wins, as a reduced texture is smaller on the device than its
    // description says; 0 means none was recorded, and the object's own size is used.
    const uint32_t allocatedWidth = texture.uploaded_width != 0 ? texture.uploaded_width : uint32_t(width);
    const uint32_t allocatedHeight = texture.uploaded_height != 0 ? texture.uploaded_height : uint32_t(height);
    // The first included level lands at mip level 0 of the image, so the rectangle must lie inside it.
    const bool inside = x >= 0 && y >= 0 && regionWidth > 0 && regionHeight > 0 && layer >= 0 && layer < layers &&
                        int64_t(x) + regionWidth <= int64_t(texture.width) &&
                        int64_t(y) + regionHeight <= int64_t(texture.height);
    qzrenderer_vulkan_regionplan plan;
    if (inside)
    {
        // Planned only for a rectangle with positive sides that lies inside the texture. The sums
        // of that test are taken in 64 bits, so a large x plus a width cannot wrap around and
        // pass.
        qzrenderer_vulkan_PlanRegionUpload(*this, texture.type, allocatedWidth, allocatedHeight, x, y, layer,
                                           regionWidth, regionHeight, withMipmaps, plan);
    }
    bool fits = inside;
    for (uint32_t i = 0; fits && i < plan.region_count; ++i)
    {
        const VkBufferImageCopy& region = plan.regions[i];
        const uint32_t level = region.imageSubresource.mipLevel;
        // Level sizes shrink while x and y stay as given, so each region is tested against its own
        // level. In an image allocated 128 wide, level 2 is 32 wide: a 32-wide region fits there
        // at x = 0 but not at x = 1.
        fits = level < uint32_t(levels) &&
               int64_t(x) + region.imageExtent.width <= int64_t(std::max<uint32_t>(1, allocatedWidth >> level)) &&
               int64_t(y) + region.imageExtent.height <= int64_t(std::max<uint32_t>(1, allocatedHeight >> level));
    }
    // Both values are narrowed to 32 bits for the upload below, so larger ones are refused here.
    if (!fits || plan.byte_count > UINT32_MAX || plan.first_offset > UINT32_MAX)
    {
        qzsysdebug::Debug(true, kUpdateLogModule,
                          "(texture '%s' update outside the texture -> x=%d y=%d w=%d h=%d layer=%d)\n", name, x, y,
                          regionWidth, regionHeight, layer);
        return false;
    }
    if (plan.region_count == 0)
    {
        // No level fits the allocated texture: nothing to copy, so no transition either.
        return true;
    }
    // The main context steps in only when the caller gave neither context; a draw context without
    // a thread context is passed on as it is.
    if (threadContext == nullptr && drawContext == nullptr)
    {
        threadContext = renderer->main_context;
    }

    // Buffer-to-image copies need offsets that are multiples of 4; small levels of one- and two-byte texels
    // break that, and are then copied into a padded block.
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Without padding the caller's data is used in place, starting at the first level that fits.
    uint32_t sourceOffset = uint32_t(plan.first_offset);
    uint32_t byteCount = uint32_t(plan.byte_count);
    qzlist<uint8_t> padded;
    bool aligned = true;
    for (uint32_t i = 0; i < plan.region_count; ++i)
    {
        aligned = aligned && plan.regions[i].bufferOffset % 4 == 0;
    }
    // Levels of 36, 9 and 1 bytes lie at offsets 0, 36 and 45, and the last one breaks the rule.
    // Padded to 36, 12 and 4 bytes they lie at 0, 36 and 48, 52 bytes in all.
    if (!aligned)
    {
        uint64_t total = 0;
        for (uint32_t i = 0; i < plan.region_count; ++i)
        {
            const VkBufferImageCopy& region = plan.regions[i];
            total += UpdatePadded(qztexture_GetImageSize64(int32_t(region.imageExtent.width),
                                                           int32_t(region.imageExtent.height), texture.type));
        }
        padded = qzlist<uint8_t>(total);
        uint64_t write = 0;
        for (uint32_t i = 0; i < plan.region_count; ++i)
        {
            VkBufferImageCopy& region = plan.regions[i];
            const uint64_t size = qztexture_GetImageSize64(int32_t(region.imageExtent.width),
                                                           int32_t(region.imageExtent.height), texture.type);
            // The region's offset still refers to the caller's data here, so the bytes must be
            // copied before the next line replaces it with the offset in the padded block.
            std::memcpy(padded.data + write, bytes + plan.first_offset + region.bufferOffset, size);
            region.bufferOffset = write;
            write += UpdatePadded(size);
        }
        // The block starts with the first included level, so the source offset drops to 0. It is
        // declared outside this branch because the upload below still reads from it.
        bytes = padded.data;
        sourceOffset = 0;
        byteCount = uint32_t(total);
    }
    renderer->UploadImage(drawContext, threadContext, image, bytes, byteCount, sourceOffset, uint32_t(layers),
                          uint32_t(levels), image.image, plan.regions, plan.region_count, plan.stage, name,
                          qzstring_u8::ConstructFromCString("texture_upload"));
    // Taken over from the image after the upload, so that both records of the layout agree.
    layout = image.layout;
    return true;
}

void qzrenderer_vulkan_texture::GenerateMipmaps(VkCommandBuffer commands, qzrenderer_vulkan_commandlist* list)
{
    // Either target will do; when both are given, the blits go into the list.
    if (image.image == nullptr || (commands == nullptr && list == nullptr))
    {
        return;
    }
    // At least 1, so that levelCount - 1 below cannot wrap.
    const uint32_t levelCount = uint32_t(std::max(1, levels));
    const uint32_t layerCount = uint32_t(std::max(1, layers));
    const VkImage target = image.image;
    UpdateMipLayout(commands, list, target, 0, 1, layerCount, qzvk_kLayoutShaderReadOnlyOptimal,
                    qzvk_kLayoutTransferSrcOptimal, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                    VK_PIPELINE_STAGE_TRANSFER_BIT);
    if (levelCount > 1)
    {
        // These levels are overwritten completely, so their old contents may be dropped by
        // starting from the undefined layout.
        UpdateMipLayout(commands, list, target, 1, levelCount - 1, layerCount, VK_IMAGE_LAYOUT_UNDEFINED,
                        qzvk_kLayoutTransferDstOptimal, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                        VK_PIPELINE_STAGE_TRANSFER_BIT);
    }
    // Each level is made from the one just before it, so the steps must run in rising order. For a
    // 256×64 image, step 7 shrinks level 6 of 4×1 to 2×1: the height would shift to 0 and is held
    // at 1. One blit covers all layers.
    for (uint32_t i = 1; i < levelCount; ++i)
    {
        VkImageBlit blit = {};
        blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, i - 1, 0, layerCount};
        blit.srcOffsets[1] = {std::max(1, width >> (i - 1)), std::max(1, height >> (i - 1)), 1};
        blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, i, 0, layerCount};
        blit.dstOffsets[1] = {std::max(1, width >> i), std::max(1, height >> i), 1};
        if (list != nullptr)
        {
            list->AddBlitImage(target, qzvk_kLayoutTransferSrcOptimal, target, qzvk_kLayoutTransferDstOptimal, blit,
                               VK_FILTER_LINEAR);
        }
        else
        {
            qzvk_Call<PFN_vkCmdBlitImage>(qzvk.vkCmdBlitImage)(commands, target, qzvk_kLayoutTransferSrcOptimal, target,
                                                               qzvk_kLayoutTransferDstOptimal, 1, &blit,
                                                               VK_FILTER_LINEAR);
        }
        // The level just written becomes the source of the next step. The barrier also makes that
        // step wait until this blit has finished writing.
        UpdateMipLayout(commands, list, target, i, 1, layerCount, qzvk_kLayoutTransferDstOptimal,
                        qzvk_kLayoutTransferSrcOptimal, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
    }
    // By now all levels are in the transfer-source layout, the last one included, so one barrier
    // can return the whole chain to the shaders. With a single level this only undoes the first
    // transition.
    UpdateMipLayout(commands, list, target, 0, levelCount, layerCount, qzvk_kLayoutTransferSrcOptimal,
                    qzvk_kLayoutShaderReadOnlyOptimal, VK_PIPELINE_STAGE_TRANSFER_BIT,
                    VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
    layout = qzvk_kLayoutShaderReadOnlyOptimal;
    image.layout = qzvk_kLayoutShaderReadOnlyOptimal;
}

bool qzrenderer_vulkan::CreateDeviceTexture(void* handle, qzrenderer_state* ctx, qztexture& texture, int32_t, uint32_t)
{
    auto* drawContext = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    // handle is read as a thread context only when ctx is no Vulkan draw context, so in that case
    // it must point to one or be null.
    qzrenderer_vulkan_threadcontext* threadContext =
        drawContext != nullptr ? drawContext->thread_context : static_cast<qzrenderer_vulkan_threadcontext*>(handle);
    if (threadContext == nullptr)
    {
        threadContext = main_context;
    }
    if (device == nullptr || (threadContext == nullptr && drawContext == nullptr))
    {
        return false;
    }
    // The texture's depth is passed as the layer count.
    auto object = std::make_unique<qzrenderer_vulkan_texture>(this, texture.width, texture.height, texture.depth,
                                                              texture.GetName());
    if (!object->Upload(threadContext, drawContext, texture))
    {
        // The texture keeps the object it had.
        return false;
    }
    // Replaced only after a successful upload. The former object's destructor puts its Vulkan
    // objects on the release list, as frames in flight may still read them.
    texture.renderer_object = std::move(object);
    return true;
}

namespace
{
qzrenderer_vulkan_texture* UpdateObjectOf(qztexture& texture)
{
    return dynamic_cast<qzrenderer_vulkan_texture*>(texture.renderer_object.get());
}

// Common path of the region updates below. A texture without a Vulkan object is passed over
// silently, whereas a rectangle outside the texture is logged by UploadRegion.
void UpdateTextureRegion(qzrenderer_vulkan& renderer, qzrenderer_state* ctx, qztexture& texture, int32_t x, int32_t y,
                         int32_t layer, int32_t width, int32_t height, bool withMipmaps, const void* data)
{
    qzrenderer_vulkan_texture* object = UpdateObjectOf(texture);
    if (object == nullptr)
    {
        return;
    }
    auto* drawContext = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    qzrenderer_vulkan_threadcontext* threadContext =
        drawContext != nullptr ? drawContext->thread_context : renderer.main_context;
    // Success includes the case where no level fits and nothing is copied, so the counter rises
    // then too.
    if (object->UploadRegion(threadContext, drawContext, texture, x, y, layer, width, height, withMipmaps, data))
    {
        renderer.stat_texture_updates.fetch_add(1);
    }
}
} // namespace

void qzrenderer_vulkan::gl_TextureGenerateMipmaps(qzrenderer_state* ctx, qztexture& texture)
{
    auto* drawContext = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    qzrenderer_vulkan_texture* object = UpdateObjectOf(texture);
    // Blits are recorded into the draw context's commands, so unlike the region updates this has
    // no fallback to the main context.
    if (drawContext == nullptr || object == nullptr || !texture.mipmapped)
    {
        return;
    }
    object->GenerateMipmaps(drawContext->GetCurrentCommandBuffer(), drawContext->command_list);
}

void qzrenderer_vulkan::gl_TextureUpdateRegion(qzrenderer_state* ctx, qztexture& texture, const void* data, int32_t x,
                                               int32_t y, int32_t width, int32_t height)
{
    // Writes level 0 of layer 0 and leaves the smaller levels as they are;
    // gl_TextureGenerateMipmaps can rebuild them from it.
    UpdateTextureRegion(*this, ctx, texture, x, y, 0, width, height, false, data);
}

void qzrenderer_vulkan::gl_TextureUpdateRegion2(qzrenderer_state* ctx, qztexture& texture, const void* data, int32_t x,
                                                int32_t y, int32_t width, int32_t height)
{
    UpdateTextureRegion(*this, ctx, texture, x, y, 0, width, height, false, data);
}

void qzrenderer_vulkan::gl_TextureUpdateRegionLayered(qzrenderer_state* ctx, qztexture& texture, const void* data,
                                                      int32_t x, int32_t y, int32_t width, int32_t height)
{
    UpdateTextureRegion(*this, ctx, texture, x, y, 0, width, height, false, data);
}

void qzrenderer_vulkan::gl_TextureUpdateLayer(qzrenderer_state* ctx, qztexture& texture, bool allLevels,
                                              const void* data)
{
    // The rectangle is the texture's full size, not the allocated one. With allLevels, data must
    // hold the chain from that size down, and levels too large for a reduced image are skipped;
    // without it, a reduced image gets no copy.
    UpdateTextureRegion(*this, ctx, texture, 0, 0, 0, texture.width, texture.height, allLevels, data);
}

void qzrenderer_vulkan::gl_TextureUpdateWithMipmaps(qzrenderer_state* ctx, qztexture& texture, const void* data,
                                                    int32_t layer)
{
    // As the chain starts at the full size, data must hold the large levels even when a reduced
    // image skips them, because the offsets of the smaller ones are counted from there.
    UpdateTextureRegion(*this, ctx, texture, 0, 0, layer, texture.width, texture.height, true, data);
}
