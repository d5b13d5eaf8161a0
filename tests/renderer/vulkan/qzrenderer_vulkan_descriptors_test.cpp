/*
 * Checks how descriptor sets and their layouts are made, written, shared, cached and freed. Some
 * tests put fake functions into the Vulkan function table and read back the recorded writes;
 * others run the same calls on a real lavapipe device. The fakes keep their state in one
 * process-wide object that each fake pool resets when it is built, so a test must create its pool
 * before it chooses a failing result. The cache tests build on that pool, adding fake layout calls
 * and textures with invented handles, and judge results mostly by the cache's entry count and the
 * renderer's live set count.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "renderer/qztexture_index_table.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_descriptors.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_pipelines.h"
#include "support/qztest_lavapiperenderer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace
{
// What the fake pool answers and what it was asked to write.
struct descriptorfakes
{
    // Returned by each allocation until a test changes it, so one assignment makes all later
    // allocations fail.
    VkResult allocate_result = VK_SUCCESS;
    // Shallow copies: the pointers inside may refer to memory of the caller that is gone once the
    // update call returns, so read buffer details from the other list.
    std::vector<VkWriteDescriptorSet> writes;
    // Runs parallel to the writes: entry i belongs to write i, and is zeroed if that write had no
    // buffer info.
    std::vector<VkDescriptorBufferInfo> buffers;
};

descriptorfakes& DescriptorFakes()
{
    // Resetting assigns to this same object, so references to its members stay valid across tests.
    static descriptorfakes fakes;
    return fakes;
}

// Each success hands out the same nonzero handle, so handles can't tell two sets apart; use the
// counters for that. A failure gives a null handle along with the chosen result.
VkResult DescriptorFakeAllocate(VkDevice, const VkDescriptorSetAllocateInfo*, VkDescriptorSet* set)
{
    *set = DescriptorFakes().allocate_result == VK_SUCCESS ? reinterpret_cast<VkDescriptorSet>(0x5e7) : nullptr;
    return DescriptorFakes().allocate_result;
}

// Nothing is recorded here, because the tests read the number of sets still in use from the
// renderer's own counter.
VkResult DescriptorFakeFree(VkDevice, VkDescriptorPool, uint32_t, const VkDescriptorSet*)
{
    return VK_SUCCESS;
}

void DescriptorFakeUpdate(VkDevice, uint32_t count, const VkWriteDescriptorSet* writes, uint32_t,
                          const VkCopyDescriptorSet*)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        DescriptorFakes().writes.push_back(writes[i]);
        // The buffer info is copied by value while the caller's pointer is still valid. Only the
        // first one of a write is kept, which is enough for a descriptor count of 1.
        DescriptorFakes().buffers.push_back(writes[i].pBufferInfo != nullptr ? *writes[i].pBufferInfo
                                                                             : VkDescriptorBufferInfo{});
    }
}

// A renderer without a device whose pool answers through the fakes.
struct fakepool
{
    fakepool()
    {
        // The fakes outlive each test, so without this reset a failing result or old writes would
        // leak into the next one.
        DescriptorFakes() = descriptorfakes();
        // The cast drops the signature, so the compiler no longer checks it: each fake must keep
        // exactly the parameters and return type of the Vulkan function it replaces.
        qzvk.vkAllocateDescriptorSets = reinterpret_cast<PFN_vkVoidFunction>(&DescriptorFakeAllocate);
        qzvk.vkFreeDescriptorSets = reinterpret_cast<PFN_vkVoidFunction>(&DescriptorFakeFree);
        qzvk.vkUpdateDescriptorSets = reinterpret_cast<PFN_vkVoidFunction>(&DescriptorFakeUpdate);
    }

    // Declared before the renderer, so the table is built first and destroyed last, and the
    // renderer's destructor still finds it in place.
    qztest_vulkan_faketable table;
    qzrenderer_vulkan renderer;
};

// Starts from the table's row for the index and overrides just the kind and the stage mask, so two
// entries can differ in their other fields and still have the same shape.
qztexture_index_row DescriptorEntry(uint32_t index, int32_t kind, int32_t stages)
{
    qztexture_index_row row = qztexture_index_table::GetRow(index);
    row.sampler_kind = kind;
    row.stages = stages;
    return row;
}

// Keeps the order of the rows, which matters because the layout takes its binding numbers from the
// place in this list.
qzlist<qztexture_index_row> DescriptorEntries(std::initializer_list<qztexture_index_row> rows)
{
    qzlist<qztexture_index_row> list;
    for (const qztexture_index_row& row : rows)
    {
        list.PushBack(row);
    }
    return list;
}
} // namespace

TEST(qzrenderer_vulkan_uniformset, TwoStorageBuffersWriteBindingsZeroOneAndTwo)
{
    fakepool pool;
    qzrenderer_vulkan_buffer first;
    first.buffer = reinterpret_cast<VkBuffer>(0xb1);
    first.size = 256;
    qzrenderer_vulkan_buffer second;
    second.buffer = reinterpret_cast<VkBuffer>(0xb2);
    second.size = 512;
    qzlist<const qzrenderer_vulkan_buffer*> storage;
    storage.PushBack(&first);
    storage.PushBack(&second);
    qzrenderer_vulkan_uniformset set;
    // The layout may be null because the fake allocation never reads it.
    ASSERT_TRUE(
        set.CreateForUniformAndStorageBuffers(pool.renderer, nullptr, reinterpret_cast<VkBuffer>(0xa0), 64, storage));
    EXPECT_EQ(pool.renderer.live_descriptor_sets.load(), 1);
    const std::vector<VkWriteDescriptorSet>& writes = DescriptorFakes().writes;
    ASSERT_EQ(writes.size(), 3u);
    const int32_t types[] = {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                             VK_DESCRIPTOR_TYPE_STORAGE_BUFFER};
    // The uniform buffer comes first with the range passed in, 64 bytes; each storage buffer
    // follows with its whole size, 256 and then 512.
    const VkDescriptorBufferInfo buffers[] = {
        {reinterpret_cast<VkBuffer>(0xa0), 0, 64}, {first.buffer, 0, 256}, {second.buffer, 0, 512}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(writes[i].dstBinding, i);
        EXPECT_EQ(writes[i].descriptorType, types[i]);
        EXPECT_EQ(writes[i].descriptorCount, 1u);
        EXPECT_EQ(DescriptorFakes().buffers[i].buffer, buffers[i].buffer);
        EXPECT_EQ(DescriptorFakes().buffers[i].range, buffers[i].range);
    }
    // Released by hand so that the counter can be checked while the renderer still exists.
    set.Release();
    EXPECT_EQ(pool.renderer.live_descriptor_sets.load(), 0);
    // No driver made these handles, so they are cleared before the buffers go out of scope.
    first.buffer = nullptr;
    second.buffer = nullptr;
}

TEST(qzrenderer_vulkan_uniformset, AnExhaustedPoolIsLoggedWithItsResultAndCountsNothing)
{
    fakepool pool;
    // Must follow the pool's construction, which sets the result back to success.
    DescriptorFakes().allocate_result = VkResult(-1000069000); // VK_ERROR_OUT_OF_POOL_MEMORY
    const qztest_logcapture log;
    qzrenderer_vulkan_uniformset set;
    EXPECT_FALSE(set.CreateForUniformBuffer(pool.renderer, nullptr, reinterpret_cast<VkBuffer>(0xa0), 64));
    // The result is logged as an unsigned 32-bit number: 4294967296 - 1000069000 = 3294898296.
    EXPECT_TRUE(log.Contains("(unable to create ds for uniform buffer -> 3294898296)")) << log.GetText();
    EXPECT_EQ(set.set, nullptr);
    EXPECT_EQ(pool.renderer.live_descriptor_sets.load(), 0);
    // A failed allocation must end the call before the update, as there is no set to write to.
    EXPECT_TRUE(DescriptorFakes().writes.empty());
}

TEST(qzrenderer_vulkan_uniformset, AThirdStorageBufferIsRefusedBeforeAnySetIsTaken)
{
    fakepool pool;
    qzrenderer_vulkan_buffer buffers[3];
    qzlist<const qzrenderer_vulkan_buffer*> storage;
    for (qzrenderer_vulkan_buffer& buffer : buffers)
    {
        storage.PushBack(&buffer);
    }
    const qztest_logcapture log;
    qzrenderer_vulkan_uniformset set;
    // The fake pool would grant a set here, so the refusal can come only from the arguments, and
    // the log line names the count of three as the cause.
    EXPECT_FALSE(set.CreateForUniformAndStorageBuffers(pool.renderer, nullptr, nullptr, 64, storage));
    EXPECT_TRUE(log.Contains("(unable to create ds for 3 storage buffers: two at most)")) << log.GetText();
    EXPECT_EQ(pool.renderer.live_descriptor_sets.load(), 0);
}

TEST(qzrenderer_vulkan_setlayout, TexturesOfTheSameShapeShareOneLayoutWhateverTheirNames)
{
    QZTEST_LAVAPIPE_START(world);
    // Declared after the world, so the list is destroyed first, while the renderer its layouts
    // were made with still exists.
    qzrenderer_vulkan_setlayoutlist list;
    // Diffuse and normal map against two other channels: same count, masks and targets.
    const auto first = DescriptorEntries({DescriptorEntry(0, 0, 2), DescriptorEntry(1, 5, 3)});
    const auto second = DescriptorEntries({DescriptorEntry(4, 0, 2), DescriptorEntry(9, 5, 3)});
    // Differs from the first list only in the stage mask of its first entry, 1 instead of 2, which
    // is enough to need a layout of its own.
    const auto otherStage = DescriptorEntries({DescriptorEntry(0, 0, 1), DescriptorEntry(1, 5, 3)});
    qzrenderer_vulkan_setlayout* made = qzrenderer_vulkan_setlayout_FindOrCreate(world.renderer, list, first);
    ASSERT_NE(made->layout, nullptr);
    // Comparing pointers shows that the layout object itself is reused, not just an equal one made
    // again.
    EXPECT_EQ(qzrenderer_vulkan_setlayout_FindOrCreate(world.renderer, list, second), made);
    EXPECT_NE(qzrenderer_vulkan_setlayout_FindOrCreate(world.renderer, list, otherStage), made);
    EXPECT_EQ(list.GetCount(), 2u);
    // A texel buffer at place 1 is a uniform texel buffer at binding 1.
    ASSERT_EQ(made->binding_count, 2u);
    // The binding follows the place in the list and not the table index: the second list has index
    // 9 at this place and still shares the layout.
    EXPECT_EQ(made->bindings[1].binding, 1u);
    EXPECT_EQ(made->bindings[1].descriptorType, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER);
    EXPECT_EQ(made->bindings[0].descriptorType, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER);
}

TEST(qzrenderer_vulkan_setlayout, StageMasksChooseTheStages)
{
    QZTEST_LAVAPIPE_START(world);
    // The mask is a set of bits, 1 for the vertex stage and 2 for the fragment stage, so 3 must
    // give both.
    const std::pair<int32_t, VkFlags> cases[] = {
        {1, VK_SHADER_STAGE_VERTEX_BIT},
        {2, VK_SHADER_STAGE_FRAGMENT_BIT},
        {3, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT},
    };
    for (const auto& [mask, stages] : cases)
    {
        SCOPED_TRACE(mask);
        // Made directly and not through the shared list, so each mask gets a fresh layout that is
        // gone before the next case.
        qzrenderer_vulkan_setlayout layout(world.renderer);
        ASSERT_TRUE(layout.CreateForTextures(DescriptorEntries({DescriptorEntry(0, 0, mask)})));
        EXPECT_EQ(layout.bindings[0].stageFlags, stages);
    }
}

TEST(qzrenderer_vulkan_uniformset, SetsAreMadeWrittenAndFreedOnTheDevice)
{
    QZTEST_LAVAPIPE_START(world);
    qzrenderer_vulkan_threadcontext& context = *world.main;
    // The context's own set of "ub_common".
    EXPECT_NE(context.common_set.set, nullptr);
    // The context already holds sets of its own, so the test compares with this starting count and
    // not with zero.
    const int32_t before = world.renderer.live_descriptor_sets.load();
    qzrenderer_vulkan_buffer storage[2];
    qzlist<const qzrenderer_vulkan_buffer*> list;
    for (qzrenderer_vulkan_buffer& buffer : storage)
    {
        ASSERT_TRUE(
            world.renderer.CreateBuffer(buffer, 1024, 0x20 /* storage */, 0x2 | 0x4, qzstring_u8("test_storage")));
        list.PushBack(&buffer);
    }
    {
        // The inner scope ends the life of both sets, so their destructors must return them to the
        // pool before the count is read again.
        qzrenderer_vulkan_uniformset custom;
        ASSERT_TRUE(custom.CreateForUniformBuffer(world.renderer, context.custom_uniform_set_layout,
                                                  context.custom_uniform_ring.buffer.buffer, 256));
        qzrenderer_vulkan_uniformset withStorage;
        // A real device needs the layout to match what is written, so this set uses the storage
        // layout while the one above uses the layout for a lone uniform buffer.
        ASSERT_TRUE(withStorage.CreateForUniformAndStorageBuffers(
            world.renderer, context.storage_set_layout, context.common_uniform_ring.buffer.buffer, 256, list));
        EXPECT_EQ(world.renderer.live_descriptor_sets.load(), before + 2);
    }
    EXPECT_EQ(world.renderer.live_descriptor_sets.load(), before);
    for (qzrenderer_vulkan_buffer& buffer : storage)
    {
        // The buffers go last, after the sets that refer to them.
        buffer.Release();
    }
}

