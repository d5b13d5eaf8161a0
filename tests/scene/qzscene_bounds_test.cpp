/*
 * Checks the bounding volumes of scene objects: how a box and sphere move under a matrix, which
 * corners a box has, and whether a camera can see them. Small helpers build matrices, bounds and
 * random cameras. The transform tests compare against results worked out by hand, while the
 * frustum test compares against a separate classification of the eight corners in clip space. The
 * cameras are not const because a visibility call may rebuild the frustum kept inside them.
 */
#include "core/numerics/qzmatrix4d.h"
#include "renderer/qzcamera.h"
#include "scene/qzscene_bounds.h"
#include "support/qztest_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace
{
// Writes only the diagonal scale and the translation, so the other elements must come out of the
// default constructor as an identity matrix. Translation sits in elements 12 to 14, the
// column-major layout.
qzmatrix4d Scaling(double sx, double sy, double sz, const qzvector3d& translation = qzvector3d())
{
    qzmatrix4d m;
    m.m[0] = sx;
    m.m[5] = sy;
    m.m[10] = sz;
    m.m[12] = translation.x;
    m.m[13] = translation.y;
    m.m[14] = translation.z;
    return m;
}

// The centre is the midpoint of the box, but the radius is taken as given and need not enclose it.
// The default of -1 matches an empty record and means there is no sphere to test.
qzscene_bounds Box(const qzvector3d& boxMin, const qzvector3d& boxMax, double radius = -1.0)
{
    qzscene_bounds bounds;
    bounds.box_min = boxMin;
    bounds.box_max = boxMax;
    bounds.centre = qzvector3d{(boxMin.x + boxMax.x) / 2, (boxMin.y + boxMax.y) / 2, (boxMin.z + boxMax.z) / 2};
    bounds.radius = radius;
    return bounds;
}

// Clip coordinates of a world point through projection × view.
void ToClip(const qzcamera& camera, const qzvector3d& p, double clip[4])
{
    qzmatrix4d pv;
    // The projection stands on the left, so the view matrix acts on the point first. Swapping the
    // two would give meaningless clip coordinates.
    qzmatrix4d::Multiply(camera.projection, camera.view, pv);
    const double in[4] = {p.x, p.y, p.z, 1.0};
    for (int row = 0; row < 4; ++row)
    {
        clip[row] = 0.0;
        for (int column = 0; column < 4; ++column)
        {
            clip[row] += pv.Get(row, column) * in[column];
        }
    }
}

// Signed distance of a clip point inside each of the six clip planes, relative to w (positive = inside).
void ClipSides(const double clip[4], double sides[6])
{
    // A point is inside an axis when -w <= x <= w, so both w + x and w - x must be positive. With
    // w = 10 and x = 12 the sides are 2.2 and -0.2, which puts the point beyond the upper plane.
    // Callers must skip w = 0, which would divide by zero.
    const double w = std::fabs(clip[3]);
    for (int axis = 0; axis < 3; ++axis)
    {
        sides[2 * axis] = (clip[3] + clip[axis]) / w;
        sides[2 * axis + 1] = (clip[3] - clip[axis]) / w;
    }
}

// Positions lie within 20 units of the origin on each axis. The last argument ranges from 36 to
// 70, which lets the caller place boxes both short of the far plane and past it.
qzcamera RandomCamera(std::mt19937& random, bool orthographic)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> size(0.3, 2.0);
    const qzvector3d position{20.0 * unit(random), 20.0 * unit(random), 20.0 * unit(random)};
    const qzvector3d direction{unit(random), unit(random), unit(random)};
    if (orthographic)
    {
        // Orthographic sizes are ten times the perspective ones, 3 to 20, because a parallel view
        // does not widen with distance and would otherwise catch few boxes.
        return qztest_camera::Orthographic(position, direction, qzvector3d{0.0, 0.0, 1.0}, 10.0 * size(random),
                                           10.0 * size(random), 0.5, 30.0 + 20.0 * size(random));
    }
    return qztest_camera::Perspective(position, direction, qzvector3d{0.0, 0.0, 1.0}, size(random), size(random), 0.5,
                                      30.0 + 20.0 * size(random));
}
} // namespace

