/*
 * Checks how command buffers, draw contexts, deferred lists and staging holders keep track of
 * their state, without a real GPU. Each test creates the fake device first and the renderer on it
 * second, so destruction in reverse order finds the fake still there. Results set on the fake
 * beforehand decide how driver calls end, its counters show which calls arrived, and exact log
 * lines show which refusal was taken. Flags such as fence_pending, active and in_flight are often
 * set by hand to put an object into a state without a real submission.
 */
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_sbch.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkanfakedevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// A renderer that was never started, on the fake device; the device is dropped again before the renderer's
// destructor, which would otherwise take it down.
struct framecb_fakerenderer
{
    framecb_fakerenderer()
    {
        renderer.device = qztest_vulkanfakedevice::Device();
        renderer.graphics_family = 0;
        // A made-up handle: it has to be non-null, but it points at nothing.
        renderer.graphics_queue = reinterpret_cast<VkQueue>(uintptr_t(0xE0));
    }

    ~framecb_fakerenderer()
    {
        // The body of this destructor runs before the member is destroyed, so the renderer's own
        // destructor already sees null handles.
        renderer.device = nullptr;
        renderer.graphics_queue = nullptr;
    }

    framecb_fakerenderer(const framecb_fakerenderer&) = delete;
    framecb_fakerenderer& operator=(const framecb_fakerenderer&) = delete;

    qzrenderer_vulkan renderer;
};

qzstring_u8 FramecbText(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}
} // namespace

TEST(qzrenderer_vulkan_framecb, BeginTwiceIsRefusedWhileTheFirstRecordingGoesOn)
{
    qztest_vulkanfakedevice fake;
    framecb_fakerenderer owner;
    qzrenderer_vulkan_threadcontext context(owner.renderer, FramecbText("main"));
    qzrenderer_vulkan_framecb cb(&owner.renderer, &context, FramecbText("cb"));
    qztest_logcapture log;
    // Kept to show that the first call succeeded; the second must return null without touching the
    // recording under way.
    const VkCommandBuffer first = cb.Begin();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cb.Begin(), nullptr);
    EXPECT_EQ(log.Count("(commandbuffer already recording for 'cb')\n"), 1);
    // The refusal changes no state: the flag is still set and End can close the first recording
    // normally.
    EXPECT_TRUE(cb.recording);
    EXPECT_TRUE(cb.End());
}

TEST(qzrenderer_vulkan_framecb, BeginWithThePendingFenceWaitsForWaitForFence)
{
    qztest_vulkanfakedevice fake;
    framecb_fakerenderer owner;
    qzrenderer_vulkan_threadcontext context(owner.renderer, FramecbText("main"));
    qzrenderer_vulkan_framecb cb(&owner.renderer, &context, FramecbText("cb"));
    qztest_logcapture log;
    // Set by hand in place of a submission. Begin must not reuse a buffer that the GPU may still
    // be reading.
    cb.fence_pending = true;
    EXPECT_EQ(cb.Begin(), nullptr);
    EXPECT_EQ(log.Count("(fence for commandbuffer still active for 'cb')\n"), 1);
    // The wait clears the pending flag and resets the fence, once, after which the same Begin call
    // goes through.
    EXPECT_TRUE(cb.WaitForFence());
    EXPECT_EQ(fake.fence_resets, 1);
    EXPECT_NE(cb.Begin(), nullptr);
    EXPECT_TRUE(cb.End());
}

TEST(qzrenderer_vulkan_framecb, EndWithoutBeginIsRefused)
{
    qztest_vulkanfakedevice fake;
    framecb_fakerenderer owner;
    qzrenderer_vulkan_threadcontext context(owner.renderer, FramecbText("main"));
    qzrenderer_vulkan_framecb cb(&owner.renderer, &context, FramecbText("cb"));
    qztest_logcapture log;
    // End reports false and logs the name of the buffer, so a missing Begin does not pass
    // unnoticed.
    EXPECT_FALSE(cb.End());
    EXPECT_EQ(log.Count("(commandbuffer 'cb' not recording)\n"), 1);
}

