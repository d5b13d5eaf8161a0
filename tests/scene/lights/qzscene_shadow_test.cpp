/*
 * Checks the shadow stage from its maps to the values shaders read. Init makes the splits and one
 * depth map, either layered or a single texture shared by the splits; SetupCascades and
 * FitSingleMap place a light camera per split and tell whether anything moved; FillLookup turns
 * the split ranges into a table by metre; SetUniforms passes ranges and transforms to the render
 * state. Null renderers record the framebuffers asked for. Matrices are tested by sending points
 * through them, so the expected numbers follow from geometry.
 */
#include "core/numerics/qzmatrix4d.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/lights/qzscene_shadow.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_camera.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Multiplies a point by a column-major matrix, with the translation in elements 12 to 14. The
// result is not divided by w; w comes back through the last argument, and callers divide where
// they need map or clip coordinates.
qzvector3d Apply(const qzmatrix4d& m, const qzvector3d& p, double& w)
{
    w = m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15];
    return qzvector3d{m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
                      m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
                      m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

// A shadow with a (stand-in) map and splits whose far distances are 10, 20, ... m.
struct mapped
{
    explicit mapped(int splitCount)
    {
        // The address is not a real texture, so nothing may read through it. It just gives the
        // framebuffer a depth texture pointer that is not null.
        qzscene_testing::GiveDepthTarget(shadow.framebuffer, reinterpret_cast<qztexture*>(0x1000));
        shadow.framebuffer.width = 2048;
        for (int i = 0; i < splitCount; ++i)
        {
            qzscene_shadowsplit split;
            split.index = i;
            split.far_distance = 10.0 * (i + 1);
            // The light stands at z = 100 and looks straight down with a depth range of 1 to 300,
            // so it covers z from 99 to -200 around the z axis.
            split.light_camera = qztest_camera::Orthographic(qzvector3d{0.0, 0.0, 100.0}, qzvector3d{0.0, 0.0, -1.0},
                                                             qzvector3d{0.0, 1.0, 0.0}, 50.0, 50.0, 1.0, 300.0);
            shadow.splits.PushBack(split);
        }
        qzrenderer::SetCurrent(&renderer);
    }

    // The current renderer is a member of this object, so the global pointer has to be cleared
    // before the members go away.
    ~mapped() { qzrenderer::SetCurrent(nullptr); }

    qztest_nullrenderer renderer;
    qzrenderer_state ctx{qzstring_u8("global")};
    qzscene_shadow shadow;
};

// The null renderer with a choice of layered rendering, recording the framebuffers it makes (or refuses).
class shadowrenderer : public qztest_nullrenderer
{
public:
    bool gl_HasLayeredRendering() const override { return layered; }

    bool gl_FramebufferCreate(void*, qzrenderer_framebuffer& framebuffer, int32_t, bool, bool) override
    {
        // The request is written down before a refusal, as name, width x height x layers and
        // texture target, so failed attempts are listed too.
        made.push_back(std::string(framebuffer.name.GetData(), framebuffer.name.GetLength()) + " " +
                       std::to_string(framebuffer.width) + "x" + std::to_string(framebuffer.height) + "x" +
                       std::to_string(framebuffer.layer_count) + " t" + std::to_string(framebuffer.texture_target));
        if (refuse)
        {
            return false;
        }
        framebuffer.fbo = std::make_unique<qzrenderer_fbo>();
        return true;
    }

    bool layered = false;
    bool refuse = false;
    std::vector<std::string> made;
};

struct rig
{
    rig() { qzrenderer::SetCurrent(&renderer); }

    ~rig()
    {
        // The shadow has to release its objects while the renderer is still current, so this comes
        // before the pointer is cleared.
        shadow.Release();
        qzrenderer::SetCurrent(nullptr);
    }

    shadowrenderer renderer;
    qzscene_shadow shadow;
};

// A scene on the shadow renderer, viewed along +x.
struct view
{
    // The body runs after the members are built, so the scene is constructed, with a null context,
    // before this renderer becomes current.
    view() { qzrenderer::SetCurrent(&renderer); }

    ~view() { qzrenderer::SetCurrent(nullptr); }

    shadowrenderer renderer;
    qzscene scene{nullptr};
    qzcamera camera = qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
};

// A sun low in the south-west and a view along +x from 2 m up.
qzlist<qzscene_light> Sun(const qzvector3d& towards = qzvector3d{0.4, 0.3, 0.8})
{
    qzlist<qzscene_light> lights;
    lights.PushBack(qzscene_light{towards, qzvector4d{1.0, 1.0, 1.0, 1.0}, qzvector4d{}});
    return lights;
}

qzcamera View(bool inside = false)
{
    qzcamera camera = qztest_camera::Perspective(qzvector3d{5.0, -3.0, 2.0}, qzvector3d{1.0, 0.2, -0.05});
    camera.inside = inside;
    return camera;
}

// A light direction parallel to the up axis, or a box without extent, would put NaN or infinity
// into a matrix. This catches both.
bool Finite(const qzmatrix4d& m)
{
    for (const double v : m.m)
    {
        if (!std::isfinite(v))
        {
            return false;
        }
    }
    return true;
}

// A sphere that belongs to the own model or not.
class sphereobject : public qzscene_object
{
public:
    sphereobject(const qzvector3d& sphereCentre, double sphereRadius, bool own)
        : qzscene_object(nullptr, qzmatrix4d(), qzstring_u8("sphere"), 0, false, kPartsByPatch)
        , centre(sphereCentre)
        , radius(sphereRadius)
        , own_model(own)
    {
    }

    bool IsOwnModel() const override { return own_model; }

    // Corners and box leave their outputs untouched. The sphere below is the only extent this
    // object reports, so a fit has to use it.
    void GetCorners(qzscene_corners&) override {}

    void GetWorldBox(qzvector3d&, qzvector3d&) override {}

    void GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius) override
    {
        sphereCentre = centre;
        sphereRadius = radius;
    }

    bool Cull(qzcamera&, const qzcamera&, bool, bool, double, qzscene_drawlists*, int32_t) override { return false; }

    qzvector3d centre;
    double radius;
    bool own_model;
};
} // namespace

