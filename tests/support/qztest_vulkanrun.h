#pragma once
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_image.h"
#include "renderer/vulkan/qzrenderer_vulkan_sbch.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Records into a one-off command buffer of the context (the main context without one), submits it under the queue
// mutex and waits for its fence.
inline void qztest_RunCommands(qzrenderer_vulkan& renderer, const std::function<void(VkCommandBuffer)>& record,
                               qzrenderer_vulkan_threadcontext* context = nullptr, const char* name = "cb_test_run")
{
    qzrenderer_vulkan_framecb cb(&renderer, context != nullptr ? context : renderer.main_context,
                                 qzstring_u8::ConstructFromCString(name));
    const VkCommandBuffer commands = cb.Begin();
    ASSERT_NE(commands, nullptr);
    record(commands);
    ASSERT_TRUE(cb.End());
    VkSubmitInfo submit = {};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cb.command_buffer;
    {
        std::lock_guard lock(renderer.queue_mutex);
        ASSERT_EQ(qzvk.vkQueueSubmit(renderer.graphics_queue, 1, &submit, cb.fence), VK_SUCCESS);
    }
    cb.fence_pending = true;
    EXPECT_TRUE(cb.WaitForFence());
}

// The barrier that makes transfer writes visible to the host, recorded after a copy into a read-back buffer.
inline void qztest_TransferToHostBarrier(VkCommandBuffer commands)
{
    const VkMemoryBarrier toHost = {qzvk_kTypeMemoryBarrier, nullptr, VK_ACCESS_TRANSFER_WRITE_BIT,
                                    VK_ACCESS_HOST_READ_BIT};
    qzvk_Call<PFN_vkCmdPipelineBarrier>(qzvk.vkCmdPipelineBarrier)(
        commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &toHost, 0, nullptr, 0, nullptr);
}

// Records the move of a side x side colour image, after its colour writes, from the layout its drawing left it in to a
// copy source, and its copy into the read-back buffer; returns that barrier, for a caller that moves the image back.
inline VkImageMemoryBarrier qztest_CopyDrawnImage(VkCommandBuffer commands, VkImage image, VkImageLayout drawnLayout,
                                                  uint32_t side, VkBuffer readback)
{
    using copyimagetobuffer =
        void (*)(VkCommandBuffer, VkImage, VkImageLayout, VkBuffer, uint32_t, const VkBufferImageCopy*);
    // The drawing left colour writes behind whatever layout it ended in.
    VkImageMemoryBarrier toCopy = qzrenderer_vulkan_LayoutBarrier(image, drawnLayout, qzvk_kLayoutTransferSrcOptimal,
                                                                  {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1});
    toCopy.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    qzrenderer_vulkan_RecordImageBarrier(commands, nullptr, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                         VK_PIPELINE_STAGE_TRANSFER_BIT, toCopy);
    VkBufferImageCopy region = {};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {side, side, 1};
    qzvk_Call<copyimagetobuffer>(qzvk.vkCmdCopyImageToBuffer)(commands, image, qzvk_kLayoutTransferSrcOptimal, readback,
                                                              1, &region);
    return toCopy;
}

// The bytes copy writes into a host-visible buffer of size bytes, recorded on a one-off command buffer of the
// context and waited for.
inline std::vector<uint8_t> qztest_ReadBack(qzrenderer_vulkan& renderer, qzrenderer_vulkan_threadcontext* context,
                                            uint32_t size, const std::function<void(VkCommandBuffer, VkBuffer)>& copy)
{
    qzrenderer_vulkan_buffer readback;
    EXPECT_TRUE(renderer.CreateBuffer(readback, size, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                      qzstring_u8::ConstructFromCString("test_readback")));
    qztest_RunCommands(
        renderer,
        [&](VkCommandBuffer commands)
        {
            copy(commands, readback.buffer);
            qztest_TransferToHostBarrier(commands);
        },
        context, "cb_test_readback");
    std::vector<uint8_t> result;
    if (readback.memory.mapped != nullptr)
    {
        const auto* mapped = static_cast<const uint8_t*>(readback.memory.mapped);
        result.assign(mapped, mapped + size);
    }
    readback.Release();
    return result;
}

// A device buffer's first size bytes read back.
inline std::vector<uint8_t> qztest_ReadBuffer(qzrenderer_vulkan& renderer, qzrenderer_vulkan_threadcontext* context,
                                              VkBuffer buffer, uint32_t size)
{
    return qztest_ReadBack(renderer, context, size,
                           [&](VkCommandBuffer commands, VkBuffer readback)
                           {
                               const VkBufferCopy region = {0, 0, size};
                               qzvk.vkCmdCopyBuffer(commands, buffer, readback, 1, &region);
                           });
}

// The regions of a sampled image (its levels and layers in range) read back into size bytes; the image is left
// ready for sampling again.
inline std::vector<uint8_t> qztest_ReadSampledImage(qzrenderer_vulkan& renderer,
                                                    qzrenderer_vulkan_threadcontext* context, VkImage image,
                                                    const VkImageSubresourceRange& range,
                                                    const std::vector<VkBufferImageCopy>& regions, uint32_t size)
{
    using copyimagetobuffer =
        void (*)(VkCommandBuffer, VkImage, VkImageLayout, VkBuffer, uint32_t, const VkBufferImageCopy*);
    return qztest_ReadBack(
        renderer, context, size,
        [&](VkCommandBuffer commands, VkBuffer readback)
        {
            qzrenderer_vulkan_SetImageLayout(commands, nullptr, image, qzvk_kLayoutShaderReadOnlyOptimal,
                                             qzvk_kLayoutTransferSrcOptimal, range,
                                             VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
            qzvk_Call<copyimagetobuffer>(qzvk.vkCmdCopyImageToBuffer)(
                commands, image, qzvk_kLayoutTransferSrcOptimal, readback, uint32_t(regions.size()), regions.data());
            qzrenderer_vulkan_SetImageLayout(commands, nullptr, image, qzvk_kLayoutTransferSrcOptimal,
                                             qzvk_kLayoutShaderReadOnlyOptimal, range, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                             VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
        });
}

// What the frame submission does before the frame's draws: every queued staging holder submitted under the queue
// mutex, then waited for.
inline void qztest_SubmitQueuedHolders(qzrenderer_vulkan& renderer)
{
    std::lock_guard submitLock(renderer.staging_submit_mutex);
    for (const qzrenderer_vulkan_stagingsubmit& entry : renderer.staging_submits)
    {
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &entry.holder->commands.command_buffer;
        std::lock_guard queueLock(renderer.queue_mutex);
        EXPECT_EQ(qzvk.vkQueueSubmit(renderer.graphics_queue, 1, &submit, entry.holder->fence), VK_SUCCESS);
        entry.holder->in_flight.store(true);
    }
    renderer.staging_submits.Clear();
    std::lock_guard queueLock(renderer.queue_mutex);
    qzvk.vkQueueWaitIdle(renderer.graphics_queue);
}
