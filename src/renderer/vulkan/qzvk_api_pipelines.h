/*
 * Supplies the structures from which descriptor sets, pipeline layouts, graphics and compute
 * pipelines, samplers and texel buffer views are made. Set layouts come first, then a pipeline
 * layout built from them, then pipelines that refer to that layout; sets are allocated against the
 * same set layouts and filled by descriptor writes. The graphics description is a tree of pointers
 * to state blocks, all of which must stay alive until the create call returns. Most enumerated
 * members are plain int32_t, so the compiler does not notice a value from the wrong group.
 */
#pragma once
#include "renderer/vulkan/qzvk_api_commands.h"

// The part of the Vulkan API that descriptor sets and pipelines use, in the same manner as qzvk_api.h: our own
// declarations with the registry's layouts for 64-bit Linux; the function table's untyped entries get their types
// through qzvk_Call.

// clang-format off
struct VkBufferView_T;
using VkBufferView = VkBufferView_T*;

// The driver identifies a structure by this first member, so each value must go with its own
// structure. The value 21, tessellation state, is left out, in line with the untyped
// pTessellationState pointer below.
constexpr VkStructureType qzvk_kTypePipelineVertexInputState = VkStructureType(19);
constexpr VkStructureType qzvk_kTypePipelineInputAssemblyState = VkStructureType(20);
constexpr VkStructureType qzvk_kTypePipelineViewportState = VkStructureType(22);
constexpr VkStructureType qzvk_kTypePipelineRasterizationState = VkStructureType(23);
constexpr VkStructureType qzvk_kTypePipelineMultisampleState = VkStructureType(24);
constexpr VkStructureType qzvk_kTypePipelineDepthStencilState = VkStructureType(25);
constexpr VkStructureType qzvk_kTypePipelineColorBlendState = VkStructureType(26);
constexpr VkStructureType qzvk_kTypePipelineDynamicState = VkStructureType(27);
constexpr VkStructureType qzvk_kTypeGraphicsPipelineCreateInfo = VkStructureType(28);
constexpr VkStructureType qzvk_kTypeComputePipelineCreateInfo = VkStructureType(29);
constexpr VkStructureType qzvk_kTypePipelineLayoutCreateInfo = VkStructureType(30);
constexpr VkStructureType qzvk_kTypeDescriptorSetAllocateInfo = VkStructureType(34);
constexpr VkStructureType qzvk_kTypeWriteDescriptorSet = VkStructureType(35);

// Formats of vertex attributes.
constexpr VkFormat qzvk_kFormatR8Unorm = VkFormat(9);
// Unorm formats reach the shader as floats, byte 255 becoming 1.0, whereas the Uint formats below
// arrive as integers and need an integer input in the shader.
constexpr VkFormat qzvk_kFormatR8G8Unorm = VkFormat(16);
constexpr VkFormat qzvk_kFormatR8G8B8Unorm = VkFormat(23);
constexpr VkFormat qzvk_kFormatR8G8B8A8Unorm = VkFormat(37);
// One 32-bit word with the first component in the lowest ten bits and the two-bit fourth in the
// highest. The ten-bit values are signed: 511 reads as 1.0, and both -511 and -512 as -1.0.
constexpr VkFormat qzvk_kFormatA2B10G10R10SnormPack32 = VkFormat(65);
constexpr VkFormat qzvk_kFormatR16Uint = VkFormat(74);
constexpr VkFormat qzvk_kFormatR16G16Uint = VkFormat(81);
constexpr VkFormat qzvk_kFormatR16G16B16Uint = VkFormat(88);
constexpr VkFormat qzvk_kFormatR16G16B16A16Uint = VkFormat(95);
constexpr VkFormat qzvk_kFormatR32Sfloat = VkFormat(100);
constexpr VkFormat qzvk_kFormatR32G32Sfloat = VkFormat(103);
constexpr VkFormat qzvk_kFormatR32G32B32Sfloat = VkFormat(106);
constexpr VkFormat qzvk_kFormatR32G32B32A32Sfloat = VkFormat(109);

