/*
 * The closest point on a triangle is checked in double and single precision against independent
 * calculations. For random triangles a brute-force sampled distance bounds the result from both
 * sides, and barycentric weights confirm that the point lies in the triangle and show whether it
 * is on a corner, an edge or the face. The float variant is then held against the double one, and
 * a table of worked cases covers triangles without area. The random seeds are fixed, so a failing
 * index n can be run again with the same standard library.
 */
#include "physics/collision/qzclosestpointontriangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
constexpr int kSteps = 400; // barycentric sampling step 1/400

qzvector3d Sub(const qzvector3d& u, const qzvector3d& v)
{
    return {u.x - v.x, u.y - v.y, u.z - v.z};
}

double Dot(const qzvector3d& u, const qzvector3d& v)
{
    return u.x * v.x + u.y * v.y + u.z * v.z;
}

double Length(const qzvector3d& v)
{
    return std::sqrt(Dot(v, v));
}

// Minimum distance from p over the samples a + i/N (b - a) + j/N (c - a), i, j >= 0, i + j <= N. Along each row
// (fixed i) the squared distance is a quadratic in j, so its best sample is one of the two integers around the
// vertex of the parabola: exactly the minimum of the dense sampling, at N evaluations per row.
double SampledDistance(const qzvector3d& p, const qzvector3d& a, const qzvector3d& b, const qzvector3d& c)
{
    const qzvector3d ab = Sub(b, a);
    const qzvector3d ac = Sub(c, a);
    const double ac2 = Dot(ac, ac);
    double best = INFINITY;
    for (int i = 0; i <= kSteps; ++i)
    {
        const double s = double(i) / kSteps;
        // Already relative to p, so the squared distance of a sample is simply the squared length
        // of base + t ac.
        const qzvector3d base = {a.x + s * ab.x - p.x, a.y + s * ab.y - p.y, a.z + s * ab.z - p.z};
        const int last = kSteps - i;
        // The squared length of base + t ac is smallest at t = -(base . ac) / (ac . ac), scaled
        // here to a sample index. With base (-1, 0, 0) and ac (4, 0, 0), t is 0.25 and the index
        // 100. If a equals c, all samples of the row coincide and index 0 will do.
        const double vertex = ac2 > 0.0 ? -kSteps * Dot(base, ac) / ac2 : 0.0;
        const int j0 = std::clamp(int(std::floor(vertex)), 0, last);
        const int j1 = std::clamp(j0 + 1, 0, last);
        // The row's ends are tried as well; repeated indices do no harm, as just the minimum is
        // kept.
        for (int j : {0, j0, j1, last})
        {
            const double t = double(j) / kSteps;
            const qzvector3d d = {base.x + t * ac.x, base.y + t * ac.y, base.z + t * ac.z};
            best = std::fmin(best, Dot(d, d));
        }
    }
    return std::sqrt(best);
}

// Barycentric coordinates of x in the triangle's plane (least squares) and the distance of x from that plane.
void Barycentric(const qzvector3d& x, const qzvector3d& a, const qzvector3d& b, const qzvector3d& c, double out[3],
                 double& offPlane)
{
    const qzvector3d v0 = Sub(b, a);
    const qzvector3d v1 = Sub(c, a);
    const qzvector3d v2 = Sub(x, a);
    const double d00 = Dot(v0, v0);
    const double d01 = Dot(v0, v1);
    const double d11 = Dot(v1, v1);
    const double d20 = Dot(v2, v0);
    const double d21 = Dot(v2, v1);
    // The weights solve the 2 by 2 normal equations by Cramer's rule. The denominator is the
    // square of twice the triangle's area, so the corners must not be collinear.
    const double denominator = d00 * d11 - d01 * d01;
    const double v = (d11 * d20 - d01 * d21) / denominator;
    const double w = (d00 * d21 - d01 * d20) / denominator;
    out[0] = 1.0 - v - w;
    out[1] = v;
    out[2] = w;
    // Rebuilding the point from its weights loses any part outside the plane, so the remaining
    // difference is the distance from it.
    const qzvector3d back = {a.x + v * v0.x + w * v1.x, a.y + v * v0.y + w * v1.y, a.z + v * v0.z + w * v1.z};
    offPlane = Length(Sub(x, back));
}
} // namespace