namespace
{
// Textures whose Vulkan objects carry made-up handles: the fake pool never looks at them.
struct fakedtextures
{
    // Each texture owns its Vulkan object, and the pixel list stays empty because nothing is
    // uploaded.
    explicit fakedtextures(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            qzlist<uint8_t> pixels;
            textures.push_back(std::make_unique<qztexture>(2, 0, 4, 4, 1, 0, 0, 0, false, 1, 1.0f,
                                                           qzstring_path::ConstructFromView("fake"), pixels));
            auto object = std::make_unique<qzrenderer_vulkan_texture>();
            // Eviction goes by resource handle, so each image needs its own nonzero one: texture 2
            // gets 0x1020.
            object->image.image = reinterpret_cast<VkImage>(uintptr_t(0x1000 + 16 * i));
            textures.back()->renderer_object = std::move(object);
        }
    }

    // Clears the invented image handles before the objects are destroyed, so none of them reaches
    // a destroy call. It handles images only; a test that sets a buffer handle must clear it
    // itself.
    ~fakedtextures()
    {
        for (const auto& texture : textures)
        {
            static_cast<qzrenderer_vulkan_texture*>(texture->renderer_object.get())->image.image = nullptr;
        }
    }

    // The cast is unchecked and relies on the constructor having stored this type in each texture.
    qzrenderer_vulkan_texture& Object(uint32_t i)
    {
        return *static_cast<qzrenderer_vulkan_texture*>(textures[i]->renderer_object.get());
    }

