/*
 * Checks the projections and shadow-map data that a renderer writes into its state, for both depth
 * directions. The direction is set on the renderer first, because it decides which matrix is
 * stored. GLM is the reference: standard depth, from -1 to 1, is compared element by element,
 * while reversed depth, from 1 to 0, is compared at a random point with 1 minus GLM's zero-to-one
 * depth. The state's counters and flags then show whether a call counted as a change.
 */
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_glmtesting.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_nullrenderer.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <random>

using qzrenderer_glmtesting::FromGlm;

namespace
{
// Clip-space depth over w of an eye-space point.
double Depth(const qzmatrix4d& projection, const glm::dvec3& eye)
{
    // Columns are stored one after another, so row 2, which gives z, is at 2, 6, 10 and 14, and
    // row 3, which gives w, is at 3, 7, 11 and 15.
    const double* m = projection.m;
    const double z = m[2] * eye.x + m[6] * eye.y + m[10] * eye.z + m[14];
    const double w = m[3] * eye.x + m[7] * eye.y + m[11] * eye.z + m[15];
    return z / w;
}

double Depth(const glm::dmat4& projection, const glm::dvec3& eye)
{
    const glm::dvec4 clip = projection * glm::dvec4(eye, 1.0);
    return clip.z / clip.w;
}

struct box
{
    double l, r, b, t, n, f;
};

// r exceeds l and t exceeds b by at least 0.1, n lies between 0.01 and 5, and f is at least 1
// beyond n, so no projection divides by zero. The offsets also give windows that miss the view
// axis altogether.
box RandomBox(std::mt19937& random)
{
    std::uniform_real_distribution<double> side(0.1, 50.0);
    std::uniform_real_distribution<double> offset(-20.0, 20.0);
    const double l = offset(random);
    const double b = offset(random);
    const double n = side(random) * 0.1;
    return box{l, l + side(random), b, b + side(random), n, n + side(random) * 10.0};
}

// An eye-space point inside the box's depth range, looking down −z.
glm::dvec3 RandomEyePoint(std::mt19937& random, const box& box)
{
    // x and y come from the near window at any distance, so with perspective the point may lie
    // outside the frustum: l = 5, r = 6 and n = 1 span 10 to 12 at distance 2. The comparison
    // still holds, because depth over w depends on the distance alone.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double distance = box.n + unit(random) * (box.f - box.n);
    return glm::dvec3(box.l + unit(random) * (box.r - box.l), box.b + unit(random) * (box.t - box.b), -distance);
}
} // namespace

TEST(qzrenderer, OrthographicProjectionMapsNearAndFarByDepthDirection)
{
    // reversed, depth of eye z 0, depth of eye z −100
    const std::tuple<bool, double, double> cases[] = {{true, 1.0, 0.0}, {false, -1.0, 1.0}};
    // For the range 0 to 100, reversed depth is 1 + z / 100 and standard depth is -1 - z / 50, so
    // z = -100 gives 0 and 1.
    for (const auto& [reversed, nearDepth, farDepth] : cases)
    {
        SCOPED_TRACE(reversed);
        qztest_nullrenderer renderer;
        renderer.SetDepthReversed(reversed);
        qzrenderer_state state("global");
        qzmatrix4d out;
        EXPECT_EQ(&renderer.SetOrthographicProjection(out, &state, -1.0, 1.0, -1.0, 1.0, 0.0, 100.0), &out);
        EXPECT_DOUBLE_EQ(Depth(out, glm::dvec3(0.0, 0.0, 0.0)), nearDepth);
        EXPECT_DOUBLE_EQ(Depth(out, glm::dvec3(0.0, 0.0, -100.0)), farDepth);
        // The state keeps the projection in two members, and both must receive the matrix as
        // adjusted for the depth direction.
        EXPECT_EQ(state.projection.m[10], out.m[10]);
        EXPECT_EQ(state.projection_matrix.m[14], out.m[14]);
    }
}

TEST(qzrenderer, OrthographicProjectionMatchesGlm)
{
    std::mt19937 random(3);
    qztest_nullrenderer renderer;
    qzrenderer_state state("global");
    for (int round = 0; round < 1000; ++round)
    {
        SCOPED_TRACE(round);
        const box box = RandomBox(random);
        qzmatrix4d out;
        renderer.SetDepthReversed(false);
        renderer.SetOrthographicProjection(out, &state, box.l, box.r, box.b, box.t, box.n, box.f);
        const qzmatrix4d expected = FromGlm(glm::orthoRH_NO(box.l, box.r, box.b, box.t, box.n, box.f));
        for (int i = 0; i < 16; ++i)
        {
            // The margin is relative for large elements and absolute near zero, where a purely
            // relative one would demand exact equality.
            EXPECT_NEAR(out.m[i], expected.m[i], 1e-12 * (1.0 + std::fabs(expected.m[i])));
        }

        renderer.SetDepthReversed(true);
        // The same box under the other direction: the result must change although the arguments do
        // not.
        renderer.SetOrthographicProjection(out, &state, box.l, box.r, box.b, box.t, box.n, box.f);
        const glm::dmat4 zeroToOne = glm::orthoRH_ZO(box.l, box.r, box.b, box.t, box.n, box.f);
        const glm::dvec3 eye = RandomEyePoint(random, box);
        EXPECT_NEAR(Depth(out, eye), 1.0 - Depth(zeroToOne, eye), 1e-9);
    }
}

