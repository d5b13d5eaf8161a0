/*
 * Checks that a command list stores Vulkan commands as records and issues them later, in order and
 * with their arguments intact. cmdlist_recordingtable swaps command entry points in qzvk for
 * fakes, and each fake writes its call as one text into the list behind CmdlistCalls. A test
 * records with the Add methods, calls Replay on an invented command buffer and compares the texts.
 * That list is shared static state: the table's constructor clears it, and so do tests that need a
 * fresh start between replays. Handles are small made-up numbers printed in decimal, so the
 * command buffer 0x77 reads as 119.
 */
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The calls the recording table received, one text each: the entry point and its arguments, handles as numbers.
std::vector<std::string>& CmdlistCalls()
{
    // Lives as long as the test program and has no lock, so replays have to stay on one thread.
    static std::vector<std::string> calls;
    return calls;
}

template <typename... Args> void CmdlistLog(const char* format, Args... args)
{
    // snprintf cuts a longer text at 511 characters. The arguments pass through a variadic call
    // unchecked, so each must have the type its format names; hence the casts to unsigned long
    // long and double in the fakes.
    char text[512];
    std::snprintf(text, sizeof(text), format, args...);
    CmdlistCalls().emplace_back(text);
}

template <typename T> unsigned long long CmdlistId(T handle)
{
    // The cast needs a handle that is a pointer type. The result is unsigned long long to match
    // %llu, whatever type uintptr_t is on the platform.
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle));
}

template <typename T> T CmdlistHandle(uintptr_t value)
{
    // The value is not an address: the handle may be passed on and printed but not dereferenced.
    return reinterpret_cast<T>(value);
}

void FakeBindDescriptorSets(VkCommandBuffer cb, VkPipelineBindPoint point, VkPipelineLayout layout, uint32_t first,
                            uint32_t count, const VkDescriptorSet* sets, uint32_t offsetCount, const uint32_t* offsets)
{
    // Put together by hand because the number of sets and offsets varies from call to call. The
    // letters s and o keep a set from passing for an offset in the text.
    std::string text = "BindDescriptorSets " + std::to_string(CmdlistId(cb)) + " " + std::to_string(point) + " " +
                       std::to_string(CmdlistId(layout)) + " " + std::to_string(first) + " " + std::to_string(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        text += " s" + std::to_string(CmdlistId(sets[i]));
    }
    text += " " + std::to_string(offsetCount);
    for (uint32_t i = 0; i < offsetCount; ++i)
    {
        text += " o" + std::to_string(offsets[i]);
    }
    CmdlistCalls().push_back(text);
}

void FakePushConstants(VkCommandBuffer cb, VkPipelineLayout layout, VkFlags stages, uint32_t offset, uint32_t size,
                       const void* data)
{
    // Reads bytes 0 and 127 whatever size says, so data must hold at least 128 bytes. The last
    // byte shows that the block was not cut short on its way through the list.
    const auto* bytes = static_cast<const uint8_t*>(data);
    CmdlistLog("PushConstants %llu %llu %u %u %u %u..%u", CmdlistId(cb), CmdlistId(layout), stages, offset, size,
               bytes[0], bytes[127]);
}

void FakeBindPipeline(VkCommandBuffer cb, VkPipelineBindPoint point, VkPipeline pipeline)
{
    CmdlistLog("BindPipeline %llu %d %llu", CmdlistId(cb), int(point), CmdlistId(pipeline));
}

void FakeBindVertexBuffers(VkCommandBuffer cb, uint32_t first, uint32_t count, const VkBuffer* buffers,
                           const VkDeviceSize* offsets)
{
    // Prints the first buffer and offset only, so the call must bind at least one.
    CmdlistLog("BindVertexBuffers %llu %u %u %llu %llu", CmdlistId(cb), first, count, CmdlistId(buffers[0]),
               static_cast<unsigned long long>(offsets[0]));
}