    // The order of the picks gives the places: {0, 2} puts texture 0 at place 0 and texture 2 at
    // place 1. The set is handed plain pointers, so the textures must stay alive while it is in
    // use.
    qzxgltexture_set Set(std::initializer_list<uint32_t> picks)
    {
        qzxgltexture_set set;
        uint32_t index = 0;
        for (const uint32_t pick : picks)
        {
            set.Add(index++, textures[pick].get());
        }
        return set;
    }

    std::vector<std::unique_ptr<qztexture>> textures;
};

// Gives places 0 to count - 1 a texture each, read by the fragment stage (mask 2). The count
// should equal the number of textures in the set it is used with.
qzxglshader_description DescriptorSamplers(uint32_t count)
{
    qzxglshader_description description;
    for (uint32_t i = 0; i < count; ++i)
    {
        description.AddTexture(i, 2);
    }
    return description;
}

// Answers the layout calls of the cache without a device.
VkResult DescriptorFakeLayout(VkDevice, const VkDescriptorSetLayoutCreateInfo*, const VkAllocationCallbacks*,
                              VkDescriptorSetLayout* layout)
{
    *layout = reinterpret_cast<VkDescriptorSetLayout>(0x1a);
    return VK_SUCCESS;
}

// There is nothing to free, but the entry must still point to a function that can be called when a
// layout is destroyed.
void DescriptorFakeDestroyLayout(VkDevice, VkDescriptorSetLayout, const VkAllocationCallbacks*)
{
}

