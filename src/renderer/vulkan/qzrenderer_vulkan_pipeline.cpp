/*
 * Turns pipeline keys into Vulkan pipelines and lists of set layouts into pipeline layouts,
 * remembering both. A lookup picks the list of the key's program id, searches it for an equal key
 * and, on a miss, translates the key's state codes into Vulkan create-infos and keeps the result.
 * The lookups take no lock, because each cache belongs to one thread context. The two renderer
 * methods at the end do lock the context list and walk it, dropping what was built on a render
 * pass or texture resource. Pipelines and layouts are destroyed through the renderer's device, so
 * the caches must go before it.
 */
#include "renderer/vulkan/qzrenderer_vulkan_pipeline.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_program.h"
#include "renderer/vulkan/qzrenderer_vulkan_result.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_programref.h"

#include <cstring>
#include <mutex>

namespace
{
constexpr char kPipelineModule[] = "qzrenderer_vulkan";

const qzxglshader_program* PipelineProgram(const qzrenderer_vulkan_pipelinekey& key)
{
    return static_cast<const qzxglshader_program*>(key.program);
}

// Null for a key without a program, and also when the program's backend object is missing or is
// not a Vulkan one, since the dynamic_cast then gives null. Both create methods check for this
// before they read a stage.
const qzrenderer_vulkan_program* PipelineStages(const qzrenderer_vulkan_pipelinekey& key)
{
    const qzxglshader_program* record = PipelineProgram(key);
    return record != nullptr ? dynamic_cast<const qzrenderer_vulkan_program*>(record->backend_program.get()) : nullptr;
}

bool PipelineFeature(const qzrenderer_vulkan& owner, uint32_t feature)
{
    return owner.device_features.flags[feature] != 0;
}

// One state serves front and back faces. Modes 1 and 2 only test and leave the buffer alone; any
// other mode writes the reference wherever the depth test passes.
VkStencilOpState PipelineStencil(const qzrenderer_vulkan_pipelinekey& key)
{
    VkStencilOpState state = {};
    state.writeMask = 0xFFFFFFFFu;
    // With the stencil test disabled Vulkan ignores these operations; they only give the struct
    // defined values.
    if (key.stencil_enable == 0)
    {
        state.failOp = VK_STENCIL_OP_REPLACE;
        state.passOp = VK_STENCIL_OP_REPLACE;
        state.depthFailOp = VK_STENCIL_OP_REPLACE;
        state.compareOp = VK_COMPARE_OP_ALWAYS;
        return state;
    }
    state.failOp = VK_STENCIL_OP_KEEP;
    state.depthFailOp = VK_STENCIL_OP_KEEP;
    // The reference is also the compare mask, so only its set bits are tested. With reference
    // 0x05, a stored 0x0D gives 0x0D & 0x05 = 0x05: mode 1 passes and mode 2 fails. A stored 0x04
    // gives 0x04, which is not 0x05, so a partial match passes mode 2. Reference 0 masks
    // everything out: mode 1 then passes everywhere and mode 2 nowhere.
    state.compareMask = key.stencil_reference;
    state.reference = key.stencil_reference;
    switch (key.stencil_mode)
    {
    case 1:
        state.passOp = VK_STENCIL_OP_KEEP;
        state.compareOp = VK_COMPARE_OP_EQUAL;
        break;
    case 2:
        state.passOp = VK_STENCIL_OP_KEEP;
        state.compareOp = VK_COMPARE_OP_NOT_EQUAL;
        break;
    default:
        // The write mask has all bits set, so the whole reference byte replaces the stored value,
        // not just the bits set in it.
        state.passOp = VK_STENCIL_OP_REPLACE;
        state.compareOp = VK_COMPARE_OP_ALWAYS;
        break;
    }
    return state;
}

// Makes room before a push, asking for capacities of 8, 16, 28, 46 and so on: from 16, 16 * 3 / 2
// + 4 = 28. The pipelines sit behind unique_ptr, so their addresses hold when the list itself
// moves.
void PipelineGrow(qzlist<std::unique_ptr<qzrenderer_vulkan_pipeline>>& list)
{
    if (list.GetCount() == list.GetCapacity())
    {
        list.Reserve(list.GetCapacity() == 0 ? 8 : list.GetCapacity() * 3 / 2 + 4);
    }
}
} // namespace

