/*
 * Runs the OpenXR backend on a real Vulkan renderer and judges it by the calls its runtime
 * receives and by pixels read back from the swap chain images. Two tests give the backend a
 * scripted platform whose chains are images made here; the other two load a fake runtime library
 * and ask its exported functions for image handles, formats and usage. Either way the backend is
 * started, makes its eye targets, and then its image records are painted directly or filled by
 * Submit. The backend lives in an inner scope, so it is destroyed before the final wait on the
 * queue and before the images go.
 */
#include "core/memory/qzlist.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_framebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "support/qztest_lavapiperenderer.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_vulkandrawworld.h"
#include "support/qztest_vulkanrenderpass.h"
#include "support/qztest_vulkanrun.h"
#include "support/qztest_xrplatform.h"
#include "system/qzsysvr_openxr.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Both sides of each image made here. The readback size and the offsets in Pixel follow from it:
// 32 × 32 pixels of 4 bytes are 4096 bytes.
constexpr uint32_t kXrVkSide = 32;
constexpr int64_t kXrVkRgbaSrgb = 43; // VK_FORMAT_R8G8B8A8_SRGB
constexpr int64_t kXrVkBgraSrgb = 50; // VK_FORMAT_B8G8R8A8_SRGB

// Images as a runtime's swap chains hand them out (RGBA8, colour attachments that can be copied out), made on the
// renderer's device; and the work the test does on them outside the renderer, each waited for.
struct xrvkimages
{
    explicit xrvkimages(qzrenderer_vulkan& owner)
        : renderer(owner)
    {
    }

    // The tests that fill this list let the backend go and wait for the GPU first, so no submitted
    // work still uses an image when it is released here.
    ~xrvkimages()
    {
        for (qzrenderer_vulkan_image& image : images)
        {
            image.Release();
        }
    }

    // The destructor releases the images while the scripts hold their raw handles, so the list has
    // exactly one owner.
    xrvkimages(const xrvkimages&) = delete;
    xrvkimages& operator=(const xrvkimages&) = delete;