TEST(qzscene_shadow, FadeRangeOfSingleMapAndCascades)
{
    const qzcamera camera = qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
    {
        mapped single(1);
        single.shadow.SetUniforms(&single.ctx, camera, true);
        // A single split ending at 10 reports 20 for both distances and a scale of 0, so there is
        // no range left to fade over.
        EXPECT_EQ(single.ctx.shadowmap_max_distance, 20.0);
        EXPECT_EQ(single.ctx.shadowmap_fade_distance, 20.0);
        EXPECT_EQ(single.ctx.shadowmap_fade_scale, 0.0);
        EXPECT_EQ(single.ctx.shadowmap_transform_count, 1);
        EXPECT_EQ(single.ctx.shadowmap_size_inv, 1.0 / 2048.0);
    }
    mapped cascades(4);
    cascades.shadow.SetUniforms(&cascades.ctx, camera, false);
    EXPECT_EQ(cascades.ctx.shadowmap_max_distance, 40.0);
    // Fading starts at 85 percent of the last split's end, 0.85 * 40 = 34, and the scale is one
    // over the remaining 6 m, about 0.1667.
    EXPECT_DOUBLE_EQ(cascades.ctx.shadowmap_fade_distance, 34.0);
    EXPECT_DOUBLE_EQ(cascades.ctx.shadowmap_fade_scale, 6.666666666666666 / 40.0);
    EXPECT_EQ(cascades.ctx.shadowmap_transform_count, 4);
    ASSERT_EQ(cascades.ctx.shadowmap_zoffset_count, 4);
    EXPECT_EQ(cascades.ctx.shadowmap_zoffset[3], -0.000001); // pushed away from the light in the default range
}

TEST(qzscene_shadow, NothingIsWrittenWithoutAMap)
{
    mapped none(4);
    // The splits stay in place and only the map goes, so the unchanged counter shows that the
    // missing map alone stops SetUniforms.
    none.shadow.framebuffer.fbo.reset();
    const int32_t counter = none.ctx.shadowmap_counter;
    none.shadow.SetUniforms(&none.ctx, qzcamera(), false);
    EXPECT_EQ(none.ctx.shadowmap_counter, counter);
}