TEST(qzscene_bounds, EmptyRecordHasNegativeRadiusAndInvertedBox)
{
    const qzscene_bounds empty;
    // The box limits are the largest double with the signs swapped, so minimum exceeds maximum and
    // the first point added by a min/max step would replace both.
    EXPECT_EQ(empty.radius, -1.0);
    EXPECT_EQ(empty.box_min.x, 1.7976931348623157e308);
    EXPECT_EQ(empty.box_max.z, -1.7976931348623157e308);
    EXPECT_TRUE(empty.IsBoxEmpty());
}

TEST(qzscene_bounds, TransformBoundsKeepsTheRadiusAndGrowsTheBox)
{
    const qzscene_bounds local = Box(qzvector3d{-1.0, -2.0, -3.0}, qzvector3d{1.0, 2.0, 3.0}, 4.0);
    // Worked by hand: x runs from -1 * 2 + 10 = 8 to 1 * 2 + 10 = 12, and z from -3 * 4 - 5 = -17
    // to 3 * 4 - 5 = 7. These values are exact in doubles, so equality needs no tolerance.
    const qzscene_bounds world = qzscene_bounds::TransformBounds(local, Scaling(2.0, 3.0, 4.0, {10.0, 0.0, -5.0}));
    EXPECT_EQ(world.radius, 4.0); // no scaling applied to the sphere
    EXPECT_EQ(world.centre.x, 10.0);
    EXPECT_EQ(world.centre.z, -5.0);
    EXPECT_EQ(world.box_min.x, 8.0);
    EXPECT_EQ(world.box_max.x, 12.0);
    EXPECT_EQ(world.box_min.y, -6.0);
    EXPECT_EQ(world.box_max.y, 6.0);
    EXPECT_EQ(world.box_min.z, -17.0);
    EXPECT_EQ(world.box_max.z, 7.0);
}

