/*
 * Hands out the slots of one occlusion query pool and leads each through a fixed cycle: reset,
 * begin, end, poll. Creating a query or reading its result queues a reset, and RecordQueryResets
 * must record that before gl_QueryBegin accepts the query again. The free slots and the queued
 * resets belong to the renderer and are shared under query_mutex.
 */
#include "renderer/vulkan/qzrenderer_vulkan_occlusionquery.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzvk_api_commands.h"

#include <mutex>

namespace
{
constexpr VkFlags kQueryResult64 = 0x1;
constexpr VkFlags kQueryResultWithAvailability = 0x4;

using QueryResetPool = void (*)(VkCommandBuffer, VkQueryPool, uint32_t, uint32_t);
using QueryPoolResults = VkResult (*)(VkDevice, VkQueryPool, uint32_t, uint32_t, size_t, void*, VkDeviceSize, VkFlags);

// Appends under the query mutex, which the caller holds.
void QueueQueryReset(qzrenderer_vulkan& renderer, qzrenderer_vulkan_occlusionquery* query)
{
    qzlist<qzrenderer_vulkan_occlusionquery*>& list = renderer.query_resets;
    if (list.GetCount() == list.GetCapacity())
    {
        // Grows by half plus 8, so an empty list asks for 8 places, then 20, then 38; the constant
        // is what gets it off zero.
        list.Reserve(list.GetCapacity() * 3 / 2 + 8);
    }
    list.PushBack(query);
}
} // namespace

qzrenderer_vulkan_occlusionquery::qzrenderer_vulkan_occlusionquery(qzrenderer_vulkan* owner, VkQueryPool queryPool,
                                                                   uint32_t queryIndex)
    : renderer(owner)
    , pool(queryPool)
    , index(queryIndex)
{
}

// Returns the slot and withdraws queued resets under one lock, so RecordQueryResets cannot meet
// this query halfway through.
qzrenderer_vulkan_occlusionquery::~qzrenderer_vulkan_occlusionquery()
{
    if (renderer == nullptr)
    {
        return;
    }
    std::lock_guard lock(renderer->query_mutex);
    qzlist<uint32_t>& free = renderer->free_queries;
    if (free.GetCount() == free.GetCapacity())
    {
        free.Reserve(free.GetCapacity() * 3 / 2 + 16);
    }
    free.PushBack(index);
    // A reset still queued would otherwise be recorded through this object once it is gone.
    qzlist<qzrenderer_vulkan_occlusionquery*>& resets = renderer->query_resets;
    // Runs backwards so that removing an entry does not shift those still to be looked at.
    for (uint64_t i = resets.GetCount(); i > 0; --i)
    {
        if (resets[i - 1] == this)
        {
            resets.RemoveAt(i - 1);
        }
    }
}

// Does not wait for the GPU. The state stays kEnded until a result arrives, so the caller can
// simply ask again after not_yet.
qzrenderer_query::poll qzrenderer_vulkan_occlusionquery::PollResult(uint64_t& samples)
{
    samples = 0;
    if (pool == nullptr || state != kEnded)
    {
        return poll::not_ended;
    }
    ++polls;
    // The first kQuietPolls calls after a begin answer without asking Vulkan at all.
    if (polls <= kQuietPolls)
    {
        return poll::not_yet;
    }
    // Receives the sample count first and the availability word second, both 64 bits wide as the
    // flags request.
    uint64_t values[2] = {0, 0};
    const VkResult result = qzvk_Call<QueryPoolResults>(qzvk.vkGetQueryPoolResults)(
        renderer->device, pool, index, 1, sizeof values, values, sizeof(uint64_t),
        kQueryResult64 | kQueryResultWithAvailability);
    // Without a wait flag Vulkan reports VK_NOT_READY for an unfinished query; errors end here too
    // and also read as not_yet.
    if (result != VK_SUCCESS)
    {
        return poll::not_yet;
    }
    {
        std::lock_guard lock(renderer->query_mutex);
        QueueQueryReset(*renderer, this);
    }
    samples = values[0];
    // Idle alone does not allow a new begin: reset is still 0 until the reset queued above has
    // been recorded.
    state = kIdle;
    return poll::ready;
}

