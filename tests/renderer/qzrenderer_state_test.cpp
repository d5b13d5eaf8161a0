/*
 * Checks how the renderer state stores what its setters are given and how it reports a change. A
 * setter that compares its input with the stored value leaves the value, its counter and its
 * changed flag alone while the difference stays within a tolerance. Tests clear the flags first,
 * because a new state starts with them set. Camera, light and clip plane results are held against
 * GLM, with the view matrix taking world values into view space. The last test covers a command
 * buffer record, which starts without a state and is given one afterwards.
 */
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_glmtesting.h"
#include "renderer/qzrenderer_state.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using qzrenderer_glmtesting::FromGlm;

namespace
{
// With all sixteen elements equal, checking any one element is enough to tell which matrix was
// stored.
qzmatrix4d Filled(double value)
{
    qzmatrix4d out;
    for (double& element : out.m)
    {
        element = value;
    }
    return out;
}

qzvector3d Transform(const qzmatrix4d& matrix, const qzvector3d& p)
{
    // The elements are read column by column, so the translation sits in 12 to 14. The point's w
    // counts as 1 and the bottom row is ignored, so this suits view matrices but not a projection.
    const double* m = matrix.m;
    return qzvector3d{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                      m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// A camera whose view matrix GLM builds, so the state's use of it is checked against an outside reference.
qzcamera LookingCamera(const glm::dvec3& eye, const glm::dvec3& target, const glm::dvec3& upHint)
{
    qzcamera camera;
    const glm::dvec3 direction = glm::normalize(target - eye);
    // For a direction of +x and a hint of +z this gives +y, the left-hand side. The hint must not
    // be parallel to the direction, or the cross product is zero and cannot be normalised.
    const glm::dvec3 left = glm::normalize(glm::cross(upHint, direction));
    // Both inputs have unit length and are perpendicular, so the result needs no normalising.
    const glm::dvec3 up = glm::cross(direction, left);
    camera.direction = qzvector3d{direction.x, direction.y, direction.z};
    camera.left = qzvector3d{left.x, left.y, left.z};
    camera.up = qzvector3d{up.x, up.y, up.z};
    camera.position = qzvector3d{eye.x, eye.y, eye.z};
    camera.view = FromGlm(glm::lookAt(eye, target, upHint));
    return camera;
}
} // namespace

TEST(qzrenderer_state, StartsWithEverythingChangedAndTheDocumentedValues)
{
    const qzrenderer_state state("global");
    EXPECT_EQ(std::string(state.name.GetData(), state.name.GetLength()), "global");
    EXPECT_TRUE(state.matrices_changed);
    EXPECT_TRUE(state.common_changed);
    // The reference is a default-constructed matrix, and the comparison is exact, element by
    // element.
    const qzmatrix4d identity;
    for (const qzmatrix4d* matrix : {&state.modelview, &state.model, &state.projection, &state.projection_matrix})
    {
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ(matrix->m[i], identity.m[i]);
        }
    }
    EXPECT_EQ(state.object_fadeout[0], 20000.0);
    EXPECT_EQ(state.object_fadeout[1], 20000.0);
    EXPECT_EQ(state.glass_transparency[0], 0.1);
    EXPECT_EQ(state.glass_transparency[1], 0.75);
    // This is exactly 1/2048, a power of two, so comparing without a tolerance works.
    EXPECT_EQ(state.shadowmap_size_inv, 0.00048828125);
    EXPECT_EQ(state.shadowmap_zoffset_count, 0);
    EXPECT_EQ(state.shadowmap_transform_count, 0);
    EXPECT_FALSE(state.clipplane_active);
    // One sum stands for all eight counters. Counters that start at zero or above cannot cancel
    // each other out.
    EXPECT_EQ(state.matrix_counter + state.projection_counter + state.camera_counter + state.light_counter +
                  state.atmosphere_counter + state.shadowmap_counter + state.clipplane_counter + state.time_counter,
              0);
    EXPECT_EQ(state.GetCommandBufferHandle(), nullptr);
}

TEST(qzrenderer_state, ModelviewChangesBeyondTheToleranceOnly)
{
    qzrenderer_state state("global");
    const qzmatrix4d stored = Filled(0.5);
    // The setter answers true when the stored matrix was already close enough, and false when it
    // had to store the new one.
    EXPECT_FALSE(state.SetModelviewMatrix(stored));
    const int32_t counter = state.matrix_counter;
    state.matrices_changed = false;

    qzmatrix4d near = stored;
    for (double& element : near.m)
    {
        // All sixteen elements move by 5e-8 and still count as equal, while below a single element
        // moving by 2e-7 does not. The tolerance lies between the two and applies to each element.
        element += 5e-8;
    }
    EXPECT_TRUE(state.SetModelviewMatrix(near));
    EXPECT_EQ(state.matrix_counter, counter);
    EXPECT_FALSE(state.matrices_changed);
    // The stored matrix stays at 0.5 rather than following the near one. Later input is therefore
    // compared with the last stored matrix, so small steps in one direction add up until they
    // count as a change.
    EXPECT_EQ(state.modelview.m[0], 0.5);

    qzmatrix4d far = stored;
    far.m[7] += 2e-7;
    EXPECT_FALSE(state.SetModelviewMatrix(far));
    EXPECT_EQ(state.matrix_counter, counter + 1);
    EXPECT_TRUE(state.matrices_changed);
    EXPECT_EQ(state.modelview.m[7], far.m[7]);
}

TEST(qzrenderer_state, AnEqualModelviewKeepsTheOldModelMatrix)
{
    qzrenderer_state state("global");
    const qzmatrix4d model = Filled(3.0);
    // The second argument is the modelview, and it equals the one a new state holds. That alone
    // decides the outcome: the model matrix is dropped although it differs, and element 1 stays 0.
    EXPECT_TRUE(state.SetModelviewAndModelMatrix(model, qzmatrix4d()));
    EXPECT_EQ(state.model.m[1], 0.0);
    // A changed modelview stores both matrices.
    EXPECT_FALSE(state.SetModelviewAndModelMatrix(model, Filled(2.0)));
    EXPECT_EQ(state.model.m[1], 3.0);
    EXPECT_EQ(state.modelview.m[1], 2.0);
}

TEST(qzrenderer_state, NanElementsAlwaysCountAsChanged)
{
    qzrenderer_state state("global");
    qzmatrix4d withNan;
    // A comparison with NaN is false, so a test of the form "difference within tolerance" fails
    // and the matrix is stored again on each call. That is why the counter reaches 2.
    withNan.m[5] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(state.SetModelviewMatrix(withNan));
    EXPECT_FALSE(state.SetModelviewMatrix(withNan)) << "NaN never equals the stored NaN";
    EXPECT_EQ(state.matrix_counter, 2);
    EXPECT_TRUE(std::isnan(state.modelview.m[5]));

    state.SetSkyVectors(qzvector3d(), qzvector3d(), std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(state.atmosphere_counter, 1);
}

TEST(qzrenderer_state, ToneMappingAndSkyIgnoreChangesWithinTheirTolerances)
{
    qzrenderer_state state("global");
    state.common_changed = false;
    // Each value sits just inside its own limit: 9e-6 for tone mapping, in both directions, 9e-5
    // for a sky vector and 5e-7 for the fog strength.
    state.SetToneMapping(qzvector4d{9e-6, 0.0, 0.0, 0.0}, qzvector4d{0.0, 0.0, 0.0, -9e-6});
    state.SetSkyVectors(qzvector3d{9e-5, 0.0, 0.0}, qzvector3d(), 5e-7);
    EXPECT_FALSE(state.common_changed);
    EXPECT_EQ(state.atmosphere_counter, 0);
    EXPECT_EQ(state.tonemapping.x, 0.0);
    EXPECT_EQ(state.atmosphere_fog_strength, 0.0);

    // 2e-5 is past the tone mapping limit, which therefore lies between 9e-6 and 2e-5.
    state.SetToneMapping(qzvector4d{2e-5, 0.0, 0.0, 0.0}, qzvector4d());
    EXPECT_TRUE(state.common_changed);
    EXPECT_EQ(state.tonemapping.x, 2e-5);
    // Only the fog strength differs here, so one value past its limit is enough to raise the
    // counter.
    state.SetSkyVectors(qzvector3d(), qzvector3d(), 2e-6);
    EXPECT_EQ(state.atmosphere_counter, 1);
    EXPECT_EQ(state.atmosphere_fog_strength, 2e-6);
}

TEST(qzrenderer_state, CameraAndLightUseTheViewRotation)
{
    // The fixed seed makes a failing round repeatable, and SCOPED_TRACE names that round.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        const glm::dvec3 eye(coordinate(random), coordinate(random), coordinate(random));
        const glm::dvec3 target(coordinate(random), coordinate(random), coordinate(random));
        const qzcamera camera = LookingCamera(eye, target, glm::dvec3(0.0, 0.0, 1.0));
        const glm::dmat4 view = glm::lookAt(eye, target, glm::dvec3(0.0, 0.0, 1.0));

        qzrenderer_state state("global");
        state.SetCamera(camera);
        // With w at 0 the translation drops out, and only the rotation of the view acts on the
        // direction.
        const glm::dvec4 viewUp = view * glm::dvec4(0.0, 0.0, 1.0, 0.0);
        EXPECT_NEAR(state.view_up.x, viewUp.x, 1e-12);
        EXPECT_NEAR(state.view_up.y, viewUp.y, 1e-12);
        EXPECT_NEAR(state.view_up.z, viewUp.z, 1e-12);
        EXPECT_EQ(state.camera_global_altitude, eye.z);
        EXPECT_EQ(state.camera_global_up.z, 1.0);
        EXPECT_EQ(state.camera_direction.x, camera.direction.x);
        EXPECT_EQ(state.camera_counter, 1);

        // The fixed z of -50 keeps the vector away from zero length before it is normalised,
        // whatever x and y are drawn.
        const glm::dvec3 light = glm::normalize(glm::dvec3(coordinate(random), coordinate(random), -50.0));
        state.SetLight0(qzvector3d{light.x, light.y, light.z}, qzvector4d{0.1, 0.1, 0.1, 1.0}, qzvector4d(),
                        qzvector4d(), camera.view);
        const glm::dvec4 viewLight = view * glm::dvec4(light, 0.0);
        EXPECT_NEAR(state.light0_view_direction.x, viewLight.x, 1e-12);
        EXPECT_NEAR(state.light0_view_direction.y, viewLight.y, 1e-12);
        EXPECT_NEAR(state.light0_view_direction.z, viewLight.z, 1e-12);
        EXPECT_EQ(state.light0_ambient.x, 0.1);
        EXPECT_EQ(state.light_counter, 1);
    }
}

TEST(qzrenderer_state, ClipPlaneHoldsWorldPointsOfThePlaneInViewSpaceForOnePass)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        const qzcamera camera =
            LookingCamera(glm::dvec3(coordinate(random), coordinate(random), coordinate(random)),
                          glm::dvec3(coordinate(random), coordinate(random), 0.0), glm::dvec3(0.0, 0.0, 1.0));
        const glm::dvec3 normal =
            glm::normalize(glm::dvec3(coordinate(random), coordinate(random), coordinate(random)));
        const double distance = coordinate(random);