// Compares field by field, so padding bytes in the key cannot make equal keys differ. State that
// ends up in a pipeline has to take part here: a field left out would let a draw get a pipeline
// built for other state. The attribute array is compared whole, so words beyond those in use must
// also agree for a hit.
bool qzrenderer_vulkan_pipelinekey::Equals(const qzrenderer_vulkan_pipelinekey& other) const
{
    const qzrenderer_blendstate& a = raster.blend;
    const qzrenderer_blendstate& b = other.raster.blend;
    return program == other.program && pipeline_layout == other.pipeline_layout && render_pass == other.render_pass &&
           primitive == other.primitive && primitive_restart == other.primitive_restart &&
           a.blend_enabled == b.blend_enabled && a.alpha_to_coverage == b.alpha_to_coverage &&
           a.source_color == b.source_color && a.destination_color == b.destination_color &&
           a.source_alpha == b.source_alpha && a.destination_alpha == b.destination_alpha &&
           raster.cull_mode == other.raster.cull_mode &&
           raster.depth_test_disabled == other.raster.depth_test_disabled &&
           raster.depth_write_disabled == other.raster.depth_write_disabled &&
           raster.depth_function == other.raster.depth_function && color_mask == other.color_mask &&
           stencil_enable == other.stencil_enable && stencil_mode == other.stencil_mode &&
           stencil_reference == other.stencil_reference && msaa == other.msaa &&
           depth_bias_enable == other.depth_bias_enable && depth_bias_constant == other.depth_bias_constant &&
           depth_bias_slope == other.depth_bias_slope && vertex_format.stride == other.vertex_format.stride &&
           vertex_format.layout_key == other.vertex_format.layout_key &&
           std::memcmp(vertex_format.attributes, other.vertex_format.attributes, sizeof(vertex_format.attributes)) == 0;
}

// The codes have their own order, which is not that of VkBlendFactor, so they cannot simply be
// cast. Code 3, for example, is DST_COLOR, while the Vulkan enum has ONE_MINUS_SRC_COLOR at 3.
VkBlendFactor qzrenderer_vulkan_ToVkBlendFactor(uint8_t code)
{
    static constexpr VkBlendFactor kFactors[] = {VK_BLEND_FACTOR_ZERO,
                                                 VK_BLEND_FACTOR_ONE,
                                                 VK_BLEND_FACTOR_SRC_COLOR,
                                                 VK_BLEND_FACTOR_DST_COLOR,
                                                 VK_BLEND_FACTOR_SRC_ALPHA,
                                                 VK_BLEND_FACTOR_DST_ALPHA,
                                                 VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
                                                 VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA};
    return code < 8 ? kFactors[code] : VK_BLEND_FACTOR_ONE;
}

// Rows are component types 0 to 2 and columns the component count less one: type 0 with 4
// components reads kFormats[0][3], R8G8B8A8Unorm. Type 3 is a single packed format, so its count
// is ignored and it must be handled before the range check, which would otherwise turn it into the
// four-float fallback.
VkFormat qzrenderer_vulkan_AttributeFormat(uint8_t componentType, uint8_t components)
{
    static constexpr VkFormat kFormats[3][4] = {
        {qzvk_kFormatR8Unorm, qzvk_kFormatR8G8Unorm, qzvk_kFormatR8G8B8Unorm, qzvk_kFormatR8G8B8A8Unorm},
        {qzvk_kFormatR16Uint, qzvk_kFormatR16G16Uint, qzvk_kFormatR16G16B16Uint, qzvk_kFormatR16G16B16A16Uint},
        {qzvk_kFormatR32Sfloat, qzvk_kFormatR32G32Sfloat, qzvk_kFormatR32G32B32Sfloat, qzvk_kFormatR32G32B32A32Sfloat}};
    if (componentType == 3)
    {
        return qzvk_kFormatA2B10G10R10SnormPack32;
    }
    if (componentType > 2 || components < 1 || components > 4)
    {
        return qzvk_kFormatR32G32B32A32Sfloat;
    }
    return kFormats[componentType][components - 1];
}

