/*
 * Creates descriptor set layouts and fills descriptor sets for uniform buffers, storage buffers
 * and texture lists. Sets come from one pool through AllocateDescriptorSet and go back through
 * FreeDescriptorSet, both under the pool's mutex. For textures, the cache looks for an entry with
 * the same resource handles; on a miss it finds or creates a fitting layout, then allocates and
 * writes a new set. When a resource goes, EvictResource drops the entries that hold its handle.
 * The layouts stay until the cache is destroyed, after the sets made with them.
 */
#include "renderer/vulkan/qzrenderer_vulkan_descriptors.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <mutex>

namespace
{
constexpr int32_t kDescriptorBufferTarget = 5; // sampler kind of a texel buffer
// Covers graphics and compute, so one uniform buffer layout can serve both kinds of pipeline.
constexpr VkFlags kDescriptorAllStages =
    VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT | VK_SHADER_STAGE_COMPUTE_BIT;

// Builds the Vulkan layout from the bindings the caller has filled in. On failure layout is null,
// which the destructor takes as nothing to destroy.
bool DescriptorMakeLayout(qzrenderer_vulkan_setlayout& record)
{
    VkDescriptorSetLayoutCreateInfo info = {};
    info.sType = qzvk_kTypeDescriptorSetLayoutCreateInfo;
    info.bindingCount = uint32_t(record.binding_count);
    info.pBindings = record.bindings;
    if (record.renderer->device == nullptr ||
        qzvk_Call<PFN_vkCreateDescriptorSetLayout>(qzvk.vkCreateDescriptorSetLayout)(
            record.renderer->device, &info, nullptr, &record.layout) != VK_SUCCESS)
    {
        record.layout = nullptr;
        return false;
    }
    return true;
}

// A mask of 1 gives vertex and 3 gives vertex and fragment; every other value, 0 and 2 included,
// gives fragment alone.
VkFlags DescriptorStages(int32_t mask)
{
    if (mask == 1)
    {
        return VK_SHADER_STAGE_VERTEX_BIT;
    }
    return mask == 3 ? VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT : VK_SHADER_STAGE_FRAGMENT_BIT;
}

// A set of the layout, or the pool's refusal logged with the result.
bool DescriptorAllocateUniform(qzrenderer_vulkan& owner, VkDescriptorSetLayout setLayout, VkDescriptorSet& set)
{
    const VkResult result = owner.AllocateDescriptorSet(set, setLayout);
    if (result != VK_SUCCESS)
    {
        // Reset so that a later Release doesn't hand an invalid handle to the pool.
        set = nullptr;
        qzsysdebug::Debug(true, "qzrenderer_vulkan", "(unable to create ds for uniform buffer -> %u)\n",
                          uint32_t(result));
        return false;
    }
    return true;
}

// Prepares a write of one descriptor. The caller still has to set the info pointer that belongs to
// the type, and what it points at must live until vkUpdateDescriptorSets returns.
VkWriteDescriptorSet DescriptorWrite(VkDescriptorSet set, uint32_t binding, int32_t type)
{
    VkWriteDescriptorSet write = {};
    write.sType = qzvk_kTypeWriteDescriptorSet;
    write.dstSet = set;
    write.dstBinding = binding;
    write.descriptorCount = 1;
    write.descriptorType = type;
    return write;
}
} // namespace

VkResult qzrenderer_vulkan::AllocateDescriptorSet(VkDescriptorSet& set, VkDescriptorSetLayout setLayout)
{
    VkDescriptorSetAllocateInfo info = {};
    info.sType = qzvk_kTypeDescriptorSetAllocateInfo;
    info.descriptorPool = descriptor_pool;
    info.descriptorSetCount = 1;
    info.pSetLayouts = &setLayout;
    // Vulkan requires allocations from and frees to the same pool to be synchronised by the
    // application; FreeDescriptorSet takes the same mutex.
    std::lock_guard lock(descriptor_pool_mutex);
    const VkResult result =
        qzvk_Call<PFN_vkAllocateDescriptorSets_qz>(qzvk.vkAllocateDescriptorSets)(device, &info, &set);
    // Only a real set is counted, so the counter matches the one taken off for each set freed.
    if (result == VK_SUCCESS)
    {
        live_descriptor_sets.fetch_add(1);
    }
    return result;
}