// A point on the light camera's axis lands in the middle of the split's map, with a depth between 0 and 1, in
// both depth ranges; the camera's own view is undone first.
TEST(qzscene_shadow, AxisPointMapsToTheMapCentreInBothDepthRanges)
{
    mapped one(1);
    const qzcamera camera =
        qztest_camera::Perspective(qzvector3d{12.0, -30.0, 4.0}, qzvector3d{0.3, 0.9, -0.1}, qzvector3d{0.0, 0.0, 1.0});
    for (const bool zeroToOne : {false, true})
    {
        SCOPED_TRACE(zeroToOne);
        // The transform starts from eye coordinates, as a shader has them. It has to undo the
        // camera's view, apply the light's view and projection, and move the result into the 0 to
        // 1 range of the map.
        const qzmatrix4d transform = qzscene_shadow::ComputeTransform(one.shadow.splits[0], camera.view, zeroToOne);
        // With the light at z = 100 these points lie 10, 100 and 250 m along its axis, all inside
        // its depth range of 1 to 300.
        for (const double z : {90.0, 0.0, -150.0})
        {
            double w = 0.0;
            const qzvector3d eye = Apply(camera.view, qzvector3d{0.0, 0.0, z}, w);
            const qzvector3d map = Apply(transform, eye, w);
            EXPECT_NEAR(map.x / w, 0.5, 1e-9);
            EXPECT_NEAR(map.y / w, 0.5, 1e-9);
            EXPECT_GE(map.z / w, 0.0);
            EXPECT_LE(map.z / w, 1.0);
        }
        // Nearer the light means a smaller depth in the default range and a larger one when reversed.
        double w = 0.0;
        const double nearDepth = Apply(transform, Apply(camera.view, qzvector3d{0.0, 0.0, 90.0}, w), w).z;
        const double farDepth = Apply(transform, Apply(camera.view, qzvector3d{0.0, 0.0, -150.0}, w), w).z;
        // In the reversed range the nearer point has the larger depth, so the comparison has to
        // come out the other way round.
        EXPECT_EQ(nearDepth < farDepth, !zeroToOne);
    }
}

TEST(qzscene_shadow, NoSplitsAndNoMapForCountZero)
{
    rig r;
    // A working setup with four splits comes first, so Init with 0 really has something to remove.
    r.shadow.Init(4, 256);
    qztest_logcapture log;
    r.shadow.Init(0, 2048);
    EXPECT_NE(log.GetText().find("no shadow rendering\n"), std::string::npos);
    EXPECT_EQ(r.shadow.splits.count, 0u);
    EXPECT_EQ(r.shadow.framebuffer.GetObject(), nullptr);
    EXPECT_EQ(r.shadow.lookup_texture.Get(), nullptr);
}

TEST(qzscene_shadow, SingleMapSizeBySplitCount)
{
    struct row
    {
        uint32_t splits;
        int32_t size;
        int32_t max_texture;
        uint32_t width;
        uint32_t height;
    };

    // Even counts give a height of width * count / 4: 2 splits make 1024, 6 make 3072 and 8 make
    // 4096 for a width of 2048. Counts 3 and 5 give twice the width. In the last row the requested
    // 4096 is cut to the texture limit of 2048 before the height is worked out.
    const row rows[] = {{1, 2048, 4096, 2048, 2048}, {2, 2048, 4096, 2048, 1024}, {3, 1024, 4096, 1024, 2048},
                        {4, 2048, 4096, 2048, 2048}, {5, 2048, 4096, 2048, 4096}, {6, 2048, 4096, 2048, 3072},
                        {8, 4096, 2048, 2048, 4096}};
    for (const row& c : rows)
    {
        SCOPED_TRACE(c.splits);
        rig r;
        r.renderer.SetMaxTextureSize(c.max_texture);
        qztest_logcapture log;
        r.shadow.Init(c.splits, c.size);
        EXPECT_FALSE(r.shadow.layered);
        EXPECT_EQ(r.shadow.splits.count, c.splits);
        EXPECT_EQ(r.shadow.splits[c.splits - 1].index, int32_t(c.splits - 1));
        // Until a cascade or fit call places the splits, their far distance is the starting value
        // of 1.
        EXPECT_EQ(r.shadow.splits[0].far_distance, 1.0);
        ASSERT_EQ(r.renderer.made.size(), 1u);
        EXPECT_EQ(r.renderer.made[0],
                  "shadowmap_single " + std::to_string(c.width) + "x" + std::to_string(c.height) + "x1 t0");
        const std::string line = "shadowmap = " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                 "  sp=" + std::to_string(c.splits) + "\n";
        EXPECT_NE(log.GetText().find(line), std::string::npos) << log.GetText();
    }
}