VkFlags qzrenderer_vulkan_SampleCount(uint8_t msaaKind, VkFlags supportedCounts)
{
    if (msaaKind == 0 || msaaKind > 4)
    {
        return VK_SAMPLE_COUNT_1_BIT;
    }
    const VkFlags request =
        msaaKind == 1 ? VK_SAMPLE_COUNT_2_BIT : (msaaKind == 2 ? VK_SAMPLE_COUNT_4_BIT : VK_SAMPLE_COUNT_8_BIT);
    // Each VK_SAMPLE_COUNT bit has the value of its count, so the same number serves as a size in
    // the comparison and as a flag in the mask. Kind 3 asks for 8; with supported counts 1 | 4 =
    // 5, 8 & 5 is 0 and 4 & 5 is not, so the answer is 4. Kind 1 with the same mask skips 4 as too
    // large, finds no 2 and ends at 1.
    for (const VkFlags count : {VK_SAMPLE_COUNT_8_BIT, VK_SAMPLE_COUNT_4_BIT, VK_SAMPLE_COUNT_2_BIT})
    {
        if (count <= request && (supportedCounts & count) != 0)
        {
            return count;
        }
    }
    return VK_SAMPLE_COUNT_1_BIT;
}

// Each byte is xored in before the multiplication, which is the 1a order; swapping the two steps
// gives different hashes. No bytes at all give the offset basis back.
uint64_t qzrenderer_vulkan_Fnv1a64(const uint8_t* bytes, size_t count)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < count; ++i)
    {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

uint64_t qzrenderer_vulkan_HashSetLayouts(const VkDescriptorSetLayout* layouts, uint32_t count)
{
    uint64_t hash = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint64_t handle = reinterpret_cast<uintptr_t>(layouts[i]);
        uint8_t bytes[8];
        for (uint32_t b = 0; b < 8; ++b)
        {
            // Shifting the value out fixes the byte order whatever the machine's own, and the
            // 64-bit widening always yields eight bytes.
            bytes[b] = uint8_t(handle >> (8 * b));
        }
        const uint64_t f = qzrenderer_vulkan_Fnv1a64(bytes, sizeof(bytes));
        // The shifts of the running hash make order matter: the same layouts in another order
        // normally hash differently, as they must count as another list. An empty list hashes to
        // 0.
        hash ^= f + (hash << 6) + (hash >> 2) + 0x9e3779b9ull;
    }
    return hash;
}

// The input's declared location serves as the semantic to search for, while the attribute's shader
// location is its index i. With inputs of semantics 5 and 2 and format words of kinds 2 and 5,
// input 0 takes word 1 and input 1 takes word 0. On false, count and the array may already hold
// the inputs matched before the failing one.
bool qzrenderer_vulkan_VertexAttributes(
    const qzxglshader_description& description, const qzxglvertexformat& format,
    VkVertexInputAttributeDescription (&attributes)[qzxglvertexformat::kMaxAttributes], uint32_t& count)
{
    count = 0;
    for (uint64_t i = 0; i < description.vertex_inputs.GetCount(); ++i)
    {
        const uint8_t semantic = description.vertex_inputs[i].location;
        int64_t found = -1;
        // The search ends at the first match, so the earlier of two words with the same kind wins.
        // The second bound keeps it inside the array even if the format's count is larger.
        for (uint64_t w = 0; w < format.count && w < qzxglvertexformat::kMaxAttributes && found < 0; ++w)
        {
            found = qzxglvertexformat::GetKind(format.attributes[w]) == semantic ? int64_t(w) : -1;
        }
        if (found < 0)
        {
            return false;
        }
        // Attributes past the eighth are looked up but not described.
        if (count < qzxglvertexformat::kMaxAttributes)
        {
            const uint32_t word = format.attributes[found];
            attributes[count++] = {uint32_t(i), 0,
                                   qzrenderer_vulkan_AttributeFormat(qzxglvertexformat::GetComponentType(word),
                                                                     qzxglvertexformat::GetComponents(word)),
                                   uint32_t(int32_t(int8_t(qzxglvertexformat::GetByteOffset(word))))};
        }
    }
    return true;
}

