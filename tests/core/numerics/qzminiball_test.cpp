/*
 * Checks the smallest enclosing sphere against closed forms, known spheres and an independent
 * exhaustive search. Compute accepts double points, float points or a strided float array, and
 * each call replaces the previous result, which the getters then return. Distances are compared
 * squared, with a small relative slack for rounding. The helpers in the second unnamed namespace
 * build the strided input and the reference: BruteForce feeds candidate support sets to
 * SphereThrough and keeps the smallest sphere that holds all points.
 */
#include "core/numerics/qzminiball.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
double Distance2(const qzvector3d& a, const qzvector3d& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The slack scales with the squared radius, so a radius of 0 requires the centre to match the
// point exactly. The -1 that marks an absent sphere fails for any point.
void ExpectAllInside(const qzminiball& ball, const std::vector<qzvector3d>& points)
{
    for (const qzvector3d& p : points)
    {
        EXPECT_LE(Distance2(p, ball.GetCentre()), ball.GetSquaredRadius() * (1.0 + 1e-9));
    }
}

// Bits 0, 1 and 2 of i choose the high side in x, y and z: i = 5 gives (hi.x, lo.y, hi.z). Equal
// bounds on one axis yield each corner twice.
std::vector<qzvector3d> BoxCorners(const qzvector3d& lo, const qzvector3d& hi)
{
    std::vector<qzvector3d> corners;
    for (int i = 0; i < 8; ++i)
    {
        corners.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    }
    return corners;
}
} // namespace

TEST(qzminiball, EnclosesEveryPointOfRandomSets)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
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
            // The floor of 1.0 keeps the tolerance above zero for a single point, where farthest
            // is 0.
            EXPECT_NEAR(farthest, ball.GetSquaredRadius(), 1e-9 * std::fmax(1.0, farthest));
        }
    }
}

TEST(qzminiball, MatchesClosedForms)
{
    const double a = 3.0;
    const double h = a / std::sqrt(2.0); // a regular tetrahedron from alternate corners of a cube of edge a / sqrt 2
    const std::vector<qzvector3d> tetrahedron = {{0, 0, 0}, {h, h, 0}, {h, 0, h}, {0, h, h}};
    const std::vector<qzvector3d> box = BoxCorners({-1, 2, 3}, {5, 4, 11});
    const std::vector<qzvector3d> flatBox = BoxCorners({-2, -1, 0}, {2, 1, 0});
    const std::vector<qzvector3d> single = {{1, 2, 3}};
    const std::vector<qzvector3d> pair = {{1, 2, 3}, {5, 2, 0}};

    struct row
    {
        const char* name;
        const std::vector<qzvector3d>& points;
        qzvector3d centre;
        double radius;
    };

    // The box has sides 6, 2 and 8, so its radius is half the diagonal, sqrt(104) / 2. The flat
    // box brings coplanar points and exact duplicates, since its top and bottom coincide. The pair
    // is 5 apart, from (4, 0, -3), which gives radius 2.5 around the midpoint.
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
        qzvector3d d = {normal(random), normal(random), normal(random)};
        const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        points.push_back(
            {centre.x + radius * d.x / length, centre.y + radius * d.y / length, centre.z + radius * d.z / length});
    }
    qzminiball ball;
    // All 5000 points lie on the surface up to rounding, so nearly any of them could serve as
    // support. Tiny distance errors must neither stall the search nor shift the result.
    ball.Compute(points.data(), points.size());
    EXPECT_NEAR(ball.GetCentre().x, centre.x, 1e-9 * radius);
    EXPECT_NEAR(ball.GetCentre().y, centre.y, 1e-9 * radius);
    EXPECT_NEAR(ball.GetCentre().z, centre.z, 1e-9 * radius);
    EXPECT_NEAR(ball.GetRadius(), radius, 1e-9 * radius);
    ExpectAllInside(ball, points);
}

TEST(qzminiball, FloatPointsAndReuseAgree)
{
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
    // The same object is used again, so anything left over from the first call would show. The
    // coordinates convert from float to double without loss, hence exact equality rather than a
    // tolerance.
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
    // The cast picks the double overload, as a bare nullptr would not say which point type is
    // meant.
    ball.Compute(static_cast<const qzvector3d*>(nullptr), 0);
    EXPECT_EQ(ball.GetSquaredRadius(), -1.0);
    // GetRadius gives 0 both for no sphere and for a single point; only the squared radius of -1
    // tells them apart.
    EXPECT_EQ(ball.GetRadius(), 0.0);

    const std::vector<qzvector3d> bad = {{nan, 0, 0}, {0, inf, 0}};
    ball.Compute(bad.data(), bad.size());
    EXPECT_EQ(ball.GetSquaredRadius(), -1.0);

    const std::vector<qzvector3d> mixed = {{nan, 0, 0}, {1, 0, 0}, {0, -inf, 0}, {3, 0, 0}};
    // Points with a NaN or infinite coordinate are skipped, not treated as an error. That leaves x
    // = 1 and x = 3, so the centre is at 2 with radius 1.
    ball.Compute(mixed.data(), mixed.size());
    EXPECT_DOUBLE_EQ(ball.GetCentre().x, 2.0);
    EXPECT_DOUBLE_EQ(ball.GetRadius(), 1.0);
}

