/*
 * Manages the life of one reusable upload submission: creating its command buffer, fence and
 * semaphore, finding out when the GPU has finished, and handing back the staging buffers it read.
 * Poll asks without blocking and Wait blocks; on a signalled fence both reset it, release the
 * staging buffers and mark the commands inactive before clearing in_flight. That flag gates both
 * methods and the destructor, so it must be set for a submission before its completion can be
 * noticed here.
 */
#include "renderer/vulkan/qzrenderer_vulkan_sbch.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_commands.h"

namespace
{
constexpr uint64_t kSbchFenceTimeout = 100000000000ull; // ns: 100 s

// A holder named "main_sbch" gets a command buffer named "main_sbchcb".
qzstring_u8 SbchBufferName(const qzstring_u8& holderName)
{
    qzstring_u8 text = holderName;
    text.AppendChars(2, "cb");
    return text;
}
} // namespace

// Failures are logged and leave the handle null; construction still completes, so the handles are
// what tells a caller whether creation worked.
qzrenderer_vulkan_sbch::qzrenderer_vulkan_sbch(qzrenderer_vulkan* owner, qzrenderer_vulkan_threadcontext* context,
                                               const qzstring_u8& holderName)
    : renderer(owner)
    , name(holderName)
    , commands(owner, context != nullptr ? context->command_pool : nullptr, SbchBufferName(holderName))
{
    VkCommandBufferAllocateInfo allocate = {};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = commands.command_pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    // The null test comes first, so a missing context or pool never reaches the driver.
    if (allocate.commandPool == nullptr ||
        qzvk.vkAllocateCommandBuffers(owner->device, &allocate, &commands.command_buffer) != VK_SUCCESS)
    {
        commands.command_buffer = nullptr;
        qzrenderer_vulkan::ErrorText("(unable to create commandbuffer for '%s')\n", commands.name);
    }
    // No flags are set, so the fence starts unsignalled and cannot look finished before its first
    // submission.
    VkFenceCreateInfo fenceInfo = {};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    const VkResult fenceResult = qzvk.vkCreateFence(owner->device, &fenceInfo, nullptr, &fence);
    if (fenceResult == VK_ERROR_OUT_OF_DEVICE_MEMORY)
    {
        fence = nullptr;
        qzrenderer_vulkan::ErrorText("(unable to create fence for '%s'. no memory)\n", name);
    }
    else if (fenceResult != VK_SUCCESS)
    {
        fence = nullptr;
        qzsysdebug::Debug(true, "qzrenderer_vulkan", "(unable to create fence for '%s'. result=%u)\n", name,
                          uint32_t(fenceResult));
    }
    VkSemaphoreCreateInfo semaphoreInfo = {};
    semaphoreInfo.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    if (qzvk.vkCreateSemaphore(owner->device, &semaphoreInfo, nullptr, &semaphore) != VK_SUCCESS)
    {
        semaphore = nullptr;
        qzrenderer_vulkan::ErrorText("(unable to create semaphore for '%s')\n", name);
    }
}

qzrenderer_vulkan_sbch::~qzrenderer_vulkan_sbch()
{
    // Vulkan does not allow a fence or semaphore to be destroyed while a pending submission uses
    // it, so the wait comes first.
    if (in_flight.load())
    {
        Wait();
    }
    if (fence != nullptr)
    {
        qzvk.vkDestroyFence(renderer->device, fence, nullptr);
    }
    if (semaphore != nullptr)
    {
        qzvk.vkDestroySemaphore(renderer->device, semaphore, nullptr);
    }
    // The kept staging buffers belong to their pools; only the list goes.
    staging.FreeAll();
}

// Called only once the fence has signalled, because clearing in_use earlier would offer memory for
// reuse that the GPU may still be reading.
void qzrenderer_vulkan_sbch::ReleaseStaging()
{
    for (qzrenderer_vulkan_stagingbuffer* buffer : staging)
    {
        buffer->in_use.store(0);
    }
    staging.Clear();
}

bool qzrenderer_vulkan_sbch::Poll()
{
    if (commands.recording)
    {
        qzrenderer_vulkan::ErrorText("(sbch '%s' -> command buffer still recording. coding issue)\n", name);
        return false;
    }
    if (!in_flight.load())
    {
        return false;
    }
    // A device error counts as not finished, just like VK_NOT_READY.
    if (qzvk_Call<PFN_vkGetFenceStatus>(qzvk.vkGetFenceStatus)(renderer->device, fence) != VK_SUCCESS)
    {
        return false;
    }
    // Vulkan requires an unsignalled fence at submission, so it is reset before the holder becomes
    // free.
    qzvk.vkResetFences(renderer->device, 1, &fence);
    ReleaseStaging();
    commands.active.store(false);
    // Cleared last: whoever sees false must find the staging list and the active flag already
    // settled.
    in_flight.store(false);
    return true;
}

void qzrenderer_vulkan_sbch::Wait()
{
    // Staging buffers without a submission mean that no fence will ever release them; this is
    // logged and the list is left as it is.
    if (!in_flight.load())
    {
        if (!staging.IsEmpty())
        {
            qzrenderer_vulkan::ErrorText("(sbch '%s' -> is in invalid state)\n", name);
        }
        return;
    }
    // A timeout takes the failure branch as well.
    if (qzvk.vkWaitForFences(renderer->device, 1, &fence, 1, kSbchFenceTimeout) != VK_SUCCESS)
    {
        qzrenderer_vulkan::ErrorText("(unable to wait for fence for '%s')\n", name);
    }
    else
    {
        qzvk.vkResetFences(renderer->device, 1, &fence);
        ReleaseStaging();
        // Its work is done: without this the destructor's completion check would report a finished buffer.
        commands.active.store(false);
    }
    in_flight.store(false);
}
