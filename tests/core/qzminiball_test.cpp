/*
 * Checks the smallest enclosing sphere of a point set. Random sets test that the sphere contains
 * its points and touches one, while shapes with a known centre and radius test the exact result.
 * Further cases cover many points on one sphere, float input, reuse of one object, and input that
 * is empty or not finite. Each test calls Compute first and then reads the centre and radius from
 * the ball.
 */
#include "core/qzminiball.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Stays squared so that it can be compared with GetSquaredRadius without the rounding of a root.
double Distance2(const qzvector3d& a, const qzvector3d& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

void ExpectAllInside(const qzminiball& ball, const std::vector<qzvector3d>& points)
{
    for (const qzvector3d& p : points)
    {
        // The slack is relative, so it vanishes for radius 0: a single point must coincide exactly
        // with the centre.
        EXPECT_LE(Distance2(p, ball.GetCentre()), ball.GetSquaredRadius() * (1.0 + 1e-9));
    }
}

std::vector<qzvector3d> BoxCorners(const qzvector3d& lo, const qzvector3d& hi)
{
    std::vector<qzvector3d> corners;
    for (int i = 0; i < 8; ++i)
    {
        // Bits 0, 1 and 2 of i choose the high side in x, y and z; i = 5 gives hi.x, lo.y, hi.z.
        corners.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    }
    return corners;
}
} // namespace

TEST(qzminiball, EnclosesEveryPointOfRandomSets)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    // Up to four points can fix a sphere in space, so 1 to 4 cover the small cases and larger
    // counts add points that the sphere must merely contain.
    for (int count : {1, 2, 3, 4, 5, 10, 100, 2000})
    {
        SCOPED_TRACE(count);
        for (int trial = 0; trial < 20; ++trial)
        {
            std::vector<qzvector3d> points;
            for (int i = 0; i < count; ++i)
            {
                points.push_back({coordinate(random), coordinate(random), coordinate(random)});
            }
            qzminiball ball;
            ball.Compute(points.data(), points.size());
            ExpectAllInside(ball, points);
            // Smallest: at least one point lies on the sphere.
            double farthest = 0.0;
            for (const qzvector3d& p : points)
            {
                farthest = std::fmax(farthest, Distance2(p, ball.GetCentre()));
            }
            // The tolerance is relative for large sets but never below 1e-9, as a single point has
            // a farthest distance of about 0.
            EXPECT_NEAR(farthest, ball.GetSquaredRadius(), 1e-9 * std::fmax(1.0, farthest));
        }
    }
}

TEST(qzminiball, MatchesClosedForms)
{
    const double a = 3.0;
    // With a = 3, h is about 2.1213 and each edge is h * sqrt 2 = 3; the sphere's radius is 3 *
    // sqrt 6 / 4, about 1.837.
    const double h = a / std::sqrt(2.0); // a regular tetrahedron from alternate corners of a cube of edge a / sqrt 2
    const std::vector<qzvector3d> tetrahedron = {{0, 0, 0}, {h, h, 0}, {h, 0, h}, {0, h, h}};
    const std::vector<qzvector3d> box = BoxCorners({-1, 2, 3}, {5, 4, 11});
    // No extent in z, so the eight corners are four coplanar points, each given twice; this covers
    // duplicates and flat sets.
    const std::vector<qzvector3d> flatBox = BoxCorners({-2, -1, 0}, {2, 1, 0});
    const std::vector<qzvector3d> single = {{1, 2, 3}};
    const std::vector<qzvector3d> pair = {{1, 2, 3}, {5, 2, 0}};

    struct row
    {
        const char* name;
        // Only a reference, so the vectors must outlive the table.
        const std::vector<qzvector3d>& points;
        qzvector3d centre;
        double radius;
    };

    // A box's sphere has half its diagonal as radius: sides 6, 2 and 8 give sqrt(104) / 2, about
    // 5.099. The two points differ by (4, 0, -3), length 5, so the radius is 2.5.
    const row rows[] = {
        {"tetrahedron", tetrahedron, {h / 2, h / 2, h / 2}, a * std::sqrt(6.0) / 4.0},
        {"box", box, {2, 3, 7}, std::sqrt(36.0 + 4.0 + 64.0) / 2.0},
        {"flat box 4 x 2 x 0", flatBox, {0, 0, 0}, std::sqrt(5.0)},
        {"single point", single, {1, 2, 3}, 0.0},
        {"two points", pair, {3, 2, 1.5}, 2.5},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        qzminiball ball;
        ball.Compute(r.points.data(), r.points.size());
        EXPECT_NEAR(ball.GetCentre().x, r.centre.x, 1e-12);
        EXPECT_NEAR(ball.GetCentre().y, r.centre.y, 1e-12);
        EXPECT_NEAR(ball.GetCentre().z, r.centre.z, 1e-12);
        EXPECT_NEAR(ball.GetRadius(), r.radius, 1e-12);
    }
}

