/*
 * Turns a loaded texture into a Vulkan image, sampler and view, and later hands those objects over
 * for delayed destruction. Upload asks qzrenderer_vulkan_PlanTextureUpload for a plan with the
 * format, size, levels and copy regions, checks the data and the device against it, then creates
 * the image and passes the bytes to the renderer. The plan counts its offsets in images padded to
 * four bytes, and qzrenderer_vulkan_PadTextureLevels brings the data into that same layout, so the
 * two must agree. When a texture dies, its handles move into a qzrenderer_vulkan_texturerelease on
 * the renderer's list, and Destroy on that object frees them.
 */
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_result.h"
#include "xgl/textures/qztexture.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace
{
constexpr qzstring_view kTextureLogModule = "qzrenderer_vulkan";
constexpr int32_t kTextureTarget2d = 0;
constexpr int32_t kTextureTargetCube = 2;
constexpr int32_t kTextureTarget2dArray = 3;
constexpr int32_t kCubeFaces = 6;
// Below this edge a reduction shift never drops levels: small textures are cheap anyway.
constexpr int32_t kReductionMinimumEdge = 512;
// Smallest number of copy regions a plan reserves room for; a plan that expects more reserves its
// own number.
constexpr int32_t kInlineRegions = 32;

constexpr VkFlags kTextureStageVertexShader = 0x8;
constexpr VkFlags kTextureFeatureSampledImage = 0x1;
constexpr VkFlags kTextureFeatureTransferDst = 0x8000;
constexpr VkFlags kTextureImageCreateCubeCompatible = 0x10;
constexpr int32_t kTextureTilingOptimal = 0;
constexpr VkImageViewType kTextureViewCube = VkImageViewType(3);
constexpr VkImageViewType kTextureViewArray = VkImageViewType(5);
constexpr int32_t kTextureAddressRepeat = 0;
constexpr int32_t kTextureAddressClampToEdge = 2;
constexpr int32_t kTextureMipmapLinear = 1;
constexpr int32_t kTextureBorderTransparentBlack = 0;
// An index into device_features.flags, which is read as an array, and not a bit mask like the
// feature constants above.
constexpr uint32_t kTextureFeatureSamplerAnisotropy = 19;
constexpr VkStructureType kTextureTypeSamplerInfo = VkStructureType(31);

// Texture type → format; 0 where the type has none (texel buffers, supercompressed data).
constexpr int32_t kTextureFormats[qztexture::kTypeCount] = {
    9,   16,  37,         100,        103,        106,        109, 76,  83,  97,  131, 135, 137, 133,
    139, 141, 1000054001, 1000054001, 1000054000, 1000054000, 147, 147, 151, 126, 130, 13,  0,   0,
};

// Types 20 to 22. TextureChainLevels shortens the mip chain for these.
bool TextureTypeIsEtc(int32_t type)
{
    return type >= 20 && type <= 22;
}

// Types 10 to 13, a part of the block-compressed range below. For these, counting levels stops
// once both edges have been shifted to 0.
bool TextureTypeIsS3tc(int32_t type)
{
    return type >= 10 && type <= 13;
}

// Types 10 to 15 and 20 to 22. Only these can be given a smaller image than their file holds, in
// qzrenderer_vulkan_PlanTextureUpload.
bool TextureTypeIsBlockCompressed(int32_t type)
{
    return (type >= 10 && type <= 15) || TextureTypeIsEtc(type);
}

// The float types whose final barrier waits at the vertex stage, since vertex shaders read them too.
bool TextureTypeIsReadByVertices(int32_t type)
{
    return type == 3 || type == 4 || type == 6 || type == 7 || type == 8 || type == 9;
}

// Levels of a chain from width × height down to 1 × 1, two fewer (at least one) for ETC types, whose smallest
// blocks the drivers do not take.
int32_t TextureChainLevels(int32_t width, int32_t height, int32_t type)
{
    // Each edge halves until it reaches 1 and then stays there, so the longer edge sets the count.
    // A size of 256 × 64 takes 8 halvings and gives 9 levels, or 7 for an ETC type. A 2 × 2 ETC
    // texture would come to 0 and is held at 1.
    int32_t levels = 1;
    while (width > 1 || height > 1)
    {
        width = width > 1 ? width >> 1 : 1;
        height = height > 1 ? height >> 1 : 1;
        ++levels;
    }
    if (TextureTypeIsEtc(type))
    {
        levels = std::max(1, levels - 2);
    }
    return levels;
}

// Rounds up to a multiple of four: 8 stays 8, 10 becomes 12 and 13 becomes 16.
uint64_t TexturePadded(uint64_t size)
{
    return (size + 3) & ~uint64_t(3);
}

// A non-square texture runs out of one edge first, and that edge then stays at 1: 4 at level 3
// shifts to 0 and gives 1.
int32_t TextureLevelEdge(int32_t edge, int32_t level)
{
    return std::max(1, edge >> level);
}
} // namespace