void FakeBindIndexBuffer(VkCommandBuffer cb, VkBuffer buffer, VkDeviceSize offset, VkIndexType type)
{
    CmdlistLog("BindIndexBuffer %llu %llu %llu %d", CmdlistId(cb), CmdlistId(buffer),
               static_cast<unsigned long long>(offset), int(type));
}

void FakeDraw(VkCommandBuffer cb, uint32_t count, uint32_t instances, uint32_t first, uint32_t firstInstance)
{
    // The order is vertex count, instance count, first vertex, first instance. AddDraw(36, 6) thus
    // reads as 36 1 6 0, with one instance from 0 supplied by the list.
    CmdlistLog("Draw %llu %u %u %u %u", CmdlistId(cb), count, instances, first, firstInstance);
}

void FakeDrawIndexed(VkCommandBuffer cb, uint32_t count, uint32_t instances, uint32_t first, int32_t vertexOffset,
                     uint32_t firstInstance)
{
    CmdlistLog("DrawIndexed %llu %u %u %u %d %u", CmdlistId(cb), count, instances, first, vertexOffset, firstInstance);
}

void FakeDrawIndexedIndirect(VkCommandBuffer cb, VkBuffer buffer, VkDeviceSize offset, uint32_t count, uint32_t stride)
{
    CmdlistLog("DrawIndexedIndirect %llu %llu %llu %u %u", CmdlistId(cb), CmdlistId(buffer),
               static_cast<unsigned long long>(offset), count, stride);
}

void FakeSetViewport(VkCommandBuffer cb, uint32_t first, uint32_t count, const VkViewport* v)
{
    // The %g format drops trailing zeros, so a width of 640.0f reads as 640 and the expected texts
    // stay short.
    CmdlistLog("SetViewport %llu %u %u %g %g %g %g %g %g", CmdlistId(cb), first, count, double(v->x), double(v->y),
               double(v->width), double(v->height), double(v->minDepth), double(v->maxDepth));
}

void FakeSetScissor(VkCommandBuffer cb, uint32_t first, uint32_t count, const VkRect2D* r)
{
    CmdlistLog("SetScissor %llu %u %u %d %d %u %u", CmdlistId(cb), first, count, r->offset.x, r->offset.y,
               r->extent.width, r->extent.height);
}

void FakeBeginRenderPass(VkCommandBuffer cb, const VkRenderPassBeginInfo* info, VkSubpassContents contents)
{
    std::string text =
        "BeginRenderPass " + std::to_string(CmdlistId(cb)) + " " + std::to_string(CmdlistId(info->renderPass)) + " " +
        std::to_string(CmdlistId(info->framebuffer)) + " " + std::to_string(info->renderArea.extent.width) + "x" +
        std::to_string(info->renderArea.extent.height) + " " + std::to_string(contents) + " " +
        std::to_string(info->clearValueCount);
    for (uint32_t i = 0; i < info->clearValueCount; ++i)
    {
        // Reads the union as a float colour, so the tests must fill clear values through
        // color.float32, as CmdlistClear does.
        char value[64];
        std::snprintf(value, sizeof(value), " (%g %g %g %g)", double(info->pClearValues[i].color.float32[0]),
                      double(info->pClearValues[i].color.float32[1]), double(info->pClearValues[i].color.float32[2]),
                      double(info->pClearValues[i].color.float32[3]));
        text += value;
    }
    CmdlistCalls().push_back(text);
}

void FakeEndRenderPass(VkCommandBuffer cb)
{
    CmdlistLog("EndRenderPass %llu", CmdlistId(cb));
}

void FakeBeginQuery(VkCommandBuffer cb, VkQueryPool pool, uint32_t query, VkFlags flags)
{
    CmdlistLog("BeginQuery %llu %llu %u %u", CmdlistId(cb), CmdlistId(pool), query, flags);
}