// Inherits from the pool so that the function table and the renderer exist before the cache is
// built and are still there when it is destroyed.
struct fakecache : fakepool
{
    fakecache()
        : cache(renderer)
    {
        // Set after the cache is constructed, so they serve the layouts it makes later, when a set
        // is first asked for.
        qzvk.vkCreateDescriptorSetLayout = reinterpret_cast<PFN_vkVoidFunction>(&DescriptorFakeLayout);
        qzvk.vkDestroyDescriptorSetLayout = reinterpret_cast<PFN_vkVoidFunction>(&DescriptorFakeDestroyLayout);
    }

    qzrenderer_vulkan_texturesetcache cache;
};
} // namespace

TEST(qzrenderer_vulkan_texturesetcache, TheSameTexturesFindTheirSetAndAnotherTextureMakesOne)
{
    fakecache world;
    fakedtextures textures(3);
    const qzxglshader_description description = DescriptorSamplers(2);
    qzxgltexture_set first = textures.Set({0, 1});
    const auto made = world.cache.GetDescriptorSet(first, description);
    ASSERT_NE(made.set, nullptr);
    // A separate set object with the same textures at the same places, so a hit must come from the
    // contents and not from the object's address.
    qzxgltexture_set again = textures.Set({0, 1});
    const auto found = world.cache.GetDescriptorSet(again, description);
    EXPECT_EQ(found.set, made.set);
    // This count is what proves the hit, since the fake pool gives equal handles even to different
    // sets.
    EXPECT_EQ(world.cache.count, 1u);
    // Only the second place changes, from texture 1 to texture 2, and that alone must lead to a
    // new entry.
    qzxgltexture_set replaced = textures.Set({0, 2});
    world.cache.GetDescriptorSet(replaced, description);
    EXPECT_EQ(world.cache.count, 2u);
    EXPECT_EQ(world.renderer.live_descriptor_sets.load(), 2);
    EXPECT_EQ(world.cache.layouts.GetCount(), 1u); // both made with one layout
}

