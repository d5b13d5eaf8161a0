/*
 * Runs the renderer's device pick and logical device creation against hand-written Vulkan entry
 * points, so the outcome depends on no installed GPU. A test fills a fake_gpus with devices, puts
 * the fake functions into the qzvk table and points Current() at its data. The renderer's queries
 * then find their device through the handle, and device creation writes what it was asked for back
 * into the same fake_gpus for the test to compare. Current() has to be set before the renderer's
 * first query, because the fakes read through it directly.
 */
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// One queue family; its position in fake_device::families is the family index that the renderer
// sees.
struct fake_family
{
    VkFlags flags;
    // Kept apart from the flags, so a graphics family that cannot present can be described.
    bool presents;
};

// An aggregate: the test tables fill it by position, so a reordered field changes or breaks every
// table row.
struct fake_device
{
    VkPhysicalDeviceType type;
    // FakeMemoryProperties turns the MiB into bytes.
    std::vector<std::pair<uint64_t, bool>> heaps; // MiB, device-local
    std::vector<fake_family> families;
    std::vector<const char*> extensions;
    // An array, so that the name is copied with the device; it holds at most 15 characters and the
    // terminator.
    char name[16];
};

// The devices the fake instance reports; the handle of device i is i + 1.
struct fake_gpus
{
    std::vector<fake_device> devices;
    // The number of queue create infos in the last device creation, one for each family asked for,
    // not a sum of their queue counts.
    uint32_t queuesCreated = 0;
    // Names in the order they were passed. Device creation appends and never clears, so each case
    // starts with a new fake_gpus.
    std::vector<std::string> enabled;

    // Vulkan entry points are plain functions without a user pointer, so the fakes reach the
    // running test's data through this static. It returns a reference so that a test can assign to
    // it.
    static fake_gpus*& Current()
    {
        static fake_gpus* current = nullptr;
        return current;
    }

    // Undoes the offset of one in the handle, which keeps device 0 from having the null handle
    // that stands for no device.
    static const fake_device& Of(VkPhysicalDevice handle)
    {
        return Current()->devices[reinterpret_cast<uintptr_t>(handle) - 1];
    }
};

VkResult FakeEnumerateDevices(VkInstance, uint32_t* count, VkPhysicalDevice* devices)
{
    const auto& all = fake_gpus::Current()->devices;
    // Vulkan's two-call pattern: a null array asks only for the count. In the second call *count
    // is the array's capacity, so it must be read here before it is overwritten below.
    if (devices != nullptr)
    {
        for (uint32_t i = 0; i < *count && i < all.size(); ++i)
        {
            devices[i] = reinterpret_cast<VkPhysicalDevice>(uintptr_t(i + 1));
        }
    }
    *count = uint32_t(all.size());
    return VK_SUCCESS;
}

void FakeDeviceProperties(VkPhysicalDevice handle, VkPhysicalDeviceProperties* properties)
{
    *properties = {};
    properties->deviceType = fake_gpus::Of(handle).type;
    properties->apiVersion = VK_API_VERSION_1_0;
    std::strcpy(properties->deviceName, fake_gpus::Of(handle).name);
}

// No feature is offered, so a device must be accepted without any.
void FakeDeviceFeatures(VkPhysicalDevice, VkPhysicalDeviceFeatures* features)
{
    *features = {};
}

void FakeMemoryProperties(VkPhysicalDevice handle, VkPhysicalDeviceMemoryProperties* memory)
{
    *memory = {};
    // The zeroed heap count serves as write index and total at once; the memory types stay empty.
    for (const auto& [mebibytes, local] : fake_gpus::Of(handle).heaps)
    {
        // The shift is done in 64 bits: 12288 MiB become 12884901888 bytes, which would not fit in
        // 32.
        memory->memoryHeaps[memory->memoryHeapCount++] = {mebibytes << 20, local ? VK_MEMORY_HEAP_DEVICE_LOCAL_BIT : 0};
    }
}

VkResult FakeDeviceExtensions(VkPhysicalDevice handle, const char*, uint32_t* count, VkExtensionProperties* list)
{
    const auto& names = fake_gpus::Of(handle).extensions;
    if (list != nullptr)
    {
        for (uint32_t i = 0; i < *count && i < names.size(); ++i)
        {
            list[i] = {};
            std::strcpy(list[i].extensionName, names[i]);
        }
    }
    *count = uint32_t(names.size());
    return VK_SUCCESS;
}

void FakeFamilies(VkPhysicalDevice handle, uint32_t* count, VkQueueFamilyProperties* list)
{
    const auto& families = fake_gpus::Of(handle).families;
    if (list != nullptr)
    {
        for (uint32_t i = 0; i < *count && i < families.size(); ++i)
        {
            list[i] = {};
            list[i].queueFlags = families[i].flags;
            list[i].queueCount = 1;
        }
    }
    *count = uint32_t(families.size());
}

