#include "core/qzsysdebug.h"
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

uint32_t VkClampExtent(int32_t window, uint32_t smallest, uint32_t largest)
{
    uint32_t value = window > 0 ? uint32_t(window) : 0;
    value = value < largest ? value : largest;
    return value > smallest ? value : smallest;
}
} // namespace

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

    uint32_t imageCount = 3;
    imageCount = imageCount > capabilities.minImageCount ? imageCount : capabilities.minImageCount;
    if (capabilities.maxImageCount != 0 && capabilities.maxImageCount < imageCount)
    {
        imageCount = capabilities.maxImageCount;
    }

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
        swapchain = nullptr;
        qzsysdebug::Debug(false, kVkSwapModule, "failed to create swap chain (%ux%u)!\n", extent.width, extent.height);
        return false;
    }
    uint32_t images = 0;
    qzvk.vkGetSwapchainImagesKHR(device, swapchain, &images, nullptr);
    swapchain_image_count = images;
    ++swapchain_generation;
    SetFrameCount(int32_t(images));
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
    if (qzvk.vkCreateSemaphore(device, &create, nullptr, &image_available_semaphore) != VK_SUCCESS ||
        qzvk.vkCreateSemaphore(device, &create, nullptr, &render_finished_semaphore) != VK_SUCCESS)
    {
        Error("failed to create semaphores!\n");
        return false;
    }
    return true;
}

void qzrenderer_vulkan::DestroySwapChain()
{
    if (swapchain != nullptr)
    {
        qzvk.vkDestroySwapchainKHR(device, swapchain, nullptr);
        swapchain = nullptr;
    }
}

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
        attachment.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        attachment.finalLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
        VkAttachmentReference reference = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        VkSubpassDescription subpass = {};
        subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        subpass.colorAttachmentCount = 1;
        subpass.pColorAttachments = &reference;
        // The acquired image is written only after the acquisition's semaphore wait.
        VkSubpassDependency dependency = {};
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
    if (qzvk.vkGetSwapchainImagesKHR(device, swapchain, &count, images.begin()) < 0)
    {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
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
        fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        if (qzvk.vkCreateFence(device, &fence, nullptr, &frame.fence) != VK_SUCCESS)
        {
            frame.fence = nullptr;
            return false;
        }
    }
    return true;
}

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

bool qzrenderer_vulkan::RecreateSwapChain()
{
    if (device == nullptr || surface == nullptr)
    {
        return false;
    }
    qzvk.vkDeviceWaitIdle(device);
    DestroyFrameResources();
    DestroySwapChain();
    if (!CreateSwapChain(vsync != 0))
    {
        return false;
    }
    return swapchain == nullptr || CreateFrameResources();
}

void qzrenderer_vulkan::gl_Resize(bool, int32_t width, int32_t height)
{
    SetWindowSize(width, height);
    if (swapchain == nullptr || swapchain_extent.width != uint32_t(width) ||
        swapchain_extent.height != uint32_t(height))
    {
        RecreateSwapChain();
    }
}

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
    qzvk.vkCmdBeginRenderPass(frame.commands, &pass, VK_SUBPASS_CONTENTS_INLINE);
    qzvk.vkCmdEndRenderPass(frame.commands);
    qzrenderer_vulkan_CheckResult(qzvk.vkEndCommandBuffer(frame.commands), 902);
}

void qzrenderer_vulkan::SubmitStagingHolders()
{
    if (main_context != nullptr)
    {
        // The last frame's uploads are done (the swap waits for the queue): their holders may be used again.
        main_context->PollStaging();
        // Uploads made outside a staging bracket leave the holder open; it goes with this frame.
        if (main_context->current_holder != nullptr)
        {
            main_context->EndStagingCommandBuffer();
        }
    }
    std::lock_guard submitLock(staging_submit_mutex);
    std::lock_guard queueLock(queue_mutex);
    for (const qzrenderer_vulkan_stagingsubmit& entry : staging_submits)
    {
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &entry.holder->commands.command_buffer;
        const VkResult submitted = qzvk.vkQueueSubmit(graphics_queue, 1, &submit, entry.holder->fence);
        if (submitted != VK_SUCCESS)
        {
            qzrenderer_vulkan_CheckResult(submitted, 906);
            continue;
        }
        entry.holder->in_flight.store(true);
    }
    staging_submits.Clear();
}

