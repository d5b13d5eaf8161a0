/*
 * Builds collision hulls for fuselages, wings and wheels from small station tables and checks
 * their vertex counts, closure and selected coordinates. The vertex list is flat, three floats per
 * vertex, so vertex k starts at index 3k. Station structures carry only pointers and a count, so
 * the arrays behind them have to live until the build returns.
 */
#include "physics/qzmodel_composites.h"
#include "physics/qzmodel_hullmesh.h"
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

// Five generated columns serve both shapes: a fuselage reads them as x, y, z, width and height, a
// wing takes a, d, e and c as span, leading edge, trailing edge and z.
struct Stations
{
    explicit Stations(int n)
    {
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
        return {nullptr, int32_t(a.size()), a.data(), b.data(), c.data(), d.data(), e.data(), false};
    }

    // Span along y at a; leading edge d, trailing edge -e.
    qzmodel_wingstations Wing()
    {
        // The sign flip changes e in place. Fuselage() therefore has to be used before Wing() on
        // the same object, or its heights would be negative, and a second Wing() call would flip e
        // back.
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
        // A single station encloses no volume: the build returns false and leaves the mesh empty.
        if (n < 2)
        {
            EXPECT_EQ(fuselage.GetVertexCount() + wing.GetVertexCount(), 0u);
            continue;
        }
        // A closed surface without holes has 2V - 4 triangles, which ties these formulas together.
        // For n = 2 the fuselage has 18 vertices and 32 triangles, the wing 8 and 12.
        EXPECT_EQ(fuselage.GetVertexCount(), uint64_t(8 * n + 2));
        EXPECT_EQ(fuselage.GetTriangleCount(), uint64_t(16 * n));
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
    float low[3] = {1e9f, 1e9f, 1e9f};
    float high[3] = {-1e9f, -1e9f, -1e9f};
    const qzlist<float>& v = mesh.GetVertices();
    for (uint64_t i = 0; i < v.count; ++i)
    {
        low[i % 3] = std::min(low[i % 3], v[i]);
        high[i % 3] = std::max(high[i % 3], v[i]);
    }
    // 0.35355 is 0.7071 times the radius of 0.5, and the y half extent is half of that. Only the
    // radius is set; the shape's other values keep their defaults.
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
    const double h[] = {0.4, 0.4};
    qzmodel_hullmesh mesh;
    ASSERT_TRUE(mesh.BuildFuselage({nullptr, 2, x, y, z, w, h, false}));
    const qzlist<float>& v = mesh.GetVertices();
    // Vertex 1: (x, y + c w, z + c h); vertex 16: the first centre.
    EXPECT_FLOAT_EQ(v[3], 1.0f);
    // 0.35355 * 0.2 = 0.07071 sideways, and 0.5 + 0.35355 * 0.4 = 0.64142 in height.
    EXPECT_FLOAT_EQ(v[4], 0.35355f * 0.2f);
    EXPECT_FLOAT_EQ(v[5], 0.5f + 0.35355f * 0.4f);
    // Two rings of eight vertices come first, so the end centres are vertices 16 and 17, at
    // indices 48 and 51.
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
    // The count of 2 hides the third, coincident station from this first build. The 0.02 below is
    // a tenth of the chord 0.1 - (-0.1) = 0.2.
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
