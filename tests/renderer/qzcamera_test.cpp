/*
 * Checks the camera's axes, view and projection matrices, window sizes and change flag against
 * hand-worked values and against GLM. Poses and windows go in through the camera's setters, and
 * the fields are read back straight afterwards, so these tests need no renderer. The helpers hold
 * the shared rules: column-major matrices, a right-handed frame with direction × left = up, and a
 * default frame of +x, +y, +z. Exact comparisons are used where the inputs give round results,
 * tolerances where normalisation or trigonometry-like rounding enters.
 */
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_glmtesting.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

using qzrenderer_glmtesting::FromGlm;
using qzrenderer_glmtesting::ToGlm;

namespace
{
// The tolerance is absolute near zero and relative for large elements: with 1e-12, an expected 100
// may be off by 1.01e-10. This matters for view translations, which grow with the camera's
// distance from the origin.
void ExpectMatrixNear(const qzmatrix4d& actual, const glm::dmat4& expected, double tolerance)
{
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            const double e = expected[column][row];
            // Both sides are column-major, so column 3, row 2 is element 14.
            EXPECT_NEAR(actual.m[column * 4 + row], e, tolerance * (1.0 + std::fabs(e))) << column << "," << row;
        }
    }
}

void ExpectOrthonormal(const qzcamera& camera)
{
    const glm::dvec3 d = ToGlm(camera.direction);
    const glm::dvec3 l = ToGlm(camera.left);
    const glm::dvec3 u = ToGlm(camera.up);
    EXPECT_NEAR(glm::length(d), 1.0, 1e-12);
    EXPECT_NEAR(glm::length(l), 1.0, 1e-12);
    EXPECT_NEAR(glm::length(u), 1.0, 1e-12);
    EXPECT_NEAR(glm::dot(d, l), 0.0, 1e-12);
    EXPECT_NEAR(glm::dot(d, u), 0.0, 1e-12);
    EXPECT_NEAR(glm::dot(l, u), 0.0, 1e-12);
    // Lengths and dot products would also pass for a mirrored frame; the cross product pins the
    // handedness.
    EXPECT_NEAR(glm::length(glm::cross(d, l) - u), 0.0, 1e-12) << "direction × left = up";
}

void ExpectDefaultFrame(const qzcamera& camera)
{
    EXPECT_EQ(camera.direction.x, 1.0);
    EXPECT_EQ(camera.left.y, 1.0);
    EXPECT_EQ(camera.up.z, 1.0);
    EXPECT_EQ(camera.direction.y + camera.direction.z + camera.left.x + camera.left.z + camera.up.x + camera.up.y, 0.0);
}

// For a perspective camera l, r, b and t describe the window at distance 1 from the eye; for an
// orthographic one they are the plain extents.
struct random_camera
{
    glm::dvec3 position, direction, up;
    double l, r, b, t, n, f;
};

// Builds a frame and window that are valid by construction: r exceeds l and t exceeds b by at
// least 0.2, n is at least 0.25 and f lies at least 2 beyond n. The window is usually off centre,
// so the asymmetric projection terms are exercised too.
random_camera RandomCamera(std::mt19937& random)
{
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> size(0.2, 2.0);
    random_camera c;
    c.position = glm::dvec3(coordinate(random), coordinate(random), coordinate(random));
    c.direction = glm::normalize(glm::dvec3(unit(random), unit(random), unit(random)));
    const glm::dvec3 left =
        glm::normalize(glm::cross(glm::dvec3(unit(random), unit(random), unit(random)), c.direction));
    // Both factors are unit vectors at right angles, so up needs no normalising.
    c.up = glm::cross(c.direction, left);
    c.l = -size(random) + 0.3 * unit(random);
    c.r = c.l + size(random);
    c.b = -size(random) + 0.3 * unit(random);
    c.t = c.b + size(random);
    c.n = 0.05 + size(random);
    c.f = c.n + 10.0 * size(random);
    return c;
}
} // namespace

TEST(qzcamera, DefaultLooksAlongXWithZUp)
{
    const qzcamera camera;
    ExpectDefaultFrame(camera);
    EXPECT_EQ(camera.near_distance, 0.1);
    EXPECT_EQ(camera.far_distance, 100000.0);
    EXPECT_EQ(camera.window_width, 2.0);
    EXPECT_TRUE(camera.changed);
    // The planes are not there until the frustum is set from a camera, which yields six.
    EXPECT_EQ(camera.frustum.plane_count, 0);
    // A point one unit ahead lands at z = -1, because eye space looks down its negative z axis.
    const glm::dvec4 eye = ToGlm(camera.view) * glm::dvec4(1.0, 0.0, 0.0, 1.0);
    EXPECT_EQ(eye, glm::dvec4(0.0, 0.0, -1.0, 1.0));
    const glm::dvec4 leftward = ToGlm(camera.view) * glm::dvec4(0.0, 1.0, 0.0, 1.0);
    EXPECT_EQ(leftward.x, -1.0) << "left is minus eye x";
}