// Gives the set back and nulls the caller's handle, so a repeated call does nothing. By Vulkan's
// rules no pending command buffer may still use the set.
void qzrenderer_vulkan::FreeDescriptorSet(VkDescriptorSet& set)
{
    if (set == nullptr)
    {
        return;
    }
    std::lock_guard lock(descriptor_pool_mutex);
    qzvk_Call<PFN_vkFreeDescriptorSets_qz>(qzvk.vkFreeDescriptorSets)(device, descriptor_pool, 1, &set);
    set = nullptr;
    live_descriptor_sets.fetch_sub(1);
}

qzrenderer_vulkan_setlayout::~qzrenderer_vulkan_setlayout()
{
    if (layout != nullptr)
    {
        qzvk_Call<PFN_vkDestroyDescriptorSetLayout>(qzvk.vkDestroyDescriptorSetLayout)(renderer->device, layout,
                                                                                       nullptr);
    }
}

// One dynamic uniform buffer at binding 0: the offset is given at bind time, so a single set can
// serve many places in the buffer.
bool qzrenderer_vulkan_setlayout::CreateForUniformBuffer()
{
    bindings[0] = {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1, kDescriptorAllStages, nullptr};
    binding_count = 1;
    sampler_entries.Clear();
    return DescriptorMakeLayout(*this);
}

// Binding numbers are the positions in entries, which is the order the texture sets are written
// in. An entry of sampler kind 5 becomes a texel buffer, any other a combined image sampler;
// entries past kMaxBindings get no binding.
bool qzrenderer_vulkan_setlayout::CreateForTextures(const qzlist<qztexture_index_row>& entries)
{
    sampler_entries = entries;
    binding_count = 0;
    for (uint64_t i = 0; i < entries.GetCount() && binding_count < kMaxBindings; ++i)
    {
        const int32_t type = entries[i].sampler_kind == kDescriptorBufferTarget
                                 ? VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER
                                 : VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        bindings[binding_count++] = {uint32_t(i), type, 1, DescriptorStages(entries[i].stages), nullptr};
    }
    return DescriptorMakeLayout(*this);
}

// Layouts are interchangeable when stages and sampler kind agree position by position. The order
// counts: the same two entries swapped don't fit if they differ in either field.
bool qzrenderer_vulkan_setlayout::Fits(const qzlist<qztexture_index_row>& entries) const
{
    if (sampler_entries.GetCount() != entries.GetCount())
    {
        return false;
    }
    for (uint64_t i = 0; i < entries.GetCount(); ++i)
    {
        if (sampler_entries[i].stages != entries[i].stages ||
            sampler_entries[i].sampler_kind != entries[i].sampler_kind)
        {
            return false;
        }
    }
    return true;
}

// Searches linearly and adds a layout when none fits. The returned pointer stays good while the
// list grows, because growth moves the owning pointers and not the records.
qzrenderer_vulkan_setlayout* qzrenderer_vulkan_setlayout_FindOrCreate(qzrenderer_vulkan& owner,
                                                                      qzrenderer_vulkan_setlayoutlist& list,
                                                                      const qzlist<qztexture_index_row>& entries)
{
    for (const std::unique_ptr<qzrenderer_vulkan_setlayout>& record : list)
    {
        if (record->Fits(entries))
        {
            return record.get();
        }
    }
    if (list.GetCount() == list.GetCapacity())
    {
        // Grows by half plus four: a full list of 1024 asks for 1540, and an empty one for 4.
        list.Reserve(list.GetCapacity() * 3 / 2 + 4);
    }
    list.PushBack(std::make_unique<qzrenderer_vulkan_setlayout>(owner));
    list.Back()->CreateForTextures(entries);
    return list.Back().get();
}

// Replaces any set held before. range is the size of the window the shader sees; the dynamic
// offset given at bind time moves that window through the buffer.
bool qzrenderer_vulkan_uniformset::CreateForUniformBuffer(qzrenderer_vulkan& owner, VkDescriptorSetLayout setLayout,
                                                          VkBuffer uniformBuffer, uint64_t range)
{
    Release();
    if (!DescriptorAllocateUniform(owner, setLayout, set))
    {
        return false;
    }
    renderer = &owner;
    const VkDescriptorBufferInfo info = {uniformBuffer, 0, range};
    VkWriteDescriptorSet write = DescriptorWrite(set, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC);
    write.pBufferInfo = &info;
    qzvk_Call<PFN_vkUpdateDescriptorSets_qz>(qzvk.vkUpdateDescriptorSets)(owner.device, 1, &write, 0, nullptr);
    return true;
}