namespace
{
// Points laid into a vertex array of stride 7 floats, the position at float 2, as a mesh patch holds them.
constexpr uint64_t kStride = 7;
constexpr uint64_t kOffset = 2;

// Point i lands at floats i * 7 + 2 to i * 7 + 4, so the second point is at 9, 10 and 11. The
// filler -999 lies far outside the test coordinates, so reading a wrong slot would visibly enlarge
// the sphere.
std::vector<float> Strided(const std::vector<qzvector3d>& points)
{
    std::vector<float> floats(points.size() * kStride, -999.0f);
    for (size_t i = 0; i < points.size(); ++i)
    {
        floats[i * kStride + kOffset] = float(points[i].x);
        floats[i * kStride + kOffset + 1] = float(points[i].y);
        floats[i * kStride + kOffset + 2] = float(points[i].z);
    }
    return floats;
}

qzvector3d Minus(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double DotOf(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The smallest sphere through every point of the support set: its centre lies in their affine hull. False when
// the set is degenerate.
bool SphereThrough(const std::vector<qzvector3d>& support, qzvector3d& centre)
{
    const qzvector3d& p0 = support[0];
    std::vector<qzvector3d> v;
    for (size_t i = 1; i < support.size(); ++i)
    {
        v.push_back(Minus(support[i], p0));
    }
    // centre = p0 + sum t_j v_j with (centre - p0) . v_i = |v_i|² / 2: a Gram system solved by elimination.
    const size_t n = v.size();
    // Room for three unknowns plus the right-hand side, so support may hold one to four points. A
    // single point gives n = 0, skips every loop and is its own centre. Two points give the one
    // equation |v|² * t = |v|² / 2, so t = 0.5 and the centre is the midpoint.
    double a[3][4] = {};
    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < n; ++j)
        {
            a[i][j] = DotOf(v[i], v[j]);
        }
        a[i][n] = 0.5 * DotOf(v[i], v[i]);
    }
    for (size_t c = 0; c < n; ++c)
    {
        size_t pivot = c;
        for (size_t r = c + 1; r < n; ++r)
        {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
            {
                pivot = r;
            }
        }
        // Repeated, collinear or coplanar points make the difference vectors dependent and leave
        // no usable pivot in some column. Rejecting the set loses nothing, because a smaller
        // subset then supports the same sphere.
        if (std::fabs(a[pivot][c]) < 1e-9)
        {
            return false;
        }
        std::swap(a[c], a[pivot]);
        // Clears the column above the pivot as well as below it, so each row ends up with one
        // unknown and needs no back substitution. Starting k at c is enough, as earlier columns of
        // the pivot row are already zero.
        for (size_t r = 0; r < n; ++r)
        {
            if (r != c)
            {
                const double f = a[r][c] / a[c][c];
                for (size_t k = c; k <= n; ++k)
                {
                    a[r][k] -= f * a[c][k];
                }
            }
        }
    }
    centre = p0;
    for (size_t j = 0; j < n; ++j)
    {
        const double t = a[j][n] / a[j][j];
        centre = {centre.x + t * v[j].x, centre.y + t * v[j].y, centre.z + t * v[j].z};
    }
    return true;
}

// The smallest enclosing sphere by trying every support set of 1 to 4 points.
void BruteForce(const std::vector<qzvector3d>& points, qzvector3d& bestCentre, double& bestRadius2)
{
    // Infinity makes the first sphere that holds all points win. With no points nothing is
    // considered, so it remains infinite and bestCentre is not set.
    bestRadius2 = std::numeric_limits<double>::infinity();
    const size_t n = points.size();
    const auto consider = [&](const std::vector<qzvector3d>& support)
    {
        qzvector3d centre;
        if (!SphereThrough(support, centre))
        {
            return;
        }
        const double r2 = Distance2(centre, support[0]);
        // The radius test comes first because it is cheap and rejects most sets before the pass
        // over all points. Any sphere that survives both tests encloses everything, so the
        // smallest survivor is the answer.
        if (r2 >= bestRadius2)
        {
            return;
        }
        for (const qzvector3d& p : points)
        {
            // The absolute 1e-24 matters when r2 is 0, as for a single point, where the relative
            // slack vanishes.
            if (Distance2(p, centre) > r2 * (1.0 + 1e-12) + 1e-24)
            {
                return;
            }
        }
        bestRadius2 = r2;
        bestCentre = centre;
    };
    // In three dimensions the smallest sphere is fixed by at most four of its points, so larger
    // sets need not be tried. Ascending indices visit each set once; 40 points make 40 + 780 +
    // 9880 + 91390 = 102090 sets.
    for (size_t i = 0; i < n; ++i)
    {
        consider({points[i]});
        for (size_t j = i + 1; j < n; ++j)
        {
            consider({points[i], points[j]});
            for (size_t k = j + 1; k < n; ++k)
            {
                consider({points[i], points[j], points[k]});
                for (size_t l = k + 1; l < n; ++l)
                {
                    consider({points[i], points[j], points[k], points[l]});
                }
            }
        }
    }
}
} // namespace

