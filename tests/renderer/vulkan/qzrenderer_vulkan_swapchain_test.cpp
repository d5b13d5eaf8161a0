/*
 * Checks which swap chain the renderer asks for, without a device: fake Vulkan functions answer
 * from one fake_surface and record the creation request. Each table row describes a surface and a
 * window; the test loads them into the fake, calls CreateSwapChain, and compares the recorded
 * request, the renderer's image count and the log with the row. The fakes reach the surface
 * through fake_surface::Current, which has to point at it before CreateSwapChain runs.
 */
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The surface the fake device reports, and what the swap chain was created with.
struct fake_surface
{
    VkSurfaceCapabilitiesKHR capabilities = {};
    std::vector<VkSurfaceFormatKHR> formats;
    std::vector<VkPresentModeKHR> modes;
    bool created = false;
    // A flat copy: pointers inside it belong to the caller and may be gone after the call, so just
    // the plain values are compared later.
    VkSwapchainCreateInfoKHR create = {};
    // The queue family indices, copied out during the call because the request itself holds only a
    // pointer to them.
    std::vector<uint32_t> families;

    // Vulkan function signatures have no room for a test's own pointer, so the fakes find their
    // surface here. Returning a reference to the pointer lets the test both set and clear it.
    static fake_surface*& Current()
    {
        static fake_surface* current = nullptr;
        return current;
    }
};

VkResult SurfaceCapabilities(VkPhysicalDevice, VkSurfaceKHR, VkSurfaceCapabilitiesKHR* capabilities)
{
    *capabilities = fake_surface::Current()->capabilities;
    return VK_SUCCESS;
}

// Serves both calls of the usual Vulkan pair: with a null array it just reports the size, and with
// an array it first copies at most *count entries. An empty list gives a count of 0 and still
// succeeds.
VkResult SurfaceFormats(VkPhysicalDevice, VkSurfaceKHR, uint32_t* count, VkSurfaceFormatKHR* formats)
{
    const auto& all = fake_surface::Current()->formats;
    for (uint32_t i = 0; formats != nullptr && i < *count && i < all.size(); ++i)
    {
        formats[i] = all[i];
    }
    *count = uint32_t(all.size());
    return VK_SUCCESS;
}

// Works in the same two steps as SurfaceFormats, for the present modes.
VkResult SurfaceModes(VkPhysicalDevice, VkSurfaceKHR, uint32_t* count, VkPresentModeKHR* modes)
{
    const auto& all = fake_surface::Current()->modes;
    for (uint32_t i = 0; modes != nullptr && i < *count && i < all.size(); ++i)
    {
        modes[i] = all[i];
    }
    *count = uint32_t(all.size());
    return VK_SUCCESS;
}

// Gives the same answer for each format asked about, so format support does not vary between the
// cases.
void SurfaceFormatProperties(VkPhysicalDevice, VkFormat, VkFormatProperties* properties)
{
    *properties = {};
    properties->optimalTilingFeatures = VK_FORMAT_FEATURE_BLIT_SRC_BIT;
}

// Keeps the request for the test to compare and returns a made-up handle that is not null, so the
// renderer sees a successful creation.
VkResult SurfaceCreateSwapchain(VkDevice, const VkSwapchainCreateInfoKHR* create, const VkAllocationCallbacks*,
                                VkSwapchainKHR* swapchain)
{
    fake_surface& surface = *fake_surface::Current();
    surface.created = true;
    surface.create = *create;
    // With exclusive sharing the index count may be 0, which leaves this list empty.
    surface.families.assign(create->pQueueFamilyIndices, create->pQueueFamilyIndices + create->queueFamilyIndexCount);
    *swapchain = reinterpret_cast<VkSwapchainKHR>(uintptr_t(0x200));
    return VK_SUCCESS;
}

// Reports exactly as many images as the request asked for, so the renderer's image count shows the
// minimum it chose. The image array is left unwritten.
VkResult SurfaceSwapchainImages(VkDevice, VkSwapchainKHR, uint32_t* count, VkImage*)
{
    *count = fake_surface::Current()->create.minImageCount;
    return VK_SUCCESS;
}