// The range check comes before the table lookup, so an unknown type gives VK_FORMAT_UNDEFINED, the
// same answer as a table entry of 0.
VkFormat qzrenderer_vulkan_TextureFormat(int32_t type)
{
    return type >= 0 && type < qztexture::kTypeCount ? VkFormat(kTextureFormats[type]) : VK_FORMAT_UNDEFINED;
}

// Works in two passes. The first goes over the levels of the target image, sets counted and finds
// out whether padding changes anything. The second copies the source levels, each layer's image in
// a padded slot of its own. An empty result means that the data can be used as it is, not that
// something failed. The source has its own size and level count, because the image may be smaller
// than the file's largest level.
qzlist<uint8_t> qzrenderer_vulkan_PadTextureLevels(int32_t type, int32_t width, int32_t height, int32_t layers,
                                                   int32_t levels, int32_t sourceWidth, int32_t sourceHeight,
                                                   int32_t sourceLevels, const qzlist<uint8_t>& data, int32_t& counted)
{
    counted = 0;
    uint64_t unpadded = 0;
    uint64_t padded = 0;
    for (int32_t i = 0; i < levels; ++i)
    {
        const uint64_t size = qztexture_GetImageSize64(TextureLevelEdge(width, i), TextureLevelEdge(height, i), type);
        unpadded += uint64_t(layers) * size;
        padded += uint64_t(layers) * TexturePadded(size);
        // Leaves before counted is raised, so a level past 1 × 1 is not counted. An 8 × 4 texture
        // with 5 levels requested reaches 1 and 0 at level 3, then 0 and 0 at level 4, and counted
        // stays 4.
        if ((width >> i) == 0 && (height >> i) == 0 && TextureTypeIsS3tc(type))
        {
            break;
        }
        counted = i + 1;
    }
    qzlist<uint8_t> result;
    if (unpadded == padded)
    {
        return result;
    }
    result.Reserve(padded);
    uint64_t read = 0;
    for (int32_t j = 0; j < sourceLevels; ++j)
    {
        const uint64_t size =
            qztexture_GetImageSize64(TextureLevelEdge(sourceWidth, j), TextureLevelEdge(sourceHeight, j), type);
        for (int32_t k = 0; k < layers; ++k)
        {
            // Whatever the data does not hold is left out rather than read past its end.
            if (read + size > data.count)
            {
                return result;
            }
            // Adds a zero-filled slot of the padded size and copies the image to its start. An
            // image of 10 bytes takes a slot of 12, and the last two stay zero. The read position
            // moves on by the unpadded 10, since the source is tightly packed.
            result.Resize(result.count + TexturePadded(size), 0);
            std::copy(data.data + read, data.data + read + size, result.data + result.count - TexturePadded(size));
            read += size;
        }
        if ((sourceWidth >> j) == 0 && (sourceHeight >> j) == 0 && TextureTypeIsS3tc(type))
        {
            break;
        }
    }
    return result;
}

