/*
 * Checks how a thread context hands out staging buffers and command buffer holders, how the
 * renderer's brackets queue those holders, and what uploads and uniform rings do on top of that. A
 * holder is taken with GetStagingHolder, put into the renderer's staging_submits by
 * EndStagingCommandBuffer, submitted by SubmitQueuedHolders and freed for reuse by PollStaging.
 * The queue keeps pointers to holders that belong to a context, so the tests submit before the
 * context goes away. Staging buffers carry their own in_use flag, which several tests clear by
 * hand where no frame loop does it. Most tests run on lavapipe; the slice arithmetic of the ring
 * needs no device.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_sbch.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_uniformring.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "support/qztest_lavapiperenderer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace contexttest
{
qzstring_u8 Name(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// Compares addresses rather than sizes, since a transient buffer could happen to be as large as a
// fixed one. The pointer is only borrowed; fixed_staging owns its buffers.
bool IsFixed(qzrenderer_vulkan_threadcontext& context, const qzrenderer_vulkan_stagingbuffer* buffer)
{
    for (const auto& fixed : context.fixed_staging)
    {
        if (fixed.get() == buffer)
        {
            return true;
        }
    }
    return false;
}

using CopyImageToBuffer = void (*)(VkCommandBuffer, VkImage, VkImageLayout, VkBuffer, uint32_t,
                                   const VkBufferImageCopy*);
} // namespace contexttest

TEST(qzrenderer_vulkan_threadcontext, AcquireStagingBufferTakesAFittingFixedBufferOrMakesATransientOne)
{
    QZTEST_LAVAPIPE_START(start);
    // Each row is a count and a size in bytes, so there is one buffer of each size and a case can
    // only pass if the one before it gave its buffer back.
    static constexpr uint32_t kTable[][2] = {{1, 8192}, {1, 65536}, {1, 131072}, {1, 262144}, {1, 524288}};
    // A context of its own: the main one already holds the start-up's fixed table.
    qzrenderer_vulkan_threadcontext context(start.renderer, contexttest::Name("tabled"));
    context.PreallocateStaging(kTable, 5);

    struct acquirecase
    {
        uint32_t request;
        uint32_t fixed_size; // 0: a transient buffer of the request's size
    };

    // A request may take a larger fixed buffer, but not one far too large: 4096 gets 8192 and
    // 102400 gets 131072, while 10240 gets a transient buffer although 65536 is free. 614400
    // exceeds the largest fixed size of 524288. The last two rows show that an exact fit counts as
    // fitting.
    const acquirecase cases[] = {{4096, 8192}, {102400, 131072}, {10240, 0}, {614400, 0}, {8192, 8192}, {65536, 65536}};
    for (const acquirecase& c : cases)
    {
        SCOPED_TRACE(c.request);
        qzrenderer_vulkan_stagingbuffer* buffer = context.AcquireStagingBuffer(c.request, contexttest::Name("sb"));
        ASSERT_NE(buffer, nullptr);
        // The buffer comes back already marked, so a second request cannot be given the same one
        // before the flag is cleared.
        EXPECT_EQ(buffer->in_use.load(), 1);
        EXPECT_EQ(contexttest::IsFixed(context, buffer), c.fixed_size != 0);
        EXPECT_EQ(buffer->GetSize(), c.fixed_size != 0 ? c.fixed_size : c.request);
        // Clearing the flag plays the part of the finished GPU work. The poll then drops a
        // transient buffer from the list, while a fixed one becomes available for the next case.
        // The pointer must not be used after the poll.
        buffer->in_use.store(0);
        context.PollStaging();
        EXPECT_TRUE(context.transient_staging.IsEmpty());
    }
}

// A holder that has been ended but not submitted still has commands waiting to run, so recording
// into it again would destroy them. Neither the end nor a poll may make it free.
TEST(qzrenderer_vulkan_threadcontext, AHolderEndedButNeverSubmittedIsNotChosenAgain)
{
    QZTEST_LAVAPIPE_START(start);
    qztest_logcapture log;
    {
        qzrenderer_vulkan_threadcontext worker(start.renderer, contexttest::Name("worker"));
        qzrenderer_vulkan_sbch* first = worker.GetStagingHolder();
        EXPECT_EQ(first->name, contexttest::Name("worker_sbch"));
        EXPECT_TRUE(first->commands.recording);
        // Ending moves the holder to the renderer's queue, which all contexts share. It is not
        // handed to Vulkan until something drains that queue.
        worker.EndStagingCommandBuffer();
        ASSERT_EQ(start.renderer.staging_submits.GetCount(), 1u);
        EXPECT_EQ(start.renderer.staging_submits[0].holder, first);
        EXPECT_EQ(start.renderer.staging_submits[0].wait_stage, 8u);
        // The poll must leave the first holder alone, as nothing has been submitted that could
        // have finished. The next request therefore has to create a second one.
        worker.PollStaging();
        qzrenderer_vulkan_sbch* second = worker.GetStagingHolder();
        EXPECT_NE(second, first);
        EXPECT_EQ(worker.holders.GetCount(), 2u);
        worker.EndStagingCommandBuffer();
        // Both holders leave the queue before the scope ends and destroys the worker that owns
        // them. The log is checked after the scope, so errors logged while the worker is torn down
        // count too.
        start.SubmitQueuedHolders();
    }
    EXPECT_FALSE(log.Contains("ERROR:")) << log.GetText();
}

// The counterpart to the test above: once the holder has been submitted and a poll has seen it
// finish, the same object is handed out again and the number of holders stays at one.
TEST(qzrenderer_vulkan_threadcontext, AHolderFreedByAPollIsTakenBeforeANewOne)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_vulkan_threadcontext worker(start.renderer, contexttest::Name("worker"));
    qzrenderer_vulkan_sbch* first = worker.GetStagingHolder();
    worker.EndStagingCommandBuffer();
    start.SubmitQueuedHolders();
    worker.PollStaging();
    EXPECT_FALSE(first->in_flight.load());
    EXPECT_EQ(worker.GetStagingHolder(), first);
    EXPECT_EQ(worker.holders.GetCount(), 1u);
    // The reused holder is recording again, so it is ended and submitted before the worker goes
    // away.
    worker.EndStagingCommandBuffer();
    start.SubmitQueuedHolders();
}

TEST(qzrenderer_vulkan_threadcontext, EndingWithoutAHolderDoesNothingAndEndingOneNotRecordingStillQueuesIt)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_vulkan_threadcontext worker(start.renderer, contexttest::Name("worker"));
    qztest_logcapture log;
    // No holder has been taken yet, so there is nothing to queue and nothing worth a log line.
    // This is what lets a bracket close quietly when no upload happened inside it.
    worker.EndStagingCommandBuffer();
    EXPECT_TRUE(start.renderer.staging_submits.IsEmpty());
    EXPECT_EQ(log.GetText(), "");

    qzrenderer_vulkan_sbch* holder = worker.GetStagingHolder();
    // Ends the Vulkan command buffer directly and sets the flag to match, so the context finds a
    // holder that is complete but was not ended by itself.
    ASSERT_EQ(qzvk.vkEndCommandBuffer(holder->commands.command_buffer), VK_SUCCESS);
    holder->commands.recording = false;
    worker.EndStagingCommandBuffer();
    EXPECT_EQ(log.Count("(commandbuffer 'worker_sbchcb' not recording)\n"), 1);
    // The holder is queued despite the message, because the commands recorded in it are still
    // valid and would otherwise be lost. The current holder is cleared as usual, so the next
    // request picks another one.
    ASSERT_EQ(start.renderer.staging_submits.GetCount(), 1u);
    EXPECT_EQ(worker.current_holder, nullptr);
    start.SubmitQueuedHolders();
}

// The device type alone decides whether the fixed staging table is made. An integrated GPU gets
// none and so logs nothing, and a discrete one gets 68 buffers and a single log line.
TEST(qzrenderer_vulkan, CommandBufferCreatePreallocatesSixtyEightBuffersExceptOnAnIntegratedGpu)
{
    QZTEST_LAVAPIPE_START(start);

    struct devicecase
    {
        VkPhysicalDeviceType type;
        uint64_t buffers;
        bool logged;
    };

    const devicecase cases[] = {
        {VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU, 0, false},
        {VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 68, true},
    };
    for (const devicecase& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        // Only the stored property is changed; the device underneath remains lavapipe. The
        // renderer reads the property when it creates the context, so it has to be set before that
        // call.
        start.renderer.device_properties.deviceType = c.type;
        qztest_logcapture log;
        // The interface returns a general pointer, which is cast back to the Vulkan context and
        // then owned by the unique_ptr. Destroying it also takes the context out of the renderer's
        // list, as the count after reset shows.
        std::unique_ptr<qzrenderer_vulkan_threadcontext> context(static_cast<qzrenderer_vulkan_threadcontext*>(
            start.renderer.gl_CommandBufferCreate(contexttest::Name("loader"), 0, 0, 0, true, 0, 0)));
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->fixed_staging.GetCount(), c.buffers);
        EXPECT_EQ(log.Count("staging buffers for thread 'loader' pre allocated=68  staging buffer size = 9MB\n"),
                  c.logged ? 1 : 0);
        if (c.buffers != 0)
        {
            // The smallest and largest sizes bound what the fixed table can serve. The table
            // starts with its smallest buffers, so entry 0 has the name for 8192.
            EXPECT_EQ(context->fixed_smallest, 8192u);
            EXPECT_EQ(context->fixed_largest, 524288u);
            EXPECT_EQ(context->fixed_staging[0]->name, contexttest::Name("staging_buffer_fixed_8192"));
        }
        // The main context occupies index 0, so the new one lands at 1, and after the reset the
        // main one alone remains.
        EXPECT_EQ(start.renderer.thread_contexts.IndexOf(context.get()), 1u);
        context.reset();
        EXPECT_EQ(start.renderer.thread_contexts.GetCount(), 1u);
    }
}

TEST(qzrenderer_vulkan, StagingBracketsCountTheirNestingAndEveryEndQueuesTheHolder)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_vulkan_threadcontext worker(start.renderer, contexttest::Name("worker"));
    qztest_logcapture log;
    // Five nested begins are allowed but reported: the first count shows that depths 1 to 4 stay
    // silent, the second that the one message names depth 5.
    for (int i = 0; i < 5; ++i)
    {
        start.renderer.gl_StagingBuffersBegin(&worker);
    }
    EXPECT_EQ(log.Count("(gl_StagingBuffersBegin issue"), 1);
    EXPECT_EQ(log.Count("(gl_StagingBuffersBegin issue 5)\n"), 1);
    // Five ends bring the count back to 0. The one that starts at depth 5 is reported in the same
    // way, and the message for an end without a begin must not appear. No holder was taken, so
    // nothing is queued.
    for (int i = 0; i < 5; ++i)
    {
        start.renderer.gl_StagingBuffersEnd(&worker);
    }
    EXPECT_EQ(log.Count("(gl_StagingBuffersEnd issue 5)\n"), 1);
    EXPECT_EQ(worker.staging_nesting, 0);
    EXPECT_EQ(log.Count("(gl_StagingBuffersEnd issue)\n"), 0);

    // Takes a holder without a bracket and then ends one. The surplus end is logged and the count
    // stays at 0 instead of going negative, yet the holder is queued so that its commands are not
    // lost.
    worker.GetStagingHolder();
    start.renderer.gl_StagingBuffersEnd(&worker);
    EXPECT_EQ(log.Count("(gl_StagingBuffersEnd issue)\n"), 1);
    EXPECT_EQ(worker.staging_nesting, 0);
    EXPECT_EQ(start.renderer.staging_submits.GetCount(), 1u);
    EXPECT_EQ(worker.current_holder, nullptr);

    // The flush queues without touching the count.
    start.renderer.gl_StagingBuffersBegin(&worker);
    worker.GetStagingHolder();
    // Queues the current holder while the bracket stays open, so the count remains 1. The queue
    // now holds two entries because the earlier holder has not been submitted yet.
    start.renderer.gl_CommandBufferEndRecording(&worker);
    EXPECT_EQ(worker.staging_nesting, 1);
    EXPECT_EQ(start.renderer.staging_submits.GetCount(), 2u);
    start.SubmitQueuedHolders();
}

namespace contexttest
{
// A 40×1 RGBA image uploaded one pixel per region, with what it takes to read it back.
struct region_image
{
    static constexpr uint32_t kWidth = 40;

    // Splitting the upload into 40 regions of one pixel gives the region list a length that
    // matters, which a single copy of the whole image would not.
    explicit region_image(qzrenderer_vulkan& renderer)
    {
        VkImageCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        info.imageType = 1;
        info.format = VK_FORMAT_R8G8B8A8_UNORM;
        info.extent = {kWidth, 1, 1};
        info.mipLevels = 1;
        info.arrayLayers = 1;
        info.samples = VK_SAMPLE_COUNT_1_BIT;
        // The upload needs the image as a transfer destination, reading it back needs it as a
        // source, and the shader read layout that an upload ends in needs the sampled usage.
        info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
        info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        EXPECT_TRUE(renderer.CreateImage(record, info, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, Name("tex_regions")));
        for (uint32_t i = 0; i < kWidth; ++i)
        {
            // The first three channels change with i, so no two pixels are equal and a region that
            // is lost or misplaced shows up in the comparison.
            pixels.push_back(uint8_t(i));
            pixels.push_back(uint8_t(100 + i));
            pixels.push_back(uint8_t(200 - i));
            pixels.push_back(uint8_t(255));
            VkBufferImageCopy region = {};
            // Source offset and target position move together: pixel 32 is read from byte 128 and
            // written at x = 32.
            region.bufferOffset = 4 * i;
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.imageOffset = {int32_t(i), 0, 0};
            region.imageExtent = {1, 1, 1};
            regions.push_back(region);
        }
    }

    // The image has to be idle by now, so a test waits for submitted work before its region_image
    // goes out of scope.
    ~region_image() { record.Release(); }

    // The destructor releases record, so a copy would release the same image a second time.
    region_image(const region_image&) = delete;
    region_image& operator=(const region_image&) = delete;

    qzrenderer_vulkan_image record;
    std::vector<uint8_t> pixels;
    std::vector<VkBufferImageCopy> regions;
};
} // namespace contexttest

// Follows a deferred upload from the list entries to the pixels: UploadImage appends to the list,
// the list is executed on a frame command buffer, and the image is copied into a host-visible
// buffer and compared byte by byte.
TEST(qzrenderer_vulkan, ADeferredUploadOfFortyRegionsKeepsThemAllAndReadsBackOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    qztest_logcapture log;
    {
        contexttest::region_image image(start.renderer);
        qzrenderer_vulkan_drawcontext draw(start.renderer, start.main, contexttest::Name("cb_upload"));
        qzrenderer_vulkan_commandlist list(contexttest::Name("dcl_upload"));
        // With a list set, UploadImage appends its steps there instead of recording them at once.
        draw.command_list = &list;
        start.renderer.UploadImage(&draw, start.main, image.record, image.pixels.data(), uint32_t(image.pixels.size()),
                                   0, 1, 1, image.record.image, image.regions.data(), uint32_t(image.regions.size()),
                                   VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, contexttest::Name("tex_regions"),
                                   contexttest::Name("sb_texture"));
        // The tracked layout already names the state after the upload, although nothing has run
        // yet. Whatever is recorded next has to be replayed after this list for that to hold.
        EXPECT_EQ(image.record.layout, qzvk_kLayoutShaderReadOnlyOptimal);
        ASSERT_EQ(list.GetEntryCount(), 4u);
        // The two middle entries are the copies examined below; the outer two enclose them.
        const uint8_t kinds[4] = {16, 15, 15, 16};
        for (uint64_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(list.GetEntries()[i].kind, kinds[i]);
        }
        const auto* first = reinterpret_cast<const qzrenderer_vulkan_commandlist::copybuffertoimage_record*>(
            list.GetData() + list.GetEntries()[1].offset);
        const auto* second = reinterpret_cast<const qzrenderer_vulkan_commandlist::copybuffertoimage_record*>(
            list.GetData() + list.GetEntries()[2].offset);
        // One copy record holds up to 32 regions, so 40 are split into 32 and 8. The second record
        // has to go on at pixel 32; starting again at 0 would lose the last eight.
        EXPECT_EQ(first->region_count, 32u);
        EXPECT_EQ(second->region_count, 8u);
        EXPECT_EQ(second->regions[0].imageOffset.x, 32);
        // The staging buffer is parked in the list of the current ring position, since the GPU
        // reads from it only when the frame runs. It must not be reused before then.
        EXPECT_EQ(draw.frame_staging[draw.ring_position].GetCount(), 1u);

        qzrenderer_vulkan_buffer readback;
        // Coherent memory lets the mapped bytes be read after the fence without a separate
        // invalidate call.
        ASSERT_TRUE(start.renderer.CreateBuffer(
            readback, 4 * contexttest::region_image::kWidth, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, contexttest::Name("readback")));
        qzrenderer_vulkan_framecb& cb = *draw.ring[draw.ring_position];
        const VkCommandBuffer commands = cb.Begin();
        ASSERT_NE(commands, nullptr);
        // Detaches the list before it is executed, so that draw no longer records into the list
        // being replayed.
        draw.command_list = nullptr;
        start.renderer.gl_CommandListExecute(&draw, &list);
        const VkImageSubresourceRange range = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        // Waits on the fragment stage because that is the stage the upload was told to finish for.
        // Only the image handle is passed, so the layout tracked in image.record is not updated by
        // this change.
        qzrenderer_vulkan_SetImageLayout(commands, nullptr, image.record.image, qzvk_kLayoutShaderReadOnlyOptimal,
                                         qzvk_kLayoutTransferSrcOptimal, range, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                                         VK_PIPELINE_STAGE_TRANSFER_BIT);
        VkBufferImageCopy whole = {};
        whole.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        whole.imageExtent = {contexttest::region_image::kWidth, 1, 1};
        qzvk_Call<contexttest::CopyImageToBuffer>(qzvk.vkCmdCopyImageToBuffer)(
            commands, image.record.image, qzvk_kLayoutTransferSrcOptimal, readback.buffer, 1, &whole);
        // Waiting for the fence shows that the copy has finished, but Vulkan also requires its
        // writes to be made visible to the host before the CPU reads them.
        const VkMemoryBarrier toHost = {qzvk_kTypeMemoryBarrier, nullptr, VK_ACCESS_TRANSFER_WRITE_BIT,
                                        VK_ACCESS_HOST_READ_BIT};
        qzvk_Call<PFN_vkCmdPipelineBarrier>(qzvk.vkCmdPipelineBarrier)(commands, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                                                       VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &toHost, 0,
                                                                       nullptr, 0, nullptr);
        ASSERT_TRUE(cb.End());
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &cb.command_buffer;
        {
            // Vulkan requires that a queue is not used from two threads at once, so the submit
            // happens under the renderer's queue lock.
            std::lock_guard lock(start.renderer.queue_mutex);
            ASSERT_EQ(qzvk.vkQueueSubmit(start.renderer.graphics_queue, 1, &submit, cb.fence), VK_SUCCESS);
        }
        // The test submits the command buffer itself, so it also has to record that the fence is
        // pending before it waits on it.
        cb.fence_pending = true;
        ASSERT_TRUE(cb.WaitForFence());
        EXPECT_EQ(std::memcmp(readback.memory.mapped, image.pixels.data(), image.pixels.size()), 0);
        readback.Release();
        // The fence has been waited for, so the GPU no longer reads these buffers. Clearing the
        // flags gives them back to the context, and emptying the list keeps them from being
        // released a second time.
        for (qzrenderer_vulkan_stagingbuffer* staging : draw.frame_staging[draw.ring_position])
        {
            staging->in_use.store(0);
        }
        draw.frame_staging[draw.ring_position].Clear();
    }
    EXPECT_FALSE(log.Contains("DONT DO THIS")) << log.GetText();
}

// The guard concerns uploads that go into a thread context's holder. With a draw context the
// commands belong to the frame and need no bracket; without one, a missing bracket is logged but
// the upload is still recorded.
TEST(qzrenderer_vulkan, AnUploadWithADrawContextNeverLogsTheBracketGuardAndOneWithoutABracketDoes)
{
    QZTEST_LAVAPIPE_START(start);
    contexttest::region_image image(start.renderer);
    qztest_logcapture log;
    {
        qzrenderer_vulkan_drawcontext draw(start.renderer, start.main, contexttest::Name("cb_upload"));
        qzrenderer_vulkan_framecb& cb = *draw.ring[draw.ring_position];
        // No command list is set on this draw context, so the frame's command buffer has to be
        // recording before the upload.
        ASSERT_NE(cb.Begin(), nullptr);
        start.renderer.UploadImage(&draw, start.main, image.record, image.pixels.data(), uint32_t(image.pixels.size()),
                                   0, 1, 1, image.record.image, image.regions.data(), uint32_t(image.regions.size()),
                                   VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, contexttest::Name("tex_direct"),
                                   contexttest::Name("sb_texture"));
        ASSERT_TRUE(cb.End());
        // The command buffer is ended but never submitted, so the GPU will not read these buffers
        // and they can be given back without waiting.
        for (qzrenderer_vulkan_stagingbuffer* staging : draw.frame_staging[draw.ring_position])
        {
            staging->in_use.store(0);
        }
        draw.frame_staging[draw.ring_position].Clear();
    }
    EXPECT_FALSE(log.Contains("DONT DO THIS")) << log.GetText();
    // That recording was never submitted: the image is still as it was made, and the next upload starts there.
    image.record.layout = VK_IMAGE_LAYOUT_UNDEFINED;

    qzrenderer_vulkan_threadcontext worker(start.renderer, contexttest::Name("worker"));
    start.renderer.UploadImage(nullptr, &worker, image.record, image.pixels.data(), uint32_t(image.pixels.size()), 0, 1,
                               1, image.record.image, image.regions.data(), uint32_t(image.regions.size()),
                               VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, contexttest::Name("tex_loose"),
                               contexttest::Name("sb_texture"));
    EXPECT_EQ(log.Count("ERROR DONT DO THIS.  OBJECT='tex_loose'.  encapsulate staging buffers!\n"), 1);
    ASSERT_NE(worker.current_holder, nullptr);
    // The staging buffer is attached to the holder whose commands read it.
    EXPECT_EQ(worker.current_holder->staging.GetCount(), 1u);
    // Queues, submits and polls before the worker and then the image are destroyed, so no recorded
    // command refers to either of them afterwards.
    worker.EndStagingCommandBuffer();
    start.SubmitQueuedHolders();
    worker.PollStaging();
}

// A request below the floor is raised to it, so 0 and 1000 both give 65536, while 200000 is kept
// as it is and not rounded up to a power of two. The common ring is asked for 1 << 20 bytes and
// gets exactly that.
TEST(qzrenderer_vulkan_threadcontext, TheUniformRingsHoldAtLeastTheirFloorsAndTheSetLayoutsAreMade)
{
    QZTEST_LAVAPIPE_START(start);

    struct ringcase
    {
        uint32_t custom_asked;
        uint32_t custom_size;
    };

    const ringcase cases[] = {{0, 65536}, {1000, 65536}, {200000, 200000}};
    for (const ringcase& c : cases)
    {
        SCOPED_TRACE(c.custom_asked);
        qzrenderer_vulkan_threadcontext context(start.renderer, contexttest::Name("rings"), 0, 0, c.custom_asked,
                                                1u << 20);
        EXPECT_EQ(context.custom_uniform_ring.size, c.custom_size);
        EXPECT_NE(context.custom_uniform_ring.buffer.memory.mapped, nullptr);
        EXPECT_EQ(context.common_uniform_ring.size, 1u << 20);
        EXPECT_NE(context.storage_set_layout, nullptr);
        EXPECT_NE(context.custom_uniform_set_layout, nullptr);
        EXPECT_NE(context.common_uniform_set_layout, nullptr);
    }
}

// Needs no device: size and alignment are set by hand, and TakeSlice only computes offsets.
TEST(qzrenderer_vulkan_uniformring, SlicesFollowEachOtherAtTheAlignmentAndStartOverAtTheEnd)
{
    struct slicecase
    {
        uint32_t bytes;
        // The offsets expected from successive calls on one fresh ring; their count is also the
        // number of slices taken.
        std::vector<uint32_t> offsets;
    };

    // At 256 bytes the fourth slice ends exactly at 1024 and still fits, so the fifth is the first
    // to start over. A request of 300 takes 512, which leaves room for two. A slice of 1024 fills
    // the ring, so the next one starts at 0 again.
    const slicecase cases[] = {
        {256, {0, 256, 512, 768, 0}},
        {200, {0, 256, 512, 768, 0}}, // rounded up to the alignment
        {300, {0, 512, 0}},
        {1024, {0, 0}},
    };
    for (const slicecase& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        qzrenderer_vulkan_uniformring ring;
        ring.size = 1024;
        ring.alignment = 256;
        std::vector<uint32_t> offsets;
        for (uint64_t i = 0; i < c.offsets.size(); ++i)
        {
            offsets.push_back(ring.TakeSlice(c.bytes));
        }
        EXPECT_EQ(offsets, c.offsets);
        // The usage adds up the rounded sizes and is not reset when the ring starts over: five
        // slices of 256 give 1280, more than the ring holds. Three requests of 300 count as 3 *
        // 512 = 1536.
        EXPECT_EQ(ring.used_this_frame, uint32_t(c.offsets.size()) * ((c.bytes + 255) / 256 * 256));
    }
}

TEST(qzrenderer_vulkan_uniformring, ARingTakesTheDevicesUniformAlignmentAndItsNameOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_vulkan_uniformring ring;
    ring.Create(start.renderer, contexttest::Name("ub_test"), 4096);
    // Vulkan requires uniform buffer offsets to be multiples of this device limit, so the ring has
    // to round its slices to it.
    EXPECT_EQ(ring.alignment, uint32_t(start.renderer.device_properties.limits.minUniformBufferOffsetAlignment));
    EXPECT_EQ(ring.size, 4096u);
    EXPECT_NE(ring.GetMapped(), nullptr);
    EXPECT_TRUE(ring.name == contexttest::Name("ub_test"));
    // Creating the ring must not count as use; the total grows only as slices are taken.
    EXPECT_EQ(ring.used_this_frame, 0u);
}
