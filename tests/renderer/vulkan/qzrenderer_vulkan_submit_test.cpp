/*
 * Drives a started renderer through recording, submitting and presenting, and checks what is
 * queued, in which order the batch goes out and what each present clears up. The path is the same
 * in several tests: a record is begun and ended on the main context, which queues its command
 * buffer, and a submission then gathers the queued buffers, with staging holders and attachment
 * clears, into one batch that GetLastSubmitBatch shows. The tests also write renderer fields
 * directly, such as release lists, ring use and swap chain extent, to reach states without
 * drawing. One test replaces the queue submit entry of the global function table and puts it back
 * before the next real submission.
 */
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_framebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_image.h"
#include "renderer/vulkan/qzrenderer_vulkan_result.h"
#include "renderer/vulkan/qzrenderer_vulkan_sbch.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "support/qztest_lavapiperenderer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkanrenderpass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
qzstring_u8 SubmitTestText(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// Begins and ends the record on the main context with order; the command buffer it queued.
VkCommandBuffer SubmitTestFrame(qzrenderer_vulkan& renderer, qzrenderer_commandbuffer& record, uint32_t order,
                                bool present)
{
    qzrenderer_state* state = renderer.gl_CommandBufferBegin(renderer.main_context, &record, present);
    auto* draw = dynamic_cast<qzrenderer_vulkan_drawcontext*>(state);
    // An empty ring has no element at ring_position, so it is ruled out here, before the index in
    // the return statement.
    if (draw == nullptr || draw->ring.IsEmpty())
    {
        // The fatal gtest assertions need a function returning void; this one returns a handle, so
        // it records the failure and gives the caller null.
        ADD_FAILURE() << "no draw context";
        return nullptr;
    }
    renderer.gl_CommandBufferEnd(state, order);
    // Read after the end call, so the result is right as long as ending a buffer leaves
    // ring_position on the one just recorded.
    return draw->ring[draw->ring_position]->command_buffer;
}
} // namespace

// Staging work alone does not cause a submission. The first submit has a holder but no command
// buffer, so the holder moves to staging_submits and stays there; the second has one command
// buffer and takes the holder along.
TEST(qzrenderer_vulkan, NothingPendingSubmitsNothingNotEvenTheStagingHolders)
{
    QZTEST_LAVAPIPE_START(start);
    // Asking for the holder before recording anything gives the case under test: staging work
    // pending and no command buffer.
    qzrenderer_vulkan_sbch* holder = start.main->GetStagingHolder();
    ASSERT_NE(holder, nullptr);
    start.renderer.gl_CommandBuffersSubmit();
    EXPECT_TRUE(start.renderer.GetLastSubmitBatch().IsEmpty());
    // Ended and queued, but it waits for a submission that carries a command buffer.
    EXPECT_EQ(start.main->current_holder, nullptr);
    ASSERT_EQ(start.renderer.staging_submits.GetCount(), 1u);
    EXPECT_EQ(start.renderer.staging_submits[0].holder, holder);
    // The flag marks a holder handed to the queue, so queueing it in staging_submits must leave it
    // false.
    EXPECT_FALSE(holder->in_flight.load());

    qzrenderer_commandbuffer record(SubmitTestText("frame"));
    const VkCommandBuffer frame = SubmitTestFrame(start.renderer, record, 0, false);
    start.renderer.gl_CommandBuffersSubmit();
    EXPECT_TRUE(start.renderer.staging_submits.IsEmpty());
    EXPECT_TRUE(holder->in_flight.load());
    // The batch lists the draw command buffer alone; the holder that went with it does not appear
    // there.
    ASSERT_EQ(start.renderer.GetLastSubmitBatch().GetCount(), 1u);
    EXPECT_EQ(start.renderer.GetLastSubmitBatch()[0], frame);
    start.renderer.gl_Finish();
}