    // Adds one image and returns its VkImage handle as a number, the form in which the script's
    // chains list their images. The number is the handle itself and not a pointer into the vector,
    // so it stays usable as further images are added.
    uint64_t Make()
    {
        VkImageCreateInfo info = qztest_Rgba8ImageInfo(
            kXrVkSide, kXrVkSide, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
        images.emplace_back();
        // EXPECT and not ASSERT, because a fatal gtest assertion can only stand in a function
        // returning void. On failure the test goes on with the entry left in the list, and the
        // destructor still calls Release on it.
        EXPECT_TRUE(renderer.CreateImage(images.back(), info, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                                         qzstring_u8::ConstructFromCString("xr_swapchain_image")));
        return reinterpret_cast<uint64_t>(images.back().image);
    }

    // The record's render pass, cleared to the colour and ended at once.
    void Paint(const qzrenderer_framebuffer& record, const float (&colour)[4])
    {
        // A record only exposes the renderer-neutral object, and the pass has to be begun on the
        // Vulkan one behind it. The assertion below leaves only Paint, not the calling test; the
        // caller then notices by the pixel it reads.
        auto* object = dynamic_cast<qzrenderer_vulkan_framebuffer*>(record.GetObject());
        ASSERT_NE(object, nullptr);
        qztest_RunCommands(renderer,
                           [&](VkCommandBuffer commands)
                           {
                               // Nothing is drawn between begin and end, so the clear colour is
                               // all that reaches the image. The image holding that colour
                               // afterwards is therefore the one the record stands over.
                               object->BeginRenderPass(nullptr, commands, 0, colour);
                               qzvk.vkCmdEndRenderPass(commands);
                           });
    }

    // Pixel (16, 16), which already belongs to the second half of the rows; it is used on images
    // of a single colour, where the half does not matter.
    std::array<uint8_t, 4> Centre(uint64_t handle) { return Pixel(handle, kXrVkSide / 2, kXrVkSide / 2); }

    // A pixel (row 0 first in memory) of an image a pass left as a colour attachment, the layout the runtime reads
    // it in.
    std::array<uint8_t, 4> Pixel(uint64_t handle, uint32_t x, uint32_t y)
    {
        // Undoes the cast in Make. Handles from the fake runtime arrive in the same form, so
        // images this struct does not own can be read too.
        const auto image = reinterpret_cast<VkImage>(handle);
        const std::vector<uint8_t> bytes =
            qztest_ReadBack(renderer, nullptr, kXrVkSide * kXrVkSide * 4,
                            [&](VkCommandBuffer commands, VkBuffer readback)
                            {
                                // The returned barrier is the one that moved the image to the
                                // transfer layout. Copying it keeps the image and the subresource
                                // range, so only accesses and layouts have to be turned round.
                                const VkImageMemoryBarrier toCopy = qztest_CopyDrawnImage(
                                    commands, image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, kXrVkSide, readback);
                                // Back to the layout it came in, as the runtime would find it.
                                VkImageMemoryBarrier back = toCopy;
                                // The copy's reads must be finished before a later pass writes the
                                // image. The layout matters to this function as well: a second
                                // Pixel call on the same image again names the colour attachment
                                // layout as the one it is in.
                                back.srcAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
                                back.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
                                back.oldLayout = qzvk_kLayoutTransferSrcOptimal;
                                back.newLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
                                qzvk_Call<PFN_vkCmdPipelineBarrier>(qzvk.vkCmdPipelineBarrier)(
                                    commands, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                    VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, 0, 0, nullptr, 0, nullptr, 1, &back);
                            });
        std::array<uint8_t, 4> centre = {};
        // Rows lie without padding in the buffer: pixel (16, 8) starts at byte (8 × 32 + 16) × 4 =
        // 1088.
        const size_t at = (size_t(y) * kXrVkSide + x) * 4;
        // After a short readback the result stays at four zeros. The expected colours in these
        // tests all have alpha 255, so that shows up as a failed comparison and not as a read past
        // the end.
        if (at + 4 <= bytes.size())
        {
            centre = {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
        }
        return centre;
    }

    // Held by reference: the renderer has to outlive this object, whose destructor still releases
    // images made on its device.
    qzrenderer_vulkan& renderer;
    std::vector<qzrenderer_vulkan_image> images;
};

// The journal of the fake runtime, which stays loaded as long as this holds it.
struct xrvkfakeloader
{
    // dlopen counts its users and gives the same library for the same path, so the functions
    // fetched here see the state of the very runtime the backend opens through QZ_FAKE_XR_LOADER.
    // A failed open leaves null, which the tests check before they call Get.
    xrvkfakeloader()
        : library(dlopen(QZ_FAKE_XR_LOADER, RTLD_NOW))
    {
    }

    ~xrvkfakeloader()
    {
        if (library != nullptr)
        {
            dlclose(library);
        }
    }

    xrvkfakeloader(const xrvkfakeloader&) = delete;
    xrvkfakeloader& operator=(const xrvkfakeloader&) = delete;

    // F is the caller's word for the signature; nothing checks it against the library. A name that
    // is not exported gives null, so the tests assert all their pointers before the first call.
    template <typename F> F Get(const char* name) { return reinterpret_cast<F>(dlsym(library, name)); }

    void* library = nullptr;
};

} // namespace

TEST(qzsysvr_openxr, VulkanSessionTakesTheRenderersObjectsAndEachImageBecomesARecordDrawingIntoIt)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_vulkan& renderer = start.renderer;
    const qztest_currentrenderer current(&renderer);
    xrvkimages made(renderer);
    // Shared with the platform object that the backend takes over: the test sets sizes and images
    // before the start and afterwards reads the calls and the binding recorded in it.
    auto script = std::make_shared<qztest_xrscript>();
    script->width = kXrVkSide;
    script->height = kXrVkSide;
    for (std::vector<uint64_t>& chain : script->vulkan_images)
    {
        chain = {made.Make(), made.Make(), made.Make()};
    }
    {
        qzsysvr_openxr backend(0, std::make_unique<qztest_xrplatform>(script));
        ASSERT_TRUE(backend.Start());
        qzsysvr_eyetargetlist targets;
        ASSERT_TRUE(backend.CreateEyeTargets(nullptr, 1.0, 0, targets));
        // The whole list is compared, so an extra call or another order fails as well. No frame
        // call may appear yet.
        EXPECT_EQ(script->calls, (std::vector<std::string>{"CreateInstance", "GetSystem", "CreateVulkanSession",
                                                           "CreateVulkanSwapchains"}));
        const qzplatform_xr_vulkan& binding = script->vulkan_binding;
        EXPECT_EQ(binding.instance, static_cast<void*>(renderer.instance));
        EXPECT_EQ(binding.physical_device, static_cast<void*>(renderer.physical_device));
        EXPECT_EQ(binding.device, static_cast<void*>(renderer.device));
        EXPECT_EQ(binding.queue_family, uint32_t(renderer.graphics_family));
        EXPECT_EQ(binding.queue_index, 0u);
        // Each image of each chain gets a record of the eye's size whose pass draws into that very image.
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            for (uint32_t index = 0; index < 3; ++index)
            {
                const qzrenderer_framebuffer* record = backend.GetImageRecord(eye, index);
                ASSERT_NE(record, nullptr);
                EXPECT_EQ(record->width, kXrVkSide);
                EXPECT_EQ(record->height, kXrVkSide);
                // Levels that are whole bytes: 0.2 × 255 = 51, 0.6 × 255 = 153.
                const float levels[3] = {0.0f, 0.2f, 0.6f};
                const uint8_t bytes[3] = {0, 51, 153};
                // Red tells the eye and green the index, so the six images get six different
                // colours. Eye 1 with index 2 is cleared to (1, 0.6, 1, 1) and must read back as
                // 255, 153, 255, 255.
                const float colour[4] = {float(eye), levels[index], 1.0f, 1.0f};
                made.Paint(*record, colour);
                const std::array<uint8_t, 4> expected = {uint8_t(255 * eye), bytes[index], 255, 255};
                EXPECT_EQ(made.Centre(script->vulkan_images[eye][index]), expected) << eye << " " << index;
            }
        }
        // The chains have three images, so index 3 is the first one past the end and must give
        // null.
        EXPECT_EQ(backend.GetImageRecord(0, 3), nullptr);
    }
    // Vulkan wants access to a queue synchronised by the caller, hence the mutex around the wait.
    // The wait comes before made releases its images: the lock is declared later and so is given
    // up first.
    std::lock_guard lock(renderer.queue_mutex);
    qzvk.vkQueueWaitIdle(renderer.graphics_queue);
}