TEST(qzrenderer_vulkan_framecb, AFailedOrTimedOutWaitIsLoggedAndTheBufferIsIdle)
{
    qztest_vulkanfakedevice fake;
    framecb_fakerenderer owner;
    qzrenderer_vulkan_threadcontext context(owner.renderer, FramecbText("main"));
    qzrenderer_vulkan_framecb cb(&owner.renderer, &context, FramecbText("cb"));
    qztest_logcapture log;
    // The fake answers the wait with this result, so no time passes.
    fake.wait_result = VK_TIMEOUT;
    cb.fence_pending = true;
    EXPECT_FALSE(cb.WaitForFence());
    EXPECT_EQ(log.Count("(unable to wait for fence for 'cb')\n"), 1);
    // The flag is dropped even though the wait failed, so a lost fence does not block the buffer
    // for good. The fence itself is not reset, as it was not seen to signal.
    EXPECT_FALSE(cb.fence_pending);
    EXPECT_EQ(fake.fence_resets, 0);
}

TEST(qzrenderer_vulkan_framecb, CreationFailuresLeaveNullHandlesAndDestructionFreesWhatWasMade)
{
    qztest_vulkanfakedevice fake;
    framecb_fakerenderer owner;
    {
        qzrenderer_vulkan_threadcontext context(owner.renderer, FramecbText("main"));
        qztest_logcapture log;
        // Both creations fail at once. Two log lines are expected, which shows that the fence is
        // still attempted after the command buffer could not be made.
        fake.allocate_result = VK_ERROR_OUT_OF_DEVICE_MEMORY;
        fake.fence_result = VK_ERROR_OUT_OF_HOST_MEMORY;
        {
            qzrenderer_vulkan_framecb cb(&owner.renderer, &context, FramecbText("cb_attach_clear"));
            EXPECT_EQ(cb.command_buffer, nullptr);
            EXPECT_EQ(cb.fence, nullptr);
            EXPECT_EQ(log.Count("(unable to create commandbuffer for 'cb_attach_clear')\n"), 1);
            EXPECT_EQ(log.Count("(unable to create fence for 'cb_attach_clear')\n"), 1);
        }
        // With both results back to success, the same steps give one buffer and one fence, and the
        // end of the scope must bring both counts back to 0.
        fake.allocate_result = VK_SUCCESS;
        fake.fence_result = VK_SUCCESS;
        {
            qzrenderer_vulkan_framecb cb(&owner.renderer, &context, FramecbText("cb"));
            EXPECT_EQ(fake.live_buffers, 1);
            EXPECT_EQ(fake.live_fences, 1);
        }
        EXPECT_EQ(fake.live_buffers, 0);
        EXPECT_EQ(fake.live_fences, 0);
    }
    // Checked outside the outer scope, because the pool goes with the thread context and not with
    // the command buffers.
    EXPECT_EQ(fake.live_pools, 0);
}

TEST(qzrenderer_vulkan_drawcontext, ARingForThreeSwapChainImagesHasFourEntriesNamedCb)
{
    qztest_vulkanfakedevice fake;
    framecb_fakerenderer owner;
    // Must be set before the draw context is constructed, since its constructor sizes the ring: 3
    // images plus one gives 4 entries.
    owner.renderer.swapchain_image_count = 3;
    qzrenderer_vulkan_threadcontext context(owner.renderer, FramecbText("main"));
    {
        qzrenderer_vulkan_drawcontext draw(owner.renderer, &context, FramecbText("cb_scene_rendering"));
        ASSERT_EQ(draw.ring.GetCount(), 4u);
        ASSERT_EQ(draw.frame_staging.GetCount(), 4u);
        for (uint64_t i = 0; i < 4; ++i)
        {
            // The ring entries share the fixed name "cb", while the name passed in stays with the
            // draw context itself.
            EXPECT_TRUE(draw.ring[i]->name == FramecbText("cb"));
            EXPECT_NE(draw.ring[i]->command_buffer, nullptr);
            EXPECT_GE(draw.frame_staging[i].GetCapacity(), 256u);
        }
        // One live command buffer for each ring entry and none from the thread context, so the
        // ring accounts for the full count.
        EXPECT_EQ(fake.live_buffers, 4);
        EXPECT_TRUE(draw.name == FramecbText("cb_scene_rendering"));
    }
    EXPECT_EQ(fake.live_buffers, 0);
    EXPECT_EQ(fake.live_fences, 0);
}

