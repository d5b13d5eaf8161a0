/*
 * Ends a frame: gathers the recorded command buffers, submits them, presents the image and does
 * the per-frame housekeeping. Submit builds one batch from attachment clears, sorted pending draws
 * and an optional fallback clear, and makes it wait on the staging work it submits just before.
 * gl_SwapBuffer calls it to present, waits for the queues to go idle, and only then checks the
 * rings, destroys retired textures and buffers and moves the frame counter on.
 * gl_CommandBuffersSubmit sends pending work without presenting. The shared lists have their own
 * mutexes, and queue calls are made under queue_mutex.
 */
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "platform/qzplatform_vulkan.h"
#include "platform/qzplatform_window.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_allocator.h"
#include "renderer/vulkan/qzrenderer_vulkan_framebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_result.h"
#include "renderer/vulkan/qzrenderer_vulkan_sbch.h"
#include "renderer/vulkan/qzrenderer_vulkan_streambuffers.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"

#include <mutex>

namespace
{
constexpr qzstring_view kSubmitLogModule = "qzrenderer_vulkan";
// Frames a released texture or buffer waits in its list before ReleaseDueObjects destroys it.
constexpr uint64_t kSubmitReleaseFrames = 5;

// Called before a PushBack to make room for one more element. The + 8 lets an empty list grow at
// all, since doubling 0 gives 0; from there the requests go 8, 24, 56.
template <typename T> void SubmitGrow(qzlist<T>& list)
{
    if (list.GetCount() == list.GetCapacity())
    {
        list.Reserve(list.GetCapacity() * 2 + 8);
    }
}

// True once the counter has moved 5 or more frames from the stamp, either way.
bool SubmitReleaseDue(uint64_t stamp, uint64_t counter)
{
    // Subtracting the smaller from the larger keeps the unsigned difference from wrapping. A stamp
    // of 10 is not due at counter 14 (4 frames) and is due at 15.
    return (stamp > counter ? stamp - counter : counter - stamp) >= kSubmitReleaseFrames;
}

// A uniform ring's frame check: the line when this frame used more than its share, then the count starts again.
void SubmitCheckRing(const qzstring_u8& contextName, qzrenderer_vulkan_uniformring& ring, uint32_t images,
                     const qzstring_view& format)
{
    // Each frame's share is the ring divided by the image count; a count of 0, without a swap
    // chain, leaves the whole ring to one frame.
    const uint32_t reserve = ring.size / (images != 0 ? images : 1);
    if (ring.used_this_frame > reserve)
    {
        qzsysdebug::Debug(true, kSubmitLogModule, format, contextName, ring.used_this_frame, reserve,
                          ring.write_position);
    }
    ring.used_this_frame = 0;
}
} // namespace