void FakeEndQuery(VkCommandBuffer cb, VkQueryPool pool, uint32_t query)
{
    CmdlistLog("EndQuery %llu %llu %u", CmdlistId(cb), CmdlistId(pool), query);
}

void FakeCopyBuffer(VkCommandBuffer cb, VkBuffer source, VkBuffer destination, uint32_t count,
                    const VkBufferCopy* regions)
{
    CmdlistLog("CopyBuffer %llu %llu %llu %u %llu %llu %llu", CmdlistId(cb), CmdlistId(source), CmdlistId(destination),
               count, static_cast<unsigned long long>(regions[0].srcOffset),
               static_cast<unsigned long long>(regions[0].dstOffset), static_cast<unsigned long long>(regions[0].size));
}

void FakeCopyBufferToImage(VkCommandBuffer cb, VkBuffer buffer, VkImage image, VkImageLayout layout, uint32_t count,
                           const VkBufferImageCopy* regions)
{
    // Prints the last region rather than the first, which shows that the far end of the record
    // came through. count must be at least 1: at 0, count - 1 would wrap around.
    CmdlistLog("CopyBufferToImage %llu %llu %llu %d %u last %llu %ux%u", CmdlistId(cb), CmdlistId(buffer),
               CmdlistId(image), int(layout), count, static_cast<unsigned long long>(regions[count - 1].bufferOffset),
               regions[count - 1].imageExtent.width, regions[count - 1].imageExtent.height);
}

void FakePipelineBarrier(VkCommandBuffer cb, VkFlags source, VkFlags destination, VkFlags dependency,
                         uint32_t memoryCount, const VkMemoryBarrier* memory, uint32_t bufferCount,
                         const VkBufferMemoryBarrier* buffers, uint32_t imageCount, const VkImageMemoryBarrier* images)
{
    // An array may be null when its count is 0, so it is read only behind its count, and an absent
    // part prints as 0. One barrier taking image 98 from layout 5 to 6 gives m0 0 b0 0 i1 98 5>6.
    CmdlistLog("PipelineBarrier %llu %u %u %u m%u %u b%u %llu i%u %llu %d>%d", CmdlistId(cb), source, destination,
               dependency, memoryCount, memoryCount != 0 ? memory->dstAccessMask : 0u, bufferCount,
               bufferCount != 0 ? CmdlistId(buffers->buffer) : 0ull, imageCount,
               imageCount != 0 ? CmdlistId(images->image) : 0ull, imageCount != 0 ? int(images->oldLayout) : 0,
               imageCount != 0 ? int(images->newLayout) : 0);
}

void FakeBlitImage(VkCommandBuffer cb, VkImage source, VkImageLayout sourceLayout, VkImage destination,
                   VkImageLayout destinationLayout, uint32_t count, const VkImageBlit* regions, VkFilter filter)
{
    // Element 1 of the offsets is the far corner of a region, so its x is the width as long as the
    // near corner is at 0.
    CmdlistLog("BlitImage %llu %llu %d %llu %d %u %d..%d %d", CmdlistId(cb), CmdlistId(source), int(sourceLayout),
               CmdlistId(destination), int(destinationLayout), count, regions[0].srcOffsets[1].x,
               regions[0].dstOffsets[1].x, int(filter));
}

void FakeDispatch(VkCommandBuffer cb, uint32_t x, uint32_t y, uint32_t z)
{
    CmdlistLog("Dispatch %llu %u %u %u", CmdlistId(cb), x, y, z);
}

// Fills a table member whether the table declares it typed or untyped.
template <typename Member, typename F> void CmdlistSet(Member& member, F function)
{
    // The cast switches off the compiler's check of the signature. A fake must therefore match the
    // parameters of its entry point exactly, or the call through the table is undefined.
    member = reinterpret_cast<Member>(function);
}

