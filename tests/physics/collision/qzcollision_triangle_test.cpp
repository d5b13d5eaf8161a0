/*
 * Checks the triangle's normal, its overlap with a box, its front-face crossing, its capsule test
 * and its point test, along with the segment tests NearBox and SegmentOverlapsBox. For boxes,
 * random triangles run through ClassifyBox and through LargestSeparation, a separating-axis
 * reference kept in the anonymous namespace, and the two answers must agree. The other tests use
 * small hand-placed shapes whose answers can be worked out on paper, many of them gathered in one
 * table of named cases. Tests share no state; each builds its triangles through MakeTriangle.
 */
#include "physics/collision/qzcollision_segment.h"
#include "physics/collision/qzcollision_triangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace
{
// Holds doubles and has its own arithmetic, so the reference result shares no vector code with the
// triangle under test.
struct separation_vec
{
    double x, y, z;
};

separation_vec SeparationSub(const separation_vec& u, const separation_vec& v)
{
    return {u.x - v.x, u.y - v.y, u.z - v.z};
}

double SeparationDot(const separation_vec& u, const separation_vec& v)
{
    return u.x * v.x + u.y * v.y + u.z * v.z;
}

separation_vec Cross(const separation_vec& u, const separation_vec& v)
{
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

// Widening float to double is exact, so the reference sees the very corners the triangle stores.
separation_vec ToVec(const qzvector3f& v)
{
    return {v.x, v.y, v.z};
}

// Independent triangle-box overlap by the 13 separating axes (3 box normals, the triangle normal and the 9 edge
// cross products). Returns the largest gap over all axes, in metres: > 0 means a separating axis exists,
// < 0 means every axis overlaps by at least that much.
double LargestSeparation(const qzcollision_triangle& t, const qzvector3d& boxMin, const qzvector3d& boxMax)
{
    // Moving the box centre to the origin makes the box's projection on every axis the symmetric
    // interval from -r to r, so one number describes it.
    const separation_vec centre = {(boxMin.x + boxMax.x) / 2, (boxMin.y + boxMax.y) / 2, (boxMin.z + boxMax.z) / 2};
    const separation_vec half = {(boxMax.x - boxMin.x) / 2, (boxMax.y - boxMin.y) / 2, (boxMax.z - boxMin.z) / 2};
    const separation_vec v[3] = {SeparationSub(ToVec(t.a), centre), SeparationSub(ToVec(t.b), centre),
                                 SeparationSub(ToVec(t.c), centre)};
    const separation_vec e[3] = {SeparationSub(v[1], v[0]), SeparationSub(v[2], v[1]), SeparationSub(v[0], v[2])};
    const separation_vec unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    separation_vec axes[13];
    int count = 0;
    for (const separation_vec& u : unit)
    {
        axes[count++] = u;
    }
    // Only the line of this axis matters, not its direction, so the triangle's winding has no
    // effect on the result.
    axes[count++] = Cross(e[0], e[1]);
    for (const separation_vec& u : unit)
    {
        for (const separation_vec& edge : e)
        {
            axes[count++] = Cross(u, edge);
        }
    }
    // Lower than any real gap. The three box normals have length 1 and are never skipped, so a
    // real value replaces it.
    double largest = -1e300;
    for (const separation_vec& axis : axes)
    {
        const double length = std::sqrt(SeparationDot(axis, axis));
        // An edge parallel to a box axis gives a zero cross product, as does a triangle without
        // area. Such an axis separates nothing, and keeping it would divide by zero below.
        if (length < 1e-12)
        {
            continue;
        }
        const double p0 = SeparationDot(v[0], axis);
        const double p1 = SeparationDot(v[1], axis);
        const double p2 = SeparationDot(v[2], axis);
        const double r = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
        // The triangle lies either above r or below -r when apart. With projections from 3 to 5
        // and r = 2 the terms are 1 and -7, so the gap is 1; with projections from -1 to 1 both
        // terms are -3, an overlap.
        const double gap = std::max(std::min({p0, p1, p2}) - r, -r - std::max({p0, p1, p2}));
        // The axes from cross products are not unit vectors, and both projections scale with their
        // length. Dividing here turns the gap into metres, so gaps of different axes can be
        // compared.
        largest = std::max(largest, gap / length);
    }
    return largest;
}

qzcollision_triangle MakeTriangle(qzvector3f a, qzvector3f b, qzvector3f c)
{
    qzcollision_triangle t;
    // Every triangle here gets the same last argument; no check in these tests reads it back.
    t.Set(a, b, c, 32);
    return t;
}
} // namespace

TEST(qzcollision_triangle, NormalIsUnitAndCounterClockwiseFront)
{
    // The edges (2, 0, 0) and (0, 3, 0) have the cross product (0, 0, 6), which normalises to +z.
    // Swapping the last two corners negates it.
    const qzcollision_triangle t = MakeTriangle({0, 0, 0}, {2, 0, 0}, {0, 3, 0});
    EXPECT_FLOAT_EQ(t.n.x, 0.0f);
    EXPECT_FLOAT_EQ(t.n.y, 0.0f);
    EXPECT_FLOAT_EQ(t.n.z, 1.0f);
    const qzcollision_triangle flipped = MakeTriangle({0, 0, 0}, {0, 3, 0}, {2, 0, 0});
    EXPECT_FLOAT_EQ(flipped.n.z, -1.0f);
}

TEST(qzcollision_triangle, DegenerateTrianglesPointUp)
{
    const float nan = std::nanf("");
    const qzcollision_triangle cases[] = {
        MakeTriangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2}),         // collinear
        MakeTriangle({5, 5, 5}, {5, 5, 5}, {5, 5, 5}),         // one point
        MakeTriangle({0, 0, 0}, {1e-5f, 0, 0}, {0, 1e-5f, 0}), // cross product below epsilon
        MakeTriangle({nan, 0, 0}, {1, 0, 0}, {0, 1, 0}),
    };
    // The fallback normal is an exact constant, so the comparison is exact. A NaN that reached the
    // normal would fail too, since NaN equals nothing.
    for (const qzcollision_triangle& t : cases)
    {
        EXPECT_EQ(t.n.x, 0.0f);
        EXPECT_EQ(t.n.y, 0.0f);
        EXPECT_EQ(t.n.z, 1.0f);
    }
}