TEST(qzplatform_xr, VulkanSessionAndSwapchainsReachTheRuntimeAsTheRegistryDefinesThem)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_vulkan& renderer = start.renderer;
    const qztest_currentrenderer current(&renderer);
    xrvkfakeloader fake;
    ASSERT_NE(fake.library, nullptr);
    auto read = fake.Get<const char* (*)()>("qztest_fakexr_journal");
    auto freeImages = fake.Get<void (*)()>("qztest_fakexr_free_images");
    auto imageOf = fake.Get<uint64_t (*)(int, uint32_t)>("qztest_fakexr_vulkan_image");
    auto usageOf = fake.Get<uint64_t (*)(int)>("qztest_fakexr_chain_usage");
    ASSERT_TRUE(read != nullptr && freeImages != nullptr && imageOf != nullptr && usageOf != nullptr);
    // Makes no images of its own here; it only paints and reads those of the runtime.
    xrvkimages painter(renderer);
    {
        qzsysvr_openxr backend(0, qzplatform_xr::OpenLoader(QZ_FAKE_XR_LOADER));
        ASSERT_TRUE(backend.Start());
        qzsysvr_eyetargetlist targets;
        ASSERT_TRUE(backend.CreateEyeTargets(nullptr, 1.0, 0, targets));
        // The records stand over the images the runtime made, and draw into them.
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            const qzrenderer_framebuffer* record = backend.GetImageRecord(eye, 2);
            ASSERT_NE(record, nullptr);
            // Eye 0 is cleared to blue and eye 1 to green, so records of swapped eyes would be
            // noticed.
            const float colour[4] = {0.0f, float(eye), 1.0f - float(eye), 1.0f};
            painter.Paint(*record, colour);
            const std::array<uint8_t, 4> expected = {0, uint8_t(255 * eye), uint8_t(255 - 255 * eye), 255};
            EXPECT_EQ(painter.Centre(imageOf(eye, 2)), expected) << eye;
            // Unorm is offered: no mutable format asked for.
            EXPECT_EQ(usageOf(eye) & 0x40u, 0u);
        }
        // A frame without eye pictures still acquires, releases and ends.
        backend.BeginFrame(1.0, 0.011);
        // The targets' framebuffers were never created, so there is no picture to copy. The frame
        // must still be counted and must still end at the runtime, as the journal shows below.
        backend.Submit(nullptr, targets);
        EXPECT_EQ(backend.GetFrameIndex(), 1u);
    }
    // Read after the backend is gone, because the last three expected lines come from its
    // destruction. The text is copied into a string of its own.
    const std::string journal = read();
    {
        std::lock_guard lock(renderer.queue_mutex);
        qzvk.vkQueueWaitIdle(renderer.graphics_queue);
    }
    // Only after the wait above: work on the queue may still use the runtime's images until it is
    // idle. It also has to happen while the renderer and its device still exist.
    freeImages();
    // The family index depends on the device the test runs on, so its line is put together at run
    // time.
    const std::string family = std::to_string(renderer.graphics_family);
    const std::string expected[] = {
        "xrCreateInstance rcsim XR_KHR_opengl_enable XR_KHR_vulkan_enable",
        "xrGetSystem 1",
        "xrGetVulkanGraphicsRequirementsKHR",
        "xrGetVulkanGraphicsDeviceKHR",
        "xrCreateSession system=7 vulkan family=" + family + " index=0",
        "xrCreateReferenceSpace 2 0.00 1.00",
        "xrCreateSwapchain 64x48 format=37 samples=1",
        "xrCreateSwapchain 64x48 format=37 samples=1",
        "xrBeginSession 2",
        "xrWaitFrame",
        "xrBeginFrame",
        "xrAcquireSwapchainImage",
        "xrAcquireSwapchainImage",
        "xrReleaseSwapchainImage",
        "xrReleaseSwapchainImage",
        "xrEndFrame 4242 layers=1 views=2 (64x48 -0.80 -0.03) (64x48 -0.80 0.03)",
        "xrEndSession",
        "xrDestroySession",
        "xrDestroyInstance",
    };
    // Looks for the lines in order but lets others stand between them. The newline in the search
    // keeps a line from matching the beginning of a longer one, and starting one character past
    // the last match makes the two equal xrCreateSwapchain lines need two entries.
    size_t at = 0;
    for (const std::string& line : expected)
    {
        const size_t found = journal.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << line << "\n--- after offset " << at << " in:\n" << journal;
        at = found + 1;
    }
}

