/*
 * Checks the renderer's start, teardown, capability answers, log functions and memory allocator,
 * and registers the Vulkan environment and the validation layer listener for the whole test
 * program. Tests that need a device skip themselves when lavapipe is absent; the others work on a
 * renderer that was not started, or on static and free functions. A start goes through Init, which
 * reports by its return value, GetInitFailure and the log, while the handover state tells the
 * window side about the outcome. That state is shared by the program, so the tests that start a
 * renderer or look at the state set it to kNothing.
 */
#include "core/strings/qzstring_u8.h"
#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/qzrenderer_resource.h"
#include "renderer/qzrenderer_texturebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace
{
::testing::Environment* const vulkanEnvironment = ::testing::AddGlobalTestEnvironment(new qztest_vulkan);

// Every test of the program fails on a message of the validation layer.
const bool layerCheckInstalled = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new qztest_vulkan_layercheck);
    // The value just gives the static something to hold; the initialiser runs before main, so the
    // listener is in place for the first test. The listener list owns the object from then on.
    return true;
}();

qzstring VulkanText(const char* text)
{
    return qzstring::ConstructFromChars(256, text);
}

// Turns the renderer's wide string into UTF-8, so that it can be compared with plain literals and
// printed by gtest.
std::string VulkanNarrow(const qzstring& text)
{
    const qzstring_u8 narrow = qzstring_u8::ConstructFromString(text);
    return std::string(narrow.GetData(), narrow.GetLength());
}
} // namespace

// A start without a surface must give a device and a queue but no swap chain, and must announce
// itself as ready with no message.
TEST(qzrenderer_vulkan, StartsSurfacelessOnLavapipe)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    // Opened before the renderer's block and read after it, so messages from the teardown are
    // checked as well.
    qztest_logcapture log;
    {
        qzrenderer_vulkan renderer;
        renderer.SetSurfaceless(true);
        ASSERT_TRUE(renderer.Init(VulkanText("shader_vulkan/"), qzstring(), false, true));
        EXPECT_EQ(qzsyswin_handover::GetState(), qzsyswin_handover::kRendererReady);
        EXPECT_TRUE(qzsyswin_handover::GetMessage().IsEmpty());
        EXPECT_TRUE(renderer.GetInitFailure().IsEmpty());
        EXPECT_NE(renderer.device, nullptr);
        // With no surface to present to, the present family is simply the graphics family.
        EXPECT_EQ(renderer.graphics_family, renderer.present_family);
        EXPECT_NE(renderer.graphics_queue, nullptr);
        EXPECT_EQ(renderer.swapchain, nullptr);
        EXPECT_TRUE(renderer.IsDepthReversed());
        EXPECT_EQ(renderer.GetMaxTextureSize(), int32_t(renderer.device_properties.limits.maxImageDimension2D));
        EXPECT_EQ(renderer.GetMaxAnisotropy(), 0.0f); // lavapipe is a processor device
    }
    EXPECT_TRUE(log.Contains("anisotropic filter off on the software rasterizer\n"));
    EXPECT_TRUE(log.Contains("instance support detected for Vulkan 1.3\n"));
    // Matches just the beginning, because the rest of the device name depends on the installation.
    EXPECT_TRUE(log.Contains("using device 'llvmpipe"));
    EXPECT_FALSE(log.Contains("ERROR:")) << log.GetText();
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
}

