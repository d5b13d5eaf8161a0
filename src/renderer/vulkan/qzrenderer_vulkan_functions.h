/*
 * Declares the signatures of the Vulkan calls the renderer makes and one global table, qzvk, that
 * holds their addresses, so the rest of the back end calls Vulkan through pointers found at run
 * time. Three loaders fill the table in stages: the global stage makes vkCreateInstance reachable,
 * the instance stage needs the VkInstance made with it, and the device stage needs a VkDevice made
 * with vkCreateDevice. On the first start a member stays null until its stage has run and must not
 * be called before. Members typed PFN_vkVoidFunction need their real signature before they can be
 * called.
 */
#pragma once
#include "renderer/vulkan/qzvk_api.h"

class qzrenderer_vulkan;

// Entry-point types of the functions the back end calls; the others of the table stay untyped until a caller needs
// them.
// clang-format off
using PFN_vkGetInstanceProcAddr = PFN_vkVoidFunction (*)(VkInstance, const char*);
using PFN_vkGetDeviceProcAddr = PFN_vkVoidFunction (*)(VkDevice, const char*);
using PFN_vkEnumerateInstanceExtensionProperties = VkResult (*)(const char*, uint32_t*, VkExtensionProperties*);
using PFN_vkEnumerateInstanceLayerProperties = VkResult (*)(uint32_t*, VkLayerProperties*);
using PFN_vkEnumerateInstanceVersion = VkResult (*)(uint32_t*);
using PFN_vkCreateInstance = VkResult (*)(const VkInstanceCreateInfo*, const VkAllocationCallbacks*, VkInstance*);
using PFN_vkDestroyInstance = void (*)(VkInstance, const VkAllocationCallbacks*);
using PFN_vkEnumeratePhysicalDevices = VkResult (*)(VkInstance, uint32_t*, VkPhysicalDevice*);
using PFN_vkEnumerateDeviceExtensionProperties = VkResult (*)(VkPhysicalDevice, const char*, uint32_t*,
                                                              VkExtensionProperties*);
using PFN_vkGetPhysicalDeviceFeatures = void (*)(VkPhysicalDevice, VkPhysicalDeviceFeatures*);
using PFN_vkGetPhysicalDeviceFeatures2 = void (*)(VkPhysicalDevice, VkPhysicalDeviceFeatures2*);
using PFN_vkGetPhysicalDeviceProperties = void (*)(VkPhysicalDevice, VkPhysicalDeviceProperties*);
using PFN_vkGetPhysicalDeviceProperties2 = void (*)(VkPhysicalDevice, VkPhysicalDeviceProperties2*);
using PFN_vkGetPhysicalDeviceQueueFamilyProperties = void (*)(VkPhysicalDevice, uint32_t*, VkQueueFamilyProperties*);
using PFN_vkGetPhysicalDeviceMemoryProperties = void (*)(VkPhysicalDevice, VkPhysicalDeviceMemoryProperties*);
using PFN_vkGetPhysicalDeviceFormatProperties = void (*)(VkPhysicalDevice, VkFormat, VkFormatProperties*);
using PFN_vkCreateDevice = VkResult (*)(VkPhysicalDevice, const VkDeviceCreateInfo*, const VkAllocationCallbacks*,
                                        VkDevice*);
using PFN_vkGetPhysicalDeviceSurfaceSupportKHR = VkResult (*)(VkPhysicalDevice, uint32_t, VkSurfaceKHR, VkBool32*);
using PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR = VkResult (*)(VkPhysicalDevice, VkSurfaceKHR,
                                                                   VkSurfaceCapabilitiesKHR*);
using PFN_vkGetPhysicalDeviceSurfaceFormatsKHR = VkResult (*)(VkPhysicalDevice, VkSurfaceKHR, uint32_t*,
                                                              VkSurfaceFormatKHR*);
using PFN_vkGetPhysicalDeviceSurfacePresentModesKHR = VkResult (*)(VkPhysicalDevice, VkSurfaceKHR, uint32_t*,
                                                                   VkPresentModeKHR*);
using PFN_vkDestroySurfaceKHR = void (*)(VkInstance, VkSurfaceKHR, const VkAllocationCallbacks*);

