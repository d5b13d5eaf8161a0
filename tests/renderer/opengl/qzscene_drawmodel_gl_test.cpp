#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "physics/model/qzmodel_composites.h"
#include "physics/model/qzmodel_services.h"
#include "physics/visual/qzgraphics.h"
#include "physics/visual/qzxglscene_base.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/qzscene.h"
#include "scene/models/qzscene_loaderservices.h"
#include "scene/models/qzscene_modelloader.h"
#include "scene/models/qzscene_modelservices.h"
#include "scene/objects/qzscene_object_graphics.h"
#include "scene/qzscene_testing.h"
#include "scene/models/qzscenemodel.h"
#include "support/qztest_camera.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_quadobject.h"
#include "support/qztest_shippedshaders.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

// One scene model drawn alone into a target of its own with a transparent background, on llvmpipe: the alpha the
// picture keeps is the model's coverage.
namespace qzscene_drawmodel_gltesting
{
constexpr int32_t kCoverageSide = 32;

// One blended patch with a pass-1 shader, so the model drawing takes the object's one part as blended.
struct blendedgeometry
{
    blendedgeometry()
    {
        qzxglpatch patch = qzscene_testing::MakePatch();
        patch.transparent = 1;
        patch.shaders[1] = new qzscene_testing::programshader("quad", {}, {}, false); // owned by the patch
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

// Draws the scene's model into a fresh side × side target cleared to clear, with the camera's projection; the
// read-back RGBA image, bottom row first.
std::vector<uint8_t> DrawModelAlone(qzrenderer_opengl& renderer, qzscene& scene, int32_t modelId, qzcamera& camera,
                                    int32_t side, const float (&clear)[4])
{
    qzrenderer_framebuffer target;
    EXPECT_TRUE(target.Create(nullptr, "model_view_target", side, side, 1, 0, 2, 0, true, true, false, false));
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    EXPECT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, clear, target.viewport, "model_view"));
    renderer.SetProjectionMatrix(ctx, camera.projection);
    scene.DrawSceneModel(ctx, modelId, camera);
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);
    int32_t width = side;
    int32_t height = side;
    qzlist<uint8_t> pixels;
    EXPECT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
    return std::vector<uint8_t>(pixels.begin(), pixels.end());
}