// The recording table over the loaded one, restored at the end of the test.
class cmdlist_recordingtable
{
public:
    // m_Table is built before this body runs and destroyed when the object goes out of scope, so
    // the overwriting happens within its lifetime. Each test must keep the object alive until its
    // last Replay.
    cmdlist_recordingtable()
    {
        CmdlistCalls().clear();
        CmdlistSet(qzvk.vkCmdBindDescriptorSets, &FakeBindDescriptorSets);
        CmdlistSet(qzvk.vkCmdPushConstants, &FakePushConstants);
        CmdlistSet(qzvk.vkCmdBindPipeline, &FakeBindPipeline);
        CmdlistSet(qzvk.vkCmdBindVertexBuffers, &FakeBindVertexBuffers);
        CmdlistSet(qzvk.vkCmdBindIndexBuffer, &FakeBindIndexBuffer);
        CmdlistSet(qzvk.vkCmdDraw, &FakeDraw);
        CmdlistSet(qzvk.vkCmdDrawIndexed, &FakeDrawIndexed);
        CmdlistSet(qzvk.vkCmdDrawIndexedIndirect, &FakeDrawIndexedIndirect);
        CmdlistSet(qzvk.vkCmdSetViewport, &FakeSetViewport);
        CmdlistSet(qzvk.vkCmdSetScissor, &FakeSetScissor);
        CmdlistSet(qzvk.vkCmdBeginRenderPass, &FakeBeginRenderPass);
        CmdlistSet(qzvk.vkCmdEndRenderPass, &FakeEndRenderPass);
        CmdlistSet(qzvk.vkCmdBeginQuery, &FakeBeginQuery);
        CmdlistSet(qzvk.vkCmdEndQuery, &FakeEndQuery);
        CmdlistSet(qzvk.vkCmdCopyBuffer, &FakeCopyBuffer);
        CmdlistSet(qzvk.vkCmdCopyBufferToImage, &FakeCopyBufferToImage);
        CmdlistSet(qzvk.vkCmdPipelineBarrier, &FakePipelineBarrier);
        CmdlistSet(qzvk.vkCmdBlitImage, &FakeBlitImage);
        CmdlistSet(qzvk.vkCmdDispatch, &FakeDispatch);
    }

private:
    qztest_vulkan_faketable m_Table;
};

const VkCommandBuffer kCmdlistTarget = CmdlistHandle<VkCommandBuffer>(0x77);

qzstring_u8 CmdlistName()
{
    // The refusal tests find this name again in the log lines they compare.
    return qzstring_u8::ConstructFromCString("dcl_test");
}

VkClearValue CmdlistClear(float red)
{
    // Green and blue stay 0 and alpha is 1, so red alone tells the values apart:
    // CmdlistClear(0.5f) prints as (0.5 0 0 1).
    VkClearValue value = {};
    value.color.float32[0] = red;
    value.color.float32[3] = 1.0f;
    return value;
}

VkRenderPassBeginInfo CmdlistPassInfo(const VkClearValue* clears, uint32_t count)
{
    // Stores the pointer to clears and not a copy, so the array must live until AddBeginRenderPass
    // has returned. The handles 0x51 and 0x52 print as 81 and 82.
    VkRenderPassBeginInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    info.renderPass = CmdlistHandle<VkRenderPass>(0x51);
    info.framebuffer = CmdlistHandle<VkFramebuffer>(0x52);
    info.renderArea.extent = {4, 4};
    info.clearValueCount = count;
    info.pClearValues = clears;
    return info;
}
} // namespace