// The index is used as given, so the renderer may ask only about families that FakeFamilies
// reported.
VkResult FakeSurfaceSupport(VkPhysicalDevice handle, uint32_t family, VkSurfaceKHR, VkBool32* supported)
{
    *supported = fake_gpus::Of(handle).families[family].presents ? 1 : 0;
    return VK_SUCCESS;
}

VkResult FakeCapabilities(VkPhysicalDevice, VkSurfaceKHR, VkSurfaceCapabilitiesKHR* capabilities)
{
    *capabilities = {};
    return VK_SUCCESS;
}

// One format, and one mode in FakeModes, so neither surface query comes back empty. FIFO is the
// mode that Vulkan requires of every surface.
VkResult FakeFormats(VkPhysicalDevice, VkSurfaceKHR, uint32_t* count, VkSurfaceFormatKHR* formats)
{
    if (formats != nullptr)
    {
        formats[0] = {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    }
    *count = 1;
    return VK_SUCCESS;
}

VkResult FakeModes(VkPhysicalDevice, VkSurfaceKHR, uint32_t* count, VkPresentModeKHR* modes)
{
    if (modes != nullptr)
    {
        modes[0] = VK_PRESENT_MODE_FIFO_KHR;
    }
    *count = 1;
    return VK_SUCCESS;
}

VkResult FakeCreateDevice(VkPhysicalDevice, const VkDeviceCreateInfo* create, const VkAllocationCallbacks*,
                          VkDevice* device)
{
    // Only the create info is recorded. The handle returned below is merely non-null and has no
    // device behind it, so no real driver function may receive it.
    fake_gpus::Current()->queuesCreated = create->queueCreateInfoCount;
    for (uint32_t i = 0; i < create->enabledExtensionCount; ++i)
    {
        fake_gpus::Current()->enabled.emplace_back(create->ppEnabledExtensionNames[i]);
    }
    *device = reinterpret_cast<VkDevice>(uintptr_t(0x100));
    return VK_SUCCESS;
}

// Both tests call this after constructing their qztest_vulkan_faketable and before the renderer
// makes a query.
void InstallFakeGpus()
{
    qzvk.vkEnumeratePhysicalDevices = &FakeEnumerateDevices;
    qzvk.vkGetPhysicalDeviceProperties = &FakeDeviceProperties;
    qzvk.vkGetPhysicalDeviceFeatures = &FakeDeviceFeatures;
    qzvk.vkGetPhysicalDeviceMemoryProperties = &FakeMemoryProperties;
    qzvk.vkEnumerateDeviceExtensionProperties = &FakeDeviceExtensions;
    qzvk.vkGetPhysicalDeviceQueueFamilyProperties = &FakeFamilies;
    qzvk.vkGetPhysicalDeviceSurfaceSupportKHR = &FakeSurfaceSupport;
    qzvk.vkGetPhysicalDeviceSurfaceCapabilitiesKHR = &FakeCapabilities;
    qzvk.vkGetPhysicalDeviceSurfaceFormatsKHR = &FakeFormats;
    qzvk.vkGetPhysicalDeviceSurfacePresentModesKHR = &FakeModes;
    qzvk.vkCreateDevice = &FakeCreateDevice;
}

constexpr VkFlags kGraphics = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_TRANSFER_BIT;
constexpr VkPhysicalDeviceType kDiscrete = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
constexpr VkPhysicalDeviceType kIntegrated = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
} // namespace