TEST(qzrenderer, ReversedDepthRemapsAPerspectiveProjection)
{
    std::mt19937 random(5);
    qztest_nullrenderer renderer;
    renderer.SetDepthReversed(true);
    qzrenderer_state state("global");
    for (int round = 0; round < 1000; ++round)
    {
        SCOPED_TRACE(round);
        const box box = RandomBox(random);
        // False means that the projection was not the stored one and has been taken over. The
        // input gives depth d from -1 to 1, which reversal turns into (1 - d) / 2: near goes from
        // -1 to 1 and far from 1 to 0.
        EXPECT_FALSE(
            renderer.SetProjectionMatrix(&state, FromGlm(glm::frustumRH_NO(box.l, box.r, box.b, box.t, box.n, box.f))));
        const glm::dmat4 zeroToOne = glm::frustumRH_ZO(box.l, box.r, box.b, box.t, box.n, box.f);
        const glm::dvec3 eye = RandomEyePoint(random, box);
        EXPECT_NEAR(Depth(state.projection, eye), 1.0 - Depth(zeroToOne, eye), 1e-9);
        EXPECT_EQ(state.projection_matrix.m[10], state.projection.m[10]);
    }
}

TEST(qzrenderer, TheSameProjectionTwiceChangesNothing)
{
    for (const bool reversed : {false, true})
    {
        SCOPED_TRACE(reversed);
        qztest_nullrenderer renderer;
        renderer.SetDepthReversed(reversed);
        qzrenderer_state state("global");
        // In the reversed run the state holds the remapped matrix, not this one, so recognising
        // the repeat has to allow for the remapping.
        const qzmatrix4d projection = FromGlm(glm::frustumRH_NO(-1.0, 1.0, -0.75, 0.75, 0.1, 1000.0));
        EXPECT_FALSE(renderer.SetProjectionMatrix(&state, projection));
        EXPECT_EQ(state.matrix_counter, 1);
        EXPECT_EQ(state.projection_counter, 1);
        // Cleared by hand so that the repeated call would be caught setting them again.
        state.matrices_changed = false;
        state.common_changed = false;
        EXPECT_TRUE(renderer.SetProjectionMatrix(&state, projection));
        EXPECT_EQ(state.matrix_counter, 1);
        EXPECT_EQ(state.projection_counter, 1);
        EXPECT_FALSE(state.matrices_changed);
        EXPECT_FALSE(state.common_changed);

        qzmatrix4d out;
        // Element 15 is 1 for an orthographic matrix and 0 for the perspective one it replaces.
        // Bottom 480 and top 0 put y = 0 at the upper edge.
        EXPECT_EQ(renderer.SetOrthographicProjection(out, &state, 0.0, 640.0, 480.0, 0.0, -1.0, 1.0).m[15], 1.0);
        EXPECT_EQ(state.projection_counter, 2);
        // The orthographic path must recognise a repeat as well, so both counters stay at 2.
        renderer.SetOrthographicProjection(out, &state, 0.0, 640.0, 480.0, 0.0, -1.0, 1.0);
        EXPECT_EQ(state.projection_counter, 2);
        EXPECT_EQ(state.matrix_counter, 2);
    }
}

TEST(qzrenderer, ShadowMapsKeepEightCascadesWithOffsetsSignedByDepthDirection)
{
    qzmatrix4d cascades[10];
    double offsets[10];
    for (int i = 0; i < 10; ++i)
    {
        // The index in the x translation marks each matrix, so the checks below can tell that
        // order is kept.
        cascades[i].m[12] = double(i);
        offsets[i] = 0.002;
    }
    // reversed depth, stored offset
    const std::pair<bool, double> cases[] = {{true, 0.002}, {false, -0.002}};
    // The offset passed in is 0.002 both times; standard depth stores it negated, as its depth
    // grows away from the eye instead of towards it.
    for (const auto& [reversed, stored] : cases)
    {
        SCOPED_TRACE(reversed);
        qztest_nullrenderer renderer;
        renderer.SetDepthReversed(reversed);
        qzrenderer_state state("global");
        // Ten cascades are passed and eight stored; the last two are dropped.
        renderer.SetShadowMaps(&state, cascades, 10, 300.0, 250.0, 0.5, offsets, 4096);
        ASSERT_EQ(state.shadowmap_transform_count, 8);
        ASSERT_EQ(state.shadowmap_zoffset_count, 8);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(state.shadowmap_transform[i].m[12], double(i));
            EXPECT_EQ(state.shadowmap_zoffset[i], stored);
        }
        EXPECT_EQ(state.shadowmap_max_distance, 300.0);
        EXPECT_EQ(state.shadowmap_fade_distance, 250.0);
        EXPECT_EQ(state.shadowmap_fade_scale, 0.5);
        EXPECT_EQ(state.shadowmap_size_inv, 1.0 / 4096.0);
        EXPECT_EQ(state.shadowmap_counter, 1);

        // The call still counts as an update: the counter goes to 2 even though both lists become
        // empty.
        renderer.SetShadowMaps(&state, cascades, -3, 300.0, 250.0, 0.5, offsets, 4096);
        EXPECT_EQ(state.shadowmap_transform_count, 0) << "a negative count stores none";
        EXPECT_EQ(state.shadowmap_zoffset_count, 0);
        EXPECT_EQ(state.shadowmap_counter, 2);
    }
}
