/*
 * Fills qzvk, the global table of Vulkan function pointers, in three stages that must run in
 * order. The first opens the loader library and takes the exports needed to create an instance.
 * The second resolves the instance's functions, among them vkGetDeviceProcAddr, and the third uses
 * that one to resolve the device's functions and to tell the renderer which optional memory
 * queries exist. The later stages begin by testing the pointer the stage before them supplied. A
 * stage that returns false leaves the slots it has already written as they are.
 */
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"

#include "core/sys/qzsysdebug.h"
#include "platform/qzplatform_library.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"

#include <cstdlib>
#include <cstring>
#include <string>

// One table for the whole process: loading for another instance or device overwrites the same
// slots. Static storage starts it zeroed, which the null tests at the head of the later stages
// rely on.
qzvk_functions qzvk;

namespace
{
constexpr qzstring_view kVulkanModule = "qzrenderer_vulkan";

// One row of a load table: the name to ask Vulkan for and the address of the qzvk member that
// receives the answer. The loops write through slot, so a lookup that finds nothing also
// overwrites an earlier pointer with null.
struct vk_entry
{
    const char* name;
    PFN_vkVoidFunction* slot;
    // Read only by the instance loader, where a null result for a required row ends the load. The
    // device loader goes by which of its tables a row stands in.
    bool required;
};

// Every slot holds a function pointer of one size; the table stores each as its own type.
template <typename T> PFN_vkVoidFunction* VkSlot(T& member)
{
    return reinterpret_cast<PFN_vkVoidFunction*>(&member);
}

// The one argument gives both the lookup string and the member, so a qzvk member must be spelled
// exactly like its Vulkan function. QZVK_ENTRY(vkCreateFence, true) becomes { "vkCreateFence",
// VkSlot(qzvk.vkCreateFence), true }.
#define QZVK_ENTRY(name, required)                                                                                     \
    {                                                                                                                  \
#name, VkSlot(qzvk.name), required                                                                             \
    }

// Opened libraries stay loaded; another named loader (tests) is opened beside the first.
void* vulkanLibrary = nullptr;
// An own copy of the path, because the pointer from getenv may stop being valid when the
// environment changes. It is empty while no library is open.
std::string vulkanLibraryPath;
} // namespace

// The result is neither null nor empty. It may point into the environment, so a caller that keeps
// it must copy the text.
const char* qzrenderer_vulkan_GetLoaderPath()
{
    const char* path = std::getenv("RCSIM_VULKAN_LOADER");
    // A variable that is set but empty counts as unset and gives the default name.
    return path != nullptr && path[0] != 0 ? path : "libvulkan.so.1";
}

// Can be called repeatedly. With an unchanged path the open library is reused and only the
// pointers are fetched again; with a changed path the new library is opened and its exports
// replace the old ones in qzvk.
bool qzrenderer_vulkan_LoadGlobalFunctions()
{
    const char* path = qzrenderer_vulkan_GetLoaderPath();
    if (vulkanLibrary == nullptr || vulkanLibraryPath != path)
    {
        vulkanLibrary = qzplatform_library::Open(path);
        // After a failed open both variables are back in their initial state, so the next call
        // tries again even with the same path.
        vulkanLibraryPath = vulkanLibrary != nullptr ? path : "";
    }
    if (vulkanLibrary == nullptr)
    {
        qzsysdebug::Debug(false, kVulkanModule, "could not connect with a Vulkan Runtime library.\n");
        return false;
    }
    // Looked up as an export because it is the function through which the instance's functions are
    // resolved later; nothing else could supply it at this point.
    qzvk.vkGetInstanceProcAddr =
        reinterpret_cast<PFN_vkGetInstanceProcAddr>(qzplatform_library::Find(vulkanLibrary, "vkGetInstanceProcAddr"));
    if (qzvk.vkGetInstanceProcAddr == nullptr)
    {
        qzsysdebug::Debug(true, kVulkanModule,
                          "could not load exported Vulkan function named 'vkGetInstanceProcAddr'\n");
        return false;
    }
    // From the exports, as the loader's own trampolines.
    qzvk.vkEnumerateInstanceExtensionProperties = reinterpret_cast<PFN_vkEnumerateInstanceExtensionProperties>(
        qzplatform_library::Find(vulkanLibrary, "vkEnumerateInstanceExtensionProperties"));
    qzvk.vkEnumerateInstanceLayerProperties = reinterpret_cast<PFN_vkEnumerateInstanceLayerProperties>(
        qzplatform_library::Find(vulkanLibrary, "vkEnumerateInstanceLayerProperties"));
    qzvk.vkCreateInstance =
        reinterpret_cast<PFN_vkCreateInstance>(qzplatform_library::Find(vulkanLibrary, "vkCreateInstance"));
    // These three are what can be called before an instance exists, so without any one of them
    // start-up cannot go on.
    if (qzvk.vkEnumerateInstanceExtensionProperties == nullptr || qzvk.vkEnumerateInstanceLayerProperties == nullptr ||
        qzvk.vkCreateInstance == nullptr)
    {
        qzsysdebug::Debug(true, kVulkanModule,
                          "could not load global Vulkan function named 'vkEnumerateInstanceExtensionProperties'\n");
        return false;
    }
    return true;
}

