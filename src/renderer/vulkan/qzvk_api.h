/*
 * Gives the compiler the handles, enums, flag bits and structs that are exchanged with the Vulkan
 * driver. The driver reads and writes these structs by byte offset, so member order, width and
 * array length are binding, and a changed member shifts all that follow it. Most of the larger
 * structs open with sType and pNext: the first tells the driver which struct it has, the second
 * links further ones. Create infos are filled by the caller, while properties, limits and
 * capabilities are filled by the driver. Apart from the version helpers there is no logic here.
 */
#pragma once
#include <cstddef>
#include <cstdint>

// The part of the Vulkan API this back end calls, declared here because the program loads Vulkan at run time and
// builds without its development headers. Layouts follow the Vulkan registry for 64-bit Linux; only the members,
// values and entry points the back end uses are listed.

// clang-format off
#define QZVK_HANDLE(name) struct name##_T; using name = name##_T*

// Each handle points to its own struct that is never defined, so the compiler refuses a VkImage
// where a VkBuffer belongs. One pointer form fits them all because handles are 8 bytes wide on a
// 64-bit target.
QZVK_HANDLE(VkInstance);
QZVK_HANDLE(VkPhysicalDevice);
QZVK_HANDLE(VkDevice);
QZVK_HANDLE(VkQueue);
QZVK_HANDLE(VkCommandBuffer);
QZVK_HANDLE(VkSurfaceKHR);
QZVK_HANDLE(VkSwapchainKHR);
QZVK_HANDLE(VkSemaphore);
QZVK_HANDLE(VkFence);
QZVK_HANDLE(VkImage);
QZVK_HANDLE(VkImageView);
QZVK_HANDLE(VkRenderPass);
QZVK_HANDLE(VkFramebuffer);
QZVK_HANDLE(VkCommandPool);
QZVK_HANDLE(VkBuffer);
QZVK_HANDLE(VkDeviceMemory);
QZVK_HANDLE(VkPipelineCache);
QZVK_HANDLE(VkQueryPool);
QZVK_HANDLE(VkDescriptorPool);
QZVK_HANDLE(VkShaderModule);

#undef QZVK_HANDLE

using VkBool32 = uint32_t;
using VkFlags = uint32_t;
using VkDeviceSize = uint64_t;
using VkSampleCountFlags = VkFlags;

// Negative values are failures; zero and positive ones are successes, some with a condition
// attached. Testing for anything but VK_SUCCESS therefore also catches VK_SUBOPTIMAL_KHR, after
// which the swapchain can still be used. The fixed int32_t base lets the enum hold codes that are
// not listed.
enum VkResult : int32_t
{
    VK_SUCCESS = 0,
    VK_NOT_READY = 1,
    VK_TIMEOUT = 2,
    VK_EVENT_SET = 3,
    VK_EVENT_RESET = 4,
    VK_INCOMPLETE = 5,
    VK_ERROR_OUT_OF_HOST_MEMORY = -1,
    VK_ERROR_OUT_OF_DEVICE_MEMORY = -2,
    VK_ERROR_INITIALIZATION_FAILED = -3,
    VK_ERROR_DEVICE_LOST = -4,
    VK_ERROR_MEMORY_MAP_FAILED = -5,
    VK_ERROR_LAYER_NOT_PRESENT = -6,
    VK_ERROR_EXTENSION_NOT_PRESENT = -7,
    VK_ERROR_FEATURE_NOT_PRESENT = -8,
    VK_ERROR_INCOMPATIBLE_DRIVER = -9,
    VK_ERROR_TOO_MANY_OBJECTS = -10,
    VK_ERROR_FORMAT_NOT_SUPPORTED = -11,
    VK_ERROR_FRAGMENTED_POOL = -12,
    // Extension codes are 1000000000 plus 1000 times the extension number less one, plus an
    // offset, and are negated for errors. VK_ERROR_OUT_OF_DATE_KHR is extension 2 with offset 4:
    // 1000000000 + 1000 + 4, with a minus sign.
    VK_ERROR_SURFACE_LOST_KHR = -1000000000,
    VK_ERROR_NATIVE_WINDOW_IN_USE_KHR = -1000000001,
    VK_SUBOPTIMAL_KHR = 1000001003,
    VK_ERROR_OUT_OF_DATE_KHR = -1000001004,
    VK_ERROR_INCOMPATIBLE_DISPLAY_KHR = -1000003001,
    VK_ERROR_VALIDATION_FAILED_EXT = -1000011001,
    VK_ERROR_INVALID_SHADER_NV = -1000012000,
};