TEST(qzscene_bounds, TransformBoundsOfARotatedBoxIsTheBoxOfItsCorners)
{
    const qzscene_bounds local = Box(qzvector3d{0.0, 0.0, 0.0}, qzvector3d{1.0, 1.0, 1.0});
    // Turning the unit square by 45 degrees sends (1,0) to (0.707, 0.707), (0,1) to (-0.707,
    // 0.707) and (1,1) to (0, 1.414). Transforming just the minimum and maximum corners would give
    // a box of no width in x, so all corners have to take part.
    const qzscene_bounds world =
        qzscene_bounds::TransformBounds(local, qzmatrix4d::FromAxisAngle(M_PI / 4, qzvector3d{0.0, 0.0, 1.0}));
    EXPECT_NEAR(world.box_min.x, -std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(world.box_max.x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(world.box_min.y, 0.0, 1e-12);
    EXPECT_NEAR(world.box_max.y, std::sqrt(2.0), 1e-12);
}

TEST(qzscene_bounds, EmptyOrNonFiniteInputGivesAnEmptyBox)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    qzmatrix4d nanMatrix = Scaling(1.0, 1.0, 1.0);
    // Only the y scale is NaN, yet the whole box must come out empty, not just its y range.
    nanMatrix.m[5] = nan;
    qzmatrix4d infMatrix = Scaling(1.0, 1.0, 1.0, {inf, 0.0, 0.0});
    const qzscene_bounds unit = Box(qzvector3d{-1.0, -1.0, -1.0}, qzvector3d{1.0, 1.0, 1.0}, 2.0);

    const struct
    {
        const char* name;
        qzscene_bounds bounds;
        qzmatrix4d matrix;
    } cases[] = {
        {"empty input", qzscene_bounds(), Scaling(2.0, 2.0, 2.0)},
        {"NaN matrix", unit, nanMatrix},
        {"infinite translation", unit, infMatrix},
        {"NaN box", Box(qzvector3d{nan, 0.0, 0.0}, qzvector3d{1.0, 1.0, 1.0}), Scaling(1.0, 1.0, 1.0)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qzscene_bounds world = qzscene_bounds::TransformBounds(c.bounds, c.matrix);
        EXPECT_TRUE(world.IsBoxEmpty());
    }
}

TEST(qzscene_bounds, TransformBoxCornersGivesEightCornersInOrder)
{
    qzscene_corners corners;
    corners.count = 3; // whatever it held before
    qzscene_bounds::TransformBoxCorners(qzvector3d{1.0, 2.0, 3.0}, qzvector3d{4.0, 5.0, 6.0},
                                        Scaling(1.0, 1.0, 1.0, {100.0, 0.0, 0.0}), corners);
    // The count must be set, not added to: appending to the 3 stored above would give 11. The
    // assertion stops the test before the loop reads points that were not written.
    ASSERT_EQ(corners.count, 8u);
    // x changes fastest, then y, then z, so bits 0, 1 and 2 of the index pick the maximum of x, y
    // and z. Index 5 is binary 101 and gives (104, 2, 6).
    const qzvector3d expected[8] = {{101, 2, 3}, {104, 2, 3}, {101, 5, 3}, {104, 5, 3},
                                    {101, 2, 6}, {104, 2, 6}, {101, 5, 6}, {104, 5, 6}};
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(corners.points[i].x, expected[i].x);
        EXPECT_EQ(corners.points[i].y, expected[i].y);
        EXPECT_EQ(corners.points[i].z, expected[i].z);
    }
}

// Against an independent check in clip space: the plane test may keep an outside box, but never rejects a box
// with a corner clearly inside, and always rejects one whose corners all lie clearly outside one clip plane.
TEST(qzscene_bounds, IsBoxInFrustumAgreesWithClipSpaceClassification)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> extent(0.05, 8.0);
    // Corners closer than this to a plane count as neither inside nor outside, so rounding
    // differences between the two methods cannot fail the test.
    constexpr double kMargin = 1e-6;
    int withCornerInside = 0;
    int outsideOnePlane = 0;
    for (int round = 0; round < 4000; ++round)
    {
        // Even rounds use a perspective camera and odd rounds an orthographic one, 2000 of each.
        qzcamera camera = RandomCamera(random, round % 2 == 1);
        // Boxes around points in front of the camera, some near, some beyond the far plane.
        const double along = 70.0 * (unit(random) + 1.0) - 10.0;
        // The distance along the view direction runs from -10 to 130, and each axis is then
        // shifted by up to 15, so boxes also land behind the camera and off to the sides.
        const qzvector3d centre{camera.position.x + camera.direction.x * along + 15.0 * unit(random),
                                camera.position.y + camera.direction.y * along + 15.0 * unit(random),
                                camera.position.z + camera.direction.z * along + 15.0 * unit(random)};
        const qzvector3d half{extent(random), extent(random), extent(random)};
        const qzvector3d boxMin{centre.x - half.x, centre.y - half.y, centre.z - half.z};
        const qzvector3d boxMax{centre.x + half.x, centre.y + half.y, centre.z + half.z};
        qzscene_corners corners;
        // The identity matrix leaves the corners in world space, where ToClip expects them.
        qzscene_bounds::TransformBoxCorners(boxMin, boxMax, qzmatrix4d(), corners);
        bool cornerInside = false;
        int outsideCount[6] = {};
        for (uint64_t i = 0; i < corners.count; ++i)
        {
            double clip[4];
            ToClip(camera, corners.points[i], clip);
            if (clip[3] <= 0.0)
            {
                continue; // behind a perspective eye: not classified, so no claim is made on this box
            }
            double sides[6];
            ClipSides(clip, sides);
            bool inside = true;
            for (int p = 0; p < 6; ++p)
            {
                inside = inside && sides[p] > kMargin;
                outsideCount[p] += sides[p] < -kMargin ? 1 : 0;
            }
            cornerInside = cornerInside || inside;
        }
        const bool result = qzscene_bounds::IsBoxInFrustum(boxMin, boxMax, camera);
        if (cornerInside)
        {
            ++withCornerInside;
            EXPECT_TRUE(result) << "round " << round;
        }
        for (int p = 0; p < 6; ++p)
        {
            // Skipped corners add to no count, so 8 means that every corner was classified and
            // lies beyond this same plane. Corners spread over different planes prove nothing, and
            // such a box may be kept.
            if (outsideCount[p] == 8)
            {
                ++outsideOnePlane;
                EXPECT_FALSE(result) << "round " << round << " plane " << p;
                // A box beyond two planes at once is counted a single time.
                break;
            }
        }
    }
    // Both kinds of box were drawn often enough for the checks to mean something.
    EXPECT_GT(withCornerInside, 300);
    EXPECT_GT(outsideOnePlane, 300);
}

