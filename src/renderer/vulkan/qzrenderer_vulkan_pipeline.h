#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_view.h"
#include "renderer/vulkan/qzrenderer_vulkan_pipelinekey.h"
#include "renderer/vulkan/qzvk_api_pipelines.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class qzrenderer_vulkan;
class qzxglshader_description;

// The blend factor of a blend code of the pipeline state; any unknown code gives ONE.
VkBlendFactor qzrenderer_vulkan_ToVkBlendFactor(uint8_t code);
// The attribute format of a vertex-format word's component type and count.
VkFormat qzrenderer_vulkan_AttributeFormat(uint8_t componentType, uint8_t components);
// The sample count of an MSAA kind (0 one, 1 two, 2 four, 3 and 4 eight) among the counts the framebuffers
// support: the largest of 8, 4, 2 up to the request that is supported, else 1. Kinds above 4 give 1.
VkFlags qzrenderer_vulkan_SampleCount(uint8_t msaaKind, VkFlags supportedCounts);
// FNV-1a 64 of the bytes (offset basis 0xcbf29ce484222325, prime 0x100000001b3).
uint64_t qzrenderer_vulkan_Fnv1a64(const uint8_t* bytes, size_t count);
// The set-layout list's hash: each handle's FNV-1a 64 over its eight little-endian bytes, combined in order.
uint64_t qzrenderer_vulkan_HashSetLayouts(const VkDescriptorSetLayout* layouts, uint32_t count);

// The vertex input of a program drawn with a format: for each input the description declares, in order, an
// attribute at location = its place, from the format's first word of the same semantic. False when one has no
// such word. Eight at most are described; later ones are still looked up.
bool qzrenderer_vulkan_VertexAttributes(
    const qzxglshader_description& description, const qzxglvertexformat& format,
    VkVertexInputAttributeDescription (&attributes)[qzxglvertexformat::kMaxAttributes], uint32_t& count);
// Topology by primitive kind (0 lines, 2 strips, else triangles); restart only for strips.
VkPipelineInputAssemblyStateCreateInfo qzrenderer_vulkan_InputAssemblyOf(const qzrenderer_vulkan_pipelinekey& key);
// Depth test and writes unless switched off, equal for depth function 1 else greater-or-equal; the stencil state
// by mode with the reference byte as compare mask and reference.
VkPipelineDepthStencilStateCreateInfo qzrenderer_vulkan_DepthStencilOf(const qzrenderer_vulkan_pipelinekey& key);

// One pipeline made for a key: graphics or compute. Destroys its pipeline with it (lowering the renderer's count).
class qzrenderer_vulkan_pipeline
{
public:
    qzrenderer_vulkan_pipeline(qzrenderer_vulkan& owner, const qzrenderer_vulkan_pipelinekey& pipelineKey,
                               const char* kindName);
    ~qzrenderer_vulkan_pipeline();
    qzrenderer_vulkan_pipeline(const qzrenderer_vulkan_pipeline&) = delete;
    qzrenderer_vulkan_pipeline& operator=(const qzrenderer_vulkan_pipeline&) = delete;

    // From the key copy: vertex input by the program's declared attributes, fixed-function state, the program's
    // stages; false (logged) when an attribute has no entry in the vertex format or the driver refuses.
    bool CreateGraphics();
    // The program's compute stage with the key's pipeline layout.
    bool CreateCompute();

    qzrenderer_vulkan* renderer = nullptr;
    VkPipeline pipeline = nullptr;
    qzrenderer_vulkan_pipelinekey key;
    qzstring_view kind;
};

// One thread context's pipelines: one list per program id, in creation order. No lock: one thread at a time.
class qzrenderer_vulkan_pipelinecache
{
public:
    static constexpr uint32_t kInitialPrograms = 200;

    explicit qzrenderer_vulkan_pipelinecache(qzrenderer_vulkan& owner, uint32_t programLists = kInitialPrograms);
    ~qzrenderer_vulkan_pipelinecache() = default;
    qzrenderer_vulkan_pipelinecache(const qzrenderer_vulkan_pipelinecache&) = delete;
    qzrenderer_vulkan_pipelinecache& operator=(const qzrenderer_vulkan_pipelinecache&) = delete;

    // The pipeline of an equal key, else a new one; null (nothing kept) on failure or for a negative program id
    // (logged). Lists up to the program id are added as needed.
    VkPipeline GetGraphicsPipeline(const qzrenderer_vulkan_pipelinekey& key);
    VkPipeline GetComputePipeline(const qzrenderer_vulkan_pipelinekey& key);
    // Destroys every pipeline made for the render pass; how many went.
    uint32_t PurgeRenderPass(VkRenderPass renderPass);
    uint64_t CountPipelines() const;

    qzrenderer_vulkan* renderer = nullptr;
    qzlist<qzlist<std::unique_ptr<qzrenderer_vulkan_pipeline>>> programs;

private:
    VkPipeline Get(const qzrenderer_vulkan_pipelinekey& key, bool compute);
};

// One thread context's pipeline layouts by the list of set layouts they are made of (the push-constant range
// takes no part). 32 buckets by qzrenderer_vulkan_HashSetLayouts modulo 31. Destroys its layouts with it.
class qzrenderer_vulkan_pipelinelayoutcache
{
public:
    static constexpr uint32_t kBuckets = 32;
    static constexpr uint32_t kMaxSetLayouts = 6;

    struct entry
    {
        VkDescriptorSetLayout set_layouts[kMaxSetLayouts] = {};
        uint32_t count = 0;
        VkPipelineLayout layout = nullptr;
    };

    explicit qzrenderer_vulkan_pipelinelayoutcache(qzrenderer_vulkan& owner)
        : renderer(&owner)
    {
    }

    ~qzrenderer_vulkan_pipelinelayoutcache();
    qzrenderer_vulkan_pipelinelayoutcache(const qzrenderer_vulkan_pipelinelayoutcache&) = delete;
    qzrenderer_vulkan_pipelinelayoutcache& operator=(const qzrenderer_vulkan_pipelinelayoutcache&) = delete;

    static uint32_t BucketOf(const VkDescriptorSetLayout* setLayouts, uint32_t count);

    // The layout of these set layouts, made when missing with the range when its size is not 0. Null when the
    // driver refuses (nothing kept) or for more than six set layouts.
    VkPipelineLayout GetPipelineLayout(const VkDescriptorSetLayout* setLayouts, uint32_t count,
                                       const VkPushConstantRange& range);

    qzrenderer_vulkan* renderer = nullptr;
    uint64_t count = 0;
    qzlist<entry> buckets[kBuckets];
};