        qzrenderer_state state("global");
        state.common_changed = false;
        // The plane comes in as a unit normal and a distance in world space, holding the points
        // where dot(normal, p) equals the distance. The state has to keep it in view space, with
        // the camera's translation worked into w.
        state.SetClipPlane(camera, qzvector4d{normal.x, normal.y, normal.z, distance}, 3.0);
        EXPECT_TRUE(state.clipplane_active);
        EXPECT_EQ(state.clipplane_level, 3.0);
        EXPECT_TRUE(state.common_changed);

        // Two points on the plane and one off it by 2 along the normal.
        const glm::dvec3 onPlane = normal * distance;
        // The cross product is perpendicular to the normal, so moving 17 along it leaves
        // dot(normal, p) at the distance and the point on the plane.
        const glm::dvec3 along = glm::normalize(glm::cross(normal, glm::dvec3(0.3, 0.5, 0.7)));
        const glm::dvec3 points[] = {onPlane, onPlane + 17.0 * along, onPlane + 2.0 * normal};
        const double expected[] = {0.0, 0.0, 2.0};
        for (int i = 0; i < 3; ++i)
        {
            // The stored plane applied to the view-space point must give the signed distance from
            // world space: 0 for the first two points and 2 for the third.
            const qzvector3d eye = Transform(camera.view, qzvector3d{points[i].x, points[i].y, points[i].z});
            const qzvector4d& plane = state.clipplane;
            EXPECT_NEAR(plane.x * eye.x + plane.y * eye.y + plane.z * eye.z + plane.w, expected[i], 1e-9);
        }

