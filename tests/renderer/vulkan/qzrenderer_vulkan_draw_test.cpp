#include "core/qzlist.h"
#include "core/qzstring.h"
#include "core/qzstring_u8.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_storagebufferset.h"
#include "renderer/qzxglvertexformat.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_mesh.h"
#include "renderer/vulkan/qzrenderer_vulkan_pipeline.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_pipelines.h"
#include "support/qztest_vulkan.h"
#include "xgl/qzxglshader.h"
#include "xgl/qzxglshader_description.h"
#include "xgl/qzxglshader_programref.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
const std::string kDrawTestModules = std::string(QZ_SHADER_VULKAN_DIR) + "/";

qzstring_u8 DrawTestText(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// A shader of the given name without an interface: the compute test shader's program.
class drawtestshader : public qzxglshader
{
public:
    explicit drawtestshader(const char* name)
        : qzxglshader(DrawTestText(name), DrawTestText(name))
    {
    }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override { return description; }
};

// A lavapipe renderer that preloaded the built modules, with a colour-only render pass of one sample.
struct drawworld
{
    drawworld()
    {
        qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
        renderer.SetSurfaceless(true);
        ok = renderer.Init(qzstring::ConstructFromChars(4096, kDrawTestModules.c_str()), qzstring(), false, true);
        if (!ok)
        {
            return;
        }
        VkAttachmentDescription attachment = {};
        attachment.format = VkFormat(37); // R8G8B8A8_UNORM
        attachment.samples = VK_SAMPLE_COUNT_1_BIT;
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        attachment.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        attachment.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        VkAttachmentReference reference = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        VkSubpassDescription subpass = {};
        subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        subpass.colorAttachmentCount = 1;
        subpass.pColorAttachments = &reference;
        VkRenderPassCreateInfo create = {};
        create.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
        create.attachmentCount = 1;
        create.pAttachments = &attachment;
        create.subpassCount = 1;
        create.pSubpasses = &subpass;
        ok = qzvk.vkCreateRenderPass(renderer.device, &create, nullptr, &pass) == VK_SUCCESS;
    }

    ~drawworld()
    {
        if (pass != nullptr)
        {
            renderer.PurgePipelinesForRenderPass(pass);
            qzvk.vkDestroyRenderPass(renderer.device, pass, nullptr);
        }
        qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    }

    drawworld(const drawworld&) = delete;
    drawworld& operator=(const drawworld&) = delete;

    qzxglshader* Preloaded(const char* name)
    {
        for (const auto& shader : renderer.preloaded_shaders)
        {
            if (shader->GetName() == DrawTestText(name))
            {
                return shader.get();
            }
        }
        ADD_FAILURE() << name << " was not preloaded";
        return nullptr;
    }

    qzrenderer_vulkan renderer;
    bool ok = false;
    VkRenderPass pass = nullptr;
};

#define QZTEST_DRAW_WORLD(name)                                                                                        \
    if (!qztest_vulkan::HasLavapipe())                                                                                 \
    {                                                                                                                  \
        GTEST_SKIP() << "no lavapipe";                                                                                 \
    }                                                                                                                  \
    drawworld name;                                                                                                    \
    ASSERT_TRUE(name.ok)

// The vertex format that feeds every input of the shader's program as floats.
qzxglvertexformat DrawTestFormat(const qzxglshader& shader)
{
    qzxglvertexformat format;
    format.Clear();
    for (const qzxglshader_vertexinput& input : shader.GetProgram().GetRecord()->description.vertex_inputs)
    {
        format.AddAttribute(input.location, qzxglvertexformat::kTypeFloat, input.components);
    }
    format.Finish();
    return format;
}

std::vector<uint8_t> DrawTestKinds(const qzrenderer_vulkan_commandlist& list)
{
    std::vector<uint8_t> kinds;
    for (const qzrenderer_vulkan_commandlist::entry& entry : list.GetEntries())
    {
        kinds.push_back(entry.kind);
    }
    return kinds;
}

// The 32-bit word at index of the record of entry.
uint32_t DrawTestWord(qzrenderer_vulkan_commandlist& list, uint64_t entry, uint32_t index)
{
    uint32_t word = 0;
    std::memcpy(&word, list.GetData() + list.GetEntries()[entry].offset + index * 4, 4);
    return word;
}
} // namespace

