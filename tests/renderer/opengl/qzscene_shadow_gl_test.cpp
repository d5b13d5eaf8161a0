/*
 * Checks how a shadow object sets up, keeps and drops its GPU resources: the framebuffer object
 * with its depth layers, and the lookup texture. The checks build on each other within one test
 * body: a first Init, a second one with equal arguments, then Release.
 */
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_fbo.h"
#include "scene/lights/qzscene_shadow.h"
#include "support/qztest_glrenderer.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

// On the test display: four splits make one four-layer depth array and the lookup texture; the same set-up again
// keeps the framebuffer object.
TEST(qzscene_shadow, LayeredMapAndLookupAreMadeOnceForTheirSize)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            if (!renderer.gl_HasLayeredRendering())
            {
                // GTEST_SKIP returns from this lambda only, which suffices because the whole test
                // body lives in it.
                GTEST_SKIP() << "no layered rendering on this display";
            }
            qzscene_shadow shadow;
            shadow.Init(4, 256);
            EXPECT_TRUE(shadow.layered);
            // Fatal, unlike its neighbours, because the object is dereferenced a few lines down.
            ASSERT_NE(shadow.framebuffer.GetObject(), nullptr);
            EXPECT_EQ(shadow.framebuffer.name, qzstring_u8("shadowmap"));
            EXPECT_EQ(shadow.framebuffer.width, 256u);
            EXPECT_EQ(shadow.framebuffer.height, 256u);
            EXPECT_EQ(shadow.framebuffer.layer_count, 4);
            EXPECT_NE(shadow.framebuffer.GetObject()->GetColorTexture(), nullptr); // the depth array to sample
            ASSERT_NE(shadow.lookup_texture.Get(), nullptr);
            EXPECT_EQ(shadow.lookup_texture.Get()->width, qzscene_shadow::kLookupWidth);
            EXPECT_NE(shadow.lookup_texture.Get()->renderer_object, nullptr);

            // The two raw pointers serve only as identities: had the second Init replaced either
            // object, the comparison with what the holders return afterwards would show it.
            const qzrenderer_fbo* first = shadow.framebuffer.GetObject();
            const qztexture* lookup = shadow.lookup_texture.Get();
            shadow.Init(4, 256);
            EXPECT_EQ(shadow.framebuffer.GetObject(), first);
            EXPECT_EQ(shadow.lookup_texture.Get(), lookup);
            // The colour passes sample the target's depth array.
            EXPECT_EQ(shadow.GetMapTexture(), shadow.framebuffer.GetObject()->GetColorTexture());
            shadow.Release();
            EXPECT_EQ(shadow.framebuffer.GetObject(), nullptr);
            EXPECT_EQ(shadow.lookup_texture.Get(), nullptr);
        });
}
