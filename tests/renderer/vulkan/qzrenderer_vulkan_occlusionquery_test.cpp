/*
 * Runs the occlusion queries of a lavapipe renderer through their whole life: taking an index from
 * a fixed pool, waiting for a reset, being begun and ended through a draw context, and being
 * polled for a sample count. The renderer's query_resets list ties the steps together. A new query
 * enters it, RecordQueryResets empties it into a command buffer, and a query whose result has been
 * read enters it again. A query must have been reset before its begin is accepted.
 */
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_occlusionquery.h"
#include "support/qztest_lavapiperenderer.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace querytest
{
qzstring_u8 QueryName(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// The downcast is unchecked, so the resource must be non-null and come from gl_QueryCreate. The
// unique_ptr keeps the ownership.
qzrenderer_vulkan_occlusionquery& AsQuery(std::unique_ptr<qzrenderer_resource>& resource)
{
    return *static_cast<qzrenderer_vulkan_occlusionquery*>(resource.get());
}

// Submits the draw context's current command buffer and waits for it.
void SubmitAndWait(qztest_lavapiperenderer& start, qzrenderer_vulkan_framecb& cb)
{
    ASSERT_TRUE(cb.End());
    VkSubmitInfo submit = {};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cb.command_buffer;
    {
        // Vulkan requires access to a queue to be synchronised by the caller, so the submission
        // holds the renderer's queue mutex. The wait below runs without it.
        std::lock_guard lock(start.renderer.queue_mutex);
        ASSERT_EQ(qzvk.vkQueueSubmit(start.renderer.graphics_queue, 1, &submit, cb.fence), VK_SUCCESS);
    }
    // The submission goes straight to vkQueueSubmit, so the mark that the fence is in flight is
    // set by hand here.
    cb.fence_pending = true;
    ASSERT_TRUE(cb.WaitForFence());
}
} // namespace querytest

TEST(qzrenderer_vulkan_occlusionquery, ThePoolHandsOutItsLastIndexFirstAndRefusesTheHundredTwentyNinth)
{
    QZTEST_LAVAPIPE_START(start);
    std::vector<std::unique_ptr<qzrenderer_resource>> queries(128);
    for (std::unique_ptr<qzrenderer_resource>& query : queries)
    {
        ASSERT_TRUE(start.renderer.gl_QueryCreate(query));
    }
    // Query i gets index 127 - i, so the first holds 127 and the last holds 0.
    EXPECT_EQ(querytest::AsQuery(queries[0]).index, 127u);
    EXPECT_EQ(querytest::AsQuery(queries[127]).index, 0u);

    qztest_logcapture log;
    std::unique_ptr<qzrenderer_resource> extra;
    EXPECT_FALSE(start.renderer.gl_QueryCreate(extra));
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(log.Count("(no free occlusion queries left!)\n"), 1);

    // queries[5] held index 127 - 5 = 122. Its deletion gives that index back, and the next
    // creation takes it.
    queries[5].reset();
    ASSERT_TRUE(start.renderer.gl_QueryCreate(extra));
    EXPECT_EQ(querytest::AsQuery(extra).index, 122u);
}

TEST(qzrenderer_vulkan_occlusionquery, ADeletedQueryLeavesTheResetList)
{
    QZTEST_LAVAPIPE_START(start);
    std::unique_ptr<qzrenderer_resource> kept;
    std::unique_ptr<qzrenderer_resource> dropped;
    ASSERT_TRUE(start.renderer.gl_QueryCreate(kept));
    ASSERT_TRUE(start.renderer.gl_QueryCreate(dropped));
    ASSERT_EQ(start.renderer.query_resets.GetCount(), 2u);
    dropped.reset();
    ASSERT_EQ(start.renderer.query_resets.GetCount(), 1u);
    EXPECT_EQ(start.renderer.query_resets[0], kept.get());
}

TEST(qzrenderer_vulkan_occlusionquery, BeginningTwiceRecordsOneBeginAndAnUnresetQueryIsNotBegun)
{
    QZTEST_LAVAPIPE_START(start);
    std::unique_ptr<qzrenderer_resource> query;
    ASSERT_TRUE(start.renderer.gl_QueryCreate(query));
    qzrenderer_vulkan_drawcontext draw(start.renderer, start.main, querytest::QueryName("cb_query"));
    qzrenderer_vulkan_commandlist list(querytest::QueryName("dcl_query"));
    draw.command_list = &list;

    start.renderer.gl_QueryBegin(&draw, *query); // no reset recorded yet
    EXPECT_EQ(list.GetEntryCount(), 0u);
    // Stands in for a recorded reset, so that the next begin is accepted.
    querytest::AsQuery(query).reset = 1;
    start.renderer.gl_QueryBegin(&draw, *query);
    start.renderer.gl_QueryBegin(&draw, *query);
    start.renderer.gl_QueryEnd(&draw, *query);
    start.renderer.gl_QueryEnd(&draw, *query);
    ASSERT_EQ(list.GetEntryCount(), 2u);
    EXPECT_EQ(list.GetEntries()[0].kind, qzrenderer_vulkan_commandlist::kBeginQuery);
    EXPECT_EQ(list.GetEntries()[1].kind, qzrenderer_vulkan_commandlist::kEndQuery);
    // The query counts as pending once its end is recorded; nothing has been submitted here.
    EXPECT_TRUE(query.get() != nullptr && querytest::AsQuery(query).IsPending());
    // The list is destroyed before the draw context, which would otherwise be left pointing at it.
    draw.command_list = nullptr;
}

TEST(qzrenderer_vulkan_occlusionquery, AQueryAroundNothingCountsZeroOnTheFourthPollOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    std::unique_ptr<qzrenderer_resource> resource;
    ASSERT_TRUE(start.renderer.gl_QueryCreate(resource));
    auto& query = querytest::AsQuery(resource);
    // 99 is a marker: a later zero must have been written by the poll.
    uint64_t samples = 99;
    EXPECT_EQ(query.PollResult(samples), qzrenderer_query::poll::not_ended);

    qzrenderer_vulkan_drawcontext draw(start.renderer, start.main, querytest::QueryName("cb_query"));
    qzrenderer_vulkan_framecb& cb = *draw.ring[draw.ring_position];
    const VkCommandBuffer commands = cb.Begin();
    ASSERT_NE(commands, nullptr);
    // The reset has to come before the begin in the same command buffer, as Vulkan demands of a
    // query that is used anew.
    start.renderer.RecordQueryResets(commands);
    EXPECT_TRUE(start.renderer.query_resets.IsEmpty());
    EXPECT_EQ(query.reset, 1);
    start.renderer.gl_QueryBegin(&draw, query);
    start.renderer.gl_QueryEnd(&draw, query);
    querytest::SubmitAndWait(start, cb);

    // The fence has already been waited for, so these three answers do not come from unfinished
    // GPU work.
    for (int poll = 0; poll < 3; ++poll)
    {
        EXPECT_EQ(query.PollResult(samples), qzrenderer_query::poll::not_yet);
    }
    samples = 99;
    EXPECT_EQ(query.PollResult(samples), qzrenderer_query::poll::ready);
    EXPECT_EQ(samples, 0u);
    EXPECT_FALSE(query.IsPending());
    // It has to be reset again before its next use.
    EXPECT_EQ(start.renderer.query_resets.GetCount(), 1u);
    EXPECT_EQ(query.reset, 0);
}