// Buffers are queued as zero (order 0), present (order 0), five_a (5) and five_b (5). The expected
// batch is five_a, five_b, zero, present: larger orders go first, equal orders keep the order in
// which they were queued, and the presenting buffer closes the batch.
TEST(qzrenderer_vulkan, TheBatchTakesTheLargestOrdersFirstAndThePresentingBufferLast)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_commandbuffer zero(SubmitTestText("zero"));
    qzrenderer_commandbuffer firstFive(SubmitTestText("five_a"));
    qzrenderer_commandbuffer presenting(SubmitTestText("present"));
    qzrenderer_commandbuffer secondFive(SubmitTestText("five_b"));
    const VkCommandBuffer a = SubmitTestFrame(start.renderer, zero, 0, false);
    // Presents with order 0, the smallest used here, and is queued before both buffers of order 5,
    // so queue order alone would not put it last.
    const VkCommandBuffer p = SubmitTestFrame(start.renderer, presenting, 0, true);
    const VkCommandBuffer b = SubmitTestFrame(start.renderer, firstFive, 5, false);
    const VkCommandBuffer c = SubmitTestFrame(start.renderer, secondFive, 5, false);
    start.renderer.gl_CommandBuffersSubmit();
    const qzlist<VkCommandBuffer>& batch = start.renderer.GetLastSubmitBatch();
    ASSERT_EQ(batch.GetCount(), 4u);
    EXPECT_EQ(std::vector<VkCommandBuffer>(batch.begin(), batch.end()), (std::vector<VkCommandBuffer>{b, c, a, p}));
    start.renderer.gl_Finish();
}

// Both kinds of release carry the frame in which they were made and are destroyed by age. With
// release frame n, the presents that find the counter at n to n + 4 keep them, and the one that
// finds n + 5 removes both.
TEST(qzrenderer_vulkan, AReleaseIsDestroyedAtThePresentThatFindsItFiveFramesOld)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_vulkan& renderer = start.renderer;
    auto texture = std::make_unique<qzrenderer_vulkan_texturerelease>();
    texture->renderer = &renderer;
    // The age is counted from this stamp, so it has to be the counter's value before the first
    // present below.
    texture->frame = renderer.frame_counter;
    {
        // The texture list is filled under its mutex, held just for the insertion so that it is
        // free again when gl_SwapBuffer runs.
        std::lock_guard lock(renderer.texture_release_mutex);
        renderer.texture_releases.PushBack(std::move(texture));
    }
    // The entry is made inside the list and filled through the returned pointer; the texture
    // release above is built first and then moved in.
    qzrenderer_vulkan_bufferrelease* buffer = renderer.buffer_releases.EmplaceBack();
    buffer->renderer = &renderer;
    buffer->frame = renderer.frame_counter;
    // A real buffer gives the release something to destroy. The assertion stops the test if there
    // is none, since the counts below would then prove little.
    ASSERT_TRUE(renderer.CreateBuffer(buffer->buffer, 256, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, SubmitTestText("released")));
    const uint64_t released = renderer.frame_counter;
    // The loop relies on gl_SwapBuffer advancing frame_counter; it ends with the counter at
    // released + 5 and both entries still listed.
    while (renderer.frame_counter < released + 5)
    {
        renderer.gl_SwapBuffer();
        EXPECT_EQ(renderer.texture_releases.GetCount(), 1u);
        EXPECT_EQ(renderer.buffer_releases.GetCount(), 1u);
    }
    // This present finds the counter at n + 5.
    renderer.gl_SwapBuffer();
    EXPECT_EQ(renderer.texture_releases.GetCount(), 0u);
    EXPECT_EQ(renderer.buffer_releases.GetCount(), 0u);
}

// A ring's share is its size divided by the number of swap chain images. Using exactly the share
// is accepted and one byte more is reported once, so both rings are tried with an extra of 0 and
// of 1.
TEST(qzrenderer_vulkan, AUniformRingUsingMoreThanItsFrameShareIsReportedAtThePresent)
{
    QZTEST_LAVAPIPE_START(start);

    struct ringcase
    {
        // Selects the ring and is also the name expected in the log line.
        const char* ring;
        // Bytes used beyond the share.
        uint32_t extra;
        int lines;
    };

    for (const ringcase& c : {ringcase{"ub_common", 0, 0}, ringcase{"ub_common", 1, 1}, ringcase{"ub_custom", 0, 0},
                              ringcase{"ub_custom", 1, 1}})
    {
        SCOPED_TRACE(std::string(c.ring) + " +" + std::to_string(c.extra));
        qzrenderer_vulkan_uniformring& ring =
            std::string(c.ring) == "ub_common" ? start.main->common_uniform_ring : start.main->custom_uniform_ring;
        // Without swap chain images the count is 0; taking 1 instead avoids a division by zero and
        // makes the whole ring one share.
        const uint32_t images = start.renderer.swapchain_image_count != 0 ? start.renderer.swapchain_image_count : 1;
        const uint32_t share = ring.size / images;
        // Set by hand, so no uniform data has to be written to reach the limit.
        ring.used_this_frame = share + c.extra;
        qztest_logcapture log;
        start.renderer.gl_SwapBuffer();
        // The text has to match to the last character, double spaces included. The position is
        // read after the present, so the match also needs the present to leave write_position as
        // reported.
        const std::string line =
            "('main' " + std::string(c.ring) + " buffer overflow:  tused=" + std::to_string(share + c.extra) +
            "  reserved=" + std::to_string(share) + "  pos=" + std::to_string(ring.write_position) + ")\n";
        EXPECT_EQ(log.Count(line), c.lines) << log.GetText();
        // The present starts the count again whether or not it reported an overflow.
        EXPECT_EQ(ring.used_this_frame, 0u);
    }
}

