/*
 * Creates render targets with their images, views, samplers, render passes and framebuffers,
 * destroys them, begins passes on them and reads their pixels back. The public colour builders
 * fill a plan and share one routine, while depth arrays, the swap chain and external images have
 * paths of their own. Attachment order is the common thread: render pass, framebuffer views and
 * clear values are matched by index. Built targets queue a first clear, which puts the new images
 * into the layout already noted for them. Queue use and the clear list are guarded by the
 * renderer's mutexes.
 */
#include "renderer/vulkan/qzrenderer_vulkan_framebuffer.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_pipeline.h"
#include "renderer/vulkan/qzrenderer_vulkan_result.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "renderer/vulkan/qzvk_api_pipelines.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace
{
constexpr qzstring_view kFramebufferLogModule = "qzrenderer_vulkan";
constexpr VkFlags kFbUsageTransientAttachment = 0x40;
constexpr VkFlags kFbAspectDepth = 0x2;
constexpr VkFlags kFbAspectStencil = 0x4;
constexpr VkFlags kFbStageBottomOfPipe = 0x2000;
constexpr VkFlags kFbAccessMemoryRead = 0x8000;
constexpr VkFlags kFbAccessColorAttachmentRead = 0x80;
constexpr VkFlags kFbDependencyByRegion = 0x1;
constexpr int32_t kFbTilingOptimal = 0;

using FbCopyImageToBuffer = void (*)(VkCommandBuffer, VkImage, VkImageLayout, VkBuffer, uint32_t,
                                     const VkBufferImageCopy*);

VkComponentMapping FbSwizzleRgba()
{
    return {VkComponentSwizzle(3), VkComponentSwizzle(4), VkComponentSwizzle(5), VkComponentSwizzle(6)};
}

// Lets CreateMsaaTargets choose the view's aspects from the format alone, as it receives no
// stencil flag.
bool FbFormatHasStencil(VkFormat format)
{
    return format == VK_FORMAT_D16_UNORM_S8_UINT || format == VK_FORMAT_D24_UNORM_S8_UINT ||
           format == VK_FORMAT_D32_SFLOAT_S8_UINT;
}

// The colour formats whose texels are four bytes the read-back can hand on as they are.
bool FbFormatIsFourBytes(VkFormat format)
{
    return format == VK_FORMAT_R8G8B8A8_UNORM || format == VkFormat(43) || format == VK_FORMAT_B8G8R8A8_UNORM ||
           format == VkFormat(50);
}

// A 2D image of optimal tiling, exclusive, its layout undefined.
VkImageCreateInfo FbImageInfo(VkFlags flags, VkFormat format, uint32_t width, uint32_t height, uint32_t levels,
                              uint32_t layers, VkFlags samples, VkFlags usage)
{
    // Fields not set below stay zero. The queue family list is among them, which is fine because
    // an exclusive image ignores it.
    VkImageCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.flags = flags;
    info.imageType = 1;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = levels;
    info.arrayLayers = layers;
    info.samples = samples;
    info.tiling = kFbTilingOptimal;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // The content starts as undefined, so an image needs a pass or a barrier before it can be
    // sampled. For the built targets the queued first clear does this.
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    return info;
}

VkResult FbCreateImageView(VkDevice device, VkImage image, VkImageViewType type, VkFormat format, VkFlags aspect,
                           uint32_t levels, uint32_t firstLayer, uint32_t layers, VkImageView& view)
{
    VkImageViewCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    info.image = image;
    info.viewType = type;
    info.format = format;
    info.components = FbSwizzleRgba();
    // Views start at level 0 but may start at any layer, which lets one image carry both a view
    // over the whole and a view for each layer.
    info.subresourceRange = {aspect, 0, levels, firstLayer, layers};
    const VkResult result = qzvk.vkCreateImageView(device, &info, nullptr, &view);
    if (result != VK_SUCCESS)
    {
        // A failed handle is set to null, because the framebuffer's destructor destroys whatever
        // view is not null.
        view = nullptr;
    }
    return result;
}

VkAttachmentDescription FbAttachment(VkFormat format, VkFlags samples, VkAttachmentLoadOp load,
                                     VkAttachmentStoreOp store, VkAttachmentLoadOp stencilLoad, VkImageLayout last)
{
    VkAttachmentDescription attachment = {};
    attachment.format = format;
    attachment.samples = samples;
    attachment.loadOp = load;
    attachment.storeOp = store;
    attachment.stencilLoadOp = stencilLoad;
    // Stencil values are dropped at the end of the pass for each attachment made here, even where
    // stencil is cleared at the start.
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // Starting from an undefined layout lets a pass begin whatever layout the image is in, at the
    // price of its old content. It fits the clear and don't-care load operations used in this
    // code; an attachment that has to keep its pixels would need its real layout here.
    attachment.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    attachment.finalLayout = last;
    return attachment;
}

// What every colour pass waits for before it writes and makes visible after.
constexpr VkFlags kFbColourAccess = kFbAccessColorAttachmentRead | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
// The first entry orders earlier work before the subpass, and the second orders the subpass before
// later work; their stages and access masks mirror each other.
constexpr VkSubpassDependency kFbColourDependencies[2] = {
    {VK_SUBPASS_EXTERNAL, 0, kFbStageBottomOfPipe, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, kFbAccessMemoryRead,
     kFbColourAccess, kFbDependencyByRegion},
    {0, VK_SUBPASS_EXTERNAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, kFbStageBottomOfPipe, kFbColourAccess,
     kFbAccessMemoryRead, kFbDependencyByRegion},
};

// A render pass of one subpass over the attachments with the two external dependencies; pass null on failure.
VkResult FbCreateOneSubpassPass(VkDevice device, const VkAttachmentDescription* attachments, uint32_t count,
                                const VkSubpassDescription& subpass, const VkSubpassDependency (&dependencies)[2],
                                VkRenderPass& pass)
{
    VkRenderPassCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    info.attachmentCount = count;
    info.pAttachments = attachments;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    // The parameter is a reference to an array of exactly two dependencies, so this count cannot
    // disagree with it.
    info.dependencyCount = 2;
    info.pDependencies = dependencies;
    const VkResult result = qzvk.vkCreateRenderPass(device, &info, nullptr, &pass);
    if (result != VK_SUCCESS)
    {
        // Null tells the destructor that there is no pass to destroy and no pipelines to purge.
        pass = nullptr;
    }
    return result;
}

bool FbCreateTargetImage(qzrenderer_vulkan& renderer, qzrenderer_vulkan_image& record, VkImageView& view,
                         uint32_t width, uint32_t height, VkFlags samples, VkFormat format, VkFlags usage,
                         VkFlags aspect, const char* name)
{
    // The transient bit is added to the caller's usage. Vulkan allows it only together with
    // attachment usages, so a sampled or transfer bit must not be passed in here.
    const VkImageCreateInfo info =
        FbImageInfo(0, format, width, height, 1, 1, samples, usage | kFbUsageTransientAttachment);
    if (!renderer.CreateImage(record, info, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                              qzstring_u8::ConstructFromCString(name)))
    {
        return false;
    }
    // The view covers one level and one layer, since these images exist just to be rendered to.
    return FbCreateImageView(renderer.device, record.image, VK_IMAGE_VIEW_TYPE_2D, format, aspect, 1, 0, 1, view) ==
           VK_SUCCESS;
}

// One colour attachment, one subpass and the two dependencies every render pass over a foreign image carries.
VkResult FbCreateColorPass(VkDevice device, VkFormat format, VkImageLayout finalLayout, VkRenderPass& pass)
{
    // Clears at the start and stores at the end, with one sample. The final layout comes from the
    // caller: the present layout for the swap chain, or the one an external image asks for.
    const VkAttachmentDescription attachment =
        FbAttachment(format, VK_SAMPLE_COUNT_1_BIT, VK_ATTACHMENT_LOAD_OP_CLEAR, VK_ATTACHMENT_STORE_OP_STORE,
                     VK_ATTACHMENT_LOAD_OP_DONT_CARE, finalLayout);
    const VkAttachmentReference reference = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &reference;
    return FbCreateOneSubpassPass(device, &attachment, 1, subpass, kFbColourDependencies, pass);
}

// Changes the layout of level 0, layer 0 of a colour image, which is exactly the part ReadPixels
// copies. An image with more layers or levels keeps the rest in its old layout.
void FbImageBarrier(VkCommandBuffer commands, VkImage image, VkImageLayout from, VkImageLayout to, VkFlags fromAccess,
                    VkFlags toAccess)
{
    VkImageMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = fromAccess;
    barrier.dstAccessMask = toAccess;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    // Equal families on both sides mean that queue ownership does not change.
    barrier.srcQueueFamilyIndex = ~0u;
    barrier.dstQueueFamilyIndex = ~0u;
    barrier.image = image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    // Both sides name the transfer stage, so the barrier orders the copy but not earlier
    // rendering; ReadPixels covers that by waiting for an idle queue before it submits.
    qzvk_Call<PFN_vkCmdPipelineBarrier>(qzvk.vkCmdPipelineBarrier)(commands, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                                                   VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0,
                                                                   nullptr, 1, &barrier);
}

// What the builders use beyond the shared declarations.
constexpr VkFlags kFbImageCubeCompatible = 0x10;
constexpr VkImageViewType kFbViewCube = VkImageViewType(3);
constexpr VkImageViewType kFbViewArray = VkImageViewType(5);
constexpr VkFlags kFbFeatureFilterLinear = 0x1000;
constexpr VkFlags kFbStageEarlyFragmentTests = 0x100;
constexpr VkFlags kFbStageLateFragmentTests = 0x200;
constexpr VkFlags kFbAccessDepthRead = 0x200;
constexpr int32_t kFbAddressClampToEdge = 2;
constexpr int32_t kFbMipmapNearest = 0;
constexpr int32_t kFbMipmapLinear = 1;
constexpr int32_t kFbCompareLess = 1;
constexpr int32_t kFbCompareGreater = 4;
constexpr int32_t kFbBorderOpaqueBlack = 2;
constexpr int32_t kFbBorderOpaqueWhite = 4;
constexpr VkFormat kFbFormatRgba16Float = VkFormat(97);
constexpr VkFormat kFbFormatRgba32Float = VkFormat(109);
constexpr int32_t kFbTextureRgba = 2;
constexpr int32_t kFbTextureDepth = 23;
constexpr int32_t kFbTextureDepthStencil = 24;
constexpr int32_t kFbTarget2d = 0;
constexpr int32_t kFbTargetCube = 2;
constexpr int32_t kFbTarget2dArray = 3;
constexpr uint32_t kFbCubeFaces = 6;

// Selects the shape: color has no depth attachment, color_depth adds one and allows layers, and
// cubemap adds one to six square faces. The choice also steers usage flags, view types and texture
// names.
enum class fbcolourbuilder
{
    color,
    color_depth,
    cubemap,
};

// What one of the three colour builders makes.
struct fbcolourplan
{
    fbcolourbuilder builder = fbcolourbuilder::color;
    uint32_t width = 0;
    uint32_t height = 0;
    // One framebuffer entry is made per layer, so this is also the number of separate passes
    // needed to fill the target.
    uint32_t layers = 1;
    bool stencil = false;
    // A kind and not a number of samples; qzrenderer_vulkan_SampleCount turns it into one within
    // the device's limits.
    uint8_t msaa = 0;
    VkFormat color_format = VK_FORMAT_R8G8B8A8_UNORM;
    bool mipmapped = false;
    // Borrowed from the builder's argument and dereferenced without a test, so it has to be set
    // before the plan is used, and the plan must not outlive the call.
    const qzstring_u8* name = nullptr;
};

// Levels of a mip chain down to the smaller side's 1: floor(log2(min(width, height))) + 1, 1 without mipmaps.
uint32_t FbMipLevels(uint32_t width, uint32_t height, bool mipmapped)
{
    // A width of 1 is caught here because the loop tests the height at its top and the width only
    // after a halving.
    if (!mipmapped || width == 1)
    {
        return 1;
    }
    uint32_t levels = 1;
    // Ends as soon as either side reaches 1. A 1024 by 256 target is halved eight times, to 4 by
    // 1, and gets 9 levels; a 640 by 480 one also gets 9, its height going 240, 120, 60, 30, 15,
    // 7, 3, 1.
    while (height != 1)
    {
        width = std::max(width >> 1, 1u);
        height = std::max(height >> 1, 1u);
        ++levels;
        if (width == 1)
        {
            break;
        }
    }
    return levels;
}

// Sizes and layer counts the device cannot make are refused before anything is made; a cube map needs square
// faces. True (logged) when refused.
bool FbRefused(const qzrenderer_vulkan& renderer, const qzstring_u8& name, uint32_t width, uint32_t height,
               uint32_t layers, bool cube)
{
    const VkPhysicalDeviceLimits& limits = renderer.device_properties.limits;
    // For targets that are not cubes, the all-ones value drops out of the minimum, so the cube
    // limit counts for cube maps alone. The tightest of the image and framebuffer limits wins.
    const uint32_t maxWidth =
        std::min({limits.maxImageDimension2D, limits.maxFramebufferWidth, cube ? limits.maxImageDimensionCube : ~0u});
    const uint32_t maxHeight =
        std::min({limits.maxImageDimension2D, limits.maxFramebufferHeight, cube ? limits.maxImageDimensionCube : ~0u});
    if (width == 0 || height == 0 || layers == 0 || width > maxWidth || height > maxHeight ||
        layers > limits.maxImageArrayLayers)
    {
        qzsysdebug::Debug(true, kFramebufferLogModule,
                          "(framebuffer '%s' of %ux%u with %u layers refused: the device takes 1x1 to %ux%u and "
                          "1 to %u layers)\n",
                          name, width, height, layers, maxWidth, maxHeight, limits.maxImageArrayLayers);
        return true;
    }
    // Tested after the size limits, so a face that is both too large and not square is reported as
    // too large.
    if (cube && width != height)
    {
        qzsysdebug::Debug(true, kFramebufferLogModule,
                          "(cube-map framebuffer '%s' of %ux%u refused: faces not square)\n", name, width, height);
        return true;
    }
    return false;
}

qzstring_u8 FbSuffixed(const qzstring_u8& name, const char* suffix)
{
    // Works on a copy, so the caller's name can be extended again with another suffix.
    qzstring_u8 text = name;
    text.AppendChars(~0ull, suffix);
    return text;
}

// A texture description in the texture cache, carrying a new Vulkan texture object that the caller fills; the
// reference takes it (whatever it held is released). Linear filtering, clamped both ways, anisotropy 1.
qzrenderer_vulkan_texture* FbRegisterTexture(qzrenderer_vulkan* renderer, qztexture_ref& reference,
                                             const qzstring_u8& name, const char* suffix, int32_t type, int32_t target,
                                             uint32_t width, uint32_t height, uint32_t depth, bool mipmapped,
                                             uint32_t levels, uint32_t objectLayers)
{
    qzlist<uint8_t> none;
    qztexture description(type, target, int32_t(width), int32_t(height), int32_t(depth), 0, 1, 1, mipmapped,
                          int32_t(levels), 1.0f, qzstring_path::ConstructFromBytes(FbSuffixed(name, suffix)), none);
    description.UpdateTypeAndTargetText();
    // The object takes objectLayers while the description takes depth; the builders here pass the
    // layer count for both.
    auto object = std::make_unique<qzrenderer_vulkan_texture>(renderer, int32_t(width), int32_t(height),
                                                              int32_t(objectLayers), name);
    // The raw pointer is fetched before ownership moves to the description and then to the cached
    // texture. It stays usable as long as that texture keeps its renderer object.
    qzrenderer_vulkan_texture* filled = object.get();
    filled->type = type;
    filled->levels = int32_t(levels);
    description.renderer_object = std::move(object);
    reference = qztexturecache::AdoptTexture(std::move(description));
    return filled;
}

// A device-local 2D image of one sample into the texture object; its image and view end where every pass over
// the framebuffer (the first clear included) leaves them.
bool FbCreateTextureImage(qzrenderer_vulkan& renderer, qzrenderer_vulkan_texture& texture, VkFlags flags,
                          VkFormat format, uint32_t levels, uint32_t layers, VkFlags usage, const qzstring_u8& name)
{
    // The size is read from the texture object instead of being passed again, so the image cannot
    // differ from the registered width and height.
    const VkImageCreateInfo info = FbImageInfo(flags, format, uint32_t(texture.width), uint32_t(texture.height), levels,
                                               layers, VK_SAMPLE_COUNT_1_BIT, usage);
    if (!renderer.CreateImage(texture.image, info, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, name))
    {
        return false;
    }
    // The format is stored only once the image exists. ReadPixels later relies on it to decide
    // whether it can copy the texels.
    texture.format = format;
    return true;
}

VkResult FbCreateSampler(VkDevice device, int32_t filter, int32_t mipmapMode, float maxLod, bool compare,
                         int32_t compareOp, int32_t border, VkSampler& sampler)
{
    VkSamplerCreateInfo info = {};
    info.sType = qzvk_kTypeSamplerCreateInfo;
    // One filter serves both enlarging and shrinking.
    info.magFilter = filter;
    info.minFilter = filter;
    info.mipmapMode = mipmapMode;
    info.addressModeU = kFbAddressClampToEdge;
    info.addressModeV = kFbAddressClampToEdge;
    info.addressModeW = kFbAddressClampToEdge;
    info.maxAnisotropy = 1.0f;
    // With comparison on, a lookup returns the result of testing a reference depth against the
    // stored one, which is what the shadow map sampler needs. The operator is ignored otherwise
    // and is set to 0.
    info.compareEnable = compare ? 1 : 0;
    info.compareOp = compare ? compareOp : 0;
    info.maxLod = maxLod;
    info.borderColor = border;
    const VkResult result = qzvk_Call<PFN_vkCreateSampler_qz>(qzvk.vkCreateSampler)(device, &info, nullptr, &sampler);
    if (result != VK_SUCCESS)
    {
        // A null sampler marks the failure in the texture object, next to the returned result.
        sampler = nullptr;
    }
    return result;
}

// The render pass of a colour builder: colour (or multisample colour and its resolve target), then for the depth
// builders depth (or multisample depth and the depth texture, which the subpass leaves alone). kinds receives one
// attachment kind per attachment.
VkResult FbCreateColourBuilderPass(VkDevice device, const fbcolourplan& plan, VkFlags samples, VkFormat depthFormat,
                                   VkRenderPass& pass, qzlist<int32_t>& kinds)
{
    const VkAttachmentLoadOp clear = VK_ATTACHMENT_LOAD_OP_CLEAR;
    const VkAttachmentLoadOp dontLoad = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    const VkAttachmentStoreOp store = VK_ATTACHMENT_STORE_OP_STORE;
    const VkAttachmentStoreOp dontStore = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    const bool multisampled = samples > VK_SAMPLE_COUNT_1_BIT;
    // Four is the largest case, multisampled with depth: 0 is the multisample colour, 1 its
    // resolve target, 2 the multisample depth, 3 the depth texture. Without multisampling it is
    // colour 0 and depth 1. FbBuildColourTargets lists its views in the same order, so a change
    // here needs the same change there.
    VkAttachmentDescription attachments[4] = {};
    uint32_t count = 0;
    if (multisampled)
    {
        // Never read after its resolve, so only the layered colour-and-depth target skips storing it.
        const VkAttachmentStoreOp msaaStore = plan.builder == fbcolourbuilder::color_depth ? dontStore : store;
        attachments[count++] = FbAttachment(plan.color_format, samples, clear, msaaStore, dontLoad,
                                            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        // The resolve target is not cleared, since the resolve at the end of the subpass
        // overwrites it. It ends in the layout shaders sample from, as the single-sample colour
        // does.
        attachments[count++] = FbAttachment(plan.color_format, VK_SAMPLE_COUNT_1_BIT, dontLoad, store, dontLoad,
                                            qzvk_kLayoutShaderReadOnlyOptimal);
    }
    else
    {
        attachments[count++] = FbAttachment(plan.color_format, VK_SAMPLE_COUNT_1_BIT, clear, store, dontLoad,
                                            qzvk_kLayoutShaderReadOnlyOptimal);
    }
    const VkAttachmentReference colour = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    const VkAttachmentReference resolve = {1, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    // Uses count before the depth attachment is appended, so it names the slot filled next: 2
    // after a colour and resolve pair, 1 after a single colour. Moving this line below the block
    // would make it point past the depth attachment.
    const VkAttachmentReference depth = {count, qzvk_kLayoutDepthStencilAttachmentOptimal};
    const bool withDepth = depthFormat != VK_FORMAT_UNDEFINED;
    if (withDepth)
    {
        // Stencil is cleared only when the plan asks for it, even if the chosen depth format
        // happens to have stencil bits.
        const VkAttachmentLoadOp stencilLoad = plan.stencil ? clear : dontLoad;
        attachments[count++] = FbAttachment(depthFormat, samples, clear, dontStore, stencilLoad,
                                            qzvk_kLayoutDepthStencilAttachmentOptimal);
        if (multisampled)
        {
            attachments[count++] = FbAttachment(depthFormat, VK_SAMPLE_COUNT_1_BIT, dontLoad, dontStore, dontLoad,
                                                qzvk_kLayoutDepthStencilAttachmentOptimal);
        }
    }
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colour;
    // A resolve reference is legal only with a multisampled colour attachment. Without
    // multisampling, resolve names slot 1, which is then the depth attachment or nothing, so the
    // pointer has to stay null.
    subpass.pResolveAttachments = multisampled ? &resolve : nullptr;
    subpass.pDepthStencilAttachment = withDepth ? &depth : nullptr;
    // GatherClearValues walks this list to build one clear value per attachment, so it must keep
    // the attachment order and include the slots that are not cleared.
    kinds.Clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        kinds.PushBack(withDepth && attachments[i].format == depthFormat
                           ? qzrenderer_vulkan_framebuffer::kAttachmentDepth
                           : qzrenderer_vulkan_framebuffer::kAttachmentColor);
    }
    return FbCreateOneSubpassPass(device, attachments, count, subpass, kFbColourDependencies, pass);
}

// The depth-only pass of a shadow map: cleared, stored and left for the shaders that sample it.
VkResult FbCreateDepthArrayPass(VkDevice device, VkFormat depthFormat, VkRenderPass& pass)
{
    // Depth is stored and ends in the sampling layout, so a shader can read the map after the pass
    // without a further layout change.
    const VkAttachmentDescription attachment =
        FbAttachment(depthFormat, VK_SAMPLE_COUNT_1_BIT, VK_ATTACHMENT_LOAD_OP_CLEAR, VK_ATTACHMENT_STORE_OP_STORE,
                     VK_ATTACHMENT_LOAD_OP_DONT_CARE, qzvk_kLayoutShaderReadOnlyOptimal);
    const VkAttachmentReference depth = {0, qzvk_kLayoutDepthStencilAttachmentOptimal};
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.pDepthStencilAttachment = &depth;
    const VkFlags depthAccess = kFbAccessDepthRead | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    // The first dependency lets fragment shaders finish reading the old map before the depth tests
    // write to it. The second makes the finished depth visible to fragment shaders that sample it
    // afterwards.
    const VkSubpassDependency dependencies[2] = {
        {VK_SUBPASS_EXTERNAL, 0, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, kFbStageEarlyFragmentTests,
         VK_ACCESS_SHADER_READ_BIT, depthAccess, kFbDependencyByRegion},
        {0, VK_SUBPASS_EXTERNAL, kFbStageLateFragmentTests, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, depthAccess,
         VK_ACCESS_SHADER_READ_BIT, kFbDependencyByRegion},
    };
    return FbCreateOneSubpassPass(device, &attachment, 1, subpass, dependencies, pass);
}

VkResult FbCreateFramebuffer(VkDevice device, VkRenderPass pass, const VkImageView* views, uint32_t count,
                             uint32_t width, uint32_t height, VkFramebuffer& framebuffer)
{
    VkFramebufferCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
    info.renderPass = pass;
    info.attachmentCount = count;
    info.pAttachments = views;
    info.width = width;
    info.height = height;
    // Each framebuffer renders to a single layer, also for arrays and cube maps; the layer is
    // picked by the view and not by the shader.
    info.layers = 1;
    const VkResult result = qzvk.vkCreateFramebuffer(device, &info, nullptr, &framebuffer);
    if (result != VK_SUCCESS)
    {
        // Null keeps the destructor from destroying a handle that was never made.
        framebuffer = nullptr;
    }
    return result;
}

VkFlags FbDepthAspect(bool stencil)
{
    return stencil ? kFbAspectDepth | kFbAspectStencil : kFbAspectDepth;
}

// The three colour builders; see the header.
bool FbBuildColourTargets(qzrenderer_vulkan_framebuffer& target, const fbcolourplan& plan)
{
    qzrenderer_vulkan& renderer = *target.renderer;
    const qzstring_u8& name = *plan.name;
    const bool cube = plan.builder == fbcolourbuilder::cubemap;
    // Runs before the target's fields are touched, so a refused request leaves the target as it
    // was.
    if (FbRefused(renderer, name, plan.width, plan.height, plan.layers, cube))
    {
        return false;
    }
    const VkDevice device = renderer.device;
    // Counted from the plan's size: 256 by 256 with mipmaps gives 9 levels, and 1 without.
    const uint32_t levels = FbMipLevels(plan.width, plan.height, plan.mipmapped);
    target.width = plan.width;
    target.height = plan.height;
    target.layer_count = plan.layers;
    target.level_count = levels;
    target.msaa = plan.msaa;
    target.swapchain = false;
    target.color_format = plan.color_format;

    // The colour texture.
    const char* colourSuffix =
        cube ? "_attachment_color_cube"
             : (plan.builder == fbcolourbuilder::color ? "_attachment_color" : "_attachment_color_width_depth");
    qzrenderer_vulkan_texture* colour = FbRegisterTexture(
        &renderer, target.main_texture, name, colourSuffix, kFbTextureRgba, cube ? kFbTargetCube : kFbTarget2d,
        plan.width, plan.height, plan.layers, plan.mipmapped, levels, plan.layers);
    // The transfer source bit is needed by ReadPixels, which copies out of this image; the sampled
    // bit lets shaders read the result.
    VkFlags usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (plan.mipmapped || plan.builder == fbcolourbuilder::color_depth)
    {
        usage |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    }
    if (!FbCreateTextureImage(renderer, *colour, cube ? kFbImageCubeCompatible : 0, plan.color_format, levels,
                              plan.layers, usage, FbSuffixed(name, "_color_attachment_texture")))
    {
        // The texture is already in the cache at this point, so the object without an image is
        // taken off it before the build gives up.
        target.main_texture->renderer_object.reset();
        return false;
    }
    // The view over the whole image follows the layer count: six cube faces give a cube view,
    // several other layers an array view, and a single layer a plain 2D view. The depth texture
    // below uses the same type.
    const VkImageViewType wholeType = cube ? kFbViewCube : (plan.layers > 1 ? kFbViewArray : VK_IMAGE_VIEW_TYPE_2D);
    qzrenderer_vulkan_CheckResult(FbCreateImageView(device, colour->image.image, wholeType, plan.color_format,
                                                    VK_IMAGE_ASPECT_COLOR_BIT, levels, 0, plan.layers, colour->view),
                                  __LINE__);
    qzrenderer_vulkan_CheckResult(FbCreateSampler(device, VK_FILTER_LINEAR, kFbMipmapLinear, float(levels), false, 0,
                                                  kFbBorderOpaqueWhite, colour->sampler),
                                  __LINE__);
    // Notes the layout in which the passes leave the image, before it has really been reached. It
    // becomes true when the clear queued at the end of this function has run, so the texture must
    // not be sampled earlier.
    colour->image.layout = qzvk_kLayoutShaderReadOnlyOptimal;
    colour->layout = qzvk_kLayoutShaderReadOnlyOptimal;

    // The depth texture of the depth builders.
    VkFormat depthFormat = VK_FORMAT_UNDEFINED;
    qzrenderer_vulkan_texture* depth = nullptr;
    if (plan.builder != fbcolourbuilder::color)
    {
        depth = FbRegisterTexture(&renderer, target.depth_texture, name, "_attachment_depth_stencil",
                                  kFbTextureDepthStencil, kFbTarget2dArray, plan.width, plan.height, plan.layers,
                                  cube ? false : plan.mipmapped, levels, plan.layers);
        // Registration may have set the longer mip chain of the colour texture, but the depth
        // image below is made with one level. The object has to agree with the image.
        depth->levels = 1;
        if (!qzrenderer_vulkan::ChooseDepthFormat(renderer.physical_device, depthFormat, plan.stencil))
        {
            qzsysdebug::Debug(true, kFramebufferLogModule, "(framebuffer '%s': no depth format)\n", name);
            return false;
        }
        if (!FbCreateTextureImage(renderer, *depth, cube ? kFbImageCubeCompatible : 0, depthFormat, 1, plan.layers,
                                  VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                                  FbSuffixed(name, "_depth_attachment_texture")))
        {
            return false;
        }
        qzrenderer_vulkan_CheckResult(FbCreateImageView(device, depth->image.image, wholeType, depthFormat,
                                                        FbDepthAspect(plan.stencil), 1, 0, plan.layers, depth->view),
                                      __LINE__);
        // Unlike the colour texture, depth is left in the attachment layout, which is the final
        // layout the render pass gives it.
        depth->image.layout = qzvk_kLayoutDepthStencilAttachmentOptimal;
        depth->layout = qzvk_kLayoutDepthStencilAttachmentOptimal;
    }

    // Multisample targets: the pipelines choose their sample count by the same rule.
    const VkFlags samples =
        qzrenderer_vulkan_SampleCount(plan.msaa, renderer.device_properties.limits.framebufferColorSampleCounts);
    // The multisample images are made once and shared by all layers. This works because each pass
    // clears them at its start and resolves the colour into that layer's own view.
    if (samples > VK_SAMPLE_COUNT_1_BIT &&
        !target.CreateMsaaTargets(plan.width, plan.height, samples, plan.color_format, depthFormat))
    {
        return false;
    }

    // The pass must exist before the loop below, since each framebuffer is created against it.
    qzrenderer_vulkan_CheckResult(
        FbCreateColourBuilderPass(device, plan, samples, depthFormat, target.render_pass, target.attachment_kinds),
        __LINE__);

    target.entries.Clear();
    target.entries.Resize(plan.layers, qzrenderer_vulkan_framebufferentry());
    for (uint32_t i = 0; i < plan.layers; ++i)
    {
        qzrenderer_vulkan_framebufferentry& entry = target.entries[i];
        // Each entry gets its own view of one level and one layer. Rendering through it therefore
        // fills level 0 only.
        qzrenderer_vulkan_CheckResult(FbCreateImageView(device, colour->image.image, VK_IMAGE_VIEW_TYPE_2D,
                                                        plan.color_format, VK_IMAGE_ASPECT_COLOR_BIT, 1, i, 1,
                                                        entry.view),
                                      __LINE__);
        // Filled in the attachment order of FbCreateColourBuilderPass. A six-face cube map with
        // multisampling passes four views per face, and without it two.
        VkImageView views[4] = {};
        uint32_t count = 0;
        if (samples > VK_SAMPLE_COUNT_1_BIT)
        {
            views[count++] = target.msaa_color_view;
        }
        views[count++] = entry.view;
        if (depth != nullptr)
        {
            if (samples > VK_SAMPLE_COUNT_1_BIT)
            {
                views[count++] = target.msaa_depth_view;
            }
            // The entries share the one depth view. A framebuffer of a single layer uses the first
            // layer of a view, so each pass works on layer 0 of the depth image and clears it
            // again.
            views[count++] = depth->view;
        }
        qzrenderer_vulkan_CheckResult(
            FbCreateFramebuffer(device, target.render_pass, views, count, plan.width, plan.height, entry.framebuffer),
            __LINE__);
    }
    // Queued last, because the clear opens a pass on each entry and needs all framebuffers to be
    // in place.
    renderer.QueueAttachmentClear({&target, colour, int32_t(plan.layers), plan.mipmapped});
    return true;
}
} // namespace

qzrenderer_vulkan_framebuffer::qzrenderer_vulkan_framebuffer(qzrenderer_vulkan* owner, const qzstring_u8& objectName)
    : renderer(owner)
    , name(objectName)
{
}

qzrenderer_vulkan_framebuffer::~qzrenderer_vulkan_framebuffer()
{
    if (renderer != nullptr)
    {
        {
            // A clear still waiting in the queue holds a raw pointer to this object and has to go
            // before anything is destroyed.
            std::lock_guard lock(renderer->attachment_clear_mutex);
            qzlist<qzrenderer_vulkan_attachmentclear>& list = renderer->attachment_clears;
            for (uint64_t i = 0; i < list.GetCount(); ++i)
            {
                if (list[i].framebuffer == this)
                {
                    // Swapping the last record into the gap is fine, as the order of the clears
                    // does not matter. The loop stops at the first match, since one build queues
                    // one record.
                    list.RemoveAtSwap(i);
                    break;
                }
            }
        }
        if (renderer->graphics_queue != nullptr)
        {
            // Submitted work may still use these views and framebuffers, and Vulkan forbids
            // destroying them while the GPU does. The mutex is needed because other threads use
            // the same queue.
            std::lock_guard lock(renderer->queue_mutex);
            qzvk.vkQueueWaitIdle(renderer->graphics_queue);
        }
        if (render_pass != nullptr)
        {
            // Pipelines are cached under a key that holds the render pass handle. They go before
            // the pass, because a later pass could receive the same handle value and find
            // pipelines that do not fit it.
            renderer->PurgePipelinesForRenderPass(render_pass);
        }
        if (renderer->device != nullptr)
        {
            const VkDevice device = renderer->device;
            // Objects are destroyed in reverse order of use: each framebuffer before its view, and
            // the render pass after the framebuffers made from it.
            for (qzrenderer_vulkan_framebufferentry& entry : entries)
            {
                if (entry.framebuffer != nullptr)
                {
                    qzvk.vkDestroyFramebuffer(device, entry.framebuffer, nullptr);
                }
                if (entry.view != nullptr)
                {
                    qzvk.vkDestroyImageView(device, entry.view, nullptr);
                }
            }
            entries.Clear();
            if (render_pass != nullptr)
            {
                qzvk.vkDestroyRenderPass(device, render_pass, nullptr);
                render_pass = nullptr;
            }
            if (msaa_color_view != nullptr)
            {
                qzvk.vkDestroyImageView(device, msaa_color_view, nullptr);
            }
            if (msaa_depth_view != nullptr)
            {
                qzvk.vkDestroyImageView(device, msaa_depth_view, nullptr);
            }
        }
    }
    // The multisample images are released after their views were destroyed above, since a view
    // must not outlive its image.
    msaa_depth.Release();
    msaa_color.Release();
    name = qzstring_u8();
    // Drops this object's references to the cached textures. The depth texture is held only by the
    // depth builders; for the others the reference is empty.
    depth_texture.Release();
    main_texture.Release();
}

bool qzrenderer_vulkan_framebuffer::CreateMsaaTargets(uint32_t targetWidth, uint32_t targetHeight, VkFlags samples,
                                                      VkFormat colorFormat, VkFormat depthFormat)
{
    // The colour image comes first. If the depth image fails afterwards, the colour image and its
    // view stay in the members and are cleaned up by the destructor.
    if (!FbCreateTargetImage(*renderer, msaa_color, msaa_color_view, targetWidth, targetHeight, samples, colorFormat,
                             VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, VK_IMAGE_ASPECT_COLOR_BIT, "msa_target_color"))
    {
        return false;
    }
    // An undefined depth format is how the colour-only builder says that it has no depth
    // attachment.
    if (depthFormat == VK_FORMAT_UNDEFINED)
    {
        return true;
    }
    return FbCreateTargetImage(*renderer, msaa_depth, msaa_depth_view, targetWidth, targetHeight, samples, depthFormat,
                               VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                               FbDepthAspect(FbFormatHasStencil(depthFormat)), "msa_target_depth");
}

bool qzrenderer_vulkan_framebuffer::BuildColor(uint32_t targetWidth, uint32_t targetHeight, uint8_t msaaKind,
                                               bool mipmapped, const qzstring_u8& targetName)
{
    // Layers stay at the default of 1 and the colour format at 8-bit RGBA, as this builder offers
    // neither choice.
    fbcolourplan plan;
    plan.builder = fbcolourbuilder::color;
    plan.width = targetWidth;
    plan.height = targetHeight;
    plan.msaa = msaaKind;
    plan.mipmapped = mipmapped;
    plan.name = &targetName;
    return FbBuildColourTargets(*this, plan);
}

bool qzrenderer_vulkan_framebuffer::BuildColorDepth(uint32_t targetWidth, uint32_t targetHeight, uint32_t layers,
                                                    bool stencil, uint8_t msaaKind, int32_t colorFormatKind,
                                                    bool mipmapped, const qzstring_u8& targetName)
{
    // Each layer becomes one entry: a request for 4 layers makes an array image with four
    // framebuffers that share one render pass.
    fbcolourplan plan;
    plan.builder = fbcolourbuilder::color_depth;
    plan.width = targetWidth;
    plan.height = targetHeight;
    plan.layers = layers;
    plan.stencil = stencil;
    plan.msaa = msaaKind;
    // The texture types of four 32-bit and four 16-bit float components.
    plan.color_format = colorFormatKind == 6   ? kFbFormatRgba32Float
                        : colorFormatKind == 9 ? kFbFormatRgba16Float
                                               : VK_FORMAT_R8G8B8A8_UNORM;
    plan.mipmapped = mipmapped;
    plan.name = &targetName;
    return FbBuildColourTargets(*this, plan);
}

bool qzrenderer_vulkan_framebuffer::BuildCubemap(uint32_t faceWidth, uint32_t faceHeight, bool stencil,
                                                 uint8_t msaaKind, bool mipmapped, const qzstring_u8& targetName)
{
    fbcolourplan plan;
    plan.builder = fbcolourbuilder::cubemap;
    plan.width = faceWidth;
    plan.height = faceHeight;
    // The faces are ordinary layers from here on, so entry 0 to entry 5 each render one face.
    plan.layers = kFbCubeFaces;
    plan.stencil = stencil;
    plan.msaa = msaaKind;
    plan.mipmapped = mipmapped;
    plan.name = &targetName;
    return FbBuildColourTargets(*this, plan);
}

// Makes a shadow map whose depth image sits in main_texture, not in depth_texture, so users of the
// main texture sample the depth itself. Other than the colour builders, it returns false as soon
// as a view, pass, framebuffer or sampler cannot be made; what was made so far stays in the
// members for the destructor.
bool qzrenderer_vulkan_framebuffer::BuildDepthArray(uint32_t targetWidth, uint32_t targetHeight, uint32_t layers,
                                                    const qzstring_u8& targetName)
{
    if (FbRefused(*renderer, targetName, targetWidth, targetHeight, layers, false))
    {
        return false;
    }
    const VkDevice device = renderer->device;
    width = targetWidth;
    height = targetHeight;
    layer_count = layers;
    level_count = 1;
    msaa = 0;
    swapchain = false;
    // The shadow map needs no stencil: the first attachable of D32_SFLOAT, D24_UNORM_S8_UINT, D16_UNORM.
    VkFormat depthFormat = VK_FORMAT_UNDEFINED;
    if (!qzrenderer_vulkan::ChooseDepthFormat(renderer->physical_device, depthFormat, false))
    {
        return false;
    }
    if (FbCreateDepthArrayPass(device, depthFormat, render_pass) != VK_SUCCESS)
    {
        return false;
    }
    // A single depth attachment: BeginRenderPass then passes one clear value, a depth one, and the
    // clear colour goes unused.
    attachment_kinds.Clear();
    attachment_kinds.PushBack(kAttachmentDepth);
    qzrenderer_vulkan_texture* depth =
        FbRegisterTexture(renderer, main_texture, targetName, "_attachment_depth", kFbTextureDepth, kFbTarget2dArray,
                          targetWidth, targetHeight, layers, false, 1, layers);
    if (!FbCreateTextureImage(*renderer, *depth, 0, depthFormat, 1, layers,
                              VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                              FbSuffixed(targetName, "_depth_attachment_texture")))
    {
        return false;
    }
    // Shaders sample this depth texture, so the noted layout is the sampling one that the
    // depth-only pass ends in. It holds once the queued clear has run.
    depth->image.layout = qzvk_kLayoutShaderReadOnlyOptimal;
    depth->layout = qzvk_kLayoutShaderReadOnlyOptimal;
    // An array view even when there is one layer, so the shader side can use the same sampler type
    // for any number of layers.
    if (FbCreateImageView(device, depth->image.image, kFbViewArray, depthFormat, kFbAspectDepth, 1, 0, layers,
                          depth->view) != VK_SUCCESS)
    {
        return false;
    }
    entries.Clear();
    entries.Resize(layers, qzrenderer_vulkan_framebufferentry());
    for (uint32_t i = 0; i < layers; ++i)
    {
        qzrenderer_vulkan_framebufferentry& entry = entries[i];
        // Each layer gets its own view and framebuffer and is rendered in a pass of its own. The
        // view covers depth alone, also when the chosen format has stencil bits.
        if (FbCreateImageView(device, depth->image.image, VK_IMAGE_VIEW_TYPE_2D, depthFormat, kFbAspectDepth, 1, i, 1,
                              entry.view) != VK_SUCCESS ||
            FbCreateFramebuffer(device, render_pass, &entry.view, 1, targetWidth, targetHeight, entry.framebuffer) !=
                VK_SUCCESS)
        {
            return false;
        }
    }
    // Linear filtering gives smoothed shadow edges where the format allows it.
    VkFormatProperties properties = {};
    qzvk.vkGetPhysicalDeviceFormatProperties(renderer->physical_device, depthFormat, &properties);
    // Linear filtering is an optional feature for depth formats, so it is looked up for the format
    // that was really chosen. Without it, filter and mipmap mode both fall back to nearest.
    const bool linear = (properties.optimalTilingFeatures & kFbFeatureFilterLinear) != 0;
    const bool reversed = renderer->IsDepthReversed();
    // The comparison turns round with the depth direction: normally a smaller reference depth
    // passes, and with reversed depth, where nearer means larger, a greater one does.
    if (FbCreateSampler(device, linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST,
                        linear ? kFbMipmapLinear : kFbMipmapNearest, 1.0f, true,
                        reversed ? kFbCompareGreater : kFbCompareLess,
                        reversed ? kFbBorderOpaqueBlack : kFbBorderOpaqueWhite, depth->sampler) != VK_SUCCESS)
    {
        return false;
    }
    renderer->QueueAttachmentClear({this, depth, int32_t(layers), false});
    return true;
}

void qzrenderer_vulkan_framebuffer::RecordFirstClear(const qzrenderer_vulkan_attachmentclear& record,
                                                     VkCommandBuffer commands)
{
    if (record.framebuffer == nullptr || commands == nullptr)
    {
        return;
    }
    static constexpr float kFirstClearColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    qzrenderer_vulkan_framebuffer& target = *record.framebuffer;
    // A negative layer count becomes 0, and a count beyond the existing entries is cut down: a
    // record of 6 layers on a target with 4 entries clears 4.
    const uint64_t layers = std::min<uint64_t>(uint64_t(std::max(record.layers, 0)), target.entries.GetCount());
    for (uint64_t i = 0; i < layers; ++i)
    {
        // The pass is begun and ended without a draw. The clear load operation writes the
        // attachments, and the end of the pass moves them to their final layouts, which are the
        // ones the builders noted. The null list makes it record straight into the given command
        // buffer.
        target.BeginRenderPass(nullptr, commands, uint32_t(i), kFirstClearColour);
        qzvk.vkCmdEndRenderPass(commands);
    }
}

// Makes only the render pass, for the format the renderer chose for its swap chain. No images,
// views or entries are created in this method.
bool qzrenderer_vulkan_framebuffer::CreateSwapChainRenderPass(uint32_t targetWidth, uint32_t targetHeight)
{
    width = targetWidth;
    height = targetHeight;
    swapchain = true;
    level_count = 1;
    attachment_kinds.Clear();
    attachment_kinds.PushBack(kAttachmentColor);
    if (FbCreateColorPass(renderer->device, renderer->swapchain_format, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, render_pass) !=
        VK_SUCCESS)
    {
        qzsysdebug::Debug(true, kFramebufferLogModule, "failed to create render pass!\n");
        return false;
    }
    return true;
}

bool qzrenderer_vulkan_framebuffer::CreateForExternalImage(qzrenderer_vulkan_externalimage& external)
{
    swapchain = false;
    width = external.width;
    height = external.height;
    layer_count = 1;
    level_count = 1;
    flags = 0;
    color_format = external.format;
    const VkDevice device = renderer->device;
    // Two views of the same image are made: this one is stored in the external image's record, and
    // the entry gets its own below. The destructor destroys the entry's view and leaves this one
    // and the image itself alone.
    qzrenderer_vulkan_CheckResult(FbCreateImageView(device, external.image, VK_IMAGE_VIEW_TYPE_2D, external.format,
                                                    VK_IMAGE_ASPECT_COLOR_BIT, 1, 0, 1, external.view),
                                  5101);
    qzrenderer_vulkan_CheckResult(FbCreateColorPass(device, external.format, external.final_layout, render_pass), 5102);
    attachment_kinds.PushBack(kAttachmentColor);
    entries.Clear();
    entries.PushBack(qzrenderer_vulkan_framebufferentry());
    qzrenderer_vulkan_framebufferentry& entry = entries[0];
    qzrenderer_vulkan_CheckResult(FbCreateImageView(device, external.image, VK_IMAGE_VIEW_TYPE_2D, external.format,
                                                    VK_IMAGE_ASPECT_COLOR_BIT, 1, 0, 1, entry.view),
                                  5103);
    // Size, format and final layout come from the external record, so its fields must be filled in
    // before this call.
    qzrenderer_vulkan_CheckResult(
        FbCreateFramebuffer(device, render_pass, &entry.view, 1, width, height, entry.framebuffer), 5104);
    return true;
}

// Writes one value per attachment in attachment order and returns how many. Resolve targets get a
// value as well, since Vulkan matches clear values by index and ignores those of attachments that
// are not cleared. The output array must have room for kMaxClearValues; further attachments get
// none.
uint32_t qzrenderer_vulkan_framebuffer::GatherClearValues(const float clearColor[4], VkClearValue* values) const
{
    uint32_t count = 0;
    for (int32_t kind : attachment_kinds)
    {
        if (count == kMaxClearValues)
        {
            break;
        }
        VkClearValue& value = values[count++];
        // Reset first, because the members of a clear value share their memory and the depth
        // branch does not write all of it.
        value = VkClearValue();
        if (kind == kAttachmentColor)
        {
            for (int i = 0; i < 4; ++i)
            {
                value.color.float32[i] = clearColor[i];
            }
        }
        else
        {
            // Depth 0 and stencil 0 in the first two words; the fourth holds 1.0 and is not read for depth.
            value.color.float32[3] = 1.0f;
            value.depthStencil.depth = 0.0f;
            value.depthStencil.stencil = 0;
        }
    }
    return count;
}

void qzrenderer_vulkan_framebuffer::BeginRenderPass(qzrenderer_vulkan_commandlist* list, VkCommandBuffer commands,
                                                    uint32_t entryIndex, const float clearColor[4])
{
    VkClearValue values[kMaxClearValues];
    VkRenderPassBeginInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    info.renderPass = render_pass;
    // The index has to be below the entry count. Past the end the framebuffer is null, and Vulkan
    // cannot begin a pass with that.
    info.framebuffer = entryIndex < entries.GetCount() ? entries[entryIndex].framebuffer : nullptr;
    info.renderArea.extent = {width, height};
    info.clearValueCount = GatherClearValues(clearColor, values);
    info.pClearValues = info.clearValueCount != 0 ? values : nullptr;
    // info points at the local values array, which ends with this call, so the list may not keep
    // that pointer for later.
    if (list != nullptr)
    {
        list->AddBeginRenderPass(info);
        return;
    }
    qzvk.vkCmdBeginRenderPass(commands, &info, VK_SUBPASS_CONTENTS_INLINE);
}

bool qzrenderer_vulkan_framebuffer::ReadPixelsRGBA(int32_t& readWidth, int32_t& readHeight, qzlist<uint8_t>& pixels)
{
    // Four bytes per pixel hands on the texel unchanged, alpha included.
    return ReadPixels(readWidth, readHeight, pixels, 4);
}

bool qzrenderer_vulkan_framebuffer::ReadPixelsRGB(int32_t& readWidth, int32_t& readHeight, qzlist<uint8_t>& pixels)
{
    // Three bytes per pixel drops the fourth byte of each texel.
    return ReadPixels(readWidth, readHeight, pixels, 3);
}

bool qzrenderer_vulkan_framebuffer::ReadPixels(int32_t& readWidth, int32_t& readHeight, qzlist<uint8_t>& pixels,
                                               uint32_t bytesPerPixel)
{
    // Cleared before the checks, so a failed read leaves an empty list and not the pixels of an
    // earlier call.
    pixels.Clear();
    const qztexture* texture = main_texture.Get();
    const auto* object =
        texture != nullptr ? dynamic_cast<const qzrenderer_vulkan_texture*>(texture->renderer_object.get()) : nullptr;
    // The sizes are both request and result. On a 1920 by 1080 target a request of 4000 by 100
    // becomes 1920 by 100, and a negative side becomes 0 and fails below. The INT32_MAX bound
    // keeps the conversion to a signed number from wrapping.
    readWidth = std::clamp(readWidth, 0, int32_t(std::min<uint32_t>(width, INT32_MAX)));
    readHeight = std::clamp(readHeight, 0, int32_t(std::min<uint32_t>(height, INT32_MAX)));
    if (renderer == nullptr || object == nullptr || object->image.image == nullptr || readWidth == 0 || readHeight == 0)
    {
        readWidth = 0;
        readHeight = 0;
        return false;
    }
    // The copy loop below assumes four bytes per texel, so the float targets BuildColorDepth can
    // make are turned away here, and so is a depth array.
    if (!FbFormatIsFourBytes(object->format))
    {
        qzsysdebug::Debug(true, kFramebufferLogModule, "(framebuffer '%s' read-back of format %d not supported)\n",
                          name, int32_t(object->format));
        readWidth = 0;
        readHeight = 0;
        return false;
    }
    const VkImage image = object->image.image;
    qzrenderer_vulkan_buffer buffer;
    // Computed in 64 bits so the test can catch what a buffer size cannot hold: 32768 by 32768
    // needs 4294967296 bytes, one more than UINT32_MAX. The factor is 4 even for an RGB read, as
    // the image is copied whole.
    const uint64_t bytes = uint64_t(readWidth) * uint64_t(readHeight) * 4;
    if (bytes > UINT32_MAX ||
        !renderer->CreateBuffer(buffer, uint32_t(bytes), VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                qzstring_u8::ConstructFromCString("screenshot")))
    {
        return false;
    }
    {
        // A command buffer of its own, so the read does not disturb a frame being recorded. It
        // lives to the end of this block, by which time the queue has been waited for.
        qzrenderer_vulkan_framecb cb(renderer, renderer->main_context, qzstring_u8::ConstructFromCString("screenshot"));
        const VkCommandBuffer commands = cb.Begin();
        if (commands == nullptr)
        {
            buffer.Release();
            return false;
        }
        // The old layout must be the real one, so this relies on the colour texture resting in the
        // sampling layout, where the passes leave it.
        FbImageBarrier(commands, image, qzvk_kLayoutShaderReadOnlyOptimal, qzvk_kLayoutTransferSrcOptimal,
                       kFbAccessMemoryRead, VK_ACCESS_TRANSFER_READ_BIT);
        // The row length and image height stay 0, which tells Vulkan that the rows lie in the
        // buffer without gaps. The loop at the end depends on this.
        VkBufferImageCopy region = {};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {uint32_t(readWidth), uint32_t(readHeight), 1};
        qzvk_Call<FbCopyImageToBuffer>(qzvk.vkCmdCopyImageToBuffer)(commands, image, qzvk_kLayoutTransferSrcOptimal,
                                                                    buffer.buffer, 1, &region);
        // Puts the image back into the sampling layout, because the texture object and later users
        // still expect it there.
        FbImageBarrier(commands, image, qzvk_kLayoutTransferSrcOptimal, qzvk_kLayoutShaderReadOnlyOptimal,
                       VK_ACCESS_TRANSFER_READ_BIT, kFbAccessMemoryRead);
        if (!cb.End())
        {
            buffer.Release();
            return false;
        }
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &cb.command_buffer;
        {
            // Waits for earlier submitted work first, so the copy sees finished rendering; the
            // barriers above do not wait for the colour output stage.
            std::lock_guard lock(renderer->queue_mutex);
            qzvk.vkQueueWaitIdle(renderer->graphics_queue);
        }
        {
            std::lock_guard lock(renderer->queue_mutex);
            if (qzvk.vkQueueSubmit(renderer->graphics_queue, 1, &submit, cb.fence) != VK_SUCCESS)
            {
                qzsysdebug::Debug(true, kFramebufferLogModule, "(unable to submit commandbuffer to queue for '%s')\n",
                                  name);
                buffer.Release();
                return false;
            }
        }
        {
            // Waits for the copy itself. Reading the mapped memory sooner could give old bytes,
            // and the command buffer must not be destroyed while it runs.
            std::lock_guard lock(renderer->queue_mutex);
            qzvk.vkQueueWaitIdle(renderer->graphics_queue);
        }
    }
    // The buffer memory is host-coherent, so the copied bytes can be read without an invalidate
    // call.
    const auto* mapped = static_cast<const uint8_t*>(buffer.memory.mapped);
    const uint64_t count = uint64_t(readWidth) * uint64_t(readHeight);
    pixels.Reserve(count * bytesPerPixel);
    for (uint64_t i = 0; i < count; ++i)
    {
        for (uint32_t b = 0; b < bytesPerPixel; ++b)
        {
            // The source always steps by 4 and the output by bytesPerPixel: for an RGB read, pixel
            // 2 takes bytes 8, 9 and 10, and byte 11 is skipped.
            pixels.PushBack(mapped[i * 4 + b]);
        }
    }
    buffer.Release();
    return true;
}

void qzrenderer_vulkan::QueueAttachmentClear(const qzrenderer_vulkan_attachmentclear& record)
{
    // Builders add records while destructors remove theirs, possibly on different threads, so both
    // hold this mutex.
    std::lock_guard lock(attachment_clear_mutex);
    if (attachment_clears.GetCount() == attachment_clears.GetCapacity())
    {
        // Grows by half plus 4, so that an empty list grows as well: the capacity goes 0, 4, 10,
        // 19.
        attachment_clears.Reserve(attachment_clears.GetCapacity() * 3 / 2 + 4);
    }
    attachment_clears.PushBack(record);
}