TEST(qzClosestPointOnTriangle, MatchesDenseSamplingInEveryRegion)
{
    std::mt19937_64 random(2024);
    std::uniform_real_distribution<double> corner(-1.0, 1.0);
    // Points come from a cube twice as wide as the corners' one, so many fall beyond the edges and
    // corners.
    std::uniform_real_distribution<double> point(-2.0, 2.0);
    int regions[3] = {}; // vertex, edge, face
    for (int n = 0; n < 10000; ++n)
    {
        const qzvector3d a = {corner(random), corner(random), corner(random)};
        const qzvector3d b = {corner(random), corner(random), corner(random)};
        const qzvector3d c = {corner(random), corner(random), corner(random)};
        const qzvector3d p = {point(random), point(random), point(random)};
        const qzvector3d q = qzClosestPointOnTriangle(p, a, b, c);
        const double distance = Length(Sub(p, q));
        const double sampled = SampledDistance(p, a, b, c);
        const double spacing = std::fmax(Length(Sub(b, a)), std::fmax(Length(Sub(c, a)), Length(Sub(c, b)))) / kSteps;
        // Samples lie inside the triangle, so none can be nearer than the true closest point.
        ASSERT_LE(distance, sampled + 1e-12) << n;
        // Some sample lies within one spacing of the closest point, so the sampled distance
        // exceeds the true one by at most that. A longest edge of 2 gives a spacing of 0.005.
        ASSERT_GE(distance, sampled - spacing - 1e-12) << n;

        double w[3];
        double offPlane = 0.0;
        Barycentric(q, a, b, c, w, offPlane);
        ASSERT_LE(offPlane, 1e-9) << n;
        int zeros = 0;
        for (double weight : w)
        {
            ASSERT_GE(weight, -1e-9) << n;
            zeros += weight <= 1e-9 ? 1 : 0;
        }
        // A weight of zero puts the point on the edge opposite that corner. Weights (1, 0, 0) have
        // two zeros and count as a vertex, (0.5, 0.5, 0) as an edge. Three zeros cannot occur,
        // since the weights sum to 1.
        ++regions[zeros == 2 ? 0 : (zeros == 1 ? 1 : 2)];
    }
    // Without these minimum counts the test could pass while hardly touching one of the regions.
    EXPECT_GT(regions[0], 100);
    EXPECT_GT(regions[1], 100);
    EXPECT_GT(regions[2], 100);
}

TEST(qzClosestPointOnTriangle, SinglePrecisionAgreesWithDouble)
{
    std::mt19937_64 random(99);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    for (int n = 0; n < 2000; ++n)
    {
        qzvector3f f[4];
        qzvector3d d[4];
        for (int k = 0; k < 4; ++k)
        {
            f[k] = {coordinate(random), coordinate(random), coordinate(random)};
            // Widening a float to double is exact, so both variants get identical input.
            d[k] = {f[k].x, f[k].y, f[k].z};
        }
        const qzvector3f qf = qzClosestPointOnTriangleF(f[3], f[0], f[1], f[2]);
        const qzvector3d qd = qzClosestPointOnTriangle(d[3], d[0], d[1], d[2]);
        const double distanceF = Length(Sub(d[3], {qf.x, qf.y, qf.z}));
        const double distanceD = Length(Sub(d[3], qd));
        // Distances are compared and not points, because in a very thin triangle the two
        // precisions may choose different points at nearly the same distance.
        EXPECT_NEAR(distanceF, distanceD, 1e-4) << n;
    }
}

TEST(qzClosestPointOnTriangle, DegenerateTrianglesGiveTheirNearestEdgePoint)
{
    struct row
    {
        const char* name;
        qzvector3d a, b, c, p, expected;
    };

    // The first three triangles have no area; the last three are ordinary ones, for a corner, an
    // edge and the face. In the collinear row the corners run along x from 0 to 4, so p projects
    // to x = 3, past b but still on the edge from b to c.
    const row rows[] = {
        {"all corners equal", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {3, 0, 0}, {1, 1, 1}},
        {"two corners equal", {0, 0, 0}, {0, 0, 0}, {4, 0, 0}, {1, 5, 0}, {1, 0, 0}},
        {"collinear", {0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {3, -1, 2}, {3, 0, 0}},
        {"vertex region", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, -1, 3}, {0, 0, 0}},
        {"edge region", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, -2, 1}, {0.5, 0, 0}},
        {"face region", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.25, 0.25, -3}, {0.25, 0.25, 0}},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        const qzvector3d q = qzClosestPointOnTriangle(r.p, r.a, r.b, r.c);
        EXPECT_NEAR(q.x, r.expected.x, 1e-12);
        EXPECT_NEAR(q.y, r.expected.y, 1e-12);
        EXPECT_NEAR(q.z, r.expected.z, 1e-12);
        // The table's values are all exact in float, so the same rows serve both precisions.
        const qzvector3f qf = qzClosestPointOnTriangleF(
            {float(r.p.x), float(r.p.y), float(r.p.z)}, {float(r.a.x), float(r.a.y), float(r.a.z)},
            {float(r.b.x), float(r.b.y), float(r.b.z)}, {float(r.c.x), float(r.c.y), float(r.c.z)});
        EXPECT_NEAR(qf.x, r.expected.x, 1e-6);
        EXPECT_NEAR(qf.y, r.expected.y, 1e-6);
        EXPECT_NEAR(qf.z, r.expected.z, 1e-6);
    }
}
