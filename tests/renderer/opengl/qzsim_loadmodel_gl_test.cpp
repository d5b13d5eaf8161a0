#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"
#include "file/qz2file.h"
#include "renderer/opengl/graphicsnode_gltesting.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_drawlist.h"
#include "scene/draw/qzscene_renderpatchlist.h"
#include "scene/objects/qzscene_object_mesh.h"
#include "sim/qzsim_loadmodel.h"
#include "support/qztest_camera.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/geometry/qzxglpatch_meshdata.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/qztexture_testing.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// An object file drawn the way the scene's object passes draw it, on llvmpipe.
namespace
{
constexpr int32_t kObjectSide = 8;

// A white-textured square of 6 m at x = 2 facing the camera at the origin (looking along +x), with a material
// that names its diffuse texture and nothing else.
void WriteObjectFile(const qztest_tempfolder& folder)
{
    qztest_tempfolder::Write(folder.File("plain_color.bmp"),
                             qztexture_testing::MakeBmp(2, 2, 24,
                                                        [](int32_t, int32_t) {
                                                            return std::array<uint8_t, 4>{255, 255, 255, 255};
                                                        }));
    qzxglscene scene;
    qzxglmaterial& material = *scene.material_list.EmplaceBack();
    material.name = "plain";
    qz_qztexture_index_pair& diffuse = *material.texture_list.EmplaceBack();
    diffuse.SetChannel(qzstring_u8("diffuse"));
    diffuse.texture_name = qzstring("plain_color.bmp");
    qzxglpatch& patch = graphicsnode_gltesting::AddPatch(scene, "square", 0);
    // Counter-clockwise as the camera sees it: its right is -y, its up +z.
    const float corners[4][2] = {{3.0f, -3.0f}, {-3.0f, -3.0f}, {-3.0f, 3.0f}, {3.0f, 3.0f}};
    for (const auto& corner : corners)
    {
        for (float f : {2.0f, corner[0], corner[1], -1.0f, 0.0f, 0.0f, 0.5f, 0.5f})
        {
            patch.vertices.PushBack(f);
        }
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
    {
        patch.index_list.PushBack(i);
    }
    patch.num_faces = 2;
    const qz2file saver{};
    ASSERT_TRUE(saver.SaveFile(qztexture_testing::ToPath(folder.File("plain.qzb")),
                               qztyped_pointer{&qztype::Get<qzxglscene>(), &scene}));
    scene.Destroy();
}

// A 4 x 4 texture of one colour, made on the device.
std::unique_ptr<qztexture> ObjectConstantTexture(qzrenderer_opengl& renderer, const char* name, uint8_t value)
{
    qzlist<uint8_t> pixels;
    pixels.Resize(64, value);
    auto texture =
        std::make_unique<qztexture>(qztexture::kTypeRgba, qztexture::kTarget2d, 4, 4, 1, 1, 1, 1, false, 1, 0.0f,
                                    qzstring_path::ConstructFromChars(std::strlen(name), name), pixels);
    EXPECT_TRUE(renderer.CreateDeviceTexture(renderer.GetSharedObject(), nullptr, *texture, 0, 0));
    return texture;
}

// The pass's shadow textures: a one-layer map cleared to far (nothing casts a shadow) and a lookup that gives
// cascade 0 at every depth; one cascade that puts every point in the middle of the map.
struct objectshadow
{
    bool Build(qzrenderer_opengl& renderer)
    {
        if (!map.Create(nullptr, "object_shadow_map", 4, 4, 1, qzrenderer_framebuffer::kDepthAttachment, 23, 3, false,
                        false, false, false))
        {
            return false;
        }
        qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
        const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (!renderer.gl_RenderPassBegin(ctx, &map, 0, false, true, false, none, map.viewport, "object_shadow"))
        {
            return false;
        }
        renderer.gl_RenderPassEnd(ctx);
        renderer.gl_CommandBufferEnd(ctx, 0);
        lookup = ObjectConstantTexture(renderer, "object_shadow_lookup", 0);
        qzmatrix4d middle;
        for (int i : {0, 5, 10})
        {
            middle.m[i] = 0.0;
        }
        middle.m[12] = 0.5;
        middle.m[13] = 0.5;
        middle.m[14] = 0.5;
        const double offset = 0.000001;
        renderer.SetShadowMaps(renderer.GetGlobalState(), &middle, 1, 100.0, 100.0, 0.0, &offset, 4);
        textures.Add(uint32_t(qzrenderer::GetTextureIndex(qzstringhash("shadowmap_map_array"))), map.GetColorTexture());
        textures.Add(uint32_t(qzrenderer::GetTextureIndex(qzstringhash("shadowmap_lookup"))), lookup.get());
        return map.GetColorTexture() != nullptr;
    }

    qzrenderer_framebuffer map;
    std::unique_ptr<qztexture> lookup;
    qzxgltexture_set textures;
};
} // namespace

// A material that names only its diffuse texture draws its sunlit colour: its shader's other channels get the
// scene's default textures, so each of the draw's textures reaches its own sampler. A channel left empty would
// slide the pass's shadow maps down onto the specular and shadow samplers and leave the last sampler with what an
// earlier draw bound (here white maps): the square would show a highlight it has no map for (215, not 153).
TEST(qzsim_loadmodel, ObjectWithoutSpecularMapDrawsItsSunlitColour)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            qztest_tempfolder folder("qzsim_loadmodel_gl_test");
            WriteObjectFile(folder);
            qzxglscene scene;
            ASSERT_TRUE(qzsim::LoadObjectGeometry(qzstring::ConstructFromChars(1024, folder.File("plain.qzb").c_str()),
                                                  scene, false));
            ASSERT_EQ(scene.geometries.GetCount(), 1u);
            auto* geometry = static_cast<qzxglgeometry*>(scene.geometries[0]);
            qzxglpatch_CreateRendererMeshes(renderer, renderer.GetSharedObject(), geometry->patch_list,
                                            geometry->GetName(), false, false, false);
            qzxglpatch& patch = geometry->patch_list[0];
            ASSERT_NE(patch.shaders[0], nullptr);
            ASSERT_NE(patch.shaders[0]->GetProgram().GetRecord(), nullptr) << "the object shader did not build";