TEST(qzscene_shadow, LayeredMapIsKeptWhileItsSizeAndLayersStay)
{
    rig r;
    r.renderer.layered = true;
    r.shadow.Init(4, 256);
    EXPECT_TRUE(r.shadow.layered);
    ASSERT_EQ(r.renderer.made.size(), 1u);
    EXPECT_EQ(r.renderer.made[0], "shadowmap 256x256x4 t3");
    // Keeping the address lets the next check tell a kept framebuffer from one that was remade
    // with equal values.
    const qzrenderer_fbo* first = r.shadow.framebuffer.GetObject();
    r.shadow.Init(4, 256);
    EXPECT_EQ(r.renderer.made.size(), 1u);
    EXPECT_EQ(r.shadow.framebuffer.GetObject(), first);
    // Size stays at 256 and only the layer count changes, which is enough to need a new map.
    r.shadow.Init(6, 256);
    EXPECT_EQ(r.renderer.made.size(), 2u);
    // A new lookup texture reads split 0 everywhere until the cascades fill it.
    ASSERT_NE(r.shadow.lookup_texture.Get(), nullptr);
    EXPECT_EQ(r.shadow.lookup_texture.Get()->width, qzscene_shadow::kLookupWidth);
    EXPECT_EQ(r.shadow.lookup_texture.Get()->height, 1);
    EXPECT_EQ(r.shadow.lookup_texture.Get()->target, qztexture::kTarget2d);
    EXPECT_EQ(r.shadow.lookup_data.count, uint64_t(qzscene_shadow::kLookupWidth));
    EXPECT_TRUE(r.shadow.lookup_dirty);
}

TEST(qzscene_shadow, RefusedLayeredMapIsLoggedAndLeavesNoMap)
{
    rig r;
    r.renderer.layered = true;
    r.renderer.refuse = true;
    qztest_logcapture log;
    r.shadow.Init(4, 256);
    EXPECT_NE(log.GetText().find("(error creating shadowmap framebuffer with size 256x256)\n"), std::string::npos);
    EXPECT_EQ(r.shadow.framebuffer.GetObject(), nullptr);
    EXPECT_FALSE(r.shadow.HasMap());
    // Only the map is missing after a refusal. The splits are still there, so callers have to ask
    // HasMap before they use the stage.
    EXPECT_EQ(r.shadow.splits.count, 4u);
}

TEST(qzscene_shadow, SplitBoundariesGrowGeometrically)
{
    struct row
    {
        uint32_t splits;
        uint32_t size;
        bool interior;
        bool photo;
        std::vector<double> ends;
    };

    // With n splits, end i is first * (last / first)^(i / (n - 1)), truncated. For 10 to 300 with
    // four splits the factor is about 3.107, giving 10, 31, 96, 300. An interior view starts at 1
    // instead of 10. The photo setting brings the last end of the 8-split case down from 6000 to
    // 1000.
    const std::vector<row> rows = {
        {4, 2048, false, false, {10, 31, 96, 300}},
        {4, 2048, true, false, {1, 6, 44, 300}},
        {8, 4096, false, false, {10, 24, 62, 155, 386, 964, 2405, 6000}},
        {8, 4096, false, true, {10, 19, 37, 71, 138, 268, 517, 1000}},
        {6, 2048, false, false, {10, 28, 83, 240, 693, 2000}},
    };
    for (const row& c : rows)
    {
        SCOPED_TRACE(testing::Message() << c.splits << " " << c.interior << c.photo);
        rig r;
        // There is no Init beforehand, so SetupCascades has to bring the split list to the
        // requested count itself. True means that a range moved.
        EXPECT_TRUE(r.shadow.SetupCascades(View(c.interior), c.interior, c.photo, Sun(), c.splits, c.size));
        ASSERT_EQ(r.shadow.splits.count, c.ends.size());
        const double d = c.ends.back();
        EXPECT_EQ(r.shadow.split_distance, d);
        const double e = c.interior ? 1.0 : 10.0;
        double previous = 0.0;
        for (uint32_t i = 0; i < c.splits; ++i)
        {
            // Recomputed from the geometric series, then checked against the table.
            const double b = std::trunc(e * std::pow(d / e, double(i) / double(c.splits - 1)));
            EXPECT_EQ(r.shadow.splits[i].far_distance, b) << i;
            EXPECT_EQ(r.shadow.splits[i].far_distance, c.ends[i]) << i;
            // Each split begins where the one before it ends, and the first begins at 0, so no
            // distance is left without a split.
            EXPECT_EQ(r.shadow.splits[i].near_distance, previous) << i;
            EXPECT_EQ(r.shadow.splits[i].index, int32_t(i));
            previous = b;
        }
        // The same input again moves nothing and must return false, which is how a caller knows
        // that derived data is still good.
        EXPECT_FALSE(r.shadow.SetupCascades(View(c.interior), c.interior, c.photo, Sun(), c.splits, c.size));
    }
}