TEST(qzrenderer_vulkan_texturesetcache, ATexelBufferIsAUniformTexelBufferAtItsPlace)
{
    fakecache world;
    fakedtextures textures(2);
    qzrenderer_vulkan_texture& texel = textures.Object(1);
    // Turns the second faked texture into a texel buffer: the type is switched, the image handle
    // is dropped, and a buffer with a view takes its place.
    texel.type = qzrenderer_vulkan_texture::kTypeBuffer;
    texel.image.image = nullptr;
    texel.buffer.buffer = reinterpret_cast<VkBuffer>(0xbb0);
    texel.buffer.size = 4096;
    texel.buffer_view = reinterpret_cast<VkBufferView>(0xbf0);
    qzxgltexture_set set = textures.Set({0, 1});
    ASSERT_NE(world.cache.GetDescriptorSet(set, DescriptorSamplers(2)).set, nullptr);
    const std::vector<VkWriteDescriptorSet>& writes = DescriptorFakes().writes;
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].descriptorType, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER);
    EXPECT_EQ(writes[1].dstBinding, 1u);
    EXPECT_EQ(writes[1].descriptorType, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER);
    // The buffer info of the second write covers the whole buffer, 4096 bytes.
    EXPECT_EQ(DescriptorFakes().buffers[1].range, 4096u);
    // The buffer stands for the texture in the cache.
    world.cache.EvictResource(0xbb0);
    EXPECT_EQ(world.cache.count, 0u);
    // The destructor of the faked textures resets only image handles, so this invented buffer
    // handle has to be cleared here.
    texel.buffer.buffer = nullptr;
}

