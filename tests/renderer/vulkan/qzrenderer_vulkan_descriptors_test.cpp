#include "core/qzlist.h"
#include "renderer/qztexture_index_table.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_descriptors.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_pipelines.h"
#include "support/qztest_lavapiperenderer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// What the fake pool answers and what it was asked to write.
struct descriptorfakes
{
    VkResult allocate_result = VK_SUCCESS;
    std::vector<VkWriteDescriptorSet> writes;
    std::vector<VkDescriptorBufferInfo> buffers;
};

descriptorfakes& DescriptorFakes()
{
    static descriptorfakes fakes;
    return fakes;
}

VkResult DescriptorFakeAllocate(VkDevice, const VkDescriptorSetAllocateInfo*, VkDescriptorSet* set)
{
    *set = DescriptorFakes().allocate_result == VK_SUCCESS ? reinterpret_cast<VkDescriptorSet>(0x5e7) : nullptr;
    return DescriptorFakes().allocate_result;
}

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
        DescriptorFakes().buffers.push_back(*writes[i].pBufferInfo);
    }
}

// A renderer without a device whose pool answers through the fakes.
struct fakepool
{
    fakepool()
    {
        DescriptorFakes() = descriptorfakes();
        qzvk.vkAllocateDescriptorSets = reinterpret_cast<PFN_vkVoidFunction>(&DescriptorFakeAllocate);
        qzvk.vkFreeDescriptorSets = reinterpret_cast<PFN_vkVoidFunction>(&DescriptorFakeFree);
        qzvk.vkUpdateDescriptorSets = reinterpret_cast<PFN_vkVoidFunction>(&DescriptorFakeUpdate);
    }

    qztest_vulkan_faketable table;
    qzrenderer_vulkan renderer;
};

qztexture_index_row DescriptorEntry(uint32_t index, int32_t kind, int32_t stages)
{
    qztexture_index_row row = qztexture_index_table::GetRow(index);
    row.sampler_kind = kind;
    row.stages = stages;
    return row;
}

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
    ASSERT_TRUE(
        set.CreateForUniformAndStorageBuffers(pool.renderer, nullptr, reinterpret_cast<VkBuffer>(0xa0), 64, storage));
    EXPECT_EQ(pool.renderer.live_descriptor_sets.load(), 1);
    const std::vector<VkWriteDescriptorSet>& writes = DescriptorFakes().writes;
    ASSERT_EQ(writes.size(), 3u);
    const int32_t types[] = {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                             VK_DESCRIPTOR_TYPE_STORAGE_BUFFER};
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
    set.Release();
    EXPECT_EQ(pool.renderer.live_descriptor_sets.load(), 0);
    first.buffer = nullptr;
    second.buffer = nullptr;
}

TEST(qzrenderer_vulkan_uniformset, AnExhaustedPoolIsLoggedWithItsResultAndCountsNothing)
{
    fakepool pool;
    DescriptorFakes().allocate_result = VkResult(-1000069000); // VK_ERROR_OUT_OF_POOL_MEMORY
    const qztest_logcapture log;
    qzrenderer_vulkan_uniformset set;
    EXPECT_FALSE(set.CreateForUniformBuffer(pool.renderer, nullptr, reinterpret_cast<VkBuffer>(0xa0), 64));
    EXPECT_TRUE(log.Contains("(unable to create ds for uniform buffer -> 3294898296)")) << log.GetText();
    EXPECT_EQ(set.set, nullptr);
    EXPECT_EQ(pool.renderer.live_descriptor_sets.load(), 0);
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
    EXPECT_FALSE(set.CreateForUniformAndStorageBuffers(pool.renderer, nullptr, nullptr, 64, storage));
    EXPECT_TRUE(log.Contains("(unable to create ds for 3 storage buffers: two at most)")) << log.GetText();
    EXPECT_EQ(pool.renderer.live_descriptor_sets.load(), 0);
}

TEST(qzrenderer_vulkan_setlayout, TexturesOfTheSameShapeShareOneLayoutWhateverTheirNames)
{
    QZTEST_LAVAPIPE_START(world);
    qzrenderer_vulkan_setlayoutlist list;
    // Diffuse and normal map against two other channels: same count, masks and targets.
    const auto first = DescriptorEntries({DescriptorEntry(0, 0, 2), DescriptorEntry(1, 5, 3)});
    const auto second = DescriptorEntries({DescriptorEntry(4, 0, 2), DescriptorEntry(9, 5, 3)});
    const auto otherStage = DescriptorEntries({DescriptorEntry(0, 0, 1), DescriptorEntry(1, 5, 3)});
    qzrenderer_vulkan_setlayout* made = qzrenderer_vulkan_setlayout_FindOrCreate(world.renderer, list, first);
    ASSERT_NE(made->layout, nullptr);
    EXPECT_EQ(qzrenderer_vulkan_setlayout_FindOrCreate(world.renderer, list, second), made);
    EXPECT_NE(qzrenderer_vulkan_setlayout_FindOrCreate(world.renderer, list, otherStage), made);
    EXPECT_EQ(list.GetCount(), 2u);
    // A texel buffer at place 1 is a uniform texel buffer at binding 1.
    ASSERT_EQ(made->binding_count, 2u);
    EXPECT_EQ(made->bindings[1].binding, 1u);
    EXPECT_EQ(made->bindings[1].descriptorType, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER);
    EXPECT_EQ(made->bindings[0].descriptorType, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER);
}

TEST(qzrenderer_vulkan_setlayout, StageMasksChooseTheStages)
{
    QZTEST_LAVAPIPE_START(world);
    const std::pair<int32_t, VkFlags> cases[] = {
        {1, VK_SHADER_STAGE_VERTEX_BIT},
        {2, VK_SHADER_STAGE_FRAGMENT_BIT},
        {3, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT},
    };
    for (const auto& [mask, stages] : cases)
    {
        SCOPED_TRACE(mask);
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
        qzrenderer_vulkan_uniformset custom;
        ASSERT_TRUE(custom.CreateForUniformBuffer(world.renderer, context.custom_uniform_set_layout,
                                                  context.custom_uniform_ring.buffer, 256));
        qzrenderer_vulkan_uniformset withStorage;
        ASSERT_TRUE(withStorage.CreateForUniformAndStorageBuffers(world.renderer, context.storage_set_layout,
                                                                  context.common_uniform_ring.buffer, 256, list));
        EXPECT_EQ(world.renderer.live_descriptor_sets.load(), before + 2);
    }
    EXPECT_EQ(world.renderer.live_descriptor_sets.load(), before);
    for (qzrenderer_vulkan_buffer& buffer : storage)
    {
        buffer.Release();
    }
}