VkPipelineInputAssemblyStateCreateInfo qzrenderer_vulkan_InputAssemblyOf(const qzrenderer_vulkan_pipelinekey& key)
{
    VkPipelineInputAssemblyStateCreateInfo assembly = {};
    assembly.sType = qzvk_kTypePipelineInputAssemblyState;
    assembly.topology = key.primitive == 0 ? VK_PRIMITIVE_TOPOLOGY_LINE_LIST
                                           : (key.primitive == 2 ? VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP
                                                                 : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
    // Core Vulkan does not allow restart with list topologies unless an extra feature is enabled,
    // so the flag is dropped for them rather than passed on.
    assembly.primitiveRestartEnable = key.primitive_restart != 0 && key.primitive == 2 ? 1 : 0;
    return assembly;
}

VkPipelineDepthStencilStateCreateInfo qzrenderer_vulkan_DepthStencilOf(const qzrenderer_vulkan_pipelinekey& key)
{
    // The back end draws with reversed depth: nearer is greater.
    VkPipelineDepthStencilStateCreateInfo depth = {};
    depth.sType = qzvk_kTypePipelineDepthStencilState;
    // In Vulkan a disabled depth test also stops depth writes, so a key that switches off only the
    // test writes no depth even though the write flag below is 1.
    depth.depthTestEnable = key.raster.depth_test_disabled != 0 ? 0 : 1;
    depth.depthWriteEnable = key.raster.depth_write_disabled != 0 ? 0 : 1;
    depth.depthCompareOp = key.raster.depth_function == 1 ? VK_COMPARE_OP_EQUAL : VK_COMPARE_OP_GREATER_OR_EQUAL;
    depth.stencilTestEnable = key.stencil_enable != 0 ? 1 : 0;
    depth.front = PipelineStencil(key);
    depth.back = depth.front;
    return depth;
}

// Only stores the key; the Vulkan pipeline stays null until one of the create methods succeeds.
// The renderer is borrowed and must outlive this object, whose destructor uses its device and
// counter.
qzrenderer_vulkan_pipeline::qzrenderer_vulkan_pipeline(qzrenderer_vulkan& owner,
                                                       const qzrenderer_vulkan_pipelinekey& pipelineKey,
                                                       const char* kindName)
    : renderer(&owner)
    , key(pipelineKey)
    , kind(qzstring_view::FromCString(kindName))
{
}

// Vulkan requires that no submitted command buffer still uses the pipeline here, so an owner may
// drop it only once that work has finished. An object whose creation failed holds null and leaves
// the count alone.
qzrenderer_vulkan_pipeline::~qzrenderer_vulkan_pipeline()
{
    if (pipeline != nullptr)
    {
        qzvk_Call<PFN_vkDestroyPipeline_qz>(qzvk.vkDestroyPipeline)(renderer->device, pipeline, nullptr);
        renderer->live_pipelines.fetch_sub(1);
    }
}

// The create-infos point at locals of this function, which must all live until the driver call
// returns. Viewport and scissor are the only dynamic states; the rest is baked in, which is why
// stencil reference, depth bias and colour mask belong to the key.
bool qzrenderer_vulkan_pipeline::CreateGraphics()
{
    const qzxglshader_program* record = PipelineProgram(key);
    const qzrenderer_vulkan_program* stages = PipelineStages(key);
    if (record == nullptr || stages == nullptr || stages->first_stage.module == nullptr)
    {
        qzsysdebug::Debug(true, kPipelineModule, "(unable to create pipeline)\n");
        return false;
    }
    // 1. One attribute per declared input, located by its place; each needs its semantic in the vertex format.
    VkVertexInputAttributeDescription attributes[qzxglvertexformat::kMaxAttributes] = {};
    uint32_t attributeCount = 0;
    const qzxglvertexformat& format = key.vertex_format;
    if (!qzrenderer_vulkan_VertexAttributes(record->description, format, attributes, attributeCount))
    {
        qzsysdebug::Debug(true, kPipelineModule, "MEGA BUMMER -> va layout invalid\n");
        return false;
    }
    const VkVertexInputBindingDescription binding = {0, format.stride, VK_VERTEX_INPUT_RATE_VERTEX};
    VkPipelineVertexInputStateCreateInfo vertexInput = {};
    vertexInput.sType = qzvk_kTypePipelineVertexInputState;
    vertexInput.vertexBindingDescriptionCount = 1;
    vertexInput.pVertexBindingDescriptions = &binding;
    vertexInput.vertexAttributeDescriptionCount = attributeCount;
    vertexInput.pVertexAttributeDescriptions = attributes;
    // 2. Input assembly.
    const VkPipelineInputAssemblyStateCreateInfo assembly = qzrenderer_vulkan_InputAssemblyOf(key);
    // 3. Viewport and scissor are dynamic.
    VkPipelineViewportStateCreateInfo viewport = {};
    viewport.sType = qzvk_kTypePipelineViewportState;
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    const int32_t dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic = {};
    dynamic.sType = qzvk_kTypePipelineDynamicState;
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamicStates;
    // 4. Rasterisation.
    VkPipelineRasterizationStateCreateInfo raster = {};
    raster.sType = qzvk_kTypePipelineRasterizationState;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = key.raster.cull_mode == 1
                          ? VK_CULL_MODE_FRONT_BIT
                          : (key.raster.cull_mode == 2 ? VK_CULL_MODE_BACK_BIT : VK_CULL_MODE_NONE);
    raster.frontFace = VK_FRONT_FACE_CLOCKWISE;
    raster.depthBiasEnable = key.depth_bias_enable != 0 ? 1 : 0;
    raster.depthBiasConstantFactor = key.depth_bias_constant;
    raster.depthBiasSlopeFactor = key.depth_bias_slope;
    // A positive clamp is an upper limit: constant and slope bias together add at most 1.0 to the
    // depth.
    raster.depthBiasClamp = key.depth_bias_enable != 0 ? 1.0f : 0.0f;
    raster.lineWidth = 1.0f;
    // 5, 6. Multisampling.
    VkPipelineMultisampleStateCreateInfo multisample = {};
    multisample.sType = qzvk_kTypePipelineMultisampleState;
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    if (key.msaa != 0)
    {
        // Vulkan expects this count to match the attachments of the render pass, so the render
        // pass must have been made with the same reduction of the request to supported counts.
        multisample.rasterizationSamples =
            qzrenderer_vulkan_SampleCount(key.msaa, renderer->device_properties.limits.framebufferColorSampleCounts);
        multisample.alphaToCoverageEnable = key.raster.blend.alpha_to_coverage != 0 ? 1 : 0;
        // Vulkan forbids alpha-to-one without its device feature, so it follows alpha-to-coverage
        // only where the feature is on.
        multisample.alphaToOneEnable =
            PipelineFeature(*renderer, qzvk_kFeatureAlphaToOne) ? multisample.alphaToCoverageEnable : 0;
        // Kind 4 rasterises like kind 3 but shades more than once per pixel: at 8 samples at least
        // 0.25 * 8 = 2 are shaded separately. If the count fell back to 4, the minimum is 1.
        if (key.msaa == 4 && PipelineFeature(*renderer, qzvk_kFeatureSampleRateShading))
        {
            multisample.sampleShadingEnable = 1;
            multisample.minSampleShading = 0.25f;
        }
    }
    // 7. Depth and stencil.
    const VkPipelineDepthStencilStateCreateInfo depth = qzrenderer_vulkan_DepthStencilOf(key);
    // 8. Colour blending.
    VkPipelineColorBlendAttachmentState attachment = {};
    attachment.blendEnable = key.raster.blend.blend_enabled != 0 ? 1 : 0;
    attachment.srcColorBlendFactor = qzrenderer_vulkan_ToVkBlendFactor(key.raster.blend.source_color);
    attachment.dstColorBlendFactor = qzrenderer_vulkan_ToVkBlendFactor(key.raster.blend.destination_color);
    attachment.srcAlphaBlendFactor = qzrenderer_vulkan_ToVkBlendFactor(key.raster.blend.source_alpha);
    attachment.dstAlphaBlendFactor = qzrenderer_vulkan_ToVkBlendFactor(key.raster.blend.destination_alpha);
    attachment.colorBlendOp = VK_BLEND_OP_ADD;
    attachment.alphaBlendOp = VK_BLEND_OP_ADD;
    // Only the four channel bits reach Vulkan: a mask of 0x17 becomes 0x07, red, green and blue.
    // Key comparison still sees the full mask.
    attachment.colorWriteMask = key.color_mask & 0xFu;
    VkPipelineColorBlendStateCreateInfo blend = {};
    blend.sType = qzvk_kTypePipelineColorBlendState;
    blend.logicOp = VK_LOGIC_OP_COPY;
    blend.attachmentCount = 1;
    blend.pAttachments = &attachment;
    // 9. Stages.
    const VkPipelineShaderStageCreateInfo shaderStages[2] = {stages->first_stage, stages->second_stage};
    // 10.
    VkGraphicsPipelineCreateInfo info = {};
    info.sType = qzvk_kTypeGraphicsPipelineCreateInfo;
    // Without a fragment stage the count of 1 keeps the driver from reading the second entry.
    info.stageCount = stages->HasFragment() ? 2 : 1;
    info.pStages = shaderStages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = key.pipeline_layout;
    info.renderPass = key.render_pass;
    info.basePipelineIndex = -1;
    const VkResult result = qzvk_Call<PFN_vkCreateGraphicsPipelines_qz>(qzvk.vkCreateGraphicsPipelines)(
        renderer->device, renderer->pipeline_cache, 1, &info, nullptr, &pipeline);
    if (result != VK_SUCCESS)
    {
        // Null tells the destructor that there is nothing to destroy and no count to lower, as the
        // count is raised only after success.
        pipeline = nullptr;
        qzsysdebug::Debug(true, kPipelineModule, "(unable to create pipeline)\n");
        qzrenderer_vulkan_CheckResult(result, __LINE__);
        return false;
    }
    renderer->live_pipelines.fetch_add(1);
    return true;
}

// Of the key, only the program and the pipeline layout shape a compute pipeline, yet the lookup
// still compares all fields. Callers should therefore fill the others the same way each time, or
// equal compute pipelines are made twice.
bool qzrenderer_vulkan_pipeline::CreateCompute()
{
    const qzrenderer_vulkan_program* stages = PipelineStages(key);
    if (stages == nullptr || !stages->IsCompute() || stages->first_stage.module == nullptr)
    {
        qzsysdebug::Debug(true, kPipelineModule, "(unable to create pipeline)\n");
        return false;
    }
    VkComputePipelineCreateInfo info = {};
    info.sType = qzvk_kTypeComputePipelineCreateInfo;
    info.stage = stages->first_stage;
    info.layout = key.pipeline_layout;
    info.basePipelineIndex = -1;
    const VkResult result = qzvk_Call<PFN_vkCreateComputePipelines_qz>(qzvk.vkCreateComputePipelines)(
        renderer->device, renderer->pipeline_cache, 1, &info, nullptr, &pipeline);
    qzrenderer_vulkan_CheckResult(result, __LINE__);
    if (result != VK_SUCCESS)
    {
        pipeline = nullptr;
        return false;
    }
    renderer->live_pipelines.fetch_add(1);
    return true;
}

qzrenderer_vulkan_pipelinecache::qzrenderer_vulkan_pipelinecache(qzrenderer_vulkan& owner, uint32_t programLists)
    : renderer(&owner)
{
    programs.Reserve(programLists);
    for (uint32_t i = 0; i < programLists; ++i)
    {
        programs.EmplaceBack();
    }
}

// Shared by the graphics and compute lookups. The returned handle stays owned by the cache and is
// valid until its render pass is purged or the cache is destroyed.
VkPipeline qzrenderer_vulkan_pipelinecache::Get(const qzrenderer_vulkan_pipelinekey& key, bool compute)
{
    const qzxglshader_program* record = PipelineProgram(key);
    const int32_t id = record != nullptr ? record->id : -1;
    // A missing program is treated as id -1, so both cases end here, before the id is used as an
    // index.
    if (id < 0)
    {
        qzsysdebug::Debug(true, kPipelineModule, "(invalid shader id for shader '%s')\n",
                          record != nullptr ? record->source_name : qzstring_u8());
        return nullptr;
    }
    // An id is an index, so all lists up to it must exist: id 250 with 200 lists adds 51 empty
    // ones. This has to come before the reference to the program's list is taken, since growing
    // the outer list may move the inner ones.
    while (programs.GetCount() <= uint64_t(id))
    {
        if (programs.GetCount() == programs.GetCapacity())
        {
            programs.Reserve(programs.GetCapacity() * 3 / 2 + 4);
        }
        programs.EmplaceBack();
    }
    qzlist<std::unique_ptr<qzrenderer_vulkan_pipeline>>& list = programs[uint64_t(id)];
    for (const std::unique_ptr<qzrenderer_vulkan_pipeline>& made : list)
    {
        if (made->key.Equals(key))
        {
            return made->pipeline;
        }
    }
    // The object is stored before it is created, so a failure below must take it off again;
    // otherwise the next lookup would find the key and return null without trying.
    PipelineGrow(list);
    list.PushBack(std::make_unique<qzrenderer_vulkan_pipeline>(*renderer, key, compute ? "compute" : "graphics"));
    if (compute ? list.Back()->CreateCompute() : list.Back()->CreateGraphics())
    {
        return list.Back()->pipeline;
    }
    list.PopBack(); // a failed key is not remembered: the next draw tries again
    return nullptr;
}

VkPipeline qzrenderer_vulkan_pipelinecache::GetGraphicsPipeline(const qzrenderer_vulkan_pipelinekey& key)
{
    return Get(key, false);
}

VkPipeline qzrenderer_vulkan_pipelinecache::GetComputePipeline(const qzrenderer_vulkan_pipelinekey& key)
{
    return Get(key, true);
}

uint32_t qzrenderer_vulkan_pipelinecache::PurgeRenderPass(VkRenderPass renderPass)
{
    uint32_t purged = 0;
    for (qzlist<std::unique_ptr<qzrenderer_vulkan_pipeline>>& list : programs)
    {
        // Runs from the back so that a removal shifts only entries already visited. The test
        // decrements after comparing, so the unsigned index stops at 0 without wrapping, also for
        // an empty list.
        for (uint64_t i = list.GetCount(); i-- > 0;)
        {
            if (list[i]->key.render_pass == renderPass)
            {
                list.RemoveAt(i);
                ++purged;
            }
        }
    }
    return purged;
}

uint64_t qzrenderer_vulkan_pipelinecache::CountPipelines() const
{
    uint64_t total = 0;
    for (const qzlist<std::unique_ptr<qzrenderer_vulkan_pipeline>>& list : programs)
    {
        total += list.GetCount();
    }
    return total;
}

// Entries are plain data copied into the buckets and do not own their handle, so the layouts are
// destroyed here, once each.
qzrenderer_vulkan_pipelinelayoutcache::~qzrenderer_vulkan_pipelinelayoutcache()
{
    for (qzlist<entry>& bucket : buckets)
    {
        for (const entry& made : bucket)
        {
            qzvk_Call<PFN_vkDestroyPipelineLayout_qz>(qzvk.vkDestroyPipelineLayout)(renderer->device, made.layout,
                                                                                    nullptr);
        }
    }
}

// The result is 0 to 30. Taking the remainder by 31 lets all bits of the hash count, where 32
// would keep just the lowest five.
uint32_t qzrenderer_vulkan_pipelinelayoutcache::BucketOf(const VkDescriptorSetLayout* setLayouts, uint32_t count)
{
    return uint32_t(qzrenderer_vulkan_HashSetLayouts(setLayouts, count) % (kBuckets - 1));
}

// Buckets only narrow the search; a hit needs the same count and the same handles in the same
// order. The range of the call that creates a layout stays with it, so callers should pair a list
// of set layouts with one range.
VkPipelineLayout qzrenderer_vulkan_pipelinelayoutcache::GetPipelineLayout(const VkDescriptorSetLayout* setLayouts,
                                                                          uint32_t setCount,
                                                                          const VkPushConstantRange& range)
{
    // Must precede the copy into the entry, whose array holds six handles.
    if (setCount > kMaxSetLayouts)
    {
        return nullptr;
    }
    qzlist<entry>& bucket = buckets[BucketOf(setLayouts, setCount)];
    for (const entry& made : bucket)
    {
        // For an empty list the count alone decides, so the pointer is not read and may be null.
        if (made.count == setCount &&
            (setCount == 0 || std::memcmp(made.set_layouts, setLayouts, setCount * sizeof(VkDescriptorSetLayout)) == 0))
        {
            return made.layout;
        }
    }
    VkPipelineLayoutCreateInfo info = {};
    info.sType = qzvk_kTypePipelineLayoutCreateInfo;
    info.setLayoutCount = setCount;
    info.pSetLayouts = setLayouts;
    // Vulkan does not accept a push-constant range of size 0, so such a range is left out by its
    // count.
    info.pushConstantRangeCount = range.size != 0 ? 1 : 0;
    info.pPushConstantRanges = &range;
    entry made;
    if (qzvk_Call<PFN_vkCreatePipelineLayout_qz>(qzvk.vkCreatePipelineLayout)(renderer->device, &info, nullptr,
                                                                              &made.layout) != VK_SUCCESS)
    {
        return nullptr;
    }
    for (uint32_t i = 0; i < setCount; ++i)
    {
        made.set_layouts[i] = setLayouts[i];
    }
    made.count = setCount;
    if (bucket.GetCount() == bucket.GetCapacity())
    {
        bucket.Reserve(bucket.GetCapacity() == 0 ? 2 : bucket.GetCapacity() * 2);
    }
    bucket.PushBack(made);
    ++count;
    return made.layout;
}

// To be called when a render pass goes away: the driver may give a later one the same handle, and
// a key kept from the old one would then match it. The mutex guards the list of contexts, while
// the caches have no lock of their own, so their threads must not be looking up pipelines
// meanwhile.
void qzrenderer_vulkan::PurgePipelinesForRenderPass(VkRenderPass renderPass)
{
    std::lock_guard lock(context_list_mutex);
    for (qzrenderer_vulkan_threadcontext* context : thread_contexts)
    {
        if (context->pipelines != nullptr)
        {
            context->pipelines->PurgeRenderPass(renderPass);
        }
    }
}

// Each context keeps its own texture sets, so the resource has to be evicted from all of them;
// contexts that have none yet are skipped.
void qzrenderer_vulkan::EvictTextureResource(uint64_t handle)
{
    std::lock_guard lock(context_list_mutex);
    for (qzrenderer_vulkan_threadcontext* context : thread_contexts)
    {
        if (context->texture_sets != nullptr)
        {
            context->texture_sets->EvictResource(handle);
        }
    }
}
