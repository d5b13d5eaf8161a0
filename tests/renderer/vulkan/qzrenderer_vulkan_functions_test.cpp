/*
 * Runs the Vulkan entry-point loader through its global, instance and device levels, once per
 * table row, and checks how far each load gets and what it logs. The levels depend on each other:
 * the global load supplies vkCreateInstance, the instance load needs that instance, and the device
 * load needs the device made with it. The three loads share the function table qzvk, so
 * loader_device makes its calls through whatever the level before has filled in. Rows differ in
 * the library opened and in the names hidden from the loader.
 */
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct loader_case
{
    const char* loader; // library the load opens
    const char* hidden; // names the fake loader hides
    // The three flags are the expected result of each level. A level is tried only if the one
    // before it loaded, so after the first false the later ones are false as well.
    bool globalLoads;
    bool instanceLoads;
    bool deviceLoads;
    const char* line; // a line the load writes
    bool errorLine;
    int errorLines; // error lines written in all
};

// Creates a bare instance and device on lavapipe through the table being loaded.
struct loader_device
{
    VkInstance instance = nullptr;
    VkDevice device = nullptr;

    // Needs the global functions loaded. It returns false only when Vulkan itself refuses the
    // instance or the device; a failed instance-level load is an expected outcome.
    bool Make()
    {
        // The surface and swap-chain entry points come only with their extensions.
        const char* instanceExtensions[] = {"VK_KHR_surface"};
        VkInstanceCreateInfo create = {};
        create.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
        create.enabledExtensionCount = 1;
        create.ppEnabledExtensionNames = instanceExtensions;
        if (qzvk.vkCreateInstance(&create, nullptr, &instance) != VK_SUCCESS)
        {
            return false;
        }
        if (!qzrenderer_vulkan_LoadInstanceFunctions(instance))
        {
            // True with device still null: the caller reads the null device as "the instance level
            // did not load". Going on would call entry points that the failed load may have left
            // unset.
            return true;
        }
        // Room for one handle is enough, as the first physical device listed is the one used.
        uint32_t count = 1;
        VkPhysicalDevice physical = nullptr;
        qzvk.vkEnumeratePhysicalDevices(instance, &count, &physical);
        const float priority = 1.0f;
        VkDeviceQueueCreateInfo queue = {};
        queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        queue.queueCount = 1;
        queue.pQueuePriorities = &priority;
        VkDeviceCreateInfo device_create = {};
        device_create.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
        device_create.queueCreateInfoCount = 1;
        device_create.pQueueCreateInfos = &queue;
        const char* deviceExtensions[] = {"VK_KHR_swapchain", "VK_KHR_get_memory_requirements2"};
        device_create.enabledExtensionCount = 2;
        device_create.ppEnabledExtensionNames = deviceExtensions;
        return qzvk.vkCreateDevice(physical, &device_create, nullptr, &device) == VK_SUCCESS;
    }

    // The destroy functions are asked for by name here instead of being taken from the table,
    // because a row may have stopped the load before the table was complete. The device goes
    // first, since Vulkan wants an instance's children destroyed before the instance.
    ~loader_device()
    {
        if (device != nullptr)
        {
            auto destroy = reinterpret_cast<PFN_vkDestroyDevice>(qzvk.vkGetDeviceProcAddr(device, "vkDestroyDevice"));
            destroy(device, nullptr);
        }
        if (instance != nullptr)
        {
            auto destroy =
                reinterpret_cast<PFN_vkDestroyInstance>(qzvk.vkGetInstanceProcAddr(instance, "vkDestroyInstance"));
            destroy(instance, nullptr);
        }
    }
};
} // namespace

TEST(qzrenderer_vulkan_functions, LoadsEachLevelAndNamesWhatIsMissing)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    // These strings must outlive the table below, which keeps only their c_str() pointers.
    const std::string fake = QZ_VK_FAKE_LOADER;
    const std::string noProc = QZ_VK_FAKE_LOADER_NO_PROC;
    const std::string noCreate = QZ_VK_FAKE_LOADER_NO_CREATE;
    // clang-format off
    const loader_case cases[] = {
        {"libvulkan.so.1", "", true, true, true, "", false, 0},
        {"/nonexistent/libvulkan.so.1", "", false, false, false,
         "could not connect with a Vulkan Runtime library.\n", false, 0},
        {noProc.c_str(), "", false, false, false,
         "could not load exported Vulkan function named 'vkGetInstanceProcAddr'\n", true, 1},
        {noCreate.c_str(), "", false, false, false,
         "could not load global Vulkan function named 'vkEnumerateInstanceExtensionProperties'\n", true, 1},
        {fake.c_str(), "vkGetPhysicalDeviceFeatures2,vkGetPhysicalDeviceProperties2,"
                       "vkGetPhysicalDeviceMemoryProperties2,vkGetPhysicalDeviceSurfaceCapabilities2KHR",
         true, true, true, "could not load instance-level Vulkan function named: 'vkGetPhysicalDeviceFeatures2'\n",
         true, 4},
        {fake.c_str(), "vkCreateDevice", true, false, false,
         "could not load instance-level Vulkan function named: 'vkCreateDevice'\n", true, 1},
        {fake.c_str(), "vkGetDeviceQueue", true, true, false,
         "could not load device-level Vulkan function named: vkGetDeviceQueue\n", true, 1},
        {fake.c_str(), "vkQueuePresentKHR", true, true, false,
         "could not load device-level Vulkan function named 'vkQueuePresentKHR'\n", true, 1},
        {fake.c_str(), "vkGetBufferMemoryRequirements2KHR,vkGetImageMemoryRequirements2KHR", true, true, true,
         "could not load device-level Vulkan function named 'vkGetImageMemoryRequirements2KHR'\n", true, 2},
    };
    // clang-format on
    for (const loader_case& c : cases)
    {
        SCOPED_TRACE(std::string(c.loader) + " hiding " + c.hidden);
        qztest_vulkan_faketable table;
        qztest_vulkan_loader loader(c.loader, c.hidden);
        qzrenderer_vulkan renderer;
        qztest_logcapture log;
        ASSERT_EQ(qzrenderer_vulkan_LoadGlobalFunctions(), c.globalLoads);
        if (c.globalLoads)
        {
            // Declared inside this block so that it is destroyed before loader and table, while
            // its destructor can still call through qzvk.
            loader_device made;
            ASSERT_TRUE(made.Make());
            EXPECT_EQ(made.device != nullptr, c.instanceLoads);
            if (made.device != nullptr)
            {
                EXPECT_EQ(qzrenderer_vulkan_LoadDeviceFunctions(renderer, made.device), c.deviceLoads);
            }
            // Hiding the two buffer and image requirement functions is not fatal: the device level
            // still loads, and the renderer's two flags stay zero.
            const bool requirements2 = std::string(c.hidden).find("Requirements2") == std::string::npos;
            if (c.deviceLoads)
            {
                EXPECT_EQ(renderer.buffer_requirements2 != 0, requirements2);
                EXPECT_EQ(renderer.image_requirements2 != 0, requirements2);
            }
        }
        if (c.line[0] != 0)
        {
            // The prefix is part of the searched text, so an error row fails if its line was
            // written at a lower level.
            EXPECT_EQ(log.Count(std::string(c.errorLine ? "ERROR:  " : "") + c.line), 1) << log.GetText();
        }
        // Counting the prefix alone catches extra errors: four hidden optional instance functions
        // must give four lines, while a library that cannot be opened gives none.
        EXPECT_EQ(log.Count("ERROR:  "), c.errorLines) << log.GetText();
    }
}