TEST(qzrenderer_vulkan_commandlist, EveryKindReplaysAsItsCallWithItsArguments)
{
    cmdlist_recordingtable table;
    // The handles have distinct values so that swapped arguments show in the text: sets 49 and 50,
    // layout 33, buffers 65 and 66, images 97 and 98, query pool 129.
    const VkDescriptorSet sets[2] = {CmdlistHandle<VkDescriptorSet>(0x31), CmdlistHandle<VkDescriptorSet>(0x32)};
    const uint32_t offsets[1] = {256};
    uint8_t constants[128] = {};
    // The two ends get different values, so the text 9..7 fails if the block is shortened or
    // shifted.
    constants[0] = 9;
    constants[127] = 7;
    const VkClearValue clears[2] = {CmdlistClear(0.5f), CmdlistClear(0.25f)};
    const VkPipelineLayout layout = CmdlistHandle<VkPipelineLayout>(0x21);
    const VkBuffer bufferA = CmdlistHandle<VkBuffer>(0x41);
    const VkBuffer bufferB = CmdlistHandle<VkBuffer>(0x42);
    const VkImage imageA = CmdlistHandle<VkImage>(0x61);
    const VkImage imageB = CmdlistHandle<VkImage>(0x62);
    const VkQueryPool pool = CmdlistHandle<VkQueryPool>(0x81);

    // One row per kind of record. The lambdas capture the locals above by reference, so the rows
    // are usable only inside this test.
    struct kind_case
    {
        // The numbers 0 to 18 are written out, so renumbering the kinds in the command list makes
        // this test fail.
        uint8_t kind;
        std::function<void(qzrenderer_vulkan_commandlist&)> append;
        // Reads in the argument order of the fake. In the push constants text, for example, the
        // first 33 is the layout 0x21 and the second is the stage mask 0x21.
        const char* call;
    };

    // clang-format off
    const kind_case cases[] = {
        {0, [&](auto& l) { l.AddBindDescriptorSets(qzvk_kBindPointCompute, layout, sets, 2, offsets, 1); },
            "BindDescriptorSets 119 1 33 0 2 s49 s50 1 o256"},
        {1, [&](auto& l) { l.AddPushConstants(layout, 0x21, constants); }, "PushConstants 119 33 33 0 128 9..7"},
        {2, [&](auto& l) { l.AddBindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, CmdlistHandle<VkPipeline>(0x22)); },
            "BindPipeline 119 0 34"},
        {3, [&](auto& l) { l.AddBindVertexBuffer(bufferA); }, "BindVertexBuffers 119 0 1 65 0"},
        {4, [&](auto& l) { l.AddBindIndexBuffer(bufferB, VK_INDEX_TYPE_UINT32); }, "BindIndexBuffer 119 66 0 1"},
        {5, [&](auto& l) { l.AddDraw(36, 6); }, "Draw 119 36 1 6 0"},
        {6, [&](auto& l) { l.AddDrawIndexed(300, 12, -4); }, "DrawIndexed 119 300 1 12 -4 0"},
        {7, [&](auto& l) { l.AddDrawIndexedIndirect(bufferA, 40, 3, 20); }, "DrawIndexedIndirect 119 65 40 3 20"},
        {8, [&](auto& l) { l.AddViewport({1, 2, 640, 480, 0, 1}); }, "SetViewport 119 0 1 1 2 640 480 0 1"},
        {9, [&](auto& l) { l.AddScissor({{3, 4}, {50, 60}}); }, "SetScissor 119 0 1 3 4 50 60"},
        {10, [&](auto& l) { l.AddBeginRenderPass(CmdlistPassInfo(clears, 2)); },
            "BeginRenderPass 119 81 82 4x4 0 2 (0.5 0 0 1) (0.25 0 0 1)"},
        {11, [&](auto& l) { l.AddEndRenderPass(); }, "EndRenderPass 119"},
        {12, [&](auto& l) { l.AddBeginQuery(pool, 5); }, "BeginQuery 119 129 5 0"},
        {13, [&](auto& l) { l.AddEndQuery(pool, 5); }, "EndQuery 119 129 5"},
        {14, [&](auto& l) { l.AddCopyBuffer(bufferA, bufferB, {8, 16, 64}); }, "CopyBuffer 119 65 66 1 8 16 64"},
        {15, [&](auto& l)
            {
                // The record is handed back for filling in place. Fields that are not set stay 0,
                // which the test with damaged kinds shows in its expected text.
                auto* r = l.AddCopyBufferToImage();
                r->source = bufferA;
                r->destination = imageA;
                r->layout = uint32_t(qzvk_kLayoutTransferDstOptimal);
                // Makes regions[1] the last region, the one the fake prints: offset 1024 and
                // extent 8x4.
                r->region_count = 2;
                r->regions[1].bufferOffset = 1024;
                r->regions[1].imageExtent = {8, 4, 1};
            },
            "CopyBufferToImage 119 65 97 7 2 last 1024 8x4"},
        {16, [&](auto& l)
            {
                auto* r = l.AddPipelineBarrier();
                // The two stages print as their bit values, 128 and 4096.
                r->source_stages = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
                r->destination_stages = VK_PIPELINE_STAGE_TRANSFER_BIT;
                // The memory and buffer counts stay 0, so the fake leaves those arrays alone and
                // prints m0 0 b0 0.
                r->image_barrier_count = 1;
                r->image_barrier.image = imageB;
                r->image_barrier.oldLayout = qzvk_kLayoutShaderReadOnlyOptimal;
                r->image_barrier.newLayout = qzvk_kLayoutTransferSrcOptimal;
            },
            "PipelineBarrier 119 128 4096 0 m0 0 b0 0 i1 98 5>6"},
        {17, [&](auto& l)
            {
                VkImageBlit blit = {};
                // The near corners stay at 0, so this halves a 64 x 64 image to 32 x 32, as one
                // step of a mip chain does; the text shows 64..32.
                blit.srcOffsets[1] = {64, 64, 1};
                blit.dstOffsets[1] = {32, 32, 1};
                l.AddBlitImage(imageA, qzvk_kLayoutTransferSrcOptimal, imageB, qzvk_kLayoutTransferDstOptimal, blit,
                               VK_FILTER_LINEAR);
            },
            "BlitImage 119 97 6 98 7 1 64..32 1"},
        {18, [&](auto& l) { l.AddDispatch(8, 4, 2); }, "Dispatch 119 8 4 2"},
    };
    // clang-format on
    for (const kind_case& c : cases)
    {
        SCOPED_TRACE(int(c.kind));
        // A fresh list for each row, so the record under test is its only entry.
        qzrenderer_vulkan_commandlist list(CmdlistName());
        c.append(list);
        ASSERT_EQ(list.GetEntryCount(), 1u);
        EXPECT_EQ(list.GetEntries()[0].kind, c.kind);
        // One table serves all rows, so the text of the row before has to go first.
        CmdlistCalls().clear();
        list.Replay(kCmdlistTarget);
        // An ASSERT, because the next line reads element 0.
        ASSERT_EQ(CmdlistCalls().size(), 1u);
        EXPECT_EQ(CmdlistCalls()[0], c.call);
    }
}