// The value has to match the struct it is stored in, because the driver picks the layout to read
// by it. The entries are not strictly sorted, so give a new one its explicit registry value rather
// than counting on its neighbour.
enum VkStructureType : int32_t
{
    VK_STRUCTURE_TYPE_APPLICATION_INFO = 0,
    VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO = 1,
    VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO = 2,
    VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO = 3,
    VK_STRUCTURE_TYPE_SUBMIT_INFO = 4,
    VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO = 5,
    VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE = 6,
    VK_STRUCTURE_TYPE_FENCE_CREATE_INFO = 8,
    VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO = 9,
    VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO = 12,
    VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO = 11,
    VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO = 14,
    VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO = 16,
    VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO = 17,
    VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO = 18,
    VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO = 15,
    VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO = 33,
    VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO = 37,
    VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO = 38,
    VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO = 39,
    VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO = 40,
    VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO = 42,
    VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO = 43,
    VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER = 45,
    VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_PROPERTIES = 50,
    VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_PROPERTIES = 52,
    VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_PROPERTIES = 54,
    VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR = 1000001000,
    VK_STRUCTURE_TYPE_PRESENT_INFO_KHR = 1000001001,
    // These began as extensions and kept their extension numbers when they became core, hence the
    // large values.
    VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2 = 1000059000,
    VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2 = 1000059001,
    VK_STRUCTURE_TYPE_MEMORY_DEDICATED_REQUIREMENTS = 1000127000,
    VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO = 1000127001,
    VK_STRUCTURE_TYPE_BUFFER_MEMORY_REQUIREMENTS_INFO_2 = 1000146000,
    VK_STRUCTURE_TYPE_IMAGE_MEMORY_REQUIREMENTS_INFO_2 = 1000146001,
    VK_STRUCTURE_TYPE_MEMORY_REQUIREMENTS_2 = 1000146003,
};

// Names without a PACK suffix list the channels in memory byte order. A PACK32 name lists them
// from the highest bit of a 32-bit word down, so in A2B10G10R10 red sits in the lowest ten bits.
enum VkFormat : int32_t
{
    VK_FORMAT_UNDEFINED = 0,
    VK_FORMAT_R8G8B8A8_UNORM = 37,
    VK_FORMAT_B8G8R8A8_UNORM = 44,
    VK_FORMAT_A2B10G10R10_SNORM_PACK32 = 65,
    VK_FORMAT_D16_UNORM = 124,
    VK_FORMAT_D32_SFLOAT = 126,
    VK_FORMAT_D16_UNORM_S8_UINT = 128,
    VK_FORMAT_D24_UNORM_S8_UINT = 129,
    VK_FORMAT_D32_SFLOAT_S8_UINT = 130,
};

enum VkColorSpaceKHR : int32_t
{
    VK_COLOR_SPACE_SRGB_NONLINEAR_KHR = 0,
};

// FIFO is the one mode that a surface which can present has to support, which makes it the
// fallback when a preferred mode is not offered.
enum VkPresentModeKHR : int32_t
{
    VK_PRESENT_MODE_IMMEDIATE_KHR = 0,
    VK_PRESENT_MODE_MAILBOX_KHR = 1,
    VK_PRESENT_MODE_FIFO_KHR = 2,
    VK_PRESENT_MODE_FIFO_RELAXED_KHR = 3,
};

// gl_CommandBufferCreate compares the reported type with the integrated value to decide whether to
// preallocate staging buffers.
enum VkPhysicalDeviceType : int32_t
{
    VK_PHYSICAL_DEVICE_TYPE_OTHER = 0,
    VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU = 1,
    VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU = 2,
    VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU = 3,
    VK_PHYSICAL_DEVICE_TYPE_CPU = 4,
};

enum VkSharingMode : int32_t
{
    VK_SHARING_MODE_EXCLUSIVE = 0,
    VK_SHARING_MODE_CONCURRENT = 1,
};

// UNDEFINED as the old layout of a barrier allows the driver to drop the image's contents, so it
// suits only images that are about to be filled afresh.
enum VkImageLayout : int32_t
{
    VK_IMAGE_LAYOUT_UNDEFINED = 0,
    VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL = 2,
    VK_IMAGE_LAYOUT_PRESENT_SRC_KHR = 1000001002,
};

// DONT_CARE leaves the attachment's old contents undefined, so the pass then has to write every
// pixel that is read later.
enum VkAttachmentLoadOp : int32_t
{
    VK_ATTACHMENT_LOAD_OP_LOAD = 0,
    VK_ATTACHMENT_LOAD_OP_CLEAR = 1,
    VK_ATTACHMENT_LOAD_OP_DONT_CARE = 2,
};

enum VkAttachmentStoreOp : int32_t
{
    VK_ATTACHMENT_STORE_OP_STORE = 0,
    VK_ATTACHMENT_STORE_OP_DONT_CARE = 1,
};

enum VkPipelineBindPoint : int32_t
{
    VK_PIPELINE_BIND_POINT_GRAPHICS = 0,
};

enum VkImageViewType : int32_t
{
    VK_IMAGE_VIEW_TYPE_2D = 1,
};

enum VkComponentSwizzle : int32_t
{
    VK_COMPONENT_SWIZZLE_IDENTITY = 0,
};

