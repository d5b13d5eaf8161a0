/*
 * Builds and tears down the ring of frame command buffers behind a draw context, and records image
 * barriers. The ring position selects both the command buffer that Record issues into and the
 * matching staging list, so the two lists stay the same length. Teardown first waits for the
 * graphics queue, then removes the context from the renderer's shared lists under their mutexes,
 * and frees the ring last.
 */
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"

#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"

#include <memory>
#include <mutex>

qzrenderer_vulkan_drawcontext::qzrenderer_vulkan_drawcontext(qzrenderer_vulkan& owner,
                                                             qzrenderer_vulkan_threadcontext* context,
                                                             const qzstring_u8& recordName)
    : qzrenderer_state(recordName)
    , thread_context(context)
    , renderer(&owner)
{
    CreateRing();
}

qzrenderer_vulkan_drawcontext::~qzrenderer_vulkan_drawcontext()
{
    // Command buffers of the ring may still be running on the GPU and must not be freed before the
    // queue is idle.
    if (renderer->graphics_queue != nullptr && qzvk.vkQueueWaitIdle != nullptr)
    {
        std::lock_guard lock(renderer->queue_mutex);
        qzvk.vkQueueWaitIdle(renderer->graphics_queue);
    }
    {
        // Ended work of this context that the swap has not submitted yet goes with it.
        std::lock_guard lock(renderer->pending_draw_mutex);
        // Walks backwards, so removing an entry does not shift those still to be visited.
        for (uint64_t i = renderer->pending_draws.GetCount(); i > 0; --i)
        {
            for (const std::unique_ptr<qzrenderer_vulkan_framecb>& entry : ring)
            {
                // The count is tested again because the inner loop goes on after a removal: taking
                // the last of three entries leaves i at 3 with a count of 2.
                if (i <= renderer->pending_draws.GetCount() && renderer->pending_draws[i - 1].entry == entry.get())
                {
                    renderer->pending_draws.RemoveAt(i - 1);
                }
            }
        }
    }
    if (renderer->presenting_context == this)
    {
        renderer->presenting_context = nullptr;
    }
    if (ring_position < frame_staging.GetCount())
    {
        // The lists hold borrowed pointers; clearing in_use releases a buffer without destroying
        // it.
        for (qzrenderer_vulkan_stagingbuffer* buffer : frame_staging[ring_position])
        {
            buffer->in_use.store(0);
        }
        frame_staging[ring_position].Clear();
    }
    frame_staging.FreeAll();
    ring.FreeAll();
}

bool qzrenderer_vulkan_drawcontext::CreateRing()
{
    // Three swap-chain images give four entries.
    const uint64_t count = uint64_t(renderer->swapchain_image_count) + 1;
    ring.Reserve(count);
    frame_staging.Reserve(count);
    const qzstring_u8 entryName = qzstring_u8::ConstructFromCString("cb");
    for (uint64_t i = 0; i < count; ++i)
    {
        ring.PushBack(std::make_unique<qzrenderer_vulkan_framecb>(renderer, thread_context, entryName));
        frame_staging.PushBack(qzlist<qzrenderer_vulkan_stagingbuffer*>());
        frame_staging.Back().Reserve(kStagingListRoom);
    }
    return true;
}

VkCommandBuffer qzrenderer_vulkan_drawcontext::GetCurrentCommandBuffer() const
{
    return ring_position < ring.GetCount() ? ring[ring_position]->command_buffer : nullptr;
}

void qzrenderer_vulkan_drawcontext::RecordImageBarrier(VkFlags sourceStages, VkFlags destinationStages,
                                                       const VkImageMemoryBarrier* barrier)
{
    Record(
        [&](qzrenderer_vulkan_commandlist& list)
        {
            qzrenderer_vulkan_commandlist::pipelinebarrier_record* record = list.AddPipelineBarrier();
            record->source_stages = sourceStages;
            record->destination_stages = destinationStages;
            // Without an image barrier the record keeps just its stages, matching the barrier
            // count of 0 in the direct call.
            if (barrier != nullptr)
            {
                record->image_barrier_count = 1;
                record->image_barrier = *barrier;
            }
        },
        [&](VkCommandBuffer commands)
        {
            qzvk_Call<PFN_vkCmdPipelineBarrier>(qzvk.vkCmdPipelineBarrier)(commands, sourceStages, destinationStages, 0,
                                                                           0, nullptr, 0, nullptr,
                                                                           barrier != nullptr ? 1 : 0, barrier);
        });
}