TEST(qzscene_shadow, LookupHoldsTheSplitOfEachMetre)
{
    rig r;
    r.renderer.layered = true;
    r.shadow.Init(4, 256);
    ASSERT_TRUE(r.shadow.SetupCascades(View(), false, false, Sun(), 4, 2048));
    // Init leaves the flag set, so it is cleared by hand to show that FillLookup sets it.
    r.shadow.lookup_dirty = false;
    r.shadow.FillLookup();
    EXPECT_TRUE(r.shadow.lookup_dirty);
    ASSERT_EQ(r.shadow.lookup_data.count, 16384u);

    // The table has one entry per metre. An end belongs to the next split: metre 9 reads split 0
    // and metre 10 reads split 1. Past the last end of 300 the table goes on with split 3, so far
    // distances still give a valid index.
    const struct
    {
        uint32_t first, last;
        uint8_t split;
    } runs[] = {{0, 9, 0}, {10, 30, 1}, {31, 95, 2}, {96, 16383, 3}};

    for (const auto& run : runs)
    {
        for (uint32_t k = run.first; k <= run.last; ++k)
        {
            ASSERT_EQ(r.shadow.lookup_data[k], run.split) << k;
        }
    }
}

TEST(qzscene_shadow, LookupIsRefilledOnlyWhenARangeMoves)
{
    view v;
    v.renderer.layered = true;
    qzscene& scene = v.scene;
    scene.lights = Sun();
    scene.shadow_split_count = 4;
    scene.shadow_map_size = 2048;
    scene.shadow->Init(4, 256);
    scene.DepthmapSetupSplits(v.camera, qzscene_passmask::kShadowMaps);
    EXPECT_TRUE(scene.shadow->lookup_dirty);
    // The ends are 10, 31, 96 and 300, so metre 50 falls into split 2.
    EXPECT_EQ(scene.shadow->lookup_data[50], 2);
    scene.shadow->lookup_dirty = false;
    scene.DepthmapSetupSplits(v.camera, qzscene_passmask::kShadowMaps);
    EXPECT_FALSE(scene.shadow->lookup_dirty); // nothing moved
    v.camera.inside = true;                   // the first split ends at 1 m now
    scene.DepthmapSetupSplits(v.camera, qzscene_passmask::kShadowMaps);
    EXPECT_TRUE(scene.shadow->lookup_dirty);
    // For an interior view the ends are 1, 6, 44 and 300, so metre 3 now belongs to split 1; with
    // the earlier table it read 0.
    EXPECT_EQ(scene.shadow->lookup_data[3], 1);
    // Without the shadow flag, and with no splits, nothing is placed.
    scene.shadow->splits[0].far_distance = 77.0;
    // The 77 set above is a marker. A real setup would overwrite it with the computed end, so
    // finding it unchanged proves that the call did nothing.
    scene.DepthmapSetupSplits(v.camera, qzscene_passmask::kMainView & ~qzscene_passmask::kShadowMaps);
    EXPECT_EQ(scene.shadow->splits[0].far_distance, 77.0);
    scene.shadow->Init(0, 2048);
    scene.DepthmapSetupSplits(v.camera, qzscene_passmask::kShadowMaps);
    EXPECT_EQ(scene.shadow->splits.count, 0u);
}

