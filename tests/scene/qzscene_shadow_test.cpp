/*
 * Checks the values a shadow writes into the renderer state and the matrix that takes eye-space
 * points to shadow map coordinates. A fixture supplies the framebuffer object, the splits and a
 * current renderer for as long as it lives. The expected numbers follow from the split distances
 * and map width set there.
 */
#include "core/qzmatrix4d.h"
#include "renderer/qzrenderer_state.h"
#include "scene/qzscene_shadow.h"
#include "support/qztest_camera.h"
#include "support/qztest_nullrenderer.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Multiplies in column-major order, with the translation in m[12] to m[14] and w built from m[3],
// m[7], m[11] and m[15]. The result is not divided by w; callers do that.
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
        shadow.framebuffer.fbo = std::make_unique<qzrenderer_fbo>();
        shadow.framebuffer.width = 2048;
        for (int i = 0; i < splitCount; ++i)
        {
            qzscene_shadowsplit split;
            split.index = i;
            split.far_distance = 10.0 * (i + 1);
            // The light stands at z = 100 and looks straight down, so the heights 90, 0 and -150
            // used below lie 10, 100 and 250 m in front of it, inside the 1 to 300 range.
            split.light_camera = qztest_camera::Orthographic(qzvector3d{0.0, 0.0, 100.0}, qzvector3d{0.0, 0.0, -1.0},
                                                             qzvector3d{0.0, 1.0, 0.0}, 50.0, 50.0, 1.0, 300.0);
            shadow.splits.PushBack(split);
        }
        qzrenderer::SetCurrent(&renderer);
    }

    // Clears the global pointer whichever renderer it holds, so two fixtures must not overlap: the
    // end of the first would leave the second without a current renderer.
    ~mapped() { qzrenderer::SetCurrent(nullptr); }

    qztest_nullrenderer renderer;
    qzrenderer_state ctx{qzstring_u8("global")};
    qzscene_shadow shadow;
};
} // namespace

TEST(qzscene_shadow, FadeRangeOfSingleMapAndCascades)
{
    const qzcamera camera = qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
    {
        mapped single(1);
        single.shadow.SetUniforms(&single.ctx, camera, true);
        // With one split the maximum distance is twice its far distance, 2 * 10 = 20. The fade
        // distance equals it and the scale is 0.
        EXPECT_EQ(single.ctx.shadowmap_max_distance, 20.0);
        EXPECT_EQ(single.ctx.shadowmap_fade_distance, 20.0);
        EXPECT_EQ(single.ctx.shadowmap_fade_scale, 0.0);
        EXPECT_EQ(single.ctx.shadowmap_transform_count, 1);
        EXPECT_EQ(single.ctx.shadowmap_size_inv, 1.0 / 2048.0);
    }
    mapped cascades(4);
    cascades.shadow.SetUniforms(&cascades.ctx, camera, false);
    EXPECT_EQ(cascades.ctx.shadowmap_max_distance, 40.0);
    // The fade takes the last 15 % of the range: 0.85 * 40 = 34, with a scale of 1 / (40 - 34) = 1
    // / 6, written below as 6.67 / 40.
    EXPECT_DOUBLE_EQ(cascades.ctx.shadowmap_fade_distance, 34.0);
    EXPECT_DOUBLE_EQ(cascades.ctx.shadowmap_fade_scale, 6.666666666666666 / 40.0);
    EXPECT_EQ(cascades.ctx.shadowmap_transform_count, 4);
    ASSERT_EQ(cascades.ctx.shadowmap_zoffset_count, 4);
    EXPECT_EQ(cascades.ctx.shadowmap_zoffset[3], -0.000001); // pushed away from the light in the default range
}

TEST(qzscene_shadow, NothingIsWrittenWithoutAMap)
{
    mapped none(4);
    none.shadow.framebuffer.fbo.reset();
    // The counter is the probe: without a framebuffer object SetUniforms must leave it as it was.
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
        const qzmatrix4d transform = qzscene_shadow::ComputeTransform(one.shadow.splits[0], camera.view, zeroToOne);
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
        // The light camera is orthographic, so w is the same at both points and the undivided z
        // values can be compared.
        const double nearDepth = Apply(transform, Apply(camera.view, qzvector3d{0.0, 0.0, 90.0}, w), w).z;
        const double farDepth = Apply(transform, Apply(camera.view, qzvector3d{0.0, 0.0, -150.0}, w), w).z;
        EXPECT_EQ(nearDepth < farDepth, !zeroToOne);
    }
}