TEST(qzcollision_triangle, ClassifyBoxAgreesWithSeparatingAxes)
{
    // The fixed seed repeats the generator's sequence, but the standard leaves the distributions'
    // algorithm open, so the totals at the end are held to loose lower bounds rather than exact
    // counts.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> position(-12.0f, 12.0f);
    std::uniform_real_distribution<double> size(0.1, 10.0);
    int separated = 0;
    int overlapping = 0;
    int inside = 0;
    for (int i = 0; i < 100000; ++i)
    {
        const qzvector3d boxMin = {position(random) * 0.5, position(random) * 0.5, position(random) * 0.5};
        const qzvector3d boxMax = {boxMin.x + size(random), boxMin.y + size(random), boxMin.z + size(random)};
        // Every fourth triangle is small, so that many lie wholly inside a box.
        const float scale = (i % 4 == 0) ? 0.2f : 1.0f;
        const qzvector3f base = {position(random), position(random), position(random)};
        // Each call draws a fresh corner around the shared base, which keeps the triangle near one
        // spot. Corners stay within about 24 of the origin on each axis, or 4.8 at the small
        // scale.
        const auto near = [&]
        {
            return qzvector3f{base.x * scale + position(random) * scale, base.y * scale + position(random) * scale,
                              base.z * scale + position(random) * scale};
        };
        // The compiler chooses the order in which the three calls draw, so the same index i may
        // give differently ordered corners elsewhere. The comparison holds for whichever triangle
        // results.
        const qzcollision_triangle t = MakeTriangle(near(), near(), near());
        const int result = t.ClassifyBox(boxMin, boxMax);
        const double gap = LargestSeparation(t, boxMin, boxMax);
        SCOPED_TRACE(i);
        // Gaps within 1e-9 of zero are touching cases that rounding can tip either way, so they
        // are neither asserted nor counted. The check for result 2 below still applies to them.
        if (gap > 1e-9)
        {
            ASSERT_EQ(result, -1);
            ++separated;
        }
        else if (gap < -1e-9)
        {
            ASSERT_NE(result, -1);
            ++overlapping;
        }
        // The comparisons are strict: a corner lying on a face is not inside, and the triangle
        // must then not be classified as 2.
        const qzvector3f corners[3] = {t.a, t.b, t.c};
        bool allInside = true;
        for (const qzvector3f& v : corners)
        {
            allInside = allInside && v.x > boxMin.x && v.x < boxMax.x && v.y > boxMin.y && v.y < boxMax.y &&
                        v.z > boxMin.z && v.z < boxMax.z;
        }
        ASSERT_EQ(result == 2, allInside);
        inside += allInside ? 1 : 0;
    }
    // Both outcomes must be well represented, or the comparison proves little.
    EXPECT_GT(separated, 10000);
    // Pairs inside the 1e-9 band join neither total, so the two need not add up to 100000.
    EXPECT_GT(overlapping, 5000);
    EXPECT_GT(inside, 100);
}

