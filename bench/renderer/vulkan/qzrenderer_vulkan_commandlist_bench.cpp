/*
 * Measures what it costs to record a frame into a Vulkan command list and replay it, and checks
 * that later frames allocate nothing. The global function table is saved and filled with stubs, a
 * first frame is filled and replayed outside the timing to grow the list, and the timed loop
 * repeats the same frame. Allocation counts taken around both stages give the counters and decide
 * whether the run is marked as failed. The saved table is put back last.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzvk_api_commands.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
constexpr int kCmdlistBenchRecords = 100000;

// Entry points that do nothing: the cost measured is the list's own.
template <typename... Args> void CmdlistBenchSilent(Args...)
{
}

// Deduces the stub's signature and erases it to the table's generic pointer type. A caller has to
// cast back to exactly that signature, so the argument lists spelled out below must match the
// Vulkan commands.
template <typename... Args> PFN_vkVoidFunction CmdlistBenchEntry(void (*function)(Args...))
{
    return reinterpret_cast<PFN_vkVoidFunction>(function);
}

void CmdlistBenchInstall()
{
    qzvk.vkCmdBindDescriptorSets =
        CmdlistBenchEntry(&CmdlistBenchSilent<VkCommandBuffer, VkPipelineBindPoint, VkPipelineLayout, uint32_t,
                                              uint32_t, const VkDescriptorSet*, uint32_t, const uint32_t*>);
    qzvk.vkCmdPushConstants = CmdlistBenchEntry(
        &CmdlistBenchSilent<VkCommandBuffer, VkPipelineLayout, VkFlags, uint32_t, uint32_t, const void*>);
    qzvk.vkCmdBindPipeline = CmdlistBenchEntry(&CmdlistBenchSilent<VkCommandBuffer, VkPipelineBindPoint, VkPipeline>);
    qzvk.vkCmdBindVertexBuffers = CmdlistBenchEntry(
        &CmdlistBenchSilent<VkCommandBuffer, uint32_t, uint32_t, const VkBuffer*, const VkDeviceSize*>);
    qzvk.vkCmdBindIndexBuffer =
        CmdlistBenchEntry(&CmdlistBenchSilent<VkCommandBuffer, VkBuffer, VkDeviceSize, VkIndexType>);
    qzvk.vkCmdDrawIndexed =
        CmdlistBenchEntry(&CmdlistBenchSilent<VkCommandBuffer, uint32_t, uint32_t, uint32_t, int32_t, uint32_t>);
    qzvk.vkCmdSetViewport =
        CmdlistBenchEntry(&CmdlistBenchSilent<VkCommandBuffer, uint32_t, uint32_t, const VkViewport*>);
    qzvk.vkCmdSetScissor = CmdlistBenchEntry(&CmdlistBenchSilent<VkCommandBuffer, uint32_t, uint32_t, const VkRect2D*>);
    // These two are assigned without the cast, so the compiler checks their signatures against the
    // table.
    qzvk.vkCmdBeginRenderPass = &CmdlistBenchSilent<VkCommandBuffer, const VkRenderPassBeginInfo*, VkSubpassContents>;
    qzvk.vkCmdEndRenderPass = &CmdlistBenchSilent<VkCommandBuffer>;
    qzvk.vkCmdPipelineBarrier = CmdlistBenchEntry(
        &CmdlistBenchSilent<VkCommandBuffer, VkFlags, VkFlags, VkFlags, uint32_t, const VkMemoryBarrier*, uint32_t,
                            const VkBufferMemoryBarrier*, uint32_t, const VkImageMemoryBarrier*>);
}

// One frame of a scene's list: passes of 1,000 records, each pass a begin with its clear values, then draws that
// bind a pipeline, descriptor sets, push constants and buffers as a mesh list does, viewport and scissor changes,
// a barrier and the end.
void CmdlistBenchFill(qzrenderer_vulkan_commandlist& list)
{
    // The arrays here die when this function returns, while Replay runs afterwards, so a record
    // may not keep pointers to them.
    const VkClearValue clears[2] = {};
    VkRenderPassBeginInfo pass = {};
    pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    pass.renderArea.extent = {1920, 1080};
    pass.clearValueCount = 2;
    pass.pClearValues = clears;
    const VkDescriptorSet sets[3] = {};
    const uint32_t offsets[2] = {256, 512};
    const uint8_t constants[qzrenderer_vulkan_commandlist::kPushConstantBytes] = {};
    int written = 0;
    // A full pass counts 2 + 14 × 2 + 110 × 5 + 2 = 582 records. After 171 passes that is 99,522,
    // and a shorter pass of 90 draws brings the count to exactly 100,000.
    while (written < kCmdlistBenchRecords)
    {
        list.AddBeginRenderPass(pass);
        list.AddViewport({0, 0, 1920, 1080, 0, 1});
        written += 2;
        // The margin of 2 keeps room for the barrier and the end of the pass, which are added
        // however the loop stops.
        for (int draw = 0; draw < 110 && written < kCmdlistBenchRecords - 2; ++draw)
        {
            // Draws 0, 8, up to 104 rebind the pipeline and scissor, 14 times in a full pass.
            if (draw % 8 == 0)
            {
                list.AddBindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, nullptr);
                list.AddScissor({{0, 0}, {1920, 1080}});
                written += 2;
            }
            list.AddBindDescriptorSets(VK_PIPELINE_BIND_POINT_GRAPHICS, nullptr, sets, 3, offsets, 2);
            list.AddPushConstants(nullptr, VK_SHADER_STAGE_VERTEX_BIT, constants);
            list.AddBindVertexBuffer(nullptr);
            list.AddBindIndexBuffer(nullptr, VK_INDEX_TYPE_UINT32);
            list.AddDrawIndexed(uint32_t(36 + draw), 0, 0);
            written += 5;
        }
        // The barrier's record is returned for filling in place; only its source stages are set
        // here.
        list.AddPipelineBarrier()->source_stages = VK_PIPELINE_STAGE_TRANSFER_BIT;
        list.AddEndRenderPass();
        written += 2;
    }
}
} // namespace

// Appending a frame's 100,000 mixed records and replaying them into a command buffer whose entry points do
// nothing. The first frame grows the list; the frames after it must not allocate.
void qzrenderer_vulkan_commandlist_AppendAndReplay(benchmark::State& state)
{
    // The table is global, so the whole of it is copied and put back for whatever benchmark runs
    // next. The inner scope destroys the list while the stubs are still installed.
    const qzvk_functions saved = qzvk;
    CmdlistBenchInstall();
    {
        qzrenderer_vulkan_commandlist list(qzstring_u8::ConstructFromCString("dcl_scene"));
        // A made-up, non-null handle is enough, because the stubs ignore their arguments.
        const VkCommandBuffer target = reinterpret_cast<VkCommandBuffer>(uintptr_t(0x10));
        // Taken after the list is constructed, so the constructor's own allocations are not
        // charged to the first frame.
        const int64_t beforeFirst = qzmemory_GetAllocationCount();
        CmdlistBenchFill(list);
        // Read before Replay, which leaves the list empty for the next fill.
        const uint64_t records = list.GetEntryCount();
        list.Replay(target);
        const int64_t afterFirst = qzmemory_GetAllocationCount();
        for (auto _ : state)
        {
            CmdlistBenchFill(list);
            list.Replay(target);
        }
        // Read before the counters are stored, so that reporting cannot add to the difference.
        const int64_t afterAll = qzmemory_GetAllocationCount();
        state.counters["records"] = double(records);
        state.counters["data_MiB"] = double(list.GetDataSize()) / double(1 << 20);
        state.counters["allocs_first_frame"] = double(afterFirst - beforeFirst);
        state.counters["allocs_later_frames"] = double(afterAll - afterFirst);
        // A single allocation over all timed iterations is enough to fail the run.
        if (afterAll != afterFirst)
        {
            state.SkipWithError("frames after the first allocated");
        }
        state.SetItemsProcessed(state.iterations() * int64_t(records));
    }
    qzvk = saved;
}

BENCHMARK(qzrenderer_vulkan_commandlist_AppendAndReplay)->Unit(benchmark::kMillisecond);