enum VkCommandBufferLevel : int32_t
{
    VK_COMMAND_BUFFER_LEVEL_PRIMARY = 0,
};

enum VkSubpassContents : int32_t
{
    VK_SUBPASS_CONTENTS_INLINE = 0,
};

// Flag bits.
constexpr VkFlags VK_QUEUE_GRAPHICS_BIT = 0x1;
// A queue family with graphics support can also do transfers, even when it does not report this
// bit.
constexpr VkFlags VK_QUEUE_TRANSFER_BIT = 0x4;
constexpr VkFlags VK_MEMORY_HEAP_DEVICE_LOCAL_BIT = 0x1;
// A surface reports the transforms it supports as a mask of these bits, but a swapchain is created
// with exactly one of them.
constexpr VkFlags VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR = 0x1;
constexpr VkFlags VK_SURFACE_TRANSFORM_ROTATE_90_BIT_KHR = 0x2;
constexpr VkFlags VK_SURFACE_TRANSFORM_ROTATE_180_BIT_KHR = 0x4;
constexpr VkFlags VK_SURFACE_TRANSFORM_ROTATE_270_BIT_KHR = 0x8;
constexpr VkFlags VK_SURFACE_TRANSFORM_INHERIT_BIT_KHR = 0x100;
constexpr VkFlags VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR = 0x1;
constexpr VkFlags VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR = 0x2;
constexpr VkFlags VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR = 0x4;
constexpr VkFlags VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR = 0x8;
constexpr VkFlags VK_IMAGE_USAGE_TRANSFER_SRC_BIT = 0x1;
constexpr VkFlags VK_IMAGE_USAGE_TRANSFER_DST_BIT = 0x2;
constexpr VkFlags VK_IMAGE_USAGE_SAMPLED_BIT = 0x4;
constexpr VkFlags VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT = 0x10;
constexpr VkFlags VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT = 0x20;
// This bit is looked up in VkFormatProperties::bufferFeatures; the image features below belong to
// the linear or optimal tiling masks.
constexpr VkFlags VK_FORMAT_FEATURE_VERTEX_BUFFER_BIT = 0x40;
constexpr VkFlags VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT = 0x200;
constexpr VkFlags VK_FORMAT_FEATURE_BLIT_SRC_BIT = 0x400;
constexpr VkFlags VK_FORMAT_FEATURE_TRANSFER_SRC_BIT = 0x4000;
constexpr VkFlags VK_SAMPLE_COUNT_1_BIT = 0x1;
constexpr VkFlags VK_IMAGE_ASPECT_COLOR_BIT = 0x1;
// Lets a command buffer be reset on its own; without it only the whole pool can be reset.
constexpr VkFlags VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT = 0x2;
constexpr VkFlags VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT = 0x1;
// A fence created signaled lets the first wait on it return at once, before anything has been
// submitted.
constexpr VkFlags VK_FENCE_CREATE_SIGNALED_BIT = 0x1;
constexpr VkFlags VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT = 0x400;
constexpr VkFlags VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT = 0x100;
constexpr VkFlags VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT = 0x1;
// Host-visible memory can be mapped. Host-coherent memory needs no explicit flush after a write,
// and the uniform ring asks for both.
constexpr VkFlags VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT = 0x2;
constexpr VkFlags VK_MEMORY_PROPERTY_HOST_COHERENT_BIT = 0x4;
constexpr VkFlags VK_MEMORY_PROPERTY_HOST_CACHED_BIT = 0x8;
constexpr VkFlags VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT = 0x10;
constexpr VkFlags VK_BUFFER_USAGE_TRANSFER_SRC_BIT = 0x1;
constexpr VkFlags VK_BUFFER_USAGE_TRANSFER_DST_BIT = 0x2;
constexpr VkFlags VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT = 0x10;
constexpr VkFlags VK_BUFFER_USAGE_STORAGE_BUFFER_BIT = 0x20;
constexpr VkFlags VK_BUFFER_USAGE_INDEX_BUFFER_BIT = 0x40;
constexpr VkFlags VK_BUFFER_USAGE_VERTEX_BUFFER_BIT = 0x80;
constexpr VkFlags VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT = 0x100;
// Stands for the commands before or after the render pass when used as a subpass index in
// VkSubpassDependency.
constexpr uint32_t VK_SUBPASS_EXTERNAL = ~0u;
// Put in both family fields of a barrier, it means that no queue ownership changes hands.
constexpr uint32_t VK_QUEUE_FAMILY_IGNORED = ~0u;
constexpr uint64_t VK_WHOLE_SIZE = ~0ull;
// These limits size arrays inside structs that the driver fills, so they are part of the binary
// layout and cannot be tuned.
constexpr uint32_t VK_MAX_MEMORY_TYPES = 32;
constexpr uint32_t VK_MAX_MEMORY_HEAPS = 16;
constexpr uint32_t VK_MAX_EXTENSION_NAME_SIZE = 256;
constexpr uint32_t VK_MAX_DESCRIPTION_SIZE = 256;
constexpr uint32_t VK_MAX_PHYSICAL_DEVICE_NAME_SIZE = 256;
constexpr uint32_t VK_UUID_SIZE = 16;

