#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/threads/qzmodule.h"
#include "file/qz2file.h"
#include "graphics/qzgraphics_standardshaders.h"
#include "physics/collision/qzground.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "physics/model/qzmodel_hullmesh.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_texture.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/lights/qzscene_shadow.h"
#include "scene/materials/qzscene_standardshaders.h"
#include "scene/models/qzscene_loaderservices.h"
#include "scene/models/qzscene_modelloader.h"
#include "scene/qzscene.h"
#include "scene/qzscene_sceneryscene.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_framerender.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_loadmodel.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsim_programhost.h"
#include "sim/qzsim_sceneryhost.h"
#include "sim/qzsim_startup.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_camera.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_programwiring.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_tempfolder.h"
#include "world/qzscenery.h"
#include "world/qzscenery_host.h"
#include "world/qzsim_scenery.h"
#include "xgl/geometry/qzxgl_weldvertices.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/qztexture_testing.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexture_groundimage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

// The shadow depth pass on llvmpipe: a cube above a ground plane under a sun at 45°, its depth map read back and
// the view drawn with the shadow pass index.
namespace
{
constexpr int32_t kViewSide = 96;
constexpr int32_t kMapSize = 512;
constexpr int32_t kSplit = 2; // the range 31-96 m that holds the ground 40 m below the camera

// A patch of quads with position, normal and texture coordinates, drawing the material 0.
class quadpatch
{
public:
    // A quad around centre spanned by u and v (half sizes), facing u × v, counter-clockwise seen from there.
    void AddQuad(const qzvector3d& centre, const qzvector3d& u, const qzvector3d& v)
    {
        const qzvector3d normal{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        const uint32_t first = uint32_t(patch.vertices.count / 8);
        const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
        {
            const qzvector3d p{centre.x + c[0] * u.x + c[1] * v.x, centre.y + c[0] * u.y + c[1] * v.y,
                               centre.z + c[0] * u.z + c[1] * v.z};
            for (double f : {p.x, p.y, p.z, normal.x / length, normal.y / length, normal.z / length, 0.5, 0.5})
            {
                patch.vertices.PushBack(float(f));
            }
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        {
            patch.index_list.PushBack(first + i);
        }
        patch.num_faces += 2;
    }

    qzxglpatch patch{qzstring_u8("patch")};
};

void AddGeometry(qzxglscene& scene, const char* name, quadpatch& quads)
{
    auto* geometry = qzmemory_Create<qzxglgeometry>();
    geometry->name = qzstring_u8::ConstructFromCString(name);
    qzxglpatch& patch = quads.patch;
    patch.material_id = 0;
    patch.vf_size = 8;
    patch.vertex_attrib_offset[0] = 0; // position
    patch.vertex_attrib_size[0] = 3;
    patch.vertex_attrib_offset[1] = 3; // normal
    patch.vertex_attrib_size[1] = 3;
    patch.vertex_attrib_offset[4] = 6; // texture coordinates
    patch.vertex_attrib_size[4] = 2;
    geometry->patch_list.PushBack(std::move(patch));
    scene.geometries.PushBack(geometry);
}

// The file "scene.qzb": the ground, 60 m square at z = 0, and a 4 m cube from z = 4 to 8 over the origin, both
// white.
void WriteSceneFile(const qztest_tempfolder& folder)
{
    qztest_tempfolder::Write(folder.File("white.bmp"),
                             qztexture_testing::MakeBmp(2, 2, 24,
                                                        [](int32_t, int32_t) {
                                                            return std::array<uint8_t, 4>{255, 255, 255, 255};
                                                        }));
    qzxglscene scene;
    qzxglmaterial& material = *scene.material_list.EmplaceBack();
    material.name = "white";
    qz_qztexture_index_pair& diffuse = *material.texture_list.EmplaceBack();
    diffuse.SetChannel(qzstring_u8("diffuse"));
    diffuse.texture_name = qzstring("white.bmp");

    quadpatch ground;
    ground.AddQuad(qzvector3d{0.0, 0.0, 0.0}, qzvector3d{30.0, 0.0, 0.0}, qzvector3d{0.0, 30.0, 0.0});
    AddGeometry(scene, "ground", ground);
    quadpatch cube;
    const qzvector3d centre{0.0, 0.0, 6.0};
    const qzvector3d x{2.0, 0.0, 0.0};
    const qzvector3d y{0.0, 2.0, 0.0};
    const qzvector3d z{0.0, 0.0, 2.0};
    const auto face = [&](const qzvector3d& offset, const qzvector3d& u, const qzvector3d& v) {
        cube.AddQuad(qzvector3d{centre.x + offset.x, centre.y + offset.y, centre.z + offset.z}, u, v);
    };
    face(x, y, z);
    face(qzvector3d{-2.0, 0.0, 0.0}, z, y);
    face(y, z, x);
    face(qzvector3d{0.0, -2.0, 0.0}, x, z);
    face(z, x, y);
    face(qzvector3d{0.0, 0.0, -2.0}, y, x);
    AddGeometry(scene, "cube", cube);
    const qz2file saver{};
    ASSERT_TRUE(saver.SaveFile(qztexture_testing::ToPath(folder.File("scene.qzb")),
                               qztyped_pointer{&qztype::Get<qzxglscene>(), &scene}));
    scene.Destroy();
}

// Removes the scenery objects when the test ends, however it ends.
struct sceneryobjects
{
    ~sceneryobjects()
    {
        for (const int32_t id : ids)
        {
            scene.RemoveObject(id);
        }
    }

    qzscene& scene;
    std::array<int32_t, 2> ids;
};

qzvector3d Transform(const qzmatrix4d& m, const qzvector3d& p, double& w)
{
    w = m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15];
    return qzvector3d{m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
                      m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
                      m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

// Brightness (the mean of red, green and blue) of the view's pixel that shows the world point.
double BrightnessAt(const qzlist<uint8_t>& pixels, const qzcamera& camera, const qzvector3d& world)
{
    qzmatrix4d clip;
    qzmatrix4d::Multiply(camera.projection, camera.view, clip);
    double w = 1.0;
    const qzvector3d p = Transform(clip, world, w);
    const int32_t x = int32_t((p.x / w * 0.5 + 0.5) * kViewSide);
    const int32_t y = int32_t((p.y / w * 0.5 + 0.5) * kViewSide);
    EXPECT_TRUE(x >= 0 && x < kViewSide && y >= 0 && y < kViewSide) << x << "," << y;
    if (!(x >= 0 && x < kViewSide && y >= 0 && y < kViewSide))
    {
        return -1.0;
    }
    const uint64_t at = (uint64_t(y) * kViewSide + uint64_t(x)) * 4;
    return (pixels[at] + pixels[at + 1] + pixels[at + 2]) / 3.0;
}
} // namespace

TEST(qzscene, DepthMapHoldsTheCubeAndTheViewShowsItsShadowOnTheGround)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            if (!renderer.gl_HasLayeredRendering())
            {
                GTEST_SKIP() << "no layered rendering on this display";
            }
            const qztest_shippedshaders shippedShaders;
            qztest_tempfolder folder("qzscene_depthmap_gl_test");
            WriteSceneFile(folder);
            qzxglscene geometries;
            ASSERT_TRUE(qzsim::LoadObjectGeometry(qzstring::ConstructFromChars(1024, folder.File("scene.qzb").c_str()),
                                                  geometries, true));
            ASSERT_EQ(geometries.geometries.GetCount(), 2u);
            auto* ground = static_cast<qzxglgeometry*>(geometries.geometries[0]);
            auto* cube = static_cast<qzxglgeometry*>(geometries.geometries[1]);
            // The bitmap loads with an alpha channel, which marks the patches as alpha-textured: these are solid.
            ground->patch_list[0].transparent = 0;
            cube->patch_list[0].transparent = 0;

            qzscene scene{nullptr};
            // The ground as terrain, which casts no shadow; the cube as a scenery object that does. The scene
            // leaves deleting its scenery objects to the scenery, so the test removes them.
            const int32_t groundId = scene.AddTransparentMesh(ground, qzmatrix4d(), false, 1);
            const int32_t cubeId = scene.AddTransparentMesh(cube, qzmatrix4d(), true, 0);
            const sceneryobjects objects{scene, {groundId, cubeId}};
            ASSERT_GE(groundId, 0);
            ASSERT_GE(cubeId, 0);
            scene.BuildCellGrid(false);
            const qzvector3d sun{std::sqrt(0.5), 0.0, std::sqrt(0.5)}; // east, 45° up
            scene.lights.PushBack(qzscene_light{sun, qzvector4d{0.3, 0.3, 0.3, 1.0}, qzvector4d{}});
            scene.ambient_colour = qzvector4d{0.05, 0.05, 0.05, 1.0};
            scene.shadow_split_count = 4;
            scene.shadow_map_size = kMapSize;
            scene.shadow->Init(4, kMapSize);
            ASSERT_TRUE(scene.shadow->HasMap());

            qzcamera camera = qztest_camera::Perspective(qzvector3d{0.0, 0.0, 40.0}, qzvector3d{0.0, 0.0, -1.0},
                                                         qzvector3d{0.0, 1.0, 0.0});
            const uint64_t flags = qzscene_passmask::kMainView;
            qzrenderer_framebuffer view;
            ASSERT_TRUE(
                view.Create(nullptr, "depthmap_view", kViewSide, kViewSide, 1, 0, 2, 0, true, true, false, false));
            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            scene.DepthmapSetupSplits(camera, flags);
            scene.RenderDepthmap(scene.shadow, ctx, camera, flags, false, nullptr, 0);
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            ASSERT_TRUE(renderer.gl_RenderPassBegin(ctx, &view, 0, true, true, true, black, view.viewport, "view"));
            qzscene_viewinfo info;
            scene.Draw(ctx, camera, flags, 0.0, 0.02, info); // pass index 1: with shadows
            renderer.gl_RenderPassEnd(ctx);
            renderer.gl_CommandBufferEnd(ctx, 0);

            // The shadow falls west of the cube: a ground point whose ray to the sun passes through the cube, and
            // two beside it (east of the cube, and north of the shadow).
            const qzvector3d shaded{-5.0, 0.0, 0.0};
            const qzvector3d lit[] = {qzvector3d{6.0, 0.0, 0.0}, qzvector3d{-6.0, 8.0, 0.0}};

            // The depth map: at the shaded point's texel the cube lies in front of the ground (nearer the light);
            // at a lit point's texel the map holds its clear value, nothing in front of the ground.
            const qzscene_shadowsplit& split = scene.shadow->splits[kSplit];
            const bool reversed = renderer.IsDepthReversed();
            const qzmatrix4d toMap = qzscene_shadow::ComputeTransform(split, qzmatrix4d(), reversed);
            const auto* depthTexture =
                dynamic_cast<const qzrenderer_opengl_texture*>(scene.shadow->GetMapTexture()->renderer_object.get());
            ASSERT_NE(depthTexture, nullptr);
            std::vector<float> depths(size_t(kMapSize) * kMapSize * 4);
            qzgl().glBindTexture(GL_TEXTURE_2D_ARRAY, depthTexture->GetTextureName());
            qzgl().glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
            qzgl().glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
            const double range = split.light_camera.far_distance - split.light_camera.near_distance; // m
            // How far in front of the ground the map's surface lies at the point's texel, in metres.
            const auto inFront = [&](const qzvector3d& world)
            {
                double w = 1.0;
                const qzvector3d t = Transform(toMap, world, w);
                const int32_t u = int32_t(t.x * kMapSize);
                const int32_t v = int32_t(t.y * kMapSize);
                EXPECT_TRUE(u >= 0 && u < kMapSize && v >= 0 && v < kMapSize) << u << "," << v;
                const float stored = depths[(size_t(kSplit) * kMapSize + size_t(v)) * kMapSize + size_t(u)];
                return (reversed ? stored - t.z : t.z - stored) * range;
            };
            // The ray to the sun rises 1 m a metre and meets the cube's bottom face 4 m up, 4 √2 m nearer the light.
            EXPECT_GT(inFront(shaded), 4.0);
            for (const qzvector3d& point : lit)
            {
                EXPECT_LT(inFront(point), 0.0);
            }

            int32_t width = kViewSide;
            int32_t height = kViewSide;
            qzlist<uint8_t> pixels;
            ASSERT_TRUE(view.GetObject()->ReadPixelsRGBA(width, height, pixels));
            ASSERT_EQ(width, kViewSide);
            const double dark = BrightnessAt(pixels, camera, shaded);
            for (const qzvector3d& point : lit)
            {
                const double bright = BrightnessAt(pixels, camera, point);
                EXPECT_GT(bright, dark + 30.0) << "lit " << bright << ", shaded " << dark;
                EXPECT_LT(dark, 0.8 * bright);
            }
            scene.shadow->Release();
        });
}