TEST(qzrenderer_vulkan_commandlist, AnEmptyListReplaysToNothingAndStaysUsable)
{
    cmdlist_recordingtable table;
    qzrenderer_vulkan_commandlist list(CmdlistName());
    list.Replay(kCmdlistTarget);
    EXPECT_TRUE(CmdlistCalls().empty());
    // The replay of nothing must not have closed the list; it takes a record and issues it as
    // usual.
    list.AddDraw(3, 0);
    list.Replay(kCmdlistTarget);
    EXPECT_EQ(CmdlistCalls(), std::vector<std::string>{"Draw 119 3 1 0 0"});
}

TEST(qzrenderer_vulkan_commandlist, ARenderPassWithFiveClearValuesKeepsThemAllAndTheNextRecord)
{
    cmdlist_recordingtable table;
    qzrenderer_vulkan_commandlist list(CmdlistName());
    VkClearValue clears[5];
    for (int i = 0; i < 5; ++i)
    {
        // Red runs from 1 to 5, so a lost, repeated or misplaced value shows in the text.
        clears[i] = CmdlistClear(float(i + 1));
    }
    ASSERT_TRUE(list.AddBeginRenderPass(CmdlistPassInfo(clears, 5)));
    // Follows directly after the clear values in recording order. If they ran over the end of
    // their record, the arguments 1 2 3 would come back damaged.
    list.AddDispatch(1, 2, 3);
    clears[4] = CmdlistClear(99.0f); // the record holds its own copy
    list.Replay(kCmdlistTarget);
    const std::vector<std::string> expected = {"BeginRenderPass 119 81 82 4x4 0 5 (1 0 0 1) (2 0 0 1) (3 0 0 1) "
                                               "(4 0 0 1) (5 0 0 1)",
                                               "Dispatch 119 1 2 3"};
    EXPECT_EQ(CmdlistCalls(), expected);
}

