#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_state.h"
#include "shell/qzshell_simulator.h"
#include "shell/qzsim_module.h"
#include "sim/qzscene2d.h"
#include "support/qztest_glrenderer.h"
#include "xgl/qzxglshader_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace
{
// A simulator whose composed picture is one 2D target; nothing else runs.
class composedsimulator : public qzshell_simulator
{
public:
    explicit composedsimulator(qzscene2d& picture)
        : m_Picture(picture)
    {
    }

    void Activate() override {}

    void Deactivate() override {}

    void ComputeStep(double) override {}

    void FrameStep(double, double, iorvinel_vrholder*) override {}

    void RenderFrame(double, double, iorvinel_vrholder*) override {}

    void HandleKey(int32_t, int32_t, int32_t) override {}

    void HandleMouse(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}

    bool ClearPressedKey(int32_t) override { return false; }

    void ReleaseControllerKey(int32_t) override {}

    bool OfferGuiKey(int32_t, int32_t, int32_t) override { return false; }

    bool GetScreenImage(qzrenderer_state*, qzxglshader*& shader, qzrenderer_mesh*& quad) override
    {
        m_Picture.shader.SetTexture(m_Picture.framebuffer.GetColorTexture());
        shader = &m_Picture.shader;
        quad = &m_Picture.quad;
        return true;
    }

private:
    qzscene2d& m_Picture;
};
} // namespace

TEST(qzsim_module, DrawScreenPutsTheComposedPictureOnEveryPixel)
{
    // The composition quad runs counter-clockwise, the back side for this back end: culled, the screen kept only
    // its clear colour.
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const std::string folder = std::string(QZ_SOURCE_DIR) + "/data/shader_opengl/";
            qzxglshader_folder::Set(qzstring_u8::ConstructFromChars(folder.size(), folder.c_str()));
            std::unique_ptr<qzscene2d> picture = qzscene2d_Create(32, 16);
            std::unique_ptr<qzscene2d> screen = qzscene2d_Create(32, 16);
            ASSERT_TRUE(picture && screen);
            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            picture->BeginPass(ctx, 32, 16, colour);
            renderer.gl_RenderPassEnd(ctx);
            composedsimulator simulator(*picture);
            qzsim_module module(simulator, nullptr);
            screen->BeginPass(ctx, 32, 16, black);
            module.DrawScreen(ctx);
            renderer.gl_RenderPassEnd(ctx);
            renderer.gl_CommandBufferEnd(ctx, 0);

            int32_t width = 32;
            int32_t height = 16;
            qzlist<uint8_t> pixels;
            ASSERT_TRUE(screen->framebuffer.GetObject()->ReadPixelsRGBA(width, height, pixels));
            ASSERT_EQ(pixels.GetCount(), uint64_t(32) * 16 * 4);
            int64_t wrong = 0;
            for (uint64_t i = 0; i < pixels.GetCount(); i += 4)
            {
                const bool same = pixels[i] == 51 && pixels[i + 1] == 102 && pixels[i + 2] == 153;
                wrong += same ? 0 : 1;
            }
            EXPECT_EQ(wrong, 0);
        });
}