// The factors convert implicitly to the int32_t members of the blend state. SRC_ALPHA with
// ONE_MINUS_SRC_ALPHA and an addition mixes by opacity: source 1.0 at alpha 0.25 over 0.4 gives
// 0.25 + 0.3 = 0.55.
enum VkBlendFactor : int32_t
{
    VK_BLEND_FACTOR_ZERO = 0,
    VK_BLEND_FACTOR_ONE = 1,
    VK_BLEND_FACTOR_SRC_COLOR = 2,
    VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR = 3,
    VK_BLEND_FACTOR_DST_COLOR = 4,
    VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR = 5,
    VK_BLEND_FACTOR_SRC_ALPHA = 6,
    VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA = 7,
    VK_BLEND_FACTOR_DST_ALPHA = 8,
};

constexpr int32_t VK_PRIMITIVE_TOPOLOGY_LINE_LIST = 1;
constexpr int32_t VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST = 3;
constexpr int32_t VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP = 4;
constexpr int32_t VK_POLYGON_MODE_FILL = 0;
constexpr VkFlags VK_CULL_MODE_NONE = 0;
constexpr VkFlags VK_CULL_MODE_FRONT_BIT = 1;
constexpr VkFlags VK_CULL_MODE_BACK_BIT = 2;
constexpr int32_t VK_FRONT_FACE_CLOCKWISE = 1;
// In a depth test the incoming depth stands on the left and the stored one on the right; in a
// stencil test the reference stands on the left. GREATER_OR_EQUAL thus lets larger depths win,
// which suits a depth buffer cleared to its smallest value.
constexpr int32_t VK_COMPARE_OP_EQUAL = 2;
constexpr int32_t VK_COMPARE_OP_NOT_EQUAL = 5;
constexpr int32_t VK_COMPARE_OP_GREATER_OR_EQUAL = 6;
constexpr int32_t VK_COMPARE_OP_ALWAYS = 7;
constexpr int32_t VK_STENCIL_OP_KEEP = 0;
constexpr int32_t VK_STENCIL_OP_REPLACE = 2;
constexpr int32_t VK_BLEND_OP_ADD = 0;
constexpr int32_t VK_LOGIC_OP_COPY = 3;
// A state listed as dynamic is not taken from the pipeline and must be set in the command buffer
// before drawing.
constexpr int32_t VK_DYNAMIC_STATE_VIEWPORT = 0;
constexpr int32_t VK_DYNAMIC_STATE_SCISSOR = 1;
constexpr int32_t VK_VERTEX_INPUT_RATE_VERTEX = 0;
// The bit's value equals the number of samples, so a valid count can serve directly as the flag.
constexpr VkFlags VK_SAMPLE_COUNT_2_BIT = 2;
constexpr VkFlags VK_SAMPLE_COUNT_4_BIT = 4;
constexpr VkFlags VK_SAMPLE_COUNT_8_BIT = 8;
// Places of two features in VkPhysicalDeviceFeatures, in the registry's order.
constexpr uint32_t qzvk_kFeatureSampleRateShading = 6;
// Counted in four-byte VkBool32 members from the start of the structure, so this one lies at byte
// 68.
constexpr uint32_t qzvk_kFeatureAlphaToOne = 17;

struct VkDescriptorSetAllocateInfo
{
    VkStructureType sType; const void* pNext; VkDescriptorPool descriptorPool; uint32_t descriptorSetCount;
    const VkDescriptorSetLayout* pSetLayouts;
};
struct VkDescriptorImageInfo { VkSampler sampler; VkImageView imageView; VkImageLayout imageLayout; };
// For a dynamic buffer descriptor the offset given at bind time is added to this offset while
// range stays the same, so one set can serve many slices of a buffer.
struct VkDescriptorBufferInfo { VkBuffer buffer; VkDeviceSize offset; VkDeviceSize range; };
// descriptorType decides which of the three arrays is read: buffer types use pBufferInfo, images
// and samplers pImageInfo, and texel buffers pTexelBufferView.
struct VkWriteDescriptorSet
{
    VkStructureType sType; const void* pNext; VkDescriptorSet dstSet; uint32_t dstBinding; uint32_t dstArrayElement;
    uint32_t descriptorCount; int32_t descriptorType; const VkDescriptorImageInfo* pImageInfo;
    const VkDescriptorBufferInfo* pBufferInfo; const VkBufferView* pTexelBufferView;
};
// Left incomplete, since only a pointer to it appears, in the type of vkUpdateDescriptorSets; a
// caller can pass a copy count of zero and null.
struct VkCopyDescriptorSet;

