#pragma once
#include "core/qzlist.h"
#include "renderer/qztexture_index_table.h"
#include "renderer/vulkan/qzvk_api_pipelines.h"

#include <cstdint>
#include <memory>

class qzrenderer_vulkan;
struct qzrenderer_vulkan_buffer;

// A descriptor-set layout and what it was made from: one dynamic uniform buffer, or one binding per sampler entry
// of a shader description (binding = the entry's place). Destroys its layout with it. The thread context that owns
// it; no lock.
class qzrenderer_vulkan_setlayout
{
public:
    static constexpr uint32_t kMaxBindings = 16;

    explicit qzrenderer_vulkan_setlayout(qzrenderer_vulkan& owner)
        : renderer(&owner)
    {
    }

    ~qzrenderer_vulkan_setlayout();
    qzrenderer_vulkan_setlayout(const qzrenderer_vulkan_setlayout&) = delete;
    qzrenderer_vulkan_setlayout& operator=(const qzrenderer_vulkan_setlayout&) = delete;

    // Binding 0, a dynamic uniform buffer for the vertex, fragment and compute stages. False when the driver
    // refuses; the layout then stays null.
    bool CreateForUniformBuffer();
    // Binding i for entry i (16 at most): a uniform texel buffer for a buffer target (5), else a combined image
    // sampler; stages by the entry's mask (1 vertex, 3 vertex and fragment, else fragment).
    bool CreateForTextures(const qzlist<qztexture_index_row>& entries);

    // Whether entries have the shape of this layout's: as many, each with the same stage mask and target.
    bool Fits(const qzlist<qztexture_index_row>& entries) const;

    qzrenderer_vulkan* renderer = nullptr;
    VkDescriptorSetLayout layout = nullptr;
    uint64_t binding_count = 0;
    VkDescriptorSetLayoutBinding bindings[kMaxBindings] = {};
    qzlist<qztexture_index_row> sampler_entries; // empty for a uniform layout
};

using qzrenderer_vulkan_setlayoutlist = qzlist<std::unique_ptr<qzrenderer_vulkan_setlayout>>;

// The first layout of the list that fits the entries, else a new one made for them and appended (also when the
// driver refuses it: the record then holds a null layout).
qzrenderer_vulkan_setlayout* qzrenderer_vulkan_setlayout_FindOrCreate(qzrenderer_vulkan& owner,
                                                                      qzrenderer_vulkan_setlayoutlist& list,
                                                                      const qzlist<qztexture_index_row>& entries);

// A set of one dynamic uniform buffer (binding 0), alone or with up to two storage buffers (bindings 1 and 2).
// Frees its set with it. Any thread: the pool is reached under the renderer's descriptor mutex.
class qzrenderer_vulkan_uniformset
{
public:
    static constexpr uint32_t kMaxStorageBuffers = 2;

    qzrenderer_vulkan_uniformset() = default;

    ~qzrenderer_vulkan_uniformset() { Release(); }

    qzrenderer_vulkan_uniformset(const qzrenderer_vulkan_uniformset&) = delete;
    qzrenderer_vulkan_uniformset& operator=(const qzrenderer_vulkan_uniformset&) = delete;

    // A set of the layout with the buffer at binding 0, range bytes per draw (the dynamic offset picks the slice).
    // False with "(unable to create ds for uniform buffer -> %u)" when the pool gives no set.
    bool CreateForUniformBuffer(qzrenderer_vulkan& owner, VkDescriptorSetLayout setLayout, VkBuffer uniformBuffer,
                                uint64_t range);
    // The same, and the storage buffers whole at bindings 1 and 2 in list order. A list of more than two is
    // refused with a log line before any set is taken: the layout has no binding for a third.
    bool CreateForUniformAndStorageBuffers(qzrenderer_vulkan& owner, VkDescriptorSetLayout setLayout,
                                           VkBuffer uniformBuffer, uint64_t range,
                                           const qzlist<const qzrenderer_vulkan_buffer*>& storage);
    // Frees the set, if one is held.
    void Release();

    qzrenderer_vulkan* renderer = nullptr;
    VkDescriptorSet set = nullptr;
};