TEST(qzrenderer_vulkan_drawcontext, StartsWithTheDefaultState)
{
    qztest_vulkanfakedevice fake;
    framecb_fakerenderer owner;
    qzrenderer_vulkan_threadcontext context(owner.renderer, FramecbText("main"));
    qzrenderer_vulkan_drawcontext draw(owner.renderer, &context, FramecbText("cb_2d"));
    const qzrenderer_vulkan_pipelinekey& key = draw.pipeline_key;
    EXPECT_EQ(key.primitive, 1);
    EXPECT_EQ(key.primitive_restart, 0);
    // Compared as ten raw bytes from the start of raster, so the test depends on the order and
    // packing of the fields there as well as on their values.
    const uint8_t raster[10] = {0, 0, 4, 4, 4, 4, 2, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&key.raster, raster, 10), 0);
    EXPECT_EQ(key.color_mask, 15);
    EXPECT_EQ(key.stencil_enable + key.stencil_mode + key.stencil_reference + key.depth_bias_enable, 0);
    EXPECT_EQ(key.depth_bias_constant, 1.0f);
    EXPECT_EQ(key.depth_bias_slope, 1.0f);
    EXPECT_EQ(key.viewport[2], 100);
    EXPECT_EQ(key.viewport[3], 100);
    for (uint32_t word : key.vertex_format.attributes)
    {
        EXPECT_EQ(word, 0x30200u);
    }
    // In Vulkan's shader stage bits 0x1 is vertex and 0x20 is compute, so 0x21 covers both. The
    // range must name the same stages, and its 128 bytes are the smallest limit that Vulkan lets a
    // device have.
    EXPECT_EQ(draw.push_constant_stages, 0x21u);
    EXPECT_EQ(draw.push_constant_range.stageFlags, 0x21u);
    EXPECT_EQ(draw.push_constant_range.size, 128u);
    EXPECT_EQ(draw.GetThreadContext(), &context);
    // Without a list the context issues its commands directly; the next test shows both ways.
    EXPECT_EQ(draw.command_list, nullptr);
}

TEST(qzrenderer_vulkan_drawcontext, RecordingAppendsWithAListAttachedAndIssuesOtherwise)
{
    qztest_vulkanfakedevice fake;
    framecb_fakerenderer owner;
    qzrenderer_vulkan_threadcontext context(owner.renderer, FramecbText("main"));
    qzrenderer_vulkan_drawcontext draw(owner.renderer, &context, FramecbText("cb_vr"));
    VkImageMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.image = reinterpret_cast<VkImage>(uintptr_t(0x99));

    // No list is attached, so the barrier reaches the driver at once, on the context's current
    // command buffer.
    draw.RecordImageBarrier(VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, &barrier);
    EXPECT_EQ(fake.barriers, 1);
    EXPECT_EQ(fake.last_barrier_target, draw.GetCurrentCommandBuffer());

    qzrenderer_vulkan_commandlist list(FramecbText("dcl_vr"));
    // From here on the same call appends a record to the list and leaves the driver alone. The
    // context holds a plain pointer to a list that the test owns.
    draw.command_list = &list;
    draw.RecordImageBarrier(VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, &barrier);
    EXPECT_EQ(fake.barriers, 1); // not issued
    ASSERT_EQ(list.GetEntryCount(), 1u);
    EXPECT_EQ(list.GetEntries()[0].kind, qzrenderer_vulkan_commandlist::kPipelineBarrier);
    // Replay issues the stored barrier, which raises the count from 1 to 2.
    list.Replay(draw.GetCurrentCommandBuffer());
    EXPECT_EQ(fake.barriers, 2);
}

