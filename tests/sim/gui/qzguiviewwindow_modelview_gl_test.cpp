#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_u8.h"
#include "physics/visual/qzgraphics.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_fbo.h"
#include "scene/models/qzscenemodel.h"
#include "scene/objects/qzscene_object_graphics.h"
#include "scene/qzscene.h"
#include "scene/qzscene_testing.h"
#include "sim/gui/qzguiviewwindow_modelview.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_gui.h"
#include "support/qztest_quadobject.h"
#include "support/qztest_shippedshaders.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

// The binoculars on llvmpipe: the pilot's aircraft (a flat box of its own colour, drawn by the scene's single-model
// drawing) in the off-screen target, read back.
namespace
{
constexpr int32_t kSide = 64; // content pixels

// One opaque patch with a pass-1 shader, so the model drawing takes the object's part.
struct opaquegeometry
{
    opaquegeometry()
    {
        qzxglpatch patch = qzscene_testing::MakePatch();
        patch.shaders[1] = new qzscene_testing::programshader("box", {}, {}, false); // owned by the patch
        geometry.patch_list.PushBack(std::move(patch));
    }

    qzxglgeometry geometry;
};

qzmatrix4d Translation(double x, double y, double z)
{
    qzmatrix4d m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

std::array<int, 4> Pixel(const qzlist<uint8_t>& image, int32_t width, int32_t x, int32_t y)
{
    const uint64_t at = (uint64_t(y) * uint64_t(width) + uint64_t(x)) * 4;
    return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

// A pilot's aircraft of framing radius r at position, drawn as a box of half-size half, and its binoculars window
// with a content of kSide × kSide; the target's pixels after one render.
struct binoculars
{
    binoculars(qzscene& scene, qzsimplayer& pilot, qzxglshader& shader, const qzvector3d& position, double r,
               float half, const std::array<float, 4>& colour)
        : model(new qzscenemodel(&scene, qzstring_u8("box")))
    {
        scene.AddSceneModel(model, 0, 0, 0, 0);
        model->state.position = position;
        model->radius = r;
        // A flat box of its own colour facing -x (the pilot looks along +x), half wide each way.
        object = std::make_unique<qztest_quadobject>(node, geometry.geometry,
                                                     Translation(position.x, position.y, position.z), model->id, shader,
                                                     colour, -half, half, -half, half);
        model->graphics_object_list.PushBack(object.get());
        pilot.SetAircraftId(model->id);
        window = new qzguiviewwindow_modelview(&pilot);
        qztest_gui::Root().AddFreeChild(window, 1, {});
        window->Open();
        qzguiframe* content = window->GetContentArea();
        content->SetMinSize(0, 0);
        content->SetSize(kSide, kSide);
        content->UpdateAbsoluteRect();
    }

    qzlist<uint8_t> Render()
    {
        window->RenderOffscreen();
        qzlist<uint8_t> pixels;
        int32_t width = kSide;
        int32_t height = kSide;
        qzrenderer_fbo* target = window->GetFramebuffer().GetObject();
        EXPECT_NE(target, nullptr);
        if (target != nullptr)
        {
            EXPECT_TRUE(target->ReadPixelsRGBA(width, height, pixels));
        }
        return pixels;
    }

    qzscenemodel* model;
    qzgraphics node;
    opaquegeometry geometry;
    std::unique_ptr<qztest_quadobject> object;
    qzguiviewwindow_modelview* window = nullptr;
};

// Share of the picture's pixels with alpha.
double Coverage(const qzlist<uint8_t>& image)
{
    uint64_t covered = 0;
    for (uint64_t i = 3; i < image.GetCount(); i += 4)
    {
        covered += image[i] > 128 ? 1 : 0;
    }
    return double(covered) / double(image.GetCount() / 4);
}

TEST(qzguiviewwindow_modelview_gl, TheAircraftFillsTheMiddleOfTheTargetAndAnyRadiusAlike)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl&)
        {
            const qztest_shippedshaders shipped;
            qzxglshader_simple_vcolor shader;
            ASSERT_TRUE(shader.Load());
            qztest_gui gui;
            qzscene scene{nullptr};
            qzsim_main main(kSide, kSide);
            qzsim_main::SetCurrent(&main);
            main.scene = &scene;
            qzsimplayer pilots[2] = {qzsimplayer(0, nullptr), qzsimplayer(1, nullptr)};
            qzsim::SetPlayer(0, &pilots[0]);
            qzsim::SetPlayer(1, &pilots[1]);
            {
                // Pilot 1: a red box half as wide as its framing, 50 m due +x of the viewer (the origin).
                binoculars first(scene, pilots[0], shader, {50.0, 0.0, 0.0}, 1.0, 0.5f, {1.0f, 0.0f, 0.0f, 1.0f});
                // Pilot 2: a green box ten times the size, much further away, framed by its own radius.
                binoculars second(scene, pilots[1], shader, {400.0, 0.0, 0.0}, 10.0, 5.0f, {0.0f, 1.0f, 0.0f, 1.0f});
                const qzlist<uint8_t> red = first.Render();
                const qzlist<uint8_t> green = second.Render();
                ASSERT_EQ(red.GetCount(), uint64_t(kSide * kSide * 4));
                ASSERT_EQ(green.GetCount(), uint64_t(kSide * kSide * 4));
                const std::array<int, 4> middle = Pixel(red, kSide, kSide / 2, kSide / 2);
                EXPECT_GT(middle[0], 200);
                EXPECT_LT(middle[1], 50);
                EXPECT_EQ(middle[3], 255);
                for (const auto& [x, y] : {std::pair{0, 0}, {kSide - 1, 0}, {0, kSide - 1}, {kSide - 1, kSide - 1}})
                {
                    EXPECT_EQ(Pixel(red, kSide, x, y), (std::array<int, 4>{0, 0, 0, 0})) << x << "," << y;
                }
                const std::array<int, 4> greenMiddle = Pixel(green, kSide, kSide / 2, kSide / 2);
                EXPECT_GT(greenMiddle[1], 200);
                EXPECT_LT(greenMiddle[0], 50);
                // Half the width and half the height each: a quarter of the picture, for either box.
                EXPECT_NEAR(Coverage(red), 0.25, 0.05);
                EXPECT_NEAR(Coverage(green), Coverage(red), 0.02);
                EXPECT_DOUBLE_EQ(first.window->GetValueModel(qzguiviewwindow::kModelViewDistance).GetValue(), 50.0);
                first.window->Close();
                EXPECT_EQ(first.window->GetFramebuffer().GetObject(), nullptr);
                scene.RemoveSceneModel(first.model);
                scene.RemoveSceneModel(second.model);
            }
            qzsim::SetPlayer(0, nullptr);
            qzsim::SetPlayer(1, nullptr);
            main.scene = nullptr;
            qzsim_main::SetCurrent(nullptr);
        });
}
} // namespace