// Every corner of each frustum slice lies inside the clip volume of its split's light camera.
TEST(qzscene_shadow, EachSliceLiesInsideItsLightCamera)
{
    // A high slanted light, a low one and one straight overhead. The last is parallel to the z
    // axis and needs the fallback for the side axis.
    for (const qzvector3d& towards : {qzvector3d{0.4, 0.3, 0.8}, qzvector3d{-0.9, 0.1, 0.2}, qzvector3d{0.0, 0.0, 1.0}})
    {
        SCOPED_TRACE(testing::Message() << towards.x << " " << towards.y << " " << towards.z);
        rig r;
        const qzcamera camera = View();
        r.shadow.SetupCascades(camera, false, false, Sun(towards), 4, 2048);
        for (const qzscene_shadowsplit& split : r.shadow.splits)
        {
            ASSERT_TRUE(Finite(split.light_camera.projection));
            ASSERT_TRUE(Finite(split.light_camera.view));
            qzfrustum slice;
            // The slice is rebuilt from the view camera and the split's own distances,
            // independently of the bounds the stage worked out.
            camera.GetFrustumCornersRange(slice, split.near_distance, split.far_distance);
            for (const qzvector3d& corner : slice.corners)
            {
                double w = 0.0;
                const qzvector3d eye = Apply(split.light_camera.view, corner, w);
                const qzvector3d clip = Apply(split.light_camera.projection, eye, w);
                for (const double c : {clip.x / w, clip.y / w, clip.z / w})
                {
                    // Corners often lie exactly on the edge of the fitted volume, so a small
                    // tolerance absorbs rounding. Outside these limits a visible point would have
                    // no place in the map.
                    EXPECT_GE(c, -1.0 - 1e-9);
                    EXPECT_LE(c, 1.0 + 1e-9);
                }
            }
        }
    }
}

TEST(qzscene_shadow, LookAtKeepsASideAxisForALightAlongTheUpAxis)
{
    for (const double z : {-1.0, 1.0})
    {
        // Direction and up axis are parallel here, so their cross product is zero and normalising
        // it would give NaN. The function has to choose another side axis.
        const qzmatrix4d m =
            qzscene_shadow_LookAt(qzvector3d{1.0, 2.0, 3.0}, qzvector3d{0.0, 0.0, z}, qzvector3d{0.0, 0.0, 1.0});
        ASSERT_TRUE(Finite(m));
        double w = 0.0;
        // The point lies 5 m from the eye along the light, so it must come out as (5, 0, 0): depth
        // is the x axis of light space, not z.
        const qzvector3d below = Apply(m, qzvector3d{1.0, 2.0, 3.0 + 5.0 * z}, w);
        EXPECT_NEAR(below.x, 5.0, 1e-12); // depth along the light
        EXPECT_NEAR(below.y, 0.0, 1e-12);
        EXPECT_NEAR(below.z, 0.0, 1e-12);
    }
    // The general case: x along the light, y the side Z × D, z the light's up.
    const qzmatrix4d m = qzscene_shadow_LookAt(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 1.0});
    double w = 0.0;
    // With the light along x and up along z, the side Z × D is y. The three axes match the
    // world's, so the point has to come back unchanged.
    const qzvector3d p = Apply(m, qzvector3d{2.0, 3.0, 4.0}, w);
    EXPECT_NEAR(p.x, 2.0, 1e-12);
    EXPECT_NEAR(p.y, 3.0, 1e-12);
    EXPECT_NEAR(p.z, 4.0, 1e-12);
}

TEST(qzscene_shadow, EmptyLightListKeepsTheSplits)
{
    rig r;
    // The ranges depend on the view and not on the light, so they still move and the call returns
    // true with no light in the list.
    EXPECT_TRUE(r.shadow.SetupCascades(View(), false, false, qzlist<qzscene_light>(), 4, 2048));
    ASSERT_EQ(r.shadow.splits.count, 4u);
    for (const qzscene_shadowsplit& split : r.shadow.splits)
    {
        EXPECT_TRUE(Finite(split.light_camera.projection));
    }
    r.shadow.Init(1, 2048);
    EXPECT_TRUE(r.shadow.FitSingleMap(View(), false, qzlist<qzscene_light>(), qzlist<qzscene_object*>()));
    EXPECT_TRUE(Finite(r.shadow.splits[0].light_camera.projection));
}

