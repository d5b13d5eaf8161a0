#include "renderer/vulkan/qzrenderer_vulkan_framebuffer.h"

#include "core/qzsysdebug.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_result.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "xgl/qztexture.h"

#include <algorithm>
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

bool FbCreateTargetImage(qzrenderer_vulkan& renderer, qzrenderer_vulkan_image& record, VkImageView& view,
                         uint32_t width, uint32_t height, VkFlags samples, VkFormat format, VkFlags usage,
                         VkFlags aspect, const char* name)
{
    VkImageCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.imageType = 1;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = samples;
    info.tiling = kFbTilingOptimal;
    info.usage = usage | kFbUsageTransientAttachment;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (!renderer.CreateImage(record, info, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                              qzstring_u8::ConstructFromCString(name)))
    {
        return false;
    }
    VkImageViewCreateInfo viewInfo = {};
    viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    viewInfo.image = record.image;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = format;
    viewInfo.components = FbSwizzleRgba();
    viewInfo.subresourceRange = {aspect, 0, 1, 0, 1};
    return qzvk.vkCreateImageView(renderer.device, &viewInfo, nullptr, &view) == VK_SUCCESS;
}

// One colour attachment, one subpass and the two dependencies every render pass over a foreign image carries.
VkResult FbCreateColorPass(VkDevice device, VkFormat format, VkImageLayout finalLayout, VkRenderPass& pass)
{
    VkAttachmentDescription attachment = {};
    attachment.format = format;
    attachment.samples = VK_SAMPLE_COUNT_1_BIT;
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachment.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    attachment.finalLayout = finalLayout;
    const VkAttachmentReference reference = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &reference;
    const VkFlags colorAccess = kFbAccessColorAttachmentRead | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    const VkSubpassDependency dependencies[2] = {
        {VK_SUBPASS_EXTERNAL, 0, kFbStageBottomOfPipe, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
         kFbAccessMemoryRead, colorAccess, kFbDependencyByRegion},
        {0, VK_SUBPASS_EXTERNAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, kFbStageBottomOfPipe, colorAccess,
         kFbAccessMemoryRead, kFbDependencyByRegion},
    };
    VkRenderPassCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    info.attachmentCount = 1;
    info.pAttachments = &attachment;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = 2;
    info.pDependencies = dependencies;
    return qzvk.vkCreateRenderPass(device, &info, nullptr, &pass);
}

VkResult FbCreateView(VkDevice device, VkImage image, VkFormat format, VkImageView& view)
{
    VkImageViewCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    info.image = image;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = format;
    info.components = FbSwizzleRgba();
    info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    return qzvk.vkCreateImageView(device, &info, nullptr, &view);
}

void FbImageBarrier(VkCommandBuffer commands, VkImage image, VkImageLayout from, VkImageLayout to, VkFlags fromAccess,
                    VkFlags toAccess)
{
    VkImageMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = fromAccess;
    barrier.dstAccessMask = toAccess;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcQueueFamilyIndex = ~0u;
    barrier.dstQueueFamilyIndex = ~0u;
    barrier.image = image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    qzvk_Call<PFN_vkCmdPipelineBarrier>(qzvk.vkCmdPipelineBarrier)(commands, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                                                   VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0,
                                                                   nullptr, 1, &barrier);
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
            std::lock_guard lock(renderer->attachment_clear_mutex);
            qzlist<qzrenderer_vulkan_attachmentclear>& list = renderer->attachment_clears;
            for (uint64_t i = 0; i < list.GetCount(); ++i)
            {
                if (list[i].framebuffer == this)
                {
                    list.RemoveAtSwap(i);
                    break;
                }
            }
        }
        if (renderer->graphics_queue != nullptr)
        {
            std::lock_guard lock(renderer->queue_mutex);
            qzvk.vkQueueWaitIdle(renderer->graphics_queue);
        }
        if (render_pass != nullptr)
        {
            renderer->PurgePipelinesForRenderPass(render_pass);
        }
        if (renderer->device != nullptr)
        {
            const VkDevice device = renderer->device;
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
    msaa_depth.Release();
    msaa_color.Release();
    name = qzstring_u8();
    depth_texture.Release();
    main_texture.Release();
}

