/*
 * Checks frustum corners, planes and sphere tests against volumes worked out apart from them, by
 * GLM or by hand. The random tests invert a camera's projection times view with GLM and carry
 * points of the clip cube back to world space, where the frustum has to agree with them. The other
 * tests use axis-aligned cameras whose planes and corners can be read off from the arguments.
 * Corners and planes are filled from the camera first, and the sphere tests then ask the planes
 * alone.
 */
#include "renderer/qzcamera.h"
#include "renderer/qzfrustum.h"
#include "renderer/qzrenderer_glmtesting.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <random>

using qzrenderer_glmtesting::FromGlm;
using qzrenderer_glmtesting::ToGlm;

namespace
{
// Random cameras of both kinds, some with off-centre windows.
qzcamera RandomWindowCamera(std::mt19937& random, bool orthographic)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // The ranges keep the volume from collapsing: width and height are at least 0.2, near is at
    // least 0.3 and far lies at least 4 beyond near.
    std::uniform_real_distribution<double> size(0.2, 2.0);
    qzcamera camera;
    // l and b are held in variables because the opposite edges are measured from them: l = -1 with
    // a size of 0.5 gives a window from -1 to -0.5, wholly to one side of the axis.
    const double l = -size(random) + 0.3 * unit(random);
    const double b = -size(random) + 0.3 * unit(random);
    const double n = 0.1 + size(random);
    camera.CreateFromWindow(qzvector3d{unit(random), unit(random), unit(random)},
                            qzvector3d{unit(random), unit(random), unit(random)},
                            qzvector3d{50.0 * unit(random), 50.0 * unit(random), 50.0 * unit(random)}, l,
                            l + size(random), b, b + size(random), n, n + 20.0 * size(random), orthographic);
    return camera;
}

glm::dvec3 Unproject(const glm::dmat4& inverse, const glm::dvec3& ndc)
{
    // The divide matters for perspective cameras, whose inverse generally yields a w other than 1.
    const glm::dvec4 world = inverse * glm::dvec4(ndc, 1.0);
    return glm::dvec3(world) / world.w;
}

// Signed distance for a unit normal, positive on the inside. With normal (-1, 0, 0) and distance
// -100, the point x = 102 gives -102 + 100 = -2.
double Side(const qzfrustum::plane& plane, const glm::dvec3& point)
{
    return plane.normal.x * point.x + plane.normal.y * point.y + plane.normal.z * point.z - plane.distance;
}
} // namespace

TEST(qzfrustum, CornersAreTheUnprojectedClipCube)
{
    // Near face first, then far face, both going round from the lower left; the frustum must list
    // its corners in this order.
    const glm::dvec3 ndc[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                               {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    std::mt19937 random(23);
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE(round);
        const qzcamera camera = RandomWindowCamera(random, round % 2 == 1);
        const glm::dmat4 inverse = glm::inverse(ToGlm(camera.projection) * ToGlm(camera.view));
        qzfrustum frustum;
        camera.GetFrustumCorners(frustum);
        ASSERT_EQ(frustum.corner_count, 8);
        for (int i = 0; i < 8; ++i)
        {
            const glm::dvec3 expected = Unproject(inverse, ndc[i]);
            // The tolerance grows with the distance from the origin, as rounding does: a corner 99
            // away may be off by 1e-6.
            EXPECT_NEAR(
                glm::length(glm::dvec3(frustum.corners[i].x, frustum.corners[i].y, frustum.corners[i].z) - expected),
                0.0, 1e-8 * (1.0 + glm::length(expected)))
                << "corner " << i;
        }
    }
}

TEST(qzfrustum, PointsInsideTheClipCubePassEveryPlaneAndOutsideOnesFailOne)
{
    std::mt19937 random(29);
    // The gap from 0.999 to 1.001 keeps samples off the planes, so rounding does not decide the
    // sphere tests, which have no tolerance.
    std::uniform_real_distribution<double> inside(-0.999, 0.999);
    std::uniform_real_distribution<double> outside(1.001, 3.0);
    std::uniform_int_distribution<int> axis(0, 2);
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE(round);
        const qzcamera camera = RandomWindowCamera(random, round % 2 == 1);
        const glm::dmat4 inverse = glm::inverse(ToGlm(camera.projection) * ToGlm(camera.view));
        qzfrustum frustum;
        frustum.SetFromCamera(camera);
        ASSERT_EQ(frustum.plane_count, 6);
        for (int sample = 0; sample < 20; ++sample)
        {
            const glm::dvec3 in = Unproject(inverse, glm::dvec3(inside(random), inside(random), inside(random)));
            for (int p = 0; p < frustum.plane_count; ++p)
            {
                EXPECT_GE(Side(frustum.planes[p], in), -1e-9) << "plane " << p;
            }
            EXPECT_TRUE(frustum.IsSphereInside(FromGlm(in), 0.0));

            glm::dvec3 ndc(inside(random), inside(random), inside(random));
            // One axis leaves the cube while the other two stay inside, upwards for even samples
            // and downwards for odd ones. With perspective, a depth above (f + n) / (f - n) comes
            // back behind the eye, so the near plane refuses it instead of the far one: n = 1 and
            // f = 5 put that limit at 1.5.
            ndc[axis(random)] = sample % 2 == 0 ? outside(random) : -outside(random);
            const glm::dvec3 out = Unproject(inverse, ndc);
            bool failsOne = false;
            for (int p = 0; p < frustum.plane_count; ++p)
            {
                failsOne = failsOne || Side(frustum.planes[p], out) < 0.0;
            }
            EXPECT_TRUE(failsOne);
            EXPECT_FALSE(frustum.IsSphereInside(FromGlm(out), 0.0));
        }
    }
}