// Named, so that the helpers stay apart when test files are compiled in batches.
namespace qzscene_depthmap_gl_testing
{
using program_wiring = qztest_programwiring;

// The program started as main starts it over the settings qzsim::Prepare left, and shut down at the end; the
// frame, the input state and the scenery host are put back.
struct started_program
{
    explicit started_program(module_config& config)
        : saved(qzsim_frame::Get())
        , sceneryHost(&config)
        , host(&config, 800, 600)
    {
        qzscenery_host::Set(&sceneryHost);
        qzsim::ResetInput();
        qzsettings_sim shell;
        config.Read([&shell](const qzsettings_sim& settings) { shell.Assign(settings); });
        qzsim::Startup(host, shell, qzsim::GetSettings(), nullptr);
    }

    ~started_program()
    {
        qzsim::Shutdown(host);
        qzsim_frame::Get() = saved;
        qzsim::ResetInput();
        qzscenery_host::Set(nullptr);
        // The settings record dies with the test: later tests of this program must not find it.
        qzsim::Prepare(nullptr, false, qzstring());
        qzsim::ReleaseGroundHeightProvider();
    }

    const qzsim_frame saved;
    qzsim_sceneryhost sceneryHost;
    qzsim_programhost host;
};
} // namespace qzscene_depthmap_gl_testing