int32_t qzrenderer_vulkan::gl_SwapBuffer()
{
    if (device == nullptr)
    {
        return 0;
    }
    // The uploads first, on the same queue: the frame's draws read what they wrote.
    SubmitStagingHolders();
    qzlist<qzrenderer_vulkan_pendingdraw> draws;
    {
        std::lock_guard lock(pending_draw_mutex);
        draws.Swap(pending_draws);
    }
    // Higher orders first; the presenting context (order -1) last, so the image is finished by its pass.
    draws.Sort([](const qzrenderer_vulkan_pendingdraw& a, const qzrenderer_vulkan_pendingdraw& b)
               { return a.order > b.order ? -1 : (a.order < b.order ? 1 : 0); });
    const bool acquired = frame_image_acquired;
    const bool presentable = frame_image_presentable;
    const bool rendered = frame_image_rendered;
    const VkResult acquireResult = frame_acquire_result;
    frame_image_acquired = false;
    frame_image_presentable = false;
    frame_image_rendered = false;
    frame_acquire_result = VK_SUCCESS;
    presenting_context = nullptr;
    if (surface == nullptr || !acquired)
    {
        // Nothing acquired this frame: the recorded work runs on its own, and the window gets the plain clear.
        SubmitDraws(draws, nullptr, nullptr, false);
        return surface != nullptr ? PresentClearFrame() : 0;
    }
    if (!presentable)
    {
        SubmitDraws(draws, nullptr, nullptr, false);
        RecreateSwapChain();
        return 1; // the window needs a new swap chain
    }
    const uint32_t index = swapchain_image_index;
    VkFence fallbackFence = nullptr;
    VkCommandBuffer fallback = nullptr;
    if (!rendered && index < m_Frames.GetCount())
    {
        // No pass drew into the acquired image: the clear pass fills it and leaves it ready to present.
        frame_image& frame = m_Frames[index];
        qzvk.vkWaitForFences(device, 1, &frame.fence, 1, ~0ull);
        qzvk.vkResetFences(device, 1, &frame.fence);
        RecordClear(frame);
        fallback = frame.commands;
        fallbackFence = frame.fence;
    }
    if (!SubmitDraws(draws, fallback, fallbackFence, true))
    {
        return 0;
    }
    m_LastFence = fallbackFence;
    int32_t result = acquireResult == VK_SUBOPTIMAL_KHR ? 1 : 0;
    {
        std::lock_guard lock(queue_mutex);
        VkPresentInfoKHR present = {};
        present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
        present.waitSemaphoreCount = 1;
        present.pWaitSemaphores = &render_finished_semaphore;
        present.swapchainCount = 1;
        present.pSwapchains = &swapchain;
        present.pImageIndices = &index;
        qzplatform_window::ShowIfHidden();
        const VkResult presented = qzvk.vkQueuePresentKHR(present_queue, &present);
        // One frame at a time until frame submission keeps several in flight.
        qzvk.vkQueueWaitIdle(present_queue);
        qzvk.vkQueueWaitIdle(graphics_queue);
        if (presented == VK_ERROR_OUT_OF_DATE_KHR || presented == VK_SUBOPTIMAL_KHR)
        {
            result = 1;
        }
        else if (presented != VK_SUCCESS)
        {
            qzrenderer_vulkan_CheckResult(presented, 905);
        }
    }
    // The window may have changed size without telling the renderer.
    int32_t width = 0;
    int32_t height = 0;
    if (qzplatform_vulkan::GetDrawableSize(width, height) &&
        (uint32_t(width) != swapchain_extent.width || uint32_t(height) != swapchain_extent.height))
    {
        SetWindowSize(width, height);
        result = 1;
    }
    if (result != 0)
    {
        RecreateSwapChain();
    }
    ++frame_counter;
    AdvanceFrameIndex();
    return result;
}