TEST(qzrenderer_vulkan, ARecordMadeDeferredTwiceHoldsOnlyTheSecondList)
{
    qztest_vulkanfakedevice fake;
    framecb_fakerenderer owner;
    qzrenderer_vulkan_threadcontext context(owner.renderer, FramecbText("main"));
    qzrenderer_commandbuffer record(FramecbText("cb_scene_rendering"));
    owner.renderer.gl_CommandBufferCreateDeferred(&context, FramecbText("dcl_first"), record);
    // The bare pointer is kept to compare identity later; the record goes on owning the object.
    qzrenderer_state* const state = record.state.get();
    ASSERT_NE(dynamic_cast<qzrenderer_vulkan_drawcontext*>(state), nullptr);
    // The draw context takes the name of the record, while the list takes the name passed to the
    // call.
    EXPECT_TRUE(state->name == FramecbText("cb_scene_rendering"));
    owner.renderer.gl_CommandBufferCreateDeferred(&context, FramecbText("dcl_second"), record);
    EXPECT_EQ(record.state.get(), state); // the draw context stays
    auto* list = dynamic_cast<qzrenderer_vulkan_commandlist*>(record.deferred.get());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->GetName() == FramecbText("dcl_second"));
    // The second call puts a new, empty list in place of the first, so nothing recorded earlier
    // can be replayed by mistake.
    EXPECT_EQ(list->GetEntryCount(), 0u);
}

TEST(qzrenderer_vulkan, WithoutAThreadContextARecordIsNotMadeDeferred)
{
    qztest_vulkanfakedevice fake;
    framecb_fakerenderer owner;
    qztest_logcapture log;
    qzrenderer_commandbuffer record(FramecbText("cb_2d"));
    owner.renderer.gl_CommandBufferCreateDeferred(nullptr, FramecbText("dcl_2d"), record);
    // The refusal comes before anything is built: the record gets neither a draw context nor a
    // list, and the log line names the record, not the list.
    EXPECT_EQ(record.state, nullptr);
    EXPECT_EQ(record.deferred, nullptr);
    EXPECT_EQ(log.Count("(no thread context for deferred command buffer 'cb_2d')\n"), 1);
}

TEST(qzrenderer_vulkan, CommandListsAreCreatedEmptyAndExecuteNeedsBothParts)
{
    qztest_vulkanfakedevice fake;
    framecb_fakerenderer owner;
    std::unique_ptr<qzrenderer_resource> made;
    qzrenderer_resource* returned = owner.renderer.gl_CommandListCreate(made, FramecbText("dcl_sm"));
    // The new list is owned by the pointer passed in; the return value is a second, non-owning way
    // to reach it.
    EXPECT_EQ(returned, made.get());
    auto* list = dynamic_cast<qzrenderer_vulkan_commandlist*>(made.get());
    ASSERT_NE(list, nullptr);
    // A new list already has its starting room for data and entries, although it holds no entry
    // yet.
    EXPECT_EQ(list->GetDataSize(), qzrenderer_vulkan_commandlist::kInitialBytes);
    EXPECT_EQ(list->GetEntryCapacity(), qzrenderer_vulkan_commandlist::kInitialEntries);
    list->AddEndRenderPass();
    // Three calls that cannot replay: no state, a base state that is no draw context and so offers
    // no command buffer, and that same state without a list. They must return quietly.
    owner.renderer.gl_CommandListExecute(nullptr, list);
    qzrenderer_state plain(FramecbText("plain"));
    owner.renderer.gl_CommandListExecute(&plain, list);
    owner.renderer.gl_CommandListExecute(&plain, nullptr);
    EXPECT_EQ(list->GetEntryCount(), 1u); // nothing replayed
}