TEST(qzsysvr_openxr, SubmitDrawsEachEyeOntoTheImageTheRuntimeNamesCurrent)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    // The copy shader's modules are the built ones.
    qztest_vulkandrawworld world;
    ASSERT_TRUE(world.ok);
    qzrenderer_vulkan& renderer = world.renderer;
    const qztest_currentrenderer current(&renderer);
    xrvkimages made(renderer);
    auto script = std::make_shared<qztest_xrscript>();
    script->width = kXrVkSide;
    script->height = kXrVkSide;
    // Not the first image, so a backend that drew onto image 0 without asking the runtime would
    // fail below.
    script->current_image = 1;
    for (std::vector<uint64_t>& chain : script->vulkan_images)
    {
        chain = {made.Make(), made.Make()};
    }
    // The two eyes differ in each colour channel, so exchanged pictures cannot pass. The levels
    // are whole bytes again: 0.2 gives 51 and 0.6 gives 153.
    const float pictures[2][4] = {{1.0f, 0.2f, 0.0f, 1.0f}, {0.0f, 0.6f, 1.0f, 1.0f}};
    const std::array<uint8_t, 4> expected[2] = {{255, 51, 0, 255}, {0, 153, 255, 255}};
    const float grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    {
        qzsysvr_openxr backend(0, std::make_unique<qztest_xrplatform>(script));
        ASSERT_TRUE(backend.Start());
        qzsysvr_eyetargetlist targets;
        ASSERT_TRUE(backend.CreateEyeTargets(nullptr, 1.0, 0, targets));
        ASSERT_EQ(targets.size(), 2u);
        // Each eye's picture: its target cleared to the eye's colour, as a frame's passes would leave it.
        qzrenderer_commandbuffer eyes(qzstring_u8::ConstructFromCString("cb_eyes"));
        qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(renderer.GetSharedObject(), &eyes, false);
        ASSERT_NE(ctx, nullptr);
        for (size_t eye = 0; eye < 2; ++eye)
        {
            qzrenderer_framebuffer& target = targets[eye]->framebuffer;
            ASSERT_TRUE(target.Create(renderer.GetSharedObject(), "vr_eye", targets[eye]->width, targets[eye]->height,
                                      1, 0, 2, 0, true, false, false, false));
            ASSERT_TRUE(
                renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, false, pictures[eye], target.viewport, "eye"));
            renderer.gl_RenderPassEnd(ctx);
            // The image the runtime does not name stays as it was.
            made.Paint(*backend.GetImageRecord(int32_t(eye), 0), grey);
        }
        renderer.gl_CommandBufferEnd(ctx, 0);
        renderer.gl_CommandBuffersSubmit();
        // The picture's top half (the interface's upper rows, last in memory) white, uploaded with the frame.
        const std::vector<uint8_t> white(size_t(kXrVkSide) * kXrVkSide / 2 * 4, 255);
        for (size_t eye = 0; eye < 2; ++eye)
        {
            qztexture* picture = targets[eye]->framebuffer.GetColorTexture();
            ASSERT_NE(picture, nullptr);
            renderer.gl_TextureUpdateRegion(nullptr, *picture, white.data(), 0, kXrVkSide / 2, kXrVkSide,
                                            kXrVkSide / 2);
        }
        backend.BeginFrame(1.0, 0.011);
        backend.Submit(nullptr, targets);
        EXPECT_EQ(backend.GetFrameIndex(), 1u);
        // The copy was only submitted so far; its result is read after it has finished.
        renderer.gl_Finish();
        // Upright for a Vulkan runtime, whose images start at the top: the white half first.
        for (size_t eye = 0; eye < 2; ++eye)
        {
            const uint64_t named = script->vulkan_images[eye][1];
            // Row 8 lies in the middle of the first half and row 24 in the middle of the second.
            // White was uploaded to rows 16 to 31 and is expected in rows 0 to 15, so the copy has
            // to turn the picture over.
            EXPECT_EQ(made.Pixel(named, kXrVkSide / 2, kXrVkSide / 4), (std::array<uint8_t, 4>{255, 255, 255, 255}))
                << eye;
            EXPECT_EQ(made.Pixel(named, kXrVkSide / 2, kXrVkSide * 3 / 4), expected[eye]) << eye;
            EXPECT_EQ(made.Centre(script->vulkan_images[eye][0]), (std::array<uint8_t, 4>{51, 51, 51, 255})) << eye;
        }
        // Both images are released only once the copy is on the queue, then the frame ends.
        ASSERT_GE(script->calls.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(script->calls.end() - 5, script->calls.end()),
                  (std::vector<std::string>{"AcquireImage 0", "AcquireImage 1", "ReleaseImage 0", "ReleaseImage 1",
                                            "EndFrame"}));
    }
    renderer.gl_Finish();
}

