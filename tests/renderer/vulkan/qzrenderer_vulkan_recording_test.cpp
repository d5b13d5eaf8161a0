/*
 * Drives command-buffer recording through the renderer's gl_ calls on lavapipe, without a window,
 * and checks the context fields and queued work those calls leave behind. A begin yields the
 * record's context, passes open and close on it, and the end either queues a ring entry in
 * pending_draws or, for a deferred record, leaves the commands in its list. With no swap to take
 * the queued entries, SubmitPending hands them to the graphics queue and marks their fences
 * pending. Tests that submit end by waiting for the queue to go idle, before their locals are
 * destroyed.
 */
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_framebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "support/qztest_lavapiperenderer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkanrenderpass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>

namespace recordingtest
{
qzstring_u8 RecordName(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// A framebuffer record over a 4 × 4 image of its own, through the external-image path.
struct imagetarget
{
    explicit imagetarget(qzrenderer_vulkan& owner)
        : renderer(owner)
    {
        VkImageCreateInfo info =
            qztest_Rgba8ImageInfo(4, 4, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT);
        EXPECT_TRUE(owner.CreateImage(image, info, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, RecordName("target")));
        auto object = std::make_unique<qzrenderer_vulkan_framebuffer>(&owner, RecordName("target"));
        external.image = image.image;
        external.format = VK_FORMAT_R8G8B8A8_UNORM;
        external.width = 4;
        external.height = 4;
        // Besides setting up the framebuffer object, this call is what fills external.view, which
        // the destructor below has to destroy.
        EXPECT_TRUE(object->CreateForExternalImage(external));
        record.fbo = std::move(object);
        record.viewport = {0, 0, 4, 4, 1.0f};
    }

    ~imagetarget()
    {
        // Users go before what they use: the framebuffer object refers to the view, and the view
        // to the image. Vulkan forbids destroying a view or image that something live still
        // depends on.
        record.fbo.reset();
        qzvk.vkDestroyImageView(renderer.device, external.view, nullptr);
        image.Release();
    }

    imagetarget(const imagetarget&) = delete;
    imagetarget& operator=(const imagetarget&) = delete;

    qzrenderer_vulkan& renderer;
    qzrenderer_vulkan_image image;
    qzrenderer_vulkan_externalimage external;
    qzrenderer_framebuffer record;
};

// Submits what the swap would, for a renderer without a window, and waits.
void SubmitPending(qztest_lavapiperenderer& start)
{
    // Lock order is pending_draw_mutex outside, queue_mutex inside. The outer lock spans the loop
    // and the Clear, so no entry can be queued in between and dropped without being submitted.
    std::lock_guard lock(start.renderer.pending_draw_mutex);
    for (const qzrenderer_vulkan_pendingdraw& draw : start.renderer.pending_draws)
    {
        // One submit per entry, because a submission signals a single fence and every ring entry
        // waits on its own.
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &draw.entry->command_buffer;
        std::lock_guard queueLock(start.renderer.queue_mutex);
        ASSERT_EQ(qzvk.vkQueueSubmit(start.renderer.graphics_queue, 1, &submit, draw.entry->fence), VK_SUCCESS);
        // Tells the entry that its fence is in flight, so that the next begin to reach it waits
        // before recording over commands the queue may still be running.
        draw.entry->fence_pending = true;
    }
    start.renderer.pending_draws.Clear();
}
} // namespace recordingtest

TEST(qzrenderer_vulkan_drawcontext, TheFirstBeginMakesTheContextAndEachBeginTakesTheNextRingEntry)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_commandbuffer record(recordingtest::RecordName("cb_scene"));
    qzrenderer_state* first = start.renderer.gl_CommandBufferBegin(start.main, &record, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, record.state.get());
    auto* context = static_cast<qzrenderer_vulkan_drawcontext*>(first);
    EXPECT_TRUE(context->name == recordingtest::RecordName("cb_scene"));
    const uint32_t ringSize = uint32_t(context->ring.GetCount());
    // The position advances before recording, so a new context starts on entry 1, not 0. The
    // modulo keeps the check right for a ring of one, where 1 % 1 is 0.
    EXPECT_EQ(context->ring_position, 1u % ringSize);
    EXPECT_TRUE(context->ring[context->ring_position]->recording);
    start.renderer.gl_CommandBufferEnd(first, 7);
    ASSERT_EQ(start.renderer.pending_draws.GetCount(), 1u);
    EXPECT_EQ(start.renderer.pending_draws[0].order, 7);
    // The queue holds a plain pointer to the entry, while the context's ring keeps ownership.
    EXPECT_EQ(start.renderer.pending_draws[0].entry, context->ring[1 % ringSize].get());
    recordingtest::SubmitPending(start);

