/*
 * Checks qzscene_hdr, the stage that owns an off-screen colour target and a full-screen quad, by
 * comparing what it asks of a recording renderer. Resize makes the target and quad, Present draws
 * the target's texture through a quad, and RenderPostProcess has to stay silent. The renderer fake
 * can refuse targets, so the failure path runs through the same calls as the normal one. Each test
 * installs the renderer as current before it makes the stage, since Resize is given no renderer of
 * its own to work with.
 */
#include "core/strings/qzstring_path.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_state.h"
#include "scene/lights/qzscene_hdr.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_recordingrenderer.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A target object over a texture the test keeps.
class hdrfbo : public qzrenderer_fbo
{
public:
    // Only the pointer is kept. The texture belongs to hdrrenderer::colour, so the renderer has to
    // outlive each target it hands out; the tests get this by declaring the renderer before the
    // stage.
    explicit hdrfbo(qztexture* texture)
        : m_Texture(texture)
    {
    }

    qztexture* GetColorTexture() override { return m_Texture; }

private:
    qztexture* m_Texture;
};

// The recording renderer with targets and meshes that exist (or targets refused), keeping each created mesh's
// vertex bytes and the mesh each draw used.
class hdrrenderer : public qztest_recordingrenderer
{
public:
    hdrrenderer()
    {
        qzlist<uint8_t> none;
        const char name[] = "hdr_colour";
        // The length passed is sizeof name - 1, that is 11 - 1 = 10, which leaves the terminating
        // null out of the path.
        colour = std::make_unique<qztexture>(qztexture::kTypeRgba, qztexture::kTarget2d, 4, 4, 1, 1, 1, 1, false, 1,
                                             0.0f, qzstring_path::ConstructFromChars(sizeof name - 1, name), none);
    }

    bool gl_FramebufferCreate(void* handle, qzrenderer_framebuffer& framebuffer, int32_t type, bool first,
                              bool second) override
    {
        // The base class records the call before the refusal is looked at, so CountCalls also
        // counts attempts that fail.
        qztest_recordingrenderer::gl_FramebufferCreate(handle, framebuffer, type, first, second);
        targets.push_back(&framebuffer);
        // The setting is copied at the time of the call, because the stage may reuse one
        // framebuffer object, and a look through the stored pointer would then show just the
        // latest value.
        multisample.push_back(framebuffer.multisample);
        if (refuse_targets)
        {
            return false;
        }
        // The fbo is set on success alone. A refused creation therefore leaves GetObject() null,
        // which the failure tests look for.
        framebuffer.fbo = std::make_unique<hdrfbo>(colour.get());
        return true;
    }

    void gl_MeshCreateNonIndexed(void* handle, const qzstring_u8& meshName, qzrenderer_mesh& mesh,
                                 const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                 uint8_t primitive) override
    {
        qztest_recordingrenderer::gl_MeshCreateNonIndexed(handle, meshName, mesh, vertices, format, primitive);
        // The bytes are copied because the vertex list need not outlive the call. A later mesh
        // overwrites them, so the member holds the last mesh created.
        mesh_bytes.assign(vertices.data, vertices.data + vertices.GetCount());
        mesh_format = format;
        mesh_primitive = primitive;
        mesh.name = meshName;
        // Name and renderer object are the same two members MarkCreated fills, so a mesh from
        // either source looks created to the stage.
        mesh.renderer_object = std::make_unique<qzrenderer_resource>();
    }

    void gl_DrawMesh(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh, uint32_t count,
                     uint32_t first) override
    {
        qztest_recordingrenderer::gl_DrawMesh(ctx, shader, mesh, count, first);
        // Addresses are kept so that a test can tell by identity whether the stage's quad or a
        // view's quad was drawn.
        drawn_meshes.push_back(&mesh);
    }

    std::unique_ptr<qztexture> colour;
    bool refuse_targets = false;
    std::vector<const qzrenderer_framebuffer*> targets;
    std::vector<uint8_t> multisample;
    std::vector<uint8_t> mesh_bytes;
    qzxglvertexformat mesh_format;
    uint8_t mesh_primitive = 0;
    std::vector<const qzrenderer_mesh*> drawn_meshes;
};

// A mesh that looks created, as a view's own quad would.
void MarkCreated(qzrenderer_mesh& mesh)
{
    mesh.name = qzstring_u8("fb_ss");
    mesh.renderer_object = std::make_unique<qzrenderer_resource>();
}
} // namespace

