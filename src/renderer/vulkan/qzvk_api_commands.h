/*
 * Gives command recording the handles, flag bits, structures and entry point types it passes to
 * Vulkan. A recorder fills the plain structures and calls through a table entry that the cast at
 * the end has typed. Much of the data is untyped flags and raw counts, so the compiler checks
 * little: a barrier's stages, accesses and layouts must be matched by the caller. The size checks
 * guard the layouts that the driver reads directly from memory.
 */
#pragma once
#include "renderer/vulkan/qzvk_api.h"

// The part of the Vulkan API that command recording uses, in the same manner as qzvk_api.h: our own declarations
// with the registry's layouts for 64-bit Linux. The recording entry points of the function table stay untyped
// there; qzvk_Call gives them their types here.

// clang-format off
#define QZVK_COMMAND_HANDLE(name) struct name##_T; using name = name##_T*

// Each handle points to its own struct that is never defined here, so passing a pipeline where a
// layout is expected fails to compile, while the value stays eight bytes wide as the driver
// expects.
QZVK_COMMAND_HANDLE(VkPipeline);
QZVK_COMMAND_HANDLE(VkPipelineLayout);
QZVK_COMMAND_HANDLE(VkDescriptorSet);
QZVK_COMMAND_HANDLE(VkDescriptorSetLayout);
QZVK_COMMAND_HANDLE(VkSampler);

#undef QZVK_COMMAND_HANDLE

// The fixed int32_t base keeps the argument four bytes wide, like the C enumeration. The choice
// also sets the step through the index buffer: index 6 lies at byte 12 with UINT16 and at byte 24
// with UINT32.
enum VkIndexType : int32_t
{
    VK_INDEX_TYPE_UINT16 = 0,
    VK_INDEX_TYPE_UINT32 = 1,
};

enum VkFilter : int32_t
{
    VK_FILTER_NEAREST = 0,
    VK_FILTER_LINEAR = 1,
};

// Image layouts beyond those of qzvk_api.h, as values of its enumeration.
constexpr VkImageLayout qzvk_kLayoutTransferSrcOptimal = VkImageLayout(6);
constexpr VkImageLayout qzvk_kLayoutTransferDstOptimal = VkImageLayout(7);
constexpr VkImageLayout qzvk_kLayoutShaderReadOnlyOptimal = VkImageLayout(5);
constexpr VkImageLayout qzvk_kLayoutDepthStencilAttachmentOptimal = VkImageLayout(3);
// Valid only as the old layout of a transition: it keeps texels the host wrote beforehand, and no
// image can be moved into it.
constexpr VkImageLayout qzvk_kLayoutPreinitialized = VkImageLayout(8);
// Compute and graphics keep separate bindings in a command buffer, so binding a pipeline or sets
// at one point leaves the other untouched.
constexpr VkPipelineBindPoint qzvk_kBindPointCompute = VkPipelineBindPoint(1);
constexpr VkStructureType qzvk_kTypeBufferMemoryBarrier = VkStructureType(44);
constexpr VkStructureType qzvk_kTypeMemoryBarrier = VkStructureType(46);

// Shader stage bits and pipeline stage bits share the type VkFlags, so a mix-up compiles: the
// vertex shader is 0x1 here but 0x8 as a pipeline stage, where 0x1 means top of pipe.
constexpr VkFlags VK_SHADER_STAGE_VERTEX_BIT = 0x1;
constexpr VkFlags VK_SHADER_STAGE_FRAGMENT_BIT = 0x10;
constexpr VkFlags VK_SHADER_STAGE_COMPUTE_BIT = 0x20;
constexpr VkFlags VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT = 0x1;
constexpr VkFlags VK_PIPELINE_STAGE_VERTEX_INPUT_BIT = 0x4;
constexpr VkFlags VK_PIPELINE_STAGE_VERTEX_SHADER_BIT = 0x8;
constexpr VkFlags VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT = 0x80;
constexpr VkFlags VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT = 0x800;
constexpr VkFlags VK_PIPELINE_STAGE_TRANSFER_BIT = 0x1000;
constexpr VkFlags VK_PIPELINE_STAGE_HOST_BIT = 0x4000;
// An access bit counts only together with a stage that performs it, such as this one with
// VERTEX_INPUT or the host bits with PIPELINE_STAGE_HOST.
constexpr VkFlags VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT = 0x4;
constexpr VkFlags VK_ACCESS_SHADER_READ_BIT = 0x20;
constexpr VkFlags VK_ACCESS_SHADER_WRITE_BIT = 0x40;
constexpr VkFlags VK_ACCESS_TRANSFER_READ_BIT = 0x800;
constexpr VkFlags VK_ACCESS_TRANSFER_WRITE_BIT = 0x1000;
constexpr VkFlags VK_ACCESS_HOST_READ_BIT = 0x2000;
constexpr VkFlags VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT = 0x400;
constexpr VkFlags VK_ACCESS_HOST_WRITE_BIT = 0x4000;