bool qzrenderer_vulkan::gl_QueryCreate(std::unique_ptr<qzrenderer_resource>& query)
{
    uint32_t index = 0;
    {
        std::lock_guard lock(query_mutex);
        if (free_queries.IsEmpty())
        {
            qzsysdebug::Debug(true, "qzrenderer_vulkan", "(no free occlusion queries left!)\n");
            return false;
        }
        // Taking the slot off the list under the lock keeps two threads from getting the same one.
        index = free_queries.Back();
        free_queries.PopBack();
    }
    auto created = std::make_unique<qzrenderer_vulkan_occlusionquery>(this, occlusion_query_pool, index);
    {
        std::lock_guard lock(query_mutex);
        // A Vulkan query is undefined until its first reset, so a new one is queued before it can
        // be begun.
        QueueQueryReset(*this, created.get());
    }
    // May destroy a query the caller held before, whose destructor locks query_mutex itself; the
    // lock above must therefore be released by now.
    query = std::move(created);
    return true;
}

void qzrenderer_vulkan::gl_QueryBegin(qzrenderer_state* ctx, qzrenderer_resource& query)
{
    auto* drawContext = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    auto* occlusion = dynamic_cast<qzrenderer_vulkan_occlusionquery*>(&query);
    // A query not reset since its last use would count on top of its old samples: it is not begun.
    if (drawContext == nullptr || occlusion == nullptr || occlusion->reset == 0 ||
        occlusion->state != qzrenderer_vulkan_occlusionquery::kIdle)
    {
        return;
    }
    occlusion->state = qzrenderer_vulkan_occlusionquery::kBegun;
    // Uses up the reset, so each begin needs a newly recorded one.
    occlusion->reset = 0;
    occlusion->polls = 0;
    const VkQueryPool pool = occlusion->pool;
    const uint32_t index = occlusion->index;
    // The control flags are 0, without the precise bit, so Vulkan guarantees only that the result
    // tells zero from non-zero samples.
    drawContext->Record([&](qzrenderer_vulkan_commandlist& list) { list.AddBeginQuery(pool, index); },
                        [&](VkCommandBuffer commands)
                        { qzvk_Call<PFN_vkCmdBeginQuery>(qzvk.vkCmdBeginQuery)(commands, pool, index, 0); });
}

void qzrenderer_vulkan::gl_QueryEnd(qzrenderer_state* ctx, qzrenderer_resource& query)
{
    auto* drawContext = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    auto* occlusion = dynamic_cast<qzrenderer_vulkan_occlusionquery*>(&query);
    // An end without an accepted begin is ignored, which keeps the pair matched when gl_QueryBegin
    // turned the query down.
    if (drawContext == nullptr || occlusion == nullptr || occlusion->state != qzrenderer_vulkan_occlusionquery::kBegun)
    {
        return;
    }
    occlusion->state = qzrenderer_vulkan_occlusionquery::kEnded;
    const VkQueryPool pool = occlusion->pool;
    const uint32_t index = occlusion->index;
    drawContext->Record([&](qzrenderer_vulkan_commandlist& list) { list.AddEndQuery(pool, index); },
                        [&](VkCommandBuffer commands)
                        { qzvk_Call<PFN_vkCmdEndQuery>(qzvk.vkCmdEndQuery)(commands, pool, index); });
}

// Vulkan allows these resets only outside a render pass. The queries are marked as reset when
// recorded, not when executed, so these commands must run before those that begin the queries.
void qzrenderer_vulkan::RecordQueryResets(VkCommandBuffer commands)
{
    std::lock_guard lock(query_mutex);
    for (qzrenderer_vulkan_occlusionquery* query : query_resets)
    {
        qzvk_Call<QueryResetPool>(qzvk.vkCmdResetQueryPool)(commands, query->pool, query->index, 1);
        query->reset = 1;
    }
    query_resets.Clear();
}