TEST(qzrenderer_vulkan_texturesetcache, EvictingATextureDropsEveryEntryThatHoldsIt)
{
    fakecache world;
    // Pairs of texture 0 with others until three of them share one bucket.
    fakedtextures textures(4000);
    // Maps a bucket number to the partners of texture 0 whose pair falls into it. The search stops
    // at the first bucket that reaches three.
    std::map<uint64_t, std::vector<uint32_t>> byBucket;
    std::vector<uint32_t> sameBucket;
    for (uint32_t other = 1; other < 4000 && sameBucket.empty(); ++other)
    {
        qzxgltexture_set pair = textures.Set({0, other});
        // Must be the same formula the cache uses to choose a bucket; if the two drift apart, the
        // three entries no longer share one and the test loses its point.
        std::vector<uint32_t>& list = byBucket[pair.GetKey() % (qzrenderer_vulkan_texturesetcache::kBuckets - 1)];
        list.push_back(other);
        if (list.size() == 3)
        {
            sameBucket = list;
        }
    }
    // The loop tries 3999 pairs, so three in one bucket are certain if the modulus is at most
    // 1999; with a larger one the search could come up empty, and the test stops here.
    ASSERT_EQ(sameBucket.size(), 3u);
    const qzxglshader_description description = DescriptorSamplers(2);
    for (const uint32_t other : sameBucket)
    {
        // Built again from the same picks, which gives the same key and so the same bucket as in
        // the search.
        qzxgltexture_set pair = textures.Set({0, other});
        ASSERT_NE(world.cache.GetDescriptorSet(pair, description).set, nullptr);
    }
    // One entry without texture 0 in another bucket stays.
    qzxgltexture_set unrelated = textures.Set({1, 2});
    world.cache.GetDescriptorSet(unrelated, description);
    // Three pairs with texture 0 plus the unrelated one.
    ASSERT_EQ(world.cache.count, 4u);
    ASSERT_EQ(world.renderer.live_descriptor_sets.load(), 4);
    // All three matches sit in one bucket, so the eviction has to go on after a removal without
    // skipping the neighbour that follows. One entry of the four is left.
    world.cache.EvictResource(textures.Object(0).GetResourceHandle());
    EXPECT_EQ(world.cache.count, 1u);
    EXPECT_EQ(world.renderer.live_descriptor_sets.load(), 1);
}

TEST(qzrenderer_vulkan_texturesetcache, ASetThePoolCannotGiveIsNotCached)
{
    fakecache world;
    fakedtextures textures(2);
    // Set after the world is built, because its pool resets the fakes.
    DescriptorFakes().allocate_result = VkResult(-1000069000);
    const qztest_logcapture log;
    qzxgltexture_set set = textures.Set({0, 1});
    EXPECT_EQ(world.cache.GetDescriptorSet(set, DescriptorSamplers(2)).set, nullptr);
    EXPECT_TRUE(log.Contains("(unable to create ds for texture list -> 3294898296)")) << log.GetText();
    // If the null set were stored, later lookups with these textures would find it and never get a
    // real one.
    EXPECT_EQ(world.cache.count, 0u);
    // A later draw tries again.
    DescriptorFakes().allocate_result = VK_SUCCESS;
    EXPECT_NE(world.cache.GetDescriptorSet(set, DescriptorSamplers(2)).set, nullptr);
    EXPECT_EQ(world.cache.count, 1u);
}

namespace
{
// Two device textures (a 4 × 4 image with view and sampler, and a texel buffer with its view) on lavapipe.
struct devicetextures
{
    // Failures are reported with EXPECT because the ASSERT macros return from the function and
    // can't be used in a constructor, so the later steps run even after a failed one.
    explicit devicetextures(qzrenderer_vulkan& owner)
        : renderer(owner)
    {
        for (int i = 0; i < 2; ++i)
        {
            qzlist<uint8_t> pixels;
            textures.push_back(std::make_unique<qztexture>(2, 0, 4, 4, 1, 0, 0, 0, false, 1, 1.0f,
                                                           qzstring_path::ConstructFromView("device"), pixels));
            textures.back()->renderer_object = std::make_unique<qzrenderer_vulkan_texture>();
        }
        qzrenderer_vulkan_texture& image = Object(0);
        VkImageCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        info.imageType = 1; // 2D
        info.format = VkFormat(37);
        info.extent = {4, 4, 1};
        info.mipLevels = 1;
        info.arrayLayers = 1;
        info.samples = VK_SAMPLE_COUNT_1_BIT;
        // An image must be created with this usage before a descriptor may sample it.
        info.usage = VK_IMAGE_USAGE_SAMPLED_BIT;
        EXPECT_TRUE(owner.CreateImage(image.image, info, 0x1, qzstring_u8("test_texture")));
        VkImageViewCreateInfo view = {};
        view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        view.image = image.image.image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        // The same format as the image, which was created without the flag that lets a view use
        // another one.
        view.format = VkFormat(37);
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        // Made by calling Vulkan directly, as are the sampler and the buffer view, so nothing but
        // the destructor below frees them here.
        EXPECT_EQ(qzvk.vkCreateImageView(owner.device, &view, nullptr, &image.view), VK_SUCCESS);
        VkSamplerCreateInfo sampler = {};
        sampler.sType = qzvk_kTypeSamplerCreateInfo;
        sampler.maxAnisotropy = 1.0f;
        EXPECT_EQ(
            qzvk_Call<PFN_vkCreateSampler_qz>(qzvk.vkCreateSampler)(owner.device, &sampler, nullptr, &image.sampler),
            VK_SUCCESS);
        qzrenderer_vulkan_texture& texel = Object(1);
        texel.type = qzrenderer_vulkan_texture::kTypeBuffer;
        EXPECT_TRUE(owner.CreateBuffer(texel.buffer, 256, qzvk_kBufferUsageUniformTexelBuffer, 0x1,
                                       qzstring_u8("test_texel_buffer")));
        VkBufferViewCreateInfo bufferView = {};
        bufferView.sType = qzvk_kTypeBufferViewCreateInfo;
        bufferView.buffer = texel.buffer.buffer;
        bufferView.format = qzvk_kFormatR32G32B32A32Sfloat;
        // Covers the whole buffer: 256 bytes are 16 texels of four 32-bit floats, 16 bytes each.
        // The range must be a multiple of the texel size.
        bufferView.range = 256;
        EXPECT_EQ(qzvk_Call<PFN_vkCreateBufferView_qz>(qzvk.vkCreateBufferView)(owner.device, &bufferView, nullptr,
                                                                                &texel.buffer_view),
                  VK_SUCCESS);
    }