// The position of a layout in pSetLayouts is the set number that shaders use, so reordering the
// array changes what they read.
struct VkPipelineLayoutCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; uint32_t setLayoutCount;
    const VkDescriptorSetLayout* pSetLayouts; uint32_t pushConstantRangeCount;
    const VkPushConstantRange* pPushConstantRanges;
};

struct VkVertexInputBindingDescription { uint32_t binding; uint32_t stride; int32_t inputRate; };
// The offset counts from the start of a vertex, not of the buffer: with stride 32 and offset 12,
// vertex 2 is read at byte 76 past the bound offset.
struct VkVertexInputAttributeDescription { uint32_t location; uint32_t binding; VkFormat format; uint32_t offset; };
struct VkPipelineVertexInputStateCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; uint32_t vertexBindingDescriptionCount;
    const VkVertexInputBindingDescription* pVertexBindingDescriptions; uint32_t vertexAttributeDescriptionCount;
    const VkVertexInputAttributeDescription* pVertexAttributeDescriptions;
};
struct VkPipelineInputAssemblyStateCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; int32_t topology; VkBool32 primitiveRestartEnable;
};
// With dynamic viewport and scissor the pointers are ignored, but the counts still apply.
struct VkPipelineViewportStateCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; uint32_t viewportCount; const VkViewport* pViewports;
    uint32_t scissorCount; const VkRect2D* pScissors;
};
// lineWidth must be 1.0 unless wide lines are enabled, so a zeroed structure is not a usable
// default.
struct VkPipelineRasterizationStateCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; VkBool32 depthClampEnable;
    VkBool32 rasterizerDiscardEnable; int32_t polygonMode; VkFlags cullMode; int32_t frontFace;
    VkBool32 depthBiasEnable; float depthBiasConstantFactor; float depthBiasClamp; float depthBiasSlopeFactor;
    float lineWidth;
};
// minSampleShading is a fraction of the samples: 0.5 with 8 samples asks for at least 4 shader
// runs per pixel. A null pSampleMask leaves all samples enabled.
struct VkPipelineMultisampleStateCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; VkFlags rasterizationSamples;
    VkBool32 sampleShadingEnable; float minSampleShading; const uint32_t* pSampleMask;
    VkBool32 alphaToCoverageEnable; VkBool32 alphaToOneEnable;
};
// failOp applies when the stencil test fails, depthFailOp when it passes but the depth test fails,
// and passOp when both pass.
struct VkStencilOpState
{
    int32_t failOp; int32_t passOp; int32_t depthFailOp; int32_t compareOp; uint32_t compareMask; uint32_t writeMask;
    uint32_t reference;
};
// With depthTestEnable off no depth is written, whatever depthWriteEnable says; writing without
// testing needs the test on with VK_COMPARE_OP_ALWAYS.
struct VkPipelineDepthStencilStateCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; VkBool32 depthTestEnable; VkBool32 depthWriteEnable;
    int32_t depthCompareOp; VkBool32 depthBoundsTestEnable; VkBool32 stencilTestEnable; VkStencilOpState front;
    VkStencilOpState back; float minDepthBounds; float maxDepthBounds;
};
// colorWriteMask applies even with blending off, so a zeroed structure writes no colour at all.
struct VkPipelineColorBlendAttachmentState
{
    VkBool32 blendEnable; int32_t srcColorBlendFactor; int32_t dstColorBlendFactor; int32_t colorBlendOp;
    int32_t srcAlphaBlendFactor; int32_t dstAlphaBlendFactor; int32_t alphaBlendOp; VkFlags colorWriteMask;
};
struct VkPipelineColorBlendStateCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; VkBool32 logicOpEnable; int32_t logicOp;
    uint32_t attachmentCount; const VkPipelineColorBlendAttachmentState* pAttachments; float blendConstants[4];
};
struct VkPipelineDynamicStateCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; uint32_t dynamicStateCount;
    const int32_t* pDynamicStates;
};
// renderPass and subpass fix where the pipeline may be used: it must be drawn with in a compatible
// render pass.
struct VkGraphicsPipelineCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; uint32_t stageCount;
    const VkPipelineShaderStageCreateInfo* pStages;
    const VkPipelineVertexInputStateCreateInfo* pVertexInputState;
    const VkPipelineInputAssemblyStateCreateInfo* pInputAssemblyState; const void* pTessellationState;
    const VkPipelineViewportStateCreateInfo* pViewportState;
    const VkPipelineRasterizationStateCreateInfo* pRasterizationState;
    const VkPipelineMultisampleStateCreateInfo* pMultisampleState;
    const VkPipelineDepthStencilStateCreateInfo* pDepthStencilState;
    const VkPipelineColorBlendStateCreateInfo* pColorBlendState;
    const VkPipelineDynamicStateCreateInfo* pDynamicState; VkPipelineLayout layout; VkRenderPass renderPass;
    uint32_t subpass; VkPipeline basePipelineHandle; int32_t basePipelineIndex;
};
// The single shader stage is embedded by value here, not pointed to as in the graphics structure.
struct VkComputePipelineCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; VkPipelineShaderStageCreateInfo stage;
    VkPipelineLayout layout; VkPipeline basePipelineHandle; int32_t basePipelineIndex;
};

