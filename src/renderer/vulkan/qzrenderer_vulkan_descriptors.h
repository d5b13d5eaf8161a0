#pragma once
#include "core/memory/qzlist.h"
#include "renderer/qztexture_index_table.h"
#include "renderer/vulkan/qzvk_api_pipelines.h"

#include <cstdint>
#include <memory>

class qzrenderer_vulkan;
struct qzrenderer_vulkan_buffer;
class qzxglshader_description;
class qzxgltexture_set;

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

// One cached texture-list set: the set, the layout it was made with and the resource handle of each texture of
// the texture set in order. Frees its set with it.
class qzrenderer_vulkan_texturesetentry
{
public:
    static constexpr uint32_t kMaxHandles = 16;

    qzrenderer_vulkan_texturesetentry() = default;

    ~qzrenderer_vulkan_texturesetentry() { Release(); }

    qzrenderer_vulkan_texturesetentry(const qzrenderer_vulkan_texturesetentry&) = delete;
    qzrenderer_vulkan_texturesetentry& operator=(const qzrenderer_vulkan_texturesetentry&) = delete;

    // A set of the layout with texture i at binding i: a uniform texel buffer for a texel-buffer texture, else a
    // combined image sampler in the shader-read layout. False with "(unable to create ds for texture list -> %u)"
    // when the pool gives no set; false (logged) before any set is taken when a texture has no device object.
    bool Create(qzrenderer_vulkan& owner, const qzrenderer_vulkan_setlayout& setLayout,
                const qzxgltexture_set& textures);
    void Release();
    bool Holds(uint64_t handle) const;

    qzrenderer_vulkan* renderer = nullptr;
    VkDescriptorSet set = nullptr;
    VkDescriptorSetLayout layout = nullptr;
    uint64_t handles[kMaxHandles] = {};
    uint64_t handle_count = 0;
};

// One thread context's texture-list sets by the texture set's key: 1,024 buckets (key modulo 1,023), and the
// texture-list layouts they were made with. Its thread alone, but for EvictResource at the present.
class qzrenderer_vulkan_texturesetcache
{
public:
    static constexpr uint32_t kBuckets = 1024;

    struct found
    {
        VkDescriptorSetLayout layout = nullptr;
        VkDescriptorSet set = nullptr;
    };

    explicit qzrenderer_vulkan_texturesetcache(qzrenderer_vulkan& owner);
    ~qzrenderer_vulkan_texturesetcache();
    qzrenderer_vulkan_texturesetcache(const qzrenderer_vulkan_texturesetcache&) = delete;
    qzrenderer_vulkan_texturesetcache& operator=(const qzrenderer_vulkan_texturesetcache&) = delete;

    // The set of these textures (same textures in the same order), made on first need with the layout of the
    // description's samplers. A set the pool cannot give is not cached: the answer then has a null set, and a
    // later draw tries again.
    found GetDescriptorSet(qzxgltexture_set& textures, const qzxglshader_description& description);
    // Drops every entry one of whose textures has this resource handle (the texture's objects are going).
    void EvictResource(uint64_t handle);

    qzrenderer_vulkan* renderer = nullptr;
    uint64_t count = 0;
    qzlist<std::unique_ptr<qzrenderer_vulkan_texturesetentry>> buckets[kBuckets];
    qzrenderer_vulkan_setlayoutlist layouts;
};
