/*
 * Replays a recorded command list on lavapipe and reads the result back on the CPU, and checks the
 * begin, end, submit and fence-wait cycle of a frame command buffer. The list test clears a small
 * image to a known colour, copies a second buffer beside the pixels and compares the bytes. The
 * helpers create the Vulkan objects directly and release them in their destructors, so they must
 * be destroyed before the renderer whose device they use. Bytes are read only after the fence
 * wait, when the GPU has finished writing them.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace replaytest
{
// What the test needs of buffers, images and memory, declared here for the test alone (the back end's own
// buffers and images are another step's).
struct BufferCreateInfo
{
    // Members must keep the types and order of VkBufferCreateInfo: the struct's address goes to
    // the driver through a cast function pointer, so the compiler cannot catch a mismatch.
    VkStructureType sType;
    const void* pNext;
    VkFlags flags;
    VkDeviceSize size;
    VkFlags usage;
    VkSharingMode sharingMode;
    uint32_t queueFamilyIndexCount;
    const uint32_t* pQueueFamilyIndices;
};

// Laid out like VkImageCreateInfo for the same reason. The image type and tiling are plain 32-bit
// integers in place of the enums, which is why they are set from bare numbers below.
struct ImageCreateInfo
{
    VkStructureType sType;
    const void* pNext;
    VkFlags flags;
    int32_t imageType;
    VkFormat format;
    VkExtent3D extent;
    uint32_t mipLevels;
    uint32_t arrayLayers;
    VkFlags samples;
    int32_t tiling;
    VkFlags usage;
    VkSharingMode sharingMode;
    uint32_t queueFamilyIndexCount;
    const uint32_t* pQueueFamilyIndices;
    VkImageLayout initialLayout;
};

// Filled in by the driver. Bit i of memoryTypeBits is set when memory type i may back the
// resource, and size can be larger than the size asked for at creation.
struct MemoryRequirements
{
    VkDeviceSize size;
    VkDeviceSize alignment;
    uint32_t memoryTypeBits;
};

// Read by the driver as a VkMemoryAllocateInfo. The memory type index must be one that the
// resource's memoryTypeBits allows.
struct MemoryAllocateInfo
{
    VkStructureType sType;
    const void* pNext;
    VkDeviceSize allocationSize;
    uint32_t memoryTypeIndex;
};

using CreateBuffer = VkResult (*)(VkDevice, const BufferCreateInfo*, const VkAllocationCallbacks*, VkBuffer*);
using DestroyBuffer = void (*)(VkDevice, VkBuffer, const VkAllocationCallbacks*);
using BufferRequirements = void (*)(VkDevice, VkBuffer, MemoryRequirements*);
using BindBuffer = VkResult (*)(VkDevice, VkBuffer, VkDeviceMemory, VkDeviceSize);
using CreateImage = VkResult (*)(VkDevice, const ImageCreateInfo*, const VkAllocationCallbacks*, VkImage*);
using DestroyImage = void (*)(VkDevice, VkImage, const VkAllocationCallbacks*);
using ImageRequirements = void (*)(VkDevice, VkImage, MemoryRequirements*);
using BindImage = VkResult (*)(VkDevice, VkImage, VkDeviceMemory, VkDeviceSize);
using Allocate = VkResult (*)(VkDevice, const MemoryAllocateInfo*, const VkAllocationCallbacks*, VkDeviceMemory*);
using Free = void (*)(VkDevice, VkDeviceMemory, const VkAllocationCallbacks*);
using Map = VkResult (*)(VkDevice, VkDeviceMemory, VkDeviceSize, VkDeviceSize, VkFlags, void**);
using Unmap = void (*)(VkDevice, VkDeviceMemory);
using CopyImageToBuffer = void (*)(VkCommandBuffer, VkImage, VkImageLayout, VkBuffer, uint32_t,
                                   const VkBufferImageCopy*);

// The first memory type of the mask that is host visible and coherent (lavapipe's memory all is).
uint32_t HostMemoryType(const VkPhysicalDeviceMemoryProperties& memory, uint32_t bits)
{
    // Both flags are required: visible so that the memory can be mapped, coherent because the
    // tests never flush or invalidate a mapped range.
    const VkFlags wanted = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    for (uint32_t i = 0; i < memory.memoryTypeCount; ++i)
    {
        // A mask of 6 (binary 110) rules out type 0, so type 1 is tried first and type 2 after it.
        // The flags are compared with the whole of wanted, since a plain non-zero test would
        // accept a type that has just one of them.
        if ((bits & (1u << i)) != 0 && (memory.memoryTypes[i].propertyFlags & wanted) == wanted)
        {
            return i;
        }
    }
    return 0;
}

// A host-visible buffer with its own memory, mapped for its life.
struct host_buffer
{
    host_buffer(qzrenderer_vulkan& renderer, VkDeviceSize size, VkFlags usage)
        : device(renderer.device)
    {
        BufferCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
        info.size = size;
        info.usage = usage;
        EXPECT_EQ(qzvk_Call<replaytest::CreateBuffer>(qzvk.vkCreateBuffer)(device, &info, nullptr, &buffer),
                  VK_SUCCESS);
        MemoryRequirements needs = {};
        qzvk_Call<BufferRequirements>(qzvk.vkGetBufferMemoryRequirements)(device, buffer, &needs);
        // The allocation takes needs.size rather than size, because the driver may want room for
        // padding or alignment.
        MemoryAllocateInfo allocate = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO, nullptr, needs.size,
                                       HostMemoryType(renderer.memory_properties, needs.memoryTypeBits)};
        EXPECT_EQ(qzvk_Call<Allocate>(qzvk.vkAllocateMemory)(device, &allocate, nullptr, &memory), VK_SUCCESS);
        EXPECT_EQ(qzvk_Call<BindBuffer>(qzvk.vkBindBufferMemory)(device, buffer, memory, 0), VK_SUCCESS);
        EXPECT_EQ(qzvk_Call<Map>(qzvk.vkMapMemory)(device, memory, 0, size, 0, &mapped), VK_SUCCESS);
        // Starts the contents at zero, so a copy that never ran shows up as zeros in the checks
        // instead of as leftover memory.
        std::memset(mapped, 0, size);
    }

    ~host_buffer()
    {
        // The buffer goes before the memory bound to it. Work that uses the buffer must have
        // finished by now, which the fence wait in the test sees to.
        qzvk_Call<Unmap>(qzvk.vkUnmapMemory)(device, memory);
        qzvk_Call<DestroyBuffer>(qzvk.vkDestroyBuffer)(device, buffer, nullptr);
        qzvk_Call<Free>(qzvk.vkFreeMemory)(device, memory, nullptr);
    }

    host_buffer(const host_buffer&) = delete;
    host_buffer& operator=(const host_buffer&) = delete;

    // Valid for as long as the object lives. What the GPU wrote may be read here once its fence
    // has signalled and a barrier has made the writes available to the host.
    uint8_t* Bytes() const { return static_cast<uint8_t*>(mapped); }

    VkDevice device = nullptr;
    VkBuffer buffer = nullptr;
    VkDeviceMemory memory = nullptr;
    void* mapped = nullptr;
};

// A 4×4 RGBA8 colour target with a clearing render pass that leaves it ready to be copied from.
struct clear_target
{
    explicit clear_target(qzrenderer_vulkan& renderer)
        : device(renderer.device)
    {
        ImageCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        info.imageType = 1; // 2D
        info.format = VK_FORMAT_R8G8B8A8_UNORM;
        info.extent = {4, 4, 1};
        info.mipLevels = 1;
        info.arrayLayers = 1;
        info.samples = VK_SAMPLE_COUNT_1_BIT;
        info.tiling = 0; // optimal
        // Colour attachment for the clearing pass, transfer source for the copy that reads the
        // pixels back. Vulkan requires each use to be declared at creation.
        info.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
        info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        EXPECT_EQ(qzvk_Call<replaytest::CreateImage>(qzvk.vkCreateImage)(device, &info, nullptr, &image), VK_SUCCESS);
        MemoryRequirements needs = {};
        qzvk_Call<ImageRequirements>(qzvk.vkGetImageMemoryRequirements)(device, image, &needs);
        MemoryAllocateInfo allocate = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO, nullptr, needs.size,
                                       HostMemoryType(renderer.memory_properties, needs.memoryTypeBits)};
        EXPECT_EQ(qzvk_Call<Allocate>(qzvk.vkAllocateMemory)(device, &allocate, nullptr, &memory), VK_SUCCESS);
        EXPECT_EQ(qzvk_Call<BindImage>(qzvk.vkBindImageMemory)(device, image, memory, 0), VK_SUCCESS);

        VkImageViewCreateInfo viewInfo = {};
        viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        viewInfo.image = image;
        viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
        viewInfo.format = VK_FORMAT_R8G8B8A8_UNORM;
        viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        EXPECT_EQ(qzvk.vkCreateImageView(device, &viewInfo, nullptr, &view), VK_SUCCESS);

        VkAttachmentDescription attachment = {};
        attachment.format = VK_FORMAT_R8G8B8A8_UNORM;
        attachment.samples = VK_SAMPLE_COUNT_1_BIT;
        // The clear replaces whatever the image held, so the pass can start from the undefined
        // layout. Storing is what keeps the cleared pixels for the copy after the pass.
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        attachment.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        // The pass itself moves the image into the layout the copy expects, so no separate layout
        // transition is recorded between the two.
        attachment.finalLayout = qzvk_kLayoutTransferSrcOptimal;
        VkAttachmentReference colour = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        VkSubpassDescription subpass = {};
        subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        subpass.colorAttachmentCount = 1;
        subpass.pColorAttachments = &colour;
        // The copy after the pass reads what the clear wrote.
        VkSubpassDependency after = {0,
                                     VK_SUBPASS_EXTERNAL,
                                     VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                     VK_PIPELINE_STAGE_TRANSFER_BIT,
                                     VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                                     VK_ACCESS_TRANSFER_READ_BIT,
                                     0};
        VkRenderPassCreateInfo passInfo = {};
        passInfo.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
        passInfo.attachmentCount = 1;
        passInfo.pAttachments = &attachment;
        passInfo.subpassCount = 1;
        passInfo.pSubpasses = &subpass;
        passInfo.dependencyCount = 1;
        passInfo.pDependencies = &after;
        EXPECT_EQ(qzvk.vkCreateRenderPass(device, &passInfo, nullptr, &pass), VK_SUCCESS);

        VkFramebufferCreateInfo framebufferInfo = {};
        framebufferInfo.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        framebufferInfo.renderPass = pass;
        // The pass has a single attachment, so just clear value 0 is looked at, even when the
        // begin info brings more.
        framebufferInfo.attachmentCount = 1;
        framebufferInfo.pAttachments = &view;
        framebufferInfo.width = 4;
        framebufferInfo.height = 4;
        framebufferInfo.layers = 1;
        EXPECT_EQ(qzvk.vkCreateFramebuffer(device, &framebufferInfo, nullptr, &framebuffer), VK_SUCCESS);
    }

    ~clear_target()
    {
        // Reverse order of creation: the framebuffer refers to the pass and the view, the view to
        // the image, and the image to its memory.
        qzvk.vkDestroyFramebuffer(device, framebuffer, nullptr);
        qzvk.vkDestroyRenderPass(device, pass, nullptr);
        qzvk.vkDestroyImageView(device, view, nullptr);
        qzvk_Call<DestroyImage>(qzvk.vkDestroyImage)(device, image, nullptr);
        qzvk_Call<Free>(qzvk.vkFreeMemory)(device, memory, nullptr);
    }

    clear_target(const clear_target&) = delete;
    clear_target& operator=(const clear_target&) = delete;

    VkDevice device = nullptr;
    VkImage image = nullptr;
    VkDeviceMemory memory = nullptr;
    VkImageView view = nullptr;
    VkRenderPass pass = nullptr;
    VkFramebuffer framebuffer = nullptr;
};

// A surfaceless renderer on lavapipe with a thread context of its own; both taken down in order.
struct started_renderer
{
    started_renderer()
    {
        qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
        renderer.SetSurfaceless(true);
        started = renderer.Init(qzstring::ConstructFromChars(64, "shader_vulkan/"), qzstring(), false, true);
        // The thread context is built on a running renderer, so it stays null when Init fails.
        // Tests must check started before they use it.
        if (started)
        {
            context =
                std::make_unique<qzrenderer_vulkan_threadcontext>(renderer, qzstring_u8::ConstructFromCString("main"));
        }
    }

    ~started_renderer() { qzsyswin_handover::SetState(qzsyswin_handover::kNothing); }

    started_renderer(const started_renderer&) = delete;
    started_renderer& operator=(const started_renderer&) = delete;

    // Members are destroyed in reverse order, so the context, declared last, goes while the
    // renderer it was built on is still alive.
    qzrenderer_vulkan renderer;
    bool started = false;
    std::unique_ptr<qzrenderer_vulkan_threadcontext> context;
};

// Expects cb to be ended and its fence unsignalled, as vkQueueSubmit demands. The pending mark is
// set only after the submit succeeds, because a fence that was never submitted would not signal
// and a wait on it could not finish.
bool Submit(qzrenderer_vulkan& renderer, qzrenderer_vulkan_framecb& cb)
{
    VkSubmitInfo submit = {};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cb.command_buffer;
    if (qzvk.vkQueueSubmit(renderer.graphics_queue, 1, &submit, cb.fence) != VK_SUCCESS)
    {
        return false;
    }
    cb.fence_pending = true;
    return true;
}
} // namespace replaytest

TEST(qzrenderer_vulkan_commandlist, AReplayedListClearsCopiesAndBarriersOnLavapipe)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    replaytest::started_renderer start;
    ASSERT_TRUE(start.started);
    {
        replaytest::clear_target target(start.renderer);
        replaytest::host_buffer source(start.renderer, 16, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
        // The first 64 bytes take the image, 4 × 4 pixels of 4 bytes, and the last 16 take the
        // copy of the source buffer. The two results can then be checked separately.
        replaytest::host_buffer readback(start.renderer, 64 + 16, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
        for (uint8_t i = 0; i < 16; ++i)
        {
            // Bytes 0xA0 to 0xAF: each differs from its neighbours, so a shifted copy is noticed,
            // and none is zero like the cleared read-back buffer.
            source.Bytes()[i] = uint8_t(0xA0 + i);
        }
        qzrenderer_vulkan_drawcontext draw(start.renderer, start.context.get(),
                                           qzstring_u8::ConstructFromCString("cb_test"));

        // Recorded first, on no command buffer at all: five clear values, of which the pass uses the first.
        qzrenderer_vulkan_commandlist list(qzstring_u8::ConstructFromCString("dcl_test"));
        VkClearValue clears[5] = {};
        // Red, blue and alpha are 1 and green stays 0, which an RGBA8 image stores as 255, 0, 255,
        // 255.
        clears[0].color.float32[0] = 1.0f;
        clears[0].color.float32[2] = 1.0f;
        clears[0].color.float32[3] = 1.0f;
        VkRenderPassBeginInfo pass = {};
        pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
        pass.renderPass = target.pass;
        pass.framebuffer = target.framebuffer;
        pass.renderArea.extent = {4, 4};
        pass.clearValueCount = 5;
        pass.pClearValues = clears;
        ASSERT_TRUE(list.AddBeginRenderPass(pass));
        list.AddEndRenderPass();
        // Source offset 0, destination offset 64, 16 bytes: the data lands just behind the pixels.
        // It is added after the end of the pass because Vulkan does not allow buffer copies inside
        // one.
        list.AddCopyBuffer(source.buffer, readback.buffer, {0, 64, 16});
        // The list hands back its own entry to be filled in place. This barrier makes the buffer
        // copy's writes visible to later transfers and to the CPU.
        auto* barrier = list.AddPipelineBarrier();
        barrier->source_stages = VK_PIPELINE_STAGE_TRANSFER_BIT;
        barrier->destination_stages = VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_HOST_BIT;
        barrier->memory_barrier_count = 1;
        barrier->memory_barrier = {qzvk_kTypeMemoryBarrier, nullptr, VK_ACCESS_TRANSFER_WRITE_BIT,
                                   VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_HOST_READ_BIT};
        clears[0].color.float32[1] = 1.0f; // changed after recording: the list holds its own copy

        // The test begins the context's current ring entry itself, so the ring does not advance.
        // Replay needs an entry that is already recording, since the list's commands go into it.
        qzrenderer_vulkan_framecb& cb = *draw.ring[draw.ring_position];
        const VkCommandBuffer commands = cb.Begin();
        ASSERT_NE(commands, nullptr);
        start.renderer.gl_CommandListExecute(&draw, &list);
        // Executing uses the list up: it is empty afterwards, and another execution would have
        // nothing to replay.
        EXPECT_EQ(list.GetEntryCount(), 0u);
        // The pixels follow the replayed commands into the read-back buffer.
        VkBufferImageCopy region = {};
        // Mip level 0, one layer starting at layer 0. The row length and image height left at zero
        // mean tightly packed rows, so pixel p starts at byte p * 4.
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {4, 4, 1};
        qzvk_Call<replaytest::CopyImageToBuffer>(qzvk.vkCmdCopyImageToBuffer)(
            commands, target.image, qzvk_kLayoutTransferSrcOptimal, readback.buffer, 1, &region);
        // The pixel copy was recorded after the list's own barrier, which therefore does not cover
        // it. This second one goes from the transfer stage to the host stage, with no image named.
        draw.RecordImageBarrier(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, nullptr);
        ASSERT_TRUE(cb.End());
        ASSERT_TRUE(replaytest::Submit(start.renderer, cb));
        // Until this returns, the GPU may still be writing the read-back buffer, so the checks
        // below have to come after it.
        ASSERT_TRUE(cb.WaitForFence());

        for (int pixel = 0; pixel < 16; ++pixel)
        {
            SCOPED_TRACE(pixel);
            const uint8_t* rgba = readback.Bytes() + pixel * 4;
            EXPECT_EQ(rgba[0], 255);
            // Green is what proves the list copied the clear values. Had it kept the pointer, the
            // later change to clears[0] would make this byte 255.
            EXPECT_EQ(rgba[1], 0);
            EXPECT_EQ(rgba[2], 255);
            EXPECT_EQ(rgba[3], 255);
        }
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ(readback.Bytes()[64 + i], 0xA0 + i);
        }
    }
}

TEST(qzrenderer_vulkan_framecb, AnEmptySubmissionSignalsItsFenceAndWaitForFenceResetsIt)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    replaytest::started_renderer start;
    ASSERT_TRUE(start.started);
    // Capturing starts after the renderer is up, so messages from its start do not count in the
    // check at the end.
    qztest_logcapture log;
    {
        // The inner scope destroys cb before the log is checked, so an error logged during its
        // destruction fails the test too.
        qzrenderer_vulkan_framecb cb(&start.renderer, start.context.get(), qzstring_u8::ConstructFromCString("cb"));
        ASSERT_NE(cb.Begin(), nullptr);
        ASSERT_TRUE(cb.End());
        // Nothing was recorded between begin and end, yet the submission still signals its fence
        // when it completes.
        ASSERT_TRUE(replaytest::Submit(start.renderer, cb));
        EXPECT_TRUE(cb.WaitForFence());
        EXPECT_FALSE(cb.fence_pending);
        // VK_NOT_READY means unsignalled, so the wait also reset the fence. Left signalled, it
        // would give VK_SUCCESS here and could not legally go into the next submit.
        EXPECT_EQ(qzvk_Call<PFN_vkGetFenceStatus>(qzvk.vkGetFenceStatus)(start.renderer.device, cb.fence),
                  VK_NOT_READY);
        // Idle again: the next frame begins on it.
        EXPECT_NE(cb.Begin(), nullptr);
        // Ended but not submitted, so no fence is in flight when cb is destroyed.
        EXPECT_TRUE(cb.End());
    }
    EXPECT_FALSE(log.Contains("ERROR:")) << log.GetText();
}