    // Round the ring and back onto the submitted entry: its fence is waited for before it records again.
    for (uint32_t i = 0; i < ringSize; ++i)
    {
        EXPECT_EQ(start.renderer.gl_CommandBufferBegin(start.main, &record, false), first);
        // With a ring of three, the positions are 2, 0 and 1. The last round thus lands on entry
        // 1, which was submitted before the loop.
        EXPECT_EQ(context->ring_position, (2 + i) % ringSize);
        EXPECT_TRUE(context->ring[context->ring_position]->recording);
        start.renderer.gl_CommandBufferEnd(first, 0);
        recordingtest::SubmitPending(start);
    }
    // Vulkan wants access to a queue serialised, waits included, hence the lock. Being declared
    // last, it is released before the record and the renderer are destroyed.
    std::lock_guard lock(start.renderer.queue_mutex);
    qzvk.vkQueueWaitIdle(start.renderer.graphics_queue);
}

TEST(qzrenderer_vulkan_drawcontext, ADeferredContextRecordsOnlyIntoItsList)
{
    QZTEST_LAVAPIPE_START(start);
    recordingtest::imagetarget target(start.renderer);
    qzrenderer_commandbuffer record(recordingtest::RecordName("cb_deferred"));
    start.renderer.gl_CommandBufferCreateDeferred(start.main, record.name, record);
    qzrenderer_state* ctx = start.renderer.gl_CommandBufferBegin(start.main, &record, false);
    ASSERT_NE(ctx, nullptr);
    auto* context = static_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    const float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(start.renderer.gl_RenderPassBegin(ctx, &target.record, 0, true, true, true, colour,
                                                  target.record.viewport, "deferred"));
    start.renderer.gl_RenderPassEnd(ctx);
    start.renderer.gl_CommandBufferEnd(ctx, 0);
    // The ring exists for a deferred context too, but stays untouched: no entry is recording, none
    // has a fence in flight, and the end queues nothing for the swap.
    for (const std::unique_ptr<qzrenderer_vulkan_framecb>& entry : context->ring)
    {
        EXPECT_FALSE(entry->recording);
        EXPECT_FALSE(entry->fence_pending);
    }
    EXPECT_TRUE(start.renderer.pending_draws.IsEmpty());
    const auto& list = static_cast<const qzrenderer_vulkan_commandlist&>(*record.deferred);
    ASSERT_EQ(list.GetEntryCount(), 4u); // begin, viewport, scissor, end
    EXPECT_EQ(list.GetEntries()[0].kind, qzrenderer_vulkan_commandlist::kBeginRenderPass);
    EXPECT_EQ(list.GetEntries()[1].kind, qzrenderer_vulkan_commandlist::kViewport);
    EXPECT_EQ(list.GetEntries()[2].kind, qzrenderer_vulkan_commandlist::kScissor);
    EXPECT_EQ(list.GetEntries()[3].kind, qzrenderer_vulkan_commandlist::kEndRenderPass);
}