// Needs a successful global load first and a live instance. The surface functions belong to
// extensions, and Vulkan returns null for those unless the instance was created with the extension
// enabled, so a required one fails the load when VK_KHR_surface was left out.
bool qzrenderer_vulkan_LoadInstanceFunctions(VkInstance instance)
{
    if (qzvk.vkGetInstanceProcAddr == nullptr)
    {
        return false;
    }
    // clang-format off
    const vk_entry entries[] = {
        QZVK_ENTRY(vkEnumeratePhysicalDevices, true),
        QZVK_ENTRY(vkEnumerateDeviceExtensionProperties, true),
        QZVK_ENTRY(vkGetPhysicalDeviceFeatures, true),
        QZVK_ENTRY(vkGetPhysicalDeviceFeatures2, false),
        QZVK_ENTRY(vkGetPhysicalDeviceProperties, true),
        QZVK_ENTRY(vkGetPhysicalDeviceProperties2, false),
        QZVK_ENTRY(vkGetPhysicalDeviceQueueFamilyProperties, true),
        QZVK_ENTRY(vkGetPhysicalDeviceMemoryProperties, true),
        QZVK_ENTRY(vkGetPhysicalDeviceMemoryProperties2, false),
        QZVK_ENTRY(vkGetPhysicalDeviceFormatProperties, true),
        QZVK_ENTRY(vkCreateDevice, true),
        QZVK_ENTRY(vkGetDeviceProcAddr, true),
        QZVK_ENTRY(vkDestroyInstance, true),
        QZVK_ENTRY(vkGetPhysicalDeviceSurfaceSupportKHR, true),
        QZVK_ENTRY(vkGetPhysicalDeviceSurfaceCapabilitiesKHR, true),
        QZVK_ENTRY(vkGetPhysicalDeviceSurfaceCapabilities2KHR, false),
        QZVK_ENTRY(vkGetPhysicalDeviceSurfaceFormatsKHR, true),
        QZVK_ENTRY(vkGetPhysicalDeviceSurfacePresentModesKHR, true),
        QZVK_ENTRY(vkDestroySurfaceKHR, true),
    };
    // clang-format on
    for (const vk_entry& entry : entries)
    {
        *entry.slot = qzvk.vkGetInstanceProcAddr(instance, entry.name);
        // Optional rows are logged too, but the loop goes on and their slot stays null, so callers
        // must test vkGetPhysicalDeviceFeatures2 and its like before use. A required row returns
        // at once, and the rows after it are not looked up.
        if (*entry.slot == nullptr)
        {
            qzsysdebug::Debug(true, kVulkanModule, "could not load instance-level Vulkan function named: '%s'\n",
                              entry.name);
            if (entry.required)
            {
                return false;
            }
        }
    }
    return true;
}

