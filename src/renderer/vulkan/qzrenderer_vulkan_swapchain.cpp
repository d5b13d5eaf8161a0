/*
 * Builds the window surface and swap chain and gives each swap chain image what a frame needs: a
 * view, a framebuffer, a command buffer and a fence. CreateSwapChain queries the surface, settles
 * format, present mode, extent and image count, and stores the results that CreateFrameResources
 * then reads. gl_Resize runs the whole cycle: it idles the device, destroys frame resources before
 * the swap chain, then creates both again in the opposite order. RecordFallbackClear uses those
 * per-image objects to record a frame that does nothing but clear. The swapchain members and
 * m_Frames are shared state, and an entry's place in m_Frames is the index of its swap chain
 * image.
 */
#include "core/sys/qzsysdebug.h"
#include "platform/qzplatform_vulkan.h"
#include "platform/qzplatform_window.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_result.h"
#include "renderer/vulkan/qzrenderer_vulkan_sbch.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"

#include <mutex>

namespace
{
constexpr qzstring_view kVkSwapModule = "qzrenderer_vulkan";

bool VkHoldsMode(const qzlist<VkPresentModeKHR>& modes, VkPresentModeKHR mode)
{
    for (const VkPresentModeKHR entry : modes)
    {
        if (entry == mode)
        {
            return true;
        }
    }
    return false;
}

// Limits one window edge to the range the surface allows. A negative edge counts as 0 before the
// cast to unsigned, where it would become a huge number. With bounds 1 and 4096, -5 gives 1, 800
// stays 800 and 5000 gives 4096. The lower bound is applied last, so it wins if the two bounds
// conflict.
uint32_t VkClampExtent(int32_t window, uint32_t smallest, uint32_t largest)
{
    uint32_t value = window > 0 ? uint32_t(window) : 0;
    value = value < largest ? value : largest;
    return value > smallest ? value : smallest;
}
} // namespace

// Needs a live instance and must come before the surface queries below, which read the surface
// member. That member is written only on success, so a failed call leaves it as it was.
bool qzrenderer_vulkan::CreateWindowSurface()
{
    void* made = nullptr;
    if (!qzplatform_vulkan::CreateSurface(instance, &made) || made == nullptr)
    {
        Log("failed to create window surface!\n");
        return false;
    }
    surface = static_cast<VkSurfaceKHR>(made);
    return true;
}

qzrenderer_vulkan_swapchainsupport qzrenderer_vulkan::QuerySwapChainSupport(VkPhysicalDevice physicalDevice)
{
    qzrenderer_vulkan_swapchainsupport support;
    qzvk.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physicalDevice, surface, &support.capabilities);
    uint32_t count = 0;
    // Each list takes two calls: the first, with a null array, returns the count, and the second
    // fills the storage. The second call also writes back how many entries it stored, which can be
    // fewer, so the list is resized again to drop unfilled ones. A count of 0 leaves the list
    // empty, which CreateSwapChain tests for.
    qzvk.vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface, &count, nullptr);
    if (count != 0)
    {
        support.formats.Resize(count);
        qzvk.vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface, &count, support.formats.begin());
        support.formats.Resize(count);
    }
    count = 0;
    qzvk.vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, surface, &count, nullptr);
    if (count != 0)
    {
        support.present_modes.Resize(count, VK_PRESENT_MODE_FIFO_KHR);
        qzvk.vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, surface, &count, support.present_modes.begin());
        support.present_modes.Resize(count, VK_PRESENT_MODE_FIFO_KHR);
    }
    return support;
}

