#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/draw/qzscene_viewinfo.h"
#include "scene/objects/qzscene_object_visualfeature.h"
#include "scene/qzscene.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "support/qztest_camera.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/shaders/helpers/qzxglshader_simple_tex0.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <vector>

// The aerobatic grid file placed in a bare scene and drawn through the scene's view pass on llvmpipe: its beams show
// the grid texture's amber, everything else the clear colour, and turning the placement turns the beams with it.
namespace
{
constexpr int32_t kGridView = 128;

// Where the grid's pilot stands, and the two turns of the placement about z (degrees).
const qzvector3d kGridAt{1000.0, 2000.0, 1.7};

// The grid's placement: the turn about the vertical (the grid's y axis goes to (sin a, cos a, 0)), then the
// translation to the pilot's place.
qzmatrix4d GridPlacement(double angleDegrees)
{
    qzmatrix4d placement = qzmatrix4d::FromAxisAngle(-angleDegrees * std::numbers::pi / 180.0, {0.0, 0.0, 1.0});
    placement.m[12] = kGridAt.x;
    placement.m[13] = kGridAt.y;
    placement.m[14] = kGridAt.z;
    return placement;
}

struct gridobjects
{
    // One object per geometry, each geometry's own matrix applied before the placement.
    gridobjects(qzscene& scene, qzxglscene& file, double angleDegrees)
        : m_Scene(scene)
    {
        const qzmatrix4d placement = GridPlacement(angleDegrees);
        for (qzxglgeometry_base* base : file.geometries)
        {
            auto* geometry = static_cast<qzxglgeometry*>(base);
            qzmatrix4d at;
            qzmatrix4d::Multiply(placement, geometry->matrix, at);
            auto* feature = new qzscene_object_visualfeature(geometry, at, qzscene_object::kPartsBlended);
            EXPECT_TRUE(feature->shader.Load());
            EXPECT_TRUE(scene.AddCustomObject(feature));
            objects.push_back(feature);
        }
    }

    ~gridobjects()
    {
        for (qzscene_object_visualfeature* feature : objects)
        {
            m_Scene.RemoveObject(feature->id);
        }
        while (!objects.empty())
        {
            delete objects.back();
            objects.pop_back();
        }
    }

    std::vector<qzscene_object_visualfeature*> objects;

private:
    qzscene& m_Scene;
};

// The scene's view pass from the camera into a fresh target cleared to blue; the read-back RGBA image.
std::vector<uint8_t> DrawGridView(qzrenderer_opengl& renderer, qzscene& scene, qzcamera camera)
{
    qzrenderer_framebuffer target;
    EXPECT_TRUE(target.Create(nullptr, "grid_view_target", kGridView, kGridView, 1, 0, 2, 0, true, true, false, false));
    const float clear[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    EXPECT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, clear, target.viewport, "grid_view"));
    renderer.SetProjectionMatrix(ctx, camera.projection);
    scene.Draw(ctx, camera, qzscene_passmask::kMainView, 0.0, 0.02, qzscene_viewinfo{});
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);
    int32_t width = kGridView;
    int32_t height = kGridView;
    qzlist<uint8_t> pixels;
    EXPECT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
    return std::vector<uint8_t>(pixels.begin(), pixels.end());
}

bool IsGridAmber(const uint8_t* p)
{
    return p[0] > 200 && p[1] > 120 && p[1] < 220 && p[2] < 60;
}

bool IsGridClear(const uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 255;
}

struct gridpixels
{
    int amber = 0;
    int background = 0;
    int amber_off_centre = 0; // amber pixels more than a tenth of the view from the middle column
};

gridpixels CountGridPixels(const std::vector<uint8_t>& image)
{
    gridpixels result;
    if (image.size() != size_t(kGridView) * size_t(kGridView) * 4)
    {
        ADD_FAILURE() << "no picture";
        return result;
    }
    for (int32_t y = 0; y < kGridView; ++y)
    {
        for (int32_t x = 0; x < kGridView; ++x)
        {
            const uint8_t* p = &image[(size_t(y) * size_t(kGridView) + size_t(x)) * 4];
            if (IsGridAmber(p))
            {
                ++result.amber;
                result.amber_off_centre += std::abs(x - kGridView / 2) > kGridView / 10 ? 1 : 0;
            }
            result.background += IsGridClear(p) ? 1 : 0;
        }
    }
    return result;
}

// 10 m in front of the grid's centre line, 100 m up, looking along the direction the pilot faces.
qzcamera GridCamera(const qzvector3d& facing)
{
    const qzvector3d at{kGridAt.x + 140.0 * facing.x, kGridAt.y + 140.0 * facing.y, kGridAt.z + 100.0};
    return qztest_camera::Perspective(at, facing);
}
} // namespace

TEST(qzscene_object_visualfeature, GridShowsItsBeamsWhereItsPlacementTurnsThem)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shipped;
            qzscene_materialtexturestesting::workingfolder here(std::filesystem::path(QZ_SOURCE_DIR) / "data");
            qzxglscene file;
            ASSERT_EQ(
                qzxgl_LoadGeometry(qzstring_path("objects/visual_features/f3a_grid.qzb"), nullptr, true, nullptr, file),
                1);
            ASSERT_GT(file.geometries.count, 0u);
            renderer.ProcessPendingTextures(renderer.GetSharedObject(), nullptr);
            // A file that does not load leaves nothing to make objects of.
            qzxglscene missing;
            EXPECT_NE(
                qzxgl_LoadGeometry(qzstring_path("objects/visual_features/none.qzb"), nullptr, true, nullptr, missing),
                1);
            EXPECT_EQ(missing.geometries.count, 0u);

            qzscene scene(renderer.GetGlobalState());
            qzxglshader_simple_tex0 held;
            ASSERT_TRUE(held.Load());
            const uint32_t programUses = held.GetProgram().GetUseCount();
            const qzvector3d north{0.0, 1.0, 0.0};
            const qzvector3d east{1.0, 0.0, 0.0};
            {
                // Unturned, the pilot faces +y: the centre line stands in the middle of the view along +y.
                gridobjects grid(scene, file, 0.0);
                EXPECT_EQ(held.GetProgram().GetUseCount(), programUses + uint32_t(grid.objects.size()));
                const gridpixels ahead = CountGridPixels(DrawGridView(renderer, scene, GridCamera(north)));
                EXPECT_GT(ahead.amber, kGridView * 2) << "the centre line, a few pixels wide, the view high";
                EXPECT_EQ(ahead.amber_off_centre, 0);
                EXPECT_EQ(ahead.amber + ahead.background, kGridView * kGridView) << "amber or clear, nothing else";
                const gridpixels aside = CountGridPixels(DrawGridView(renderer, scene, GridCamera(east)));
                EXPECT_EQ(aside.amber, 0);
            }
            EXPECT_EQ(held.GetProgram().GetUseCount(), programUses) << "every object's program reference released";
            {
                // Turned by 90 degrees, the grid's +y points along +x: the same view moves there with it.
                gridobjects grid(scene, file, 90.0);
                const gridpixels ahead = CountGridPixels(DrawGridView(renderer, scene, GridCamera(north)));
                EXPECT_EQ(ahead.amber, 0);
                const gridpixels aside = CountGridPixels(DrawGridView(renderer, scene, GridCamera(east)));
                EXPECT_GT(aside.amber, kGridView * 2);
                EXPECT_EQ(aside.amber_off_centre, 0);
                EXPECT_EQ(aside.amber + aside.background, kGridView * kGridView);
            }
            EXPECT_EQ(scene.kind_lists[6].count, 0u);
        });
}