// The uniform buffer takes binding 0 and the storage buffers follow in list order at 1 and 2, so
// setLayout must declare these bindings. The old set is released first, so after a false return
// the object holds none.
bool qzrenderer_vulkan_uniformset::CreateForUniformAndStorageBuffers(
    qzrenderer_vulkan& owner, VkDescriptorSetLayout setLayout, VkBuffer uniformBuffer, uint64_t range,
    const qzlist<const qzrenderer_vulkan_buffer*>& storage)
{
    Release();
    if (storage.GetCount() > kMaxStorageBuffers)
    {
        qzsysdebug::Debug(true, "qzrenderer_vulkan", "(unable to create ds for %u storage buffers: two at most)\n",
                          uint32_t(storage.GetCount()));
        return false;
    }
    if (!DescriptorAllocateUniform(owner, setLayout, set))
    {
        return false;
    }
    renderer = &owner;
    VkDescriptorBufferInfo infos[1 + kMaxStorageBuffers] = {};
    VkWriteDescriptorSet writes[1 + kMaxStorageBuffers] = {};
    infos[0] = {uniformBuffer, 0, range};
    writes[0] = DescriptorWrite(set, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC);
    writes[0].pBufferInfo = &infos[0];
    uint32_t count = 1;
    for (const qzrenderer_vulkan_buffer* buffer : storage)
    {
        // Storage buffers are bound whole, from offset 0, unlike the uniform buffer with its
        // range.
        infos[count] = {buffer->buffer, 0, buffer->size};
        writes[count] = DescriptorWrite(set, count, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
        writes[count].pBufferInfo = &infos[count];
        ++count;
    }
    qzvk_Call<PFN_vkUpdateDescriptorSets_qz>(qzvk.vkUpdateDescriptorSets)(owner.device, count, writes, 0, nullptr);
    return true;
}

// May be called repeatedly: the handle is null afterwards, and a null handle frees nothing.
void qzrenderer_vulkan_uniformset::Release()
{
    if (set != nullptr && renderer != nullptr)
    {
        renderer->FreeDescriptorSet(set);
    }
    set = nullptr;
}

namespace
{
// Null when the slot has no texture, or when the texture has no device object of this back end's
// type.
const qzrenderer_vulkan_texture* DescriptorTextureObject(const qzxgltexture_set& textures, uint32_t i)
{
    const qztexture* texture = textures.GetBinding(i).texture;
    return texture != nullptr ? dynamic_cast<const qzrenderer_vulkan_texture*>(texture->renderer_object.get())
                              : nullptr;
}
} // namespace

// Writes one descriptor per texture, with the slot number as the binding, and keeps the resource
// handles in the same order for the cache to compare. The layout is only borrowed and must outlive
// its use here.
bool qzrenderer_vulkan_texturesetentry::Create(qzrenderer_vulkan& owner, const qzrenderer_vulkan_setlayout& setLayout,
                                               const qzxgltexture_set& textures)
{
    Release();
    const uint32_t count = textures.GetCount() < kMaxHandles ? textures.GetCount() : kMaxHandles;
    // All textures are checked before a set is allocated, so a missing one costs nothing from the
    // pool, and the second loop can dereference the objects without testing them.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (DescriptorTextureObject(textures, i) == nullptr)
        {
            qzsysdebug::Debug(true, "qzrenderer_vulkan", "(texture list: texture %u has no device object)\n", i);
            return false;
        }
    }
    const VkResult result = owner.AllocateDescriptorSet(set, setLayout.layout);
    if (result != VK_SUCCESS)
    {
        set = nullptr;
        qzsysdebug::Debug(true, "qzrenderer_vulkan", "(unable to create ds for texture list -> %u)\n",
                          uint32_t(result));
        return false;
    }
    renderer = &owner;
    layout = setLayout.layout;
    VkWriteDescriptorSet writes[kMaxHandles] = {};
    VkDescriptorImageInfo images[kMaxHandles] = {};
    VkDescriptorBufferInfo buffers[kMaxHandles] = {};
    handle_count = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const qzrenderer_vulkan_texture& object = *DescriptorTextureObject(textures, i);
        handles[handle_count++] = object.GetResourceHandle();
        const bool texelBuffer = object.type == qzrenderer_vulkan_texture::kTypeBuffer;
        writes[i] = DescriptorWrite(
            set, i, texelBuffer ? VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER : VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER);
        if (texelBuffer)
        {
            buffers[i] = {object.buffer.buffer, 0, object.buffer.size};
            // For a texel buffer Vulkan takes the descriptor from pTexelBufferView and ignores
            // pBufferInfo.
            writes[i].pBufferInfo = &buffers[i];
            writes[i].pTexelBufferView = &object.buffer_view;
        }
        else
        {
            // States the layout the image must be in when a shader reads it; writing the
            // descriptor causes no transition.
            images[i] = {object.sampler, object.view, qzvk_kLayoutShaderReadOnlyOptimal};
            writes[i].pImageInfo = &images[i];
        }
    }
    qzvk_Call<PFN_vkUpdateDescriptorSets_qz>(qzvk.vkUpdateDescriptorSets)(owner.device, count, writes, 0, nullptr);
    return true;
}