// Packs 3 bits of variant, 7 of major, 10 of minor and 12 of patch. Version 1.3.0 becomes 0x400000
// | 0x3000 = 0x403000. The fields are not range-checked, so a minor above 1023 would spill into
// major. Packed versions of one variant compare correctly as plain integers.
constexpr uint32_t VK_MAKE_API_VERSION(uint32_t variant, uint32_t major, uint32_t minor, uint32_t patch)
{
    return (variant << 29) | (major << 22) | (minor << 12) | patch;
}

// The mask removes the variant bits above major.
constexpr uint32_t VK_API_VERSION_MAJOR(uint32_t version) { return (version >> 22) & 0x7f; }
// For 0x403000 the shift gives 0x403, and the mask drops the major bit to leave 3.
constexpr uint32_t VK_API_VERSION_MINOR(uint32_t version) { return (version >> 12) & 0x3ff; }
constexpr uint32_t VK_API_VERSION_1_0 = VK_MAKE_API_VERSION(0, 1, 0, 0);
constexpr uint32_t VK_API_VERSION_1_2 = VK_MAKE_API_VERSION(0, 1, 2, 0);
constexpr uint32_t VK_API_VERSION_1_3 = VK_MAKE_API_VERSION(0, 1, 3, 0);

struct VkExtent2D { uint32_t width; uint32_t height; };
struct VkExtent3D { uint32_t width; uint32_t height; uint32_t depth; };
struct VkOffset2D { int32_t x; int32_t y; };
struct VkRect2D { VkOffset2D offset; VkExtent2D extent; };

// The versions are packed integers. apiVersion is the highest Vulkan version the program means to
// use, not the one it found.
struct VkApplicationInfo
{
    VkStructureType sType; const void* pNext; const char* pApplicationName; uint32_t applicationVersion;
    const char* pEngineName; uint32_t engineVersion; uint32_t apiVersion;
};

struct VkInstanceCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; const VkApplicationInfo* pApplicationInfo;
    uint32_t enabledLayerCount; const char* const* ppEnabledLayerNames; uint32_t enabledExtensionCount;
    const char* const* ppEnabledExtensionNames;
};

// The driver writes an array of these, so the size of 260 bytes is also the stride between
// entries.
struct VkExtensionProperties { char extensionName[VK_MAX_EXTENSION_NAME_SIZE]; uint32_t specVersion; };

struct VkLayerProperties
{
    char layerName[VK_MAX_EXTENSION_NAME_SIZE]; uint32_t specVersion; uint32_t implementationVersion;
    char description[VK_MAX_DESCRIPTION_SIZE];
};