// A discrete device with 1024 MiB must beat an integrated one with 20480 MiB over both heaps, so
// the type outweighs the size. With 600000 and 700000 MiB the scores tie and the earlier device
// stays. "mute" is refused because none of its families presents; the next test has devices whose
// graphics family cannot present, but another can, and those are picked.
TEST(qzrenderer_vulkan, PicksTheHighestScoringSuitableDevice)
{
    const std::vector<fake_family> presenting = {{kGraphics, true}};
    const std::vector<const char*> swapchain = {"VK_KHR_swapchain"};

    struct pick_case
    {
        const char* what;
        std::vector<fake_device> devices;
        const char* chosen; // "" for none
        // Whether the log has the line with the device count; the two-device cases expect it.
        bool devicesLine;
    };

    // clang-format off
    const pick_case cases[] = {
        {"more device memory wins", {{kDiscrete, {{8192, true}}, presenting, swapchain, "a8"},
                                     {kDiscrete, {{12288, true}}, presenting, swapchain, "b12"}}, "b12", true},
        {"whichever comes first", {{kDiscrete, {{12288, true}}, presenting, swapchain, "b12"},
                                   {kDiscrete, {{8192, true}}, presenting, swapchain, "a8"}}, "b12", true},
        {"an integrated GPU counts its host heaps but loses to any discrete one",
         {{kIntegrated, {{16384, false}, {4096, true}}, presenting, swapchain, "igpu"},
          {kDiscrete, {{1024, true}}, presenting, swapchain, "dgpu"}}, "dgpu", true},
        {"memory above the cap ties; the first wins",
         {{kDiscrete, {{600000, true}}, presenting, swapchain, "first"},
          {kDiscrete, {{700000, true}}, presenting, swapchain, "second"}}, "first", true},
        {"a graphics family that cannot present makes it unsuitable",
         {{kDiscrete, {{8192, true}}, {{kGraphics, false}, {VK_QUEUE_TRANSFER_BIT, false}}, swapchain, "mute"}}, "",
         false},
        {"no swap-chain extension makes it unsuitable", {{kDiscrete, {{8192, true}}, presenting, {}, "bare"}}, "",
         false},
        {"one device writes no count line", {{kDiscrete, {{8192, true}}, presenting, swapchain, "only"}}, "only", false},
    };
    // clang-format on
    for (const pick_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qztest_vulkan_faketable table;
        InstallFakeGpus();
        fake_gpus gpus;
        gpus.devices = c.devices;
        fake_gpus::Current() = &gpus;
        qzrenderer_vulkan renderer;
        // Any non-null value will do, since the fakes ignore the surface. It is cleared after the
        // pick, so the renderer is not destroyed while holding a made-up handle.
        renderer.surface = reinterpret_cast<VkSurfaceKHR>(uintptr_t(1));
        qztest_logcapture log;
        const qzrenderer_vulkan_devicecandidate chosen = renderer.PickPhysicalDevice(VK_API_VERSION_1_0);
        renderer.surface = nullptr;
        if (c.chosen[0] == 0)
        {
            EXPECT_EQ(chosen.handle, nullptr);
            EXPECT_TRUE(log.Contains("failed to find a suitable GPU!\n"));
        }
        else
        {
            ASSERT_NE(chosen.handle, nullptr);
            EXPECT_STREQ(chosen.properties.deviceName, c.chosen);
            // The pick is returned and also stored in the renderer, where CreateLogicalDevice
            // relies on it.
            EXPECT_EQ(renderer.physical_device, chosen.handle);
            EXPECT_TRUE(log.Contains(std::string("using device '") + c.chosen + "'\n"));
        }
        EXPECT_EQ(log.Contains(" devices found:\n"), c.devicesLine);
        fake_gpus::Current() = nullptr;
    }
}

TEST(qzrenderer_vulkan, CreatesOneQueuePerDistinctFamilyWithTheOfferedOptionalExtensions)
{
    struct queue_case
    {
        std::vector<fake_family> families;
        uint32_t queues;
        int32_t present;
    };

    // The families used for graphics, transfer and presenting are merged when equal. In the last
    // row they are 0, 1 and 2, which gives three queues; in the middle row family 1 presents,
    // which gives two.
    const queue_case cases[] = {
        {{{kGraphics, true}}, 1, 0},
        {{{kGraphics, false}, {VK_QUEUE_TRANSFER_BIT, true}}, 2, 1},
        {{{kGraphics, false}, {VK_QUEUE_TRANSFER_BIT, false}, {0, true}}, 3, 2},
    };
    for (const queue_case& c : cases)
    {
        SCOPED_TRACE(c.queues);
        qztest_vulkan_faketable table;
        InstallFakeGpus();
        fake_gpus gpus;
        gpus.devices = {{kDiscrete,
                         {{8192, true}},
                         c.families,
                         {"VK_KHR_maintenance3", "VK_KHR_swapchain", "VK_NV_dedicated_allocation",
                          "VK_KHR_dedicated_allocation", "VK_KHR_get_memory_requirements2"},
                         "gpu"}};
        fake_gpus::Current() = &gpus;
        qzrenderer_vulkan renderer;
        renderer.surface = reinterpret_cast<VkSurfaceKHR>(uintptr_t(1));
        // The pick has to come first: it supplies the extension list that is handed to device
        // creation.
        const qzrenderer_vulkan_devicecandidate chosen = renderer.PickPhysicalDevice(VK_API_VERSION_1_0);
        ASSERT_NE(chosen.handle, nullptr);
        EXPECT_TRUE(renderer.CreateLogicalDevice(chosen.enabled_extensions));
        EXPECT_EQ(gpus.queuesCreated, c.queues);
        EXPECT_EQ(renderer.present_family, c.present);
        // The order is the renderer's own, not the one the device reports, and the offered
        // VK_NV_dedicated_allocation must not be enabled.
        const std::vector<std::string> expected = {"VK_KHR_swapchain", "VK_KHR_get_memory_requirements2",
                                                   "VK_KHR_dedicated_allocation", "VK_KHR_maintenance3"};
        EXPECT_EQ(gpus.enabled, expected);
        // A fake device: nothing of it is destroyed.
        renderer.device = nullptr;
        renderer.surface = nullptr;
        fake_gpus::Current() = nullptr;
    }
}