        // Read after SetClipPlane, so the check below sees only what ending the pass adds.
        const int32_t counter = state.clipplane_counter;
        state.common_changed = false;
        EXPECT_TRUE(state.EndClipPlanePass());
        EXPECT_FALSE(state.clipplane_active);
        EXPECT_EQ(state.clipplane_counter, counter + 1);
        EXPECT_TRUE(state.common_changed);
        // Afterwards the plane keeps every point, whatever still reads it.
        for (const glm::dvec3& p : points)
        {
            const qzvector3d eye = Transform(camera.view, qzvector3d{p.x, p.y, p.z});
            const qzvector4d& plane = state.clipplane;
            // The first two points gave 0 during the pass, so a strictly positive result shows
            // that the stored plane was replaced and not merely marked inactive.
            EXPECT_GT(plane.x * eye.x + plane.y * eye.y + plane.z * eye.z + plane.w, 0.0);
        }
        EXPECT_FALSE(state.EndClipPlanePass()) << "a pass without a clip plane changes nothing";
        EXPECT_EQ(state.clipplane_counter, counter + 1);
    }
}

TEST(qzrenderer_state, TimeKeepsItsFractionTruncatedTowardZero)
{
    // time, fractional part
    const std::pair<double, double> cases[] = {{12.75, 0.75}, {-1.25, -0.25}, {0.0, 0.0}, {3.0, 0.0}};
    qzrenderer_state state("global");
    int32_t counter = 0;
    // -1.25 tells truncation from rounding down: truncating leaves -0.25, where rounding down
    // would leave 0.75. The fractions are exact in binary, so they are compared exactly.
    for (const auto& [time, fraction] : cases)
    {
        SCOPED_TRACE(time);
        state.common_changed = false;
        state.SetTime(time);
        EXPECT_EQ(state.time_absolute, time);
        EXPECT_EQ(state.time_clamped, fraction);
        EXPECT_EQ(state.time_counter, ++counter);
        EXPECT_TRUE(state.common_changed);
    }
}

TEST(qzrenderer_commandbuffer, StartsNamedWithoutStateOrDeferredList)
{
    qzrenderer_commandbuffer record("cb_render");
    EXPECT_EQ(std::string(record.name.GetData(), record.name.GetLength()), "cb_render");
    EXPECT_EQ(record.state, nullptr);
    EXPECT_EQ(record.deferred, nullptr);
    // The record takes ownership of the state, which is built here from the record's own name.
    record.state = std::make_unique<qzrenderer_state>(record.name);
    EXPECT_EQ(std::string(record.state->name.GetData(), record.state->name.GetLength()), "cb_render");
}