using PFN_vkGetDeviceQueue = void (*)(VkDevice, uint32_t, uint32_t, VkQueue*);
using PFN_vkDeviceWaitIdle = VkResult (*)(VkDevice);
using PFN_vkDestroyDevice = void (*)(VkDevice, const VkAllocationCallbacks*);
using PFN_vkQueueWaitIdle = VkResult (*)(VkQueue);
using PFN_vkQueueSubmit = VkResult (*)(VkQueue, uint32_t, const VkSubmitInfo*, VkFence);
using PFN_vkCreateSemaphore = VkResult (*)(VkDevice, const VkSemaphoreCreateInfo*, const VkAllocationCallbacks*,
                                           VkSemaphore*);
using PFN_vkDestroySemaphore = void (*)(VkDevice, VkSemaphore, const VkAllocationCallbacks*);
using PFN_vkCreateFence = VkResult (*)(VkDevice, const VkFenceCreateInfo*, const VkAllocationCallbacks*, VkFence*);
using PFN_vkDestroyFence = void (*)(VkDevice, VkFence, const VkAllocationCallbacks*);
using PFN_vkWaitForFences = VkResult (*)(VkDevice, uint32_t, const VkFence*, VkBool32, uint64_t);
using PFN_vkResetFences = VkResult (*)(VkDevice, uint32_t, const VkFence*);
using PFN_vkCreateCommandPool = VkResult (*)(VkDevice, const VkCommandPoolCreateInfo*, const VkAllocationCallbacks*,
                                             VkCommandPool*);
using PFN_vkDestroyCommandPool = void (*)(VkDevice, VkCommandPool, const VkAllocationCallbacks*);
using PFN_vkAllocateCommandBuffers = VkResult (*)(VkDevice, const VkCommandBufferAllocateInfo*, VkCommandBuffer*);
using PFN_vkFreeCommandBuffers = void (*)(VkDevice, VkCommandPool, uint32_t, const VkCommandBuffer*);
using PFN_vkResetCommandBuffer = VkResult (*)(VkCommandBuffer, VkFlags);
using PFN_vkBeginCommandBuffer = VkResult (*)(VkCommandBuffer, const VkCommandBufferBeginInfo*);
using PFN_vkEndCommandBuffer = VkResult (*)(VkCommandBuffer);
using PFN_vkCreateImageView = VkResult (*)(VkDevice, const VkImageViewCreateInfo*, const VkAllocationCallbacks*,
                                           VkImageView*);
using PFN_vkDestroyImageView = void (*)(VkDevice, VkImageView, const VkAllocationCallbacks*);
using PFN_vkCreateRenderPass = VkResult (*)(VkDevice, const VkRenderPassCreateInfo*, const VkAllocationCallbacks*,
                                            VkRenderPass*);
using PFN_vkDestroyRenderPass = void (*)(VkDevice, VkRenderPass, const VkAllocationCallbacks*);
using PFN_vkCreateFramebuffer = VkResult (*)(VkDevice, const VkFramebufferCreateInfo*, const VkAllocationCallbacks*,
                                             VkFramebuffer*);
using PFN_vkDestroyFramebuffer = void (*)(VkDevice, VkFramebuffer, const VkAllocationCallbacks*);
using PFN_vkCmdBeginRenderPass = void (*)(VkCommandBuffer, const VkRenderPassBeginInfo*, VkSubpassContents);
using PFN_vkCmdEndRenderPass = void (*)(VkCommandBuffer);
using PFN_vkDestroyPipelineCache = void (*)(VkDevice, VkPipelineCache, const VkAllocationCallbacks*);
using PFN_vkDestroyQueryPool = void (*)(VkDevice, VkQueryPool, const VkAllocationCallbacks*);
using PFN_vkDestroyDescriptorPool = void (*)(VkDevice, VkDescriptorPool, const VkAllocationCallbacks*);
using PFN_vkAllocateMemory = VkResult (*)(VkDevice, const VkMemoryAllocateInfo*, const VkAllocationCallbacks*,
                                          VkDeviceMemory*);