TEST(qzscene_hdr, SecondResizeWithTheSameValuesRecreatesNothing)
{
    hdrrenderer renderer;
    // Locals are destroyed in reverse order, so the stage goes first, while this renderer is still
    // alive and current. The other tests keep the same order.
    qztest_currentrenderer current(&renderer);
    qzscene_hdr stage;

    struct step
    {
        int32_t width;
        int32_t height;
        uint8_t option;
        int creations; // of the target and of the quad, counted from the start
    };

    // The counts run on from the start: 64x48 creates once, the repeat adds nothing, height 40
    // makes it 2, option 2 makes it 3, and the last repeat stays at 3. One number serves both
    // calls because target and quad are remade together.
    const step steps[] = {{64, 48, 1, 1}, {64, 48, 1, 1}, {64, 40, 1, 2}, {64, 40, 2, 3}, {64, 40, 2, 3}};
    for (const step& s : steps)
    {
        SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height << " option " << int(s.option));
        EXPECT_TRUE(stage.Resize(nullptr, s.width, s.height, s.option));
        EXPECT_EQ(renderer.CountCalls("gl_FramebufferCreate"), s.creations);
        EXPECT_EQ(renderer.CountCalls("gl_MeshCreateNonIndexed"), s.creations);
    }
    EXPECT_EQ(stage.GetTarget().name, qzstring_u8("scene_hdr"));
    EXPECT_EQ(renderer.meshes_created.back(), "fbs_vb");
    EXPECT_FALSE(stage.IsChainReady());
    // What the frame renderer reads: the whole target as viewport, and height / width.
    const qzrenderer_rect viewport = stage.GetViewport();
    EXPECT_EQ(viewport.x, 0);
    EXPECT_EQ(viewport.y, 0);
    EXPECT_EQ(viewport.width, 64);
    EXPECT_EQ(viewport.height, 40);
    // 40 / 64 = 0.625: height over width, not the more common width over height.
    EXPECT_FLOAT_EQ(stage.GetAspect(), 0.625f);
    EXPECT_FLOAT_EQ(viewport.aspect, 0.625f);
    // The option is the multisample setting; 0 asks for a plain target.
    EXPECT_TRUE(stage.Resize(nullptr, 64, 40, 0));
    // One entry for each real creation. Options 1 and 2 are both recorded as 1, so the renderer
    // sees an on/off setting, while the stage still treats a change from 1 to 2 as a reason to
    // recreate.
    EXPECT_EQ(renderer.multisample, (std::vector<uint8_t>{1, 1, 1, 0}));
}

TEST(qzscene_hdr, FailedCreationLogsTheSizeAndAnswersFalse)
{
    hdrrenderer renderer;
    renderer.refuse_targets = true;
    qztest_currentrenderer current(&renderer);
    qzscene_hdr stage;
    qztest_logcapture log;
    EXPECT_FALSE(stage.Resize(nullptr, 320, 200, 1));
    EXPECT_TRUE(log.Contains("(error creating screen framebuffer with size 320x200)\n")) << log.GetText();
    EXPECT_EQ(stage.GetTarget().GetObject(), nullptr);
    // Nothing was made, so the same values try again instead of reporting success.
    EXPECT_FALSE(stage.Resize(nullptr, 320, 200, 1));
    // The count of 2 shows that the second attempt reached the renderer and was not answered from
    // remembered values.
    EXPECT_EQ(renderer.CountCalls("gl_FramebufferCreate"), 2);
    renderer.refuse_targets = false;
    EXPECT_TRUE(stage.Resize(nullptr, 320, 200, 1));
    EXPECT_NE(stage.GetTarget().GetObject(), nullptr);
}

TEST(qzscene_hdr, SizeThatIsNotPositiveAnswersFalseAndPresentDrawsNothing)
{
    // Zero and negative values are tried in each dimension, also beside a good partner, so a check
    // of one side alone would not pass.
    const std::pair<int32_t, int32_t> sizes[] = {{0, 0}, {0, 48}, {64, 0}, {-64, 48}, {64, -1}};
    for (const auto& [width, height] : sizes)
    {
        SCOPED_TRACE(::testing::Message() << width << "x" << height);
        hdrrenderer renderer;
        qztest_currentrenderer current(&renderer);
        qzscene_hdr stage;
        // A working target first: the bad size must not leave it to be presented.
        ASSERT_TRUE(stage.Resize(nullptr, 64, 48, 1));
        // Capture starts after the good Resize, so the line looked for can come only from the bad
        // one.
        qztest_logcapture log;
        EXPECT_FALSE(stage.Resize(nullptr, width, height, 1));
        const std::string line = "(error creating screen framebuffer with size " + std::to_string(width) + "x" +
                                 std::to_string(height) + ")\n";
        EXPECT_TRUE(log.Contains(line)) << log.GetText();
        EXPECT_EQ(stage.GetTarget().GetObject(), nullptr);
        EXPECT_EQ(stage.GetViewport().width, 0);
        // With no target the aspect falls back to 1, so a width of 0 never ends up as the divisor
        // of height / width.
        EXPECT_FLOAT_EQ(stage.GetAspect(), 1.0f);
        qzrenderer_state ctx(qzstring_u8("hdr_test"));
        qzrenderer_mesh viewQuad;
        MarkCreated(viewQuad);
        stage.Present(&ctx, nullptr);
        // This quad looks created, so the missing target is the one thing left that can stop the
        // draw.
        stage.Present(&ctx, &viewQuad);
        EXPECT_EQ(renderer.CountCalls("gl_DrawMesh"), 0);
        // The same bad size again is refused again.
        EXPECT_FALSE(stage.Resize(nullptr, width, height, 1));
    }
}

