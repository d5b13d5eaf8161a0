/*
 * Runs the cycle of one reusable command buffer and its fence. Begin and End bracket the
 * recording, the submission that takes the fence marks it pending from outside, and WaitForFence
 * must then run before another Begin is accepted. The flags recording and fence_pending hold the
 * whole state; a call made in the wrong state gets an error line and a null or false result
 * without reaching Vulkan.
 */
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"

#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"

namespace
{
constexpr uint64_t kFrameCbFenceTimeout = 100000000000ull; // ns: 100 s
} // namespace

qzrenderer_vulkan_framecb::qzrenderer_vulkan_framecb(qzrenderer_vulkan* owner, qzrenderer_vulkan_threadcontext* context,
                                                     const qzstring_u8& bufferName)
    : renderer(owner)
    , thread_context(context)
    , name(bufferName)
{
    VkCommandBufferAllocateInfo allocate = {};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    // A null context is tolerated and reads as a null pool. owner must not be null, since its
    // device is read for the fence in every case.
    allocate.commandPool = context != nullptr ? context->command_pool : nullptr;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    // Without a pool there is nothing to allocate from; the buffer stays null as after a failed allocation.
    if (allocate.commandPool == nullptr ||
        qzvk.vkAllocateCommandBuffers(owner->device, &allocate, &command_buffer) != VK_SUCCESS)
    {
        command_buffer = nullptr;
        qzrenderer_vulkan::ErrorText("(unable to create commandbuffer for '%s')\n", name);
    }
    VkFenceCreateInfo fenceInfo = {};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    if (qzvk.vkCreateFence(owner->device, &fenceInfo, nullptr, &fence) != VK_SUCCESS)
    {
        fence = nullptr;
        qzrenderer_vulkan::ErrorText("(unable to create fence for '%s')\n", name);
    }
}

qzrenderer_vulkan_framecb::~qzrenderer_vulkan_framecb()
{
    if (renderer == nullptr)
    {
        return;
    }
    // Vulkan forbids freeing a command buffer or destroying a fence that a pending submission
    // still uses, so the wait comes before both.
    WaitForFence();
    // The two creation steps fail independently, so each handle is tested on its own. A non-null
    // command buffer also proves thread_context non-null, because the allocation needed its pool.
    if (command_buffer != nullptr)
    {
        qzvk.vkFreeCommandBuffers(renderer->device, thread_context->command_pool, 1, &command_buffer);
    }
    if (fence != nullptr)
    {
        qzvk.vkDestroyFence(renderer->device, fence, nullptr);
    }
}

VkCommandBuffer qzrenderer_vulkan_framecb::Begin()
{
    if (recording)
    {
        qzrenderer_vulkan::ErrorText("(commandbuffer already recording for '%s')\n", name);
        return nullptr;
    }
    // While the fence is pending the GPU may still be executing the earlier commands, and Vulkan
    // does not allow such a buffer to be begun again.
    if (fence_pending)
    {
        qzrenderer_vulkan::ErrorText("(fence for commandbuffer still active for '%s')\n", name);
        return nullptr;
    }
    VkCommandBufferBeginInfo begin = {};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    if (command_buffer == nullptr || qzvk.vkBeginCommandBuffer(command_buffer, &begin) != VK_SUCCESS)
    {
        qzrenderer_vulkan::ErrorText("(unable to begin commandbuffer for '%s')\n", name);
        return nullptr;
    }
    recording = true;
    return command_buffer;
}

bool qzrenderer_vulkan_framecb::End()
{
    if (!recording)
    {
        qzrenderer_vulkan::ErrorText("(commandbuffer '%s' not recording)\n", name);
        return false;
    }
    // Cleared before the call, so a failed end cannot leave Begin refusing this buffer for good.
    recording = false;
    if (qzvk.vkEndCommandBuffer(command_buffer) != VK_SUCCESS)
    {
        qzrenderer_vulkan::ErrorText("(unable to end commandbuffer '%s')\n", name);
        return false;
    }
    return true;
}

bool qzrenderer_vulkan_framecb::WaitForFence()
{
    if (!fence_pending)
    {
        return true;
    }
    // Cleared before the wait, so a failure is reported once and the next call returns true at
    // once.
    fence_pending = false;
    if (qzvk.vkWaitForFences(renderer->device, 1, &fence, 1, kFrameCbFenceTimeout) != VK_SUCCESS)
    {
        qzrenderer_vulkan::ErrorText("(unable to wait for fence for '%s')\n", name);
        return false;
    }
    // A completed wait leaves the fence signalled. Vulkan requires an unsignalled fence at
    // submission, so it is reset here, ready for the next one.
    qzvk.vkResetFences(renderer->device, 1, &fence);
    return true;
}