using PFN_vkFreeMemory = void (*)(VkDevice, VkDeviceMemory, const VkAllocationCallbacks*);
using PFN_vkMapMemory = VkResult (*)(VkDevice, VkDeviceMemory, VkDeviceSize, VkDeviceSize, VkFlags, void**);
using PFN_vkUnmapMemory = void (*)(VkDevice, VkDeviceMemory);
using PFN_vkCreateBuffer = VkResult (*)(VkDevice, const VkBufferCreateInfo*, const VkAllocationCallbacks*, VkBuffer*);
using PFN_vkDestroyBuffer = void (*)(VkDevice, VkBuffer, const VkAllocationCallbacks*);
using PFN_vkGetBufferMemoryRequirements = void (*)(VkDevice, VkBuffer, VkMemoryRequirements*);
using PFN_vkBindBufferMemory = VkResult (*)(VkDevice, VkBuffer, VkDeviceMemory, VkDeviceSize);
using PFN_vkCreateImage = VkResult (*)(VkDevice, const VkImageCreateInfo*, const VkAllocationCallbacks*, VkImage*);
using PFN_vkDestroyImage = void (*)(VkDevice, VkImage, const VkAllocationCallbacks*);
using PFN_vkGetImageMemoryRequirements = void (*)(VkDevice, VkImage, VkMemoryRequirements*);
using PFN_vkBindImageMemory = VkResult (*)(VkDevice, VkImage, VkDeviceMemory, VkDeviceSize);
using PFN_vkGetBufferMemoryRequirements2KHR = void (*)(VkDevice, const VkBufferMemoryRequirementsInfo2*,
                                                       VkMemoryRequirements2*);
using PFN_vkGetImageMemoryRequirements2KHR = void (*)(VkDevice, const VkImageMemoryRequirementsInfo2*,
                                                      VkMemoryRequirements2*);
using PFN_vkCmdCopyBuffer = void (*)(VkCommandBuffer, VkBuffer, VkBuffer, uint32_t, const VkBufferCopy*);
using PFN_vkCreateSwapchainKHR = VkResult (*)(VkDevice, const VkSwapchainCreateInfoKHR*, const VkAllocationCallbacks*,
                                              VkSwapchainKHR*);
using PFN_vkGetSwapchainImagesKHR = VkResult (*)(VkDevice, VkSwapchainKHR, uint32_t*, VkImage*);
using PFN_vkAcquireNextImageKHR = VkResult (*)(VkDevice, VkSwapchainKHR, uint64_t, VkSemaphore, VkFence, uint32_t*);
using PFN_vkQueuePresentKHR = VkResult (*)(VkQueue, const VkPresentInfoKHR*);
using PFN_vkDestroySwapchainKHR = void (*)(VkDevice, VkSwapchainKHR, const VkAllocationCallbacks*);

// The program-wide table of Vulkan entry points, null until loaded. It outlives the renderers: a new renderer's
// start-up loads it again. Filled on the render thread before any other thread records.
struct qzvk_functions
{
    // Has to be found first: the standard makes it the lookup for the other global functions and,
    // given an instance, for the instance-level ones. With a null instance it yields only the
    // calls that work without one.
    PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr = nullptr;
    PFN_vkEnumerateInstanceExtensionProperties vkEnumerateInstanceExtensionProperties = nullptr;
    PFN_vkEnumerateInstanceLayerProperties vkEnumerateInstanceLayerProperties = nullptr;
    PFN_vkCreateInstance vkCreateInstance = nullptr;

    // From here on the calls work on an instance or a physical device, so their addresses are
    // looked up with a live VkInstance. An address looked up with one instance is not valid for
    // another, which is why a new instance needs a new load.
    PFN_vkEnumeratePhysicalDevices vkEnumeratePhysicalDevices = nullptr;
    PFN_vkEnumerateDeviceExtensionProperties vkEnumerateDeviceExtensionProperties = nullptr;
    PFN_vkGetPhysicalDeviceFeatures vkGetPhysicalDeviceFeatures = nullptr;
    // Not part of the first Vulkan version, so a driver may lack it; test the pointer before the
    // call and fall back to vkGetPhysicalDeviceFeatures. The caller must set sType and may chain
    // extension structures through pNext.
    PFN_vkGetPhysicalDeviceFeatures2 vkGetPhysicalDeviceFeatures2 = nullptr;
    PFN_vkGetPhysicalDeviceProperties vkGetPhysicalDeviceProperties = nullptr;
    PFN_vkGetPhysicalDeviceProperties2 vkGetPhysicalDeviceProperties2 = nullptr;
    PFN_vkGetPhysicalDeviceQueueFamilyProperties vkGetPhysicalDeviceQueueFamilyProperties = nullptr;
    PFN_vkGetPhysicalDeviceMemoryProperties vkGetPhysicalDeviceMemoryProperties = nullptr;
    // Untyped: this holds the address alone. To call it, add an alias with the exact signature
    // above and give the member that type; a call through PFN_vkVoidFunction, which takes no
    // arguments, would be undefined behaviour. The same goes for each PFN_vkVoidFunction member
    // below.
    PFN_vkVoidFunction vkGetPhysicalDeviceMemoryProperties2 = nullptr;
    // Takes a physical device, so qzrenderer_vulkan::ChooseDepthFormat can test depth formats with
    // it before a logical device exists.
    PFN_vkGetPhysicalDeviceFormatProperties vkGetPhysicalDeviceFormatProperties = nullptr;
    PFN_vkCreateDevice vkCreateDevice = nullptr;
    // An instance-level function itself, yet the key to the next stage: addresses it returns
    // belong to the VkDevice passed in and skip the loader's dispatch. They must not be used with
    // another device.
    PFN_vkGetDeviceProcAddr vkGetDeviceProcAddr = nullptr;
    PFN_vkDestroyInstance vkDestroyInstance = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceSupportKHR vkGetPhysicalDeviceSurfaceSupportKHR = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR vkGetPhysicalDeviceSurfaceCapabilitiesKHR = nullptr;
    PFN_vkVoidFunction vkGetPhysicalDeviceSurfaceCapabilities2KHR = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceFormatsKHR vkGetPhysicalDeviceSurfaceFormatsKHR = nullptr;
    PFN_vkGetPhysicalDeviceSurfacePresentModesKHR vkGetPhysicalDeviceSurfacePresentModesKHR = nullptr;
    PFN_vkDestroySurfaceKHR vkDestroySurfaceKHR = nullptr;