TEST(qzscene_bounds, IsBoxInFrustumRefreshesAStaleFrustum)
{
    qzcamera camera = qztest_camera::Perspective(qzvector3d(), qzvector3d{1.0, 0.0, 0.0});
    EXPECT_TRUE(qzscene_bounds::IsBoxInFrustum(qzvector3d{9.0, -1.0, -1.0}, qzvector3d{11.0, 1.0, 1.0}, camera));
    // The call takes the camera by reference and clears its changed flag once the frustum is up to
    // date.
    EXPECT_FALSE(camera.changed);
    // The camera now faces away from the box at x = 10. Planes left over from the first call would
    // still accept it, so the second call has to rebuild them.
    camera.SetPose(qzvector3d(), qzvector3d{-1.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 1.0});
    EXPECT_FALSE(qzscene_bounds::IsBoxInFrustum(qzvector3d{9.0, -1.0, -1.0}, qzvector3d{11.0, 1.0, 1.0}, camera));
}

// A sphere with a positive radius and the box must both pass. With radius 0 or -1 the sphere is
// ignored, which is why a centre behind the camera does no harm in the first two rows. The empty
// box has the corners of a visible one swapped, so it must be rejected for being inverted, not for
// where it lies.
TEST(qzscene_bounds, IsVisibleTestsTheSphereOnlyWithAPositiveRadius)
{
    qzcamera camera = qztest_camera::Perspective(qzvector3d(), qzvector3d{1.0, 0.0, 0.0});
    const qzvector3d inFront{10.0, 0.0, 0.0};
    const qzvector3d behind{-10.0, 0.0, 0.0};
    const double nan = std::numeric_limits<double>::quiet_NaN();

    const struct
    {
        const char* name;
        qzvector3d centre;
        double radius;
        qzvector3d boxMin;
        qzvector3d boxMax;
        bool visible;
    } cases[] = {
        {"radius -1, box in front", behind, -1.0, {9, -1, -1}, {11, 1, 1}, true},
        {"radius 0, box in front", behind, 0.0, {9, -1, -1}, {11, 1, 1}, true},
        {"sphere behind, box in front", behind, 1.0, {9, -1, -1}, {11, 1, 1}, false},
        {"sphere passes, box behind", qzvector3d(), 100.0, {-11, -1, -1}, {-9, 1, 1}, false},
        {"both in front", inFront, 2.0, {9, -1, -1}, {11, 1, 1}, true},
        {"NaN sphere", qzvector3d{nan, 0.0, 0.0}, 2.0, {9, -1, -1}, {11, 1, 1}, false},
        {"NaN box", inFront, 2.0, {nan, -1, -1}, {11, 1, 1}, false},
        {"empty box", inFront, 2.0, {11, 1, 1}, {9, -1, -1}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzscene_bounds bounds = Box(c.boxMin, c.boxMax, c.radius);
        // Replaces the midpoint set by Box, so that the sphere and the box can lie in different
        // places.
        bounds.centre = c.centre;
        EXPECT_EQ(qzscene_bounds::IsVisible(bounds, camera), c.visible);
    }
}