// The driver fills this whole struct, so all the members have to be present in registry order even
// where nothing reads them. Leaving one out would shift the ones behind it, among them
// minUniformBufferOffsetAlignment, which the uniform ring reads.
struct VkPhysicalDeviceLimits
{
    uint32_t maxImageDimension1D, maxImageDimension2D, maxImageDimension3D, maxImageDimensionCube,
        maxImageArrayLayers, maxTexelBufferElements, maxUniformBufferRange, maxStorageBufferRange,
        maxPushConstantsSize, maxMemoryAllocationCount, maxSamplerAllocationCount;
    // The eleven 32-bit members above end at byte 44, so the compiler pads to 48 for these 64-bit
    // ones.
    VkDeviceSize bufferImageGranularity, sparseAddressSpaceSize;
    uint32_t maxBoundDescriptorSets, maxPerStageDescriptorSamplers, maxPerStageDescriptorUniformBuffers,
        maxPerStageDescriptorStorageBuffers, maxPerStageDescriptorSampledImages, maxPerStageDescriptorStorageImages,
        maxPerStageDescriptorInputAttachments, maxPerStageResources, maxDescriptorSetSamplers,
        maxDescriptorSetUniformBuffers, maxDescriptorSetUniformBuffersDynamic, maxDescriptorSetStorageBuffers,
        maxDescriptorSetStorageBuffersDynamic, maxDescriptorSetSampledImages, maxDescriptorSetStorageImages,
        maxDescriptorSetInputAttachments, maxVertexInputAttributes, maxVertexInputBindings,
        maxVertexInputAttributeOffset, maxVertexInputBindingStride, maxVertexOutputComponents,
        maxTessellationGenerationLevel, maxTessellationPatchSize, maxTessellationControlPerVertexInputComponents,
        maxTessellationControlPerVertexOutputComponents, maxTessellationControlPerPatchOutputComponents,
        maxTessellationControlTotalOutputComponents, maxTessellationEvaluationInputComponents,
        maxTessellationEvaluationOutputComponents, maxGeometryShaderInvocations, maxGeometryInputComponents,
        maxGeometryOutputComponents, maxGeometryOutputVertices, maxGeometryTotalOutputComponents,
        maxFragmentInputComponents, maxFragmentOutputAttachments, maxFragmentDualSrcAttachments,
        maxFragmentCombinedOutputResources, maxComputeSharedMemorySize, maxComputeWorkGroupCount[3],
        maxComputeWorkGroupInvocations, maxComputeWorkGroupSize[3], subPixelPrecisionBits, subTexelPrecisionBits,
        mipmapPrecisionBits, maxDrawIndexedIndexValue, maxDrawIndirectCount;
    float maxSamplerLodBias, maxSamplerAnisotropy;
    uint32_t maxViewports, maxViewportDimensions[2];
    float viewportBoundsRange[2];
    uint32_t viewportSubPixelBits;
    // The size_t makes this member 8 bytes on a 64-bit target, which the layout depends on.
    size_t minMemoryMapAlignment;
    // Vulkan reports these alignments as powers of two, which is what allows the uniform ring to
    // round with a mask.
    VkDeviceSize minTexelBufferOffsetAlignment, minUniformBufferOffsetAlignment, minStorageBufferOffsetAlignment;
    int32_t minTexelOffset; uint32_t maxTexelOffset; int32_t minTexelGatherOffset; uint32_t maxTexelGatherOffset;
    float minInterpolationOffset, maxInterpolationOffset;
    uint32_t subPixelInterpolationOffsetBits, maxFramebufferWidth, maxFramebufferHeight, maxFramebufferLayers;
    VkSampleCountFlags framebufferColorSampleCounts, framebufferDepthSampleCounts, framebufferStencilSampleCounts,
        framebufferNoAttachmentsSampleCounts;
    uint32_t maxColorAttachments;
    VkSampleCountFlags sampledImageColorSampleCounts, sampledImageIntegerSampleCounts, sampledImageDepthSampleCounts,
        sampledImageStencilSampleCounts, storageImageSampleCounts;
    uint32_t maxSampleMaskWords;
    VkBool32 timestampComputeAndGraphics;
    // Nanoseconds per timestamp tick; multiply a difference of two timestamps by it to get a time.
    float timestampPeriod;
    uint32_t maxClipDistances, maxCullDistances, maxCombinedClipAndCullDistances, discreteQueuePriorities;
    float pointSizeRange[2], lineWidthRange[2], pointSizeGranularity, lineWidthGranularity;
    VkBool32 strictLines, standardSampleLocations;
    VkDeviceSize optimalBufferCopyOffsetAlignment, optimalBufferCopyRowPitchAlignment, nonCoherentAtomSize;
};

struct VkPhysicalDeviceSparseProperties
{
    VkBool32 residencyStandard2DBlockShape, residencyStandard2DMultisampleBlockShape, residencyStandard3DBlockShape,
        residencyAlignedMipSize, residencyNonResidentStrict;
};

// The members before limits end at byte 292, and four bytes of padding put limits at 296, since it
// holds 64-bit members. The sparse properties at the end have to stay as well, because the driver
// writes them too.
struct VkPhysicalDeviceProperties
{
    uint32_t apiVersion; uint32_t driverVersion; uint32_t vendorID; uint32_t deviceID;
    VkPhysicalDeviceType deviceType; char deviceName[VK_MAX_PHYSICAL_DEVICE_NAME_SIZE];
    uint8_t pipelineCacheUUID[VK_UUID_SIZE]; VkPhysicalDeviceLimits limits;
    VkPhysicalDeviceSparseProperties sparseProperties;
};

// The 55 core feature switches in registry order; the back end passes them on whole.
struct VkPhysicalDeviceFeatures { VkBool32 flags[55]; };

// Serves for asking which features exist and, chained to VkDeviceCreateInfo, for enabling them. In
// the second use pEnabledFeatures has to be null.
struct VkPhysicalDeviceFeatures2 { VkStructureType sType; void* pNext; VkPhysicalDeviceFeatures features; };

// Heads a chain: the driver follows pNext and fills each struct whose sType it knows. Set sType
// and pNext in all of them before the call, for the driver reads both.
struct VkPhysicalDeviceProperties2 { VkStructureType sType; void* pNext; VkPhysicalDeviceProperties properties; };

// deviceLUID and deviceNodeMask mean something only when deviceLUIDValid is true.
struct VkPhysicalDeviceVulkan11Properties
{
    VkStructureType sType; void* pNext; uint8_t deviceUUID[VK_UUID_SIZE]; uint8_t driverUUID[VK_UUID_SIZE];
    uint8_t deviceLUID[8]; uint32_t deviceNodeMask; VkBool32 deviceLUIDValid; uint32_t subgroupSize;
    VkFlags subgroupSupportedStages; VkFlags subgroupSupportedOperations; VkBool32 subgroupQuadOperationsInAllStages;
    int32_t pointClippingBehavior; uint32_t maxMultiviewViewCount; uint32_t maxMultiviewInstanceIndex;
    VkBool32 protectedNoFault; uint32_t maxPerSetDescriptors; VkDeviceSize maxMemoryAllocationSize;
};

