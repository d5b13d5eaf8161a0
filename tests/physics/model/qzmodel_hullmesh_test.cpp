/*
 * Builds hull meshes from fuselage stations, wing stations and wheel shapes and checks their
 * counts, coordinates, closure and winding. Vertices are packed as three floats each and triangles
 * as three vertex indices, so the tests reach coordinate k of vertex n at 3n + k. Closure and
 * consistent winding come from a shared helper, and a signed volume then tells whether the
 * consistent direction is outward.
 */
#include "physics/model/qzmodel_composites.h"
#include "physics/model/qzmodel_hullmesh.h"
#include "support/qztest_closedmesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace
{
bool IsClosedAndConsistent(const qzmodel_hullmesh& mesh)
{
    const qzlist<int32_t>& t = mesh.GetTriangles();
    return qztest_IsClosedAndConsistent(t.data, t.count, mesh.GetVertexCount());
}

struct Stations
{
    explicit Stations(int n)
    {
        // Every list changes from station to station, and a rises by 0.3 each time, so no two
        // stations coincide.
        for (int i = 0; i < n; ++i)
        {
            a.push_back(0.3 * i);
            b.push_back(0.01 * i);
            c.push_back(0.02 * i * i);
            d.push_back(0.2 + 0.05 * i);
            e.push_back(0.1 + 0.01 * i);
        }
    }

    qzmodel_fuselagestations Fuselage() const
    {
        // Points into this object's vectors, so it must outlive the use of the result.
        return {nullptr, int32_t(a.size()), a.data(), b.data(), c.data(), d.data(), e.data(), false};
    }

    // Span along y at a; leading edge d, trailing edge -e.
    qzmodel_wingstations Wing()
    {
        // Flips the signs in place. Call this once per object and after Fuselage, which reads the
        // same list as its heights.
        for (double& t : e)
        {
            t = -t;
        }
        return {nullptr, int32_t(a.size()), a.data(), d.data(), e.data(), c.data(), false};
    }

    std::vector<double> a, b, c, d, e;
};
} // namespace

TEST(qzmodel_hullmesh, CountsFollowTheStationCount)
{
    for (int n = 1; n <= 6; ++n)
    {
        SCOPED_TRACE(n);
        Stations stations(n);
        qzmodel_hullmesh fuselage;
        qzmodel_hullmesh wing;
        EXPECT_EQ(fuselage.BuildFuselage(stations.Fuselage()), n >= 2);
        EXPECT_EQ(wing.BuildWing(stations.Wing()), n >= 2);
        // A single station encloses nothing, so both builders refuse it and leave their meshes
        // empty.
        if (n < 2)
        {
            EXPECT_EQ(fuselage.GetVertexCount() + wing.GetVertexCount(), 0u);
            continue;
        }
        // Eight vertices per ring and one centre for each end. Triangles are 16 per gap and 8 per
        // cap: n = 2 gives 18 vertices and 16 + 16 = 32 triangles.
        EXPECT_EQ(fuselage.GetVertexCount(), uint64_t(8 * n + 2));
        EXPECT_EQ(fuselage.GetTriangleCount(), uint64_t(16 * n));
        // Four vertices per section, 8 triangles per gap and 2 per end: n = 2 gives 8 vertices and
        // 8 + 4 = 12 triangles.
        EXPECT_EQ(wing.GetVertexCount(), uint64_t(4 * n));
        EXPECT_EQ(wing.GetTriangleCount(), uint64_t(8 * n - 4));
        EXPECT_TRUE(IsClosedAndConsistent(fuselage));
        EXPECT_TRUE(IsClosedAndConsistent(wing));
    }
}