// Makes no Vulkan calls; it only calculates and reports. It returns false, after a log line, for a
// type without a format, an empty size, too many layers, a cube map of the wrong shape or data
// beyond 32 bits. The plan may then be partly filled and must not be used. The constructed size
// limits how many source levels are read, while the texture's own size sets how large each of them
// is.
bool qzrenderer_vulkan_PlanTextureUpload(const qztexture& texture, int32_t constructedWidth, int32_t constructedHeight,
                                         int32_t maxSize, int32_t rendererShift, uint32_t maxLayers,
                                         qzrenderer_vulkan_textureplan& plan)
{
    const qzstring_u8 textureName = texture.GetName();
    plan.format = qzrenderer_vulkan_TextureFormat(texture.type);
    if (plan.format == VK_FORMAT_UNDEFINED)
    {
        qzsysdebug::Debug(true, kTextureLogModule,
                          "(texture '%s' not supported on this platform -> '%s' w=%d h=%d t=%d c=%d)\n", textureName,
                          texture.type_text, texture.width, texture.height, texture.type,
                          qztexture_GetComponentCount(texture.type));
        return false;
    }
    if (texture.width <= 0 || texture.height <= 0)
    {
        qzsysdebug::Debug(true, kTextureLogModule, "(texture '%s' has no texels -> w=%d h=%d)\n", textureName,
                          texture.width, texture.height);
        return false;
    }
    // A depth of 0 or less counts as one layer, so the layer loops below run at least once.
    plan.layers = std::max(1, texture.depth);
    if (uint32_t(plan.layers) > maxLayers)
    {
        qzsysdebug::Debug(true, kTextureLogModule, "(texture '%s' has %d layers, the device takes %u)\n", textureName,
                          plan.layers, maxLayers);
        return false;
    }
    // A texture loaded without mipmaps has one level whatever chain its file holds, as on OpenGL: levels left
    // unfilled would be sampled wherever the texture is drawn smaller than its size.
    const int32_t mipCount = texture.mipmapped ? std::max(1, texture.mip_count) : 1;
    plan.source_levels = std::min(mipCount, TextureChainLevels(constructedWidth, constructedHeight, texture.type));

    plan.width = texture.width;
    plan.height = texture.height;
    if (texture.target == kTextureTarget2d && mipCount > 1 && TextureTypeIsBlockCompressed(texture.type) &&
        maxSize != 0)
    {
        plan.width = std::min(plan.width, maxSize);
        plan.height = std::min(plan.height, maxSize);
        // A negative level_reduction means the texture has no setting of its own and takes the
        // renderer's. With a shift of 1 and a maximum of 4096, 2048 × 1024 becomes 1024 × 512.
        // Both edges must exceed 512 before the shift, but the result may be smaller. The upper
        // limit on the shift keeps the shift of a 32-bit value defined.
        const int32_t shift = texture.level_reduction < 0 ? rendererShift : texture.level_reduction;
        if (shift > 0 && shift < 31 && texture.width > kReductionMinimumEdge && texture.height > kReductionMinimumEdge)
        {
            plan.width = std::min(maxSize, texture.width >> shift);
            plan.height = std::min(maxSize, texture.height >> shift);
        }
    }
    // Counted from the planned size, not the file's. With 12 source levels of 2048 × 1024 reduced
    // to 1024 × 512, the image gets 11 levels, and the largest source level is left out.
    plan.levels = std::min(mipCount, TextureChainLevels(plan.width, plan.height, texture.type));
    plan.data_size = uint64_t(qztexture_GetDataSize64(plan.width, plan.height, texture.type, texture.mipmapped)) *
                     uint64_t(std::max(1, texture.depth));

    // Vulkan has no 3D images with layers: cube maps get a cube-compatible image, other layered textures an array.
    plan.image_type = 1;
    plan.image_flags = 0;
    plan.view_type = VK_IMAGE_VIEW_TYPE_2D;
    plan.view_layers = 1;
    if (texture.target == kTextureTargetCube && plan.layers > 1)
    {
        // A Vulkan cube view needs six layers with square faces, so any other shape is refused
        // here rather than at image creation. A cube target with a single layer does not get this
        // far and keeps the plain 2D view.
        if (plan.layers != kCubeFaces || plan.width != plan.height)
        {
            qzsysdebug::Debug(true, kTextureLogModule,
                              "(texture '%s' cube map is not 6 square faces -> w=%d h=%d d=%d)\n", textureName,
                              plan.width, plan.height, plan.layers);
            return false;
        }
        plan.image_flags = kTextureImageCreateCubeCompatible;
        plan.view_type = kTextureViewCube;
        plan.view_layers = kCubeFaces;
    }
    else if (texture.target == kTextureTarget2dArray || plan.layers > 1)
    {
        // Shaders read an array target as an array, even one of a single layer.
        plan.view_type = kTextureViewArray;
        plan.view_layers = uint32_t(plan.layers);
    }
    plan.final_stage =
        TextureTypeIsReadByVertices(texture.type) ? kTextureStageVertexShader : VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;

    int32_t counted = 0;
    {
        // Only the level count matters here; the padded bytes are made by the upload from the real data.
        const qzlist<uint8_t> none;
        qzrenderer_vulkan_PadTextureLevels(texture.type, plan.width, plan.height, plan.layers, plan.levels,
                                           texture.width, texture.height, 0, none, counted);
    }
    plan.regions.Clear();
    const uint64_t expected = uint64_t(plan.source_levels) * uint64_t(plan.layers);
    plan.regions.Reserve(expected > uint64_t(kInlineRegions) ? expected : uint64_t(kInlineRegions));
    uint64_t offset = 0;
    uint64_t rawOffset = 0;
    uint64_t first = 0;
    bool haveFirst = false;
    uint64_t copied = 0;
    uint32_t level = 0;
    // The data holds all layers of one level before the next level starts. Two positions run
    // along: offset counts padded bytes and rawOffset the bytes as stored. Source levels larger
    // than the image add to both but get no region, and level advances only for those that fit, so
    // the first fitting source level becomes image level 0.
    for (int32_t j = 0; j < plan.source_levels; ++j)
    {
        const int32_t w = TextureLevelEdge(texture.width, j);
        const int32_t h = TextureLevelEdge(texture.height, j);
        const uint64_t size = qztexture_GetImageSize64(w, h, texture.type);
        const bool fits = w <= plan.width && h <= plan.height;
        for (int32_t k = 0; k < plan.layers; ++k)
        {
            if (fits)
            {
                if (!haveFirst)
                {
                    first = offset;
                    haveFirst = true;
                }
                VkBufferImageCopy region = {};
                // Region offsets count from the first level that fits, since the upload receives
                // the start of that level separately. Take one layer with images of 100, 25 and 7
                // bytes, where the first is too large: first is 100, the regions start at 0 and
                // 28, and copied is 28 + 8 = 36.
                region.bufferOffset = offset - first;
                region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, uint32_t(k), 1};
                region.imageExtent = {uint32_t(w), uint32_t(h), 1};
                plan.regions.PushBack(region);
                copied += TexturePadded(size);
            }
            offset += TexturePadded(size);
            rawOffset += size;
        }
        if (fits)
        {
            ++level;
            // Stops the walk once the image's countable levels are filled, so later source levels
            // add neither to the size limit nor to the bytes required.
            if (counted != 0 && int32_t(level) >= counted)
            {
                break;
            }
        }
    }
    // The start and the length are stored in 32 bits below. Once one level fits, all smaller ones
    // do too, so start plus length equals offset, and this one test covers both casts.
    if (offset > UINT32_MAX)
    {
        qzsysdebug::Debug(true, kTextureLogModule, "(texture '%s' too large -> w=%d h=%d d=%d)\n", textureName,
                          texture.width, texture.height, plan.layers);
        return false;
    }
    // The unpadded total, because it is compared with the pixel data as loaded, before any
    // padding.
    plan.needed_bytes = rawOffset;
    plan.byte_offset = uint32_t(first);
    plan.byte_count = uint32_t(copied);
    plan.copied_levels = level;
    return true;
}