// The leading members only; the tail is room for the rest, which the driver fills and nobody reads.
struct VkPhysicalDeviceVulkan12Properties
{
    VkStructureType sType; void* pNext; int32_t driverID; char driverName[VK_MAX_DESCRIPTION_SIZE];
    char driverInfo[VK_MAX_DESCRIPTION_SIZE]; uint8_t conformanceVersion[4]; uint8_t rest[1024];
};

// The two arrays stand for runs of single 32-bit members. Their 40 words follow the 16-byte head,
// so the first 64-bit member lands at byte 176, and changing either length would move it.
struct VkPhysicalDeviceVulkan13Properties
{
    VkStructureType sType; void* pNext; uint32_t subgroupAndInlineLimits[10]; VkBool32 integerDotProduct[30];
    VkDeviceSize storageTexelBufferOffsetAlignmentBytes; VkBool32 storageTexelBufferOffsetSingleTexelAlignment;
    VkDeviceSize uniformTexelBufferOffsetAlignmentBytes; VkBool32 uniformTexelBufferOffsetSingleTexelAlignment;
    VkDeviceSize maxBufferSize;
};

// heapIndex selects an entry of memoryHeaps. Several types may share one heap, and then they draw
// on the same size.
struct VkMemoryType { VkFlags propertyFlags; uint32_t heapIndex; };
struct VkMemoryHeap { VkDeviceSize size; VkFlags flags; };

// Only the first memoryTypeCount and memoryHeapCount entries hold valid data; loop to the counts,
// not to the array lengths.
struct VkPhysicalDeviceMemoryProperties
{
    uint32_t memoryTypeCount; VkMemoryType memoryTypes[VK_MAX_MEMORY_TYPES];
    uint32_t memoryHeapCount; VkMemoryHeap memoryHeaps[VK_MAX_MEMORY_HEAPS];
};

// A family's position in the returned array is its queueFamilyIndex elsewhere. A
// timestampValidBits of 0 means that its queues cannot write timestamps.
struct VkQueueFamilyProperties
{
    VkFlags queueFlags; uint32_t queueCount; uint32_t timestampValidBits; VkExtent3D minImageTransferGranularity;
};

struct VkFormatProperties { VkFlags linearTilingFeatures; VkFlags optimalTilingFeatures; VkFlags bufferFeatures; };

// pQueuePriorities points to queueCount floats from 0 to 1, which have to stay alive until the
// device has been created.
struct VkDeviceQueueCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; uint32_t queueFamilyIndex; uint32_t queueCount;
    const float* pQueuePriorities;
};

struct VkDeviceCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; uint32_t queueCreateInfoCount;
    const VkDeviceQueueCreateInfo* pQueueCreateInfos; uint32_t enabledLayerCount; const char* const* ppEnabledLayerNames;
    uint32_t enabledExtensionCount; const char* const* ppEnabledExtensionNames;
    const VkPhysicalDeviceFeatures* pEnabledFeatures;
};

// A maxImageCount of 0 means no upper limit, so clamping to it blindly would ask for no images. A
// currentExtent of 0xFFFFFFFF in both directions means that the swapchain's extent decides the
// surface's size.
struct VkSurfaceCapabilitiesKHR
{
    uint32_t minImageCount; uint32_t maxImageCount; VkExtent2D currentExtent; VkExtent2D minImageExtent;
    VkExtent2D maxImageExtent; uint32_t maxImageArrayLayers; VkFlags supportedTransforms; VkFlags currentTransform;
    VkFlags supportedCompositeAlpha; VkFlags supportedUsageFlags;
};

struct VkSurfaceFormatKHR { VkFormat format; VkColorSpaceKHR colorSpace; };

// minImageCount is a lower bound: the driver may make more images, so their number has to be asked
// for afterwards. The queue family list matters only with concurrent sharing. An oldSwapchain is
// retired by the call but still has to be destroyed by its owner.
struct VkSwapchainCreateInfoKHR
{
    VkStructureType sType; const void* pNext; VkFlags flags; VkSurfaceKHR surface; uint32_t minImageCount;
    VkFormat imageFormat; VkColorSpaceKHR imageColorSpace; VkExtent2D imageExtent; uint32_t imageArrayLayers;
    VkFlags imageUsage; VkSharingMode imageSharingMode; uint32_t queueFamilyIndexCount;
    const uint32_t* pQueueFamilyIndices; VkFlags preTransform; VkFlags compositeAlpha; VkPresentModeKHR presentMode;
    VkBool32 clipped; VkSwapchainKHR oldSwapchain;
};

struct VkSemaphoreCreateInfo { VkStructureType sType; const void* pNext; VkFlags flags; };
struct VkFenceCreateInfo { VkStructureType sType; const void* pNext; VkFlags flags; };

