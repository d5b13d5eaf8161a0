#include "core/strings/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/qzscene.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "scene/sky/qzscene_sky.h"
#include "scene/sky/qzscene_startable.h"
#include "support/qztest_camera.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr int32_t kSkySide = 64;

// The red channel of a pixel of the target (x, y from the lower left), or -1 when it cannot be read.
int SkyRed(const qzrenderer_framebuffer& target, int32_t x, int32_t y)
{
    int32_t width = kSkySide;
    int32_t height = kSkySide;
    qzlist<uint8_t> pixels;
    if (target.GetObject() == nullptr || !target.GetObject()->ReadPixelsRGBA(width, height, pixels) ||
        pixels.GetCount() != uint64_t(kSkySide) * kSkySide * 4)
    {
        return -1;
    }
    return pixels[(uint64_t(y) * kSkySide + x) * 4];
}

void SkyFrame(qzrenderer_opengl& renderer, qzrenderer_framebuffer& target, qzscene& scene, const qzcamera& camera,
              uint64_t passMask = 0)
{
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, black, target.viewport, "simulator"));
    renderer.SetProjectionMatrix(ctx, camera.projection);
    scene.DrawSkydome(ctx, camera, passMask);
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);
    renderer.gl_Finish();
}
} // namespace

// The dome pass on the real back end. The sun and moon looked at straight on: a disc with its middle and both axes
// lit around the image centre, on the horizon as well as high up (the dome is black: a fresh sky has no colour
// terms, so what is lit is the disc). Then a star, and the dome itself, seen from inside. One context for the whole
// suite.
TEST(qzscene, DomePassShowsTheDomeAndCameraFacingDiscs)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            qztest_tempfolder folder("qzscene_skydome_gl_test");
            for (const char* name : {"sun", "moon"})
            {
                const std::string file = std::string("texture/") + name + ".bmp";
                qzscene_materialtexturestesting::CopyAsset(file, folder.GetPath() / file);
            }
            qzscene_materialtexturestesting::workingfolder here(folder.GetPath());
            qzrenderer_state* global = renderer.GetGlobalState();
            qzscene scene(global);
            scene.InitSunAndMoon(global);
            renderer.ProcessPendingTextures(renderer.GetSharedObject(), nullptr);
            ASSERT_NE(scene.sky, nullptr);
            qzrenderer_framebuffer target;
            ASSERT_TRUE(target.Create(renderer.GetSharedObject(), qzstring_u8("sky_target"), kSkySide, kSkySide, 1,
                                      qzrenderer_framebuffer::kColorAttachment, 2, 0, true, true, false, false));

            const struct
            {
                const char* what;
                qzvector3d sun;
                qzvector3d moon;
                qzvector3d look;
            } cases[] = {
                {"sun on the horizon", {1.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}, {1.0, 0.0, 0.0}},
                {"sun high", {0.0, 0.5, 0.8660254037844386}, {0.0, -1.0, 0.0}, {0.0, 0.5, 0.8660254037844386}},
                {"moon low",
                 {-1.0, 0.0, 0.0},
                 {0.0, 0.9950041652780258, 0.09983341664682815},
                 {0.0, 0.9950041652780258, 0.09983341664682815}},
            };
            for (const auto& c : cases)
            {
                SCOPED_TRACE(c.what);
                scene.sky->sun_disc_direction = c.sun;
                scene.sky->moon_disc_direction = c.moon;
                // The disc (2 m at 100 m) spans a fifth of the view: about 13 pixels.
                qzcamera camera =
                    qztest_camera::Perspective(qzvector3d{}, c.look, qzvector3d{0.0, 0.0, 1.0}, 0.05, 1.0, 0.1, 1.0e6);
                SkyFrame(renderer, target, scene, camera);

                const int32_t mid = kSkySide / 2;
                EXPECT_GT(SkyRed(target, mid, mid), 8) << "no disc in the middle";
                for (const int32_t off : {-3, 3})
                {
                    EXPECT_GT(SkyRed(target, mid + off, mid), 8) << "disc not as wide: " << off;
                    EXPECT_GT(SkyRed(target, mid, mid + off), 8) << "disc not as tall: " << off;
                }
                EXPECT_EQ(SkyRed(target, 2, 2), 0) << "lit away from the disc";
            }

            // The brightest star away from the first quarter hour of right ascension, looked at straight on at
            // hour 0 (no turn): a star quad of a few pixels in the middle in its colour, dark a few pixels off.
            scene.BuildStars(global);
            const qzscene_star* star = nullptr;
            for (int32_t row = 0; row < qzscene_kStarTableRows && qzscene_startable[row].magnitude < 9999.0; ++row)
            {
                const qzscene_star& candidate = qzscene_startable[row];
                if (std::abs(candidate.right_ascension) > 1.0 && candidate.red > 128 &&
                    (star == nullptr || candidate.magnitude < star->magnitude))
                {
                    star = &candidate;
                }
            }
            ASSERT_NE(star, nullptr);
            {
                SCOPED_TRACE("star");
                const double ra = star->right_ascension + 950.0 * star->right_ascension_rate;
                const double de = star->declination + 950.0 * star->declination_rate;
                const qzvector3d look{std::cos(de) * std::cos(ra), std::cos(de) * std::sin(ra), std::sin(de)};
                scene.sky->star_brightness = 1.0;
                scene.sky->current_date.time_hours = 0.0;
                scene.sky->sun_disc_direction = qzvector3d{-look.x, -look.y, -look.z};
                scene.sky->moon_disc_direction = qzvector3d{-look.x, -look.y, -look.z};
                const qzvector3d up = std::abs(look.z) > 0.9 ? qzvector3d{1.0, 0.0, 0.0} : qzvector3d{0.0, 0.0, 1.0};
                SkyFrame(renderer, target, scene,
                         qztest_camera::Perspective(qzvector3d{}, look, up, 0.05, 1.0, 0.1, 1.0e6),
                         qzscene::kPassStars);
                const int32_t mid = kSkySide / 2;
                for (const int32_t x : {mid - 1, mid})
                {
                    for (const int32_t y : {mid - 1, mid})
                    {
                        EXPECT_GT(SkyRed(target, x, y), 64) << "no star at " << x << "," << y;
                    }
                }
                for (const int32_t off : {-4, 4})
                {
                    EXPECT_EQ(SkyRed(target, mid + off, mid), 0) << "star wider than a few pixels: " << off;
                    EXPECT_EQ(SkyRed(target, mid, mid + off), 0) << "star taller than a few pixels: " << off;
                }
                EXPECT_EQ(SkyRed(target, 2, 2), 0) << "lit away from the star";
            }

            // The dome with a flat sky of a quarter: every pixel above the horizon.
            const double quarter = 0.25 * scene.sky->exposure;
            scene.sky->dimmed[0] = qzvector3d{quarter, quarter, quarter};
            scene.sky->dimmed[1] = qzvector3d{-quarter, -quarter, -quarter}; // no gradient
            SkyFrame(renderer, target, scene,
                     qztest_camera::Perspective(qzvector3d{}, qzvector3d{0.0, 1.0, 1.0}, qzvector3d{0.0, 0.0, 1.0}, 1.0,
                                                1.0, 0.1, 1.0e6));
            for (const int32_t x : {1, kSkySide - 2})
            {
                for (const int32_t y : {1, kSkySide - 2})
                {
                    EXPECT_NEAR(SkyRed(target, x, y), 64, 1) << x << "," << y;
                }
            }
        });
}
