/*
 * Follows data into Vulkan buffers along the paths an upload can take, and checks the barriers
 * that order it. Upload is given either a thread context, whose open holder collects staging
 * copies until it is ended, queued and submitted, or a draw context, which records the copy into
 * its command list or current command buffer; a mapped buffer is written directly. Round trips on
 * lavapipe copy the result to a host-visible buffer and compare bytes. Staging buffers are shared
 * through an in_use mark, so several tests also check or perform their return. The layout
 * transition test needs no device, as it only inspects a recorded command list.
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
#include "renderer/vulkan/qzvk_api_commands.h"
#include "support/qztest_lavapiperenderer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"
#include "support/qztest_vulkanrun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace stagingtest
{
qzstring_u8 Text(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// A buffer object over a buffer of the renderer, device-local or host-visible.
std::unique_ptr<qzrenderer_vulkan_bufferobject> MakeObject(qzrenderer_vulkan& renderer, uint32_t size, bool mapped)
{
    auto object = std::make_unique<qzrenderer_vulkan_bufferobject>(&renderer, Text("vbo_test"));
    // Host-visible memory is also asked to be coherent, so a write through the mapping needs no
    // flush. The flags decide which path Upload takes: a device-local buffer goes through staging.
    const uint32_t flags = mapped ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
                                  : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    EXPECT_TRUE(renderer.CreateBuffer(object->buffer, size,
                                      VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                                          VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                      flags, Text("vbo_test")));
    return object;
}

// Runs one command buffer that copies the source buffer (or image, in transfer-source layout) into the host
// buffer, and waits.
template <typename RecordFn>
void RunOnce(qztest_lavapiperenderer& start, qzrenderer_vulkan_threadcontext& context, RecordFn&& record)
{
    qztest_RunCommands(
        start.renderer,
        [&](VkCommandBuffer commands)
        {
            record(commands);
            // Makes the transfer's writes visible to the host, so it has to come after the
            // recorded copies and before the wait that precedes reading.
            qztest_TransferToHostBarrier(commands);
        },
        &context, "cb_readback");
}

using CopyImageToBuffer = void (*)(VkCommandBuffer, VkImage, VkImageLayout, VkBuffer, uint32_t,
                                   const VkBufferImageCopy*);
} // namespace stagingtest

TEST(qzrenderer_vulkan_bufferobject, AnUploadEndingAtTheBufferEndIsTakenAndOneByteMoreIsRefused)
{
    QZTEST_LAVAPIPE_START(start);
    qztest_logcapture log;
    qzrenderer_vulkan_threadcontext worker(start.renderer, stagingtest::Text("worker"));
    {
        // The inner block destroys the buffer object before the worker and the renderer it was
        // made with.
        auto object = stagingtest::MakeObject(start.renderer, 256, false);
        const std::vector<uint8_t> bytes(129, 0x5A);
        // Offset 128 plus size 129 is 257, one past the 256 bytes of the buffer.
        object->Upload(&worker, nullptr, 128, bytes.data(), 129);
        EXPECT_EQ(log.Count("(unable to upload data to buffer offset 128 and size 129 exceed buffer size of 256)\n"),
                  1);
        // The refusal has to come before a holder is opened, or an empty command buffer would be
        // left on the thread.
        EXPECT_EQ(worker.current_holder, nullptr);
        EXPECT_TRUE(worker.holders.IsEmpty());

        // 128 plus 128 is exactly 256, so the range ends at the buffer's end and is taken.
        object->Upload(&worker, nullptr, 128, bytes.data(), 128);
        ASSERT_NE(worker.current_holder, nullptr);
        qzrenderer_vulkan_sbch* first = worker.current_holder;
        EXPECT_EQ(first->staging.GetCount(), 1u);
        // A second upload on the thread goes into the same open holder.
        object->Upload(&worker, nullptr, 0, bytes.data(), 64);
        EXPECT_EQ(worker.current_holder, first);
        EXPECT_EQ(worker.holders.GetCount(), 1u);
        EXPECT_EQ(first->staging.GetCount(), 2u);
        // The sequence matters: ending the command buffer queues the holder, submitting hands it
        // to the device, and only then can polling find the work done and give the staging buffers
        // back.
        worker.EndStagingCommandBuffer();
        start.SubmitQueuedHolders();
        worker.PollStaging();
        // The holder itself outlives the poll; only its list of staging buffers is emptied.
        EXPECT_TRUE(first->staging.IsEmpty());
    }
    // Looks for error lines whose text starts with "(s". The refusal provoked above starts with
    // "(u" and so doesn't trip it.
    EXPECT_FALSE(log.Contains("ERROR:  (s")) << log.GetText();
}

TEST(qzrenderer_vulkan_bufferobject, AMappedBufferIsWrittenAtOnceWithoutACommand)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_vulkan_threadcontext worker(start.renderer, stagingtest::Text("worker"));
    auto object = stagingtest::MakeObject(start.renderer, 64, true);
    ASSERT_NE(object->buffer.memory.mapped, nullptr);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // Writes the last four bytes: 60 plus 4 is the full size of 64.
    object->Upload(&worker, nullptr, 60, bytes, 4);
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(object->buffer.memory.mapped) + 60, bytes, 4), 0);
    EXPECT_EQ(worker.current_holder, nullptr);
    EXPECT_TRUE(worker.holders.IsEmpty());
}

TEST(qzrenderer_vulkan_bufferobject, DeletingHandsTheBufferToTheReleaseListWithTheFrame)
{
    QZTEST_LAVAPIPE_START(start);
    // A recognisable number, so the entry can be seen to take its frame from the renderer's
    // counter.
    start.renderer.frame_counter = 17;
    auto object = stagingtest::MakeObject(start.renderer, 64, false);
    // Saved beforehand because the object is gone once the pointer is reset.
    const VkBuffer handle = object->buffer.buffer;
    object.reset();
    ASSERT_EQ(start.renderer.buffer_releases.GetCount(), 1u);
    // The handle moves to the list still intact, tagged with the frame of its deletion, so
    // destroying the object doesn't itself destroy the Vulkan buffer.
    EXPECT_EQ(start.renderer.buffer_releases[0].buffer.buffer, handle);
    EXPECT_EQ(start.renderer.buffer_releases[0].frame, 17u);
}

TEST(qzrenderer_vulkan_bufferobject, OneMebibyteOfRandomBytesComesBackFromADeviceLocalBufferOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    constexpr uint32_t kBytes = 1u << 20;
    qzrenderer_vulkan_threadcontext worker(start.renderer, stagingtest::Text("worker"));
    {
        std::vector<uint8_t> bytes(kBytes);
        // The fixed seed gives the same bytes on each run, so a failure can be repeated.
        std::mt19937 random(337);
        for (uint8_t& byte : bytes)
        {
            byte = uint8_t(random());
        }
        auto object = stagingtest::MakeObject(start.renderer, kBytes, false);
        // Makes sure the data really travels through staging; a mapped buffer would be written
        // directly and the test would show nothing about the copy.
        ASSERT_EQ(object->buffer.memory.mapped, nullptr);
        object->Upload(&worker, nullptr, 0, bytes.data(), kBytes);
        // Closed and submitted before the read-back is recorded, because the copy out must follow
        // the copy in on the queue.
        worker.EndStagingCommandBuffer();
        start.SubmitQueuedHolders();

        qzrenderer_vulkan_buffer readback;
        ASSERT_TRUE(start.renderer.CreateBuffer(
            readback, kBytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, stagingtest::Text("readback")));
        stagingtest::RunOnce(start, worker,
                             [&](VkCommandBuffer commands)
                             {
                                 const VkBufferCopy region = {0, 0, kBytes};
                                 qzvk.vkCmdCopyBuffer(commands, object->buffer.buffer, readback.buffer, 1, &region);
                             });
        // RunOnce has waited for the device by now, and the memory is coherent, so the mapping can
        // be read directly.
        EXPECT_EQ(std::memcmp(readback.memory.mapped, bytes.data(), kBytes), 0);
        // A bare buffer is released by hand, unlike the buffer object, whose destructor passes its
        // buffer to the release list.
        readback.Release();
        worker.PollStaging();
    }
}

TEST(qzrenderer_vulkan_bufferobject, AnUploadOnADeferredDrawContextRecordsTheCopyBetweenItsTwoBarriers)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_vulkan_drawcontext draw(start.renderer, start.main, stagingtest::Text("cb_test"));
    qzrenderer_vulkan_commandlist list(stagingtest::Text("dcl_test"));
    // With a list attached, the draw context's commands become list entries that can be inspected
    // instead of going to a command buffer.
    draw.command_list = &list;
    auto object = stagingtest::MakeObject(start.renderer, 64, false);
    const uint8_t bytes[16] = {};
    object->Upload(nullptr, &draw, 16, bytes, 16);
    // Before the copy: earlier copies and draws of the command buffer are done with the range; after it: the
    // vertex input reads what it wrote.
    ASSERT_EQ(list.GetEntryCount(), 3u);
    ASSERT_EQ(list.GetEntries()[0].kind, qzrenderer_vulkan_commandlist::kPipelineBarrier);
    EXPECT_EQ(list.GetEntries()[1].kind, qzrenderer_vulkan_commandlist::kCopyBuffer);
    ASSERT_EQ(list.GetEntries()[2].kind, qzrenderer_vulkan_commandlist::kPipelineBarrier);
    const auto* before = reinterpret_cast<const qzrenderer_vulkan_commandlist::pipelinebarrier_record*>(
        list.GetData() + list.GetEntries()[0].offset);
    // Vertex input appears among the stages but not in the access mask: overwriting data that
    // earlier draws only read needs ordering, not a flush. The transfer write does need the mask.
    EXPECT_EQ(before->source_stages, VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_VERTEX_INPUT_BIT);
    EXPECT_EQ(before->destination_stages, VK_PIPELINE_STAGE_TRANSFER_BIT);
    EXPECT_EQ(before->memory_barrier.srcAccessMask, VK_ACCESS_TRANSFER_WRITE_BIT);
    EXPECT_EQ(before->memory_barrier.dstAccessMask, VK_ACCESS_TRANSFER_WRITE_BIT);
    // Records have different sizes, so each is found through its entry's offset into the list's
    // data.
    const auto* barrier = reinterpret_cast<const qzrenderer_vulkan_commandlist::pipelinebarrier_record*>(
        list.GetData() + list.GetEntries()[2].offset);
    EXPECT_EQ(barrier->source_stages, VK_PIPELINE_STAGE_TRANSFER_BIT);
    EXPECT_EQ(barrier->destination_stages, VK_PIPELINE_STAGE_VERTEX_INPUT_BIT);
    EXPECT_EQ(barrier->memory_barrier_count, 1u);
    EXPECT_EQ(barrier->memory_barrier.srcAccessMask, VK_ACCESS_TRANSFER_WRITE_BIT);
    EXPECT_EQ(barrier->memory_barrier.dstAccessMask, VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT);
    EXPECT_EQ(barrier->image_barrier_count, 0u);
    // The staging buffer is kept with the frame at the current ring position, not in the main
    // thread's holder, which stays closed.
    EXPECT_EQ(draw.frame_staging[draw.ring_position].GetCount(), 1u);
    EXPECT_EQ(start.main->current_holder, nullptr);
    // Never submitted: given back by hand.
    draw.frame_staging[draw.ring_position][0]->in_use.store(0);
    draw.frame_staging[draw.ring_position].Clear();
}

TEST(qzrenderer_vulkan, SetImageLayoutTakesTheAccessMasksFromTheLayouts)
{
    struct layoutcase
    {
        int32_t old_layout;
        int32_t new_layout;
        VkFlags source;
        VkFlags destination;
    };

    // The numbers are VkImageLayout values, cast below. The source mask depends on both layouts,
    // not just the old one: from 0 to 5 it names host and transfer writes, but from 0 to 7 it is
    // empty. The present layout adds no access on either side.
    const layoutcase cases[] = {
        {0, 5, VK_ACCESS_HOST_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT},
        {VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, 2, 0, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT},
        {0, 7, 0, VK_ACCESS_TRANSFER_WRITE_BIT},
        {7, 5, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT},
        {2, 6, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT},
        {3, 5, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT},
        {5, 3, VK_ACCESS_SHADER_READ_BIT, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT},
        {8, 6, VK_ACCESS_HOST_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT},
        {6, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_ACCESS_TRANSFER_READ_BIT, 0},
    };
    // Three mip levels and two layers: the counts differ, so swapping them would be noticed below.
    const VkImageSubresourceRange range = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 3, 0, 2};
    // An invented handle is enough, because the barrier is only written into the list and
    // compared, not executed.
    const VkImage image = reinterpret_cast<VkImage>(uintptr_t(0x1234));
    for (const layoutcase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.old_layout) + " -> " + std::to_string(c.new_layout));
        qzrenderer_vulkan_commandlist list(stagingtest::Text("dcl_layout"));
        // The command buffer is null because the command list takes the barrier instead.
        qzrenderer_vulkan_SetImageLayout(nullptr, &list, image, VkImageLayout(c.old_layout),
                                         VkImageLayout(c.new_layout), range, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                                         VK_PIPELINE_STAGE_TRANSFER_BIT);
        ASSERT_EQ(list.GetEntryCount(), 1u);
        ASSERT_EQ(list.GetEntries()[0].kind, qzrenderer_vulkan_commandlist::kPipelineBarrier);
        // The list holds a single entry, so its record is read from the start of the data.
        const auto* record =
            reinterpret_cast<const qzrenderer_vulkan_commandlist::pipelinebarrier_record*>(list.GetData());
        // The stages are passed through as the caller gave them; only the access masks are worked
        // out from the layouts.
        EXPECT_EQ(record->source_stages, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT);
        EXPECT_EQ(record->destination_stages, VK_PIPELINE_STAGE_TRANSFER_BIT);
        EXPECT_EQ(record->memory_barrier_count, 0u);
        EXPECT_EQ(record->buffer_barrier_count, 0u);
        ASSERT_EQ(record->image_barrier_count, 1u);
        const VkImageMemoryBarrier& barrier = record->image_barrier;
        EXPECT_EQ(barrier.srcAccessMask, c.source);
        EXPECT_EQ(barrier.dstAccessMask, c.destination);
        // Ignored on both sides, so the transition doesn't transfer the image between queue
        // families.
        EXPECT_EQ(barrier.srcQueueFamilyIndex, VK_QUEUE_FAMILY_IGNORED);
        EXPECT_EQ(barrier.dstQueueFamilyIndex, VK_QUEUE_FAMILY_IGNORED);
        EXPECT_EQ(barrier.image, image);
        EXPECT_EQ(barrier.subresourceRange.levelCount, 3u);
        EXPECT_EQ(barrier.subresourceRange.layerCount, 2u);
    }
}

TEST(qzrenderer_vulkan_bufferobject, AnUploadOnADirectDrawContextArrivesBeforeTheNextCommandsOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    qztest_logcapture log;
    {
        auto object = stagingtest::MakeObject(start.renderer, 256, false);
        qzrenderer_vulkan_buffer readback;
        ASSERT_TRUE(start.renderer.CreateBuffer(
            readback, 256, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, stagingtest::Text("readback")));
        std::vector<uint8_t> bytes(256);
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            // Runs from 255 down to 0 with no value repeated, so a shifted copy would not compare
            // equal.
            bytes[i] = uint8_t(255 - i);
        }
        qzrenderer_vulkan_drawcontext draw(start.renderer, start.main, stagingtest::Text("cb_direct"));
        qzrenderer_vulkan_framecb& cb = *draw.ring[draw.ring_position];
        // Recording must have begun before Upload, which puts its copy into this command buffer.
        const VkCommandBuffer commands = cb.Begin();
        ASSERT_NE(commands, nullptr);
        object->Upload(nullptr, &draw, 0, bytes.data(), 256);
        EXPECT_EQ(start.main->current_holder, nullptr);
        // The copy back waits for the upload's transfer through the barrier the upload recorded.
        const VkMemoryBarrier transfer = {qzvk_kTypeMemoryBarrier, nullptr, VK_ACCESS_TRANSFER_WRITE_BIT,
                                          VK_ACCESS_TRANSFER_READ_BIT};
        // The read-back is itself a transfer, so it needs a dependency from transfer write to
        // transfer read. The barrier that closes an upload names vertex input as its destination,
        // as the deferred test shows.
        qzvk_Call<PFN_vkCmdPipelineBarrier>(qzvk.vkCmdPipelineBarrier)(commands, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                                                       VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1, &transfer,
                                                                       0, nullptr, 0, nullptr);
        const VkBufferCopy region = {0, 0, 256};
        qzvk.vkCmdCopyBuffer(commands, object->buffer.buffer, readback.buffer, 1, &region);
        qztest_TransferToHostBarrier(commands);
        ASSERT_TRUE(cb.End());
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &cb.command_buffer;
        {
            // Vulkan requires access to a queue to be synchronised by the caller, so the submit is
            // made under the renderer's queue mutex.
            std::lock_guard lock(start.renderer.queue_mutex);
            ASSERT_EQ(qzvk.vkQueueSubmit(start.renderer.graphics_queue, 1, &submit, cb.fence), VK_SUCCESS);
        }
        // The test submits directly, so it marks the fence as pending itself before waiting on it.
        cb.fence_pending = true;
        ASSERT_TRUE(cb.WaitForFence());
        EXPECT_EQ(std::memcmp(readback.memory.mapped, bytes.data(), bytes.size()), 0);
        readback.Release();
        ASSERT_EQ(draw.frame_staging[draw.ring_position].GetCount(), 1u);
        // The fence has been waited for, so the device is done with the staging buffer and it can
        // be marked free before the list is cleared.
        draw.frame_staging[draw.ring_position][0]->in_use.store(0);
        draw.frame_staging[draw.ring_position].Clear();
    }
    EXPECT_FALSE(log.Contains("ERROR:")) << log.GetText();
}

TEST(qzrenderer_vulkan_threadcontext, DestroyingAContextWithAnOpenHolderGivesItsStagingBuffersBack)
{
    QZTEST_LAVAPIPE_START(start);
    // Declared outside the block because it is read after the context is gone. The buffer has to
    // survive its holder for that.
    qzrenderer_vulkan_stagingbuffer* staging = nullptr;
    {
        qzrenderer_vulkan_threadcontext worker(start.renderer, stagingtest::Text("worker"));
        auto object = stagingtest::MakeObject(start.renderer, 64, false);
        const uint8_t bytes[8] = {};
        object->Upload(&worker, nullptr, 0, bytes, 8);
        ASSERT_NE(worker.current_holder, nullptr);
        // Taken while the holder is still the current one, before its command buffer is ended.
        staging = worker.current_holder->staging[0];
        worker.EndStagingCommandBuffer();
        // The holder is queued but deliberately not submitted, so the context's destructor meets
        // an entry that still refers to it.
        EXPECT_EQ(start.renderer.staging_submits.GetCount(), 1u);
    }
    // The queued holder left the submission list with its context; its buffer may be taken again.
    EXPECT_TRUE(start.renderer.staging_submits.IsEmpty());
    // Zero means free. Without this return, the buffer would stay marked as used with no holder
    // left to give it back.
    EXPECT_EQ(staging->in_use.load(), 0);
}