qzrenderer_vulkan_texture::qzrenderer_vulkan_texture(qzrenderer_vulkan* owner, int32_t textureWidth,
                                                     int32_t textureHeight, int32_t textureLayers,
                                                     const qzstring_u8& textureName)
    : renderer(owner)
    , width(textureWidth)
    , height(textureHeight)
    , layers(textureLayers)
    , levels(1)
    , name(textureName)
{
    buffer.renderer = owner;
    // A first guess for the creators that fill the image themselves; the upload counts its own.
    if (textureWidth != 1)
    {
        // Counts halvings of the width alone: 256 gives 9 levels for any height but 1, and a
        // height of 1 leaves the count at 1.
        int32_t w = textureWidth;
        while (textureHeight != 1 && w != 1)
        {
            w = std::max(w >> 1, 1);
            ++levels;
        }
    }
}

// Does not destroy the Vulkan objects here, as the GPU may still be using them. A release object
// takes them over, stamped with the current frame, and waits in the renderer's list. A texture
// that holds no handle adds nothing to the list.
qzrenderer_vulkan_texture::~qzrenderer_vulkan_texture()
{
    if (renderer != nullptr && (image.image != nullptr || sampler != nullptr || view != nullptr ||
                                buffer.buffer != nullptr || buffer_view != nullptr))
    {
        // The list belongs to the renderer and is shared by all its textures, so it is grown and
        // extended under the lock.
        std::lock_guard lock(renderer->texture_release_mutex);
        qzlist<std::unique_ptr<qzrenderer_vulkan_texturerelease>>& list = renderer->texture_releases;
        if (list.GetCount() == list.GetCapacity())
        {
            // Grows by half plus 4, so that an empty list can grow as well: 0 becomes 4, 4 becomes
            // 10 and 10 becomes 19.
            list.Reserve(list.GetCapacity() * 3 / 2 + 4);
        }
        list.PushBack(std::make_unique<qzrenderer_vulkan_texturerelease>(renderer, *this));
    }
    buffer.Release();
    image.Release();
}