TEST(qzscene_hdr, PresentWithoutQuadDrawsTheFullScreenQuadThroughScreenTexture)
{
    hdrrenderer renderer;
    qztest_currentrenderer current(&renderer);
    qzscene_hdr stage;
    ASSERT_TRUE(stage.Resize(nullptr, 64, 48, 1));
    qzrenderer_state ctx(qzstring_u8("hdr_test"));
    stage.Present(&ctx, nullptr);

    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_EQ(renderer.draws[0].shader_name, "screen_texture");
    ASSERT_EQ(renderer.draws[0].textures.size(), 1u);
    EXPECT_EQ(renderer.draws[0].textures[0].first, 0u);
    // The texture is the one hdrfbo::GetColorTexture returns, which proves that the quad samples
    // the stage's own target.
    EXPECT_EQ(renderer.draws[0].textures[0].second, renderer.colour.get());
    ASSERT_EQ(renderer.drawn_meshes.size(), 1u);
    EXPECT_EQ(renderer.drawn_meshes[0], &stage.GetQuad());
    ASSERT_EQ(renderer.render_states.size(), 1u);
    const qzrenderer_pipelinestate& state = renderer.render_states[0];
    EXPECT_EQ(state.blend.blend_enabled, 0);
    EXPECT_EQ(state.cull_mode, 0); // the strip runs counter-clockwise on screen
    EXPECT_EQ(state.depth_test_disabled, 1);
    EXPECT_EQ(state.depth_write_disabled, 1);
    EXPECT_EQ(state.depth_function, 0);

    // x, y, then u, v twice, as a triangle strip.
    // clang-format off
    const float expected[24] = {
        -1,  1, 0, 1, 0, 1,
        -1, -1, 0, 0, 0, 0,
         1,  1, 1, 1, 1, 1,
         1, -1, 1, 0, 1, 0,
    };
    // clang-format on
    ASSERT_EQ(renderer.mesh_bytes.size(), sizeof expected);
    // Comparing bytes works because 0, 1 and -1 are exact as floats, though a -0 would fail. Four
    // vertices of six floats make 96 bytes, 24 per vertex. Top vertices (y = 1) carry v = 1, so
    // the image is not flipped.
    EXPECT_EQ(std::memcmp(renderer.mesh_bytes.data(), expected, sizeof expected), 0);
    EXPECT_EQ(renderer.mesh_format.stride, qzscene_hdr::kQuadStride);
    EXPECT_EQ(renderer.mesh_primitive, 2);

    // A view's own quad is drawn instead of the stage's.
    qzrenderer_mesh viewQuad;
    MarkCreated(viewQuad);
    stage.Present(&ctx, &viewQuad);
    // Draws add up over the test, so the second Present lands at index 1.
    ASSERT_EQ(renderer.drawn_meshes.size(), 2u);
    EXPECT_EQ(renderer.drawn_meshes[1], &viewQuad);
}

TEST(qzscene_hdr, RenderPostProcessNeverDraws)
{
    hdrrenderer renderer;
    qztest_currentrenderer current(&renderer);
    qzscene_hdr stage;
    ASSERT_TRUE(stage.Resize(nullptr, 64, 48, 2));
    // The total number of recorded calls is compared, not just draws, so a state change or a new
    // target would fail the test too.
    const size_t before = renderer.GetCalls().size();
    qzrenderer_state ctx(qzstring_u8("hdr_test"));
    stage.RenderPostProcess(&ctx);
    EXPECT_EQ(renderer.GetCalls().size(), before);
    EXPECT_FALSE(stage.IsChainReady());
}

TEST(qzscene_hdr, DeleteFreesTheStageAndEmptiesTheHolder)
{
    hdrrenderer renderer;
    qztest_currentrenderer current(&renderer);
    std::unique_ptr<qzscene_hdr> holder = std::make_unique<qzscene_hdr>();
    ASSERT_TRUE(holder->Resize(nullptr, 32, 32, 1));
    // The holder is passed by reference and is null afterwards, which is what makes the second
    // call harmless.
    qzscene_hdr_Delete(holder);
    EXPECT_EQ(holder, nullptr);
    qzscene_hdr_Delete(holder); // an empty holder is left alone
    EXPECT_EQ(holder, nullptr);
}