TEST(qzfrustum, SpheresTouchingFromOutsideCountAsInside)
{
    qzcamera camera;
    camera.CreateFromWindow(qzvector3d{1.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 1.0}, qzvector3d(), -1.0, 1.0, -1.0, 1.0,
                            1.0, 100.0, true);
    qzfrustum frustum;
    frustum.SetFromCamera(camera);
    // The far plane is x = 100 facing back: a sphere of radius 2 at x = 102 touches it.
    // centre x, radius, inside
    const std::tuple<double, double, bool> cases[] = {
        {102.0, 2.0, true}, {102.5, 2.0, false}, {0.0, 1.0, true}, {-0.5, 1.0, false}, {50.0, 0.0, true}};
    // The near plane is x = 1, so radius 1 at x = 0 has side -1 and just touches, while x = -0.5
    // has side -1.5 and is out.
    for (const auto& [x, radius, expected] : cases)
    {
        SCOPED_TRACE(x);
        EXPECT_EQ(frustum.IsSphereInside(qzvector3d{x, 0.0, 0.0}, radius), expected);
    }

    qzfrustum empty;
    EXPECT_TRUE(empty.IsSphereInside(qzvector3d{1e30, -1e30, 0.0}, 0.0)) << "no planes, no refusal";
    // Clear has to drop the planes too: the sphere below is far behind the near plane, yet passes.
    frustum.Clear();
    EXPECT_EQ(frustum.corner_count, 0);
    EXPECT_TRUE(frustum.IsSphereInside(qzvector3d{-1e9, 0.0, 0.0}, 0.0));
}

TEST(qzfrustum, PoseAndRangeMoveTheVolume)
{
    qzcamera camera;
    camera.CreateFromWindow(qzvector3d{1.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 1.0}, qzvector3d(), -1.0, 1.0, -1.0, 1.0,
                            1.0, 10.0, false);
    qzfrustum posed;
    // Looking along +y from (0, 0, 5): left is −x.
    posed.SetFromCameraPose(camera, qzvector3d{0.0, 0.0, 5.0}, qzvector3d{0.0, 1.0, 0.0}, qzvector3d{-1.0, 0.0, 0.0},
                            qzvector3d{0.0, 0.0, 1.0});
    EXPECT_TRUE(posed.IsSphereInside(qzvector3d{0.0, 5.0, 5.0}, 0.0));
    // This point is 0 ahead of the eye, short of the near plane at 1.
    EXPECT_FALSE(posed.IsSphereInside(qzvector3d{5.0, 0.0, 0.0}, 0.0));
    EXPECT_DOUBLE_EQ(posed.corners[0].x, -1.0) << "window x −1 lies along left, which is −x here";

    qzfrustum range;
    // The window is given at near distance 1, so its edges scale with distance: ±2 at 2 and ±4 at
    // 4.
    camera.GetFrustumCornersRange(range, 2.0, 4.0);
    EXPECT_DOUBLE_EQ(range.corners[0].x, 2.0);
    EXPECT_DOUBLE_EQ(range.corners[0].y, 2.0) << "x = l = −1 at distance 2 lies 2 m to the left";
    EXPECT_DOUBLE_EQ(range.corners[6].x, 4.0);
    EXPECT_DOUBLE_EQ(range.corners[6].z, 4.0);
}