// Three calls must return without a log line or a new swap chain generation: both sides zero, one
// side zero, and the size already in use.
TEST(qzrenderer_vulkan, ResizingToNoSizeOrTheSameSizeDoesNothing)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_vulkan& renderer = start.renderer;
    const uint64_t generation = renderer.swapchain_generation;
    // Written by hand so that 640x480 counts as the current size in the third call.
    renderer.swapchain_extent = {640, 480};
    qztest_logcapture log;
    renderer.gl_Resize(false, 0, 0);
    renderer.gl_Resize(false, 640, 0);
    renderer.gl_Resize(false, 640, 480);
    EXPECT_EQ(log.Count("gl_Resize"), 0);
    EXPECT_EQ(renderer.swapchain_generation, generation);
    // The made-up extent is taken back before the renderer is torn down.
    renderer.swapchain_extent = {0, 0};
}

// Runs the same frame with the output off and then on. The frame_begun counter moves either way;
// the five log lines appear once each when it is on and not at all when it is off.
TEST(qzrenderer_vulkan, DebugOutputWritesTheFrameAndGroupLinesOnlyWhenOn)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_vulkan& renderer = start.renderer;
    for (bool on : {false, true})
    {
        SCOPED_TRACE(on);
        renderer.gl_DebugOutputEnable(on);
        EXPECT_EQ(renderer.gl_DebugOutputIsEnabled(), on);
        qztest_logcapture log;
        renderer.gl_FrameBegin();
        EXPECT_EQ(renderer.frame_begun, 1);
        renderer.gl_DebugMarkerBegin("sky");
        // A null name is accepted and is logged as an empty one, which is the '' line expected
        // below.
        renderer.gl_DebugMarkerEnd(nullptr);
        renderer.gl_FrameEnd();
        EXPECT_EQ(renderer.frame_begun, 0);
        renderer.gl_SwapBuffer();
        const int expected = on ? 1 : 0;
        EXPECT_EQ(log.Count("gldebug -> 'frame begin'\n"), expected);
        EXPECT_EQ(log.Count("gldebug -> 'sky'\n"), expected);
        EXPECT_EQ(log.Count("gldebug -> ''\n"), expected);
        EXPECT_EQ(log.Count("gldebug -> 'frame end'\n"), expected);
        EXPECT_EQ(log.Count("gldebug -> gl_SwapBuffer\n"), expected);
    }
    renderer.gl_DebugOutputEnable(false);
}

