/*
 * Checks a Vulkan framebuffer from set-up to teardown: the passes and views it creates, the clear
 * values it gathers, the pixels it reads back and what its destructor frees. Tests that need a
 * device start a Lavapipe renderer, while the clear value test gets by with a null renderer. To
 * see driver calls that leave no trace in the object, two helper classes and one test swap entries
 * of the global function table qzvk, note the call and pass it on. The table is put back by
 * destructors, so the scope of a helper decides which calls it sees.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_framebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_image.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "support/qztest_lavapiperenderer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkanrenderpass.h"
#include "support/qztest_vulkanrun.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace framebuffertest
{
qzstring_u8 FbName(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// The aspects of every view made while it lives; the calls go on to the loaded function.
class viewaspects
{
public:
    // The loaded pointer is saved before the entry is overwritten. A Vulkan entry is a plain
    // function pointer and carries no object, so Record finds this one through Current(); hence
    // one recorder may live at a time.
    viewaspects()
        : m_Saved(qzvk.vkCreateImageView)
    {
        Current() = this;
        qzvk.vkCreateImageView = &Record;
    }

    ~viewaspects()
    {
        // The entry goes back first and Current() is cleared after it, so Record is no longer
        // reachable through the table once there is no object for it to write to.
        qzvk.vkCreateImageView = m_Saved;
        Current() = nullptr;
    }

    // A copy would run the destructor a second time and clear Current() while the other object
    // still records.
    viewaspects(const viewaspects&) = delete;
    viewaspects& operator=(const viewaspects&) = delete;

    std::vector<VkFlags> aspects;

private:
    static viewaspects*& Current()
    {
        // A function-local static gives the class its shared pointer without a definition outside
        // the class; returning a reference lets the constructor and destructor assign to it.
        static viewaspects* current = nullptr;
        return current;
    }

    static VkResult Record(VkDevice device, const VkImageViewCreateInfo* info, const VkAllocationCallbacks* callbacks,
                           VkImageView* view)
    {
        // Noted before the call goes on, so a view whose creation fails is in the list too, and
        // the order is that of the calls.
        Current()->aspects.push_back(info->subresourceRange.aspectMask);
        return Current()->m_Saved(device, info, callbacks, view);
    }

    PFN_vkCreateImageView m_Saved;
};

// Counts queue waits and the destruction of framebuffers, views, render passes and images while it lives; the calls
// go on to the loaded functions.
class teardowncount
{
public:
    // The whole table is copied before an entry changes, so the replacements below can reach the
    // loaded functions through m_Saved. The lambdas capture nothing, as they must to convert to
    // function pointers, and reach the counters through Current().
    teardowncount()
        : m_Saved(qzvk)
    {
        Current() = this;
        qzvk.vkQueueWaitIdle = [](VkQueue queue)
        {
            // Waits have their own counter, so a test can tell waiting for the queue from freeing
            // objects; the four destroy functions share the other one.
            ++Current()->queue_waits;
            return Current()->m_Saved.vkQueueWaitIdle(queue);
        };
        qzvk.vkDestroyFramebuffer = [](VkDevice device, VkFramebuffer object, const VkAllocationCallbacks* callbacks)
        {
            ++Current()->destroyed;
            Current()->m_Saved.vkDestroyFramebuffer(device, object, callbacks);
        };
        qzvk.vkDestroyImageView = [](VkDevice device, VkImageView object, const VkAllocationCallbacks* callbacks)
        {
            ++Current()->destroyed;
            Current()->m_Saved.vkDestroyImageView(device, object, callbacks);
        };
        qzvk.vkDestroyRenderPass = [](VkDevice device, VkRenderPass object, const VkAllocationCallbacks* callbacks)
        {
            ++Current()->destroyed;
            Current()->m_Saved.vkDestroyRenderPass(device, object, callbacks);
        };
        qzvk.vkDestroyImage = [](VkDevice device, VkImage object, const VkAllocationCallbacks* callbacks)
        {
            ++Current()->destroyed;
            Current()->m_Saved.vkDestroyImage(device, object, callbacks);
        };
    }

    ~teardowncount()
    {
        // Just the five replaced entries are written back, not the whole copy, so a change made
        // elsewhere in the table during the object's life is kept.
        qzvk.vkQueueWaitIdle = m_Saved.vkQueueWaitIdle;
        qzvk.vkDestroyFramebuffer = m_Saved.vkDestroyFramebuffer;
        qzvk.vkDestroyImageView = m_Saved.vkDestroyImageView;
        qzvk.vkDestroyRenderPass = m_Saved.vkDestroyRenderPass;
        qzvk.vkDestroyImage = m_Saved.vkDestroyImage;
        Current() = nullptr;
    }

    teardowncount(const teardowncount&) = delete;
    teardowncount& operator=(const teardowncount&) = delete;

    int32_t queue_waits = 0;
    int32_t destroyed = 0;

private:
    static teardowncount*& Current()
    {
        static teardowncount* current = nullptr;
        return current;
    }

    qzvk_functions m_Saved;
};

// A cached texture whose Vulkan object holds a 2 × 1 image of the given format and pixels.
qztexture_ref UploadedTexture(qztest_lavapiperenderer& start, int32_t type, const std::vector<uint8_t>& bytes)
{
    // The bytes must fill both pixels in the format that the type stands for: 8 bytes at four per
    // pixel, 32 at sixteen.
    qzlist<uint8_t> pixels;
    for (uint8_t value : bytes)
    {
        pixels.PushBack(value);
    }
    qztexture description(type, 0, 2, 1, 1, 1, 1, 1, false, 1, 0.0f, qzstring_path::ConstructFromView("fb_color"),
                          pixels);
    auto object = std::make_unique<qzrenderer_vulkan_texture>(&start.renderer, 2, 1, 1, FbName("fb_color"));
    // The upload is recorded between the Begin and End calls of the staging buffers, and the
    // queued holders are submitted after that; a read-back of the texture relies on this order.
    start.renderer.gl_StagingBuffersBegin(start.main);
    // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and this
    // function has to return a texture.
    EXPECT_TRUE(object->Upload(start.main, nullptr, description));
    start.renderer.gl_StagingBuffersEnd(start.main);
    start.SubmitQueuedHolders();
    // The Vulkan object moves into the description before the cache adopts it, so the returned
    // reference keeps image and description together.
    description.renderer_object = std::move(object);
    return qztexturecache::AdoptTexture(std::move(description));
}
} // namespace framebuffertest

TEST(qzrenderer_vulkan_framebuffer, DeletingOneTakesItsFirstClearRecordAndLeavesTheOthers)
{
    QZTEST_LAVAPIPE_START(start);
    auto kept = std::make_unique<qzrenderer_vulkan_framebuffer>(&start.renderer, framebuffertest::FbName("kept"));
    auto dropped = std::make_unique<qzrenderer_vulkan_framebuffer>(&start.renderer, framebuffertest::FbName("gone"));
    // The two records differ in layer count (1 and 6) and in the last flag, so the check below can
    // tell which of them survived.
    start.renderer.QueueAttachmentClear({dropped.get(), nullptr, 1, false});
    start.renderer.QueueAttachmentClear({kept.get(), nullptr, 6, true});
    dropped.reset(); // never built: nothing of its own to destroy
    // Destroying a framebuffer has to remove the record that points at it, or the queue would keep
    // a dangling pointer. ASSERT stops the test before element 0 of an empty list is read.
    ASSERT_EQ(start.renderer.attachment_clears.GetCount(), 1u);
    EXPECT_EQ(start.renderer.attachment_clears[0].framebuffer, kept.get());
    EXPECT_EQ(start.renderer.attachment_clears[0].layers, 6);
    kept.reset();
    EXPECT_TRUE(start.renderer.attachment_clears.IsEmpty());
}

TEST(qzrenderer_vulkan_framebuffer, DeletingOneWaitsForTheQueueAndDestroysOnlyWhatItBuilt)
{
    QZTEST_LAVAPIPE_START(start);
    VkImageCreateInfo info = qztest_Rgba8ImageInfo(4, 4, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
    // The image is made once, outside the loop, and plays the part of one owned by somebody else;
    // the framebuffer gets no more than its handle.
    qzrenderer_vulkan_image image;
    ASSERT_TRUE(start.renderer.CreateImage(image, info, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                                           framebuffertest::FbName("fb_target")));
    qzrenderer_vulkan_externalimage external;
    external.image = image.image;
    external.format = VK_FORMAT_R8G8B8A8_UNORM;
    external.width = 4;
    external.height = 4;
    // The first round destroys a framebuffer that was never built and expects one queue wait and 0
    // destroyed objects; the second builds it first and expects one wait and 3.
    for (const bool built : {false, true})
    {
        SCOPED_TRACE(built);
        auto framebuffer =
            std::make_unique<qzrenderer_vulkan_framebuffer>(&start.renderer, framebuffertest::FbName("fb_teardown"));
        if (built)
        {
            ASSERT_TRUE(framebuffer->CreateForExternalImage(external));
        }
        // Made after the framebuffer is built and before it is reset, so the counts hold the calls
        // of the destructor alone.
        framebuffertest::teardowncount count;
        framebuffer.reset();
        EXPECT_EQ(count.queue_waits, 1);
        // Built for an outside image: its framebuffer, its view and its render pass; the image stays the owner's.
        EXPECT_EQ(count.destroyed, built ? 3 : 0);
    }
    // CreateForExternalImage also leaves a view in the struct, which the framebuffer does not
    // destroy. The caller has to, and does so before the image under it is released.
    qzvk.vkDestroyImageView(start.renderer.device, external.view, nullptr);
    image.Release();
}

TEST(qzrenderer_vulkan_framebuffer, SwapChainPassesEndForPresentationAndExternalImagePassesForSampling)
{
    QZTEST_LAVAPIPE_START(start);
    // Static, because the lambda below may not capture and still be stored as a Vulkan function
    // pointer. Statics outlive the test body, so the list is emptied for a repeated run.
    static std::vector<VkImageLayout> finalLayouts;
    static PFN_vkCreateRenderPass loaded = nullptr;
    finalLayouts.clear();
    loaded = qzvk.vkCreateRenderPass;
    qzvk.vkCreateRenderPass = [](VkDevice device, const VkRenderPassCreateInfo* info,
                                 const VkAllocationCallbacks* callbacks, VkRenderPass* pass)
    {
        for (uint32_t i = 0; i < info->attachmentCount; ++i)
        {
            finalLayouts.push_back(info->pAttachments[i].finalLayout);
        }
        return loaded(device, info, callbacks, pass);
    };

    // Puts the loaded function back on each way out, including the early return of a failed
    // ASSERT. It is declared after the renderer and so destroyed before it.
    struct restore
    {
        ~restore() { qzvk.vkCreateRenderPass = loaded; }
    } restoreLoaded;

    // The surfaceless renderer has no swap chain; its pass takes the window's usual format.
    start.renderer.swapchain_format = VK_FORMAT_B8G8R8A8_UNORM;
    {
        qzrenderer_vulkan_framebuffer window(&start.renderer, framebuffertest::FbName("fb_window"));
        EXPECT_TRUE(window.CreateSwapChainRenderPass(4, 4));
        VkImageCreateInfo info =
            qztest_Rgba8ImageInfo(4, 4, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT);
        qzrenderer_vulkan_image image;
        ASSERT_TRUE(start.renderer.CreateImage(image, info, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                                               framebuffertest::FbName("fb_headset")));
        qzrenderer_vulkan_externalimage external;
        external.image = image.image;
        external.format = VK_FORMAT_R8G8B8A8_UNORM;
        external.width = 4;
        external.height = 4;
        {
            // The inner scope ends the framebuffer while the view and image it was built on still
            // exist; they are freed just below.
            qzrenderer_vulkan_framebuffer headset(&start.renderer, framebuffertest::FbName("fb_headset"));
            EXPECT_TRUE(headset.CreateForExternalImage(external));
        }
        qzvk.vkDestroyImageView(start.renderer.device, external.view, nullptr);
        image.Release();
    }
    // One attachment per pass, in order of creation: the window pass first, then the one for the
    // external image. A further attachment or pass would lengthen the list and fail the
    // comparison.
    EXPECT_EQ(finalLayouts,
              (std::vector<VkImageLayout>{VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, qzvk_kLayoutShaderReadOnlyOptimal}));
}

TEST(qzrenderer_vulkan_framebuffer, MultisampleDepthTargetsGetTheAspectsOfTheirFormat)
{
    QZTEST_LAVAPIPE_START(start);

    struct msaacase
    {
        VkFormat depth;
        std::vector<VkFlags> aspects;
    };

    // The views are expected in the order colour, then depth. 0x2 is the depth aspect and 0x4 the
    // stencil aspect, so D24_UNORM_S8_UINT needs 0x6 and D32_SFLOAT just 0x2. VK_FORMAT_UNDEFINED
    // means no depth target, hence a single view.
    const msaacase cases[] = {
        {VK_FORMAT_D24_UNORM_S8_UINT, {VK_IMAGE_ASPECT_COLOR_BIT, 0x2 | 0x4}},
        {VK_FORMAT_D32_SFLOAT_S8_UINT, {VK_IMAGE_ASPECT_COLOR_BIT, 0x2 | 0x4}},
        {VK_FORMAT_D32_SFLOAT, {VK_IMAGE_ASPECT_COLOR_BIT, 0x2}},
        {VK_FORMAT_UNDEFINED, {VK_IMAGE_ASPECT_COLOR_BIT}},
    };
    for (const msaacase& c : cases)
    {
        SCOPED_TRACE(int32_t(c.depth));
        qzrenderer_vulkan_framebuffer framebuffer(&start.renderer, framebuffertest::FbName("msaa"));
        // Declared after the framebuffer, so it goes first and the table is whole again when the
        // framebuffer destroys its views.
        framebuffertest::viewaspects views;
        ASSERT_TRUE(framebuffer.CreateMsaaTargets(64, 32, 0x4, VK_FORMAT_R8G8B8A8_UNORM, c.depth));
        EXPECT_EQ(views.aspects, c.aspects);
        EXPECT_NE(framebuffer.msaa_color_view, nullptr);
        EXPECT_EQ(framebuffer.msaa_depth_view != nullptr, c.depth != VK_FORMAT_UNDEFINED);
    }
}

TEST(qzrenderer_vulkan_framebuffer, ClearValuesFollowTheAttachmentKindsUpToTwelve)
{
    // A kind of 1 marks a colour attachment; the other kind used here, 2, marks a depth
    // attachment.
    struct clearcase
    {
        std::vector<int32_t> kinds;
        uint32_t count;
    };

    // Thirteen kinds must give 12 values, the size of the array, so the surplus one is dropped and
    // not written past the end. The mixed case checks that values keep the order of the kinds and
    // are not grouped.
    const clearcase cases[] = {{{1, 2}, 2}, {{}, 0}, {std::vector<int32_t>(13, 1), 12}, {{2, 1, 1, 2, 1}, 5}};
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (const clearcase& c : cases)
    {
        SCOPED_TRACE(c.kinds.size());
        // Neither gathering values nor deferred recording touches a device here, so a null
        // renderer is enough and the kinds are filled in by hand.
        qzrenderer_vulkan_framebuffer framebuffer(nullptr, framebuffertest::FbName("clears"));
        for (int32_t kind : c.kinds)
        {
            framebuffer.attachment_kinds.PushBack(kind);
        }
        VkClearValue values[qzrenderer_vulkan_framebuffer::kMaxClearValues];
        // ASSERT, because the loop below indexes both the kinds and the values by this count.
        ASSERT_EQ(framebuffer.GatherClearValues(color, values), c.count);
        for (uint32_t i = 0; i < c.count; ++i)
        {
            if (c.kinds[i] == 1)
            {
                EXPECT_EQ(std::memcmp(values[i].color.float32, color, sizeof color), 0);
            }
            else
            {
                // Depth is cleared to 0 and stencil to 0, whatever colour was passed in.
                EXPECT_EQ(values[i].depthStencil.depth, 0.0f);
                EXPECT_EQ(values[i].depthStencil.stencil, 0u);
            }
        }

        // Deferred, every value stays in the record and the next record starts behind them.
        qzrenderer_vulkan_commandlist list(framebuffertest::FbName("dcl_pass"));
        // A list and no command buffer: the pass is written into the list as a record. The end
        // record after it makes the space taken by the first one measurable.
        framebuffer.BeginRenderPass(&list, nullptr, 0, color);
        list.AddEndRenderPass();
        ASSERT_EQ(list.GetEntryCount(), 2u);
        // The record starts with the begin info, and its clear values lie directly behind it,
        // which is why info + 1 finds them.
        const auto* info = reinterpret_cast<const VkRenderPassBeginInfo*>(list.GetData() + list.GetEntries()[0].offset);
        EXPECT_EQ(info->clearValueCount, c.count);
        const auto* stored = reinterpret_cast<const VkClearValue*>(info + 1);
        EXPECT_EQ(std::memcmp(stored, values, c.count * sizeof(VkClearValue)), 0);
        // Two clear values take 2 * 16 bytes after a begin info of 64 on a 64-bit build, so the
        // next record may start no earlier than 96 bytes on. An earlier start would overwrite the
        // values.
        EXPECT_GE(list.GetEntries()[1].offset,
                  list.GetEntries()[0].offset + sizeof(VkRenderPassBeginInfo) + c.count * sizeof(VkClearValue));
    }
}

TEST(qzrenderer_vulkan_framebuffer, ReadBackGivesThreeOrFourBytesOfEachPixelInMemoryOrderOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_vulkan_framebuffer framebuffer(&start.renderer, framebuffertest::FbName("fb_read"));
    // No Create call is made, so the size and the texture that the read-back goes by are set by
    // hand.
    framebuffer.width = 2;
    framebuffer.height = 1;
    framebuffer.main_texture = framebuffertest::UploadedTexture(start, 2, {10, 20, 30, 40, 50, 60, 70, 80});
    qzlist<uint8_t> pixels;
    int32_t width = 2;
    int32_t height = 1;
    ASSERT_TRUE(framebuffer.ReadPixelsRGB(width, height, pixels));
    // The fourth byte of each pixel, 40 and 80, is left out and the rest closes up: 2 pixels give
    // 6 bytes.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.end()), (std::vector<uint8_t>{10, 20, 30, 50, 60, 70}));
    width = 5; // clamped to the target
    height = 3;
    // Width and height are passed by reference and come back as the size really read, 5 × 3
    // becoming 2 × 1. The list still holds the 6 bytes of the first call, so exactly 8 afterwards
    // shows that it is refilled, not appended to.
    ASSERT_TRUE(framebuffer.ReadPixelsRGBA(width, height, pixels));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.end()),
              (std::vector<uint8_t>{10, 20, 30, 40, 50, 60, 70, 80}));
}

TEST(qzrenderer_vulkan_framebuffer, AReadBackOfAFormatOfOtherThanFourBytesIsRefused)
{
    QZTEST_LAVAPIPE_START(start);
    qzrenderer_vulkan_framebuffer framebuffer(&start.renderer, framebuffertest::FbName("fb_float"));
    framebuffer.width = 2;
    framebuffer.height = 1;
    // Two pixels of 16 bytes each, four times what the read-back accepts per pixel.
    framebuffer.main_texture = framebuffertest::UploadedTexture(start, 6, std::vector<uint8_t>(2 * 16, 0));
    qztest_logcapture log;
    qzlist<uint8_t> pixels;
    int32_t width = 2;
    int32_t height = 1;
    EXPECT_FALSE(framebuffer.ReadPixelsRGBA(width, height, pixels));
    // 109 is the number of VK_FORMAT_R32G32B32A32_SFLOAT in the Vulkan headers. The refusal must
    // leave the output list empty as well.
    EXPECT_TRUE(log.Contains("(framebuffer 'fb_float' read-back of format 109 not supported)\n")) << log.GetText();
    EXPECT_TRUE(pixels.IsEmpty());
}

TEST(qzrenderer_vulkan_framebuffer, AnExternalImageClearedByItsPassReadsBackAsUnormOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    // The image the VR runtime would own, here a texture object's, so the read-back finds it.
    qzlist<uint8_t> none;
    qztexture description(2, 0, 4, 2, 1, 1, 1, 1, false, 1, 0.0f, qzstring_path::ConstructFromView("eye"), none);
    auto object = std::make_unique<qzrenderer_vulkan_texture>(&start.renderer, 4, 2, 1, framebuffertest::FbName("eye"));
    VkImageCreateInfo info = qztest_Rgba8ImageInfo(
        4, 2, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
    ASSERT_TRUE(start.renderer.CreateImage(object->image, info, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                                           framebuffertest::FbName("eye")));
    // Upload is not called for this object, which gets its image straight from CreateImage, so its
    // format has to be set by hand.
    object->format = VK_FORMAT_R8G8B8A8_UNORM;
    qzrenderer_vulkan_externalimage external;
    // The handle is copied while object still owns the texture; after the move below, object is
    // null.
    external.image = object->image.image;
    external.format = VK_FORMAT_R8G8B8A8_UNORM;
    external.width = 4;
    external.height = 2;
    description.renderer_object = std::move(object);

    qzrenderer_vulkan_framebuffer framebuffer(&start.renderer, framebuffertest::FbName("fb_eye"));
    ASSERT_TRUE(framebuffer.CreateForExternalImage(external));
    EXPECT_NE(external.view, nullptr);
    ASSERT_EQ(framebuffer.entries.GetCount(), 1u);
    EXPECT_FALSE(framebuffer.swapchain);
    // The pass draws into the external image while the read-back goes through main_texture. Both
    // name the same image, so the read-back sees what the pass cleared.
    framebuffer.main_texture = qztexturecache::AdoptTexture(std::move(description));
    const float color[4] = {0.25f, 0.6f, 0.75f, 1.0f};
    qztest_RunCommands(
        start.renderer,
        [&](VkCommandBuffer commands)
        {
            // No list and a real command buffer: the pass is issued directly. Nothing is drawn in
            // it, so the pixels come from the clear alone.
            framebuffer.BeginRenderPass(nullptr, commands, 0, color);
            qzvk.vkCmdEndRenderPass(commands);
        },
        start.main, "cb_clear");
    qzlist<uint8_t> pixels;
    int32_t width = 4;
    int32_t height = 2;
    ASSERT_TRUE(framebuffer.ReadPixelsRGBA(width, height, pixels));
    ASSERT_EQ(pixels.GetCount(), 32u);
    for (uint64_t i = 0; i < 8; ++i)
    {
        // Each channel is scaled by 255 and rounded: 0.25 gives 63.75 and so 64, 0.6 gives 153,
        // 0.75 gives 191.25 and so 191, and 1.0 gives 255.
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 4 * i, pixels.begin() + 4 * i + 4),
                  (std::vector<uint8_t>{64, 153, 191, 255}));
    }
    // The view is freed by hand as the caller's own; the image is not, since it belongs to the
    // texture object held by main_texture.
    qzvk.vkDestroyImageView(start.renderer.device, external.view, nullptr);
}