bool qzrenderer_vulkan_framebuffer::CreateMsaaTargets(uint32_t targetWidth, uint32_t targetHeight, VkFlags samples,
                                                      VkFormat colorFormat, VkFormat depthFormat)
{
    if (!FbCreateTargetImage(*renderer, msaa_color, msaa_color_view, targetWidth, targetHeight, samples, colorFormat,
                             VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, VK_IMAGE_ASPECT_COLOR_BIT, "msa_target_color"))
    {
        return false;
    }
    if (depthFormat == VK_FORMAT_UNDEFINED)
    {
        return true;
    }
    const VkFlags aspect = FbFormatHasStencil(depthFormat) ? kFbAspectDepth | kFbAspectStencil : kFbAspectDepth;
    return FbCreateTargetImage(*renderer, msaa_depth, msaa_depth_view, targetWidth, targetHeight, samples, depthFormat,
                               VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, aspect, "msa_target_depth");
}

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
        render_pass = nullptr;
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
    qzrenderer_vulkan_CheckResult(FbCreateView(device, external.image, external.format, external.view), 5101);
    qzrenderer_vulkan_CheckResult(FbCreateColorPass(device, external.format, external.final_layout, render_pass), 5102);
    attachment_kinds.PushBack(kAttachmentColor);
    entries.Clear();
    entries.PushBack(qzrenderer_vulkan_framebufferentry());
    qzrenderer_vulkan_framebufferentry& entry = entries[0];
    qzrenderer_vulkan_CheckResult(FbCreateView(device, external.image, external.format, entry.view), 5103);
    VkFramebufferCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
    info.renderPass = render_pass;
    info.attachmentCount = 1;
    info.pAttachments = &entry.view;
    info.width = width;
    info.height = height;
    info.layers = 1;
    qzrenderer_vulkan_CheckResult(qzvk.vkCreateFramebuffer(device, &info, nullptr, &entry.framebuffer), 5104);
    return true;
}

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
    info.framebuffer = entryIndex < entries.GetCount() ? entries[entryIndex].framebuffer : nullptr;
    info.renderArea.extent = {width, height};
    info.clearValueCount = GatherClearValues(clearColor, values);
    info.pClearValues = info.clearValueCount != 0 ? values : nullptr;
    if (list != nullptr)
    {
        list->AddBeginRenderPass(info);
        return;
    }
    qzvk.vkCmdBeginRenderPass(commands, &info, VK_SUBPASS_CONTENTS_INLINE);
}

bool qzrenderer_vulkan_framebuffer::ReadPixelsRGBA(int32_t& readWidth, int32_t& readHeight, qzlist<uint8_t>& pixels)
{
    return ReadPixels(readWidth, readHeight, pixels, 4);
}

bool qzrenderer_vulkan_framebuffer::ReadPixelsRGB(int32_t& readWidth, int32_t& readHeight, qzlist<uint8_t>& pixels)
{
    return ReadPixels(readWidth, readHeight, pixels, 3);
}

bool qzrenderer_vulkan_framebuffer::ReadPixels(int32_t& readWidth, int32_t& readHeight, qzlist<uint8_t>& pixels,
                                               uint32_t bytesPerPixel)
{
    pixels.Clear();
    const qztexture* texture = main_texture.Get();
    const auto* object =
        texture != nullptr ? dynamic_cast<const qzrenderer_vulkan_texture*>(texture->renderer_object.get()) : nullptr;
    readWidth = std::clamp(readWidth, 0, int32_t(std::min<uint32_t>(width, INT32_MAX)));
    readHeight = std::clamp(readHeight, 0, int32_t(std::min<uint32_t>(height, INT32_MAX)));
    if (renderer == nullptr || object == nullptr || object->image.image == nullptr || readWidth == 0 || readHeight == 0)
    {
        readWidth = 0;
        readHeight = 0;
        return false;
    }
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
    const uint64_t bytes = uint64_t(readWidth) * uint64_t(readHeight) * 4;
    if (bytes > UINT32_MAX ||
        !renderer->CreateBuffer(buffer, uint32_t(bytes), VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                qzstring_u8::ConstructFromCString("screenshot")))
    {
        return false;
    }
    {
        qzrenderer_vulkan_framecb cb(renderer, renderer->main_context, qzstring_u8::ConstructFromCString("screenshot"));
        const VkCommandBuffer commands = cb.Begin();
        if (commands == nullptr)
        {
            buffer.Release();
            return false;
        }
        FbImageBarrier(commands, image, qzvk_kLayoutShaderReadOnlyOptimal, qzvk_kLayoutTransferSrcOptimal,
                       kFbAccessMemoryRead, VK_ACCESS_TRANSFER_READ_BIT);
        VkBufferImageCopy region = {};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {uint32_t(readWidth), uint32_t(readHeight), 1};
        qzvk_Call<FbCopyImageToBuffer>(qzvk.vkCmdCopyImageToBuffer)(commands, image, qzvk_kLayoutTransferSrcOptimal,
                                                                    buffer.buffer, 1, &region);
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
            std::lock_guard lock(renderer->queue_mutex);
            qzvk.vkQueueWaitIdle(renderer->graphics_queue);
        }
    }
    const auto* mapped = static_cast<const uint8_t*>(buffer.memory.mapped);
    const uint64_t count = uint64_t(readWidth) * uint64_t(readHeight);
    pixels.Reserve(count * bytesPerPixel);
    for (uint64_t i = 0; i < count; ++i)
    {
        for (uint32_t b = 0; b < bytesPerPixel; ++b)
        {
            pixels.PushBack(mapped[i * 4 + b]);
        }
    }
    buffer.Release();
    return true;
}

void qzrenderer_vulkan::QueueAttachmentClear(const qzrenderer_vulkan_attachmentclear& record)
{
    std::lock_guard lock(attachment_clear_mutex);
    if (attachment_clears.GetCount() == attachment_clears.GetCapacity())
    {
        attachment_clears.Reserve(attachment_clears.GetCapacity() * 3 / 2 + 4);
    }
    attachment_clears.PushBack(record);
}