// Stops the start at three depths: no library leaves neither instance nor device, a missing
// instance function leaves an instance, and a missing device function leaves both. Each failure
// must give its own message, log it once and still allow the renderer to be deleted.
TEST(qzrenderer_vulkan, StartFailuresReportTheirStepAndTeardownTakesOnlyWhatWasMade)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }

    struct failure_case
    {
        // Path of the Vulkan library that the start tries to load.
        const char* loader;
        // Name of the function the loader leaves out; empty when the library itself cannot be
        // loaded.
        const char* hidden;
        const char* message;
        // Whether an instance, and below it a device, exists once Init has failed.
        bool instance;
        bool device;
    };

    // The table below keeps pointers into this string, so it has to outlive the cases.
    const std::string fake = QZ_VK_FAKE_LOADER;
    // clang-format off
    const failure_case cases[] = {
        {"/nonexistent/libvulkan.so.1", "", "unable to load vulkan library", false, false},
        {fake.c_str(), "vkGetPhysicalDeviceQueueFamilyProperties", "loading instance level funcs failed", true, false},
        // A missing required device-level function would be called as null later: the start stops instead.
        {fake.c_str(), "vkCmdDraw", "loading device level funcs failed", true, true},
    };
    // clang-format on
    for (const failure_case& c : cases)
    {
        SCOPED_TRACE(c.message);
        qztest_vulkan_faketable table;
        qztest_vulkan_loader loader(c.loader, c.hidden);
        qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
        qztest_logcapture log;
        // Deleted by hand at the end of the pass, while the loader and function table it was
        // started with are still there.
        auto* renderer = new qzrenderer_vulkan();
        renderer->SetSurfaceless(true);
        EXPECT_FALSE(renderer->Init(VulkanText("shader_vulkan/"), qzstring(), false, true));
        EXPECT_EQ(VulkanNarrow(renderer->GetInitFailure()), c.message);
        EXPECT_EQ(log.Count(std::string("ERROR:  (") + c.message + ")\n"), 1);
        // The message goes back through the start hook; the window thread hears only the final outcome.
        EXPECT_EQ(qzsyswin_handover::GetState(), qzsyswin_handover::kNothing);
        // Checked before the deletion, since these two handles tell which objects the teardown has
        // to destroy.
        EXPECT_EQ(renderer->instance != nullptr, c.instance);
        EXPECT_EQ(renderer->device != nullptr, c.device);
        delete renderer; // the validation layer reports any object left behind
    }
}

// Here the renderer is not made surfaceless, so Init has to ask the window system to accept the
// Vulkan loader. The refusal must end the start before an instance is created and before the
// window kind or the handover state changes.
TEST(qzrenderer_vulkan, AWindowSystemRefusingTheLoaderEndsTheStartBeforeAVulkanWindowIsAskedFor)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    // Without its video subsystem SDL takes no loader for windows, as with a loader that names no driver and so
    // offers no surface extension.
    qzplatform_video::Stop();
    // Sets the kind to a known value first, so that the last check can tell whether the start
    // changed it.
    qzplatform_window::SetVulkanKind(false);
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    // A request for a window returns at once: no window thread answers here.
    const std::atomic<bool> stop = true;
    qztest_logcapture log;
    {
        qzrenderer_vulkan renderer;
        EXPECT_FALSE(renderer.Init(VulkanText("shader_vulkan/"), qzstring(), false, true, &stop));
        EXPECT_EQ(VulkanNarrow(renderer.GetInitFailure()), "vulkan library not loaded for windows");
        EXPECT_EQ(renderer.instance, nullptr);
    }
    EXPECT_EQ(log.Count("ERROR:  (vulkan library not loaded for windows)\n"), 1) << log.GetText();
    // The window the OpenGL start takes over stays as it was: no Vulkan window was asked for.
    EXPECT_EQ(qzsyswin_handover::GetState(), qzsyswin_handover::kNothing);
    EXPECT_FALSE(qzplatform_window::IsVulkanKind());
}

// Works on a filled-in property structure and needs no device: a discrete limit of 16 gives 16, an
// integrated limit of 8 gives 8, and a processor device gives 0 although its limit is 16.
TEST(qzrenderer_vulkan, AnisotropicFilteringTakesTheDeviceLimitButIsOffOnAProcessorDevice)
{
    struct anisotropycase
    {
        VkPhysicalDeviceType type;
        float limit;
        float expected;
    };

    const anisotropycase cases[] = {{VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 16.0f, 16.0f},
                                    {VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU, 8.0f, 8.0f},
                                    {VK_PHYSICAL_DEVICE_TYPE_CPU, 16.0f, 0.0f}};
    for (const anisotropycase& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        // Zeroed first; the device type and the anisotropy limit are the two values that differ
        // between cases.
        VkPhysicalDeviceProperties properties = {};
        properties.deviceType = c.type;
        properties.limits.maxSamplerAnisotropy = c.limit;
        EXPECT_EQ(qzrenderer_vulkan_AnisotropyFor(properties), c.expected);
    }
}