TEST(qzrenderer_vulkan_drawcontext, AClipPlaneLastsOnePassAndUnpairedPassCallsAreOnlyLogged)
{
    QZTEST_LAVAPIPE_START(start);
    recordingtest::imagetarget target(start.renderer);
    qzrenderer_commandbuffer record(recordingtest::RecordName("cb_passes"));
    qzrenderer_state* ctx = start.renderer.gl_CommandBufferBegin(start.main, &record, false);
    ASSERT_NE(ctx, nullptr);
    auto* context = static_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    // Set before any pass is open, so the first pass is the one that uses the plane. The counter
    // is read beforehand to measure the change.
    ctx->clipplane_active = true;
    ctx->clipplane = {0.0, 1.0, 0.0, 2.0};
    const int32_t counter = ctx->clipplane_counter;
    const float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    qztest_logcapture log;
    ASSERT_TRUE(start.renderer.gl_RenderPassBegin(ctx, &target.record, 0, true, true, true, colour,
                                                  target.record.viewport, "first"));
    // While a pass is open, the pipeline key carries the target's render pass, since a Vulkan
    // pipeline is built against a particular render pass.
    EXPECT_EQ(context->pipeline_key.render_pass,
              target.record.GetObject() != nullptr
                  ? static_cast<qzrenderer_vulkan_framebuffer*>(target.record.GetObject())->render_pass
                  : nullptr);
    // A second begin closes the open pass instead of nesting one in it.
    ASSERT_TRUE(start.renderer.gl_RenderPassBegin(ctx, &target.record, 0, true, true, true, colour,
                                                  target.record.viewport, "second"));
    EXPECT_EQ(log.Count("gl_RenderPassBegin called without End\n"), 1);
    EXPECT_FALSE(ctx->clipplane_active);
    EXPECT_EQ(ctx->clipplane_counter, counter + 1); // the next pass is told the plane changed
    start.renderer.gl_RenderPassEnd(ctx);
    // Ending the pass clears both the target and the key, so nothing of the closed pass carries
    // over into later state.
    EXPECT_EQ(context->render_target, nullptr);
    EXPECT_EQ(context->pipeline_key.render_pass, nullptr);
    // With no pass open, this call just logs, and the command buffer can still be ended and
    // submitted below.
    start.renderer.gl_RenderPassEnd(ctx);
    EXPECT_EQ(log.Count("gl_RenderPassEnd called without Begin\n"), 1);
    start.renderer.gl_CommandBufferEnd(ctx, 0);
    recordingtest::SubmitPending(start);
    std::lock_guard lock(start.renderer.queue_mutex);
    qzvk.vkQueueWaitIdle(start.renderer.graphics_queue);
}

TEST(qzrenderer_vulkan_drawcontext, AContextDeletedBeforeTheSwapTakesItsEndedWorkAlong)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_commandbuffer kept(recordingtest::RecordName("cb_kept"));
    qzrenderer_commandbuffer gone(recordingtest::RecordName("cb_gone"));
    start.renderer.gl_CommandBufferEnd(start.renderer.gl_CommandBufferBegin(start.main, &kept, false), 1);
    // The true argument makes this the presenting context. The order 2 passed to the end is
    // replaced by -1, as checked below.
    start.renderer.gl_CommandBufferEnd(start.renderer.gl_CommandBufferBegin(start.main, &gone, true), 2);
    EXPECT_EQ(start.renderer.presenting_context, gone.state.get());
    ASSERT_EQ(start.renderer.pending_draws.GetCount(), 2u);
    EXPECT_EQ(start.renderer.pending_draws[1].order, -1); // the presenting context's goes last
    // Deleting the context frees its ring, and the queued draw points into that ring. The entry
    // has to leave pending_draws as well, or SubmitPending would read freed memory.
    gone.state.reset();
    ASSERT_EQ(start.renderer.pending_draws.GetCount(), 1u);
    EXPECT_TRUE(start.renderer.pending_draws[0].name == recordingtest::RecordName("cb_kept"));
    EXPECT_EQ(start.renderer.presenting_context, nullptr);
    recordingtest::SubmitPending(start);
    std::lock_guard lock(start.renderer.queue_mutex);
    qzvk.vkQueueWaitIdle(start.renderer.graphics_queue);
}
