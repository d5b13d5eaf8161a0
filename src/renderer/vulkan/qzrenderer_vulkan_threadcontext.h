#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_descriptors.h"
#include "renderer/vulkan/qzrenderer_vulkan_pipeline.h"
#include "renderer/vulkan/qzrenderer_vulkan_uniformring.h"
#include "renderer/vulkan/qzvk_api.h"
#include "renderer/vulkan/qzvk_api_commands.h"

#include <cstdint>
#include <memory>
#include <mutex>

class qzrenderer_vulkan;
class qzrenderer_vulkan_drawcontext;
class qzrenderer_vulkan_sbch;
class qzrenderer_vulkan_streambuffers;
class qzxglshader;

// The sets one draw binds: set layouts (the pipeline layout's key), sets at set numbers 0, 1, 2 ... and one dynamic
// offset per dynamic uniform buffer. Six of each at most; further ones are dropped.
struct qzrenderer_vulkan_setlist
{
    static constexpr uint32_t kMaxEntries = 6;

    void AddSet(VkDescriptorSetLayout layout, VkDescriptorSet set)
    {
        if (set_count < kMaxEntries)
        {
            layouts[set_count] = layout;
            sets[set_count] = set;
            ++set_count;
        }
    }

    void AddOffset(uint32_t offset)
    {
        if (offset_count < kMaxEntries)
        {
            offsets[offset_count++] = offset;
        }
    }

    VkDescriptorSetLayout layouts[kMaxEntries] = {};
    VkDescriptorSet sets[kMaxEntries] = {};
    uint32_t offsets[kMaxEntries] = {};
    uint32_t set_count = 0;
    uint32_t offset_count = 0;
};

// A set of ub_common with two storage buffers, made once per pair.
struct qzrenderer_vulkan_storagepairset
{
    VkBuffer first = nullptr;
    VkBuffer second = nullptr;
    uint32_t count = 0;
    std::unique_ptr<qzrenderer_vulkan_uniformset> set;
};
class qzrenderer_vulkan_stagingbuffer;

// The recording state of one thread: its command pool (which allocates the rings of the draw contexts made on the
// thread and the buffers of its staging command holders), its fixed and transient staging buffers and its staging
// command holders. Registered in the renderer's context list for its life. Used by its own thread; the pools and
// the holder list each have a mutex because the submitting thread polls them and other threads take staging
// buffers from the main context's pools.
class qzrenderer_vulkan_threadcontext
{
public:
    // Creates the command pool (resettable buffers, the renderer's graphics family); on failure an error line and a
    // null pool. The streamed and uniform sizes are kept for the streamed buffers and rings.
    qzrenderer_vulkan_threadcontext(qzrenderer_vulkan& owner, const qzstring_u8& contextName,
                                    uint32_t streamVertexBytes = 0, uint32_t streamIndexBytes = 0,
                                    uint32_t customUniformBytes = 0, uint32_t commonUniformBytes = 0);
    // Waits for the queue, releases the staging work and pools, then leaves the renderer's context list.
    virtual ~qzrenderer_vulkan_threadcontext();

    // A staging holder, begun: a free one (freed by this poll or an earlier one) or a new one.
    qzrenderer_vulkan_sbch* GetIsActiveFlag();
    // Ends the current holder (if any) and queues it for the next frame submission.
    void EndStagingCommandBuffer();
    // A staging buffer of at least size bytes, marked in use: a fixed one of a fitting size, else a new transient
    // one. Null only when a transient one could not be made.
    qzrenderer_vulkan_stagingbuffer* AcquireStagingBuffer(uint32_t size, const qzstring_u8& bufferName);
    // Frees holders whose fence has signalled and destroys transient buffers no longer in use.
    void PollStaging();
    // Waits for every holder and destroys the transient pool.
    void ReleaseStaging();
    // Fills the fixed pool from a table of {count, size} rows; logs the count and whole MiB.
    void PreallocateStaging(const uint32_t (*table)[2], uint32_t rows);