// Returns false before any Vulkan object is made if the plan, the data length or the format check
// fails. The width and height passed to the plan are those from construction on the first upload,
// because they are replaced by the planned size further down.
bool qzrenderer_vulkan_texture::Upload(qzrenderer_vulkan_threadcontext* threadContext,
                                       qzrenderer_vulkan_drawcontext* drawContext, qztexture& texture)
{
    type = texture.type;
    qzrenderer_vulkan_textureplan plan;
    if (renderer == nullptr || !qzrenderer_vulkan_PlanTextureUpload(
                                   texture, width, height, renderer->GetMaxTextureSize(), renderer->GetMipLevelDrop(),
                                   renderer->device_properties.limits.maxImageArrayLayers, plan))
    {
        return false;
    }
    const qzstring_u8 textureName = texture.GetName();
    const bool hasPixels = texture.pixel_data.count != 0;
    // Data shorter than the plan reads is refused, as the copy would run past its end. No data at
    // all is allowed and gives a cleared texture.
    if (hasPixels && texture.pixel_data.count < plan.needed_bytes)
    {
        qzsysdebug::Debug(true, kTextureLogModule, "(texture '%s' data too short)\n", textureName);
        return false;
    }
    VkFormatProperties properties = {};
    qzvk.vkGetPhysicalDeviceFormatProperties(renderer->physical_device, plan.format, &properties);
    // Both uses are needed: shaders sample the image, and the upload copies into it. One without
    // the other is refused.
    const VkFlags needed = kTextureFeatureSampledImage | kTextureFeatureTransferDst;
    if ((properties.optimalTilingFeatures & needed) != needed)
    {
        qzsysdebug::Debug(true, kTextureLogModule,
                          "(texture '%s' not supported on this platform -> '%s' w=%d h=%d t=%d c=%d)\n", textureName,
                          texture.type_text, texture.width, texture.height, texture.type,
                          qztexture_GetComponentCount(texture.type));
        return false;
    }

    // From here on these members describe the image actually created, which may be smaller than
    // the file's texture. The size is also written back to the texture for its other users.
    format = plan.format;
    width = plan.width;
    height = plan.height;
    layers = plan.layers;
    levels = plan.levels;
    texture.uploaded_width = uint32_t(plan.width);
    texture.uploaded_height = uint32_t(plan.height);

    VkImageCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.flags = plan.image_flags;
    info.imageType = plan.image_type;
    info.format = plan.format;
    info.extent = {uint32_t(plan.width), uint32_t(plan.height), 1};
    info.mipLevels = uint32_t(plan.levels);
    info.arrayLayers = uint32_t(plan.layers);
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = kTextureTilingOptimal;
    // Transfer source too: mipmap generation blits from the image, and read-backs copy out of it.
    info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (!renderer->CreateImage(image, info, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, textureName))
    {
        return false;
    }

    // A texture without pixels starts cleared: zeros as long as the walk reads, padding included.
    qzlist<uint8_t> zeros;
    // A reference, not a copy. For a texture without pixels it is bound to zeros before that list
    // gets its size, and it sees the filled list afterwards, so zeros has to outlive it.
    const qzlist<uint8_t>& pixels = hasPixels ? texture.pixel_data : zeros;
    if (!hasPixels)
    {
        zeros = qzlist<uint8_t>(uint64_t(plan.byte_offset) + plan.byte_count);
    }
    if (plan.byte_count != 0 && !plan.regions.IsEmpty())
    {
        int32_t counted = 0;
        // The plan's offsets assume padded images, so real data has to be brought into that layout
        // before the copy. The zeros already have the padded length and skip this step.
        const qzlist<uint8_t> padded =
            hasPixels
                ? qzrenderer_vulkan_PadTextureLevels(texture.type, plan.width, plan.height, plan.layers, plan.levels,
                                                     texture.width, texture.height, plan.source_levels, pixels, counted)
                : qzlist<uint8_t>();
        // An empty result means that padding changes nothing, so the loaded data is used directly.
        // Otherwise the padded list must live until UploadImage has returned.
        const qzlist<uint8_t>& bytes = padded.IsEmpty() ? pixels : padded;
        // Every level moves to the shader-read layout, also those no data fills (they are made later or never
        // sampled), so the view never covers an undefined layout.
        renderer->UploadImage(drawContext, threadContext, image, bytes.data, plan.byte_count, plan.byte_offset,
                              uint32_t(plan.layers), uint32_t(plan.levels), image.image, plan.regions.data,
                              uint32_t(plan.regions.count), plan.final_stage, textureName,
                              qzstring_u8::ConstructFromCString("texture_upload"));
        layout = image.layout;
    }

    VkSamplerCreateInfo samplerInfo = {};
    samplerInfo.sType = kTextureTypeSamplerInfo;
    samplerInfo.magFilter = texture.nearest != 0 ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
    samplerInfo.minFilter = samplerInfo.magFilter;
    samplerInfo.mipmapMode = kTextureMipmapLinear;
    samplerInfo.addressModeU = texture.clamp_s == 1 ? kTextureAddressClampToEdge : kTextureAddressRepeat;
    samplerInfo.addressModeV = texture.clamp_t == 1 ? kTextureAddressClampToEdge : kTextureAddressRepeat;
    samplerInfo.addressModeW = kTextureAddressClampToEdge;
    samplerInfo.maxAnisotropy = 1.0f;
    if (texture.anisotropy > 1.0f && renderer->device_features.flags[kTextureFeatureSamplerAnisotropy] != 0)
    {
        // The lowest of the three limits counts: a texture asking for 16 on a device that allows
        // 8, with the renderer set to 4, gets 4. Vulkan permits anisotropy only where the device
        // feature is enabled, hence the outer test.
        const float degree = std::min({texture.anisotropy, renderer->device_properties.limits.maxSamplerAnisotropy,
                                       renderer->GetMaxAnisotropy()});
        // The renderer's 0 means anisotropic filtering is off; Vulkan takes no degree below 1.
        if (degree >= 1.0f)
        {
            samplerInfo.anisotropyEnable = 1;
            samplerInfo.maxAnisotropy = degree;
        }
    }
    // One above the last level's index, so the sampler itself does not cut off any level: with 9
    // levels the last is 8 and the limit is 9.
    samplerInfo.maxLod = float(plan.levels);
    samplerInfo.borderColor = kTextureBorderTransparentBlack;
    const VkResult samplerResult =
        qzvk_Call<PFN_vkCreateSampler_qz>(qzvk.vkCreateSampler)(renderer->device, &samplerInfo, nullptr, &sampler);
    qzrenderer_vulkan_CheckResult(samplerResult, 4426);

    VkImageViewCreateInfo viewInfo = {};
    viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    viewInfo.image = image.image;
    viewInfo.viewType = plan.view_type;
    viewInfo.format = plan.format;
    viewInfo.components = {VkComponentSwizzle(3), VkComponentSwizzle(4), VkComponentSwizzle(5), VkComponentSwizzle(6)};
    // Covers every level of the image. The layer count comes from the plan and has to suit the
    // view type: 1 for a plain 2D view, 6 for a cube and all layers for an array.
    viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, uint32_t(plan.levels), 0, plan.view_layers};
    const VkResult viewResult = qzvk.vkCreateImageView(renderer->device, &viewInfo, nullptr, &view);
    qzrenderer_vulkan_CheckResult(viewResult, 4441);
    return true;
}