struct VkViewport { float x; float y; float width; float height; float minDepth; float maxDepth; };
struct VkOffset3D { int32_t x; int32_t y; int32_t z; };

struct VkImageSubresourceLayers { VkFlags aspectMask; uint32_t mipLevel; uint32_t baseArrayLayer; uint32_t layerCount; };

// Row length and image height are in texels, not bytes, and zero means tightly packed by
// imageExtent. With a row length of 64 and four-byte texels, the second row starts 256 bytes after
// bufferOffset.
struct VkBufferImageCopy
{
    VkDeviceSize bufferOffset; uint32_t bufferRowLength; uint32_t bufferImageHeight;
    VkImageSubresourceLayers imageSubresource; VkOffset3D imageOffset; VkExtent3D imageExtent;
};

struct VkMemoryBarrier { VkStructureType sType; const void* pNext; VkFlags srcAccessMask; VkFlags dstAccessMask; };

// Equal queue family indices mean no ownership transfer; a zeroed structure therefore names family
// 0 twice and transfers nothing.
struct VkBufferMemoryBarrier
{
    VkStructureType sType; const void* pNext; VkFlags srcAccessMask; VkFlags dstAccessMask;
    uint32_t srcQueueFamilyIndex; uint32_t dstQueueFamilyIndex; VkBuffer buffer; VkDeviceSize offset;
    VkDeviceSize size;
};

// The members end at byte 68: 16 up to the access masks, 24 for six four-byte values, 8 for the
// image and 20 for the range. The eight-byte alignment of the pointers pads this to 72.
struct VkImageMemoryBarrier
{
    VkStructureType sType; const void* pNext; VkFlags srcAccessMask; VkFlags dstAccessMask; VkImageLayout oldLayout;
    VkImageLayout newLayout; uint32_t srcQueueFamilyIndex; uint32_t dstQueueFamilyIndex; VkImage image;
    VkImageSubresourceRange subresourceRange;
};

// Each offset pair holds two opposite corners of a box, so swapping the x values on one side
// mirrors the result. For a 2D image z must run from 0 to 1.
struct VkImageBlit
{
    VkImageSubresourceLayers srcSubresource; VkOffset3D srcOffsets[2]; VkImageSubresourceLayers dstSubresource;
    VkOffset3D dstOffsets[2];
};

// Offset and size are in bytes and must be multiples of 4. Pushes must name the stages of the
// ranges they touch.
struct VkPushConstantRange { VkFlags stageFlags; uint32_t offset; uint32_t size; };

constexpr VkStructureType qzvk_kTypeDescriptorSetLayoutCreateInfo = VkStructureType(32);
constexpr int32_t qzvk_kDescriptorStorageBuffer = 7;
// Each descriptor of this type takes one entry from the dynamic offset array of
// vkCmdBindDescriptorSets, so the count passed there must match the bound sets.
constexpr int32_t qzvk_kDescriptorUniformBufferDynamic = 8;

struct VkDescriptorSetLayoutBinding
{
    uint32_t binding; int32_t descriptorType; uint32_t descriptorCount; VkFlags stageFlags;
    const VkSampler* pImmutableSamplers;
};

struct VkDescriptorSetLayoutCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; uint32_t bindingCount;
    const VkDescriptorSetLayoutBinding* pBindings;
};

