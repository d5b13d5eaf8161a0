/*
 * Feeds a recording renderer a fixed run of state, marker and draw calls, then checks what it kept
 * of them. The renderer and context are local, so the lists start empty and exact counts can be
 * asserted. Full pipeline states and states set in parts land in separate lists, while a draw also
 * captures the shader and the context's modelview matrix.
 */
#include "renderer/qzrenderer_state.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_recordingrenderer.h"

#include <gtest/gtest.h>

#include <cstring>

// The fixture the scene's drawing tests read: states, markers and draws in call order, each draw with what the
// shader and the context held at that moment.
TEST(qztest_recordingrenderer, RecordsStatesMarkersAndDraws)
{
    qztest_recordingrenderer renderer;
    qzrenderer_state ctx(qzstring_u8("global"));
    qzscene_testing::programshader shader("recorded", {}, {});
    qzrenderer_pipelinestate drawState;
    drawState.cull_mode = 0;
    renderer.gl_PipelineStateSet(&ctx, drawState);
    qzrenderer_blendstate blend;
    blend.blend_enabled = 1;
    renderer.gl_PipelineStateSetParts(&ctx, blend, 1, true, false, 1);
    renderer.gl_DebugMarkerBegin("qzscene test begin");
    qzmatrix4d modelview;
    modelview.m[12] = 3.0;
    ctx.SetModelviewMatrix(modelview);
    renderer.gl_DrawStreamedLayout1(&ctx, shader, 1, qzlist<qzrenderer_vertex1>());
    // Resetting the matrix after the draw proves that the record holds its own copy: reading the
    // context later would no longer find 3.0 in element 12.
    ctx.SetModelviewMatrix(qzmatrix4d());
    renderer.gl_DebugMarkerEnd("qzscene test end");

    // The size assertions end the test before an empty list could be indexed.
    ASSERT_EQ(renderer.draw_states.size(), 1u);
    EXPECT_EQ(renderer.draw_states[0].cull_mode, 0);
    ASSERT_EQ(renderer.render_states.size(), 1u);
    EXPECT_EQ(renderer.render_states[0].blend.blend_enabled, 1);
    EXPECT_EQ(renderer.render_states[0].cull_mode, 1);
    EXPECT_EQ(renderer.render_states[0].depth_test_disabled, 1);
    EXPECT_EQ(renderer.render_states[0].depth_function, 1);
    EXPECT_EQ(renderer.markers, (std::vector<std::string>{"qzscene test begin", "qzscene test end"}));
    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_EQ(renderer.draws[0].call, "gl_DrawStreamedLayout1");
    EXPECT_EQ(renderer.draws[0].shader, &shader);
    EXPECT_EQ(renderer.draws[0].shader_name, "recorded");
    EXPECT_EQ(renderer.draws[0].modelview.m[12], 3.0); // as it was at the draw
}