TEST(qzrenderer_vulkan_commandlist, MoreThanTwelveClearValuesAreRefusedWithALine)
{
    cmdlist_recordingtable table;
    qztest_logcapture log;
    qzrenderer_vulkan_commandlist list(CmdlistName());
    VkClearValue clears[13] = {};
    // Twelve is the last count accepted and thirteen the first refused, so the limit is tested
    // from both sides.
    EXPECT_TRUE(list.AddBeginRenderPass(CmdlistPassInfo(clears, 12)));
    EXPECT_FALSE(list.AddBeginRenderPass(CmdlistPassInfo(clears, 13)));
    // The one entry comes from the accepted call. A refusal adds nothing to the list and writes
    // its line once.
    EXPECT_EQ(list.GetEntryCount(), 1u);
    EXPECT_EQ(log.Count("(command list 'dcl_test': render pass begin with 13 clear values refused. max 12)\n"), 1);
}

TEST(qzrenderer_vulkan_commandlist, RecordingPastOneMebibyteDoublesTheDataAndReplaysIdentically)
{
    cmdlist_recordingtable table;
    qzrenderer_vulkan_commandlist list(CmdlistName());
    const VkClearValue clears[6] = {CmdlistClear(1), CmdlistClear(2), CmdlistClear(3),
                                    CmdlistClear(4), CmdlistClear(5), CmdlistClear(6)};
    std::vector<std::string> expected;
    // Small lists first, for the reference replay, then the same records filling more than 1 MiB.
    auto fill = [&](qzrenderer_vulkan_commandlist& target, int rounds)
    {
        // Each round adds four records. The 32 copy regions alone take 32 * 56 = 1792 bytes, so
        // 1000 rounds need at least 1792000 bytes: more than 1 MiB and, as the data size below
        // shows, no more than 2 MiB.
        for (int i = 0; i < rounds; ++i)
        {
            target.AddBeginRenderPass(CmdlistPassInfo(clears, 6));
            auto* copy = target.AddCopyBufferToImage();
            copy->region_count = 32;
            // The round number goes into the last region and the vertex count, so a record lost or
            // overwritten while the data grows changes the text.
            copy->regions[31].bufferOffset = uint64_t(i);
            target.AddDraw(uint32_t(i), 1);
            target.AddEndRenderPass();
        }
    };
    qzrenderer_vulkan_commandlist reference(CmdlistName());
    fill(reference, 1000);
    reference.Replay(kCmdlistTarget);
    // Copied before the clear, since CmdlistCalls returns a reference to the one shared list.
    expected = CmdlistCalls();
    CmdlistCalls().clear();
    // The reference takes the same 1000 rounds and doubles once as well.
    EXPECT_EQ(reference.GetDataSize(), 2u * qzrenderer_vulkan_commandlist::kInitialBytes);

    fill(list, 1000);
    EXPECT_GT(list.GetUsedLength(), qzrenderer_vulkan_commandlist::kInitialBytes);
    EXPECT_EQ(list.GetDataSize(), 2u * qzrenderer_vulkan_commandlist::kInitialBytes);
    list.Replay(kCmdlistTarget);
    EXPECT_EQ(CmdlistCalls(), expected);
    // Replay empties the list, so it can be filled again from the start without a separate reset.
    EXPECT_EQ(list.GetEntryCount(), 0u);
    EXPECT_EQ(list.GetUsedLength(), 0u);
    EXPECT_EQ(list.GetDataSize(), 2u * qzrenderer_vulkan_commandlist::kInitialBytes); // capacity kept
}