// The driver reads these structures by byte offset, so a reordered, missing or wrongly sized
// member should stop the build here instead of corrupting a command. The check covers total sizes
// only; swapping two members of equal size goes unnoticed.
static_assert(sizeof(VkBufferImageCopy) == 56 && sizeof(VkImageMemoryBarrier) == 72 && sizeof(VkImageBlit) == 80);
static_assert(sizeof(VkBufferMemoryBarrier) == 56 && sizeof(VkMemoryBarrier) == 24 && sizeof(VkViewport) == 24);

using PFN_vkGetFenceStatus = VkResult (*)(VkDevice, VkFence);
using PFN_vkCreateDescriptorSetLayout = VkResult (*)(VkDevice, const VkDescriptorSetLayoutCreateInfo*,
                                                     const VkAllocationCallbacks*, VkDescriptorSetLayout*);
using PFN_vkDestroyDescriptorSetLayout = void (*)(VkDevice, VkDescriptorSetLayout, const VkAllocationCallbacks*);
using PFN_vkCmdBindDescriptorSets = void (*)(VkCommandBuffer, VkPipelineBindPoint, VkPipelineLayout, uint32_t, uint32_t,
                                             const VkDescriptorSet*, uint32_t, const uint32_t*);
using PFN_vkCmdPushConstants = void (*)(VkCommandBuffer, VkPipelineLayout, VkFlags, uint32_t, uint32_t, const void*);
using PFN_vkCmdBindPipeline = void (*)(VkCommandBuffer, VkPipelineBindPoint, VkPipeline);
using PFN_vkCmdBindVertexBuffers = void (*)(VkCommandBuffer, uint32_t, uint32_t, const VkBuffer*, const VkDeviceSize*);
using PFN_vkCmdBindIndexBuffer = void (*)(VkCommandBuffer, VkBuffer, VkDeviceSize, VkIndexType);
using PFN_vkCmdDraw = void (*)(VkCommandBuffer, uint32_t, uint32_t, uint32_t, uint32_t);
using PFN_vkCmdDrawIndexed = void (*)(VkCommandBuffer, uint32_t, uint32_t, uint32_t, int32_t, uint32_t);
using PFN_vkCmdDrawIndexedIndirect = void (*)(VkCommandBuffer, VkBuffer, VkDeviceSize, uint32_t, uint32_t);
using PFN_vkCmdSetViewport = void (*)(VkCommandBuffer, uint32_t, uint32_t, const VkViewport*);
using PFN_vkCmdSetScissor = void (*)(VkCommandBuffer, uint32_t, uint32_t, const VkRect2D*);
using PFN_vkCmdBeginQuery = void (*)(VkCommandBuffer, VkQueryPool, uint32_t, VkFlags);
using PFN_vkCmdEndQuery = void (*)(VkCommandBuffer, VkQueryPool, uint32_t);
using PFN_vkCmdCopyBufferToImage = void (*)(VkCommandBuffer, VkBuffer, VkImage, VkImageLayout, uint32_t,
                                            const VkBufferImageCopy*);
using PFN_vkCmdPipelineBarrier = void (*)(VkCommandBuffer, VkFlags, VkFlags, VkFlags, uint32_t, const VkMemoryBarrier*,
                                          uint32_t, const VkBufferMemoryBarrier*, uint32_t,
                                          const VkImageMemoryBarrier*);
using PFN_vkCmdBlitImage = void (*)(VkCommandBuffer, VkImage, VkImageLayout, VkImage, VkImageLayout, uint32_t,
                                    const VkImageBlit*, VkFilter);
using PFN_vkCmdDispatch = void (*)(VkCommandBuffer, uint32_t, uint32_t, uint32_t);

// clang-format on

// An entry of the function table with its type: Pfn the entry point's type, entry the table's member (untyped or
// typed). Calls through a null entry are the caller's concern, as with the typed members.
template <typename Pfn, typename Entry> Pfn qzvk_Call(Entry entry)
{
    // Entry is deduced, while Pfn must be named, as in qzvk_Call<PFN_vkCmdDraw>(entry). Nothing
    // compares the named type with the real entry point, so a wrong choice compiles and passes
    // wrong arguments.
    return reinterpret_cast<Pfn>(entry);
}