// An initialDataSize of 0 starts an empty cache. Data that do not suit the device are ignored by
// the driver and also give an empty cache.
struct VkPipelineCacheCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; size_t initialDataSize; const void* pInitialData;
};
// codeSize counts bytes although pCode points to 32-bit words, so it has to be a multiple of 4:
// ten words are 40.
struct VkShaderModuleCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; size_t codeSize; const uint32_t* pCode;
};
// The first word of every SPIR-V module.
constexpr uint32_t qzvk_kSpirvMagic = 0x07230203;
// Left undefined because it is used through a pointer alone; null means no specialization
// constants.
struct VkSpecializationInfo;
struct VkPipelineShaderStageCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; VkFlags stage; VkShaderModule module;
    const char* pName; const VkSpecializationInfo* pSpecializationInfo;
};

// The header every pipeline cache's data begin with.
constexpr uint32_t VK_PIPELINE_CACHE_HEADER_VERSION_ONE = 1;

constexpr int32_t VK_QUERY_TYPE_OCCLUSION = 0;
// pipelineStatistics is ignored for occlusion queries.
struct VkQueryPoolCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; int32_t queryType; uint32_t queryCount;
    VkFlags pipelineStatistics;
};

constexpr int32_t VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER = 1;
constexpr int32_t VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER = 4;
constexpr int32_t VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER = 6;
constexpr int32_t VK_DESCRIPTOR_TYPE_STORAGE_BUFFER = 7;
// The offset is supplied when the set is bound, so one descriptor set can serve many slices of a
// uniform ring. It has to be a multiple of minUniformBufferOffsetAlignment, as TakeSlice's results
// are.
constexpr int32_t VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC = 8;
// Without this flag sets cannot be freed singly; they go back when the pool is reset or destroyed.
constexpr VkFlags VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT = 0x1;
struct VkDescriptorPoolSize { int32_t type; uint32_t descriptorCount; };
// The descriptor counts in pPoolSizes are totals for the pool, not per set. Running out of either
// maxSets or one descriptor type makes an allocation fail.
struct VkDescriptorPoolCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; uint32_t maxSets; uint32_t poolSizeCount;
    const VkDescriptorPoolSize* pPoolSizes;
};

// IDENTITY is 0, so a zeroed mapping leaves the channels as they are.
struct VkComponentMapping { VkComponentSwizzle r, g, b, a; };

// UploadImage fills this by position, so the order of the members matters to the callers as well
// as to the driver.
struct VkImageSubresourceRange
{
    VkFlags aspectMask; uint32_t baseMipLevel; uint32_t levelCount; uint32_t baseArrayLayer; uint32_t layerCount;
};

struct VkImageViewCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; VkImage image; VkImageViewType viewType;
    VkFormat format; VkComponentMapping components; VkImageSubresourceRange subresourceRange;
};

// The render pass itself moves the attachment from initialLayout to finalLayout. For formats with
// both depth and stencil, loadOp and storeOp act on depth and the stencil pair on stencil.
struct VkAttachmentDescription
{
    VkFlags flags; VkFormat format; VkFlags samples; VkAttachmentLoadOp loadOp; VkAttachmentStoreOp storeOp;
    VkAttachmentLoadOp stencilLoadOp; VkAttachmentStoreOp stencilStoreOp; VkImageLayout initialLayout;
    VkImageLayout finalLayout;
};

// The index points into VkRenderPassCreateInfo::pAttachments, and layout is the one held during
// the subpass.
struct VkAttachmentReference { uint32_t attachment; VkImageLayout layout; };

// pResolveAttachments has no count of its own: it is null or has colorAttachmentCount entries.
struct VkSubpassDescription
{
    VkFlags flags; VkPipelineBindPoint pipelineBindPoint; uint32_t inputAttachmentCount;
    const VkAttachmentReference* pInputAttachments; uint32_t colorAttachmentCount;
    const VkAttachmentReference* pColorAttachments; const VkAttachmentReference* pResolveAttachments;
    const VkAttachmentReference* pDepthStencilAttachment; uint32_t preserveAttachmentCount;
    const uint32_t* pPreserveAttachments;
};

// Work in the source stages finishes, and its listed writes become visible, before the destination
// stages start.
struct VkSubpassDependency
{
    uint32_t srcSubpass; uint32_t dstSubpass; VkFlags srcStageMask; VkFlags dstStageMask; VkFlags srcAccessMask;
    VkFlags dstAccessMask; VkFlags dependencyFlags;
};

struct VkRenderPassCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; uint32_t attachmentCount;
    const VkAttachmentDescription* pAttachments; uint32_t subpassCount; const VkSubpassDescription* pSubpasses;
    uint32_t dependencyCount; const VkSubpassDependency* pDependencies;
};