            objectshadow shadow;
            ASSERT_TRUE(shadow.Build(renderer));
            qzcamera camera = qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
            qzrenderer_state* state = renderer.GetGlobalState();
            state->light0_exposure = qzvector3d{40000.0, 1.0, 0.025};
            state->light0_contrast_factor = 0.0;
            // No ambient light: what the square shows is the sun's, from behind the camera.
            state->SetLight0(qzvector3d{-1.0, 0.0, 0.0}, qzvector4d(0.0, 0.0, 0.0, 1.0), qzvector4d(0.6, 0.6, 0.6, 1.0),
                             qzvector4d(0.4, 0.4, 0.4, 1.0), camera.view);

            // An earlier draw leaves white maps on the first four units.
            std::vector<std::unique_ptr<qztexture>> white;
            qzxgltexture_set earlier;
            for (uint32_t index : {12u, 13u, 14u, 15u})
            {
                white.push_back(ObjectConstantTexture(renderer, "object_earlier", 255));
                earlier.Add(index, white.back().get());
            }
            renderer.gl_ProgramBindTextures(earlier, *patch.shaders[0]->GetProgram().GetRecord());

            qzscene_object_mesh object(geometry, qzmatrix4d(), 0, false, qzscene_object::kPartsByPatch, false);
            qzscene_drawlist list;
            qzscene_drawentry& entry = *list.entries.EmplaceBack();
            entry.object = &object;
            entry.patch = &patch;
            entry.pass_keys = patch.shader_ids;
            list.BuildIndex();
            qzrenderer_framebuffer target;
            ASSERT_TRUE(target.Create(nullptr, "object_target", kObjectSide, kObjectSide, 1, 0, 2, 0, true, false,
                                      false, false));
            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            ASSERT_TRUE(
                renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, false, black, target.viewport, "object"));
            renderer.SetProjectionMatrix(ctx, camera.projection);
            qzrenderer_pipelinestate drawState;
            drawState.depth_test_disabled = 1;
            drawState.depth_write_disabled = 1;
            helper_RenderPatchList(ctx, list, camera, 0, shadow.textures, drawState);
            renderer.gl_RenderPassEnd(ctx);
            renderer.gl_CommandBufferEnd(ctx, 0);

            int32_t width = kObjectSide;
            int32_t height = kObjectSide;
            qzlist<uint8_t> pixels;
            ASSERT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
            const uint32_t middle = uint32_t((kObjectSide / 2) * kObjectSide + kObjectSide / 2) * 4;
            ASSERT_GE(pixels.count, uint64_t(middle) + 4);
            // White under a sun of 0.6 facing it, nothing else: 0.6 × 255.
            for (uint32_t c = 0; c < 3; ++c)
            {
                EXPECT_NEAR(int(pixels[middle + c]), 153, 2) << "channel " << c << " of the sunlit square";
            }
        });
}