TEST(qzrenderer_vulkan_sbch, PollAnswersTrueOnceTheFenceSignalsAndReleasesTheStaging)
{
    qztest_vulkanfakedevice fake;
    framecb_fakerenderer owner;
    qzrenderer_vulkan_threadcontext context(owner.renderer, FramecbText("loader"));
    qzrenderer_vulkan_sbch holder(&owner.renderer, &context, FramecbText("loader_sbch"));
    // The holder names its command buffer by adding "cb" to its own name, so log lines tell the
    // two apart.
    EXPECT_TRUE(holder.commands.name == FramecbText("loader_sbchcb"));
    qzrenderer_vulkan_stagingbuffer staging[2];
    qztest_logcapture log;

    // A holder that was never submitted is an ordinary case: the answer is false and nothing is
    // logged.
    EXPECT_FALSE(holder.Poll()); // never submitted
    EXPECT_EQ(log.GetText(), "");

    for (auto& buffer : staging)
    {
        // An in_use of 1 marks a staging buffer as taken. The holder has to set it back to 0 once
        // the GPU is done with the copy.
        buffer.in_use = 1;
        holder.staging.PushBack(&buffer);
    }
    // Together these two flags describe a buffer that was ended and submitted.
    holder.commands.active = true;
    holder.in_flight = true;
    fake.fence_status = VK_NOT_READY;
    // While the fence is not ready, polling releases nothing, since the GPU may still read from
    // the staging memory.
    EXPECT_FALSE(holder.Poll());
    EXPECT_EQ(staging[0].in_use.load(), 1);

    fake.fence_status = VK_SUCCESS;
    // The first poll after the signal answers true and does the clean-up; the next finds nothing
    // in flight and answers false. A caller can therefore act on true without handling the same
    // completion twice.
    EXPECT_TRUE(holder.Poll());
    EXPECT_FALSE(holder.Poll()); // exactly once
    EXPECT_EQ(staging[0].in_use.load(), 0);
    EXPECT_EQ(staging[1].in_use.load(), 0);
    EXPECT_TRUE(holder.staging.IsEmpty());
    EXPECT_FALSE(holder.commands.GetIsActiveFlag());
    // Four polls in total led to a single reset, the one that came with the completion.
    EXPECT_EQ(fake.fence_resets, 1);
}

TEST(qzrenderer_vulkan_sbch, PollWhileRecordingIsACodingIssue)
{
    qztest_vulkanfakedevice fake;
    framecb_fakerenderer owner;
    qzrenderer_vulkan_threadcontext context(owner.renderer, FramecbText("main"));
    qzrenderer_vulkan_sbch holder(&owner.renderer, &context, FramecbText("main_sbch"));
    qztest_logcapture log;
    // A contradictory state: in flight and still recording. Although the fence has signalled, Poll
    // answers false and logs the problem instead of completing the holder.
    holder.commands.recording = true;
    holder.in_flight = true;
    fake.fence_status = VK_SUCCESS;
    EXPECT_FALSE(holder.Poll());
    EXPECT_EQ(log.Count("(sbch 'main_sbch' -> command buffer still recording. coding issue)\n"), 1);
    // Both flags are cleared again so that the holder's destructor meets an idle holder, neither
    // waiting nor complaining.
    holder.commands.recording = false;
    holder.in_flight = false;
}

TEST(qzrenderer_vulkan_sbch, WaitOnAHolderNotInFlightWithStagingIsAnInvalidState)
{
    qztest_vulkanfakedevice fake;
    framecb_fakerenderer owner;
    qzrenderer_vulkan_threadcontext context(owner.renderer, FramecbText("main"));
    qzrenderer_vulkan_sbch holder(&owner.renderer, &context, FramecbText("main_sbch"));
    qzrenderer_vulkan_stagingbuffer staging;
    staging.in_use = 1;
    holder.staging.PushBack(&staging);
    qztest_logcapture log;
    // Staging without a submission has no fence to wait for, so Wait logs the state, calls no
    // driver wait and leaves the buffers marked as taken.
    holder.Wait();
    EXPECT_EQ(log.Count("(sbch 'main_sbch' -> is in invalid state)\n"), 1);
    EXPECT_EQ(staging.in_use.load(), 1);
    EXPECT_EQ(holder.staging.GetCount(), 1u);
    EXPECT_EQ(fake.waits, 0);
    // The staging buffer is declared after the holder and is destroyed before it, so the holder
    // must let go of the pointer first.
    holder.staging.Clear();
}