TEST(qzrenderer_vulkan, TwoDrawsInARowBindOnceAndTheSecondRecordsOnlyTheDraw)
{
    QZTEST_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    qzxglshader* shader = world.Preloaded("simple_vcolor");
    ASSERT_NE(shader, nullptr);
    const qzxglvertexformat format = DrawTestFormat(*shader);
    qzrenderer_vulkan_buffer vertices;
    ASSERT_TRUE(renderer.CreateBuffer(vertices, 4096, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                      VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, DrawTestText("vb_draws")));
    qzrenderer_vulkan_drawcontext draw(renderer, renderer.main_context, DrawTestText("cb_draws"));
    qzrenderer_vulkan_commandlist list(DrawTestText("dcl_draws"));
    draw.command_list = &list;
    draw.pipeline_key.render_pass = world.pass;
    qzrenderer_statistics statistics;
    renderer.gl_GetStatistics(statistics);

    using cl = qzrenderer_vulkan_commandlist;
    renderer.RecordDraw(draw, *shader, 1, 0, format, vertices.buffer, 3, 0, nullptr, 0, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(DrawTestKinds(list), (std::vector<uint8_t>{cl::kBindDescriptorSets, cl::kPushConstants, cl::kBindPipeline,
                                                         cl::kBindVertexBuffer, cl::kDraw}));
    // Nothing changed: only the draw; a byte offset of 96 with the stride starts at vertex 96 / stride.
    renderer.RecordDraw(draw, *shader, 1, 0, format, vertices.buffer, 3, 96, nullptr, 0, 0, 0, nullptr, 0, 0);
    ASSERT_EQ(list.GetEntryCount(), 6u);
    EXPECT_EQ(list.GetEntries()[5].kind, cl::kDraw);
    EXPECT_EQ(DrawTestWord(list, 5, 0), 3u);
    EXPECT_EQ(DrawTestWord(list, 5, 1), 96u / format.stride);
    // A new modelview pushes the matrices again, and nothing else is bound.
    qzmatrix4d moved;
    moved.m[12] = 5.0;
    draw.SetModelviewMatrix(moved);
    renderer.RecordDraw(draw, *shader, 1, 0, format, vertices.buffer, 300, 0, nullptr, 0, 0, 0, nullptr, 0, 0);
    ASSERT_EQ(list.GetEntryCount(), 8u);
    EXPECT_EQ(list.GetEntries()[6].kind, cl::kPushConstants);
    EXPECT_EQ(list.GetEntries()[7].kind, cl::kDraw);

    renderer.gl_GetStatistics(statistics);
    EXPECT_EQ(statistics.draw_calls, 3);
    EXPECT_EQ(statistics.descriptor_binds, 1);
    EXPECT_EQ(statistics.matrix_updates, 2);
    EXPECT_EQ(statistics.elements, 306u);
    EXPECT_EQ(statistics.primitives, 102u);
    draw.command_list = nullptr;
    vertices.Release();
}

TEST(qzrenderer_vulkan, IndexedDrawsStartAtTheByteOffsetsVertexAndCountTheirIndices)
{
    QZTEST_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    qzxglshader* shader = world.Preloaded("simple_vcolor");
    ASSERT_NE(shader, nullptr);
    qzxglvertexformat format = DrawTestFormat(*shader);
    qzrenderer_vulkan_buffer vertices;
    qzrenderer_vulkan_buffer indices;
    ASSERT_TRUE(renderer.CreateBuffer(vertices, 4096, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                      VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, DrawTestText("vb_indexed")));
    ASSERT_TRUE(renderer.CreateBuffer(indices, 4096, VK_BUFFER_USAGE_INDEX_BUFFER_BIT,
                                      VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, DrawTestText("ib_indexed")));
    qzrenderer_vulkan_drawcontext draw(renderer, renderer.main_context, DrawTestText("cb_indexed"));
    qzrenderer_vulkan_commandlist list(DrawTestText("dcl_indexed"));
    draw.command_list = &list;
    draw.pipeline_key.render_pass = world.pass;
    qzrenderer_statistics statistics;
    renderer.gl_GetStatistics(statistics);

    using cl = qzrenderer_vulkan_commandlist;
    renderer.RecordDraw(draw, *shader, 1, 0, format, vertices.buffer, 0, 4 * format.stride, indices.buffer, 300, 6, 1,
                        nullptr, 0, 0);
    EXPECT_EQ(DrawTestKinds(list),
              (std::vector<uint8_t>{cl::kBindDescriptorSets, cl::kPushConstants, cl::kBindPipeline,
                                    cl::kBindVertexBuffer, cl::kBindIndexBuffer, cl::kDrawIndexed}));
    ASSERT_EQ(list.GetEntryCount(), 6u);
    EXPECT_EQ(DrawTestWord(list, 5, 0), 300u);
    EXPECT_EQ(DrawTestWord(list, 5, 1), 6u);
    EXPECT_EQ(DrawTestWord(list, 5, 2), 4u);
    renderer.gl_GetStatistics(statistics);
    EXPECT_EQ(statistics.draw_calls, 1);
    EXPECT_EQ(statistics.elements, 300u);
    EXPECT_EQ(statistics.primitives, 300u);
    draw.command_list = nullptr;
    indices.Release();
    vertices.Release();
}

TEST(qzrenderer_vulkan, ADrawWithoutAPipelineRecordsNothing)
{
    QZTEST_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    qzxglshader* shader = world.Preloaded("simple_vcolor");
    ASSERT_NE(shader, nullptr);
    const qzxglvertexformat format = DrawTestFormat(*shader);
    drawtestshader unbuilt("simple_vcolor");

    struct nopipelinecase
    {
        const char* what;
        qzxglshader* shader;
        VkRenderPass pass;
    };

    // Outside a render pass, or without a program, no pipeline can be made: nothing is bound, drawn or counted.
    const nopipelinecase cases[] = {{"outside a render pass", shader, nullptr},
                                    {"shader without a program", &unbuilt, world.pass}};
    for (const nopipelinecase& c : cases)
    {
        SCOPED_TRACE(c.what);
        qzrenderer_vulkan_drawcontext draw(renderer, renderer.main_context, DrawTestText("cb_nopipeline"));
        qzrenderer_vulkan_commandlist list(DrawTestText("dcl_nopipeline"));
        draw.command_list = &list;
        draw.pipeline_key.render_pass = c.pass;
        qzrenderer_statistics statistics;
        renderer.gl_GetStatistics(statistics);
        renderer.RecordDraw(draw, *c.shader, 1, 0, format, nullptr, 3, 0, nullptr, 0, 0, 0, nullptr, 0, 0);
        EXPECT_EQ(list.GetEntryCount(), 0u);
        renderer.gl_GetStatistics(statistics);
        EXPECT_EQ(statistics.draw_calls, 0);
        draw.command_list = nullptr;
    }
}

TEST(qzrenderer_vulkan, AnIndirectDrawBindsBothMeshesBuffersAndDrawsTheCommandsInTwentyByteSteps)
{
    QZTEST_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    qzxglshader* shader = world.Preloaded("simple_vcolor");
    ASSERT_NE(shader, nullptr);
    qzrenderer_mesh mesh;
    const qzxglvertexformat format = DrawTestFormat(*shader);
    const std::vector<uint8_t> bytes(format.stride * 4, 0);
    qzlist<uint8_t> vertexBytes;
    for (uint8_t byte : bytes)
    {
        vertexBytes.PushBack(byte);
    }
    qzlist<uint32_t> indexList;
    for (uint32_t index : {0u, 1u, 2u, 1u, 2u, 3u})
    {
        indexList.PushBack(index);
    }
    renderer.gl_MeshCreateNonIndexed(renderer.main_context, DrawTestText("m_indirect"), mesh, vertexBytes, format, 1);
    qzrenderer_mesh indexMesh;
    renderer.gl_MeshCreateIndexOnly(renderer.main_context, DrawTestText("m_indirect_ib"), indexMesh, indexList, false,
                                    false);
    ASSERT_NE(mesh.renderer_object, nullptr);
    ASSERT_NE(indexMesh.renderer_object, nullptr);
    std::unique_ptr<qzrenderer_resource> commands;
    ASSERT_TRUE(renderer.gl_IndirectBufferCreate(DrawTestText("ind_test"), commands, 3, false));
    qzrenderer_vulkan_drawcontext draw(renderer, renderer.main_context, DrawTestText("cb_indirect"));
    qzrenderer_vulkan_commandlist list(DrawTestText("dcl_indirect"));
    draw.command_list = &list;
    draw.pipeline_key.render_pass = world.pass;
    qzrenderer_statistics statistics;
    renderer.gl_GetStatistics(statistics);
    renderer.gl_DrawIndirect(&draw, *shader, 1, mesh, indexMesh, *commands, 3);

    using cl = qzrenderer_vulkan_commandlist;
    ASSERT_EQ(DrawTestKinds(list),
              (std::vector<uint8_t>{cl::kBindDescriptorSets, cl::kPushConstants, cl::kBindPipeline,
                                    cl::kBindVertexBuffer, cl::kBindIndexBuffer, cl::kDrawIndexedIndirect}));
    const auto& object = static_cast<qzrenderer_vulkan_indirectbuffer&>(*commands);
    VkBuffer recorded = nullptr;
    std::memcpy(&recorded, list.GetData() + list.GetEntries()[5].offset, sizeof(recorded));
    EXPECT_EQ(recorded, object.buffer.buffer.buffer);
    EXPECT_EQ(DrawTestWord(list, 5, 2), 0u);  // byte offset of the first command
    EXPECT_EQ(DrawTestWord(list, 5, 3), 3u);  // commands
    EXPECT_EQ(DrawTestWord(list, 5, 4), 20u); // stride
    // Indirect draws leave the counters alone.
    renderer.gl_GetStatistics(statistics);
    EXPECT_EQ(statistics.draw_calls, 0);
    draw.command_list = nullptr;
}

TEST(qzrenderer_vulkan, ADispatchOfTheComputeTestShaderFillsTheStorageBufferOfTheSet)
{
    QZTEST_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    drawtestshader compute("test_compute_fill");
    ASSERT_TRUE(renderer.gl_ProgramCreate(DrawTestText("test_compute_fill"), {}, compute.GetProgram(), compute, true));
    constexpr uint32_t kValues = 128;
    std::unique_ptr<qzrenderer_resource> first;
    std::unique_ptr<qzrenderer_resource> second;
    ASSERT_TRUE(renderer.gl_StorageBufferCreate(first, kValues * 4, true, DrawTestText("ssb_first")));
    ASSERT_TRUE(renderer.gl_StorageBufferCreate(second, kValues * 4, true, DrawTestText("ssb_second")));
    auto& target = static_cast<qzrenderer_vulkan_storagebuffer&>(*first);
    ASSERT_NE(target.buffer.buffer.memory.mapped, nullptr);
    std::memset(target.buffer.buffer.memory.mapped, 0, kValues * 4);
    qzrenderer_storagebufferset set;
    set.first.PushBack(first.get());
    set.second.PushBack(second.get());
    renderer.SetStorageBufferSet(&set);

    qzrenderer_vulkan_drawcontext draw(renderer, renderer.main_context, DrawTestText("cb_dispatch"));
    qzrenderer_vulkan_commandlist list(DrawTestText("dcl_dispatch"));
    draw.command_list = &list;
    renderer.gl_Dispatch(&draw, compute, kValues / 64, 1);
    using cl = qzrenderer_vulkan_commandlist;
    ASSERT_EQ(DrawTestKinds(list),
              (std::vector<uint8_t>{cl::kBindDescriptorSets, cl::kPushConstants, cl::kBindPipeline, cl::kDispatch}));
    renderer.gl_StorageBufferBarrier(&draw, 0, 2, *first);
    // A dispatch is not a draw.
    qzrenderer_statistics statistics;
    renderer.gl_GetStatistics(statistics);
    EXPECT_EQ(statistics.draw_calls, 0);

    qzrenderer_vulkan_threadcontext& context = *renderer.main_context;
    VkCommandBufferAllocateInfo allocate = {};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = context.command_pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    VkCommandBuffer commands = nullptr;
    ASSERT_EQ(qzvk.vkAllocateCommandBuffers(renderer.device, &allocate, &commands), VK_SUCCESS);
    VkCommandBufferBeginInfo begin = {};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    ASSERT_EQ(qzvk.vkBeginCommandBuffer(commands, &begin), VK_SUCCESS);
    list.Replay(commands);
    VkMemoryBarrier barrier = {};
    barrier.sType = qzvk_kTypeMemoryBarrier;
    barrier.srcAccessMask = 0x40; // shader write
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    qzvk_Call<PFN_vkCmdPipelineBarrier>(qzvk.vkCmdPipelineBarrier)(commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                                                                   VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier, 0,
                                                                   nullptr, 0, nullptr);
    ASSERT_EQ(qzvk.vkEndCommandBuffer(commands), VK_SUCCESS);
    VkSubmitInfo submit = {};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    {
        std::lock_guard lock(renderer.queue_mutex);
        ASSERT_EQ(qzvk.vkQueueSubmit(renderer.graphics_queue, 1, &submit, nullptr), VK_SUCCESS);
        qzvk.vkQueueWaitIdle(renderer.graphics_queue);
    }
    const auto* values = static_cast<const uint32_t*>(target.buffer.buffer.memory.mapped);
    for (uint32_t i = 0; i < kValues; ++i)
    {
        ASSERT_EQ(values[i], 3 * i + 1) << i;
    }
    qzvk.vkFreeCommandBuffers(renderer.device, context.command_pool, 1, &commands);
    renderer.SetStorageBufferSet(nullptr);
    draw.command_list = nullptr;
}