// The program's own start-up on the data tree: the trainer stands on the default field at the default time of day,
// and a view of the ground beside it, drawn the way the frame renderer draws a view, shows the shadow of its wing.
TEST(qzscene, TrainerOnTheDefaultFieldCastsTheShadowOfItsWing)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            if (!renderer.gl_HasLayeredRendering())
            {
                GTEST_SKIP() << "no layered rendering on this display";
            }
            qztest_logsandbox sandbox;
            qzscene_depthmap_gl_testing::program_wiring wiring;
            ASSERT_TRUE(wiring.entered);
            qztest_tempfolder user("qzscene_depthmap_trainer");
            const std::string userFolder = user.File("rcsim");
            qzsim::CreateUserFolders(qzstring::ConstructFromChars(userFolder.size(), userFolder.c_str()));
            module_config config(qzsim::GetUserConfigFolder(), qzstring("base.mcf"));
            qzsim::Prepare(&config, true, qzstring());
            const qzscene_depthmap_gl_testing::started_program program(config);
            qzscene* scene = program.host.GetScene();
            ASSERT_NE(scene, nullptr);
            ASSERT_NE(qzsim::GetScenery(), nullptr);
            EXPECT_EQ(qzsim::GetScenery()->GetName(), qzstring("default-field"));
            qzsimplayer* pilot = qzsim::GetPlayer(0);
            ASSERT_NE(pilot, nullptr);
            const qzsim_followedmodel* trainer = pilot->GetAircraft();
            ASSERT_NE(trainer, nullptr);
            ASSERT_GT(scene->shadow->splits.count, 0u);
            ASSERT_TRUE(scene->shadow->HasMap());

            // The sun of the default time of day, as the frame renderer places it.
            scene->UpdateSunAndMoon(qzsim_framerender::ComputeSunDate(qzsim::GetSettings().time_of_day),
                                    qzsim_framerender::kLongitude, qzsim_framerender::kLatitude);

            // A point of the wing (the trainer's: 0.25 m chord, 0.10 m above the centre of gravity, 2° dihedral)
            // mid-chord 0.45 m out from the centreline, and where its shadow falls on the ground.
            const qzmatrix3d pose = qzmatrix3d::FromQuaternion(trainer->GetOrientation());
            const qzvector3d forward{pose.Get(0, 0), pose.Get(1, 0), pose.Get(2, 0)};
            const qzvector3d side{pose.Get(0, 1), pose.Get(1, 1), pose.Get(2, 1)};
            const qzvector3d up{pose.Get(0, 2), pose.Get(1, 2), pose.Get(2, 2)};
            const qzvector3d centre = trainer->GetPosition();
            const auto body = [&](double x, double y, double z)
            {
                return qzvector3d{centre.x + x * forward.x + y * side.x + z * up.x,
                                  centre.y + x * forward.y + y * side.y + z * up.y,
                                  centre.z + x * forward.z + y * side.z + z * up.z};
            };
            const qzvector3d wing = body(-0.03, 0.45, 0.10 + 0.45 * std::tan(2.0 * 3.14159265358979 / 180.0));
            qzcamera probe = pilot->BuildCamera();
            scene->PreRender(probe, 0.0, qzscene_passmask::kMainView, pilot->GetViewerPositionIndex());
            ASSERT_GT(scene->lights.count, 0u);
            const qzvector3d sun = scene->lights[0].direction; // towards the sun
            ASSERT_GT(sun.z, 0.2) << "the default time of day has the sun up";
            const auto onGround = [&](const qzvector3d& point)
            {
                const double ground = qzsim::GetGroundHeight(point, true).height;
                const double along = (point.z - ground) / sun.z;
                return qzvector3d{point.x - sun.x * along, point.y - sun.y * along, ground};
            };
            const qzvector3d shaded = onGround(wing);
            // Beside it: as far again ahead of the nose, and beyond the wing tip.
            const qzvector3d lit[] = {onGround(body(1.2, 0.45, 0.12)), onGround(body(-0.03, 1.6, 0.12))};

            // The camera looks at the shadow from the side away from the sun, so the wing cannot hide it.
            const double horizontal = std::sqrt(sun.x * sun.x + sun.y * sun.y);
            const qzvector3d away{-sun.x / std::max(horizontal, 1e-6), -sun.y / std::max(horizontal, 1e-6), 0.0};
            const qzvector3d eye{shaded.x + 5.0 * away.x, shaded.y + 5.0 * away.y, shaded.z + 6.0};
            const qzvector3d look{shaded.x - eye.x, shaded.y - eye.y, shaded.z - eye.z};
            qzcamera camera = qztest_camera::Perspective(eye, look, qzvector3d{0.0, 0.0, 1.0}, 0.3);
            const uint64_t flags = qzscene_passmask::kMainView;
            scene->PreRender(camera, 0.0, flags, pilot->GetViewerPositionIndex());
            qzrenderer_framebuffer view;
            ASSERT_TRUE(
                view.Create(nullptr, "trainer_view", kViewSide, kViewSide, 1, 0, 2, 0, true, true, false, false));
            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            scene->DepthmapSetupSplits(camera, flags);
            scene->RenderDepthmap(scene->shadow, ctx, camera, flags, scene->shadow_single_map, scene->trees,
                                  scene->photo_sphere_count);
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            ASSERT_TRUE(renderer.gl_RenderPassBegin(ctx, &view, 0, true, true, true, black, view.viewport, "view"));
            qzscene_viewinfo info;
            scene->Draw(ctx, camera, flags, 0.0, 0.02, info);
            renderer.gl_RenderPassEnd(ctx);
            renderer.gl_CommandBufferEnd(ctx, 0);

            int32_t width = kViewSide;
            int32_t height = kViewSide;
            qzlist<uint8_t> pixels;
            ASSERT_TRUE(view.GetObject()->ReadPixelsRGBA(width, height, pixels));
            ASSERT_EQ(width, kViewSide);
            const double dark = BrightnessAt(pixels, camera, shaded);
            for (const qzvector3d& point : lit)
            {
                const double bright = BrightnessAt(pixels, camera, point);
                EXPECT_GT(bright, dark + 20.0) << "beside " << bright << ", under the wing " << dark;
            }
        });
}