TEST(qzmodel_hullmesh, WheelBoxSpansSeventyPercentOfTheRadius)
{
    qzmodel_wheelshape shape;
    shape.radius = 0.5;
    qzmodel_hullmesh mesh;
    ASSERT_TRUE(mesh.BuildWheel(shape));
    EXPECT_EQ(mesh.GetVertexCount(), 8u);
    EXPECT_EQ(mesh.GetTriangleCount(), 12u);
    EXPECT_TRUE(IsClosedAndConsistent(mesh));
    // Limits start far outside the box, so the first vertex replaces them all.
    float low[3] = {1e9f, 1e9f, 1e9f};
    float high[3] = {-1e9f, -1e9f, -1e9f};
    const qzlist<float>& v = mesh.GetVertices();
    for (uint64_t i = 0; i < v.count; ++i)
    {
        // The remainder picks the axis: float 7 is the y of vertex 2.
        low[i % 3] = std::min(low[i % 3], v[i]);
        high[i % 3] = std::max(high[i % 3], v[i]);
    }
    // Half extents for radius 0.5: 0.7071 × 0.5 = 0.35355 along x and z, and half of that along y.
    const float expected[3] = {0.35355f, 0.176775f, 0.35355f};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_FLOAT_EQ(low[k], -expected[k]);
        EXPECT_FLOAT_EQ(high[k], expected[k]);
    }
}

TEST(qzmodel_hullmesh, FuselageRingFollowsWidthAndHeight)
{
    const double x[] = {1.0, 2.0};
    const double y[] = {0.0, 0.0};
    const double z[] = {0.5, 0.5};
    const double w[] = {0.2, 0.2};
    // Height differs from width, so a ring that mixed them up would fail: vertex 1 lies 0.0707 out
    // in y but 0.1414 up in z.
    const double h[] = {0.4, 0.4};
    qzmodel_hullmesh mesh;
    ASSERT_TRUE(mesh.BuildFuselage({nullptr, 2, x, y, z, w, h, false}));
    const qzlist<float>& v = mesh.GetVertices();
    // Vertex 1: (x, y + c w, z + c h); vertex 16: the first centre.
    EXPECT_FLOAT_EQ(v[3], 1.0f);
    EXPECT_FLOAT_EQ(v[4], 0.35355f * 0.2f);
    EXPECT_FLOAT_EQ(v[5], 0.5f + 0.35355f * 0.4f);
    // Two rings of eight take vertices 0 to 15, so the centres are 16 and 17 and their x values
    // sit at floats 48 and 51.
    EXPECT_FLOAT_EQ(v[48], 1.0f);
    EXPECT_FLOAT_EQ(v[51], 2.0f);
}

TEST(qzmodel_hullmesh, WingWedgeAndCoincidentStations)
{
    const double y[] = {0.0, 1.0, 1.0};
    const double le[] = {0.1, 0.1, 0.1};
    const double te[] = {-0.1, -0.1, -0.1};
    const double z[] = {0.0, 0.0, 0.0};
    qzmodel_hullmesh mesh;
    // A count of 2 leaves the third, coincident station out of this first build.
    ASSERT_TRUE(mesh.BuildWing({nullptr, 2, y, le, te, z, false}));
    const qzlist<float>& v = mesh.GetVertices();
    // t = 0.02: the leading edge 0.02 either side in z, the trailing edge 0.01.
    EXPECT_FLOAT_EQ(v[2], -0.02f);
    EXPECT_FLOAT_EQ(v[5], 0.02f);
    EXPECT_FLOAT_EQ(v[8], 0.01f);
    EXPECT_FLOAT_EQ(v[11], -0.01f);
    // The last two stations coincide: the tip gets no thickness instead of a division by zero.
    ASSERT_TRUE(mesh.BuildWing({nullptr, 3, y, le, te, z, false}));
    for (float value : mesh.GetVertices())
    {
        EXPECT_TRUE(std::isfinite(value));
    }
}