// Command buffers run in the order they are pushed: clears, then draws, then the fallback. Returns
// false when a queue submission fails, and true when there was nothing to submit. With present
// set, the batch also waits for the acquired image and signals render_finished_semaphore, which
// the present waits on.
bool qzrenderer_vulkan::Submit(bool present, VkCommandBuffer fallback)
{
    m_SubmitBuffers.Clear();
    qzrenderer_vulkan_framecb* presentingEntry = nullptr;
    {
        // Held while the clears are recorded, so no other thread holding this mutex can change the
        // list during the loop.
        std::lock_guard lock(attachment_clear_mutex);
        if (!attachment_clears.IsEmpty() && !attach_clear_buffers.IsEmpty())
        {
            qzrenderer_vulkan_framecb& clears = *attach_clear_buffers[attach_clear_index];
            const VkCommandBuffer commands = clears.Begin();
            if (commands != nullptr)
            {
                const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                for (const qzrenderer_vulkan_attachmentclear& entry : attachment_clears)
                {
                    // Each layer's pass clears it by its load operation and ends at once.
                    for (int32_t layer = 0; entry.framebuffer != nullptr && layer < entry.layers &&
                                            uint64_t(layer) < entry.framebuffer->entries.GetCount();
                         ++layer)
                    {
                        entry.framebuffer->BeginRenderPass(nullptr, commands, uint32_t(layer), black);
                        qzvk.vkCmdEndRenderPass(commands);
                    }
                    // The passes leave level 0 readable; the levels below it are made from it.
                    if (entry.mipmapped && entry.texture != nullptr)
                    {
                        entry.texture->GenerateMipmaps(commands, nullptr);
                    }
                }
                // Only a command buffer that ended successfully joins the batch. The index moves
                // on either way, so the next call that records clears takes the next buffer, going
                // back to 0 after the last.
                if (clears.End())
                {
                    SubmitGrow(m_SubmitBuffers);
                    m_SubmitBuffers.PushBack(clears.command_buffer);
                }
                attach_clear_index = (attach_clear_index + 1) % attach_clear_buffers.GetCount();
            }
            attachment_clears.Clear();
        }
    }
    {
        std::lock_guard lock(pending_draw_mutex);
        // Largest order first; an insertion sort keeps equal orders in the order they ended and needs no room.
        for (uint64_t i = 1; i < pending_draws.GetCount(); ++i)
        {
            // The strict < stops at an equal order, which is what keeps ties in place: orders 1,
            // 3, 2 become 3, 2, 1, and two draws of order 3 never swap.
            for (uint64_t j = i; j > 0 && pending_draws[j - 1].order < pending_draws[j].order; --j)
            {
                std::swap(pending_draws[j - 1], pending_draws[j]);
            }
        }
        for (const qzrenderer_vulkan_pendingdraw& draw : pending_draws)
        {
            SubmitGrow(m_SubmitBuffers);
            m_SubmitBuffers.PushBack(draw.entry->command_buffer);
            if (draw.presenting)
            {
                // Remembered for its fence, which the batch's submission signals further down. The
                // pointer stays usable after the list is cleared because it refers to the entry,
                // not to the list element.
                presentingEntry = draw.entry;
            }
        }
        pending_draws.Clear();
    }
    if (main_context != nullptr)
    {
        // An open staging command buffer is ended before staging_submits is read below, since a
        // command buffer must have finished recording before it can be submitted.
        if (main_context->current_holder != nullptr)
        {
            main_context->EndStagingCommandBuffer();
        }
        main_context->PollStaging();
    }
    if (present && fallback != nullptr)
    {
        // The image was acquired but no pass drew into it: the clear pass fills it and leaves it presentable.
        SubmitGrow(m_SubmitBuffers);
        m_SubmitBuffers.PushBack(fallback);
    }
    // Staging work alone is not sent: its entries stay queued until a later call has a batch to
    // wait on their semaphores.
    if (m_SubmitBuffers.IsEmpty())
    {
        return true;
    }
    m_SubmitWaits.Clear();
    m_SubmitStages.Clear();
    {
        // Held until the batch has been submitted and the list cleared, so an entry added by
        // another thread under this mutex cannot be cleared without being submitted. queue_mutex
        // is taken inside it; code that needs both must keep this order to avoid a deadlock.
        std::lock_guard submitLock(staging_submit_mutex);
        for (const qzrenderer_vulkan_stagingsubmit& entry : staging_submits)
        {
            SubmitGrow(m_SubmitWaits);
            SubmitGrow(m_SubmitStages);
            // Waits and stages are parallel arrays, as Vulkan pairs them by index, so they must be
            // pushed together. Two staging entries and a present give three pairs.
            m_SubmitWaits.PushBack(entry.holder->semaphore);
            m_SubmitStages.PushBack(entry.wait_stage);
            VkSubmitInfo submit = {};
            submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
            submit.commandBufferCount = 1;
            submit.pCommandBuffers = &entry.holder->commands.command_buffer;
            submit.signalSemaphoreCount = 1;
            submit.pSignalSemaphores = &entry.holder->semaphore;
            VkResult submitted = VK_SUCCESS;
            {
                // The queue lock covers just the call, so other threads can use the queue between
                // two staging submissions.
                std::lock_guard queueLock(queue_mutex);
                submitted = qzvk.vkQueueSubmit(graphics_queue, 1, &submit, entry.holder->fence);
            }
            if (submitted != VK_SUCCESS)
            {
                qzrenderer_vulkan_CheckResult(submitted, 906);
                qzrenderer_vulkan_CrashReport(
                    qzstring::ConstructFromChars(64, "failed to submit staging commandbuffers"));
                return false;
            }
            // Only now: the owner's thread polls in-flight holders' fences, which the submission itself uses.
            entry.holder->in_flight.store(true);
        }
        if (present)
        {
            SubmitGrow(m_SubmitWaits);
            SubmitGrow(m_SubmitStages);
            // Waiting at the colour output stage lets earlier stages, such as vertex work, run
            // before the acquired image is ready; only writes to it are held back.
            m_SubmitWaits.PushBack(image_available_semaphore);
            m_SubmitStages.PushBack(VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
        }
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.waitSemaphoreCount = uint32_t(m_SubmitWaits.GetCount());
        submit.pWaitSemaphores = m_SubmitWaits.IsEmpty() ? nullptr : m_SubmitWaits.data;
        submit.pWaitDstStageMask = m_SubmitStages.IsEmpty() ? nullptr : m_SubmitStages.data;
        submit.commandBufferCount = uint32_t(m_SubmitBuffers.GetCount());
        submit.pCommandBuffers = m_SubmitBuffers.data;
        if (present)
        {
            submit.signalSemaphoreCount = 1;
            submit.pSignalSemaphores = &render_finished_semaphore;
        }
        // The fence belongs to the entry that draws to the presented image, so a batch without a
        // present or without such an entry carries none.
        const VkFence fence = present && presentingEntry != nullptr ? presentingEntry->fence : nullptr;
        VkResult submitted = VK_SUCCESS;
        {
            std::lock_guard queueLock(queue_mutex);
            submitted = qzvk.vkQueueSubmit(graphics_queue, 1, &submit, fence);
        }
        if (submitted != VK_SUCCESS)
        {
            qzrenderer_vulkan_CheckResult(submitted, 904);
            qzrenderer_vulkan_CrashReport(qzstring::ConstructFromChars(64, "failed to submit draw commandbuffers"));
            return false;
        }
        staging_submits.Clear();
        if (fence != nullptr)
        {
            // Set only after a successful submission: a wait on a fence that no submission will
            // signal would not end.
            presentingEntry->fence_pending = true;
        }
    }
    return true;
}

// Sends what is pending in the middle of a frame. No image semaphore takes part, so the acquired
// image stays available for gl_SwapBuffer.
void qzrenderer_vulkan::gl_CommandBuffersSubmit()
{
    if (device != nullptr)
    {
        Submit(false);
    }
}

// Returns 1 when the caller should make the swap chain again and 0 otherwise, including when there
// is no device.
int32_t qzrenderer_vulkan::gl_SwapBuffer()
{
    if (device == nullptr)
    {
        return 0;
    }
    // The frame presents only an image its presenting context acquired; without one its work is still submitted.
    const bool acquired = frame_image_acquired;
    const bool presentable = acquired && frame_image_presentable && swapchain != nullptr;
    const bool rendered = frame_image_rendered;
    const VkResult acquireResult = frame_acquire_result;
    // The acquisition state is copied to locals and reset before any work, so the next frame
    // starts clean whichever way this one ends.
    frame_image_acquired = false;
    frame_image_presentable = false;
    frame_image_rendered = false;
    frame_acquire_result = VK_SUCCESS;
    presenting_context = nullptr;
    const uint32_t index = swapchain_image_index;
    // The fallback is recorded only for an image that can be presented and that nothing drew into.
    // It has to exist before Submit, which adds it as the last command buffer of the batch.
    const VkCommandBuffer fallback = presentable && !rendered ? RecordFallbackClear(index) : nullptr;
    // An acquisition that failed or came back suboptimal asks for a new swap chain as well.
    bool resize = (acquired && !presentable && swapchain != nullptr) || acquireResult == VK_SUBOPTIMAL_KHR;
    const bool submitted = Submit(presentable, fallback);
    // Presenting after a failed submission would wait on a semaphore that nothing signals, so both
    // conditions are needed.
    if (presentable && submitted)
    {
        VkPresentInfoKHR info = {};
        info.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
        info.waitSemaphoreCount = 1;
        info.pWaitSemaphores = &render_finished_semaphore;
        info.swapchainCount = 1;
        info.pSwapchains = &swapchain;
        info.pImageIndices = &index;
        qzplatform_window::ShowIfHidden();
        VkResult presented = VK_SUCCESS;
        {
            // Other threads use the same queue under this mutex, and access to a queue must be serialised.
            std::lock_guard lock(queue_mutex);
            presented = qzvk.vkQueuePresentKHR(present_queue, &info);
        }
        // A suboptimal result means the image was still presented, but the swap chain no longer
        // matches the surface exactly, so it counts as a reason to resize too.
        resize = resize || presented == VK_ERROR_OUT_OF_DATE_KHR || presented == VK_SUBOPTIMAL_KHR;
    }
    // The caller's resize makes the swap chain again even when the window kept its size.
    m_SwapChainStale = m_SwapChainStale || resize;
    {
        // One frame in flight: the single image and finished semaphores are free again for the next frame, and
        // every ring entry of this frame may be recorded again.
        std::lock_guard lock(queue_mutex);
        qzvk.vkQueueWaitIdle(graphics_queue);
        // With a separate present queue, an idle graphics queue says nothing about the present, so
        // that queue is waited for as well.
        if (present_queue != graphics_queue && present_queue != nullptr)
        {
            qzvk.vkQueueWaitIdle(present_queue);
        }
    }
    if (debug_output != 0)
    {
        qzsysdebug::Debug(false, kSubmitLogModule, "gldebug -> gl_SwapBuffer\n\n");
    }
    // These steps rely on the idle wait above, as they destroy objects the GPU may have been
    // reading. The release check runs before the counter moves, so an object stamped in frame 10
    // goes at the end of frame 15.
    EndFrameChecks();
    ReleaseDueObjects();
    ++frame_counter;
    AdvanceFrameIndex();
    // The window may have changed size without an event the caller saw.
    int32_t width = 0;
    int32_t height = 0;
    // A width or height of 0, as for a minimised window, asks for no resize. A size change found
    // here is reported through the return value alone; m_SwapChainStale was settled above.
    if (swapchain != nullptr && qzplatform_vulkan::GetDrawableSize(width, height) && width > 0 && height > 0 &&
        (width != m_WindowWidth || height != m_WindowHeight))
    {
        resize = true;
    }
    return resize ? 1 : 0;
}

// Walks the thread contexts under the list's lock, so none can be added or removed under that lock
// meanwhile. The layout count is summed in a local and stored once at the end, which keeps a
// half-made total out of pipeline_layout_total.
void qzrenderer_vulkan::EndFrameChecks()
{
    uint64_t layouts = 0;
    std::lock_guard lock(context_list_mutex);
    for (qzrenderer_vulkan_threadcontext* context : thread_contexts)
    {
        context->PollStaging();
        if (context->stream_buffers != nullptr)
        {
            context->stream_buffers->CheckFrame();
        }
        SubmitCheckRing(context->name, context->custom_uniform_ring, swapchain_image_count,
                        "('%s' ub_custom buffer overflow:  tused=%u  reserved=%u  pos=%u)\n");
        SubmitCheckRing(context->name, context->common_uniform_ring, swapchain_image_count,
                        "('%s' ub_common buffer overflow:  tused=%u  reserved=%u  pos=%u)\n");
        layouts += context->pipeline_layout_count;
    }
    pipeline_layout_total = layouts;
}

// Destroys entries that have waited long enough, in no particular order. The texture lock is
// dropped before the buffer lock is taken, so the two are not held together here.
void qzrenderer_vulkan::ReleaseDueObjects()
{
    {
        // The record's destruction drops its sets from every context's cache itself.
        std::lock_guard lock(texture_release_mutex);
        for (uint64_t i = 0; i < texture_releases.GetCount();)
        {
            if (!SubmitReleaseDue(texture_releases[i]->frame, frame_counter))
            {
                ++i;
                continue;
            }
            // The due entry trades places with the last one and is popped, so nothing else moves.
            // The index stays, because the entry now at i is untested: with A and C due, A B C
            // becomes C B, then B.
            std::swap(texture_releases[i], texture_releases.Back());
            texture_releases.Back()->Destroy();
            texture_releases.PopBack();
        }
    }
    std::lock_guard lock(buffer_release_mutex);
    for (uint64_t i = 0; i < buffer_releases.GetCount();)
    {
        if (!SubmitReleaseDue(buffer_releases[i].frame, frame_counter))
        {
            ++i;
            continue;
        }
        // The last entry needs no exchange and must not be moved onto itself. Otherwise the two
        // buffers change places through a temporary in three moves: last out, due entry to the
        // back, old last into slot i.
        if (i + 1 != buffer_releases.GetCount())
        {
            qzrenderer_vulkan_bufferrelease last;
            last.renderer = buffer_releases.Back().renderer;
            last.frame = buffer_releases.Back().frame;
            last.buffer.MoveAssign(buffer_releases.Back().buffer);
            buffer_releases.Back().buffer.MoveAssign(buffer_releases[i].buffer);
            buffer_releases.Back().frame = buffer_releases[i].frame;
            buffer_releases[i].buffer.MoveAssign(last.buffer);
            buffer_releases[i].frame = last.frame;
            buffer_releases[i].renderer = last.renderer;
        }
        buffer_releases.Back().buffer.Release();
        buffer_releases.PopBack();
    }
}

// The allocator's mutex is held for the whole dump, so threads that allocate under it wait until
// the statistics are written.
void qzrenderer_vulkan::gl_MemoryStatisticsLog()
{
    if (allocator != nullptr)
    {
        std::lock_guard lock(allocator->GetMutex());
        allocator->DumpStatistics();
    }
}

// Logs only while debug_output is on; a null text is logged as an empty string.
void qzrenderer_vulkan::gl_DebugMarkerBegin(const char* text)
{
    if (debug_output != 0)
    {
        qzsysdebug::Debug(false, kSubmitLogModule, "gldebug -> '%s'\n", text != nullptr ? text : "");
    }
}

void qzrenderer_vulkan::gl_DebugMarkerEnd(const char* text)
{
    if (debug_output != 0)
    {
        qzsysdebug::Debug(false, kSubmitLogModule, "gldebug -> '%s'\n", text != nullptr ? text : "");
    }
}

void qzrenderer_vulkan::gl_Finish()
{
    if (device == nullptr)
    {
        return;
    }
    // Vulkan requires that no other thread uses a queue during these waits, so the lock covers
    // both. Threads that submit under it are held up until the device is idle.
    std::lock_guard lock(queue_mutex);
    qzvk.vkQueueWaitIdle(graphics_queue);
    qzvk.vkDeviceWaitIdle(device);
}

void qzrenderer_vulkan::gl_FrameBegin()
{
    if (debug_output != 0)
    {
        qzsysdebug::Debug(false, kSubmitLogModule, "gldebug -> '%s'\n", "frame begin");
    }
    // Set whether or not debug output is on; gl_FrameEnd clears it in the same way.
    frame_begun = 1;
}

void qzrenderer_vulkan::gl_FrameEnd()
{
    frame_begun = 0;
    if (debug_output != 0)
    {
        qzsysdebug::Debug(false, kSubmitLogModule, "gldebug -> '%s'\n", "frame end");
    }
}