TEST(qzrenderer_vulkan_sbch, WaitFreesAnInFlightHolderAndAFailedWaitKeepsItsStaging)
{
    struct wait_case
    {
        VkResult result;
        // 0 means that the wait released the staging buffer, 1 that it is still marked as taken.
        uint8_t in_use_after;
        int lines;
    };

    const wait_case cases[] = {{VK_SUCCESS, 0, 0}, {VK_TIMEOUT, 1, 1}, {VK_ERROR_DEVICE_LOST, 1, 1}};
    for (const wait_case& c : cases)
    {
        SCOPED_TRACE(int(c.result));
        // A new fake for each case, so neither the result set for one case nor its counters carry
        // over to the next.
        qztest_vulkanfakedevice fake;
        framecb_fakerenderer owner;
        qzrenderer_vulkan_threadcontext context(owner.renderer, FramecbText("main"));
        qzrenderer_vulkan_sbch holder(&owner.renderer, &context, FramecbText("main_sbch"));
        qzrenderer_vulkan_stagingbuffer staging;
        staging.in_use = 1;
        holder.staging.PushBack(&staging);
        holder.in_flight = true;
        fake.wait_result = c.result;
        qztest_logcapture log;
        holder.Wait();
        // The holder leaves the in-flight state in all three cases. After a failed wait the
        // staging stays taken, because the GPU may not have finished reading it.
        EXPECT_FALSE(holder.in_flight.load());
        EXPECT_EQ(staging.in_use.load(), c.in_use_after);
        EXPECT_EQ(log.Count("(unable to wait for fence for 'main_sbch')\n"), c.lines);
        holder.staging.Clear();
    }
}

TEST(qzrenderer_vulkan_sbch, DestructionWaitsForAnInFlightHolderAndChecksTheBuffer)
{
    qztest_vulkanfakedevice fake;
    framecb_fakerenderer owner;
    qzrenderer_vulkan_threadcontext context(owner.renderer, FramecbText("main"));
    qztest_logcapture log;
    {
        qzrenderer_vulkan_sbch holder(&owner.renderer, &context, FramecbText("main_sbch"));
        holder.commands.active = true;
        // Submitted and unfinished: the destructor must wait once, and that wait also clears the
        // active flag, so the check after it finds nothing to report.
        holder.in_flight = true;
    }
    EXPECT_EQ(fake.waits, 1);
    EXPECT_EQ(log.Count("WaitForCompletion issue"), 0); // the wait finished its work
    {
        qzrenderer_vulkan_sbch holder(&owner.renderer, &context, FramecbText("main_sbch"));
        // Active but not in flight, so there is nothing to wait for and the check reports the
        // flag. The newline in the first pattern below keeps it from also matching the longer
        // line.
        holder.commands.active = true; // ended but never submitted
    }
    EXPECT_EQ(log.Count("WaitForCompletion issue\n"), 1);
    EXPECT_EQ(log.Count("WaitForCompletion issue -> should not be active\n"), 1);
    EXPECT_EQ(fake.live_buffers, 0);
    EXPECT_EQ(fake.live_fences, 0);
    EXPECT_EQ(fake.live_semaphores, 0);
}

TEST(qzrenderer_vulkan_sbch, FenceCreationFailuresNameTheirCause)
{
    struct fence_case
    {
        VkResult result;
        const char* line;
    };

    // Running out of device memory has its own wording, while the other code is printed as an
    // unsigned 32-bit number: VK_ERROR_OUT_OF_HOST_MEMORY is -1 and so appears as 4294967295.
    const fence_case cases[] = {
        {VK_ERROR_OUT_OF_DEVICE_MEMORY, "(unable to create fence for 'main_sbch'. no memory)\n"},
        {VK_ERROR_OUT_OF_HOST_MEMORY, "(unable to create fence for 'main_sbch'. result=4294967295)\n"},
    };
    for (const fence_case& c : cases)
    {
        SCOPED_TRACE(c.line);
        qztest_vulkanfakedevice fake;
        framecb_fakerenderer owner;
        qzrenderer_vulkan_threadcontext context(owner.renderer, FramecbText("main"));
        // Set after the thread context exists and before the holder is built, so the failure falls
        // on the holder's own creation.
        fake.fence_result = c.result;
        qztest_logcapture log;
        qzrenderer_vulkan_sbch holder(&owner.renderer, &context, FramecbText("main_sbch"));
        EXPECT_EQ(holder.fence, nullptr);
        EXPECT_EQ(log.Count(c.line), 1) << log.GetText();
    }
}