namespace
{
// Six times the volume the triangles enclose: positive when they turn counter-clockwise seen from outside.
double SignedVolume(const qzmodel_hullmesh& mesh)
{
    const qzlist<float>& v = mesh.GetVertices();
    const qzlist<int32_t>& t = mesh.GetTriangles();
    double volume = 0.0;
    // Written as i + 2 < count because count - 2 on an unsigned value would wrap for an empty
    // list.
    for (uint64_t i = 0; i + 2 < t.count; i += 3)
    {
        const float* a = &v[3 * uint64_t(t[i])];
        const float* b = &v[3 * uint64_t(t[i + 1])];
        const float* c = &v[3 * uint64_t(t[i + 2])];
        // Adds a · (b × c), six times the signed volume of the tetrahedron from the origin to the
        // triangle. On a closed mesh the parts outside the hull cancel, so the origin may lie
        // anywhere. Products are taken in double to limit rounding.
        volume += a[0] * (double(b[1]) * c[2] - double(b[2]) * c[1]) +
                  a[1] * (double(b[2]) * c[0] - double(b[0]) * c[2]) +
                  a[2] * (double(b[0]) * c[1] - double(b[1]) * c[0]);
    }
    return volume;
}
} // namespace

TEST(qzmodel_hullmesh, HullsWindOutwardWhicheverWayTheStationsRun)
{
    const double ahead[] = {0.5, 0.0};
    const double behind[] = {0.0, 0.5};
    const double zero[] = {0.0, 0.0};
    const double size[] = {0.2, 0.2};
    const double rightSpan[] = {0.0, 1.0};
    const double leftSpan[] = {0.0, -1.0};
    const double front[] = {0.2, 0.2};
    const double back[] = {-0.1, -0.1};

    struct Case
    {
        const char* name;
        int kind; // 0 fuselage, 1 wing, 2 wheel
        const double* a;
        const double* b;
        const double* c;
        double radius;
        int32_t firstTriangle[3]; // as the recipe lists it, or turned over
    };

    // Each shape appears with its input running both ways. Reversing the fuselage, swapping the
    // wing edges or negating the radius turns the first triangle over, while a left wing keeps the
    // order of a right one. Fields a kind does not use are null or zero.
    const Case cases[] = {
        {"fuselage listed nose first", 0, ahead, nullptr, nullptr, 0.0, {16, 0, 1}},
        {"fuselage listed tail first", 0, behind, nullptr, nullptr, 0.0, {16, 1, 0}},
        {"right wing", 1, rightSpan, front, back, 0.0, {0, 1, 2}},
        {"left wing", 1, leftSpan, front, back, 0.0, {0, 1, 2}},
        {"wing with its edges swapped", 1, rightSpan, back, front, 0.0, {0, 2, 1}},
        {"wheel", 2, nullptr, nullptr, nullptr, 0.5, {0, 2, 1}},
        {"wheel of negative radius", 2, nullptr, nullptr, nullptr, -0.5, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzmodel_hullmesh mesh;
        if (c.kind == 0)
        {
            ASSERT_TRUE(mesh.BuildFuselage({nullptr, 2, c.a, zero, zero, size, size, false}));
        }
        else if (c.kind == 1)
        {
            ASSERT_TRUE(mesh.BuildWing({nullptr, 2, c.a, c.b, c.c, zero, false}));
        }
        else
        {
            qzmodel_wheelshape shape;
            shape.radius = c.radius;
            ASSERT_TRUE(mesh.BuildWheel(shape));
        }
        // Both checks are needed: an inside-out hull can still be closed and consistent, and a
        // positive total alone could hide one turned triangle.
        EXPECT_GT(SignedVolume(mesh), 0.0);
        EXPECT_TRUE(IsClosedAndConsistent(mesh));
        const qzlist<int32_t>& t = mesh.GetTriangles();
        EXPECT_EQ(t[0], c.firstTriangle[0]);
        EXPECT_EQ(t[1], c.firstTriangle[1]);
        EXPECT_EQ(t[2], c.firstTriangle[2]);
    }
}