    // The sets and dynamic offsets of a draw or dispatch of shader with the storage buffers given (none: count 0):
    // writes the common block into a new ub_common slice when the state's common values changed, and the shader's
    // custom uniforms into a ub_custom slice; then finds the pipeline layout and stores it in the draw context.
    void GatherDescriptorSets(qzrenderer_vulkan_drawcontext& draw, qzxglshader& shader,
                              const qzrenderer_vulkan_buffer* const* storage, uint32_t storageCount,
                              qzrenderer_vulkan_setlist& out);

    // Destroys the pipelines, pipeline and texture layouts and frees the context's sets: at its end, or at the
    // renderer's before the pool and device go. Under the renderer's context-list mutex.
    void ReleaseDescriptorObjects();

    // The holder to record into for an upload outside a draw context: the current one, else a new begun one.
    qzrenderer_vulkan_sbch* GetStagingHolder();

    qzrenderer_vulkan_threadcontext(const qzrenderer_vulkan_threadcontext&) = delete;
    qzrenderer_vulkan_threadcontext& operator=(const qzrenderer_vulkan_threadcontext&) = delete;

    qzrenderer_vulkan* renderer = nullptr;
    qzstring_u8 name; // "main" for the renderer's own context, else the thread's name
    VkCommandPool command_pool = nullptr;
    std::mutex fixed_staging_mutex;
    qzlist<std::unique_ptr<qzrenderer_vulkan_stagingbuffer>> fixed_staging;
    uint32_t fixed_smallest = ~0u; // of the fixed pool; all bits set while it is empty
    uint32_t fixed_largest = 0;
    std::mutex transient_staging_mutex;
    qzlist<std::unique_ptr<qzrenderer_vulkan_stagingbuffer>> transient_staging;
    std::mutex holder_mutex;
    qzlist<std::unique_ptr<qzrenderer_vulkan_sbch>> holders;
    qzrenderer_vulkan_sbch* current_holder = nullptr; // null when none is open
    int32_t staging_nesting = 0;                      // raised by gl_StagingBuffersBegin, lowered by its end
    uint64_t pipeline_layout_count = 0;
    uint32_t stream_vertex_bytes = 0;
    uint32_t stream_index_bytes = 0;
    uint32_t custom_uniform_bytes = 0; // the rings' sizes: at least 64 KiB and 16 common blocks
    uint32_t common_uniform_bytes = 0;
    // The streamed-draw rings; none for a context made without a vertex size.
    std::unique_ptr<qzrenderer_vulkan_streambuffers> stream_buffers;
    // One dynamic uniform buffer each (custom uniforms, ub_common), and ub_common with two storage buffers; for the
    // vertex, fragment and compute stages.
    VkDescriptorSetLayout custom_uniform_set_layout = nullptr;
    VkDescriptorSetLayout common_uniform_set_layout = nullptr;
    VkDescriptorSetLayout storage_set_layout = nullptr;
    qzrenderer_vulkan_uniformring custom_uniform_ring; // "ub_custom", written by the draws
    qzrenderer_vulkan_uniformring common_uniform_ring; // "ub_common"
    // The set of "ub_common" (one "cu" block per draw, picked by the dynamic offset); none without the ring.
    qzrenderer_vulkan_uniformset common_set;
    uint32_t common_slice_offset = 0; // of the last common block written
    qzlist<std::unique_ptr<qzrenderer_vulkan_storagepairset>> storage_pair_sets;
    // One set over ub_custom per custom block size, indexed by the size; empty entries until a shader needs one.
    qzlist<std::unique_ptr<qzrenderer_vulkan_uniformset>> custom_sets;
    // The texture-list sets of this thread's draws, and the texture-list layouts they and the pipeline layouts are
    // made with (shared by shaders whose samplers have the same shape).
    std::unique_ptr<qzrenderer_vulkan_texturesetcache> texture_sets;
    std::unique_ptr<qzrenderer_vulkan_pipelinelayoutcache> pipeline_layouts;
    std::unique_ptr<qzrenderer_vulkan_pipelinecache> pipelines;
};
