/*
 * Records draws, an indirect draw and a compute dispatch through the Vulkan renderer and checks
 * what ends up in the command list, in the counters and, for some tests, in memory read back from
 * the device. A test connects a draw context to a command list and sets the render pass in its
 * pipeline key; the renderer then appends only the entries that the draw needs. The picture tests
 * go on to replay the list into a real command buffer and compare pixels. A context's list pointer
 * is cleared before the list is destroyed, and buffers are released by hand while the renderer
 * still exists.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_storagebufferset.h"
#include "renderer/qzxglvertexformat.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_framebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_image.h"
#include "renderer/vulkan/qzrenderer_vulkan_mesh.h"
#include "renderer/vulkan/qzrenderer_vulkan_pipeline.h"
#include "renderer/vulkan/qzrenderer_vulkan_sbch.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_pipelines.h"
#include "support/qztest_lavapiperenderer.h"
#include "support/qztest_ppm.h"
#include "support/qztest_vulkan.h"
#include "support/qztest_vulkandrawworld.h"
#include "support/qztest_vulkanrenderpass.h"
#include "support/qztest_vulkanrun.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_programref.h"
#include "xgl/shaders/screen/qzxglshader_screen_texture.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

qzstring_u8 DrawTestText(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// A shader of the given name without an interface: the compute test shader's program.
class drawtestshader : public qzxglshader
{
public:
    // The name also selects the program: "simple_vcolor" can be loaded, while "no_such_program"
    // cannot.
    explicit drawtestshader(const char* name)
        : qzxglshader(DrawTestText(name), DrawTestText(name))
    {
    }

    // Nothing is added to the description, so a vertex format for a draw with this shader has to
    // come from another shader.
    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override { return description; }
};

} // namespace

// The draw context remembers what it has bound. The first draw records the full state, the second
// only itself, and the third only the part that was changed in between.
TEST(qzrenderer_vulkan, TwoDrawsInARowBindOnceAndTheSecondRecordsOnlyTheDraw)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    qzxglshader* shader = world.Preloaded("simple_vcolor");
    ASSERT_NE(shader, nullptr);
    const qzxglvertexformat format = qztest_vulkandrawworld::FloatFormat(*shader);
    qzrenderer_vulkan_buffer vertices;
    // The buffer is never filled: this test looks at the recorded entries and does not replay
    // them.
    ASSERT_TRUE(renderer.CreateBuffer(vertices, 4096, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                      VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, DrawTestText("vb_draws")));
    qzrenderer_vulkan_drawcontext draw(renderer, renderer.main_context, DrawTestText("cb_draws"));
    qzrenderer_vulkan_commandlist list(DrawTestText("dcl_draws"));
    draw.command_list = &list;
    // Without a render pass in the key no pipeline can be made and the draw would record nothing.
    draw.pipeline_key.render_pass = world.pass;
    qzrenderer_statistics statistics;
    // A first read before any draw, so that the totals compared further down cover only this
    // test's draws.
    renderer.gl_GetStatistics(statistics);

    using cl = qzrenderer_vulkan_commandlist;
    renderer.RecordDraw(draw, *shader, 1, 0, format, vertices.buffer, 3, 0, nullptr, 0, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(qztest_vulkandrawworld::Kinds(list),
              (std::vector<uint8_t>{cl::kBindDescriptorSets, cl::kPushConstants, cl::kBindPipeline,
                                    cl::kBindVertexBuffer, cl::kDraw}));
    // Nothing changed: only the draw; a byte offset of 96 with the stride starts at vertex 96 / stride.
    renderer.RecordDraw(draw, *shader, 1, 0, format, vertices.buffer, 3, 96, nullptr, 0, 0, 0, nullptr, 0, 0);
    // Five entries from the first draw and one from the second. It is an ASSERT because the entry
    // at index 5 is read next.
    ASSERT_EQ(list.GetEntryCount(), 6u);
    EXPECT_EQ(list.GetEntries()[5].kind, cl::kDraw);
    EXPECT_EQ(qztest_vulkandrawworld::Word(list, 5, 0), 3u);
    // With the 28-byte stride of this shader's format, 96 / 28 is 3 in integer division, so the
    // draw starts at vertex 3. The offset goes into the draw itself, which is why the vertex
    // buffer need not be bound again.
    EXPECT_EQ(qztest_vulkandrawworld::Word(list, 5, 1), 96u / format.stride);
    // A new modelview pushes the matrices again, and nothing else is bound.
    qzmatrix4d moved;
    moved.m[12] = 5.0;
    // Goes through the setter, so the context learns that the matrices it last pushed are out of
    // date.
    draw.SetModelviewMatrix(moved);
    renderer.RecordDraw(draw, *shader, 1, 0, format, vertices.buffer, 300, 0, nullptr, 0, 0, 0, nullptr, 0, 0);
    ASSERT_EQ(list.GetEntryCount(), 8u);
    EXPECT_EQ(list.GetEntries()[6].kind, cl::kPushConstants);
    EXPECT_EQ(list.GetEntries()[7].kind, cl::kDraw);

    renderer.gl_GetStatistics(statistics);
    // Three draws shared one descriptor bind. Matrices were pushed for the first and the third
    // draw. The elements are 3 + 3 + 300 = 306, and as triangles they make 306 / 3 = 102
    // primitives.
    EXPECT_EQ(statistics.draw_calls, 3);
    EXPECT_EQ(statistics.descriptor_binds, 1);
    EXPECT_EQ(statistics.matrix_updates, 2);
    EXPECT_EQ(statistics.elements, 306u);
    EXPECT_EQ(statistics.primitives, 102u);
    // The list is declared after the context and so is destroyed before it; clearing the pointer
    // keeps the context from holding a dead list.
    draw.command_list = nullptr;
    vertices.Release();
}

// Common values live in a ring buffer. Changed values must go into a new slice, because draws
// recorded earlier still read the old one when the list is replayed.
TEST(qzrenderer_vulkan, ChangedCommonValuesTakeTheNextCommonSliceAndBindTheSetsAgain)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    qzxglshader* shader = world.Preloaded("simple_vcolor");
    ASSERT_NE(shader, nullptr);
    const qzxglvertexformat format = qztest_vulkandrawworld::FloatFormat(*shader);
    qzrenderer_vulkan_threadcontext& context = *renderer.main_context;
    qzrenderer_vulkan_buffer vertices;
    ASSERT_TRUE(renderer.CreateBuffer(vertices, 4096, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                      VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, DrawTestText("vb_common")));
    qzrenderer_vulkan_drawcontext draw(renderer, &context, DrawTestText("cb_common"));
    qzrenderer_vulkan_commandlist list(DrawTestText("dcl_common"));
    draw.command_list = &list;
    draw.pipeline_key.render_pass = world.pass;

    using cl = qzrenderer_vulkan_commandlist;
    // The ring may already have been used in this frame, so the slice size is taken as the
    // difference across one draw.
    const uint32_t before = context.common_uniform_ring.used_this_frame;
    renderer.RecordDraw(draw, *shader, 1, 0, format, vertices.buffer, 3, 0, nullptr, 0, 0, 0, nullptr, 0, 0);
    ASSERT_EQ(list.GetEntries()[0].kind, cl::kBindDescriptorSets);
    // The word index follows the layout of the bind record and has to move with it if fields are
    // put in front of the offsets.
    const uint32_t first = qztest_vulkandrawworld::Word(list, 0, 20); // the first dynamic offset of the record
    const uint32_t slice = context.common_uniform_ring.used_this_frame - before;
    ASSERT_GT(slice, 0u);
    // Vulkan accepts a dynamic uniform offset only at a multiple of the device's alignment, so
    // slices have to be whole multiples too.
    EXPECT_EQ(slice % context.common_uniform_ring.alignment, 0u);

    // Raising the flag is enough; the values themselves may stay the same.
    draw.common_changed = true;
    // Taken before the second draw, so it is also the index of the first entry that this draw
    // adds.
    const uint64_t entries = list.GetEntryCount();
    renderer.RecordDraw(draw, *shader, 1, 0, format, vertices.buffer, 3, 0, nullptr, 0, 0, 0, nullptr, 0, 0);
    // A new slice, read through a new dynamic offset: only the sets are bound again before the draw.
    ASSERT_EQ(list.GetEntryCount(), entries + 2);
    EXPECT_EQ(list.GetEntries()[entries].kind, cl::kBindDescriptorSets);
    EXPECT_EQ(list.GetEntries()[entries + 1].kind, cl::kDraw);
    const uint32_t second = qztest_vulkandrawworld::Word(list, entries, 20);
    // The next slice follows directly unless it would begin at or past the end, in which case the
    // ring starts again at 0. With a ring of 1024 bytes and slices of 256, offset 512 is followed
    // by 768, and 768 by 0.
    EXPECT_EQ(second, first + slice < context.common_uniform_ring.size ? first + slice : 0u);
    // The draw takes the flag back, otherwise each later draw would use up another slice.
    EXPECT_FALSE(draw.common_changed);
    draw.command_list = nullptr;
    vertices.Release();
}

// The vertex buffer is bound as a whole and the byte offset becomes the vertex added to each
// index.
TEST(qzrenderer_vulkan, IndexedDrawsStartAtTheByteOffsetsVertexAndCountTheirIndices)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    qzxglshader* shader = world.Preloaded("simple_vcolor");
    ASSERT_NE(shader, nullptr);
    qzxglvertexformat format = qztest_vulkandrawworld::FloatFormat(*shader);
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
    // The vertex count is 0 here: with an index buffer given, the index count of 300 decides how
    // much is drawn.
    renderer.RecordDraw(draw, *shader, 1, 0, format, vertices.buffer, 0, 4 * format.stride, indices.buffer, 300, 6, 1,
                        nullptr, 0, 0);
    // The same order as for a plain draw, with the index buffer bound last before the draw.
    EXPECT_EQ(qztest_vulkandrawworld::Kinds(list),
              (std::vector<uint8_t>{cl::kBindDescriptorSets, cl::kPushConstants, cl::kBindPipeline,
                                    cl::kBindVertexBuffer, cl::kBindIndexBuffer, cl::kDrawIndexed}));
    ASSERT_EQ(list.GetEntryCount(), 6u);
    EXPECT_EQ(qztest_vulkandrawworld::Word(list, 5, 0), 300u);
    EXPECT_EQ(qztest_vulkandrawworld::Word(list, 5, 1), 6u);
    // The offset of 4 strides is divided by the stride again: 112 / 28 = 4.
    EXPECT_EQ(qztest_vulkandrawworld::Word(list, 5, 2), 4u);
    renderer.gl_GetStatistics(statistics);
    EXPECT_EQ(statistics.draw_calls, 1);
    // An indexed draw adds its index count to both counters as it is.
    EXPECT_EQ(statistics.elements, 300u);
    EXPECT_EQ(statistics.primitives, 300u);
    draw.command_list = nullptr;
    indices.Release();
    vertices.Release();
}

// In a normal draw the descriptor sets and push constants are recorded ahead of the pipeline. An
// empty list therefore shows that the pipeline is looked up before anything is recorded, so a
// failed draw leaves no half-made state behind.
TEST(qzrenderer_vulkan, ADrawWithoutAPipelineRecordsNothing)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    qzxglshader* shader = world.Preloaded("simple_vcolor");
    ASSERT_NE(shader, nullptr);
    const qzxglvertexformat format = qztest_vulkandrawworld::FloatFormat(*shader);
    drawtestshader unbuilt("no_such_program"); // no module of that name: its load fails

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
        // A new context and list for each case, so that state remembered from one case cannot hide
        // entries in the next.
        qzrenderer_vulkan_drawcontext draw(renderer, renderer.main_context, DrawTestText("cb_nopipeline"));
        qzrenderer_vulkan_commandlist list(DrawTestText("dcl_nopipeline"));
        draw.command_list = &list;
        draw.pipeline_key.render_pass = c.pass;
        qzrenderer_statistics statistics;
        renderer.gl_GetStatistics(statistics);
        // No vertex buffer is needed, since the draw has to give up before it binds one.
        renderer.RecordDraw(draw, *c.shader, 1, 0, format, nullptr, 3, 0, nullptr, 0, 0, 0, nullptr, 0, 0);
        EXPECT_EQ(list.GetEntryCount(), 0u);
        renderer.gl_GetStatistics(statistics);
        EXPECT_EQ(statistics.draw_calls, 0);
        draw.command_list = nullptr;
    }
}

// A shader may be constructed long before its program is needed; the first draw has to load the
// program and still record itself.
TEST(qzrenderer_vulkan, AShaderFirstDrawnBeforeItsLoadGetsItsProgramAndDraws)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    qzxglshader* loaded = world.Preloaded("simple_vcolor");
    ASSERT_NE(loaded, nullptr);
    // Taken from the preloaded shader of the same program, because the fresh one describes no
    // interface.
    const qzxglvertexformat format = qztest_vulkandrawworld::FloatFormat(*loaded);
    // Set for this test and cleared at its end, so that the static pointer does not outlast the
    // renderer it names.
    qzrenderer::SetCurrent(&renderer);
    drawtestshader fresh("simple_vcolor");
    // Makes sure the constructor loaded nothing; otherwise the checks after the draw would prove
    // nothing.
    ASSERT_EQ(fresh.GetProgram().GetRecord(), nullptr);
    qzrenderer_vulkan_drawcontext draw(renderer, renderer.main_context, DrawTestText("cb_lazyload"));
    qzrenderer_vulkan_commandlist list(DrawTestText("dcl_lazyload"));
    draw.command_list = &list;
    draw.pipeline_key.render_pass = world.pass;
    renderer.RecordDraw(draw, fresh, 1, 0, format, nullptr, 3, 0, nullptr, 0, 0, 0, nullptr, 0, 0);
    EXPECT_NE(fresh.GetProgram().GetRecord(), nullptr);
    // The draw that triggered the load is itself recorded and not dropped until the next one.
    EXPECT_GT(list.GetEntryCount(), 0u);
    draw.command_list = nullptr;
    qzrenderer::SetCurrent(nullptr);
}

// Vertices come from one mesh and indices from another, while the counts and offsets of each draw
// are read from a buffer of commands when the device runs it.
TEST(qzrenderer_vulkan, AnIndirectDrawBindsBothMeshesBuffersAndDrawsTheCommandsInTwentyByteSteps)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    qzxglshader* shader = world.Preloaded("simple_vcolor");
    ASSERT_NE(shader, nullptr);
    qzrenderer_mesh mesh;
    const qzxglvertexformat format = qztest_vulkandrawworld::FloatFormat(*shader);
    // Four vertices of zero bytes, enough for the highest index, 3. Their contents do not matter,
    // since the list is not replayed.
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
    // Room for three commands, the same number that the draw below asks for.
    ASSERT_TRUE(renderer.gl_IndirectBufferCreate(DrawTestText("ind_test"), commands, 3, false));
    qzrenderer_vulkan_drawcontext draw(renderer, renderer.main_context, DrawTestText("cb_indirect"));
    qzrenderer_vulkan_commandlist list(DrawTestText("dcl_indirect"));
    draw.command_list = &list;
    draw.pipeline_key.render_pass = world.pass;
    qzrenderer_statistics statistics;
    renderer.gl_GetStatistics(statistics);
    renderer.gl_DrawIndirect(&draw, *shader, 1, mesh, indexMesh, *commands, 3);

    using cl = qzrenderer_vulkan_commandlist;
    ASSERT_EQ(qztest_vulkandrawworld::Kinds(list),
              (std::vector<uint8_t>{cl::kBindDescriptorSets, cl::kPushConstants, cl::kBindPipeline,
                                    cl::kBindVertexBuffer, cl::kBindIndexBuffer, cl::kDrawIndexedIndirect}));
    // The downcast holds because this renderer created the object.
    const auto& object = static_cast<qzrenderer_vulkan_indirectbuffer&>(*commands);
    VkBuffer recorded = nullptr;
    // The record starts with the buffer handle. It takes 8 bytes, that is words 0 and 1, so the
    // numbers checked next begin at word 2. Copying the bytes out avoids relying on their
    // alignment.
    std::memcpy(&recorded, list.GetData() + list.GetEntries()[5].offset, sizeof(recorded));
    EXPECT_EQ(recorded, object.buffer.buffer.buffer);
    EXPECT_EQ(qztest_vulkandrawworld::Word(list, 5, 2), 0u);  // byte offset of the first command
    EXPECT_EQ(qztest_vulkandrawworld::Word(list, 5, 3), 3u);  // commands
    // Vulkan's indexed indirect command has five 32-bit fields, 5 * 4 = 20 bytes, so the commands
    // lie without gaps.
    EXPECT_EQ(qztest_vulkandrawworld::Word(list, 5, 4), 20u); // stride
    // Indirect draws leave the counters alone.
    renderer.gl_GetStatistics(statistics);
    EXPECT_EQ(statistics.draw_calls, 0);
    draw.command_list = nullptr;
}

// Goes the whole way: a compute program is created, a dispatch is recorded and replayed, and the
// values it wrote are read through the buffer's mapping.
TEST(qzrenderer_vulkan, ADispatchOfTheComputeTestShaderFillsTheStorageBufferOfTheSet)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    drawtestshader compute("test_compute_fill");
    // Created explicitly, since this test tests the dispatch and not loading on first use.
    ASSERT_TRUE(renderer.gl_ProgramCreate(DrawTestText("test_compute_fill"), {}, compute.GetProgram(), compute, true));
    constexpr uint32_t kValues = 128;
    std::unique_ptr<qzrenderer_resource> first;
    std::unique_ptr<qzrenderer_resource> second;
    ASSERT_TRUE(renderer.gl_StorageBufferCreate(first, kValues * 4, true, DrawTestText("ssb_first")));
    ASSERT_TRUE(renderer.gl_StorageBufferCreate(second, kValues * 4, true, DrawTestText("ssb_second")));
    auto& target = static_cast<qzrenderer_vulkan_storagebuffer&>(*first);
    // The test reads the results directly from this mapping, so the buffer must be visible to the
    // host.
    ASSERT_NE(target.buffer.buffer.memory.mapped, nullptr);
    // Cleared first, so that a dispatch that does nothing is noticed: the smallest expected value
    // is 1, never 0.
    std::memset(target.buffer.buffer.memory.mapped, 0, kValues * 4);
    qzrenderer_storagebufferset set;
    set.first.PushBack(first.get());
    set.second.PushBack(second.get());
    // The renderer is given a pointer to a local set, so it has to be reset before this function
    // returns.
    renderer.SetStorageBufferSet(&set);

    qzrenderer_vulkan_drawcontext draw(renderer, renderer.main_context, DrawTestText("cb_dispatch"));
    qzrenderer_vulkan_commandlist list(DrawTestText("dcl_dispatch"));
    draw.command_list = &list;
    // 128 / 64 = 2 groups, so each group has 64 values to fill.
    renderer.gl_Dispatch(&draw, compute, kValues / 64, 1);
    using cl = qzrenderer_vulkan_commandlist;
    // A dispatch needs no render pass and binds no vertex buffer. The list is compared before the
    // barrier call below, so whatever that call does to the list stays out of this check.
    ASSERT_EQ(qztest_vulkandrawworld::Kinds(list),
              (std::vector<uint8_t>{cl::kBindDescriptorSets, cl::kPushConstants, cl::kBindPipeline, cl::kDispatch}));
    renderer.gl_StorageBufferBarrier(&draw, 0, 2, *first);
    // A dispatch is not a draw.
    qzrenderer_statistics statistics;
    renderer.gl_GetStatistics(statistics);
    EXPECT_EQ(statistics.draw_calls, 0);

    qztest_RunCommands(renderer,
                       [&](VkCommandBuffer commands)
                       {
                           list.Replay(commands);
                           // Finishing the commands does not by itself make shader writes visible
                           // to the host. This barrier does, and without it the mapping could
                           // still show old values.
                           VkMemoryBarrier barrier = {};
                           barrier.sType = qzvk_kTypeMemoryBarrier;
                           barrier.srcAccessMask = 0x40; // shader write
                           barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
                           qzvk_Call<PFN_vkCmdPipelineBarrier>(qzvk.vkCmdPipelineBarrier)(
                               commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1,
                               &barrier, 0, nullptr, 0, nullptr);
                       });
    const auto* values = static_cast<const uint32_t*>(target.buffer.buffer.memory.mapped);
    for (uint32_t i = 0; i < kValues; ++i)
    {
        // Each value depends on its index, from 1 at index 0 to 382 at index 127, so a skipped or
        // misplaced group shows up.
        ASSERT_EQ(values[i], 3 * i + 1) << i;
    }
    renderer.SetStorageBufferSet(nullptr);
    draw.command_list = nullptr;
}

namespace
{
// A 64 × 64 RGBA8 image with a framebuffer over it (the external-image path).
struct drawpicturetarget
{
    // Width and height in pixels; the pixel arithmetic in the tests writes it out as 64.
    static constexpr uint32_t kSize = 64;

    // Members are initialised in the order of their declaration, so object has to stand before the
    // framebuffer reference that is bound to it.
    explicit drawpicturetarget(qzrenderer_vulkan& owner)
        : renderer(owner)
        , object(std::make_unique<qzrenderer_vulkan_framebuffer>(&owner, DrawTestText("fb_picture")))
        , framebuffer(*object)
    {
        // The image is drawn to, then copied out as a transfer source. The sampled usage belongs
        // to the shader-read layout that it has after the pass.
        VkImageCreateInfo info = qztest_Rgba8ImageInfo(
            kSize, kSize,
            VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
        ok = owner.CreateImage(image, info, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, DrawTestText("picture"));
        // The framebuffer only borrows the image; this struct keeps owning it and releases it in
        // the destructor.
        external.image = image.image;
        external.format = VK_FORMAT_R8G8B8A8_UNORM;
        external.width = kSize;
        external.height = kSize;
        // Tried only if the image exists. A failure is kept in ok, which tests must check before
        // drawing.
        ok = ok && framebuffer.CreateForExternalImage(external);
    }

    ~drawpicturetarget()
    {
        // Users go before what they use: the framebuffer refers to the view, and the view to the
        // image. The framebuffer reference is dead from here on.
        object.reset();
        qzvk.vkDestroyImageView(renderer.device, external.view, nullptr);
        image.Release();
    }

    // A copy would destroy the same view twice and refer to the other object's framebuffer.
    drawpicturetarget(const drawpicturetarget&) = delete;
    drawpicturetarget& operator=(const drawpicturetarget&) = delete;

    // The pass's begin, cleared to opaque black, with the whole target as viewport and scissor.
    void Begin(qzrenderer_vulkan_commandlist& list)
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        VkClearValue clears[qzrenderer_vulkan_commandlist::kMaxClearValues] = {};
        VkRenderPassBeginInfo pass = {};
        pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
        pass.renderPass = framebuffer.render_pass;
        pass.framebuffer = framebuffer.entries[0].framebuffer;
        pass.renderArea.extent = {kSize, kSize};
        // Fills the array and returns how many entries the pass needs, which depends on its
        // attachments.
        pass.clearValueCount = framebuffer.GatherClearValues(black, clears);
        pass.pClearValues = clears;
        // Both pass and clears are gone when Begin returns, yet the list is replayed later, so the
        // list has to keep its own copy of the values.
        EXPECT_TRUE(list.AddBeginRenderPass(pass));
        list.AddViewport({0.0f, 0.0f, float(kSize), float(kSize), 0.0f, 1.0f});
        list.AddScissor({{0, 0}, {kSize, kSize}});
    }

    // Replays the list into a new command buffer, copies the image into a read-back buffer and waits.
    std::vector<uint8_t> Run(qzrenderer_vulkan_commandlist& list)
    {
        // Four bytes per pixel, 64 * 64 * 4 = 16384 bytes in all.
        return qztest_ReadBack(renderer, nullptr, kSize * kSize * 4,
                               [&](VkCommandBuffer commands, VkBuffer readback)
                               {
                                   list.Replay(commands);
                                   // The layout named here must be the one in which the render
                                   // pass leaves the image, or the copy would start from a wrong
                                   // transition.
                                   qztest_CopyDrawnImage(commands, image.image, qzvk_kLayoutShaderReadOnlyOptimal,
                                                         kSize, readback);
                               });
    }

    // One draw of count vertices with the shader on a fresh draw context and list, run and read back.
    std::vector<uint8_t> Draw(qzxglshader& shader, const qzxglvertexformat& format, VkBuffer vertices, uint32_t count)
    {
        // A fresh context has nothing bound, so the list contains all the state the draw needs and
        // can be replayed on its own.
        qzrenderer_vulkan_drawcontext draw(renderer, renderer.main_context, DrawTestText("cb_picture"));
        qzrenderer_vulkan_commandlist list(DrawTestText("dcl_picture"));
        draw.command_list = &list;
        draw.pipeline_key.render_pass = framebuffer.render_pass;
        // Begin, draw and end must be recorded in this order, because Vulkan allows draws only
        // inside a render pass.
        Begin(list);
        renderer.RecordDraw(draw, shader, 1, 0, format, vertices, count, 0, nullptr, 0, 0, 0, nullptr, 0, 0);
        list.AddEndRenderPass();
        // The pixels are back when this returns, so the list may be dropped afterwards.
        std::vector<uint8_t> picture = Run(list);
        draw.command_list = nullptr;
        return picture;
    }

    qzrenderer_vulkan& renderer;
    std::unique_ptr<qzrenderer_vulkan_framebuffer> object;
    // A shorthand for *object, valid only as long as object holds it.
    qzrenderer_vulkan_framebuffer& framebuffer;
    qzrenderer_vulkan_image image;
    qzrenderer_vulkan_externalimage external;
    bool ok = false;
};

} // namespace

// The corners at -0.5 and 0.5 fall on pixels 16 and 48 of 64, so the triangle covers the middle of
// the target and leaves a wide border.
TEST(qzrenderer_vulkan, ATriangleOfSimpleVcolorFillsItsPixelsAndLeavesTheRestCleared)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    qzxglshader* shader = world.Preloaded("simple_vcolor");
    ASSERT_NE(shader, nullptr);
    const qzxglvertexformat format = qztest_vulkandrawworld::FloatFormat(*shader);
    // 12 bytes of position and 16 of colour. The copy loop below writes exactly this layout, so a
    // different format must stop the test here.
    ASSERT_EQ(format.stride, 28u); // position, then colour
    drawpicturetarget target(renderer);
    ASSERT_TRUE(target.ok);
    // The triangle in both windings, so culling keeps one whatever the front face.
    const float colour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    const float corners[6][3] = {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.0f, 0.5f, 0.5f},
                                 {-0.5f, -0.5f, 0.5f}, {0.0f, 0.5f, 0.5f},  {0.5f, -0.5f, 0.5f}};
    qzrenderer_vulkan_buffer vertices;
    // Host-visible memory can be written through its mapping, and since it is coherent no flush is
    // needed before the draw.
    ASSERT_TRUE(renderer.CreateBuffer(vertices, 6 * 28, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                      DrawTestText("vb_picture")));
    for (uint32_t i = 0; i < 6; ++i)
    {
        auto* vertex = static_cast<uint8_t*>(vertices.memory.mapped) + i * 28;
        std::memcpy(vertex, corners[i], 12);
        std::memcpy(vertex + 12, colour, 16);
    }

    // Drawn twice with a new list each time. The pass clears the image first, so the second
    // picture owes nothing to the first.
    std::vector<uint8_t> pictures[2];
    for (std::vector<uint8_t>& picture : pictures)
    {
        picture = target.Draw(*shader, format, vertices.buffer, 6);
    }
    qztest_WritePpm(pictures[0], drawpicturetarget::kSize, drawpicturetarget::kSize, "vulkan_simple_vcolor.ppm");
    // Pixel centres well inside the triangle take its colour; the corners keep the clear colour.
    const auto pixel = [&](uint32_t x, uint32_t y) { return pictures[0].data() + (y * 64 + x) * 4; };
    // All three points lie in column 32, in rows 32, 40 and 26. At row 40 or 26 the triangle is
    // still at least 8 pixels wide whichever way up it is, so the check does not depend on the
    // direction of y.
    for (const uint32_t inside : {32u * 64 + 32, 40u * 64 + 32, 26u * 64 + 32})
    {
        const uint8_t* rgba = pictures[0].data() + inside * 4;
        // One step of tolerance for rounding: 0.5 * 255 is 127.5 and may become 127 or 128, and
        // 0.25 * 255 is 63.75.
        EXPECT_NEAR(rgba[0], 255, 1);
        EXPECT_NEAR(rgba[1], 128, 1);
        EXPECT_NEAR(rgba[2], 64, 1);
        EXPECT_EQ(rgba[3], 255);
    }
    // The four corners and a point in the middle row, left of column 16 where the triangle begins.
    for (const uint8_t* rgba : {pixel(0, 0), pixel(63, 0), pixel(0, 63), pixel(63, 63), pixel(4, 32)})
    {
        EXPECT_EQ(rgba[0], 0);
        EXPECT_EQ(rgba[1], 0);
        EXPECT_EQ(rgba[2], 0);
        EXPECT_EQ(rgba[3], 255);
    }
    // The same draws recorded again and replayed give the same pixels.
    EXPECT_TRUE(pictures[0] == pictures[1]);
    vertices.Release();
}

namespace
{
// A texture of the given pixels, point-sampled and clamped, as screen images are.
std::unique_ptr<qztexture> DrawTestTexture(int32_t type, int32_t width, int32_t height,
                                           const std::vector<uint8_t>& bytes)
{
    // The length is not checked against the size, so callers must pass matching data: 4 × 4 RGBA
    // texels need 64 bytes, and 8 × 8 BC1 texels need four blocks of 8 bytes, 32 in all.
    qzlist<uint8_t> pixels;
    for (uint8_t value : bytes)
    {
        pixels.PushBack(value);
    }
    return std::make_unique<qztexture>(type, 0, width, height, 1, 1, 1, 1, false, 1, 0.0f,
                                       qzstring_path::ConstructFromChars(64, "tex_screen"), pixels);
}

// The texture drawn by screen_texture over the whole 64 × 64 target: texture coordinate (0, 0) at clip-space
// corner (-1, -1), which is the first row read back on either back end (Vulkan's top row; OpenGL's bottom row,
// which glReadPixels returns first).
std::vector<uint8_t> DrawTestScreenTexture(qztest_vulkandrawworld& world, qztexture& texture)
{
    qzrenderer_vulkan& renderer = world.renderer;
    auto* shader = dynamic_cast<qzxglshader_screen_texture*>(world.Preloaded("screen_texture"));
    // An ASSERT returns without a value and cannot be used in a function that returns one. Hence
    // the null check below, and an empty picture that callers catch by asserting its size.
    EXPECT_NE(shader, nullptr);
    if (shader == nullptr)
    {
        return {};
    }
    // The preloaded shader is shared and outlives this call, whereas the texture belongs to the
    // caller. It is taken out again after the draw so that no stale pointer stays behind.
    shader->SetTexture(&texture);
    const qzxglvertexformat format = qztest_vulkandrawworld::FloatFormat(*shader);
    EXPECT_EQ(format.stride, 16u); // clip-space position, then texture coordinate
    drawpicturetarget target(renderer);
    EXPECT_TRUE(target.ok);
    // Two triangles in each winding, so culling keeps one whatever the front face.
    const float corners[12][4] = {
        {-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1},  {-1, -1, 0, 0}, {1, 1, 1, 1},  {-1, 1, 0, 1},
        {-1, -1, 0, 0}, {1, 1, 1, 1},  {1, -1, 1, 0}, {-1, -1, 0, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1},
    };
    qzrenderer_vulkan_buffer vertices;
    EXPECT_TRUE(renderer.CreateBuffer(vertices, sizeof corners, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                      DrawTestText("vb_screen")));
    // 12 vertices of four floats make 192 bytes, the same 16 per vertex that the format check
    // expects.
    std::memcpy(vertices.memory.mapped, corners, sizeof corners);
    const std::vector<uint8_t> picture = target.Draw(*shader, format, vertices.buffer, 12);
    shader->SetTexture(nullptr);
    vertices.Release();
    return picture;
}
} // namespace

// Follows a texture from the creation queue to the screen: it is queued, created when the staging
// buffers end, submitted, and then drawn.
TEST(qzrenderer_vulkan, ATextureMadeByTheCreationQueueIsDrawnByScreenTextureTexelForTexel)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    // 4 × 4 texels, each its own colour.
    std::vector<uint8_t> bytes;
    for (uint8_t i = 0; i < 16; ++i)
    {
        // All values fit in a byte: the first runs from 0 to 240, the second from 255 down to 15,
        // the third is at most 240. Texel 5, for example, is (80, 175, 80, 255), so swapped rows,
        // columns or channels are noticed.
        bytes.insert(bytes.end(), {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t((i % 4) * 80), 255});
    }
    std::unique_ptr<qztexture> texture = DrawTestTexture(2, 4, 4, bytes);
    // The queue is given pointers to the texture and its pixel data, so both must stay alive until
    // the staging buffers have ended.
    qzrenderer::QueueTexture(texture.get(), &texture->pixel_data, -1, false);
    renderer.gl_StagingBuffersBegin(renderer.main_context);
    renderer.gl_StagingBuffersEnd(renderer.main_context); // creates the queued textures
    // The upload has to be submitted before the picture is drawn, or the draw would sample an
    // image without its texels.
    qztest_SubmitQueuedHolders(renderer);
    EXPECT_FALSE(qzrenderer::IsTextureQueued(texture.get()));
    // Leaving the queue is not enough; the texture must also have received a Vulkan object.
    ASSERT_NE(dynamic_cast<qzrenderer_vulkan_texture*>(texture->renderer_object.get()), nullptr);

    const std::vector<uint8_t> picture = DrawTestScreenTexture(world, *texture);
    // Stops here if the helper gave back an empty picture, since the loop below indexes without a
    // check.
    ASSERT_EQ(picture.size(), 64u * 64u * 4u);
    qztest_WritePpm(picture, drawpicturetarget::kSize, drawpicturetarget::kSize, "vulkan_screen_texture.ppm");
    // Nearest sampling: pixel (x, y) shows texel (x / 16, y / 16), as the OpenGL back end draws it.
    for (uint32_t y = 0; y < 64; ++y)
    {
        for (uint32_t x = 0; x < 64; ++x)
        {
            // Each texel covers 64 / 4 = 16 pixels a side. Pixel (20, 40) belongs to column 1, row
            // 2, so it is texel 2 * 4 + 1 = 9, at byte 36.
            const uint8_t* texel = bytes.data() + ((y / 16) * 4 + x / 16) * 4;
            const uint8_t* pixel = picture.data() + (y * 64 + x) * 4;
            // Compared exactly: nearest sampling mixes no texels, and 8-bit values survive the way
            // through the shader unchanged.
            ASSERT_EQ(std::vector<uint8_t>(pixel, pixel + 4), std::vector<uint8_t>(texel, texel + 4)) << x << "," << y;
        }
    }
}

// Uploads compressed data as it is and leaves the decoding to the device's sampler.
TEST(qzrenderer_vulkan, ABc1TextureIsSampledAsItsDecodedColours)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    // Four blocks of 8 × 8 texels: end points pure red and pure blue; rows pick index 0, 1, 2 and 3.
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
    std::vector<uint8_t> bytes;
    // BC1 stores 4 × 4 texels in a block of 8 bytes, so 8 × 8 texels take four. They are all the
    // same, which makes the picture repeat every four rows.
    for (int i = 0; i < 4; ++i)
    {
        bytes.insert(bytes.end(), block, block + 8);
    }
    std::unique_ptr<qztexture> texture = DrawTestTexture(qztexture::kTypeRgbS3tcDxt1, 8, 8, bytes);
    renderer.gl_StagingBuffersBegin(renderer.main_context);
    // Called directly between begin and end instead of through the queue, so the upload is
    // recorded while the staging buffers are open.
    ASSERT_TRUE(renderer.CreateDeviceTexture(renderer.main_context, nullptr, *texture, -1, 0));
    renderer.gl_StagingBuffersEnd(renderer.main_context);
    qztest_SubmitQueuedHolders(renderer);

    const std::vector<uint8_t> picture = DrawTestScreenTexture(world, *texture);
    ASSERT_EQ(picture.size(), 64u * 64u * 4u);
    qztest_WritePpm(picture, drawpicturetarget::kSize, drawpicturetarget::kSize, "vulkan_bc1.ppm");
    // Colour 0 > colour 1, so four colours: red, blue, two thirds red, one third red.
    const int expected[4][3] = {{255, 0, 0}, {0, 0, 255}, {170, 0, 85}, {85, 0, 170}};
    for (uint32_t y = 0; y < 64; y += 8)
    {
        for (uint32_t x = 0; x < 64; x += 8)
        {
            // One texel covers 8 × 8 pixels; adding 4 samples near its middle, away from the edges
            // to its neighbours.
            const uint8_t* pixel = picture.data() + ((y + 4) * 64 + x + 4) * 4;
            // The row of the texel within its block: y = 40 is texel row 5, which is row 1 of the
            // second block and therefore blue.
            const int* colour = expected[(y / 8) % 4];
            // Decoders may round the mixed colours differently, so red and blue get one step of
            // tolerance. Green is 0 in both end points and has nothing to round.
            EXPECT_NEAR(pixel[0], colour[0], 1) << x << "," << y;
            EXPECT_EQ(pixel[1], colour[1]) << x << "," << y;
            EXPECT_NEAR(pixel[2], colour[2], 1) << x << "," << y;
            EXPECT_EQ(pixel[3], 255) << x << "," << y;
        }
    }
}