TEST(qzcamera, PerspectiveWithoutFarPlaneIsInfinite)
{
    // The first two numbers are half sizes, so 0.75 gives a window height of 1.5. A far distance
    // of 0 asks for the endless volume.
    qzcamera camera;
    camera.CreatePerspective(1.0, 0.75, 0.1, 0.0, 0.0, 0.0, qzvector3d(), qzvector3d{1.0, 0.0, 0.0},
                             qzvector3d{0.0, 0.0, 1.0}, true);
    // These are the limits for a growing far distance: -(f + n) / (f - n) tends to -1 and -2fn /
    // (f - n) to -2n, here -0.2.
    EXPECT_EQ(camera.projection.m[2 * 4 + 2], -1.0);
    EXPECT_DOUBLE_EQ(camera.projection.m[3 * 4 + 2], -0.2);
    EXPECT_EQ(camera.projection.m[2 * 4 + 3], -1.0);
    EXPECT_EQ(camera.window_height, 1.5);
    EXPECT_TRUE(camera.auxiliary);
    qzfrustum corners;
    camera.GetFrustumCorners(corners);
    EXPECT_EQ(corners.corners[4].x, 1e10) << "an endless volume ends at 1e10";
}

TEST(qzcamera, DegenerateFramesFallBackToUsableOnes)
{
    // direction, up; whether the default frame results
    const std::tuple<qzvector3d, qzvector3d, bool> cases[] = {
        {{0.0, 0.0, 1.0}, {0.0, 0.0, 1.0}, false},  // parallel: up (1, 1, 1) stands in
        {{0.0, 0.0, -3.0}, {0.0, 0.0, 2.0}, false}, // antiparallel
        {{2.0, 2.0, 2.0}, {1.0, 1.0, 1.0}, false},  // parallel to the stand-in as well
        {{0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, true},   // no direction
        {{1e-300, 0.0, 0.0}, {0.0, 0.0, 1.0}, true}, {{NAN, 0.0, 0.0}, {0.0, 0.0, 1.0}, true},
    };
    // Each pair goes through all four ways of setting a frame, so they must agree on the fallback.
    // A length of 1e-300 counts as no direction: its square underflows to zero in a double.
    for (const auto& [direction, up, isDefault] : cases)
    {
        SCOPED_TRACE(testing::Message() << direction.x << " " << direction.y << " " << direction.z);
        qzcamera posed;
        posed.SetPose(qzvector3d{1.0, 2.0, 3.0}, direction, up);
        qzcamera windowed;
        windowed.CreateFromWindow(direction, up, qzvector3d(), -1.0, 1.0, -1.0, 1.0, 0.1, 100.0, false);
        qzcamera viewed;
        viewed.SetView(direction, up, qzvector3d(), -1.0, 1.0, -1.0, 1.0, 0.1, 100.0);
        qzcamera perspective;
        perspective.CreatePerspective(1.0, 1.0, 0.1, 100.0, 0.0, 0.0, qzvector3d(), direction, up, false);
        for (const qzcamera* camera : {&posed, &windowed, &viewed, &perspective})
        {
            ExpectOrthonormal(*camera);
            if (isDefault)
            {
                ExpectDefaultFrame(*camera);
            }
            // Normalising a zero vector would leave NaN in the view, which this catches.
            for (double element : camera->view.m)
            {
                EXPECT_TRUE(std::isfinite(element));
            }
        }
    }
    // The stand-in up of the parallel case, as a reference.
    qzcamera posed;
    // (1, 1, 1) × (0, 0, 1) is (1, -1, 0), so left comes out as about (0.707, -0.707, 0).
    posed.SetPose(qzvector3d(), qzvector3d{0.0, 0.0, 1.0}, qzvector3d{0.0, 0.0, 1.0});
    const glm::dvec3 left = glm::normalize(glm::cross(glm::dvec3(1.0, 1.0, 1.0), glm::dvec3(0.0, 0.0, 1.0)));
    EXPECT_NEAR(posed.left.x, left.x, 1e-15);
    EXPECT_NEAR(posed.left.y, left.y, 1e-15);
}

// Unlike SetPose, SetView takes a usable direction and up without normalising them, so their
// lengths carry into left. The projection kind is not an argument and stays as set before.
TEST(qzcamera, SetViewKeepsAGivenFrameAsItIs)
{
    qzcamera camera;
    camera.orthographic = true;
    camera.SetView(qzvector3d{2.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 3.0}, qzvector3d{1.0, 1.0, 1.0}, -2.0, 4.0, -1.0,
                   3.0, 1.0, 50.0);
    EXPECT_EQ(camera.direction.x, 2.0);
    EXPECT_EQ(camera.up.z, 3.0);
    EXPECT_EQ(camera.left.y, 6.0) << "up × direction, not normalised";
    EXPECT_TRUE(camera.orthographic);
    EXPECT_EQ(camera.window_width, 6.0);
    EXPECT_EQ(camera.window_height, 4.0);
    EXPECT_EQ(camera.window_center_x, 1.0);
    EXPECT_EQ(camera.window_center_y, 1.0);
}

TEST(qzcamera, HalfWidthWithinTheToleranceChangesNothing)
{
    qzcamera camera;
    // A new camera starts with the flag set, so it has to be cleared before the no-change case
    // means anything.
    camera.changed = false;
    camera.SetHalfWidth(1.0 + 9e-6);
    EXPECT_FALSE(camera.changed);
    EXPECT_EQ(camera.window_width, 2.0);
    // Going from half width 1 to 2 doubles the height as well, 1.5 to 3, keeping the aspect ratio;
    // the projection's x scale becomes 2 / 4.
    camera.window_height = 1.5;
    camera.SetHalfWidth(2.0);
    EXPECT_TRUE(camera.changed);
    EXPECT_EQ(camera.window_width, 4.0);
    EXPECT_EQ(camera.window_height, 3.0);
    EXPECT_DOUBLE_EQ(camera.projection.m[0], 0.5);
}

TEST(qzcamera, ZeroWindowGivesInfinityOnlyWhereTheFormulasDivideByIt)
{
    qzcamera camera;
    // Left and right are both 0.5 rather than 0, so the off-centre term is 1 / 0, infinite; with
    // zeros it would be 0 / 0, NaN.
    camera.CreateFromWindow(qzvector3d{1.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 1.0}, qzvector3d(), 0.5, 0.5, -1.0, 1.0,
                            0.1, 100.0, false);
    EXPECT_TRUE(std::isinf(camera.projection.m[0]));
    EXPECT_TRUE(std::isinf(camera.projection.m[8])) << "(r + l) / (r − l) with r + l = 1";
    // These elements depend on the window's height or on the depth range, not on its width.
    for (int i : {5, 9, 10, 11, 14})
    {
        EXPECT_TRUE(std::isfinite(camera.projection.m[i])) << i;
    }
    for (double element : camera.view.m)
    {
        EXPECT_TRUE(std::isfinite(element));
    }
}

TEST(qzcamera, MatricesMatchGlmForRandomFramesAndWindows)
{
    // The fixed seed repeats the same sequence on each run, so a reported round can be reproduced.
    std::mt19937 random(17);
    for (int round = 0; round < 1000; ++round)
    {
        SCOPED_TRACE(round);
        const random_camera c = RandomCamera(random);
        qzcamera perspective;
        perspective.CreateFromWindow(FromGlm(c.direction), FromGlm(c.up), FromGlm(c.position), c.l, c.r, c.b, c.t, c.n,
                                     c.f, false);
        ExpectMatrixNear(perspective.view, glm::lookAt(c.position, c.position + c.direction, c.up), 1e-12);
        // GLM wants the window on the near plane, hence the factor n. It cancels in the scale: 2n
        // / (rn - ln) equals 2 / (r - l).
        ExpectMatrixNear(perspective.projection, glm::frustum(c.l * c.n, c.r * c.n, c.b * c.n, c.t * c.n, c.n, c.f),
                         1e-12);

        qzcamera orthographic;
        orthographic.CreateFromWindow(FromGlm(c.direction), FromGlm(c.up), FromGlm(c.position), c.l, c.r, c.b, c.t, c.n,
                                      c.f, true);
        ExpectMatrixNear(orthographic.projection, glm::ortho(c.l, c.r, c.b, c.t, c.n, c.f), 1e-12);

        qzcamera posed = perspective;
        // The direction is three times too long and up leans towards it, yet the view must match
        // the clean frame: SetPose has to normalise and square up its input.
        posed.SetPose(FromGlm(c.position), FromGlm(c.direction * 3.0), FromGlm(c.up + 0.5 * c.direction));
        ExpectMatrixNear(posed.view, glm::lookAt(c.position, c.position + c.direction, c.up), 1e-12);
    }
}

TEST(qzcamera, CopiesCarryEveryField)
{
    qzcamera camera;
    camera.CreatePerspective(0.7, 0.6, 0.5, 900.0, 0.1, -0.2, qzvector3d{1.0, 2.0, 3.0}, qzvector3d{0.0, 1.0, 0.0},
                             qzvector3d{0.0, 0.0, 1.0}, true);
    // Filled before the copy, since an empty frustum would make the plane checks below
    // meaningless.
    camera.frustum.SetFromCamera(camera);
    camera.inside = true;
    camera.name_hash = 99;
    const qzcamera copy = camera;
    EXPECT_EQ(copy.window_width, camera.window_width);
    EXPECT_EQ(copy.window_center_y, -0.2);
    EXPECT_TRUE(copy.auxiliary);
    EXPECT_TRUE(copy.inside);
    EXPECT_EQ(copy.name_hash, 99u);
    EXPECT_EQ(copy.frustum.plane_count, 6);
    EXPECT_EQ(copy.frustum.planes[3].distance, camera.frustum.planes[3].distance);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(copy.view.m[i], camera.view.m[i]);
        EXPECT_EQ(copy.projection.m[i], camera.projection.m[i]);
    }
}
