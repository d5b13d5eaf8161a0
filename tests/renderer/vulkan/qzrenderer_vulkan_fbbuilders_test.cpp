/*
 * Exercises the framebuffer builders without a GPU by replacing entries in the global qzvk
 * function table with lambdas that copy the create-infos they receive into vectors. A test makes a
 * fixture, adjusts its features or limits if the case needs it, constructs a framebuffer on the
 * fixture's renderer and calls one builder. It then compares the recorded requests with the
 * framebuffer's own fields and with the renderer's queue of first clears. The lambdas find the
 * recording object through one static pointer, so two fixtures must not live at once. A
 * framebuffer has to be destroyed before its fixture, because the fixture's destructor empties the
 * list in which released textures wait.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_framebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "renderer/vulkan/qzvk_api_pipelines.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The builders on a fake device that records what it is asked to make: the device's limits, sample counts and
// format features are the test's to choose.
namespace fbbuilderstest
{
constexpr VkFlags kDepthAttach = VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT;
// Vulkan's feature bit for linear filtering of sampled images. The depth-array case leaves it out
// of D32_SFLOAT's features to make the builder fall back to nearest filtering.
constexpr VkFlags kFilterLinear = 0x1000;
constexpr VkImageViewType kViewCube = VkImageViewType(3);
constexpr VkImageViewType kViewArray = VkImageViewType(5);

// Holds copies because the create-info and the arrays it points to belong to the caller and need
// not outlive the vkCreateRenderPass call.
struct recordedpass
{
    std::vector<VkAttachmentDescription> attachments;
    bool resolve = false;
    // Index into attachments of the subpass's depth attachment; -1 means the subpass named none,
    // which keeps it apart from a valid index 0.
    int32_t depth_reference = -1;
    uint32_t color_references = 0;
};

// Attachment handles are kept in the order given, since a framebuffer's views must line up with
// the attachments of its render pass.
struct recordedframebuffer
{
    std::vector<VkImageView> attachments;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t layers = 0;
};

// Installed over the function table for its life; one at a time, on the test's thread.
class fakebuilddevice
{
public:
    fakebuilddevice()
    {
        // Set before the fakes are installed: several of them dereference Current() as soon as
        // they are called.
        Current() = this;
        // Vulkan entry points are plain function pointers, to which only a lambda without captures
        // converts. That is why the fakes go through Current() and do not capture this.
        qzvk.vkGetPhysicalDeviceFormatProperties = [](VkPhysicalDevice, VkFormat format, VkFormatProperties* out)
        {
            *out = VkFormatProperties();
            // A lookup with find leaves the map as it was; operator[] would add an entry for each
            // format asked about. A format that is absent reports no features, so features.clear()
            // turns the device into one that supports no depth format.
            const auto found = Current()->features.find(format);
            out->optimalTilingFeatures = found != Current()->features.end() ? found->second : 0;
        };
        qzvk.vkCreateImage = [](VkDevice, const VkImageCreateInfo* info, const VkAllocationCallbacks*, VkImage* image)
        {
            // A shallow copy: the plain values stay valid, but pointers inside the struct must not
            // be followed after this call returns.
            Current()->images.push_back(*info);
            *image = Next<VkImage>();
            return VK_SUCCESS;
        };
        // Size 4096, alignment 256, type bits 1. Bit 0 is the sole bit set, so the image can live
        // in memory type 0 alone, the one type the constructor declares.
        qzvk.vkGetImageMemoryRequirements = [](VkDevice, VkImage, VkMemoryRequirements* out) { *out = {4096, 256, 1}; };
        qzvk.vkAllocateMemory =
            [](VkDevice, const VkMemoryAllocateInfo*, const VkAllocationCallbacks*, VkDeviceMemory* memory)
        {
            *memory = Next<VkDeviceMemory>();
            return VK_SUCCESS;
        };
        qzvk.vkBindImageMemory = [](VkDevice, VkImage, VkDeviceMemory, VkDeviceSize) { return VK_SUCCESS; };
        // The destroy fakes do nothing and leave the records alone, so the vectors tell what was
        // created, not what is still alive. They also do not touch Current(), so they can still be
        // called once it is null.
        qzvk.vkDestroyImage = [](VkDevice, VkImage, const VkAllocationCallbacks*) {};
        qzvk.vkFreeMemory = [](VkDevice, VkDeviceMemory, const VkAllocationCallbacks*) {};
        qzvk.vkCreateImageView =
            [](VkDevice, const VkImageViewCreateInfo* info, const VkAllocationCallbacks*, VkImageView* view)
        {
            *view = Next<VkImageView>();
            // The create-info and its handle are pushed together so that both vectors share one
            // index; ViewOf depends on this pairing.
            Current()->views.push_back(*info);
            Current()->view_handles.push_back(*view);
            return VK_SUCCESS;
        };
        qzvk.vkDestroyImageView = [](VkDevice, VkImageView, const VkAllocationCallbacks*) {};
        // The sampler entries are assigned as the generic PFN_vkVoidFunction. The unary plus first
        // turns the lambda into a function pointer, because reinterpret_cast does not accept the
        // lambda object itself.
        qzvk.vkCreateSampler = reinterpret_cast<PFN_vkVoidFunction>(
            +[](VkDevice, const VkSamplerCreateInfo* info, const VkAllocationCallbacks*, VkSampler* sampler)
            {
                Current()->samplers.push_back(*info);
                *sampler = Next<VkSampler>();
                return VK_SUCCESS;
            });
        qzvk.vkDestroySampler =
            reinterpret_cast<PFN_vkVoidFunction>(+[](VkDevice, VkSampler, const VkAllocationCallbacks*) {});
        qzvk.vkCreateRenderPass =
            [](VkDevice, const VkRenderPassCreateInfo* info, const VkAllocationCallbacks*, VkRenderPass* pass)
        {
            recordedpass recorded;
            recorded.attachments.assign(info->pAttachments, info->pAttachments + info->attachmentCount);
            // Just the first subpass is recorded, so a pass with more subpasses would need more
            // fields here before a test could check them.
            recorded.color_references = info->pSubpasses[0].colorAttachmentCount;
            // Whether a resolve array was supplied is enough here; the resolve target itself is
            // checked through the order of the framebuffer's attachments.
            recorded.resolve = info->pSubpasses[0].pResolveAttachments != nullptr;
            if (info->pSubpasses[0].pDepthStencilAttachment != nullptr)
            {
                recorded.depth_reference = int32_t(info->pSubpasses[0].pDepthStencilAttachment->attachment);
            }
            Current()->passes.push_back(recorded);
            *pass = Next<VkRenderPass>();
            return VK_SUCCESS;
        };
        qzvk.vkDestroyRenderPass = [](VkDevice, VkRenderPass, const VkAllocationCallbacks*) {};
        qzvk.vkCreateFramebuffer =
            [](VkDevice, const VkFramebufferCreateInfo* info, const VkAllocationCallbacks*, VkFramebuffer* framebuffer)
        {
            recordedframebuffer recorded;
            recorded.attachments.assign(info->pAttachments, info->pAttachments + info->attachmentCount);
            recorded.width = info->width;
            recorded.height = info->height;
            recorded.layers = info->layers;
            Current()->framebuffers.push_back(recorded);
            *framebuffer = Next<VkFramebuffer>();
            return VK_SUCCESS;
        };
        qzvk.vkDestroyFramebuffer = [](VkDevice, VkFramebuffer, const VkAllocationCallbacks*) {};

        // Arbitrary values that are not null. They stand for handles and must never be
        // dereferenced; the fakes ignore the device parameters they are passed.
        renderer.device = reinterpret_cast<VkDevice>(uintptr_t(0xD0));
        renderer.physical_device = reinterpret_cast<VkPhysicalDevice>(uintptr_t(0xE0));
        // The depth-array case relies on this setting: with reversed depth it expects the sampler
        // to compare with GREATER.
        renderer.SetDepthReversed(true);
        renderer.memory_properties.memoryTypeCount = 1;
        // Type 0 is device-local and sits on heap 0, matching the type bits that the
        // memory-requirements fake returns.
        renderer.memory_properties.memoryTypes[0] = {VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0};
        renderer.memory_properties.memoryHeapCount = 1;
        renderer.memory_properties.memoryHeaps[0] = {1ull << 32, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
        VkPhysicalDeviceLimits& limits = renderer.device_properties.limits;
        limits.maxImageDimension2D = 4096;
        // Half the 2D limit on purpose for the tests: faces of 4096 pass the 2D limit and fail
        // this one, so a refusal shows that cube maps are held to their own limit.
        limits.maxImageDimensionCube = 2048;
        limits.maxFramebufferWidth = 4096;
        limits.maxFramebufferHeight = 4096;
        limits.maxImageArrayLayers = 256;
        // Sample counts are bit flags, here 1 and 4. The MSAA case overwrites the mask with 1 and
        // 2 to see the count follow the device.
        limits.framebufferColorSampleCounts = VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_4_BIT;
        // Both combined depth-stencil formats are offered along with plain D32_SFLOAT, so the
        // stencil case also pins down which of the two the builder prefers.
        features[VK_FORMAT_D32_SFLOAT] = kDepthAttach | kFilterLinear;
        features[VK_FORMAT_D24_UNORM_S8_UINT] = kDepthAttach | kFilterLinear;
        features[VK_FORMAT_D32_SFLOAT_S8_UINT] = kDepthAttach | kFilterLinear;
    }

    // The order matters: waiting releases are destroyed first, while the device handle and the
    // fakes are still set, then the handle is cleared, then Current(). Members go after this body,
    // the renderer before the table, so nothing in the renderer's destructor may reach a fake that
    // dereferences Current().
    ~fakebuilddevice()
    {
        // Released textures wait in the renderer's list; the fake device lets them go before it does.
        for (std::unique_ptr<qzrenderer_vulkan_texturerelease>& entry : renderer.texture_releases)
        {
            entry->Destroy();
        }
        renderer.texture_releases.FreeAll();
        renderer.device = nullptr;
        Current() = nullptr;
    }

    // Current() holds this object's address, so a copy would never receive the records.
    fakebuilddevice(const fakebuilddevice&) = delete;
    fakebuilddevice& operator=(const fakebuilddevice&) = delete;

    // The view made with the handle; null when the device made none.
    const VkImageViewCreateInfo* ViewOf(VkImageView handle) const
    {
        // Handles from Next are not reused, so the first match is the one match. The returned
        // pointer refers into views and becomes invalid when another view is recorded.
        for (size_t i = 0; i < view_handles.size(); ++i)
        {
            if (view_handles[i] == handle)
            {
                return &views[i];
            }
        }
        return nullptr;
    }

    // Covers the five kinds of recorded object. Memory allocations and format queries are not
    // recorded, so they do not count as something made.
    bool MadeNothing() const
    {
        return images.empty() && views.empty() && samplers.empty() && passes.empty() && framebuffers.empty();
    }

    // Optimal-tiling feature bits by format. A test may change them after construction, since they
    // are read at each query.
    std::map<VkFormat, VkFlags> features;
    std::vector<VkImageCreateInfo> images;
    std::vector<VkImageViewCreateInfo> views;
    std::vector<VkImageView> view_handles;
    std::vector<VkSamplerCreateInfo> samplers;
    std::vector<recordedpass> passes;
    std::vector<recordedframebuffer> framebuffers;

private:
    // Returns a reference to the pointer so that the constructor and destructor can assign through
    // it.
    static fakebuilddevice*& Current()
    {
        static fakebuilddevice* current = nullptr;
        return current;
    }

    template <typename T> static T Next()
    {
        // The counter is incremented before use, so the first handle is 0x10010 and none is null.
        // It is static and runs on across fixtures, so an old handle cannot match a new one. Each
        // handle type has its own counter, so handles of different types can share a value.
        static uintptr_t next = 0x10000;
        return reinterpret_cast<T>(next += 0x10);
    }

    qztest_vulkan_faketable m_Table;

public:
    qzrenderer_vulkan renderer; // after the table: destroyed while the fakes are still in place
};

qzstring_u8 FbbName(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// Gives null for an empty reference, for a texture without a renderer object and for one whose
// object has another type. The pointer is borrowed: the texture keeps ownership through
// renderer_object.
qzrenderer_vulkan_texture* VulkanObjectOf(const qztexture_ref& reference)
{
    return reference ? dynamic_cast<qzrenderer_vulkan_texture*>(reference->renderer_object.get()) : nullptr;
}

// The first-clear list holds exactly one record, for this framebuffer with the given layers and mip flag.
void ExpectOneFirstClear(fakebuilddevice& fake, const qzrenderer_vulkan_framebuffer& framebuffer, int32_t layers,
                         bool mipmapped)
{
    // In a helper, a failed ASSERT returns from the helper and not from the calling test. It
    // guards the read of element 0 below.
    ASSERT_EQ(fake.renderer.attachment_clears.GetCount(), 1u);
    const qzrenderer_vulkan_attachmentclear& record = fake.renderer.attachment_clears[0];
    EXPECT_EQ(record.framebuffer, &framebuffer);
    EXPECT_EQ(record.layers, layers);
    EXPECT_EQ(record.mipmapped, mipmapped);
    // The record must point at the main texture's Vulkan object. For a depth array the main
    // texture is the depth texture, so this check serves both kinds of framebuffer.
    EXPECT_EQ(record.texture, VulkanObjectOf(framebuffer.main_texture));
}
} // namespace fbbuilderstest

// The level count comes from the smaller side: the chain ends once that side reaches 1, even if
// the other side could be halved further.
TEST(qzrenderer_vulkan_framebuffer, MipChainsRunToTheSmallerSideOnly)
{
    struct mipcase
    {
        uint32_t width;
        uint32_t height;
        bool mipmapped;
        uint32_t levels;
    };

    // For 256x128 the smaller side halves from 128 to 1 in 7 steps, which makes 8 levels; counting
    // from 256 would give 9. A side of 200 also takes 7 steps, rounding down, so again 8. A side
    // of 1 leaves a single level, whatever the other side is.
    const mipcase cases[] = {
        {256, 128, true, 8}, {1, 64, true, 1}, {64, 1, true, 1}, {200, 200, true, 8}, {256, 128, false, 1},
    };
    for (const mipcase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " mipmapped " << c.mipmapped);
        // A fresh fixture per case makes the recorded counts start at zero. The framebuffer is
        // declared after it and is therefore destroyed first.
        fbbuilderstest::fakebuilddevice fake;
        qzrenderer_vulkan_framebuffer framebuffer(&fake.renderer, fbbuilderstest::FbbName("fbb_mips"));
        ASSERT_TRUE(framebuffer.BuildColor(c.width, c.height, 0, c.mipmapped, fbbuilderstest::FbbName("fbb_mips")));
        EXPECT_EQ(framebuffer.level_count, c.levels);
        ASSERT_EQ(fake.images.size(), 1u);
        EXPECT_EQ(fake.images[0].mipLevels, c.levels);
        EXPECT_EQ(fake.views[0].subresourceRange.levelCount, c.levels); // the whole view
        ASSERT_EQ(fake.samplers.size(), 1u);
        // The limit is the number of levels, not the index of the last one: 8 levels end at index
        // 7, but maxLod is 8.
        EXPECT_EQ(fake.samplers[0].maxLod, float(c.levels));
        EXPECT_EQ(framebuffer.main_texture->mip_count, int32_t(c.levels));
        // The flag follows the request, not the resulting count: 1x64 asked for mips and has one
        // level, yet its record must still say mipmapped.
        fbbuilderstest::ExpectOneFirstClear(fake, framebuffer, 1, c.mipmapped);
    }
}

// Each row has three steps: prepare the device, build, check what was recorded. ASSERT inside a
// check lambda ends that lambda alone, so the loop still goes on to destroy the framebuffer and
// look at the queue.
TEST(qzrenderer_vulkan_framebuffer, BuildersMakeTheTexturesPassesAndEntriesTheirTargetsNeed)
{
    using fbbuilderstest::fakebuilddevice;

    struct buildcase
    {
        const char* what;
        std::function<void(fakebuilddevice&)> device;
        // Returns true for the outcome the row expects, so rows that expect a refusal negate the
        // builder's result.
        std::function<bool(qzrenderer_vulkan_framebuffer&)> build;
        std::function<void(fakebuilddevice&, qzrenderer_vulkan_framebuffer&)> check;
    };

    // The build lambdas capture this name by reference, so it must outlive the table of cases.
    const qzstring_u8 name = fbbuilderstest::FbbName("fbb");
    const auto noDeviceChange = [](fakebuilddevice&) {};
    const buildcase cases[] = {
        {"colour and depth, one layer: 2D whole views", noDeviceChange,
         [&](qzrenderer_vulkan_framebuffer& fb) { return fb.BuildColorDepth(64, 32, 1, false, 0, 2, false, name); },
         [](fakebuilddevice& fake, qzrenderer_vulkan_framebuffer& fb)
         {
             ASSERT_EQ(fb.entries.GetCount(), 1u);
             EXPECT_EQ(fbbuilderstest::VulkanObjectOf(fb.main_texture)->view, fake.view_handles[0]);
             EXPECT_EQ(fake.views[0].viewType, VK_IMAGE_VIEW_TYPE_2D); // colour
             EXPECT_EQ(fake.views[1].viewType, VK_IMAGE_VIEW_TYPE_2D); // depth
             // Images are recorded in creation order, colour at 0 and depth at 1; the checks that
             // index images and views depend on that order.
             EXPECT_EQ(fake.images[1].format, VK_FORMAT_D32_SFLOAT);
             EXPECT_EQ(fb.attachment_kinds.GetCount(), 2u);
             ASSERT_EQ(fake.framebuffers.size(), 1u);
             EXPECT_EQ(fake.framebuffers[0].attachments.size(), 2u);
             fbbuilderstest::ExpectOneFirstClear(fake, fb, 1, false);
         }},
        {"colour and depth, four layers: array views, four entries sharing the depth view", noDeviceChange,
         [&](qzrenderer_vulkan_framebuffer& fb) { return fb.BuildColorDepth(64, 32, 4, false, 0, 2, false, name); },
         [](fakebuilddevice& fake, qzrenderer_vulkan_framebuffer& fb)
         {
             EXPECT_EQ(fake.images[0].arrayLayers, 4u);
             EXPECT_EQ(fake.images[1].arrayLayers, 4u);
             EXPECT_EQ(fake.views[0].viewType, fbbuilderstest::kViewArray);
             EXPECT_EQ(fake.views[1].viewType, fbbuilderstest::kViewArray);
             EXPECT_EQ(fake.views[1].subresourceRange.layerCount, 4u);
             ASSERT_EQ(fb.entries.GetCount(), 4u);
             ASSERT_EQ(fake.framebuffers.size(), 4u);
             // Taken from the depth texture and not from the recorded list, so the comparison
             // holds whatever position the view was created in.
             const VkImageView depthView = fbbuilderstest::VulkanObjectOf(fb.depth_texture)->view;
             for (uint32_t i = 0; i < 4; ++i)
             {
                 const fbbuilderstest::recordedframebuffer& made = fake.framebuffers[i];
                 ASSERT_EQ(made.attachments.size(), 2u);
                 // The colour view differs per entry while the depth view stays the same, so entry
                 // i draws into colour layer i alone.
                 EXPECT_EQ(made.attachments[0], fb.entries[i].view);
                 EXPECT_EQ(made.attachments[1], depthView);
                 EXPECT_EQ(made.layers, 1u);
                 // Entry views are made in addition to the whole-texture views, so their
                 // create-infos are looked up by handle and not by a fixed index.
                 const VkImageViewCreateInfo* entryView = fake.ViewOf(fb.entries[i].view);
                 ASSERT_NE(entryView, nullptr);
                 EXPECT_EQ(entryView->viewType, VK_IMAGE_VIEW_TYPE_2D);
                 EXPECT_EQ(entryView->subresourceRange.baseArrayLayer, i);
                 EXPECT_EQ(entryView->subresourceRange.layerCount, 1u);
             }
             fbbuilderstest::ExpectOneFirstClear(fake, fb, 4, false);
         }},
        {"colour format kind 9: half floats, still described as type 2", noDeviceChange,
         [&](qzrenderer_vulkan_framebuffer& fb) { return fb.BuildColorDepth(64, 32, 1, false, 0, 9, false, name); },
         [](fakebuilddevice& fake, qzrenderer_vulkan_framebuffer& fb)
         {
             EXPECT_EQ(fake.images[0].format, VkFormat(97)); // R16G16B16A16_SFLOAT
             EXPECT_EQ(fb.color_format, VkFormat(97));
             EXPECT_EQ(fb.main_texture->type, 2);
             EXPECT_EQ(fb.main_texture->name, qzstring_path::ConstructFromView("fbb_attachment_color_width_depth"));
             EXPECT_EQ(fb.depth_texture->type, 24);
         }},
        {"stencil: D32_SFLOAT_S8_UINT, depth-and-stencil views, stencil cleared", noDeviceChange,
         [&](qzrenderer_vulkan_framebuffer& fb) { return fb.BuildColorDepth(64, 32, 2, true, 0, 2, false, name); },
         [](fakebuilddevice& fake, qzrenderer_vulkan_framebuffer&)
         {
             EXPECT_EQ(fake.images[1].format, VK_FORMAT_D32_SFLOAT_S8_UINT);
             // Depth is aspect bit 0x2 and stencil is 0x4, so the expected mask is 0x6. Without
             // the stencil bit, the view would not cover the stencil part of the format.
             EXPECT_EQ(fake.views[1].subresourceRange.aspectMask, 0x2u | 0x4u);
             // Two layers are built, but one render pass is expected: the entries differ in their
             // views, not in their attachment descriptions.
             ASSERT_EQ(fake.passes.size(), 1u);
             ASSERT_EQ(fake.passes[0].attachments.size(), 2u);
             EXPECT_EQ(fake.passes[0].attachments[1].stencilLoadOp, VK_ATTACHMENT_LOAD_OP_CLEAR);
             // Without multisampling, colour is attachment 0 and depth is attachment 1.
             EXPECT_EQ(fake.passes[0].depth_reference, 1);
         }},
        {"MSAA kind 2 on a device of 2 and 1 samples: 2 samples, four attachments",
         [](fakebuilddevice& fake)
         {
             // Replaces the whole mask, which also takes away the 4-sample support that the
             // fixture offers by default.
             fake.renderer.device_properties.limits.framebufferColorSampleCounts =
                 VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_2_BIT;
         },
         [&](qzrenderer_vulkan_framebuffer& fb) { return fb.BuildColorDepth(64, 32, 1, false, 2, 2, false, name); },
         [](fakebuilddevice& fake, qzrenderer_vulkan_framebuffer& fb)
         {
             ASSERT_EQ(fake.passes.size(), 1u);
             const fbbuilderstest::recordedpass& pass = fake.passes[0];
             ASSERT_EQ(pass.attachments.size(), 4u);
             // The order is multisample colour, resolved colour, multisample depth, single-sample
             // depth. The framebuffer's views, compared further down, must follow the same order.
             const VkFlags samples[4] = {2, 1, 2, 1};
             for (uint32_t i = 0; i < 4; ++i)
             {
                 EXPECT_EQ(pass.attachments[i].samples, samples[i]) << i;
             }
             EXPECT_TRUE(pass.resolve);
             // The subpass draws depth at index 2, the multisample target, because colour and
             // depth attachments used together need matching sample counts here.
             EXPECT_EQ(pass.depth_reference, 2);
             // One kind per attachment, in the same order: the two colour attachments have kind 1,
             // the two depth attachments kind 2.
             EXPECT_EQ(std::vector<int32_t>(fb.attachment_kinds.begin(), fb.attachment_kinds.end()),
                       (std::vector<int32_t>{1, 1, 2, 2}));
             EXPECT_EQ(fake.images.size(), 4u); // colour, depth, the two multisample targets
             // The single-sample textures are images 0 and 1, so the multisample targets begin at
             // index 2.
             EXPECT_EQ(fake.images[2].samples, 2u);
             ASSERT_EQ(fake.framebuffers.size(), 1u);
             EXPECT_EQ(fake.framebuffers[0].attachments,
                       (std::vector<VkImageView>{fb.msaa_color_view, fb.entries[0].view, fb.msaa_depth_view,
                                                 fbbuilderstest::VulkanObjectOf(fb.depth_texture)->view}));
         }},
        {"cube map: six entries over the faces", noDeviceChange,
         [&](qzrenderer_vulkan_framebuffer& fb) { return fb.BuildCubemap(32, 32, true, 0, true, name); },
         [](fakebuilddevice& fake, qzrenderer_vulkan_framebuffer& fb)
         {
             EXPECT_EQ(fake.images[0].flags, 0x10u); // cube-compatible
             EXPECT_EQ(fake.images[0].arrayLayers, 6u);
             // The depth image needs the cube flag as well, because its whole view is also
             // expected to be a cube view.
             EXPECT_EQ(fake.images[1].flags, 0x10u);
             EXPECT_EQ(fake.views[0].viewType, fbbuilderstest::kViewCube);
             EXPECT_EQ(fake.views[1].viewType, fbbuilderstest::kViewCube);
             EXPECT_EQ(fb.main_texture->target, 2);
             EXPECT_EQ(fb.main_texture->depth, 6);
             ASSERT_EQ(fb.entries.GetCount(), 6u);
             for (uint32_t i = 0; i < 6; ++i)
             {
                 const VkImageViewCreateInfo* entryView = fake.ViewOf(fb.entries[i].view);
                 ASSERT_NE(entryView, nullptr);
                 // Rendering goes to one face at a time, so entry i needs a plain 2D view starting
                 // at array layer i, beside the cube view that spans the six faces.
                 EXPECT_EQ(entryView->viewType, VK_IMAGE_VIEW_TYPE_2D);
                 EXPECT_EQ(entryView->subresourceRange.baseArrayLayer, i);
             }
             fbbuilderstest::ExpectOneFirstClear(fake, fb, 6, true);
         }},
        {"depth array whose D32_SFLOAT cannot filter linearly: NEAREST, compared GREATER",
         [](fakebuilddevice& fake) { fake.features[VK_FORMAT_D32_SFLOAT] = fbbuilderstest::kDepthAttach; },
         [&](qzrenderer_vulkan_framebuffer& fb) { return fb.BuildDepthArray(128, 128, 3, name); },
         [](fakebuilddevice& fake, qzrenderer_vulkan_framebuffer& fb)
         {
             ASSERT_EQ(fake.samplers.size(), 1u);
             const VkSamplerCreateInfo& sampler = fake.samplers[0];
             EXPECT_EQ(sampler.magFilter, VK_FILTER_NEAREST);
             EXPECT_EQ(sampler.minFilter, VK_FILTER_NEAREST);
             EXPECT_EQ(sampler.compareEnable, 1u);
             EXPECT_EQ(sampler.compareOp, 4);   // GREATER: the renderer's depth runs reversed
             EXPECT_EQ(sampler.borderColor, 2); // opaque black
             EXPECT_EQ(fb.main_texture->type, 23);
             EXPECT_EQ(fb.main_texture->name, qzstring_path::ConstructFromView("fbb_attachment_depth"));
             EXPECT_EQ(fake.views[0].viewType, fbbuilderstest::kViewArray);
             EXPECT_EQ(fb.entries.GetCount(), 3u);
             // A depth-only pass: its subpass must name no colour attachments.
             EXPECT_EQ(fake.passes[0].color_references, 0u);
             fbbuilderstest::ExpectOneFirstClear(fake, fb, 3, false);
         }},
        {"depth array on a device without a depth format: nothing made or queued",
         [](fakebuilddevice& fake) { fake.features.clear(); },
         [&](qzrenderer_vulkan_framebuffer& fb) { return !fb.BuildDepthArray(128, 128, 3, name); },
         [](fakebuilddevice& fake, qzrenderer_vulkan_framebuffer&)
         {
             EXPECT_TRUE(fake.MadeNothing());
             // Checked separately because MadeNothing looks at the fake's records and not at the
             // renderer's queue. A record left there would refer to a framebuffer that was never
             // built.
             EXPECT_TRUE(fake.renderer.attachment_clears.IsEmpty());
         }},
        {"colour and depth on a device without a depth format: refused, nothing queued",
         [](fakebuilddevice& fake) { fake.features.clear(); },
         [&](qzrenderer_vulkan_framebuffer& fb) { return !fb.BuildColorDepth(64, 32, 1, false, 0, 2, false, name); },
         [](fakebuilddevice& fake, qzrenderer_vulkan_framebuffer&)
         { EXPECT_TRUE(fake.renderer.attachment_clears.IsEmpty()); }},
    };
    for (const buildcase& c : cases)
    {
        SCOPED_TRACE(c.what);
        fakebuilddevice fake;
        // Must come before the build, since the builder picks formats and sample counts from what
        // the device reports at that time.
        c.device(fake);
        // Held by pointer so that it can be destroyed while the fixture is still alive and the
        // queue can be inspected afterwards.
        auto framebuffer = std::make_unique<qzrenderer_vulkan_framebuffer>(&fake.renderer, name);
        ASSERT_TRUE(c.build(*framebuffer));
        c.check(fake, *framebuffer);
        framebuffer.reset();
        // Queued records hold a raw framebuffer pointer, so the destructor must withdraw its own
        // record; otherwise the renderer would later follow a dangling pointer.
        EXPECT_TRUE(fake.renderer.attachment_clears.IsEmpty());
    }
}

// Several rows step just past a limit, such as width 4097 against 4096 or 257 layers against 256,
// and others use zero. Cube faces of 4096 would pass the 2D limit, so that row proves the cube
// limit of 2048 is applied.
TEST(qzrenderer_vulkan_framebuffer, SizesAndLayerCountsTheDeviceCannotTakeAreRefusedBeforeAnythingIsMade)
{
    using fbbuilderstest::fakebuilddevice;

    struct refusalcase
    {
        const char* what;
        // The name comes in as a parameter, so these lambdas need no captures.
        std::function<bool(qzrenderer_vulkan_framebuffer&, const qzstring_u8&)> build;
        // Text that the log must contain. Some rows give the whole message with its line break,
        // the others just the part that shows the size, the layer count or the limit.
        const char* line;
    };

    // The fake device takes 4096 × 4096, cube faces of 2048 and 256 layers.
    const refusalcase cases[] = {
        {"colour of width 0", [](auto& fb, auto& n) { return fb.BuildColor(0, 64, 0, false, n); },
         "(framebuffer 'fbb_bad' of 0x64 with 1 layers refused: the device takes 1x1 to 4096x4096 and 1 to 256 "
         "layers)\n"},
        {"colour above the width limit", [](auto& fb, auto& n) { return fb.BuildColor(4097, 64, 0, false, n); },
         "of 4097x64 with 1 layers refused"},
        {"colour and depth of height 0",
         [](auto& fb, auto& n) { return fb.BuildColorDepth(64, 0, 1, false, 0, 2, false, n); }, "of 64x0 with 1"},
        {"colour and depth above the layer limit",
         [](auto& fb, auto& n) { return fb.BuildColorDepth(64, 64, 257, false, 0, 2, false, n); },
         "of 64x64 with 257 layers refused"},
        {"cube faces above the cube limit",
         [](auto& fb, auto& n) { return fb.BuildCubemap(4096, 4096, true, 0, true, n); },
         "of 4096x4096 with 6 layers refused: the device takes 1x1 to 2048x2048"},
        {"cube faces not square", [](auto& fb, auto& n) { return fb.BuildCubemap(64, 32, true, 0, true, n); },
         "(cube-map framebuffer 'fbb_bad' of 64x32 refused: faces not square)\n"},
        {"depth array of no layers", [](auto& fb, auto& n) { return fb.BuildDepthArray(64, 64, 0, n); },
         "of 64x64 with 0 layers refused"},
        {"depth array above the layer limit", [](auto& fb, auto& n) { return fb.BuildDepthArray(64, 64, 300, n); },
         "with 300 layers refused"},
        {"depth array above the height limit", [](auto& fb, auto& n) { return fb.BuildDepthArray(64, 5000, 4, n); },
         "of 64x5000 with 4 layers refused"},
    };
    const qzstring_u8 name = fbbuilderstest::FbbName("fbb_bad");
    for (const refusalcase& c : cases)
    {
        SCOPED_TRACE(c.what);
        fakebuilddevice fake;
        // The texture cache is reached through a static call and is not part of the fixture, so
        // the count is compared with its earlier value and not with zero.
        const uint64_t cached = qztexturecache::GetCount();
        // Capturing starts before the builder runs, so that the refusal message is caught.
        qztest_logcapture log;
        qzrenderer_vulkan_framebuffer framebuffer(&fake.renderer, name);
        EXPECT_FALSE(c.build(framebuffer, name));
        EXPECT_TRUE(log.Contains(c.line)) << log.GetText();
        EXPECT_TRUE(fake.MadeNothing());
        EXPECT_TRUE(fake.renderer.attachment_clears.IsEmpty());
        EXPECT_EQ(qztexturecache::GetCount(), cached);
        // A refused build must leave the framebuffer without a texture, so that it cannot be taken
        // for a finished one.
        EXPECT_TRUE(framebuffer.main_texture.IsEmpty());
    }
}
