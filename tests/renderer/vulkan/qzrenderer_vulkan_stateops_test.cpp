/*
 * Checks what the renderer's state and draw operations leave behind in a draw context. Pipeline
 * state calls change only the context's pipeline key, viewport and scissor calls append records to
 * its command list, and draw calls turn meshes and ranges into a draw record. The tests call the
 * renderer on a bench that ties a context to its own list, then read the key or the recorded words
 * back. A mesh without a renderer object must leave no trace, whether the context has a list or
 * not.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_mesh.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "support/qztest_vulkandrawworld.h"
#include "xgl/geometry/qzxglmeshdata.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using stateopscl = qzrenderer_vulkan_commandlist;

qzstring_u8 StateOpsTestText(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// A deferred draw context of the main thread context, recording into its own list.
struct stateopsbench
{
    explicit stateopsbench(qztest_vulkandrawworld& world)
        : draw(world.renderer, world.renderer.main_context, StateOpsTestText("cb_stateops"))
        , list(StateOpsTestText("dcl_stateops"))
    {
        draw.command_list = &list;
        draw.pipeline_key.render_pass = world.pass;
    }

    // Members are destroyed in reverse order, so the list goes before the context; clearing the
    // pointer keeps the context's destructor from seeing a dead list.
    ~stateopsbench() { draw.command_list = nullptr; }

    qzrenderer_vulkan_drawcontext draw;
    qzrenderer_vulkan_commandlist list;
};

// A mesh of vertexCount vertices of the format and, when indexCount is not 0, 16-bit indices; made through the
// interface's mesh creation.
void StateOpsTestMesh(qzrenderer_vulkan& renderer, qzrenderer_mesh& mesh, const qzxglvertexformat& format,
                      uint32_t vertexCount, uint32_t indexCount)
{
    qzlist<uint8_t> bytes;
    // Zeros are enough, because the tests compare recorded words and not vertex contents. The size
    // is the stride times the vertex count.
    for (uint32_t i = 0; i < format.stride * vertexCount; ++i)
    {
        bytes.PushBack(0);
    }
    renderer.gl_MeshCreateNonIndexed(renderer.main_context, StateOpsTestText("m_stateops"), mesh, bytes, format, 1);
    if (indexCount != 0)
    {
        qzrenderer_mesh indices;
        qzlist<uint32_t> list;
        for (uint32_t i = 0; i < indexCount; ++i)
        {
            // The modulo keeps each index inside the vertex range, so vertexCount must not be 0
            // here. With 30 vertices and 12 indices the list is simply 0 to 11.
            list.PushBack(i % vertexCount);
        }
        renderer.gl_MeshCreateIndexOnly(renderer.main_context, StateOpsTestText("m_stateops_ib"), indices, list, false,
                                        false);
        // The vertex mesh takes the index buffer over: one mesh with both.
        auto* from = dynamic_cast<qzrenderer_vulkan_mesh*>(indices.renderer_object.get());
        // The casts give null for a missing object or one of another type, and the checks below
        // then leave this helper before either pointer is used. They end only the helper, not the
        // calling test.
        auto* to = dynamic_cast<qzrenderer_vulkan_mesh*>(mesh.renderer_object.get());
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        to->index_buffer.buffer.MoveAssign(from->index_buffer.buffer);
        // The type has to travel with the buffer, since it says how the buffer's bytes split into
        // indices. The count set below is what a draw with count 0 falls back to.
        to->index_type = from->index_type;
        mesh.index_count = indexCount;
    }
}

// The words of the last draw record: {kind, count, first, vertex offset or 0}.
std::vector<uint32_t> StateOpsLastDraw(stateopscl& list)
{
    // Searches from the end. The test reads i before lowering it, so the unsigned index stops
    // after entry 0 and an empty list skips the loop.
    for (uint64_t i = list.GetEntryCount(); i-- > 0;)
    {
        const uint8_t kind = list.GetEntries()[i].kind;
        if (kind == stateopscl::kDraw)
        {
            // A plain draw has no vertex offset; the trailing 0 gives both kinds four words, so
            // one comparison serves them.
            return {kind, qztest_vulkandrawworld::Word(list, i, 0), qztest_vulkandrawworld::Word(list, i, 1), 0};
        }
        if (kind == stateopscl::kDrawIndexed)
        {
            return {kind, qztest_vulkandrawworld::Word(list, i, 0), qztest_vulkandrawworld::Word(list, i, 1),
                    qztest_vulkandrawworld::Word(list, i, 2)};
        }
    }
    // An empty result differs from any four-word expectation, so a draw that was not recorded
    // fails the comparison.
    return {};
}
} // namespace

TEST(qzrenderer_vulkan, StateOperationsWriteTheDrawContextsKey)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    stateopsbench bench(world);
    // A reference, not a copy: the checks below see the changes the renderer makes to the context.
    qzrenderer_vulkan_pipelinekey& key = bench.draw.pipeline_key;

    struct maskcase
    {
        bool red, green, blue, alpha;
        uint8_t mask;
    };

    // The mask uses Vulkan's component bits: red 1, green 2, blue 4, alpha 8. Green with alpha
    // gives 2 + 8 = 10, and all four give 15.
    for (const maskcase& c : {maskcase{false, true, false, true, 10}, maskcase{true, true, true, true, 15},
                              maskcase{true, false, false, false, 1}, maskcase{false, false, false, false, 0}})
    {
        renderer.gl_ColorMaskSet(&bench.draw, c.red, c.green, c.blue, c.alpha);
        EXPECT_EQ(key.color_mask, c.mask);
    }

    renderer.gl_StencilEnable(&bench.draw, true);
    EXPECT_EQ(key.stencil_enable, 1);
    // The mode follows the last call: a test with false gives 2, a test with true gives 1, and a
    // write gives 0. The reference value comes along with the call.
    renderer.gl_StencilTest(&bench.draw, 7, false);
    EXPECT_EQ(key.stencil_mode, 2);
    EXPECT_EQ(key.stencil_reference, 7);
    renderer.gl_StencilTest(&bench.draw, 8, true);
    EXPECT_EQ(key.stencil_mode, 1);
    renderer.gl_StencilWrite(&bench.draw, 9);
    EXPECT_EQ(key.stencil_mode, 0);
    EXPECT_EQ(key.stencil_reference, 9);

    renderer.gl_PolygonOffsetEnable(&bench.draw, 2.5f, -4.0f);
    EXPECT_EQ(key.depth_bias_enable, 1);
    EXPECT_EQ(key.depth_bias_constant, 2.5f);
    EXPECT_EQ(key.depth_bias_slope, -4.0f);
    // Disabling also puts both factors back to 1.0, so the 2.5 and -4.0 set above do not linger in
    // the key.
    renderer.gl_PolygonOffsetDisable(&bench.draw);
    EXPECT_EQ(key.depth_bias_enable, 0);
    EXPECT_EQ(key.depth_bias_constant, 1.0f);
    EXPECT_EQ(key.depth_bias_slope, 1.0f);

    const qzrenderer_pipelinestate state = {{1, 0, 4, 7, 1, 0}, 1, 1, 0, 1};
    renderer.gl_PipelineStateSet(&bench.draw, state);
    // Compares the state's full size in bytes, so the key from raster onwards must keep the same
    // layout as qzrenderer_pipelinestate.
    EXPECT_EQ(std::memcmp(&key.raster, &state, sizeof(state)), 0);
    renderer.gl_PipelineStateSetParts(&bench.draw, qzrenderer_blendstate::Additive(), 0, false, true, 3);
    // The same fields as the call's arguments, in order; false and true must arrive as the bytes 0
    // and 1.
    const qzrenderer_pipelinestate parts = {qzrenderer_blendstate::Additive(), 0, 0, 1, 3};
    EXPECT_EQ(std::memcmp(&key.raster, &parts, sizeof(parts)), 0);
    // None of these records anything.
    EXPECT_EQ(bench.list.GetEntryCount(), 0u);
}

TEST(qzrenderer_vulkan, ViewportAndScissorAreRecordedAndScissorDisableRestoresTheViewport)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    using scissorwords = std::vector<uint32_t>;
    auto lastScissor = [](stateopscl& list)
    {
        // An index at or beyond the entry count is taken as no scissor record and becomes an empty
        // result.
        const uint64_t i = qztest_vulkandrawworld::Last(list, stateopscl::kScissor);
        return i < list.GetEntryCount()
                   ? scissorwords{qztest_vulkandrawworld::Word(list, i, 0), qztest_vulkandrawworld::Word(list, i, 1),
                                  qztest_vulkandrawworld::Word(list, i, 2), qztest_vulkandrawworld::Word(list, i, 3)}
                   : scissorwords{};
    };
    {
        // This context has had no viewport set, so the disable has no earlier rectangle to return
        // to and must record 0, 0, 100, 100.
        stateopsbench fresh(world);
        renderer.gl_ScissorDisable(&fresh.draw);
        EXPECT_EQ(qztest_vulkandrawworld::Kinds(fresh.list), std::vector<uint8_t>{stateopscl::kScissor});
        EXPECT_EQ(lastScissor(fresh.list), (scissorwords{0, 0, 100, 100}));
    }
    stateopsbench bench(world);
    // Setting a viewport also records a scissor of the same rectangle. That rectangle is what the
    // later disable must bring back after 1, 2, 3, 4 has replaced it.
    renderer.gl_ViewportSet(&bench.draw, qzrenderer_rect{10, 20, 300, 200, 1.5f});
    EXPECT_EQ(qztest_vulkandrawworld::Kinds(bench.list),
              (std::vector<uint8_t>{stateopscl::kViewport, stateopscl::kScissor}));
    EXPECT_EQ(lastScissor(bench.list), (scissorwords{10, 20, 300, 200}));
    renderer.gl_ScissorEnable(&bench.draw, qzrenderer_rect{1, 2, 3, 4, 1.0f});
    EXPECT_EQ(lastScissor(bench.list), (scissorwords{1, 2, 3, 4}));
    renderer.gl_ScissorDisable(&bench.draw);
    EXPECT_EQ(lastScissor(bench.list), (scissorwords{10, 20, 300, 200}));
}

TEST(qzrenderer_vulkan, DrawOperationsUnpackTheirMeshesIntoOneDraw)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    qzxglshader* shader = world.Preloaded("simple_vcolor");
    ASSERT_NE(shader, nullptr);
    const qzxglvertexformat format = qztest_vulkandrawworld::FloatFormat(*shader);
    qzrenderer_mesh plain;
    StateOpsTestMesh(renderer, plain, format, 30, 0);
    qzrenderer_mesh indexed;
    // 30 vertices against 12 indices: the counts differ, so a draw that takes its count from the
    // wrong one shows up.
    StateOpsTestMesh(renderer, indexed, format, 30, 12);
    ASSERT_NE(plain.renderer_object, nullptr);
    ASSERT_NE(indexed.renderer_object, nullptr);
    qzxglmeshdata shared;
    StateOpsTestMesh(renderer, shared.renderer_mesh, format, 30, 12);

    using drawfn = void (*)(qzrenderer_vulkan&, qzrenderer_state*, qzxglshader&, qzrenderer_mesh&, qzrenderer_mesh&,
                            qzxglmeshdata&);

    // One draw call with its expected record. The lambdas capture nothing, so they convert to the
    // plain function pointer and get the meshes as arguments.
    struct drawcase
    {
        const char* name;
        drawfn call;
        std::vector<uint32_t> draw; // kind, count, first, vertex offset
    };

    // A count of 0 stands for the whole mesh, 30 vertices or 12 indices, while the first element
    // is passed on as given. A count that is not 0 is recorded unchanged, as in 6 indices from
    // index 3 with base vertex 4.
    const drawcase cases[] = {
        {"count 0 without indices draws every vertex",
         [](qzrenderer_vulkan& r, qzrenderer_state* c, qzxglshader& s, qzrenderer_mesh& p, qzrenderer_mesh&,
            qzxglmeshdata&) { r.gl_DrawMesh(c, s, p, 0, 0); },
         {stateopscl::kDraw, 30, 0, 0}},
        {"count 0 with indices draws every index",
         [](qzrenderer_vulkan& r, qzrenderer_state* c, qzxglshader& s, qzrenderer_mesh&, qzrenderer_mesh& i,
            qzxglmeshdata&) { r.gl_DrawMesh(c, s, i, 0, 3); },
         {stateopscl::kDrawIndexed, 12, 3, 0}},
        {"an index mesh's count 0 draws all its indices",
         [](qzrenderer_vulkan& r, qzrenderer_state* c, qzxglshader& s, qzrenderer_mesh& p, qzrenderer_mesh& i,
            qzxglmeshdata&) { r.gl_DrawMeshIndexed(c, s, p, i, 0, 0); },
         {stateopscl::kDrawIndexed, 12, 0, 0}},
        {"a range starts at its base vertex",
         [](qzrenderer_vulkan& r, qzrenderer_state* c, qzxglshader& s, qzrenderer_mesh&, qzrenderer_mesh& i,
            qzxglmeshdata&) { r.gl_DrawMeshBaseVertex(c, s, i, 6, 3, 4, 1); },
         {stateopscl::kDrawIndexed, 6, 3, 4}},
        {"an indexed range over two meshes",
         [](qzrenderer_vulkan& r, qzrenderer_state* c, qzxglshader& s, qzrenderer_mesh& p, qzrenderer_mesh& i,
            qzxglmeshdata&) { r.gl_DrawMeshIndexedBaseVertex(c, s, 1, p, i, 9, 3, 2); },
         {stateopscl::kDrawIndexed, 9, 3, 2}},
        {"a draw record of shared mesh data",
         [](qzrenderer_vulkan& r, qzrenderer_state* c, qzxglshader& s, qzrenderer_mesh&, qzrenderer_mesh&,
            qzxglmeshdata& d)
         {
             qzrenderer_submesh record;
             record.mesh_data = &d;
             record.count = 6;
             record.first = 6;
             record.base_vertex = 5;
             r.gl_DrawSubMesh(c, s, record);
         },
         {stateopscl::kDrawIndexed, 6, 6, 5}},
    };
    for (const drawcase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new bench for each case, so the last draw found can only come from this call.
        stateopsbench bench(world);
        c.call(renderer, &bench.draw, *shader, plain, indexed, shared);
        stateopscl& list = bench.list;
        EXPECT_EQ(StateOpsLastDraw(list), c.draw);
    }
}

TEST(qzrenderer_vulkan, AMeshWithoutItsObjectRecordsNothingInEitherMode)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    qzxglshader* shader = world.Preloaded("simple_vcolor");
    ASSERT_NE(shader, nullptr);
    // Format and vertex count are filled in, which leaves the renderer object as the missing
    // piece. Without that check, a count of 0 could resolve to 3 vertices.
    qzrenderer_mesh none;
    none.vertex_format = qztest_vulkandrawworld::FloatFormat(*shader);
    none.vertex_count = 3;
    qzrenderer_statistics statistics;
    // The values of this reading are not used; the reading after the loop overwrites them and must
    // show no draw calls.
    renderer.gl_GetStatistics(statistics);
    for (bool deferred : {true, false})
    {
        SCOPED_TRACE(deferred);
        stateopsbench bench(world);
        if (!deferred)
        {
            bench.draw.command_list = nullptr; // direct: a recorded command would need a ring
        }
        renderer.gl_DrawMesh(&bench.draw, *shader, none, 0, 0);
        renderer.gl_DrawMeshIndexed(&bench.draw, *shader, none, none, 3, 0);
        renderer.gl_DrawMeshBaseVertex(&bench.draw, *shader, none, 3, 0, 0, 1);
        renderer.gl_DrawMeshIndexedBaseVertex(&bench.draw, *shader, 1, none, none, 3, 0, 0);
        EXPECT_EQ(bench.list.GetEntryCount(), 0u);
    }
    renderer.gl_GetStatistics(statistics);
    // This is the check that covers direct mode: with the list detached, its entry count would
    // stay 0 even if a draw had gone through.
    EXPECT_EQ(statistics.draw_calls, 0);
}