// A result of 1 means overlap without lying wholly inside, and -1 means apart. Contact at a single
// point is enough for 1.
TEST(qzcollision_triangle, TouchingAFaceCountsAsOverlap)
{
    const qzvector3d boxMin = {0, 0, 0};
    const qzvector3d boxMax = {4, 4, 4};
    // In the plane x = 4, the box's upper x face.
    EXPECT_EQ(MakeTriangle({4, 1, 1}, {4, 2, 1}, {4, 1, 2}).ClassifyBox(boxMin, boxMax), 1);
    // Only a corner touches the box's corner.
    EXPECT_EQ(MakeTriangle({4, 4, 4}, {5, 4, 4}, {4, 5, 4}).ClassifyBox(boxMin, boxMax), 1);
    // All three x values exceed 4, the nearest by only 0.001, so the x axis alone separates the
    // triangle from the box.
    EXPECT_EQ(MakeTriangle({4.001f, 1, 1}, {4.5f, 2, 1}, {4.1f, 1, 2}).ClassifyBox(boxMin, boxMax), -1);
    // Spanning the box without a corner inside.
    EXPECT_EQ(MakeTriangle({-10, -10, 2}, {30, -10, 2}, {-10, 30, 2}).ClassifyBox(boxMin, boxMax), 1);
}