TEST(qzminiball, PointsOnAKnownSphereGiveThatSphere)
{
    std::mt19937_64 random(11);
    std::normal_distribution<double> normal;
    const qzvector3d centre = {10.0, -20.0, 5.0};
    const double radius = 7.5;
    std::vector<qzvector3d> points;
    for (int i = 0; i < 5000; ++i)
    {
        // Dividing a vector of three normal values by its length gives directions spread evenly
        // over the sphere.
        qzvector3d d = {normal(random), normal(random), normal(random)};
        const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        points.push_back(
            {centre.x + radius * d.x / length, centre.y + radius * d.y / length, centre.z + radius * d.z / length});
    }
    qzminiball ball;
    ball.Compute(points.data(), points.size());
    EXPECT_NEAR(ball.GetCentre().x, centre.x, 1e-9 * radius);
    EXPECT_NEAR(ball.GetCentre().y, centre.y, 1e-9 * radius);
    EXPECT_NEAR(ball.GetCentre().z, centre.z, 1e-9 * radius);
    EXPECT_NEAR(ball.GetRadius(), radius, 1e-9 * radius);
    ExpectAllInside(ball, points);
}

TEST(qzminiball, FloatPointsAndReuseAgree)
{
    // These coordinates are exact in float, so widening loses nothing and the results can be
    // compared for equality. The second Compute also shows that the first leaves nothing behind.
    const std::vector<qzvector3f> floats = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0.5f, 0.5f, 0.5f}};
    std::vector<qzvector3d> doubles;
    for (const qzvector3f& p : floats)
    {
        doubles.push_back({p.x, p.y, p.z});
    }
    qzminiball ball;
    ball.Compute(doubles.data(), doubles.size());
    const qzvector3d centre = ball.GetCentre();
    const double r2 = ball.GetSquaredRadius();
    ball.Compute(floats.data(), floats.size());
    EXPECT_EQ(ball.GetCentre().x, centre.x);
    EXPECT_EQ(ball.GetCentre().y, centre.y);
    EXPECT_EQ(ball.GetCentre().z, centre.z);
    EXPECT_EQ(ball.GetSquaredRadius(), r2);
}

TEST(qzminiball, EmptyAndNonFiniteInputGiveNoSphere)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    qzminiball ball;
    // The cast names the point type, which a bare nullptr would leave open between double and
    // float points.
    ball.Compute(static_cast<const qzvector3d*>(nullptr), 0);
    // A squared radius of -1 marks "no sphere"; GetRadius then gives 0 instead of the root of a
    // negative number.
    EXPECT_EQ(ball.GetSquaredRadius(), -1.0);
    EXPECT_EQ(ball.GetRadius(), 0.0);

    const std::vector<qzvector3d> bad = {{nan, 0, 0}, {0, inf, 0}};
    ball.Compute(bad.data(), bad.size());
    EXPECT_EQ(ball.GetSquaredRadius(), -1.0);

    // Points with a NaN or infinite coordinate are skipped; x = 1 and x = 3 remain, giving centre
    // 2 and radius 1.
    const std::vector<qzvector3d> mixed = {{nan, 0, 0}, {1, 0, 0}, {0, -inf, 0}, {3, 0, 0}};
    ball.Compute(mixed.data(), mixed.size());
    EXPECT_DOUBLE_EQ(ball.GetCentre().x, 2.0);
    EXPECT_DOUBLE_EQ(ball.GetRadius(), 1.0);
}