// Overwrites the swapchain handle and hands no old swap chain to Vulkan, so an earlier one has to
// be destroyed first. A true result does not prove that a swap chain exists, because a window
// without a size also returns true; test the swapchain member for that. The members describing the
// images are written only once creation has succeeded.
bool qzrenderer_vulkan::CreateSwapChain(bool vsyncFlag)
{
    const qzrenderer_vulkan_swapchainsupport support = QuerySwapChainSupport(physical_device);
    const VkSurfaceCapabilitiesKHR& capabilities = support.capabilities;
    if (m_WindowWidth <= 0 || m_WindowHeight <= 0)
    {
        // A minimised window: no swap chain and no complaint; frames wait until the window has a size again.
        return true;
    }
    if (support.formats.IsEmpty() || support.present_modes.IsEmpty())
    {
        // The format and mode rules need one entry each; a surface that lost them cannot be drawn to.
        qzsysdebug::Debug(false, kVkSwapModule, "failed to create swap chain (%ux%u)!\n", uint32_t(m_WindowWidth),
                          uint32_t(m_WindowHeight));
        return false;
    }

    // The first listed format is the fallback. A single VK_FORMAT_UNDEFINED entry means the
    // surface has no preference, and since it cannot itself be used to create images, a concrete
    // format replaces it. Otherwise the first 8-bit RGBA or BGRA entry with the sRGB colour space
    // wins, in the order the surface lists them.
    VkSurfaceFormatKHR format = support.formats[0];
    if (support.formats.GetCount() == 1 && support.formats[0].format == VK_FORMAT_UNDEFINED)
    {
        format = {VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    }
    else
    {
        for (const VkSurfaceFormatKHR& entry : support.formats)
        {
            if ((entry.format == VK_FORMAT_R8G8B8A8_UNORM || entry.format == VK_FORMAT_B8G8R8A8_UNORM) &&
                entry.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
            {
                format = entry;
                break;
            }
        }
    }

    // FIFO is the one mode Vulkan requires every surface to support, so it needs no lookup. With
    // vsync, relaxed FIFO is preferred: a frame that misses its refresh appears at once instead of
    // waiting for the next one. Without vsync, mailbox comes first because it replaces the waiting
    // image without tearing, and immediate, which can tear, comes second.
    VkPresentModeKHR presentMode = VK_PRESENT_MODE_FIFO_KHR;
    if (vsyncFlag)
    {
        if (VkHoldsMode(support.present_modes, VK_PRESENT_MODE_FIFO_RELAXED_KHR))
        {
            presentMode = VK_PRESENT_MODE_FIFO_RELAXED_KHR;
        }
    }
    else if (VkHoldsMode(support.present_modes, VK_PRESENT_MODE_MAILBOX_KHR))
    {
        presentMode = VK_PRESENT_MODE_MAILBOX_KHR;
    }
    else if (VkHoldsMode(support.present_modes, VK_PRESENT_MODE_IMMEDIATE_KHR))
    {
        presentMode = VK_PRESENT_MODE_IMMEDIATE_KHR;
    }

    VkExtent2D extent;
    extent.width = VkClampExtent(m_WindowWidth, capabilities.minImageExtent.width, capabilities.maxImageExtent.width);
    extent.height =
        VkClampExtent(m_WindowHeight, capabilities.minImageExtent.height, capabilities.maxImageExtent.height);
    qzsysdebug::Debug(false, kVkSwapModule, "swap extent requested=%ux%u  used=%ux%u\n", uint32_t(m_WindowWidth),
                      uint32_t(m_WindowHeight), extent.width, extent.height);

    // Aims for three images, then applies the surface's limits, where a maximum of 0 means no
    // limit. A range of 2 to 2 gives 2, a range of 4 to 0 gives 4, and a range of 2 to 8 keeps 3.
    uint32_t imageCount = 3;
    imageCount = imageCount > capabilities.minImageCount ? imageCount : capabilities.minImageCount;
    if (capabilities.maxImageCount != 0 && capabilities.maxImageCount < imageCount)
    {
        imageCount = capabilities.maxImageCount;
    }

    // Identity is taken wherever the surface supports it, so rendering needs no rotation of its
    // own. Otherwise the current transform is kept; a mirrored one is reported in the log, but
    // creation still goes ahead with it.
    VkFlags transform = capabilities.currentTransform;
    if ((capabilities.supportedTransforms & VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR) != 0)
    {
        transform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    }
    else if (transform != VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR &&
             transform != VK_SURFACE_TRANSFORM_ROTATE_90_BIT_KHR &&
             transform != VK_SURFACE_TRANSFORM_ROTATE_180_BIT_KHR &&
             transform != VK_SURFACE_TRANSFORM_ROTATE_270_BIT_KHR && transform != VK_SURFACE_TRANSFORM_INHERIT_BIT_KHR)
    {
        qzsysdebug::Debug(true, kVkSwapModule, "(swap chain transform %u not supported)\n", transform);
    }

    // Vulkan wants exactly one supported bit here. The list is in order of preference, so opaque
    // wins whenever it is offered, and blending with the desktop is considered only after that.
    VkFlags compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    for (const VkFlags bit : {VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR,
                              VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR, VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR})
    {
        if ((capabilities.supportedCompositeAlpha & bit) != 0)
        {
            compositeAlpha = bit;
            break;
        }
    }

    // The clear pass needs the colour attachment use. Transfer source is added only when the
    // format can be copied or blitted from, which allows reading a finished image back.
    VkFlags usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    VkFormatProperties formatProperties = {};
    qzvk.vkGetPhysicalDeviceFormatProperties(physical_device, format.format, &formatProperties);
    if ((formatProperties.optimalTilingFeatures &
         (VK_FORMAT_FEATURE_TRANSFER_SRC_BIT | VK_FORMAT_FEATURE_BLIT_SRC_BIT)) != 0)
    {
        usage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    }

    const uint32_t families[2] = {uint32_t(graphics_family), uint32_t(present_family)};
    VkSwapchainCreateInfoKHR create = {};
    create.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    create.surface = surface;
    create.minImageCount = imageCount;
    create.imageFormat = format.format;
    create.imageColorSpace = format.colorSpace;
    create.imageExtent = extent;
    create.imageArrayLayers = 1;
    create.imageUsage = usage;
    // With one family for drawing and presenting, exclusive sharing needs no ownership transfer.
    // With two, concurrent sharing lets both use the images without transfer barriers. The
    // families array is only pointed to, so it has to live until the create call.
    if (graphics_family == present_family)
    {
        create.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    }
    else
    {
        create.imageSharingMode = VK_SHARING_MODE_CONCURRENT;
        create.queueFamilyIndexCount = 2;
        create.pQueueFamilyIndices = families;
    }
    create.preTransform = transform;
    create.compositeAlpha = compositeAlpha;
    create.presentMode = presentMode;
    create.clipped = 1;
    if (qzvk.vkCreateSwapchainKHR(device, &create, nullptr, &swapchain) != VK_SUCCESS || swapchain == nullptr)
    {
        // Nulled so that DestroySwapChain has nothing to destroy and the next gl_Resize tries
        // again.
        swapchain = nullptr;
        qzsysdebug::Debug(false, kVkSwapModule, "failed to create swap chain (%ux%u)!\n", extent.width, extent.height);
        return false;
    }
    // The driver may create more images than the minimum asked for, so the real count is read back
    // and used from here on. For example, a request for 3 may yield 4, and then
    // CreateFrameResources makes 4 entries.
    uint32_t images = 0;
    qzvk.vkGetSwapchainImagesKHR(device, swapchain, &images, nullptr);
    swapchain_image_count = images;
    ++swapchain_generation;
    SetFrameCount(int32_t(images));
    // Kept for CreateFrameResources, whose render pass, views and framebuffers must match this
    // format and extent.
    swapchain_format = format.format;
    swapchain_extent = extent;
    qzsysdebug::Debug(false, kVkSwapModule,
                      "swap chain:  extent=%ux%u  si=%u  present_mode=%u  min/max si=%u/%u  transform=%u\n",
                      extent.width, extent.height, images, uint32_t(presentMode), capabilities.minImageCount,
                      capabilities.maxImageCount, capabilities.currentTransform);
    return true;
}

bool qzrenderer_vulkan::CreateSemaphores()
{
    VkSemaphoreCreateInfo create = {};
    create.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    // The second semaphore is attempted only if the first was created, and true means that both
    // exist.
    if (qzvk.vkCreateSemaphore(device, &create, nullptr, &image_available_semaphore) != VK_SUCCESS ||
        qzvk.vkCreateSemaphore(device, &create, nullptr, &render_finished_semaphore) != VK_SUCCESS)
    {
        Error("failed to create semaphores!\n");
        return false;
    }
    return true;
}

// The views and framebuffers made from the swap chain's images must be gone first, so
// DestroyFrameResources comes before this. Clearing the handle turns a second call into a no-op.
void qzrenderer_vulkan::DestroySwapChain()
{
    if (swapchain != nullptr)
    {
        qzvk.vkDestroySwapchainKHR(device, swapchain, nullptr);
        swapchain = nullptr;
    }
}

// Appends one entry per swap chain image, so m_Frames must be empty on entry or its indices no
// longer match the image indices. The pass and the pool are created only when missing. On failure,
// entries already built stay in the list, and DestroyFrameResources cleans them up by skipping
// null handles.
bool qzrenderer_vulkan::CreateFrameResources()
{
    if (m_ClearPass == nullptr)
    {
        VkAttachmentDescription attachment = {};
        attachment.format = swapchain_format;
        attachment.samples = VK_SAMPLE_COUNT_1_BIT;
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        // The old contents may be discarded, since the load operation overwrites every pixel. The
        // final layout lets the pass itself make the image presentable, without a separate
        // barrier.
        attachment.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        attachment.finalLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
        VkAttachmentReference reference = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        VkSubpassDescription subpass = {};
        subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        subpass.colorAttachmentCount = 1;
        subpass.pColorAttachments = &reference;
        // The acquired image is written only after the acquisition's semaphore wait.
        VkSubpassDependency dependency = {};
        // This stage connects to the semaphore only if the submission also waits at colour
        // attachment output. The layout change at the start of the pass then follows the
        // acquisition as well.
        dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
        dependency.dstSubpass = 0;
        dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        dependency.dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        VkRenderPassCreateInfo create = {};
        create.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
        create.attachmentCount = 1;
        create.pAttachments = &attachment;
        create.subpassCount = 1;
        create.pSubpasses = &subpass;
        create.dependencyCount = 1;
        create.pDependencies = &dependency;
        if (qzvk.vkCreateRenderPass(device, &create, nullptr, &m_ClearPass) != VK_SUCCESS)
        {
            m_ClearPass = nullptr;
            return false;
        }
    }
    if (m_FramePool == nullptr)
    {
        VkCommandPoolCreateInfo create = {};
        create.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
        // Lets RecordClear reset one command buffer by itself, without resetting the whole pool.
        create.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        create.queueFamilyIndex = uint32_t(graphics_family);
        if (qzvk.vkCreateCommandPool(device, &create, nullptr, &m_FramePool) != VK_SUCCESS)
        {
            m_FramePool = nullptr;
            return false;
        }
    }
    uint32_t count = swapchain_image_count;
    qzlist<VkImage> images;
    images.Resize(count, nullptr);
    // Errors are negative in Vulkan, while VK_INCOMPLETE is positive and accepted. The call
    // updates count to the number of images written, so the loop below touches only filled
    // entries.
    if (qzvk.vkGetSwapchainImagesKHR(device, swapchain, &count, images.begin()) < 0)
    {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        // Appended before its objects exist, so a failure halfway still leaves the finished ones
        // where DestroyFrameResources can find them.
        frame_image& frame = *m_Frames.EmplaceBack();
        frame.image = images[i];
        VkImageViewCreateInfo view = {};
        view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        view.image = frame.image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = swapchain_format;
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        if (qzvk.vkCreateImageView(device, &view, nullptr, &frame.view) != VK_SUCCESS)
        {
            frame.view = nullptr;
            return false;
        }
        VkFramebufferCreateInfo framebuffer = {};
        framebuffer.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        framebuffer.renderPass = m_ClearPass;
        framebuffer.attachmentCount = 1;
        framebuffer.pAttachments = &frame.view;
        framebuffer.width = swapchain_extent.width;
        framebuffer.height = swapchain_extent.height;
        framebuffer.layers = 1;
        if (qzvk.vkCreateFramebuffer(device, &framebuffer, nullptr, &frame.framebuffer) != VK_SUCCESS)
        {
            frame.framebuffer = nullptr;
            return false;
        }
        VkCommandBufferAllocateInfo allocate = {};
        allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        allocate.commandPool = m_FramePool;
        allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocate.commandBufferCount = 1;
        if (qzvk.vkAllocateCommandBuffers(device, &allocate, &frame.commands) != VK_SUCCESS)
        {
            frame.commands = nullptr;
            return false;
        }
        VkFenceCreateInfo fence = {};
        fence.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
        // Starts signalled, so a wait on the fence before the image's first submission returns at
        // once instead of blocking forever.
        fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        if (qzvk.vkCreateFence(device, &fence, nullptr, &frame.fence) != VK_SUCCESS)
        {
            frame.fence = nullptr;
            return false;
        }
    }
    return true;
}

// The GPU must have finished with these objects; gl_Resize idles the device before calling this.
// Command buffers are freed before their pool, and framebuffers go before the views they refer to.
// The render pass goes too, so the next CreateFrameResources builds one for whatever format the
// new swap chain has.
void qzrenderer_vulkan::DestroyFrameResources()
{
    if (device == nullptr)
    {
        return;
    }
    for (frame_image& frame : m_Frames)
    {
        if (frame.fence != nullptr)
        {
            qzvk.vkDestroyFence(device, frame.fence, nullptr);
        }
        if (frame.commands != nullptr)
        {
            qzvk.vkFreeCommandBuffers(device, m_FramePool, 1, &frame.commands);
        }
        if (frame.framebuffer != nullptr)
        {
            qzvk.vkDestroyFramebuffer(device, frame.framebuffer, nullptr);
        }
        if (frame.view != nullptr)
        {
            qzvk.vkDestroyImageView(device, frame.view, nullptr);
        }
    }
    m_Frames.Clear();
    // The fences have just been destroyed, so no remembered handle may be waited on.
    m_LastFence = nullptr;
    if (m_FramePool != nullptr)
    {
        qzvk.vkDestroyCommandPool(device, m_FramePool, nullptr);
        m_FramePool = nullptr;
    }
    if (m_ClearPass != nullptr)
    {
        qzvk.vkDestroyRenderPass(device, m_ClearPass, nullptr);
        m_ClearPass = nullptr;
    }
}

void qzrenderer_vulkan::gl_Resize(bool, int32_t width, int32_t height)
{
    // A minimised or not yet mapped window has no size: the swap chain waits until it has one.
    if (width <= 0 || height <= 0 || device == nullptr)
    {
        return;
    }
    // Kept even when nothing else happens: it is the size the window was last known to have.
    SetWindowSize(width, height);
    // Nothing is rebuilt when the extent already matches, unless the swap chain was marked stale,
    // in which case the same size still forces a rebuild.
    if (swapchain != nullptr && !m_SwapChainStale && swapchain_extent.width == uint32_t(width) &&
        swapchain_extent.height == uint32_t(height))
    {
        return;
    }
    if (surface == nullptr)
    {
        return;
    }
    qzsysdebug::Debug(false, kVkSwapModule, "gl_Resize begin -> %u %u\n", uint32_t(width), uint32_t(height));
    {
        // Vulkan requires that no other thread uses the queues during these waits, so the lock
        // covers both. It is released before the rebuild, which makes no queue calls in this
        // function.
        std::lock_guard lock(queue_mutex);
        qzvk.vkQueueWaitIdle(graphics_queue);
        qzvk.vkDeviceWaitIdle(device);
    }
    DestroyFrameResources();
    DestroySwapChain();
    // Cleared before creation is known to succeed. If it fails, swapchain stays null, and that
    // alone makes the next call try again.
    m_SwapChainStale = false;
    // Reads the window size stored by SetWindowSize above, so that call has to come first.
    if (CreateSwapChain(vsync != 0))
    {
        CreateFrameResources();
    }
    qzsysdebug::Debug(false, kVkSwapModule, "gl_Resize end -> %u %u\n", uint32_t(width), uint32_t(height));
}

// The command buffer must not be pending on the GPU, because it is reset and recorded anew on each
// call. Submission is left to the caller.
void qzrenderer_vulkan::RecordClear(frame_image& frame)
{
    qzvk.vkResetCommandBuffer(frame.commands, 0);
    VkCommandBufferBeginInfo begin = {};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    qzrenderer_vulkan_CheckResult(qzvk.vkBeginCommandBuffer(frame.commands, &begin), 901);
    VkClearValue clear = {};
    for (int i = 0; i < 4; ++i)
    {
        clear.color.float32[i] = m_ClearColor[i];
    }
    VkRenderPassBeginInfo pass = {};
    pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    pass.renderPass = m_ClearPass;
    pass.framebuffer = frame.framebuffer;
    pass.renderArea.extent = swapchain_extent;
    pass.clearValueCount = 1;
    pass.pClearValues = &clear;
    // Nothing is drawn between begin and end: the attachment's load operation does the clearing,
    // and the end of the pass moves the image to the present layout.
    qzvk.vkCmdBeginRenderPass(frame.commands, &pass, VK_SUBPASS_CONTENTS_INLINE);
    qzvk.vkCmdEndRenderPass(frame.commands);
    qzrenderer_vulkan_CheckResult(qzvk.vkEndCommandBuffer(frame.commands), 902);
}

// Takes the swap chain image index. Returns null for an index past the list, as after a failed
// rebuild, or for an entry without a command buffer, so the result needs a check before it is
// submitted.
VkCommandBuffer qzrenderer_vulkan::RecordFallbackClear(uint32_t index)
{
    if (index >= m_Frames.GetCount() || m_Frames[index].commands == nullptr)
    {
        return nullptr;
    }
    frame_image& frame = m_Frames[index];
    // The frame before ended with the queue idle, so the command buffer is free.
    RecordClear(frame);
    return frame.commands;
}