// What texture objects are read through: samplers and the views of texel buffers.
constexpr VkStructureType qzvk_kTypeBufferViewCreateInfo = VkStructureType(13);
constexpr VkStructureType qzvk_kTypeSamplerCreateInfo = VkStructureType(31);
// A buffer needs this usage from its creation before a uniform texel view of it can be made.
constexpr VkFlags qzvk_kBufferUsageUniformTexelBuffer = 0x4;
// The filters, modes and compareOp are raw integers; compareOp matters only with compareEnable
// set, and maxAnisotropy only with anisotropyEnable.
struct VkSamplerCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; int32_t magFilter; int32_t minFilter;
    int32_t mipmapMode; int32_t addressModeU; int32_t addressModeV; int32_t addressModeW; float mipLodBias;
    VkBool32 anisotropyEnable; float maxAnisotropy; VkBool32 compareEnable; int32_t compareOp; float minLod;
    float maxLod; int32_t borderColor; VkBool32 unnormalizedCoordinates;
};
// offset and range are in bytes, while the shader indexes whole texels of the format.
struct VkBufferViewCreateInfo
{
    VkStructureType sType; const void* pNext; VkFlags flags; VkBuffer buffer; VkFormat format; VkDeviceSize offset;
    VkDeviceSize range;
};
using PFN_vkCreateSampler_qz = VkResult (*)(VkDevice, const VkSamplerCreateInfo*, const VkAllocationCallbacks*,
                                            VkSampler*);
using PFN_vkDestroySampler_qz = void (*)(VkDevice, VkSampler, const VkAllocationCallbacks*);
using PFN_vkCreateBufferView_qz = VkResult (*)(VkDevice, const VkBufferViewCreateInfo*, const VkAllocationCallbacks*,
                                               VkBufferView*);
using PFN_vkDestroyBufferView_qz = void (*)(VkDevice, VkBufferView, const VkAllocationCallbacks*);

using PFN_vkAllocateDescriptorSets_qz = VkResult (*)(VkDevice, const VkDescriptorSetAllocateInfo*, VkDescriptorSet*);
using PFN_vkFreeDescriptorSets_qz = VkResult (*)(VkDevice, VkDescriptorPool, uint32_t, const VkDescriptorSet*);
using PFN_vkUpdateDescriptorSets_qz = void (*)(VkDevice, uint32_t, const VkWriteDescriptorSet*, uint32_t,
                                               const VkCopyDescriptorSet*);
using PFN_vkCreatePipelineLayout_qz = VkResult (*)(VkDevice, const VkPipelineLayoutCreateInfo*,
                                                   const VkAllocationCallbacks*, VkPipelineLayout*);
using PFN_vkDestroyPipelineLayout_qz = void (*)(VkDevice, VkPipelineLayout, const VkAllocationCallbacks*);
using PFN_vkCreateGraphicsPipelines_qz = VkResult (*)(VkDevice, VkPipelineCache, uint32_t,
                                                      const VkGraphicsPipelineCreateInfo*, const VkAllocationCallbacks*,
                                                      VkPipeline*);
using PFN_vkCreateComputePipelines_qz = VkResult (*)(VkDevice, VkPipelineCache, uint32_t,
                                                     const VkComputePipelineCreateInfo*, const VkAllocationCallbacks*,
                                                     VkPipeline*);
using PFN_vkDestroyPipeline_qz = void (*)(VkDevice, VkPipeline, const VkAllocationCallbacks*);
// clang-format on