// Pointers obtained from vkGetDeviceProcAddr are valid only for the device they were asked for and
// its child objects, so this has to run again whenever the device is replaced.
bool qzrenderer_vulkan_LoadDeviceFunctions(qzrenderer_vulkan& renderer, VkDevice device)
{
    // Reset before anything can fail, so an early return does not leave the answers of an earlier
    // device standing.
    renderer.buffer_requirements2 = false;
    renderer.image_requirements2 = false;
    if (qzvk.vkGetDeviceProcAddr == nullptr)
    {
        return false;
    }
    // clang-format off
    const vk_entry core[] = {
        QZVK_ENTRY(vkGetDeviceQueue, true), QZVK_ENTRY(vkDeviceWaitIdle, true), QZVK_ENTRY(vkDestroyDevice, true),
        QZVK_ENTRY(vkCreateBuffer, true), QZVK_ENTRY(vkGetBufferMemoryRequirements, true),
        QZVK_ENTRY(vkAllocateMemory, true), QZVK_ENTRY(vkBindBufferMemory, true),
        QZVK_ENTRY(vkCmdPipelineBarrier, true), QZVK_ENTRY(vkCreateImage, true),
        QZVK_ENTRY(vkGetImageMemoryRequirements, true), QZVK_ENTRY(vkBindImageMemory, true),
        QZVK_ENTRY(vkCreateImageView, true), QZVK_ENTRY(vkMapMemory, true),
        QZVK_ENTRY(vkFlushMappedMemoryRanges, true), QZVK_ENTRY(vkInvalidateMappedMemoryRanges, true),
        QZVK_ENTRY(vkUnmapMemory, true), QZVK_ENTRY(vkCmdCopyBuffer, true), QZVK_ENTRY(vkCmdCopyBufferToImage, true),
        QZVK_ENTRY(vkCmdCopyImageToBuffer, true), QZVK_ENTRY(vkBeginCommandBuffer, true),
        QZVK_ENTRY(vkEndCommandBuffer, true), QZVK_ENTRY(vkQueueSubmit, true), QZVK_ENTRY(vkDestroyImageView, true),
        QZVK_ENTRY(vkDestroyImage, true), QZVK_ENTRY(vkGetImageSubresourceLayout, true),
        QZVK_ENTRY(vkDestroyBuffer, true), QZVK_ENTRY(vkFreeMemory, true), QZVK_ENTRY(vkCreateCommandPool, true),
        QZVK_ENTRY(vkAllocateCommandBuffers, true), QZVK_ENTRY(vkCreateSemaphore, true),
        QZVK_ENTRY(vkCreateFence, true), QZVK_ENTRY(vkGetFenceStatus, true), QZVK_ENTRY(vkWaitForFences, true),
        QZVK_ENTRY(vkResetFences, true), QZVK_ENTRY(vkDestroyFence, true), QZVK_ENTRY(vkDestroySemaphore, true),
        QZVK_ENTRY(vkResetCommandBuffer, true), QZVK_ENTRY(vkFreeCommandBuffers, true),
        QZVK_ENTRY(vkResetCommandPool, true), QZVK_ENTRY(vkDestroyCommandPool, true),
        QZVK_ENTRY(vkCreateBufferView, true), QZVK_ENTRY(vkDestroyBufferView, true), QZVK_ENTRY(vkQueueWaitIdle, true),
        QZVK_ENTRY(vkCreateSampler, true), QZVK_ENTRY(vkCreateDescriptorSetLayout, true),
        QZVK_ENTRY(vkCreateDescriptorPool, true), QZVK_ENTRY(vkAllocateDescriptorSets, true),
        QZVK_ENTRY(vkUpdateDescriptorSets, true), QZVK_ENTRY(vkCmdBindDescriptorSets, true),
        QZVK_ENTRY(vkFreeDescriptorSets, true), QZVK_ENTRY(vkResetDescriptorPool, true),
        QZVK_ENTRY(vkDestroyDescriptorPool, true), QZVK_ENTRY(vkDestroyDescriptorSetLayout, true),
        QZVK_ENTRY(vkDestroySampler, true), QZVK_ENTRY(vkCreateRenderPass, true), QZVK_ENTRY(vkCreateFramebuffer, true),
        QZVK_ENTRY(vkDestroyFramebuffer, true), QZVK_ENTRY(vkDestroyRenderPass, true),
        QZVK_ENTRY(vkCmdBeginRenderPass, true), QZVK_ENTRY(vkCmdNextSubpass, true), QZVK_ENTRY(vkCmdEndRenderPass, true),
        QZVK_ENTRY(vkCreatePipelineCache, true), QZVK_ENTRY(vkGetPipelineCacheData, true),
        QZVK_ENTRY(vkMergePipelineCaches, true), QZVK_ENTRY(vkDestroyPipelineCache, true),
        QZVK_ENTRY(vkCreateGraphicsPipelines, true), QZVK_ENTRY(vkCreateComputePipelines, true),
        QZVK_ENTRY(vkDestroyPipeline, true), QZVK_ENTRY(vkCreateShaderModule, true),
        QZVK_ENTRY(vkDestroyShaderModule, true), QZVK_ENTRY(vkCreatePipelineLayout, true),
        QZVK_ENTRY(vkDestroyPipelineLayout, true), QZVK_ENTRY(vkCreateEvent, true), QZVK_ENTRY(vkDestroyEvent, true),
        QZVK_ENTRY(vkCmdSetEvent, true), QZVK_ENTRY(vkCmdBindPipeline, true), QZVK_ENTRY(vkCmdSetViewport, true),
        QZVK_ENTRY(vkCmdSetScissor, true), QZVK_ENTRY(vkCmdBindVertexBuffers, true), QZVK_ENTRY(vkCmdDraw, true),
        QZVK_ENTRY(vkCmdDrawIndexed, true), QZVK_ENTRY(vkCmdDrawIndexedIndirect, true), QZVK_ENTRY(vkCmdDispatch, true),
        QZVK_ENTRY(vkCmdCopyImage, true), QZVK_ENTRY(vkCmdBlitImage, true), QZVK_ENTRY(vkCmdPushConstants, true),
        QZVK_ENTRY(vkCmdFillBuffer, true), QZVK_ENTRY(vkCmdClearColorImage, true),
        QZVK_ENTRY(vkCmdClearDepthStencilImage, true), QZVK_ENTRY(vkCmdBindIndexBuffer, true),
        QZVK_ENTRY(vkCmdSetLineWidth, true), QZVK_ENTRY(vkCmdSetDepthBias, true),
        QZVK_ENTRY(vkCmdSetBlendConstants, true), QZVK_ENTRY(vkCmdExecuteCommands, true),
        QZVK_ENTRY(vkCmdClearAttachments, true), QZVK_ENTRY(vkCreateQueryPool, true),
        QZVK_ENTRY(vkDestroyQueryPool, true), QZVK_ENTRY(vkCmdResetQueryPool, true), QZVK_ENTRY(vkCmdBeginQuery, true),
        QZVK_ENTRY(vkCmdEndQuery, true), QZVK_ENTRY(vkGetQueryPoolResults, true),
    };
    // These come from VK_KHR_swapchain, so the device must have been created with that extension
    // enabled. They are as mandatory as the core table: one null pointer fails the load.
    const vk_entry swapchain[] = {
        QZVK_ENTRY(vkCreateSwapchainKHR, true), QZVK_ENTRY(vkGetSwapchainImagesKHR, true),
        QZVK_ENTRY(vkAcquireNextImageKHR, true), QZVK_ENTRY(vkQueuePresentKHR, true),
        QZVK_ENTRY(vkDestroySwapchainKHR, true),
    };
    // The KHR-suffixed names belong to VK_KHR_get_memory_requirements2. A device without that
    // extension gives null here, which is an accepted outcome.
    const vk_entry requirements2[] = {
        QZVK_ENTRY(vkGetBufferMemoryRequirements2KHR, false), QZVK_ENTRY(vkGetImageMemoryRequirements2KHR, false),
    };
    // clang-format on
    for (const vk_entry& entry : core)
    {
        *entry.slot = qzvk.vkGetDeviceProcAddr(device, entry.name);
        // The first null ends the load, whatever the row's required flag says. A function that may
        // be absent therefore belongs in requirements2, with a test before its use; passing false
        // here would change nothing.
        if (*entry.slot == nullptr)
        {
            qzsysdebug::Debug(true, kVulkanModule, "could not load device-level Vulkan function named: %s\n",
                              entry.name);
            return false;
        }
    }
    for (const vk_entry& entry : swapchain)
    {
        *entry.slot = qzvk.vkGetDeviceProcAddr(device, entry.name);
        if (*entry.slot == nullptr)
        {
            qzsysdebug::Debug(true, kVulkanModule, "could not load device-level Vulkan function named '%s'\n",
                              entry.name);
            return false;
        }
    }
    for (const vk_entry& entry : requirements2)
    {
        *entry.slot = qzvk.vkGetDeviceProcAddr(device, entry.name);
        // Logs and goes on, unlike the two loops above; the null left in the slot is what the
        // flags below are computed from.
        if (*entry.slot == nullptr)
        {
            qzsysdebug::Debug(true, kVulkanModule, "could not load device-level Vulkan function named '%s'\n",
                              entry.name);
        }
    }
    // The two flags are independent: with only the buffer query found, buffer_requirements2
    // becomes true and image_requirements2 stays false. Each must be checked before its own
    // function is called. They are set only after both mandatory tables have loaded.
    renderer.buffer_requirements2 = qzvk.vkGetBufferMemoryRequirements2KHR != nullptr;
    renderer.image_requirements2 = qzvk.vkGetImageMemoryRequirements2KHR != nullptr;
    return true;
}