TEST(qzminiball, StridedFloatsMatchABruteForceOverSupportSets)
{
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
    {
        std::mt19937_64 random(seed);
        // Gives 3 to 40 points. The search grows with the fourth power of the count, and each
        // surviving set costs another pass over the points, so a much higher limit would slow the
        // test sharply.
        const size_t count = 3 + size_t(random() % 38);
        SCOPED_TRACE(count);
        std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
        std::vector<qzvector3d> points;
        for (size_t i = 0; i < count; ++i)
        {
            // Float values, so the strided input holds exactly these points.
            points.push_back({coordinate(random), coordinate(random), coordinate(random)});
        }
        qzvector3d centre;
        double radius2 = 0.0;
        BruteForce(points, centre, radius2);
        const std::vector<float> floats = Strided(points);
        qzminiball ball;
        // Stride and offset are counted in floats, not bytes, and the count is in points, not
        // floats.
        ball.Compute(floats.data(), count, kStride, kOffset);
        const double radius = std::sqrt(radius2);
        EXPECT_NEAR(ball.GetRadius(), radius, 1e-9 * radius);
        EXPECT_NEAR(ball.GetCentre().x, centre.x, 1e-9 * radius);
        EXPECT_NEAR(ball.GetCentre().y, centre.y, 1e-9 * radius);
        EXPECT_NEAR(ball.GetCentre().z, centre.z, 1e-9 * radius);
    }
}

TEST(qzminiball, StridedFormHandlesLinesSpheresAndRepeats)
{
    std::mt19937_64 random(12);
    std::vector<qzvector3d> line;
    for (int i = 0; i < 10000; ++i)
    {
        const double t = double(random() % 100001) / 1000.0; // 0 to 100 in steps of a thousandth
        line.push_back({1.0 + 2.0 * t, -3.0 + t, 0.5 * t});
    }
    // The random t may miss its limits, so both ends are added explicitly: t = 0 gives (1, -3, 0)
    // and t = 100 gives (201, 97, 50). These two alone fix the sphere, centred at t = 50 on (101,
    // 47, 25).
    line.push_back({1.0, -3.0, 0.0});
    line.push_back({201.0, 97.0, 50.0});
    std::normal_distribution<double> normal;
    std::vector<qzvector3d> sphere;
    for (int i = 0; i < 1000; ++i)
    {
        const qzvector3d d = {normal(random), normal(random), normal(random)};
        const double length = std::sqrt(DotOf(d, d));
        sphere.push_back({4.0 + 8.0 * d.x / length, 8.0 * d.y / length, -2.0 + 8.0 * d.z / length});
    }
    std::vector<qzvector3d> repeats;
    // 150 points but just three distinct ones, so a repeat must not be taken for a new support
    // point. The hypotenuse from (3, 0, 0) to (0, 4, 0) is 5 long, hence radius 2.5 around its
    // midpoint.
    for (int i = 0; i < 50; ++i)
    {
        repeats.push_back({0, 0, 0});
        repeats.push_back({3, 0, 0});
        repeats.push_back({0, 4, 0});
    }

    struct shape_case
    {
        const char* name;
        const std::vector<qzvector3d>& points;
        qzvector3d centre;
        double radius;
        double tolerance; // of the float conversion of the points
    };

    // The line and the sphere lose digits when converted to float, so their points end up slightly
    // off the ideal shape and get 1e-5 of the radius. The triangle's corners are whole numbers
    // that float holds exactly, which allows 1e-9.
    const shape_case cases[] = {
        {"10000 collinear points", line, {101.0, 47.0, 25.0}, 0.5 * std::sqrt(200.0 * 200 + 100 * 100 + 50 * 50), 1e-5},
        {"1000 points on a sphere", sphere, {4.0, 0.0, -2.0}, 8.0, 1e-5},
        {"repeated corners of a right triangle", repeats, {1.5, 2.0, 0.0}, 2.5, 1e-9},
    };
    for (const shape_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<float> floats = Strided(c.points);
        qzminiball ball;
        ball.Compute(floats.data(), c.points.size(), kStride, kOffset);
        EXPECT_NEAR(ball.GetCentre().x, c.centre.x, c.tolerance * c.radius);
        EXPECT_NEAR(ball.GetCentre().y, c.centre.y, c.tolerance * c.radius);
        EXPECT_NEAR(ball.GetCentre().z, c.centre.z, c.tolerance * c.radius);
        EXPECT_NEAR(ball.GetRadius(), c.radius, c.tolerance * c.radius);
        for (size_t i = 0; i < c.points.size(); ++i)
        {
            // Reads back the rounded floats that Compute was given. The original doubles may lie
            // just outside the sphere by the conversion error, which is larger than the slack of
            // 1e-9.
            const qzvector3d p = {floats[i * kStride + kOffset], floats[i * kStride + kOffset + 1],
                                  floats[i * kStride + kOffset + 2]};
            EXPECT_LE(Distance2(p, ball.GetCentre()), ball.GetSquaredRadius() * (1.0 + 1e-9));
        }
    }
}