TEST(qzscene_shadow, FittedMapCoversTheOwnModelPlusHalfAMetre)
{
    rig r;
    r.shadow.Init(1, 2048);
    sphereobject own(qzvector3d{20.0, -3.0, 4.0}, 1.5, true);
    // This sphere belongs to the own model but has a radius of only 0.1, and it lies 70 m away in
    // x. If the fit counted it, the box would stretch far beyond the 4 m expected below.
    sphereobject tiny(qzvector3d{90.0, 40.0, 4.0}, 0.1, true);
    sphereobject other(qzvector3d{-50.0, 30.0, 0.0}, 10.0, false);
    qzlist<qzscene_object*> objects;
    // The foreign object comes first and is the largest, so starting the box from the first entry
    // without asking for ownership would show.
    objects.PushBack(&other);
    objects.PushBack(&own);
    objects.PushBack(&tiny);
    const qzlist<qzscene_light> sun = Sun(qzvector3d{0.0, 0.0, 1.0}); // straight down: light space is simple
    EXPECT_TRUE(r.shadow.FitSingleMap(View(), false, sun, objects));
    const qzscene_shadowsplit& split = r.shadow.splits[0];
    EXPECT_EQ(split.far_distance, 4000.0);
    // Light space from the eye (5, -3, 2) looking down: x = depth = eye z - z, y and z across.
    EXPECT_NEAR(split.bounds_max.x - split.bounds_min.x, 3.0 + 1.0, 1e-9);
    // Twice the radius of 1.5 plus half a metre on both sides: 3 + 1 = 4.
    EXPECT_NEAR(split.bounds_max.y - split.bounds_min.y, 3.0 + 1.0, 1e-9);
    EXPECT_NEAR(split.bounds_max.z - split.bounds_min.z, 3.0 + 1.0, 1e-9);
    // Depth grows downwards from the eye at z = 2. The centre at z = 4 has depth -2, and taking
    // off 1.5 and 0.5 gives -4.
    EXPECT_NEAR(split.bounds_min.x, (2.0 - 4.0) - 1.5 - 0.5, 1e-9);
    // The box spans depth -4 to 0, so near is -4004 and far is 4000. The extra 4000 on both sides
    // keeps casters far up or down the light's path in the map, although the box itself fits the
    // model tightly.
    EXPECT_NEAR(split.light_camera.near_distance, split.bounds_min.x - 4000.0, 1e-9);
    EXPECT_NEAR(split.light_camera.far_distance, split.bounds_max.x + 4000.0, 1e-9);
    EXPECT_FALSE(r.shadow.FitSingleMap(View(), false, sun, objects));

    // An interior view keeps the slice of [0, 2]; so does a view without its own model yet.
    for (const bool inside : {true, false})
    {
        SCOPED_TRACE(inside);
        const qzcamera camera = View(inside);
        const qzlist<qzscene_object*> none;
        // Inside, the own objects are passed on purpose to show that they are ignored. Outside,
        // the list is empty, so there is nothing to fit.
        r.shadow.FitSingleMap(camera, inside, sun, inside ? objects : none);
        const qzscene_shadowsplit& s = r.shadow.splits[0];
        EXPECT_EQ(s.far_distance, inside ? 2.0 : 4000.0);
        qzvector3d lo;
        qzvector3d hi;
        // The expected bounds come from the same slice function, fed with the split's light view
        // and its far distance, so the test checks which range was chosen and not the bounds
        // arithmetic.
        qzscene_shadow_SliceBounds(s.light_view, camera, 0.0, s.far_distance, lo, hi);
        EXPECT_EQ(s.bounds_min.y, lo.y);
        EXPECT_EQ(s.bounds_max.z, hi.z);
        // A window of zero size would make the orthographic projection divide by zero.
        EXPECT_GT(s.light_camera.window_width, 0.0);
        EXPECT_GT(s.light_camera.window_height, 0.0);
    }
}