// One row: the surface and window given to the renderer, then what must come out. When created is
// false, the expected mode, format, extent, images and sharing are not compared.
struct swapchain_case
{
    const char* what;
    bool vsync;
    std::vector<VkPresentModeKHR> modes;
    std::vector<VkSurfaceFormatKHR> formats;
    VkExtent2D window;
    VkExtent2D maxExtent;
    uint32_t minImages;
    // 0 means that the surface sets no maximum.
    uint32_t maxImages;
    // The graphics family is 0 in each case, so 0 here means one shared family and 1 means two
    // different ones.
    int32_t presentFamily;
    // Expected: created, then mode, format, extent, image count, sharing.
    bool created;
    VkPresentModeKHR mode;
    VkFormat format;
    VkExtent2D extent;
    uint32_t images;
    VkSharingMode sharing;
    // Text that the log must contain; an empty string skips the check.
    const char* line;
};
} // namespace

// The rows fix the choices. A surface minimum of 2 gives 3 images, a maximum of 2 brings that down
// to 2, and a minimum of 4 without a maximum gives 4.
TEST(qzrenderer_vulkan, SwapChainFollowsTheSurfaceAndTheWindow)
{
    const std::vector<VkSurfaceFormatKHR> bgra = {{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}};
    // FIFO stands first, so picking MAILBOX without vsync shows that the choice does not follow
    // the list order.
    const std::vector<VkPresentModeKHR> fifoMailbox = {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_MAILBOX_KHR};
    const std::vector<VkPresentModeKHR> fifo = {VK_PRESENT_MODE_FIFO_KHR};
    // Limits each side on its own: a 5000x3000 window becomes 4096x3000.
    constexpr VkExtent2D kBig = {4096, 4096};
    constexpr VkFormat kBgra = VK_FORMAT_B8G8R8A8_UNORM;
    constexpr auto kExclusive = VK_SHARING_MODE_EXCLUSIVE;
    // Its numeric value in Vulkan is 2, which is the present_mode=2 in the expected log line.
    constexpr auto kFifo = VK_PRESENT_MODE_FIFO_KHR;
    // clang-format off
    const swapchain_case cases[] = {
        {"vsync takes FIFO over MAILBOX", true, fifoMailbox, bgra, {800, 600}, kBig, 2, 8, 0,
         true, kFifo, kBgra, {800, 600}, 3, kExclusive, "swap chain:  extent=800x600  si=3  present_mode=2"},
        {"without vsync MAILBOX", false, fifoMailbox, bgra, {800, 600}, kBig, 2, 8, 0,
         true, VK_PRESENT_MODE_MAILBOX_KHR, kBgra, {800, 600}, 3, kExclusive, ""},
        {"without vsync IMMEDIATE over FIFO", false, {VK_PRESENT_MODE_IMMEDIATE_KHR, kFifo}, bgra, {800, 600}, kBig,
         2, 8, 0, true, VK_PRESENT_MODE_IMMEDIATE_KHR, kBgra, {800, 600}, 3, kExclusive, ""},
        {"a window above the largest extent", true, fifo, bgra, {5000, 3000}, kBig, 2, 8, 0,
         true, kFifo, kBgra, {4096, 3000}, 3, kExclusive, "swap extent requested=5000x3000  used=4096x3000\n"},
        {"at most two images", true, fifo, bgra, {800, 600}, kBig, 2, 2, 0,
         true, kFifo, kBgra, {800, 600}, 2, kExclusive, ""},
        {"at least four images, no maximum", true, fifo, bgra, {800, 600}, kBig, 4, 0, 0,
         true, kFifo, kBgra, {800, 600}, 4, kExclusive, ""},
        {"an undefined format becomes RGBA", true, fifo, {{VK_FORMAT_UNDEFINED, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}},
         {800, 600}, kBig, 2, 8, 0, true, kFifo, VK_FORMAT_R8G8B8A8_UNORM, {800, 600}, 3, kExclusive, ""},
        {"two families share the images", true, fifo, bgra, {800, 600}, kBig, 2, 8, 1,
         true, kFifo, kBgra, {800, 600}, 3, VK_SHARING_MODE_CONCURRENT, ""},
        {"a minimised window waits without a swap chain", true, fifo, bgra, {0, 0}, kBig, 2, 8, 0,
         false, kFifo, kBgra, {0, 0}, 0, kExclusive, ""},
        {"a surface without formats makes none", true, fifo, {}, {800, 600}, kBig, 2, 8, 0,
         false, kFifo, kBgra, {0, 0}, 0, kExclusive, "failed to create swap chain (800x600)!\n"},
    };
    // clang-format on
    for (const swapchain_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qztest_vulkan_faketable table;
        qzvk.vkGetPhysicalDeviceSurfaceCapabilitiesKHR = &SurfaceCapabilities;
        qzvk.vkGetPhysicalDeviceSurfaceFormatsKHR = &SurfaceFormats;
        qzvk.vkGetPhysicalDeviceSurfacePresentModesKHR = &SurfaceModes;
        qzvk.vkGetPhysicalDeviceFormatProperties = &SurfaceFormatProperties;
        qzvk.vkCreateSwapchainKHR = &SurfaceCreateSwapchain;
        qzvk.vkGetSwapchainImagesKHR = &SurfaceSwapchainImages;
        fake_surface surface;
        // currentExtent is not set and stays 0x0, so the extents expected in the table come from
        // the window size.
        surface.capabilities.minImageCount = c.minImages;
        surface.capabilities.maxImageCount = c.maxImages;
        surface.capabilities.minImageExtent = {1, 1};
        surface.capabilities.maxImageExtent = c.maxExtent;
        surface.capabilities.supportedTransforms = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
        surface.capabilities.currentTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
        surface.capabilities.supportedCompositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
        surface.formats = c.formats;
        surface.modes = c.modes;
        fake_surface::Current() = &surface;
        qzrenderer_vulkan renderer;
        renderer.graphics_family = 0;
        renderer.present_family = c.presentFamily;
        renderer.SetWindowSize(int32_t(c.window.width), int32_t(c.window.height));
        qztest_logcapture log;
        // A minimised window counts as success although nothing is created, while a surface
        // without formats is a failure; the window width tells the two apart.
        EXPECT_EQ(renderer.CreateSwapChain(c.vsync), c.created || c.window.width == 0);
        EXPECT_EQ(surface.created, c.created);
        // Holds for the failing row too: its message is logged without the error prefix.
        EXPECT_FALSE(log.Contains("ERROR:"));
        if (c.line[0] != 0)
        {
            EXPECT_TRUE(log.Contains(c.line)) << log.GetText();
        }
        if (c.created)
        {
            EXPECT_EQ(surface.create.presentMode, c.mode);
            EXPECT_EQ(surface.create.imageFormat, c.format);
            EXPECT_EQ(surface.create.imageExtent.width, c.extent.width);
            EXPECT_EQ(surface.create.imageExtent.height, c.extent.height);
            EXPECT_EQ(renderer.swapchain_image_count, c.images);
            EXPECT_EQ(surface.create.imageSharingMode, c.sharing);
            EXPECT_EQ(surface.create.imageUsage, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
            if (c.sharing == VK_SHARING_MODE_CONCURRENT)
            {
                EXPECT_EQ(surface.families, (std::vector<uint32_t>{0, 1}));
            }
        }
        else
        {
            // Both rows without a swap chain must leave the handle null, whether the call
            // succeeded or failed.
            EXPECT_EQ(renderer.swapchain, nullptr);
        }
        renderer.swapchain = nullptr; // a fake: nothing to destroy
        // The surface is a local of this pass, so the pointer to it is cleared before it goes out
        // of scope.
        fake_surface::Current() = nullptr;
    }
}