    // Destroys each view before the image or buffer it was made from. It needs the device, so the
    // renderer must outlive this object.
    ~devicetextures()
    {
        qzrenderer_vulkan_texture& image = Object(0);
        qzvk_Call<PFN_vkDestroySampler_qz>(qzvk.vkDestroySampler)(renderer.device, image.sampler, nullptr);
        qzvk.vkDestroyImageView(renderer.device, image.view, nullptr);
        image.image.Release();
        qzrenderer_vulkan_texture& texel = Object(1);
        qzvk_Call<PFN_vkDestroyBufferView_qz>(qzvk.vkDestroyBufferView)(renderer.device, texel.buffer_view, nullptr);
        texel.buffer.Release();
    }

    // A copy would destroy the same device handles a second time.
    devicetextures(const devicetextures&) = delete;
    devicetextures& operator=(const devicetextures&) = delete;

    qzrenderer_vulkan_texture& Object(uint32_t i)
    {
        return *static_cast<qzrenderer_vulkan_texture*>(textures[i]->renderer_object.get());
    }

    qzrenderer_vulkan& renderer;
    std::vector<std::unique_ptr<qztexture>> textures;
};
} // namespace

TEST(qzrenderer_vulkan_texturesetcache, SetsOfDeviceTexturesAreWrittenAndFreedOnTheDevice)
{
    QZTEST_LAVAPIPE_START(world);
    devicetextures textures(world.renderer);
    qzxglshader_description description;
    description.AddTexture(0, 2);
    description.AddTexture(1, 1);
    description.samplers[1].sampler_kind = 5; // a texel buffer, read by the vertex stage
    qzxgltexture_set set;
    // The places must match the description: the image at 0, and at 1 the texel buffer, which is
    // marked as such both by its kind there and by the type of its texture object.
    set.Add(0, textures.textures[0].get());
    set.Add(1, textures.textures[1].get());
    // The main context's own cache, so that an eviction sent to the renderer can be seen to reach
    // it.
    qzrenderer_vulkan_texturesetcache& cache = *world.main->texture_sets;
    const int32_t before = world.renderer.live_descriptor_sets.load();
    const auto found = cache.GetDescriptorSet(set, description);
    ASSERT_NE(found.set, nullptr);
    ASSERT_NE(found.layout, nullptr);
    EXPECT_EQ(world.renderer.live_descriptor_sets.load(), before + 1);
    // Goes through the renderer and not the cache. Naming only the texel buffer is enough to drop
    // the entry for the pair, and this happens while both textures are still alive.
    world.renderer.EvictTextureResource(textures.Object(1).GetResourceHandle());
    EXPECT_EQ(cache.count, 0u);
    EXPECT_EQ(world.renderer.live_descriptor_sets.load(), before);
}
