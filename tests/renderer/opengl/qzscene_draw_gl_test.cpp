#include "core/strings/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "scene/sky/qzscene_sky.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// The red channel at the middle of one face of a cube map, copied out through a 2D target; -1 when unreadable.
int FaceCentreRed(qzrenderer_opengl& renderer, qzrenderer_framebuffer& cubeMap, int32_t face,
                  qzrenderer_framebuffer& copy)
{
    const int32_t side = int32_t(cubeMap.width);
    const int32_t corners[4] = {0, 0, side, side};
    renderer.gl_FramebufferBlit(cubeMap, face, copy, -1, corners, corners, false);
    int32_t width = side;
    int32_t height = side;
    qzlist<uint8_t> pixels;
    if (copy.GetObject() == nullptr || !copy.GetObject()->ReadPixelsRGBA(width, height, pixels) ||
        pixels.GetCount() != uint64_t(side) * uint64_t(side) * 4)
    {
        return -1;
    }
    // The disc covers a few texels around the middle; the brightest of the middle four decides.
    int brightest = 0;
    for (const int32_t y : {side / 2 - 1, side / 2})
    {
        for (const int32_t x : {side / 2 - 1, side / 2})
        {
            brightest = std::max(brightest, int(pixels[(uint64_t(y) * uint64_t(side) + uint64_t(x)) * 4]));
        }
    }
    return brightest;
}
} // namespace

// A model's reflection cube map on llvmpipe, with the sun's disc as the marker: put in each of the six axis
// directions in turn, it brightens the middle of the one face the face table names and of no other. One context
// for the whole suite.
TEST(qzscene, CubeMapFacesShowWhatLiesInTheirDirections)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            qztest_tempfolder folder("qzscene_draw_gl_test");
            qzscene_materialtexturestesting::CopyAsset("texture/sun.bmp", folder.GetPath() / "texture" / "sun.bmp");
            qzscene_materialtexturestesting::workingfolder here(folder.GetPath());
            qzrenderer_state* global = renderer.GetGlobalState();
            qzscene scene(global);
            scene.InitSunAndMoon(global);
            renderer.ProcessPendingTextures(renderer.GetSharedObject(), nullptr);
            ASSERT_NE(scene.sky, nullptr);
            ASSERT_TRUE(scene.sun_texture);
            qzscenemodel model(nullptr, qzstring_u8("glider"));
            ASSERT_TRUE(model.CreateCubeMap());
            ASSERT_EQ(model.cube_map.width, 256u);
            qzrenderer_framebuffer copy;
            ASSERT_TRUE(copy.Create(renderer.GetSharedObject(), qzstring_u8("face_copy"), 256, 256, 1,
                                    qzrenderer_framebuffer::kColorAttachment, 2, 0, false, false, false, false));
            // Freshly made: every face cleared, nothing lit.
            for (int32_t face = 0; face < 6; ++face)
            {
                EXPECT_EQ(FaceCentreRed(renderer, model.cube_map, face, copy), 0) << "face " << face;
            }

            const auto render = [&](const qzvector3d& sun)
            {
                scene.sky->sun_disc_direction = sun;
                qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
                scene.RenderCubeMaps(ctx, model.cube_map, qzvector3d{100.0, -50.0, 20.0});
                renderer.gl_CommandBufferEnd(ctx, 0);
                renderer.gl_Finish();
            };
            // The dome shows on every face; the sun toward a corner of the cube leaves every middle as the dome has
            // it.
            const double third = 0.5773502691896258;
            render(qzvector3d{third, third, third});
            int dome[6] = {};
            for (int32_t face = 0; face < 6; ++face)
            {
                dome[face] = FaceCentreRed(renderer, model.cube_map, face, copy);
                ASSERT_GE(dome[face], 0);
            }
            const qzvector3d directions[6] = {{1.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 0.0, -1.0},
                                              {0.0, 0.0, 1.0}, {0.0, 1.0, 0.0},  {0.0, -1.0, 0.0}};
            for (int32_t lit = 0; lit < 6; ++lit)
            {
                SCOPED_TRACE(lit);
                render(directions[lit]);
                for (int32_t face = 0; face < 6; ++face)
                {
                    const int red = FaceCentreRed(renderer, model.cube_map, face, copy);
                    if (face == lit)
                    {
                        EXPECT_GT(red, dome[face] + 16) << "no sun at the middle of its face " << face;
                    }
                    else
                    {
                        EXPECT_EQ(red, dome[face]) << "the sun at the middle of face " << face;
                    }
                }
            }
        });
}