// The renderer is not started, so these answers do not depend on a device. Packed normals are the
// exception: they are refused until packed_normal_support is set.
TEST(qzrenderer_vulkan, CapabilitiesAnswerTrueButPackedNormalsFollowTheProbe)
{
    qzrenderer_vulkan renderer;
    EXPECT_EQ(renderer.GetKind(), qzrenderer::kind::vulkan);
    const bool answers[] = {renderer.gl_HasThreadedCommandBuffers(), renderer.gl_HasPrimitiveRestart(),
                            renderer.gl_HasBaseVertexDraws(),        renderer.gl_HasDebugOutput(),
                            renderer.gl_HasLayeredRendering(),       renderer.gl_HasTextureArrays(),
                            renderer.gl_HasTextureBuffers(),         renderer.gl_HasViewportIndexed(),
                            renderer.gl_HasTopLeftOrigin(),          renderer.gl_HasCompute()};
    for (const bool answer : answers)
    {
        EXPECT_TRUE(answer);
    }
    EXPECT_FALSE(renderer.gl_HasPackedVertexFormat());
    // Stands for a successful probe, which would need a device.
    renderer.packed_normal_support = 1;
    EXPECT_TRUE(renderer.gl_HasPackedVertexFormat());
}

// Makes nine calls, five plain and four errors. Each must log its line once with the arguments
// filled in, and the two totals at the end show that all nine carry the module name and just the
// four errors carry the prefix.
TEST(qzrenderer_vulkan, LogFunctionsCarryTheModuleTheFlagAndTheirArguments)
{
    qztest_logcapture log;
    qzrenderer_vulkan::Log("plain\n");
    qzrenderer_vulkan::LogText("text '%s'\n", qzstring_u8("abc"));
    qzrenderer_vulkan::LogWideText("wide '%s'\n", VulkanText("def"));
    qzrenderer_vulkan::LogTwoCounts("counts %u %u\n", 3, 4);
    // A flag is printed as a number, so true appears as 1.
    qzrenderer_vulkan::LogFlag("flag %u\n", true);
    qzrenderer_vulkan::Error("(error)\n");
    qzrenderer_vulkan::ErrorText("(error '%s')\n", qzstring_u8("ghi"));
    qzrenderer_vulkan::ErrorWideText("(wide error '%s')\n", VulkanText("jkl"));
    qzrenderer_vulkan::ErrorCount("(count %d)\n", -5);
    const std::string lines[] = {"plain\n",
                                 "text 'abc'\n",
                                 "wide 'def'\n",
                                 "counts 3 4\n",
                                 "flag 1\n",
                                 "ERROR:  (error)\n",
                                 "ERROR:  (error 'ghi')\n",
                                 "ERROR:  (wide error 'jkl')\n",
                                 "ERROR:  (count -5)\n"};
    for (const std::string& line : lines)
    {
        EXPECT_EQ(log.Count(line), 1) << line;
    }
    EXPECT_EQ(log.Count("qzrenderer_vulkan:"), 9);
    EXPECT_EQ(log.Count("ERROR:  "), 4);
}