bool qzrenderer_vulkan::SubmitDraws(const qzlist<qzrenderer_vulkan_pendingdraw>& draws, VkCommandBuffer last,
                                    VkFence lastFence, bool toImage)
{
    const uint64_t count = draws.GetCount() + (last != nullptr ? 1 : 0);
    const VkFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    std::lock_guard lock(queue_mutex);
    for (uint64_t i = 0; i < count; ++i)
    {
        const bool ownBuffer = i < draws.GetCount();
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        // The first submission waits for the image, the last tells the presentation it is done.
        if (toImage && i == 0)
        {
            submit.waitSemaphoreCount = 1;
            submit.pWaitSemaphores = &image_available_semaphore;
            submit.pWaitDstStageMask = &waitStage;
        }
        if (toImage && i + 1 == count)
        {
            submit.signalSemaphoreCount = 1;
            submit.pSignalSemaphores = &render_finished_semaphore;
        }
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = ownBuffer ? &draws[i].entry->command_buffer : &last;
        const VkFence fence = ownBuffer ? draws[i].entry->fence : lastFence;
        const VkResult submitted = qzvk.vkQueueSubmit(graphics_queue, 1, &submit, fence);
        if (submitted != VK_SUCCESS)
        {
            qzrenderer_vulkan_CheckResult(submitted, 904);
            qzrenderer_vulkan_CrashReport(qzstring::ConstructFromChars(64, "vkQueueSubmit failed"));
            return false;
        }
        if (ownBuffer)
        {
            draws[i].entry->fence_pending = true;
        }
    }
    return true;
}

int32_t qzrenderer_vulkan::PresentClearFrame()
{
    // The window may have changed size without telling the renderer.
    int32_t width = 0;
    int32_t height = 0;
    if (qzplatform_vulkan::GetDrawableSize(width, height) &&
        (swapchain == nullptr || uint32_t(width) != swapchain_extent.width ||
         uint32_t(height) != swapchain_extent.height))
    {
        SetWindowSize(width, height);
        RecreateSwapChain();
    }
    if (swapchain == nullptr || m_Frames.IsEmpty())
    {
        return 0; // no size yet: nothing to present
    }
    if (m_LastFence != nullptr)
    {
        // One frame at a time: the single acquisition semaphore is free again once the last submission ran.
        qzvk.vkWaitForFences(device, 1, &m_LastFence, 1, ~0ull);
    }
    uint32_t index = 0;
    VkResult acquired =
        qzvk.vkAcquireNextImageKHR(device, swapchain, ~0ull, image_available_semaphore, nullptr, &index);
    if (acquired == VK_ERROR_OUT_OF_DATE_KHR)
    {
        RecreateSwapChain();
        return 0;
    }
    if (acquired != VK_SUCCESS && acquired != VK_SUBOPTIMAL_KHR)
    {
        qzrenderer_vulkan_CheckResult(acquired, 903);
        return 0;
    }
    swapchain_image_index = index;
    frame_image& frame = m_Frames[index];
    qzvk.vkWaitForFences(device, 1, &frame.fence, 1, ~0ull);
    qzvk.vkResetFences(device, 1, &frame.fence);
    RecordClear(frame);
    const VkFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo submit = {};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &image_available_semaphore;
    submit.pWaitDstStageMask = &waitStage;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &frame.commands;
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &render_finished_semaphore;
    {
        std::lock_guard lock(queue_mutex);
        const VkResult submitted = qzvk.vkQueueSubmit(graphics_queue, 1, &submit, frame.fence);
        if (submitted != VK_SUCCESS)
        {
            qzrenderer_vulkan_CheckResult(submitted, 904);
            qzrenderer_vulkan_CrashReport(qzstring::ConstructFromChars(64, "vkQueueSubmit failed"));
            return 0;
        }
        m_LastFence = frame.fence;
        VkPresentInfoKHR present = {};
        present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
        present.waitSemaphoreCount = 1;
        present.pWaitSemaphores = &render_finished_semaphore;
        present.swapchainCount = 1;
        present.pSwapchains = &swapchain;
        present.pImageIndices = &index;
        qzplatform_window::ShowIfHidden();
        const VkResult presented = qzvk.vkQueuePresentKHR(present_queue, &present);
        // The presentation's wait on the finished semaphore ends before that semaphore is signalled again.
        qzvk.vkQueueWaitIdle(present_queue);
        if (presented == VK_ERROR_OUT_OF_DATE_KHR || presented == VK_SUBOPTIMAL_KHR)
        {
            RecreateSwapChain();
        }
        else if (presented != VK_SUCCESS)
        {
            qzrenderer_vulkan_CheckResult(presented, 905);
        }
    }
    ++frame_counter;
    AdvanceFrameIndex();
    return 0;
}
