/*
 * Exercises how a scene draws one view, using a renderer that records calls and debug markers so
 * that a test can check their order afterwards. The drawview fixture ties renderer, render state,
 * scene, camera and view info together: a test changes fields on them, calls Draw with a pass
 * mask, then reads back markers, uniforms or statistics. Other tests call the static helpers for
 * exposure, cirrus colour, model-view and cube face cameras directly and compare them with worked
 * numbers. The renderer has to be current while anything is drawn and has to outlive the scene and
 * state that use it.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstringhash.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/lights/qzscene_shadow.h"
#include "scene/objects/qzscene_object_extras.h"
#include "scene/objects/qzscene_object_mesh.h"
#include "scene/qzscene.h"
#include "scene/qzscene_cubemaptesting.h"
#include "scene/qzscene_testing.h"
#include "scene/sky/qzscene_sky.h"
#include "support/qztest_camera.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using qzscene_testing::MakeGeometry;

namespace
{
// A scene drawn through the null renderer into one render state, with a camera looking along +x.
struct drawview
{
    // The body runs after all members are built, so the state and scene are constructed before
    // this renderer becomes current.
    drawview() { qzrenderer::SetCurrent(&renderer); }

    // Empties the scene while its members are still alive. The renderer is detached first, so the
    // removals run with no current renderer.
    ~drawview()
    {
        qzrenderer::SetCurrent(nullptr);
        for (const qzlist<qzscene_object*>& list : scene.kind_lists)
        {
            // Removal shrinks the list, so the loop takes the first element again each time
            // instead of walking an index over a changing array. It ends only because every
            // RemoveObject lowers the count.
            while (list.count != 0)
            {
                scene.RemoveObject(list.data[0]->id);
            }
        }
    }

    void Draw(uint64_t mask) { scene.Draw(&ctx, camera, mask, 0.0, 0.02, info); }

    // Declared first so that it is destroyed last, after the scene and the state.
    qztest_nullrenderer renderer;
    qzrenderer_state ctx{qzstring_u8("global")};
    qzscene scene{nullptr};
    qzcamera camera = qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
    qzscene_viewinfo info;
};

// Makes a distinguishable non-null address for i from 1 up, for example 0x1000 for 1. No texture
// lives there, so the pointer may be stored and compared but not dereferenced.
qztexture* FakeTexture(uintptr_t i)
{
    return reinterpret_cast<qztexture*>(0x1000 * i);
}

// Gives the position of the first match, or calls.size() when the call is absent, so an absent
// call compares as later than every recorded one.
int32_t IndexOf(const std::vector<std::string>& calls, const std::string& call)
{
    return int32_t(std::find(calls.begin(), calls.end(), call) - calls.begin());
}
} // namespace

TEST(qzscene, DrawRunsItsStepsInOrderOnABareScene)
{
    drawview v;
    // A nonzero index, so that the view id checked after the draw can be traced back to the view
    // info.
    v.info.view_index = 3;
    v.Draw(qzscene_passmask::kMainView);
    EXPECT_EQ(v.renderer.markers,
              (std::vector<std::string>{"qzscene draw begin", "qzscene render drawscene begin",
                                        "qzscene drawskydome begin", "qzscene drawskydome end",
                                        "qzscene drawobjects fadeout begin", "qzscene drawobjects fadeout end",
                                        "qzscene render pointlights begin", "qzscene render pointlights end",
                                        "qzscene render drawscene end", "qzscene draw end"}));
    EXPECT_EQ(v.scene.current_view_id, 3);
    // The stencil marks the opaque objects; the sky after them draws only where it stayed clear, and what follows
    // marks it again.
    const std::vector<std::string> calls = v.renderer.GetCalls();
    // Turns a reverse iterator into a forward index. With ten calls and the last write at index 7,
    // rend minus the iterator is 8, and subtracting 1 gives 7. Without any write the result is -1,
    // which fails the comparison with the stencil test. The four comparisons form a strict chain
    // ending below the size, so each call named in it must really have been recorded.
    const int32_t lastWrite = int32_t(calls.rend() - std::find(calls.rbegin(), calls.rend(), "gl_StencilWrite")) - 1;
    EXPECT_LT(IndexOf(calls, "gl_StencilEnable"), IndexOf(calls, "gl_StencilWrite"));
    EXPECT_LT(IndexOf(calls, "gl_StencilWrite"), IndexOf(calls, "gl_StencilTest"));
    EXPECT_LT(IndexOf(calls, "gl_StencilTest"), lastWrite);
    EXPECT_LT(lastWrite, int32_t(calls.size()));
}

TEST(qzscene, SkyDomeIsLeftOutForPhotoSpheresOnlyWhenTheirBitIsSet)
{
    // The dome needs its own mask bit, and it gives way only when there is a photo sphere and the
    // photo sphere bit is set. The second and third cases have the same sphere count and differ in
    // that bit alone, which brings the dome back.
    const struct
    {
        uint32_t spheres;
        uint64_t mask;
        bool dome;
    } cases[] = {{0, qzscene_passmask::kMainView, true},
                 {1, qzscene_passmask::kMainView, false},
                 {1, qzscene_passmask::kMainView & ~qzscene_passmask::kPhotoSpheres, true},
                 {0, qzscene_passmask::kMainViewPhoto, false}}; // no dome bit

    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.mask);
        drawview v;
        v.scene.photo_sphere_count = test.spheres;
        v.Draw(test.mask);
        const auto& markers = v.renderer.markers;
        EXPECT_EQ(std::count(markers.begin(), markers.end(), "qzscene drawskydome begin"), test.dome ? 1 : 0);
    }
}

TEST(qzscene, ObjectFadeoutIsRewrittenOnlyBeyondATenth)
{
    // In the first case 12000.05 is 0.05 from 12000, within a tenth, and stays as stored. In the
    // second 11999.85 is 0.15 away and becomes 12000. The third is far off in both values, so both
    // are replaced.
    const struct
    {
        double stored[2];
        double expected[2];
    } cases[] = {{{12000.05, 12000.0}, {12000.05, 12000.0}},
                 {{12000.0, 11999.85}, {12000.0, 12000.0}},
                 {{20000.0, 20000.0}, {12000.0, 12000.0}}};

    for (const auto& test : cases)
    {
        drawview v;
        v.ctx.object_fadeout[0] = test.stored[0];
        v.ctx.object_fadeout[1] = test.stored[1];
        v.Draw(qzscene_passmask::kMainView);
        EXPECT_EQ(v.ctx.object_fadeout[0], test.expected[0]);
        EXPECT_EQ(v.ctx.object_fadeout[1], test.expected[1]);
    }
}

TEST(qzscene, TimeUniformsCarryTheSceneTimeAndItsFraction)
{
    drawview v;
    // The fraction .75 is exact in binary, so 1234.75 less its whole part is exactly 0.75 and
    // plain equality can be used.
    v.scene.time = 1234.75;
    v.Draw(qzscene_passmask::kMainView);
    EXPECT_EQ(v.ctx.time_absolute, 1234.75);
    EXPECT_EQ(v.ctx.time_clamped, 0.75);
}

TEST(qzscene, ExposureAndToneMappingWithAndWithoutSky)
{
    // The three parts for exposure e fit e, e / 40000 and 1000 / e: for 1.0 that is 1, 0.000025
    // and 1000. The scene without a sky below shows the same pattern at 40000, with 1 and 0.025.
    const qzvector3d one = qzscene::ComputeExposure(1.0);
    EXPECT_EQ(one.x, 1.0);
    EXPECT_EQ(one.y, 0.000025);
    EXPECT_EQ(one.z, 1000.0);

    drawview bare;
    bare.scene.ambient_colour = qzvector4d{0.1, 0.2, 0.3, 1.0};
    bare.Draw(qzscene_passmask::kMainView);
    EXPECT_EQ(bare.ctx.light0_exposure.x, 40000.0);
    EXPECT_EQ(bare.ctx.light0_exposure.y, 1.0);
    EXPECT_EQ(bare.ctx.light0_exposure.z, 0.025);
    EXPECT_EQ(bare.ctx.tonemapping.x, 0.15);
    EXPECT_EQ(bare.ctx.tonemapping.y, 0.85);
    EXPECT_EQ(bare.ctx.tonebalance.x, 1.6);
    EXPECT_EQ(bare.ctx.tonebalance.z, 1.4);
    EXPECT_EQ(bare.scene.ambient_colour.y, 0.2); // neither sky nor photo sphere: the colour stays
    // Within the tolerance nothing is written again.
    bare.ctx.light0_exposure.x = 40000.000005;
    // Taken after the first draw, so an unchanged value after the second one shows that the
    // skipped exposure write did not advance the counter either.
    const int32_t counter = bare.ctx.light_counter;
    bare.Draw(qzscene_passmask::kMainView);
    EXPECT_EQ(bare.ctx.light0_exposure.x, 40000.000005);
    EXPECT_EQ(bare.ctx.light_counter, counter);

    drawview sky;
    // InitSunAndMoon has to come first: UpdateSunAndMoon alone leaves scene.sky null, and the
    // expectations below read through that pointer.
    sky.scene.InitSunAndMoon(nullptr);
    sky.scene.UpdateSunAndMoon(qzscene_sky::HomeFieldTime(0.5), 8.0, 47.0);
    sky.Draw(qzscene_passmask::kMainView);
    // The expected exposure is computed from the sky's own value, so the check covers the
    // hand-over from sky to render state and does not depend on what the sky computes for this
    // time and place.
    const qzvector3d expected = qzscene::ComputeExposure(sky.scene.sky->exposure);
    EXPECT_EQ(sky.ctx.light0_exposure.x, expected.x);
    EXPECT_EQ(sky.ctx.light0_exposure.z, expected.z);
    EXPECT_EQ(sky.scene.ambient_colour.x, sky.scene.sky->ambient_colour.x);
    EXPECT_EQ(sky.ctx.atmosphere_fog_strength, sky.scene.sky->fog_strength);
}

TEST(qzscene, ContrastFactorIsOneOnlyForInteriorViews)
{
    // Each round builds a new fixture, so the second false case could differ from the first only
    // if something outlived the fixture.
    for (const bool inside : {false, true, false})
    {
        drawview v;
        v.camera.inside = inside;
        v.Draw(qzscene_passmask::kMainView);
        EXPECT_EQ(v.ctx.light0_contrast_factor, inside ? 1.0 : 0.0);
    }
}

TEST(qzscene, ShadowMapsAreBoundInEveryPassButTheDepthPass)
{
    drawview v;
    // One set is reused for all calls. GetPassTextures must refill it from empty: pass 2 has to
    // report no bindings straight after pass 1 left one, and repeated calls must stay at one
    // binding.
    qzxgltexture_set textures;
    v.scene.GetPassTextures(1, textures);
    EXPECT_EQ(textures.GetCount(), 0u); // no map yet
    qzscene_shadow& shadow = *v.scene.shadow;
    // From here on the shadow has a map. The texture is only compared by address, so a fake one is
    // enough.
    qzscene_testing::GiveDepthTarget(shadow.framebuffer, FakeTexture(1));
    const uint32_t arrayIndex = uint32_t(qzrenderer::GetTextureIndex(qzstringhash("shadowmap_map_array")));
    const uint32_t mapIndex = uint32_t(qzrenderer::GetTextureIndex(qzstringhash("shadowmap_map")));
    for (const int32_t passIndex : {0, 1, 2, 3, 4})
    {
        SCOPED_TRACE(passIndex);
        shadow.layered = false;
        v.scene.GetPassTextures(passIndex, textures);
        // An assertion rather than an expectation, so that a wrong count ends the test before
        // GetBinding(0) reads a binding that may not exist.
        ASSERT_EQ(textures.GetCount(), passIndex == 2 ? 0u : 1u);
        if (passIndex != 2)
        {
            EXPECT_EQ(textures.GetBinding(0).index, mapIndex);
            EXPECT_EQ(textures.GetBinding(0).texture, FakeTexture(1));
        }
        // The layered flag changes which sampler slot is bound, from the plain map to the map
        // array, while the number of bindings stays the same.
        shadow.layered = true;
        v.scene.GetPassTextures(passIndex, textures);
        ASSERT_EQ(textures.GetCount(), passIndex == 2 ? 0u : 1u); // no lookup texture
        if (passIndex != 2)
        {
            EXPECT_EQ(textures.GetBinding(0).index, arrayIndex);
        }
    }
}

TEST(qzscene, CirrusColourOfAWhiteHorizon)
{
    const qzvector3d c = qzscene::ComputeCirrusColour(qzvector3d{1.0, 1.0, 1.0}, qzvector4d{0.15, 0.85, 0.0, 0.0},
                                                      qzvector4d{1.6, 1.5, 1.4, 0.0});
    // The tolerance is half a unit of the fifth decimal, to match expected values rounded to five
    // places. The results fall from x to z as the balance does, from 1.6 to 1.4.
    EXPECT_NEAR(c.x, 1.17060, 5e-6);
    EXPECT_NEAR(c.y, 1.16363, 5e-6);
    EXPECT_NEAR(c.z, 1.15578, 5e-6);
    // Saturation pushes the channels apart around 0.3333 of their sum.
    const qzvector3d s = qzscene::ComputeCirrusColour(qzvector3d{1.0, 1.0, 1.0}, qzvector4d{1.0, 0.0, 0.0, 0.0},
                                                      qzvector4d{3.0, 0.0, 0.0, 1.0});
    // With a balance of 3, 0, 0 the channel sum is 3, and 0.3333 of it is 0.9999. Red lies 2.0001
    // above that and is pushed up by as much: 3.0 + 2.0001 + 0.111 = 5.1111.
    EXPECT_NEAR(s.x, 3.0 + (3.0 - 0.9999) + 0.111, 1e-12);
}

TEST(qzscene, PointLightExposureWithoutSkyIsTwentyThousandTimesTheMeanDiffuse)
{
    drawview v;
    EXPECT_EQ(v.scene.GetPointLightExposure(), 0.0);
    // The mean of 0.3, 0.6 and 0.9 is 0.6, and 20000 times that is 12000. The fourth component,
    // 1.0, does not enter the mean. Before this light was added the empty list gave 0.
    v.scene.lights.PushBack(qzscene_light{qzvector3d{0.0, 0.0, -1.0}, qzvector4d{0.3, 0.6, 0.9, 1.0}, qzvector4d{}});
    EXPECT_NEAR(v.scene.GetPointLightExposure(), 12000.0, 1e-9);
    v.scene.InitSunAndMoon(nullptr);
    // The light is still in the list, but once a sky exists its exposure takes precedence over the
    // mean of the lights.
    EXPECT_EQ(v.scene.GetPointLightExposure(), v.scene.sky->exposure);
}

TEST(qzscene, StatisticsCountTheLastViewsEntriesAndAllParts)
{
    // The geometry is declared before the fixture because the scene is handed raw pointers to it.
    // Being destroyed in reverse order, the fixture lets go of its objects before the geometry is
    // freed.
    auto two = MakeGeometry("two", {qzvector3d{20.0, 0.0, 0.0}, qzvector3d{30.0, 0.0, 0.0}});
    auto behind = MakeGeometry("behind", {qzvector3d{-20.0, 0.0, 0.0}});
    drawview v;
    v.scene.AddTransparentMesh(two.get(), qzmatrix4d(), false, 1);    // list 0: two entries
    v.scene.AddTransparentMesh(behind.get(), qzmatrix4d(), false, 1); // culled
    v.scene.AddStaticMesh(two.get(), qzmatrix4d());                   // list 1 without a grid: parts only
    v.Draw(qzscene_passmask::kMainView);
    EXPECT_EQ(v.scene.statistics_draw_entries, 2u);
    // Parts are counted whether or not they were drawn: two in the first mesh, one in the culled
    // mesh and two in the static mesh make 5.
    EXPECT_EQ(v.scene.statistics_parts, 5u);
}

TEST(qzscene, PerViewEntryPointsChangeNothingOnABareScene)
{
    drawview v;
    // A recognisable colour, so that a write by UpdateSunAndMoon on a scene without a sky would
    // show in the last checks.
    v.scene.ambient_colour = qzvector4d{0.5, 0.5, 0.5, 1.0};
    qzrenderer_framebuffer cubeMap;
    v.scene.DepthmapSetupSplits(v.camera, qzscene_passmask::kMainView);
    v.scene.RenderDepthmap(v.scene.shadow, &v.ctx, v.camera, qzscene_passmask::kMainView, false, nullptr, 0);
    v.scene.RenderCubeMaps(&v.ctx, cubeMap, qzvector3d{});
    v.scene.UpdateSunAndMoon(qzscene_sky::HomeFieldTime(0.5), 8.0, 47.0);
    // Must be checked before the water call below, which does record a pair of markers.
    EXPECT_TRUE(v.renderer.GetCalls().empty());
    // Without water the map passes only mark where they would run.
    v.scene.RenderWaterReflectionRefraction(&v.ctx, v.camera, qzscene_passmask::kMainView, 0);
    EXPECT_EQ(v.renderer.GetCalls(), (std::vector<std::string>{"gl_DebugMarkerBegin", "gl_DebugMarkerEnd"}));
    EXPECT_EQ(v.scene.sky, nullptr);
    EXPECT_FALSE(v.scene.shadow->HasMap());
    EXPECT_EQ(v.scene.ambient_colour.x, 0.5);
    EXPECT_EQ(v.ctx.shadowmap_counter, 0);
}

TEST(qzscene, ShadowUniformsAreSetOnlyWhenTheMaskAsksForShadowMaps)
{
    drawview v;
    v.scene.shadow->splits.PushBack(qzscene_shadowsplit());
    // A target that is not depth-only (or has no texture) gives no map.
    v.scene.shadow->framebuffer.fbo = std::make_unique<qzrenderer_fbo>();
    v.Draw(qzscene_passmask::kMainView);
    EXPECT_EQ(v.ctx.shadowmap_counter, 0);
    qzscene_testing::GiveDepthTarget(v.scene.shadow->framebuffer, FakeTexture(1));
    // The map now exists but the mask leaves its bit out, so the counter must stay at 0. Only the
    // next draw has both the map and the bit, and the transform count of 1 then matches the single
    // split added above.
    v.Draw(qzscene_passmask::kMainView & ~qzscene_passmask::kShadowMaps);
    EXPECT_EQ(v.ctx.shadowmap_counter, 0);
    v.Draw(qzscene_passmask::kMainView);
    EXPECT_EQ(v.ctx.shadowmap_counter, 1);
    EXPECT_EQ(v.ctx.shadowmap_transform_count, 1);
}

// Far from the origin the camera-relative model-view equals the one near it, where the plain product of view
// and transform would already have lost the centimetres.
TEST(qzscene, ModelviewIsCameraRelative)
{
    // The same shift is applied to camera and object, so their offset stays 9, 18.01 and -0.2.
    // Among the shifted coordinates only 20.01 is inexact at this size: doubles near 1e7 lie about
    // 1.9e-9 apart, so rounding costs at most about 0.93e-9, just under the tolerance of 1e-9. A
    // larger shift would need a larger tolerance.
    const qzvector3d shift{1.0e7, -1.0e7, 0.0};
    const qzvector3d direction{0.6, 0.8, 0.0};
    qzmatrix4d transform = qzmatrix4d::FromAxisAngle(0.4, qzvector3d{0.0, 0.0, 1.0});
    // Elements 12 to 14 hold the translation, which is why the far transform below only needs the
    // first two moved.
    transform.m[12] = 10.0;
    transform.m[13] = 20.01;
    transform.m[14] = 1.5;
    const qzcamera nearCamera = qztest_camera::Perspective(qzvector3d{1.0, 2.0, 1.7}, direction);
    const qzmatrix4d nearModelview = qzscene::ComputeModelview(nearCamera, transform);
    const qzcamera farCamera =
        qztest_camera::Perspective(qzvector3d{1.0 + shift.x, 2.0 + shift.y, 1.7 + shift.z}, direction);
    qzmatrix4d farTransform = transform;
    farTransform.m[12] += shift.x;
    farTransform.m[13] += shift.y;
    const qzmatrix4d farModelview = qzscene::ComputeModelview(farCamera, farTransform);
    EXPECT_TRUE(qzmatrix4d::IsEqual(nearModelview, farModelview, 1e-9));
    // Near the origin the plain product is still precise, so it serves as an independent check
    // that the camera-relative result is view times transform.
    qzmatrix4d product;
    qzmatrix4d::Multiply(nearCamera.view, transform, product);
    EXPECT_TRUE(qzmatrix4d::IsEqual(nearModelview, product, 1e-9));
}

using qzscene_cubemaptesting::cuberenderer;

TEST(qzscene, CubeFaceCamerasFollowTheFaceTableWithAWindowWidenedByOneTexel)
{
    // clang-format off
    const double faces[6][2][3] = {
        {{1, 0, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}}, {{0, 0, -1}, {0, 1, 0}},
        {{0, 0, 1}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}}, {{0, -1, 0}, {0, 0, 1}},
    };
    // clang-format on
    const qzvector3d at{5.0, -3.0, 120.0};
    // In each table row the first triple is the viewing direction and the second the up vector.
    for (int32_t face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const qzcamera camera = qzscene::BuildCubeFaceCamera(at, face, 256);
        // A 90 degree face is 2 wide at unit distance, and one texel of 256 is 2 / 256 =
        // 0.0078125. At 128 texels the extra is 0.015625, as checked last. Both sums are exact in
        // binary, so equality holds.
        EXPECT_EQ(camera.window_width, 2.0078125);
        EXPECT_EQ(camera.window_height, 2.0078125);
        EXPECT_EQ(camera.window_center_x, 0.0);
        EXPECT_EQ(camera.window_center_y, 0.0);
        EXPECT_EQ(camera.near_distance, 0.2);
        EXPECT_EQ(camera.far_distance, 100000.0);
        EXPECT_FALSE(camera.orthographic);
        EXPECT_EQ(camera.position.x, 5.0);
        EXPECT_EQ(camera.position.z, 120.0);
        EXPECT_NEAR(camera.direction.x, faces[face][0][0], 1e-12);
        EXPECT_NEAR(camera.direction.y, faces[face][0][1], 1e-12);
        EXPECT_NEAR(camera.direction.z, faces[face][0][2], 1e-12);
        EXPECT_NEAR(camera.up.x, faces[face][1][0], 1e-12);
        EXPECT_NEAR(camera.up.y, faces[face][1][1], 1e-12);
        EXPECT_NEAR(camera.up.z, faces[face][1][2], 1e-12);
    }
    EXPECT_EQ(qzscene::BuildCubeFaceCamera(at, 0, 128).window_width, 2.015625);
}

TEST(qzscene, CubeMapsDrawSixFacesWithTheFaceMaskAndViewIndexZeroThenTheirMips)
{
    cuberenderer renderer;
    // Declared after the renderer, so it is destroyed before it, and ahead of the state, scene and
    // cube map, which are built after it.
    qztest_currentrenderer current(&renderer);
    qzrenderer_state ctx{qzstring_u8("global")};
    qzscene scene(nullptr);
    qzrenderer_framebuffer cubeMap;
    ASSERT_TRUE(cubeMap.CreateCubemap(nullptr, qzstring_u8("model_cubemap_fbo_test"), 256, 256));
    // Starts away from 0, so that the 0 expected afterwards must have been set by the face draws.
    scene.current_view_id = 3;
    // Drops what creating the cube map recorded, so that the calls examined below come from
    // RenderCubeMaps.
    renderer.ClearCalls();
    scene.RenderCubeMaps(&ctx, cubeMap, qzvector3d{1.0, 2.0, 3.0});
    ASSERT_EQ(renderer.passes.size(), 6u);
    for (int32_t face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const cuberenderer::pass& p = renderer.passes[size_t(face)];
        EXPECT_EQ(p.layer, face);
        EXPECT_EQ(p.name, "cubemap");
        EXPECT_TRUE(p.clears);
        EXPECT_EQ(p.target, &cubeMap);
        EXPECT_EQ(p.viewport.width, 256);
        EXPECT_EQ(p.viewport.height, 256);
        EXPECT_EQ(p.viewport.aspect, 1.0f);
    }
    EXPECT_EQ(renderer.CountCalls("gl_RenderPassEnd"), 6);
    EXPECT_EQ(std::count(renderer.markers.begin(), renderer.markers.end(), "qzscene draw begin"), 6);
    // The face mask: no point lights, model visuals or sun flare in a reflection.
    EXPECT_EQ(std::count(renderer.markers.begin(), renderer.markers.end(), "qzscene render pointlights begin"), 0);
    EXPECT_EQ(qzscene_passmask::kCubeMapFace & qzscene_passmask::kPointLights, 0u);
    EXPECT_EQ(scene.current_view_id, 0);
    ASSERT_EQ(renderer.mipmapped.size(), 1u);
    EXPECT_EQ(renderer.mipmapped[0], cubeMap.GetColorTexture());
    // The mips after the last face.
    const std::vector<std::string> calls = renderer.GetCalls();
    const auto lastEnd = std::find(calls.rbegin(), calls.rend(), "gl_RenderPassEnd");
    const auto mips = std::find(calls.rbegin(), calls.rend(), "gl_TextureGenerateMipmaps");
    // Both distances are counted from the end, so the smaller one belongs to the later call. If no
    // mipmaps were generated, the distance would be the whole size and the check would fail.
    EXPECT_LT(mips - calls.rbegin(), lastEnd - calls.rbegin());
}

TEST(qzscene, CubeFaceMaskLeavesTheModelsOwnObjectsOut)
{
    auto shape = MakeGeometry("shape", {qzvector3d{0.0, 0.0, 0.0}});
    drawview v;
    // A model's visual object (kind list 6) and a terrain mesh (kind list 0), side by side in front of face 0.
    qzmatrix4d at;
    // Face 0 looks along +x from the origin, so an offset of 20 on x puts both objects in its
    // view.
    at.m[12] = 20.0;
    qzscene_object_extras model(shape.get(), at, qzscene_object::kPartsOpaque);
    ASSERT_TRUE(v.scene.AddCustomObject(&model));
    v.scene.AddTransparentMesh(shape.get(), at, false, 1);
    qzcamera face = qzscene::BuildCubeFaceCamera(qzvector3d{}, 0, 256);
    // Culls again for each query and adds opaque and blended entries, so the answer does not
    // depend on which of the two lists an object lands in. The lists must be reset by each cull,
    // or the entries of the main view would still be counted under the face mask.
    const auto entries = [&](uint64_t mask, int32_t kind)
    {
        v.scene.CullObjects(face, mask, false, face, qzscene::kViewCullDistance, v.scene.main_drawlists);
        return v.scene.main_drawlists.kinds[kind].opaque.entries.count +
               v.scene.main_drawlists.kinds[kind].blended.entries.count;
    };
    // Shows that the model passes culling from this camera, so the zero on the next check is due
    // to the mask. The terrain count then shows that the face mask still lets something through.
    EXPECT_GT(entries(qzscene_passmask::kMainView, 6), 0u);
    EXPECT_EQ(entries(qzscene_passmask::kCubeMapFace, 6), 0u);
    EXPECT_GT(entries(qzscene_passmask::kCubeMapFace, 0), 0u);
    // The model is a local declared after the fixture and is destroyed before it. Left in the
    // scene, it would be a dangling pointer when the fixture's destructor empties the lists.
    v.scene.RemoveObject(model.id);
}
