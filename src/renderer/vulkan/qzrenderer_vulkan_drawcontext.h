#pragma once
#include "core/memory/qzlist.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_pipelinekey.h"
#include "renderer/vulkan/qzvk_api_commands.h"

#include <cstdint>
#include <memory>

class qzrenderer_vulkan;
class qzrenderer_vulkan_commandlist;
class qzrenderer_vulkan_framebuffer;
class qzrenderer_vulkan_stagingbuffer;
class qzrenderer_vulkan_threadcontext;

// The back end's object behind one command-buffer record of the application: its render state, pipeline state,
// the cache of what was last bound, and a ring of frame command buffers, one per frame in flight. It records
// directly into the current ring entry, or, while a command list is attached, into that list (any thread may
// then fill it). Otherwise used by the thread of its thread context.
class qzrenderer_vulkan_drawcontext : public qzrenderer_state
{
public:
    static constexpr uint64_t kStagingListRoom = 256;

    qzrenderer_vulkan_drawcontext(qzrenderer_vulkan& owner, qzrenderer_vulkan_threadcontext* context,
                                  const qzstring_u8& recordName);
    ~qzrenderer_vulkan_drawcontext() override;

    virtual qzrenderer_vulkan_threadcontext* GetThreadContext() const { return thread_context; }

    // The ring (swap-chain image count + 1 entries, each "cb") and its per-frame staging lists.
    bool CreateRing();

    // The rule of every recording operation: with a command list attached the command is appended to it,
    // otherwise issued at once on the current ring entry's command buffer. Never both.
    template <typename AppendFn, typename IssueFn> void Record(AppendFn&& append, IssueFn&& issue)
    {
        if (command_list != nullptr)
        {
            append(*command_list);
        }
        else
        {
            issue(GetCurrentCommandBuffer());
        }
    }

    // A barrier of one image (null image: a plain execution dependency), by the rule above.
    void RecordImageBarrier(VkFlags sourceStages, VkFlags destinationStages, const VkImageMemoryBarrier* barrier);

    // Keeps a staging buffer in use until the current ring entry's work is known to be finished.
    void AddStagingBuffer(qzrenderer_vulkan_stagingbuffer* staging);

    // The Vulkan command buffer of the ring entry at the ring position; null without a ring.
    VkCommandBuffer GetCurrentCommandBuffer() const;

    qzrenderer_vulkan_threadcontext* thread_context = nullptr;
    qzrenderer_vulkan* renderer = nullptr;
    qzrenderer_vulkan_commandlist* command_list = nullptr; // attached at the last begin; null = direct

    // What was last bound; cleared at begin and end so the first draw binds again.
    VkBuffer bound_vertex_buffer = nullptr;
    uint64_t bound_vertex_offset = 0;
    VkBuffer bound_index_buffer = nullptr;
    VkPipeline bound_pipeline = nullptr;

    qzrenderer_vulkan_pipelinekey pipeline_key;
    uint8_t push_constants[128] = {};
    VkFlags push_constant_stages = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_COMPUTE_BIT;
    VkPushConstantRange push_constant_range = {VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_COMPUTE_BIT, 0, 128};

    VkDescriptorSet bound_sets[6] = {};
    uint32_t bound_dynamic_offsets[6] = {};
    uint32_t bound_set_count = 0;
    uint32_t bound_offset_count = 0;

    qzrenderer_vulkan_framebuffer* render_target = nullptr; // of the open render pass
    bool swapchain_target = false;
    uint32_t ring_position = 0;
    qzlist<std::unique_ptr<qzrenderer_vulkan_framecb>> ring;
    qzlist<qzlist<qzrenderer_vulkan_stagingbuffer*>> frame_staging; // one per ring entry
};
