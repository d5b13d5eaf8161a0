/*
 * Runs the renderer's frame loop with synchronisation validation switched on, once while worker
 * threads upload images and once with overlapping updates of a vertex buffer. Each worker owns a
 * thread context and a list of images, and the main thread streams frames meanwhile. After the
 * join, the images are copied back in thread and image order and compared with the computed
 * pattern, and memory statistics must return to their earlier level. The validation settings
 * object has to exist before the renderer is created, so it is declared first in each test.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzxglvertexformat.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_allocator.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_image.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "support/qztest_vulkan.h"
#include "support/qztest_vulkanframe.h"
#include "support/qztest_vulkanrenderpass.h"
#include "support/qztest_vulkanrun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
#ifdef QZ_FRAME_TEST_LAYER
// Lavapipe with the validation layer, whose every message fails the test (the ThreadSanitizer program runs without).
::testing::Environment* const frameTestEnvironment = ::testing::AddGlobalTestEnvironment(new qztest_vulkan);
// The constant exists only so that the listener is registered while statics are initialised,
// before the tests start. The test framework takes ownership of both the environment and the
// listener.
const bool frameTestLayerCheck = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new qztest_vulkan_layercheck);
    return true;
}();
#endif

// Four threads with 100 images of 8 * 8 * 4 = 256 bytes each make 102400 bytes in all, the size of
// the read-back buffer.
constexpr uint32_t kFrameTestThreads = 4;
constexpr uint32_t kFrameTestImages = 100;
constexpr uint32_t kFrameTestSide = 8;
constexpr uint32_t kFrameTestImageBytes = kFrameTestSide * kFrameTestSide * 4;

using FrameTestCopyImageToBuffer = void (*)(VkCommandBuffer, VkImage, VkImageLayout, VkBuffer, uint32_t,
                                            const VkBufferImageCopy*);

// The validation layer's settings with synchronisation validation added while alive; the file is put back after.
class frametestsyncvalidation
{
public:
    // The layer takes its settings when a Vulkan instance is created, so this object must be
    // constructed before the renderer and outlive it. Declaring it ahead of the frame object gives
    // both, as locals are destroyed in reverse order.
    frametestsyncvalidation()
        : m_Path(qztest_vulkan::Folder().empty() ? "" : qztest_vulkan::Folder() + "/vk_layer_settings.txt")
    {
        if (m_Path.empty())
        {
            return; // a program without the layer's environment (the ThreadSanitizer run)
        }
        std::ifstream in(m_Path);
        std::stringstream text;
        // The whole text is read into memory before the same file is opened for writing, which
        // truncates it.
        text << in.rdbuf();
        m_Saved = text.str();
        std::ofstream out(m_Path, std::ios::trunc);
        out << m_Saved << "khronos_validation.enables = " << kEnable << "\n";
        setenv("VK_LAYER_ENABLES", kEnable, 1);
    }

    ~frametestsyncvalidation()
    {
        if (m_Path.empty())
        {
            return;
        }
        unsetenv("VK_LAYER_ENABLES");
        std::ofstream out(m_Path, std::ios::trunc);
        out << m_Saved;
    }

    // A copy would write the saved text back a second time, possibly while the other object still
    // needs its setting, so copying is ruled out.
    frametestsyncvalidation(const frametestsyncvalidation&) = delete;
    frametestsyncvalidation& operator=(const frametestsyncvalidation&) = delete;

private:
    static constexpr const char* kEnable = "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT";
    // An empty path marks an object that has changed nothing, and the destructor then leaves the
    // file and the environment alone.
    std::string m_Path;
    std::string m_Saved;
};

// The pixel bytes of image i of thread t: every byte tells both apart.
std::vector<uint8_t> FrameTestPixels(uint32_t thread, uint32_t image)
{
    std::vector<uint8_t> pixels(kFrameTestImageBytes);
    for (uint32_t b = 0; b < kFrameTestImageBytes; ++b)
    {
        // The sum wraps at 256: thread 3, image 99, byte 0 is 183 + 693 = 876, stored as 108. The
        // checking side calls the same function, so the pattern needs no storing.
        pixels[b] = uint8_t(thread * 61 + image * 7 + b);
    }
    return pixels;
}

// A worker: its own thread context, each image uploaded inside a staging bracket.
void FrameTestWorker(qzrenderer_vulkan& renderer, uint32_t thread, std::vector<qzrenderer_vulkan_image>& images,
                     void*& context)
{
    const std::string name = "frame_worker_" + std::to_string(thread);
    // The context is handed back through the reference because the main thread deletes it after
    // the join. Each worker writes only its own slot, so the slots need no lock.
    context = renderer.gl_CommandBufferCreate(qzstring_u8::ConstructFromCString(name.c_str()), 0, 0, 0, false, 0, 0);
    auto* threadContext = static_cast<qzrenderer_vulkan_threadcontext*>(context);
    for (uint32_t i = 0; i < kFrameTestImages; ++i)
    {
        // Transfer destination is for the upload, transfer source for the later read-back, and
        // sampled use is required by the shader-read layout the image rests in between.
        VkImageCreateInfo info = qztest_Rgba8ImageInfo(
            kFrameTestSide, kFrameTestSide,
            VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT);
        qzrenderer_vulkan_image& record = images[i];
        if (!renderer.CreateImage(record, info, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                                  qzstring_u8::ConstructFromCString("tex_worker")))
        {
            ADD_FAILURE() << "image " << i << " of thread " << thread;
            continue;
        }
        const std::vector<uint8_t> pixels = FrameTestPixels(thread, i);
        VkBufferImageCopy region = {};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {kFrameTestSide, kFrameTestSide, 1};
        // Each image gets a bracket of its own, so a worker opens and closes 100 of them while the
        // main thread is submitting frames.
        renderer.gl_StagingBuffersBegin(context);
        renderer.UploadImage(nullptr, threadContext, record, pixels.data(), kFrameTestImageBytes, 0, 1, 1, record.image,
                             &region, 1, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                             qzstring_u8::ConstructFromCString("tex_worker"),
                             qzstring_u8::ConstructFromCString("sb_worker"));
        renderer.gl_StagingBuffersEnd(context);
    }
}

// Copies every image into one host-visible buffer through a frame command buffer of the main context; the bytes.
std::vector<uint8_t> FrameTestReadBack(qzrenderer_vulkan& renderer,
                                       const std::vector<std::vector<qzrenderer_vulkan_image>>& images)
{
    const uint32_t total = kFrameTestThreads * kFrameTestImages * kFrameTestImageBytes;
    qzrenderer_vulkan_buffer readback;
    // An explicit release is needed on both ways out of this function, the early return below
    // included.
    EXPECT_TRUE(renderer.CreateBuffer(readback, total, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                      qzstring_u8::ConstructFromCString("frame_readback")));
    std::vector<uint8_t> bytes;
    {
        qzrenderer_commandbuffer record(qzstring_u8::ConstructFromCString("readback"));
        auto* draw = dynamic_cast<qzrenderer_vulkan_drawcontext*>(
            renderer.gl_CommandBufferBegin(renderer.main_context, &record, false));
        EXPECT_NE(draw, nullptr);
        if (draw == nullptr)
        {
            readback.Release();
            return bytes;
        }
        const VkCommandBuffer commands = draw->GetCurrentCommandBuffer();
        const VkImageSubresourceRange range = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        uint32_t offset = 0;
        for (const auto& list : images)
        {
            for (const qzrenderer_vulkan_image& image : list)
            {
                // The source stage is the fragment shader, the same stage the worker gave to
                // UploadImage, so this transition waits for the upload's own barrier. The images
                // stay in the transfer layout afterwards, as the test only releases them.
                qzrenderer_vulkan_SetImageLayout(commands, nullptr, image.image, qzvk_kLayoutShaderReadOnlyOptimal,
                                                 qzvk_kLayoutTransferSrcOptimal, range,
                                                 VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
                VkBufferImageCopy whole = {};
                whole.bufferOffset = offset;
                whole.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
                whole.imageExtent = {kFrameTestSide, kFrameTestSide, 1};
                qzvk_Call<FrameTestCopyImageToBuffer>(qzvk.vkCmdCopyImageToBuffer)(
                    commands, image.image, qzvk_kLayoutTransferSrcOptimal, readback.buffer, 1, &whole);
                // Images lie end to end in thread order, then image order. The test finds them by
                // the same rule: thread 2, image 5 starts at (2 * 100 + 5) * 256 = 52480.
                offset += kFrameTestImageBytes;
            }
        }
        // Without this barrier the copies would not be guaranteed visible to the host when the
        // mapped memory is read below.
        qztest_TransferToHostBarrier(commands);
        // The order is fixed: end the recording, submit it, wait for the device, and only then
        // read the mapping, which must be copied before the buffer is released.
        renderer.gl_CommandBufferEnd(draw, 0);
        renderer.gl_CommandBuffersSubmit();
        renderer.gl_Finish();
        bytes.assign(static_cast<const uint8_t*>(readback.memory.mapped),
                     static_cast<const uint8_t*>(readback.memory.mapped) + total);
    }
    readback.Release();
    return bytes;
}

qzrenderer_vulkan_memorystatistics FrameTestMemory(qzrenderer_vulkan& renderer)
{
    // Statistics are published first so that the figures fetched next reflect the allocator's
    // present state.
    renderer.allocator->PublishStatistics();
    return renderer.GetMemoryStatistics();
}
} // namespace

TEST(qzrenderer_vulkan, ThreeHundredStreamedFramesWhileFourThreadsUploadUnderSyncValidation)
{
    frametestsyncvalidation sync;
    qztest_vulkanframe frame(QZ_SHADER_VULKAN_DIR "/");
    if (frame.renderer == nullptr)
    {
        GTEST_SKIP() << "no lavapipe or no display";
    }
    qzrenderer_vulkan& renderer = *frame.renderer;
    // One frame first: what the first frame makes once (pipelines, the ring entries) is not counted.
    ASSERT_TRUE(frame.Frame(0));
    // Six more frames let memory held over from frame to frame settle before it is measured. The
    // second measurement at the end is likewise preceded by six frames.
    for (uint32_t i = 0; i < 6; ++i)
    {
        frame.Frame(0);
    }
    const qzrenderer_vulkan_memorystatistics before = FrameTestMemory(renderer);

    std::vector<std::vector<qzrenderer_vulkan_image>> images(kFrameTestThreads);
    std::vector<void*> contexts(kFrameTestThreads, nullptr);
    std::vector<std::thread> workers;
    for (uint32_t t = 0; t < kFrameTestThreads; ++t)
    {
        // The lists get their full size before a thread starts, since the workers hold references
        // to them and resizing later would move the elements.
        images[t].resize(kFrameTestImages);
    }
    for (uint32_t t = 0; t < kFrameTestThreads; ++t)
    {
        // std::thread copies its arguments, so the renderer, the image list and the context slot
        // are wrapped in std::ref to reach the worker as the originals.
        workers.emplace_back(FrameTestWorker, std::ref(renderer), t, std::ref(images[t]), std::ref(contexts[t]));
    }
    qzrenderer_statistics statistics;
    // This first result is not looked at. Fetching it starts the count afresh, so the seven frames
    // already drawn are left out and the second fetch gives 300, one draw for each frame of the
    // loop.
    renderer.gl_GetStatistics(statistics);
    uint32_t drawn = 0;
    for (uint32_t n = 1; n <= 300; ++n)
    {
        drawn += frame.Frame(n) ? 1 : 0;
    }
    renderer.gl_GetStatistics(statistics);
    EXPECT_EQ(statistics.draw_calls, 300);
    // Up to this point only EXPECT is used: an ASSERT that returned while the threads were still
    // joinable would end the whole program.
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    // The last brackets' holders go with the next frame.
    frame.Frame(301);
    EXPECT_EQ(drawn, 300u);

    const std::vector<uint8_t> back = FrameTestReadBack(renderer, images);
    // The comparison below reads at computed offsets, so the size must be right before it starts.
    ASSERT_EQ(back.size(), size_t(kFrameTestThreads) * kFrameTestImages * kFrameTestImageBytes);
    uint32_t wrong = 0;
    for (uint32_t t = 0; t < kFrameTestThreads; ++t)
    {
        for (uint32_t i = 0; i < kFrameTestImages; ++i)
        {
            const std::vector<uint8_t> expected = FrameTestPixels(t, i);
            const size_t at = (size_t(t) * kFrameTestImages + i) * kFrameTestImageBytes;
            wrong += std::memcmp(back.data() + at, expected.data(), kFrameTestImageBytes) != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0u);

    // The contexts are deleted only after the workers have ended. They are held as void pointers,
    // and the cast is needed for the destructor to run.
    for (void* context : contexts)
    {
        delete static_cast<qzrenderer_vulkan_threadcontext*>(context);
    }
    for (auto& list : images)
    {
        for (qzrenderer_vulkan_image& image : list)
        {
            image.Release();
        }
    }
    // Five more presents let go of the last released textures and buffers.
    for (uint32_t i = 0; i < 6; ++i)
    {
        frame.Frame(302 + i);
    }
    const qzrenderer_vulkan_memorystatistics after = FrameTestMemory(renderer);
    // Equality with the earlier figures shows that the 400 images, the workers' staging memory and
    // the read-back buffer have all been given back.
    EXPECT_EQ(after.allocations, before.allocations);
    EXPECT_EQ(after.device_local_used_bytes, before.device_local_used_bytes);
    EXPECT_EQ(after.dedicated_allocations, before.dedicated_allocations);
    EXPECT_EQ(after.dedicated_bytes, before.dedicated_bytes);
    if (!qztest_vulkan::LayerLog().empty())
    {
        EXPECT_EQ(qztest_vulkan::TakeLayerLog(), "");
    }
}

TEST(qzrenderer_vulkan, UpdatesOfOneRangeInOneUploadCommandBufferAreOrderedUnderSyncValidation)
{
    frametestsyncvalidation sync;
    qztest_vulkanframe frame(QZ_SHADER_VULKAN_DIR "/");
    if (frame.renderer == nullptr)
    {
        GTEST_SKIP() << "no lavapipe or no display";
    }
    qzrenderer_vulkan& renderer = *frame.renderer;
    void* shared = renderer.GetSharedObject();
    qzxglvertexformat format;
    format.Clear();
    // One attribute of four floats takes 16 bytes, so the 64 bytes below hold four vertices.
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 4);
    format.Finish();
    qzlist<uint8_t> vertices;
    vertices.Resize(64, 0);
    qzrenderer_mesh mesh;
    // The creation and both updates of the same bytes land in one upload command buffer.
    renderer.gl_StagingBuffersBegin(shared);
    renderer.gl_MeshCreateNonIndexed(shared, qzstring_u8("sync_updates"), mesh, vertices, format, 1);
    // The first update writes bytes 0 to 7 and the second writes bytes 4 to 7 again. Without a
    // barrier between the copies, the layer would report a write after a write on the shared
    // bytes.
    renderer.gl_VertexBufferUpdate(nullptr, mesh, 0, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    renderer.gl_VertexBufferUpdate(nullptr, mesh, 4, "\x09\x0A\x0B\x0C", 4);
    renderer.gl_StagingBuffersEnd(shared);
    // The frame submits the upload, and the wait after it lets the device finish before the mesh
    // is released. The vertex bytes are not read back; the test is decided by the layer's log
    // alone.
    ASSERT_TRUE(frame.Frame(0));
    renderer.gl_Finish();
    mesh.Reset();
    EXPECT_EQ(qztest_vulkan::TakeLayerLog(), "");
}