// Takes over all handles: they are copied first and then cleared in the texture, so each has one
// owner and the texture's destructor finds nothing left to free. The frame counter is recorded to
// show when the texture was given up.
qzrenderer_vulkan_texturerelease::qzrenderer_vulkan_texturerelease(qzrenderer_vulkan* owner,
                                                                   qzrenderer_vulkan_texture& texture)
    : renderer(owner)
    , image(texture.image)
    , sampler(texture.sampler)
    , view(texture.view)
    , buffer_view(texture.buffer_view)
    , frame(owner != nullptr ? owner->frame_counter : 0)
    , name(texture.name)
{
    texture.image = qzrenderer_vulkan_image();
    texture.sampler = nullptr;
    texture.view = nullptr;
    texture.buffer_view = nullptr;
    buffer.MoveAssign(texture.buffer);
}

// Exchanges every member, the frame stamp included, so each set of handles stays with the frame it
// was released in. Nothing is destroyed.
void qzrenderer_vulkan_texturerelease::Swap(qzrenderer_vulkan_texturerelease& other) noexcept
{
    std::swap(renderer, other.renderer);
    std::swap(image, other.image);
    std::swap(sampler, other.sampler);
    std::swap(view, other.view);
    std::swap(buffer, other.buffer);
    std::swap(buffer_view, other.buffer_view);
    std::swap(frame, other.frame);
    std::swap(name, other.name);
}