TEST(qzcollision_triangle, PrimitiveEdgeCases)
{
    // The ground faces +z and its slanted edge is x + y = 10, so (6, 6) lies outside it.
    const qzcollision_triangle ground = MakeTriangle({0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    // The box from -1 to 1 has a squared half-diagonal of 3. A vertical line at (1.2, 1.2) has
    // squared distance 2.88 and passes; at (1.3, 1.3) it has 3.38 and fails. With radius 1.5 the
    // limit is 3 + 2.25 = 5.25, so a line at distance 3, squared 9, fails.
    const auto segment = [](qzvector3d from, qzvector3d to) { return qzcollision_segment::FromPoints(from, to); };
    const auto crosses = [&](qzvector3f p, qzvector3f q)
    {
        qzvector3f x;
        return ground.IntersectFrontFace(p, q, x);
    };
    // Drops the normal and distance, as the table checks only the verdict. With high = 1 and an
    // edge of length 10 the slack outside that edge is 0.1, so x = -0.05 passes and x = -0.2
    // fails.
    const auto testPoint = [&](qzvector3f p, float low, float high)
    {
        qzvector3f n;
        float d = 0;
        return ground.TestPoint(p, low, high, n, d);
    };

    // std::function lets lambdas of different types share one array. They capture the locals above
    // by reference, so the cases must run before this test returns.
    struct edge_case
    {
        const char* name;
        std::function<bool()> run;
        bool expected;
    };

    // clang-format off
    const edge_case cases[] = {
        {"NearBox: misses the box but passes its bounding sphere",
         [&] { return segment({1.2, 1.2, -5}, {1.2, 1.2, 5}).NearBox(0.0, {-1, -1, -1}, {1, 1, 1}); }, true},
        {"NearBox: clear of the bounding sphere",
         [&] { return segment({1.3, 1.3, -5}, {1.3, 1.3, 5}).NearBox(0.0, {-1, -1, -1}, {1, 1, 1}); }, false},
        {"NearBox: radius enters squared, not added to the half-diagonal",
         [&] { return segment({3, 0, -5}, {3, 0, 5}).NearBox(1.5, {-1, -1, -1}, {1, 1, 1}); }, false},
        {"NearBox: nearest point clamped to the start",
         [&] { return segment({0, 0, 3}, {0, 0, 10}).NearBox(0.0, {-1, -1, -1}, {1, 1, 1}); }, false},
        {"SegmentOverlapsBox: diagonal past a corner overlapping on every axis",
         [&] { return qzcollision_SegmentOverlapsBox({1.6, 0.6, 0}, {0.6, 1.6, 0}, 0.0, {-1, -1, -1}, {1, 1, 1}); }, true},
        {"SegmentOverlapsBox: equality passes",
         [&] { return qzcollision_SegmentOverlapsBox({2, 0, 0}, {3, 0, 0}, 1.0, {-1, -1, -1}, {1, 1, 1}); }, true},
        {"SegmentOverlapsBox: apart on x",
         [&] { return qzcollision_SegmentOverlapsBox({2.1, 0, 0}, {3, 0, 0}, 1.0, {-1, -1, -1}, {1, 1, 1}); }, false},
        {"IntersectFrontFace: from above", [&] { return crosses({1, 1, 5}, {1, 1, -5}); }, true},
        {"IntersectFrontFace: starts on the plane", [&] { return crosses({1, 1, 0}, {1, 1, -5}); }, false},
        {"IntersectFrontFace: parallel to the plane", [&] { return crosses({1, 1, 1}, {5, 1, 1}); }, false},
        {"IntersectFrontFace: from behind", [&] { return crosses({1, 1, -5}, {1, 1, 5}); }, false},
        {"IntersectFrontFace: outside an edge", [&] { return crosses({6, 6, 5}, {6, 6, -5}); }, false},
        {"TouchesCapsule: both ends exactly r from the plane", [&] { return ground.TouchesCapsule({1, 1, 1}, {2, 1, 1}, 1.0f); }, false},
        {"TouchesCapsule: an end within r", [&] { return ground.TouchesCapsule({1, 1, 0.5f}, {2, 1, 3}, 1.0f); }, true},
        {"TouchesCapsule: crossing inside the widened prism", [&] { return ground.TouchesCapsule({-0.5f, 1, 5}, {-0.5f, 1, -5}, 1.0f); }, true},
        {"TouchesCapsule: crossing outside the widened prism", [&] { return ground.TouchesCapsule({-2, 1, 5}, {-2, 1, -5}, 1.0f); }, false},
        {"TestPoint: d = 0 with low 0", [&] { return testPoint({1, 1, 0}, 0.0f, 1.0f); }, true},
        {"TestPoint: d slightly negative", [&] { return testPoint({1, 1, -1e-4f}, 0.0f, 1.0f); }, false},
        {"TestPoint: above high", [&] { return testPoint({1, 1, 1.5f}, 0.0f, 1.0f); }, false},
        {"TestPoint: outside an edge by less than high / edge length", [&] { return testPoint({-0.05f, 1, 0.5f}, 0.0f, 1.0f); }, true},
        {"TestPoint: outside an edge by more than high / edge length", [&] { return testPoint({-0.2f, 1, 0.5f}, 0.0f, 1.0f); }, false},
    };
    // clang-format on
    for (const edge_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.expected);
    }
}

TEST(qzcollision_triangle, CrossingPointAndPlaneDistance)
{
    // The plane is z = 2. The segment falls from z = 6 to z = -2 and crosses halfway, at (1, 2,
    // 2); the later point at z = 2.5 lies 0.5 above.
    const qzcollision_triangle ground = MakeTriangle({0, 0, 2}, {10, 0, 2}, {0, 10, 2});
    qzvector3f x;
    ASSERT_TRUE(ground.IntersectFrontFace({1, 2, 6}, {1, 2, -2}, x));
    EXPECT_FLOAT_EQ(x.x, 1.0f);
    EXPECT_FLOAT_EQ(x.y, 2.0f);
    EXPECT_FLOAT_EQ(x.z, 2.0f);
    qzvector3f n;
    float d = 0;
    ASSERT_TRUE(ground.TestPoint({1, 1, 2.5f}, 0.0f, 1.0f, n, d));
    EXPECT_FLOAT_EQ(d, 0.5f);
    EXPECT_FLOAT_EQ(n.z, 1.0f);
}