    PFN_vkGetDeviceQueue vkGetDeviceQueue = nullptr;
    PFN_vkDeviceWaitIdle vkDeviceWaitIdle = nullptr;
    PFN_vkDestroyDevice vkDestroyDevice = nullptr;
    // A buffer starts without memory. Both CreateBuffer methods follow this call with the
    // requirements query, an allocation and a bind, and destroy the buffer again when memory
    // cannot be had or bound.
    PFN_vkCreateBuffer vkCreateBuffer = nullptr;
    // Also passed as the fallback to ResourceRequirements, whose last parameter spells out this
    // exact signature; a changed type here stops that template from compiling.
    PFN_vkGetBufferMemoryRequirements vkGetBufferMemoryRequirements = nullptr;
    // Each successful call must be matched by one vkFreeMemory. Drivers limit how many allocations
    // may exist at once, so many small resources should get their memory through the renderer's
    // allocator rather than call this directly.
    PFN_vkAllocateMemory vkAllocateMemory = nullptr;
    // The last argument is the offset in the memory: 0 when the renderer gave the buffer an
    // allocation of its own, the chunk's aligned_offset when the allocator placed it. A buffer can
    // be bound once only, so a failed bind ends in destroying the buffer.
    PFN_vkBindBufferMemory vkBindBufferMemory = nullptr;
    PFN_vkVoidFunction vkCmdPipelineBarrier = nullptr;
    PFN_vkCreateImage vkCreateImage = nullptr;
    PFN_vkGetImageMemoryRequirements vkGetImageMemoryRequirements = nullptr;
    PFN_vkBindImageMemory vkBindImageMemory = nullptr;
    PFN_vkCreateImageView vkCreateImageView = nullptr;
    // Memory must not be mapped a second time while it is mapped. Chunks that share one
    // VkDeviceMemory therefore cannot each call this; they carry their address in the chunk's
    // mapped field instead.
    PFN_vkMapMemory vkMapMemory = nullptr;
    // Matters for host-visible memory without VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, where writes
    // through the mapped pointer reach the device only after a flush and device writes need the
    // invalidate below before they are read.
    PFN_vkVoidFunction vkFlushMappedMemoryRanges = nullptr;
    PFN_vkVoidFunction vkInvalidateMappedMemoryRanges = nullptr;
    PFN_vkUnmapMemory vkUnmapMemory = nullptr;
    PFN_vkCmdCopyBuffer vkCmdCopyBuffer = nullptr;
    PFN_vkVoidFunction vkCmdCopyBufferToImage = nullptr;
    PFN_vkVoidFunction vkCmdCopyImageToBuffer = nullptr;
    PFN_vkBeginCommandBuffer vkBeginCommandBuffer = nullptr;
    PFN_vkEndCommandBuffer vkEndCommandBuffer = nullptr;
    // Vulkan does not lock the queue: two threads must not submit to or present on the same
    // VkQueue at once. The fence may be null; when given, it must be unsignalled.
    PFN_vkQueueSubmit vkQueueSubmit = nullptr;
    // A view has to go before its image. qzrenderer_vulkan_image::Release destroys the image and
    // its memory only, so whoever made views on it has to destroy them first.
    PFN_vkDestroyImageView vkDestroyImageView = nullptr;
    PFN_vkDestroyImage vkDestroyImage = nullptr;
    PFN_vkVoidFunction vkGetImageSubresourceLayout = nullptr;
    PFN_vkDestroyBuffer vkDestroyBuffer = nullptr;
    // Called after the buffer or image bound to the memory is destroyed. It also ends a mapping
    // that is still open, which qzrenderer_vulkan_buffer::Release relies on.
    PFN_vkFreeMemory vkFreeMemory = nullptr;
    PFN_vkCreateCommandPool vkCreateCommandPool = nullptr;
    PFN_vkAllocateCommandBuffers vkAllocateCommandBuffers = nullptr;
    PFN_vkCreateSemaphore vkCreateSemaphore = nullptr;
    PFN_vkCreateFence vkCreateFence = nullptr;
    PFN_vkVoidFunction vkGetFenceStatus = nullptr;
    PFN_vkWaitForFences vkWaitForFences = nullptr;
    PFN_vkResetFences vkResetFences = nullptr;
    PFN_vkDestroyFence vkDestroyFence = nullptr;
    PFN_vkDestroySemaphore vkDestroySemaphore = nullptr;
    PFN_vkResetCommandBuffer vkResetCommandBuffer = nullptr;
    PFN_vkFreeCommandBuffers vkFreeCommandBuffers = nullptr;
    PFN_vkVoidFunction vkResetCommandPool = nullptr;
    PFN_vkDestroyCommandPool vkDestroyCommandPool = nullptr;
    PFN_vkVoidFunction vkCreateBufferView = nullptr;
    PFN_vkVoidFunction vkDestroyBufferView = nullptr;
    PFN_vkQueueWaitIdle vkQueueWaitIdle = nullptr;
    PFN_vkVoidFunction vkCreateSampler = nullptr;
    PFN_vkVoidFunction vkCreateDescriptorSetLayout = nullptr;
    PFN_vkVoidFunction vkCreateDescriptorPool = nullptr;
    PFN_vkVoidFunction vkAllocateDescriptorSets = nullptr;
    PFN_vkVoidFunction vkUpdateDescriptorSets = nullptr;
    PFN_vkVoidFunction vkCmdBindDescriptorSets = nullptr;
    PFN_vkVoidFunction vkFreeDescriptorSets = nullptr;
    PFN_vkVoidFunction vkResetDescriptorPool = nullptr;
    // Typed, unlike vkCreateDescriptorPool above, so it can be called as it stands. Destroying the
    // pool also frees the sets allocated from it.
    PFN_vkDestroyDescriptorPool vkDestroyDescriptorPool = nullptr;
    PFN_vkVoidFunction vkDestroyDescriptorSetLayout = nullptr;
    PFN_vkVoidFunction vkDestroySampler = nullptr;
    PFN_vkCreateRenderPass vkCreateRenderPass = nullptr;
    PFN_vkCreateFramebuffer vkCreateFramebuffer = nullptr;
    PFN_vkDestroyFramebuffer vkDestroyFramebuffer = nullptr;
    PFN_vkDestroyRenderPass vkDestroyRenderPass = nullptr;
    PFN_vkCmdBeginRenderPass vkCmdBeginRenderPass = nullptr;
    PFN_vkVoidFunction vkCmdNextSubpass = nullptr;
    PFN_vkCmdEndRenderPass vkCmdEndRenderPass = nullptr;
    PFN_vkVoidFunction vkCreatePipelineCache = nullptr;
    PFN_vkVoidFunction vkGetPipelineCacheData = nullptr;
    PFN_vkVoidFunction vkMergePipelineCaches = nullptr;
    PFN_vkDestroyPipelineCache vkDestroyPipelineCache = nullptr;
    PFN_vkVoidFunction vkCreateGraphicsPipelines = nullptr;
    PFN_vkVoidFunction vkCreateComputePipelines = nullptr;
    PFN_vkVoidFunction vkDestroyPipeline = nullptr;
    PFN_vkVoidFunction vkCreateShaderModule = nullptr;
    PFN_vkVoidFunction vkDestroyShaderModule = nullptr;
    PFN_vkVoidFunction vkCreatePipelineLayout = nullptr;
    PFN_vkVoidFunction vkDestroyPipelineLayout = nullptr;
    PFN_vkVoidFunction vkCreateEvent = nullptr;
    PFN_vkVoidFunction vkDestroyEvent = nullptr;
    PFN_vkVoidFunction vkCmdSetEvent = nullptr;
    PFN_vkVoidFunction vkCmdBindPipeline = nullptr;
    PFN_vkVoidFunction vkCmdSetViewport = nullptr;
    PFN_vkVoidFunction vkCmdSetScissor = nullptr;
    PFN_vkVoidFunction vkCmdBindVertexBuffers = nullptr;
    PFN_vkVoidFunction vkCmdDraw = nullptr;
    PFN_vkVoidFunction vkCmdDrawIndexed = nullptr;
    PFN_vkVoidFunction vkCmdDrawIndexedIndirect = nullptr;
    PFN_vkVoidFunction vkCmdDispatch = nullptr;
    PFN_vkVoidFunction vkCmdCopyImage = nullptr;
    PFN_vkVoidFunction vkCmdBlitImage = nullptr;
    PFN_vkVoidFunction vkCmdPushConstants = nullptr;
    PFN_vkVoidFunction vkCmdFillBuffer = nullptr;
    PFN_vkVoidFunction vkCmdClearColorImage = nullptr;
    PFN_vkVoidFunction vkCmdClearDepthStencilImage = nullptr;
    PFN_vkVoidFunction vkCmdBindIndexBuffer = nullptr;
    PFN_vkVoidFunction vkCmdSetLineWidth = nullptr;
    PFN_vkVoidFunction vkCmdSetDepthBias = nullptr;
    PFN_vkVoidFunction vkCmdSetBlendConstants = nullptr;
    PFN_vkVoidFunction vkCmdExecuteCommands = nullptr;
    PFN_vkVoidFunction vkCmdClearAttachments = nullptr;
    PFN_vkVoidFunction vkCreateQueryPool = nullptr;
    PFN_vkDestroyQueryPool vkDestroyQueryPool = nullptr;
    PFN_vkVoidFunction vkCmdResetQueryPool = nullptr;
    PFN_vkVoidFunction vkCmdBeginQuery = nullptr;
    PFN_vkVoidFunction vkCmdEndQuery = nullptr;
    PFN_vkVoidFunction vkGetQueryPoolResults = nullptr;