std::array<int, 4> RgbaAt(const std::vector<uint8_t>& image, int32_t side, int32_t x, int32_t y)
{
    const size_t at = (size_t(y) * size_t(side) + size_t(x)) * 4;
    if (at + 3 >= image.size())
    {
        ADD_FAILURE() << "no pixel " << x << "," << y;
        return {};
    }
    return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

// The model services of the program while they live.
struct modelservices
{
    modelservices()
    {
        qzxglscene_base::SetFactory(&qzxglscene::CreateScene);
        qzmodel_services::Set(&services);
        qzscene_modelservices::Set(&loader);
        qzmodel_composites::Set(&composites);
    }

    ~modelservices()
    {
        qzmodel_composites::Set(nullptr);
        qzscene_modelservices::Set(nullptr);
        qzmodel_services::Set(nullptr);
        qzxglscene_base::SetFactory(nullptr);
    }

    qzscene_loaderservices services;
    qzscene_modelloader loader;
    qzmodel_bodycomposites composites;
};

qzstring_path Path(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

// Over a clear of alpha 0 (blue), red and green quads of alpha 0.5 at 3 m and 2 m overlap in the middle third of the
// picture: red alone on the right, green alone on the left.
TEST(qzscene, SceneModelLeavesTheCoverageOfItsBlendedPartsInAlpha)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shipped;
            qzxglshader_simple_vcolor shader;
            ASSERT_TRUE(shader.Load());
            qzscene scene{nullptr};
            qzscenemodel* model = new qzscenemodel(&scene, qzstring_u8("quads"));
            scene.AddSceneModel(model, 0, 0, 0, 0);
            qzgraphics node;
            blendedgeometry geometry;
            // The camera looks along +x; its left is +y, so y = 1 is the picture's left edge.
            qztest_quadobject red(node, geometry.geometry, Translation(3.0, 0.0, 0.0), model->id, shader,
                           {1.0f, 0.0f, 0.0f, 0.5f}, -1.0f, 0.34f, -1.0f, 1.0f);
            qztest_quadobject green(node, geometry.geometry, Translation(2.0, 0.0, 0.0), model->id, shader,
                             {0.0f, 1.0f, 0.0f, 0.5f}, -0.34f, 1.0f, -1.0f, 1.0f);
            model->graphics_object_list.PushBack(&red);
            model->graphics_object_list.PushBack(&green);
            qzcamera camera = qztest_camera::Orthographic(qzvector3d{}, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 1.0, 1.0);
            const float clear[4] = {0.0f, 0.0f, 1.0f, 0.0f};
            const std::vector<uint8_t> image = DrawModelAlone(renderer, scene, model->id, camera, kCoverageSide, clear);

            const auto near = [](int value, int expected) { return value >= expected - 2 && value <= expected + 2; };
            const std::array<int, 4> right = RgbaAt(image, kCoverageSide, kCoverageSide - 3, kCoverageSide / 2);
            const std::array<int, 4> left = RgbaAt(image, kCoverageSide, 2, kCoverageSide / 2);
            const std::array<int, 4> middle = RgbaAt(image, kCoverageSide, kCoverageSide / 2, kCoverageSide / 2);
            // One part: half coverage, and its colour blended over the clear once (the alpha step wrote none).
            EXPECT_TRUE(near(right[3], 128)) << right[3];
            EXPECT_TRUE(near(right[0], 128) && right[1] == 0 && near(right[2], 128))
                << right[0] << " " << right[1] << " " << right[2];
            EXPECT_TRUE(near(left[3], 128)) << left[3];
            EXPECT_TRUE(left[0] == 0 && near(left[1], 128) && near(left[2], 128));
            // Two parts: full coverage; the far red first, the near green over it.
            EXPECT_EQ(middle[3], 255);
            EXPECT_TRUE(near(middle[0], 64) && near(middle[1], 128) && near(middle[2], 64))
                << middle[0] << " " << middle[1] << " " << middle[2];
            scene.RemoveSceneModel(model);
        });
}

// The sample trainer seen from above fills the middle of a small view with full alpha; the corners stay clear.
TEST(qzscene, SceneModelOfTheTrainerCoversTheMiddleOfItsView)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shipped;
            const modelservices installed;
            qzscene scene{nullptr};
            qzlist<qzstring_path> folders;
            folders.PushBack(Path(std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40"));
            qztest_logcapture log;
            // Loaded as the pilot's own aircraft, with its cube map: the materials take it as their environment.
            qzscenemodel* model = scene.LoadAndAddModel(Path("trainer40"), qzstring_path(), folders, qzstring_path(),
                                                        qzstring_path(), 1.0, 1.0, 1.0, 0, 1, 0, 0, 1, 1);
            ASSERT_NE(model, nullptr) << log.GetText();
            // The skin and the cube map were queued for the device, as the program's frame creates them.
            renderer.ProcessPendingTextures(renderer.GetSharedObject(), renderer.GetGlobalState());
            model->SetPose(qzvector3d{}, qzmatrix3d());
            qzcamera camera = qztest_camera::Perspective({0.0, 0.0, 6.0}, {0.0, 0.0, -1.0}, {1.0, 0.0, 0.0}, 0.25);
            // The frame's messages and the per-view preparation carry the pose to the visual nodes.
            scene.WriteModelMessages(0.0);
            scene.PreRender(camera, 0.0, 0, -1);
            constexpr int32_t kView = 128;
            const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const std::vector<uint8_t> image = DrawModelAlone(renderer, scene, model->id, camera, kView, clear);
            for (int32_t y = kView / 2 - 2; y <= kView / 2 + 2; ++y)
            {
                for (int32_t x = kView / 2 - 2; x <= kView / 2 + 2; ++x)
                {
                    EXPECT_EQ(RgbaAt(image, kView, x, y)[3], 255) << x << "," << y;
                }
            }
            for (const auto& [x, y] : {std::pair{0, 0}, {kView - 1, 0}, {0, kView - 1}, {kView - 1, kView - 1}})
            {
                EXPECT_EQ(RgbaAt(image, kView, x, y)[3], 0) << x << "," << y;
            }
            scene.RemoveSceneModel(model);
        });
}
} // namespace qzscene_drawmodel_gltesting