void qzrenderer_vulkan_texturesetentry::Release()
{
    if (set != nullptr && renderer != nullptr)
    {
        renderer->FreeDescriptorSet(set);
    }
    set = nullptr;
}

bool qzrenderer_vulkan_texturesetentry::Holds(uint64_t handle) const
{
    for (uint64_t i = 0; i < handle_count; ++i)
    {
        if (handles[i] == handle)
        {
            return true;
        }
    }
    return false;
}

qzrenderer_vulkan_texturesetcache::qzrenderer_vulkan_texturesetcache(qzrenderer_vulkan& owner)
    : renderer(&owner)
{
    layouts.Reserve(1024);
}

qzrenderer_vulkan_texturesetcache::~qzrenderer_vulkan_texturesetcache()
{
    // Sets before the layouts they were made with.
    for (auto& bucket : buckets)
    {
        bucket.FreeAll();
    }
    layouts.FreeAll();
}

// The key only picks the bucket; a hit needs the same resource handles in the same order. Lists
// with equal keys can therefore share a bucket, and a texture whose handle has changed no longer
// matches its old entry. If no set can be made, the layout comes back with a null set and no entry
// is stored, so the next call tries again.
qzrenderer_vulkan_texturesetcache::found
qzrenderer_vulkan_texturesetcache::GetDescriptorSet(qzxgltexture_set& textures,
                                                    const qzxglshader_description& description)
{
    const uint64_t key = textures.GetKey();
    // The index runs from 0 to kBuckets - 2.
    auto& bucket = buckets[key % (kBuckets - 1)];
    for (const std::unique_ptr<qzrenderer_vulkan_texturesetentry>& entry : bucket)
    {
        // Equal counts are required first, which also keeps the handle comparison within the slots
        // the entry has filled.
        bool same = entry->handle_count == textures.GetCount();
        for (uint32_t i = 0; same && i < textures.GetCount(); ++i)
        {
            const qzrenderer_vulkan_texture* object = DescriptorTextureObject(textures, i);
            same = object != nullptr && object->GetResourceHandle() == entry->handles[i];
        }
        if (same)
        {
            return {entry->layout, entry->set};
        }
    }
    const qzrenderer_vulkan_setlayout* setLayout =
        qzrenderer_vulkan_setlayout_FindOrCreate(*renderer, layouts, description.samplers);
    auto entry = std::make_unique<qzrenderer_vulkan_texturesetentry>();
    if (!entry->Create(*renderer, *setLayout, textures))
    {
        return {setLayout->layout, nullptr};
    }
    if (bucket.GetCount() == bucket.GetCapacity())
    {
        // A full bucket asks for 2 places at first, then 5 (2 * 3 / 2 + 2), then 9.
        bucket.Reserve(bucket.GetCapacity() == 0 ? 2 : bucket.GetCapacity() * 3 / 2 + 2);
    }
    bucket.PushBack(std::move(entry));
    ++count;
    return {bucket.Back()->layout, bucket.Back()->set};
}

// Searches every bucket, because an entry's place comes from the key of its whole texture list and
// can't be worked out from one handle. The sets are freed at once, so the GPU must have finished
// with them.
void qzrenderer_vulkan_texturesetcache::EvictResource(uint64_t handle)
{
    for (auto& bucket : buckets)
    {
        for (uint64_t i = 0; i < bucket.GetCount();)
        {
            if (bucket[i]->Holds(handle))
            {
                bucket.RemoveAtSwap(i); // the entry frees its set; the one moved here is looked at next
                --count;
            }
            else
            {
                ++i;
            }
        }
    }
}