// A pending attachment clear is recorded into a command buffer of its own, and that buffer must
// come first in the batch, even before a frame of order 3.
TEST(qzrenderer_vulkan, AFramebuffersFirstClearGoesAheadOfEveryCommandBuffer)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_vulkan& renderer = start.renderer;
    // Lives outside the inner block, so the view and framebuffer that refer to it are destroyed
    // with the target before the image is released.
    qzrenderer_vulkan_image image;
    VkImageCreateInfo info = qztest_Rgba8ImageInfo(4, 4, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
    ASSERT_TRUE(renderer.CreateImage(image, info, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, SubmitTestText("fb_clear")));
    {
        // A one-layer colour framebuffer, made by hand: it owns the pass, the view and the framebuffer.
        qzrenderer_vulkan_framebuffer target(&renderer, SubmitTestText("fb_clear"));
        target.render_pass = qztest_ColourRenderPass(renderer.device);
        ASSERT_NE(target.render_pass, nullptr);
        target.width = 4;
        target.height = 4;
        target.layer_count = 1;
        target.attachment_kinds.PushBack(qzrenderer_vulkan_framebuffer::kAttachmentColor);
        // The view and framebuffer are created straight into this entry, so the target's
        // destruction takes them even if a later assertion leaves the test early.
        qzrenderer_vulkan_framebufferentry* entry = target.entries.PushBack(qzrenderer_vulkan_framebufferentry());
        entry->image = image.image;
        VkImageViewCreateInfo view = {};
        view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        view.image = image.image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = VK_FORMAT_R8G8B8A8_UNORM;
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        ASSERT_EQ(qzvk.vkCreateImageView(renderer.device, &view, nullptr, &entry->view), VK_SUCCESS);
        VkFramebufferCreateInfo framebuffer = {};
        framebuffer.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        framebuffer.renderPass = target.render_pass;
        framebuffer.attachmentCount = 1;
        framebuffer.pAttachments = &entry->view;
        framebuffer.width = 4;
        framebuffer.height = 4;
        framebuffer.layers = 1;
        ASSERT_EQ(qzvk.vkCreateFramebuffer(renderer.device, &framebuffer, nullptr, &entry->framebuffer), VK_SUCCESS);
        {
            // The clear is queued by hand under the list's mutex; the lock ends with this block,
            // before the submission that works through the list.
            std::lock_guard lock(renderer.attachment_clear_mutex);
            renderer.attachment_clears.PushBack({&target, nullptr, 1, false});
        }
        qzrenderer_commandbuffer record(SubmitTestText("frame"));
        const VkCommandBuffer frame = SubmitTestFrame(renderer, record, 3, false);
        // Index and buffer are read before submitting, because the submission moves
        // attach_clear_index on to the next of the four clear buffers.
        const uint64_t index = renderer.attach_clear_index;
        const VkCommandBuffer clears = renderer.attach_clear_buffers[index]->command_buffer;
        renderer.gl_CommandBuffersSubmit();
        const qzlist<VkCommandBuffer>& batch = renderer.GetLastSubmitBatch();
        EXPECT_EQ(std::vector<VkCommandBuffer>(batch.begin(), batch.end()),
                  (std::vector<VkCommandBuffer>{clears, frame}));
        EXPECT_TRUE(renderer.attachment_clears.IsEmpty());
        // The index wraps: after 0 comes 1, after 3 comes 0.
        EXPECT_EQ(renderer.attach_clear_index, (index + 1) % 4);
        renderer.gl_Finish();
    }
    image.Release();
}

namespace
{
// Holds the count in a function static, so that the quit callback can reach it without capturing
// anything.
int& SubmitTestQuitRequests()
{
    static int requests = 0;
    return requests;
}

// Has the signature of vkQueueSubmit so it can take that entry's place. It passes nothing to the
// device and reports a lost device.
VkResult SubmitTestFailingSubmit(VkQueue, uint32_t, const VkSubmitInfo*, VkFence)
{
    return VK_ERROR_DEVICE_LOST;
}
} // namespace

// Fails one submission with a staging holder pending and one without. The holder decides which
// crash message is written; both ask to quit once, and a holder that did not get out stays queued
// for the next submission.
TEST(qzrenderer_vulkan, AFailedSubmissionWritesTheCrashReportAsksToQuitAndKeepsTheHolders)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_vulkan& renderer = start.renderer;
    qzrenderer_vulkan_SetQuitRequest([] { ++SubmitTestQuitRequests(); });
    // The static outlives a run of the test, so a repeated run has to start again from zero.
    SubmitTestQuitRequests() = 0;

    struct failcase
    {
        // Whether a staging holder is pending when the submission fails.
        bool holder;
        const char* text;
    };

    for (const failcase& c : {failcase{true, "failed to submit staging commandbuffers"},
                              failcase{false, "failed to submit draw commandbuffers"}})
    {
        SCOPED_TRACE(c.text);
        if (c.holder)
        {
            start.main->GetStagingHolder();
        }
        qzrenderer_commandbuffer record(SubmitTestText("frame"));
        SubmitTestFrame(renderer, record, 0, false);
        // The function table is global, so the real entry is saved here and put back right after
        // the failing call; the second submission below needs it.
        const auto saved = qzvk.vkQueueSubmit;
        qzvk.vkQueueSubmit = &SubmitTestFailingSubmit;
        qztest_logcapture log;
        EXPECT_FALSE(renderer.Submit(false));
        qzvk.vkQueueSubmit = saved;
        EXPECT_EQ(log.Count(std::string("FATAL ERROR: vulkan crash message '") + c.text + "'"), 1) << log.GetText();
        // The first case keeps its one holder; the second never had one.
        EXPECT_EQ(renderer.staging_submits.GetCount(), c.holder ? 1u : 0u);
        // What stayed queued goes with the next submission that works.
        SubmitTestFrame(renderer, record, 0, false);
        EXPECT_TRUE(renderer.Submit(false));
        EXPECT_TRUE(renderer.staging_submits.IsEmpty());
        renderer.gl_Finish();
    }
    // One request for each failed submission: two cases, two requests.
    EXPECT_EQ(SubmitTestQuitRequests(), 2);
    qzrenderer_vulkan_SetQuitRequest(nullptr);
}