// Call this only when no submitted work still uses the objects, as Vulkan requires. The cached
// sets are evicted while the handle still names a live object, the views go next, and the buffer
// and image they were made from are released last. Without a renderer or device, the view and
// sampler handles are just dropped.
void qzrenderer_vulkan_texturerelease::Destroy()
{
    if (renderer != nullptr && renderer->device != nullptr)
    {
        // Cached texture-list sets naming the image or buffer would outlive it.
        const uint64_t handle = image.image != nullptr ? uint64_t(reinterpret_cast<uintptr_t>(image.image))
                                                       : uint64_t(reinterpret_cast<uintptr_t>(buffer.buffer));
        if (handle != 0)
        {
            renderer->EvictTextureResource(handle);
        }
        if (buffer_view != nullptr)
        {
            qzvk_Call<PFN_vkDestroyBufferView_qz>(qzvk.vkDestroyBufferView)(renderer->device, buffer_view, nullptr);
        }
        if (view != nullptr)
        {
            qzvk.vkDestroyImageView(renderer->device, view, nullptr);
        }
        if (sampler != nullptr)
        {
            qzvk_Call<PFN_vkDestroySampler_qz>(qzvk.vkDestroySampler)(renderer->device, sampler, nullptr);
        }
    }
    // Cleared so that a second call does not destroy the same handles again.
    buffer_view = nullptr;
    view = nullptr;
    sampler = nullptr;
    name = qzstring_u8();
    buffer.Release();
    image.Release();
}