    // The calls of this group come from the swapchain device extension and can be used only if it
    // was enabled when the device was created. A rebuild may name the old swapchain in the create
    // info, but the old one still has to be destroyed afterwards.
    PFN_vkCreateSwapchainKHR vkCreateSwapchainKHR = nullptr;
    // The images belong to the swapchain. They must not be put in a qzrenderer_vulkan_image, whose
    // Release would destroy them and free memory they do not own.
    PFN_vkGetSwapchainImagesKHR vkGetSwapchainImagesKHR = nullptr;
    PFN_vkAcquireNextImageKHR vkAcquireNextImageKHR = nullptr;
    PFN_vkQueuePresentKHR vkQueuePresentKHR = nullptr;
    PFN_vkDestroySwapchainKHR vkDestroySwapchainKHR = nullptr;

    // May be null: ResourceRequirements uses it only when the renderer's buffer_requirements2 flag
    // is set and the pointer is not null, and otherwise asks vkGetBufferMemoryRequirements, which
    // cannot report a wish for dedicated memory.
    PFN_vkGetBufferMemoryRequirements2KHR vkGetBufferMemoryRequirements2KHR = nullptr;
    // Guarded by its own flag, image_requirements2, so buffers and images can take different query
    // paths on the same device.
    PFN_vkGetImageMemoryRequirements2KHR vkGetImageMemoryRequirements2KHR = nullptr;
};

// clang-format on

extern qzvk_functions qzvk;

// The loader library: RCSIM_VULKAN_LOADER when set (tests, other loaders), else "libvulkan.so.1". Opened once and
// kept for the rest of the process; the global entry points come from its exports.
bool qzrenderer_vulkan_LoadGlobalFunctions();
// Takes the instance that vkCreateInstance returned, so the global stage must have succeeded
// first. Physical devices are listed and the device is created only after it, because those
// functions need an address looked up with the instance.
bool qzrenderer_vulkan_LoadInstanceFunctions(VkInstance instance);
// Sets the renderer's two memory-requirement flags. False on the first missing required function.
bool qzrenderer_vulkan_LoadDeviceFunctions(qzrenderer_vulkan& renderer, VkDevice device);
// The loader path the global load opens.
const char* qzrenderer_vulkan_GetLoaderPath();