TEST(qzplatform_xr, AnSrgbOnlyRuntimeGetsMutableChainsDrawnThroughUnormViewsAndOneWithoutEitherIsRefused)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_vulkan& renderer = start.renderer;
    const qztest_currentrenderer current(&renderer);
    xrvkfakeloader fake;
    ASSERT_NE(fake.library, nullptr);
    auto offer = fake.Get<void (*)(const int64_t*, uint32_t)>("qztest_fakexr_offer_vulkan_formats");
    auto imageOf = fake.Get<uint64_t (*)(int, uint32_t)>("qztest_fakexr_vulkan_image");
    auto formatOf = fake.Get<int64_t (*)(int)>("qztest_fakexr_chain_format");
    auto usageOf = fake.Get<uint64_t (*)(int)>("qztest_fakexr_chain_usage");
    ASSERT_TRUE(offer != nullptr && imageOf != nullptr && formatOf != nullptr && usageOf != nullptr);
    xrvkimages painter(renderer);
    {
        const int64_t srgbOnly[] = {kXrVkRgbaSrgb, kXrVkBgraSrgb};
        // Set before the backend starts, since CreateEyeTargets settles the chain's format from
        // what the runtime offers.
        offer(srgbOnly, 2);
        qzsysvr_openxr backend(0, qzplatform_xr::OpenLoader(QZ_FAKE_XR_LOADER));
        ASSERT_TRUE(backend.Start());
        qzsysvr_eyetargetlist targets;
        ASSERT_TRUE(backend.CreateEyeTargets(nullptr, 1.0, 0, targets));
        EXPECT_EQ(formatOf(0), kXrVkRgbaSrgb);
        EXPECT_EQ(usageOf(0) & 0x40u, 0x40u);
        // Written through the unorm view, the bytes are the picture's own: no second encoding.
        const float colour[4] = {0.2f, 0.6f, 1.0f, 1.0f};
        // A second encoding would be plain to see: the sRGB curve turns 0.2 into a byte of about
        // 124 where 51 is expected.
        painter.Paint(*backend.GetImageRecord(0, 2), colour);
        EXPECT_EQ(painter.Centre(imageOf(0, 2)), (std::array<uint8_t, 4>{51, 153, 255, 255}));
    }
    {
        // BGRA alone is not accepted, even though it is an sRGB format too. The runtime itself
        // starts normally; the refusal comes from CreateEyeTargets, which must leave no image
        // records behind.
        const int64_t neither[] = {kXrVkBgraSrgb};
        offer(neither, 1);
        qzsysvr_openxr backend(0, qzplatform_xr::OpenLoader(QZ_FAKE_XR_LOADER));
        ASSERT_TRUE(backend.Start());
        qzsysvr_eyetargetlist targets;
        EXPECT_FALSE(backend.CreateEyeTargets(nullptr, 1.0, 0, targets));
        EXPECT_EQ(backend.GetImageRecord(0, 0), nullptr);
    }
    std::lock_guard lock(renderer.queue_mutex);
    qzvk.vkQueueWaitIdle(renderer.graphics_queue);
}
