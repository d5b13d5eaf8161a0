/*
 * Draws the same marker texture at two distances straight ahead of a perspective camera and
 * compares the boxes of lit pixels it leaves. Each measurement sets projection, pipeline state and
 * viewport on the global state, clears, draws, waits for the GPU and reads the buffer back, so
 * neither depends on what the other left behind.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_path.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "scene/objects/qzscene_object_billboard.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "support/qztest_camera.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "xgl/textures/qztexturecache.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

// The photo-sphere marker drawn on llvmpipe with the shipped texture, read back: its size on screen does not change
// with the distance.
namespace
{
constexpr int kMarkerViewSide = 128;

struct extent
{
    int width = 0;
    int height = 0;
};

// The columns and rows the marker covers over a black clear colour.
extent DrawMarkerAt(qzrenderer_opengl& renderer, const qztexture_ref& texture, double distance)
{
    qzscene_object_billboard marker(nullptr, texture, {distance, 0.0, 0.0}, {0.15, 0.15, 0.15}, -1);
    const qzcamera camera = qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
    renderer.SetProjectionMatrix(renderer.GetGlobalState(), camera.projection);
    qzrenderer_pipelinestate state;
    state.blend = qzrenderer_blendstate::Alpha();
    state.cull_mode = 0;
    state.depth_test_disabled = 1;
    state.depth_write_disabled = 1;
    renderer.gl_PipelineStateSet(renderer.GetGlobalState(), state);
    renderer.gl_ViewportSet(renderer.GetGlobalState(), qzrenderer_rect{0, 0, kMarkerViewSide, kMarkerViewSide, 2.0f});
    renderer.Clear(0.0f, 0.0f, 0.0f, 1.0f);
    marker.DrawCustom(renderer.GetGlobalState(), camera, marker.transform, nullptr, 0, state, qzxgltexture_set{});
    renderer.gl_Finish();
    const std::vector<uint8_t> image = qztest_ReadBackBuffer(kMarkerViewSide, kMarkerViewSide);
    // The bounds start inside out, so the first lit pixel sets all four; x1 stays -1 when nothing
    // is lit.
    int x0 = kMarkerViewSide;
    int x1 = -1;
    int y0 = kMarkerViewSide;
    int y1 = -1;
    for (int y = 0; y < kMarkerViewSide; ++y)
    {
        for (int x = 0; x < kMarkerViewSide; ++x)
        {
            const uint8_t* p = &image[size_t(y * kMarkerViewSide + x) * 4];
            // Values up to 8 count as background, which keeps the faintest blended edge pixels out
            // of the box.
            if (p[0] > 8 || p[1] > 8 || p[2] > 8)
            {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    // Both bounds are inclusive: columns 60 to 67 give 67 - 60 + 1 = 8. An empty picture gives a
    // zero extent.
    return x1 < 0 ? extent{} : extent{x1 - x0 + 1, y1 - y0 + 1};
}
} // namespace

TEST(qzscene_object_billboard, MarkerKeepsItsSizeOnScreenAtTwiceTheDistance)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shipped;
            qzscene_materialtexturestesting::workingfolder here(std::filesystem::path(QZ_SOURCE_DIR) / "data");
            // The 20 is the length of the literal without its terminator and must change with it;
            // the relative path relies on the working folder set above.
            qztexture_ref texture = qztexturecache::LoadTexture(
                qzstring_path::ConstructFromChars(20, "texture/photoeye.ttx"), qztexture_loadoptions());
            ASSERT_TRUE(texture);
            renderer.ProcessPendingTextures(renderer.GetSharedObject(), nullptr);
            const extent near = DrawMarkerAt(renderer, texture, 10.0);
            const extent far = DrawMarkerAt(renderer, texture, 20.0);
            // Without this, two empty pictures would give 0 and 0 and pass the comparisons below.
            EXPECT_GT(near.width, 4);
            // A marker of fixed world size would shrink to about half here, say from 20 columns to
            // 10; one pixel is left for rounding.
            EXPECT_NEAR(far.width, near.width, 1);
            EXPECT_NEAR(far.height, near.height, 1);
            texture.Release();
        });
}