// Places two host visible buffers, shows that they share a memory block without overlapping,
// copies between them on the GPU and then expects the figures to return to their values after the
// start.
TEST(qzrenderer_vulkan_allocator, HostVisibleBlocksOnLavapipeAreMappedCopiedThroughAndCountedBackToTheStartUpFigures)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    qzrenderer_vulkan renderer;
    renderer.SetSurfaceless(true);
    ASSERT_TRUE(renderer.Init(VulkanText("shader_vulkan/"), qzstring(), false, true));
    ASSERT_NE(renderer.allocator, nullptr);
    // The start-up's own buffers (fixed staging, streamed and uniform rings) stay counted throughout.
    renderer.allocator->PublishStatistics();
    // The baseline is taken after publishing, and the final comparison publishes again first, so
    // both sides are equally up to date.
    const uint64_t startBlocks = renderer.memory_figures.blocks.load();
    const uint64_t startAllocations = renderer.memory_figures.allocations.load();
    const uint64_t startBytes = renderer.memory_figures.bytes.load();
    // Coherent memory lets the host and the device see each other's writes without explicit flush
    // or invalidate calls.
    const uint32_t host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    qzrenderer_vulkan_buffer first;
    qzrenderer_vulkan_buffer second;
    ASSERT_TRUE(renderer.CreateBuffer(first, 65536, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, host, qzstring_u8("first")));
    ASSERT_TRUE(renderer.CreateBuffer(second, 4096, VK_BUFFER_USAGE_TRANSFER_DST_BIT, host, qzstring_u8("second")));
    ASSERT_NE(first.memory.mapped, nullptr);
    ASSERT_NE(second.memory.mapped, nullptr);
    EXPECT_EQ(first.memory.memory, second.memory.memory); // one block holds both
    auto* bytes = static_cast<uint8_t*>(first.memory.mapped);
    for (uint32_t i = 0; i < 65536; ++i)
    {
        // Gives neighbouring bytes different values and repeats after 256: byte 1 is 7, and byte
        // 37 is 259, stored as 3.
        bytes[i] = uint8_t(i * 7);
    }
    auto* other = static_cast<uint8_t*>(second.memory.mapped);
    for (uint32_t i = 0; i < 4096; ++i)
    {
        // Fills the second buffer to its end; if its range reached into the first, the pattern
        // check that follows would fail.
        other[i] = 0xA5;
    }
    for (uint32_t i = 0; i < 65536; ++i)
    {
        ASSERT_EQ(bytes[i], uint8_t(i * 7)); // the second buffer's chunk lies beside, not over, the first
    }
    // Read without another PublishStatistics call, so this figure has to follow the allocations by
    // itself.
    EXPECT_EQ(renderer.memory_figures.allocations.load(), startAllocations + 2);
    // The GPU copies 4096 bytes from the middle of the first buffer into the second; the host reads them back.
    VkCommandPoolCreateInfo poolInfo = {};
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // The commands go to the graphics queue, so their pool has to belong to the same family.
    poolInfo.queueFamilyIndex = uint32_t(renderer.graphics_family);
    VkCommandPool pool = nullptr;
    ASSERT_EQ(qzvk.vkCreateCommandPool(renderer.device, &poolInfo, nullptr, &pool), VK_SUCCESS);
    VkCommandBufferAllocateInfo allocateInfo = {};
    allocateInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocateInfo.commandPool = pool;
    allocateInfo.commandBufferCount = 1;
    VkCommandBuffer commands = nullptr;
    ASSERT_EQ(qzvk.vkAllocateCommandBuffers(renderer.device, &allocateInfo, &commands), VK_SUCCESS);
    VkCommandBufferBeginInfo begin = {};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    qzvk.vkBeginCommandBuffer(commands, &begin);
    // Source offset 8192, destination offset 0, size 4096: the source range ends at 12288, well
    // inside the 65536 bytes of the first buffer.
    const VkBufferCopy region = {8192, 0, 4096};
    qzvk.vkCmdCopyBuffer(commands, first.buffer, second.buffer, 1, &region);
    qzvk.vkEndCommandBuffer(commands);
    VkSubmitInfo submit = {};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    ASSERT_EQ(qzvk.vkQueueSubmit(renderer.graphics_queue, 1, &submit, nullptr), VK_SUCCESS);
    // The submission has no fence, so waiting for the queue is what guarantees that the copy is
    // finished before the host reads it.
    qzvk.vkQueueWaitIdle(renderer.graphics_queue);
    for (uint32_t i = 0; i < 4096; ++i)
    {
        // Byte i comes from source byte 8192 + i. For i = 1 that is 8193 * 7 = 57351, which is 7
        // in the low eight bits, no longer the 0xA5 written before.
        ASSERT_EQ(other[i], uint8_t((8192 + i) * 7));
    }
    // Destroying the pool also frees its command buffer, which is allowed because the queue is
    // idle by now.
    qzvk.vkDestroyCommandPool(renderer.device, pool, nullptr);
    // Both buffers go back before the figures are published, and while the renderer and its
    // allocator still exist.
    first.Release();
    second.Release();
    renderer.allocator->PublishStatistics();
    EXPECT_EQ(renderer.memory_figures.blocks.load(), startBlocks);
    EXPECT_EQ(renderer.memory_figures.allocations.load(), startAllocations);
    EXPECT_EQ(renderer.memory_figures.bytes.load(), startBytes);
    // The successful Init changed the shared handover state, so it is put back for the tests that
    // follow.
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
}