// The views go in the same order and number as the render pass's attachments, since those are
// matched by index.
struct VkFramebufferCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; VkRenderPass renderPass; uint32_t attachmentCount;
    const VkImageView* pAttachments; uint32_t width; uint32_t height; uint32_t layers;
};

struct VkCommandPoolCreateInfo { VkStructureType sType; const void* pNext; VkFlags flags; uint32_t queueFamilyIndex; };

struct VkCommandBufferAllocateInfo
{
    VkStructureType sType; const void* pNext; VkCommandPool commandPool; VkCommandBufferLevel level;
    uint32_t commandBufferCount;
};

// Primary command buffers ignore pInheritanceInfo, so an untyped pointer is enough for the one
// level declared here.
struct VkCommandBufferBeginInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; const void* pInheritanceInfo;
};

union VkClearColorValue { float float32[4]; int32_t int32[4]; uint32_t uint32[4]; };
struct VkClearDepthStencilValue { float depth; uint32_t stencil; };
// The attachment decides which member is read: color formats take color, depth and stencil formats
// take depthStencil. The union is 16 bytes, the size of the color.
union VkClearValue { VkClearColorValue color; VkClearDepthStencilValue depthStencil; };

// pClearValues is indexed by attachment number. If only attachment 1 is cleared, the count still
// has to be 2 and entry 0 is ignored.
struct VkRenderPassBeginInfo
{
    VkStructureType sType; const void* pNext; VkRenderPass renderPass; VkFramebuffer framebuffer;
    VkRect2D renderArea; uint32_t clearValueCount; const VkClearValue* pClearValues;
};

// pWaitDstStageMask runs parallel to pWaitSemaphores: entry i names the stages that hold until
// semaphore i is signaled, while earlier stages may go ahead.
struct VkSubmitInfo
{
    VkStructureType sType; const void* pNext; uint32_t waitSemaphoreCount; const VkSemaphore* pWaitSemaphores;
    const VkFlags* pWaitDstStageMask; uint32_t commandBufferCount; const VkCommandBuffer* pCommandBuffers;
    uint32_t signalSemaphoreCount; const VkSemaphore* pSignalSemaphores;
};

// pImageIndices has one entry for each swapchain. pResults may be null when the call's own result
// is enough.
struct VkPresentInfoKHR
{
    VkStructureType sType; const void* pNext; uint32_t waitSemaphoreCount; const VkSemaphore* pWaitSemaphores;
    uint32_t swapchainCount; const VkSwapchainKHR* pSwapchains; const uint32_t* pImageIndices; VkResult* pResults;
};

struct VkMemoryAllocateInfo
{
    VkStructureType sType; const void* pNext; VkDeviceSize allocationSize; uint32_t memoryTypeIndex;
};

// Bit i of memoryTypeBits permits memoryTypes[i]: a mask of 0x5 allows types 0 and 2. The memory's
// offset has to be a multiple of alignment.
struct VkMemoryRequirements { VkDeviceSize size; VkDeviceSize alignment; uint32_t memoryTypeBits; };

struct VkBufferCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; VkDeviceSize size; VkFlags usage;
    VkSharingMode sharingMode; uint32_t queueFamilyIndexCount; const uint32_t* pQueueFamilyIndices;
};

// initialLayout is normally UNDEFINED, which is why the first upload into an image starts from
// that layout.
struct VkImageCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; int32_t imageType; VkFormat format; VkExtent3D extent;
    uint32_t mipLevels; uint32_t arrayLayers; VkFlags samples; int32_t tiling; VkFlags usage;
    VkSharingMode sharingMode; uint32_t queueFamilyIndexCount; const uint32_t* pQueueFamilyIndices;
    VkImageLayout initialLayout;
};

// Chained behind VkMemoryRequirements2 and filled by the driver. When requiresDedicatedAllocation
// is true, the resource has to get memory of its own.
struct VkMemoryDedicatedRequirements
{
    VkStructureType sType; void* pNext; VkBool32 prefersDedicatedAllocation; VkBool32 requiresDedicatedAllocation;
};

struct VkMemoryRequirements2 { VkStructureType sType; void* pNext; VkMemoryRequirements memoryRequirements; };
struct VkBufferMemoryRequirementsInfo2 { VkStructureType sType; const void* pNext; VkBuffer buffer; };
struct VkImageMemoryRequirementsInfo2 { VkStructureType sType; const void* pNext; VkImage image; };
// Names the one resource that the memory is for: either image or buffer is set, and the other is
// null. It hangs on the pNext of VkMemoryAllocateInfo.
struct VkMemoryDedicatedAllocateInfo { VkStructureType sType; const void* pNext; VkImage image; VkBuffer buffer; };

struct VkBufferCopy { VkDeviceSize srcOffset; VkDeviceSize dstOffset; VkDeviceSize size; };

// Stays undefined because calls take it by pointer, and null selects the driver's own host
// allocator.
struct VkAllocationCallbacks;

using PFN_vkVoidFunction = void (*)();
// clang-format on