TEST(qzrenderer_vulkan_commandlist, ReplayingTwiceIssuesTheCommandsOnce)
{
    cmdlist_recordingtable table;
    qzrenderer_vulkan_commandlist list(CmdlistName());
    list.AddDraw(3, 0);
    list.AddDispatch(1, 1, 1);
    list.Replay(kCmdlistTarget);
    // Finds an empty list, because the first replay consumed the records. That leaves two calls
    // and not four.
    list.Replay(kCmdlistTarget);
    EXPECT_EQ(CmdlistCalls().size(), 2u);
    EXPECT_EQ(list.GetEntryCapacity(), qzrenderer_vulkan_commandlist::kInitialEntries);
}

TEST(qzrenderer_vulkan_commandlist, TheEntryListGrowsByHalfPlusEight)
{
    cmdlist_recordingtable table;
    qzrenderer_vulkan_commandlist list(CmdlistName());
    // The <= adds one entry more than the initial capacity, the smallest number that forces the
    // list to grow.
    for (uint64_t i = 0; i <= qzrenderer_vulkan_commandlist::kInitialEntries; ++i)
    {
        list.AddEndRenderPass();
    }
    // 16384 * 3 / 2 + 8 = 24584 entries.
    EXPECT_EQ(list.GetEntryCapacity(), 16384u * 3 / 2 + 8);
}

TEST(qzrenderer_vulkan_commandlist, DamagedKindsAreSkippedAndCountsClampedToTheirSlots)
{
    cmdlist_recordingtable table;
    qzrenderer_vulkan_commandlist list(CmdlistName());
    list.AddDraw(3, 0);
    auto* copy = list.AddCopyBufferToImage();
    copy->region_count = 40; // more than the record's 32 slots
    // Index 31 is the last slot the record has. Once the count of 40 is cut to 32, the fake prints
    // this very region, so "last 31" proves the clamp.
    copy->regions[31].bufferOffset = 31;
    list.AddDispatch(1, 1, 1);
    // An entry whose kind byte was damaged after recording.
    const_cast<qzrenderer_vulkan_commandlist::entry&>(list.GetEntries()[0]).kind = 19;
    list.Replay(kCmdlistTarget);
    // The draw is gone: its kind 19 lies one past the last known kind, 18. The records after it
    // still replay, so a bad entry does not stop the list. Handles, layout and extent were never
    // set and print as 0.
    const std::vector<std::string> expected = {"CopyBufferToImage 119 0 0 0 32 last 31 0x0", "Dispatch 119 1 1 1"};
    EXPECT_EQ(CmdlistCalls(), expected);
}

TEST(qzrenderer_vulkan_commandlist, TooManyDescriptorSetsAreRefusedWithALine)
{
    cmdlist_recordingtable table;
    qztest_logcapture log;
    qzrenderer_vulkan_commandlist list(CmdlistName());
    // Seven is one more than the limit of six. The handles may be null, as the count alone brings
    // the refusal.
    const VkDescriptorSet sets[7] = {};
    EXPECT_FALSE(list.AddBindDescriptorSets(VK_PIPELINE_BIND_POINT_GRAPHICS, nullptr, sets, 7, nullptr, 0));
    // Nothing was recorded, so a later Replay would not bind a shortened group of sets.
    EXPECT_EQ(list.GetEntryCount(), 0u);
    EXPECT_EQ(log.Count("(command list 'dcl_test': 7 descriptor sets, 0 offsets. max 6)\n"), 1);
}
