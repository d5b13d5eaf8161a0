/*
 * Checks ropegraphics, which smooths received rope points with a Catmull–Rom spline and lays a
 * tube of rings around the result. Ring centres and the origin are ready as soon as a message has
 * been taken, while the vertices wait for UpdateCustomGeometry. The expected centres come from
 * Hermite, a separate double precision form of the same cubic, so the test does not repeat the
 * code it checks. Further tests cover frames, pulleys, degenerate ropes and refused counts, and
 * the last one runs real models from their files through message delivery to the finished mesh.
 */
#include "graphics/customgraphics_testing.h"
#include "graphics/math/graphics_custommath.h"
#include "graphics/procedural/ropegraphics.h"
#include "physics/bodies/rope.h"
#include "physics/model/qzmodel.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace customgraphics_testing;

namespace
{
constexpr uint32_t kRopeCenters = 17;
// Far from the world origin: the node keeps its points relative to the first one.
const qzvector3d kWorld{1000.0, -2000.0, 50.0};

// A pulley of -1 means none. The circle count includes the seam point and SetUp does not add one,
// unlike for the drogue: with 5, a ring has five vertices and four distinct directions.
void SetUpRope(ropegraphics& rope, int32_t elements, int32_t subSteps, int32_t pulley = -1, int32_t circle = 5,
               float radius = 0.1f)
{
    rope.SetName(Text("tow"));
    rope.m_CentersID.id = kRopeCenters;
    rope.m_NumElements = elements;
    rope.m_SubSteps = subSteps;
    rope.m_PulleyN = pulley;
    rope.m_PointsPerCircle = circle;
    rope.m_Radius = radius;
    rope.SetUp(Text("/nowhere/"));
}

payload RopeCentres(const std::vector<qzvector3d>& points)
{
    payload p;
    for (const qzvector3d& point : points)
    {
        // The offset is added in double, as a sender in world coordinates would have it; the node
        // has to take it off again before it stores floats.
        p.Add({kWorld.x + point.x, kWorld.y + point.y, kWorld.z + point.z});
    }
    return p;
}

qzvector3d RopeSub(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The cubic Hermite segment from p1 to p2 with the Catmull–Rom tangents (p2 − p0) / 2 and (p3 − p1) / 2, in
// double precision: the spline written another way.
qzvector3d Hermite(const qzvector3d& p0, const qzvector3d& p1, const qzvector3d& p2, const qzvector3d& p3, double t)
{
    const double h00 = 2 * t * t * t - 3 * t * t + 1;
    const double h10 = t * t * t - 2 * t * t + t;
    const double h01 = -2 * t * t * t + 3 * t * t;
    const double h11 = t * t * t - t * t;
    // Works on one axis, with a to d taken from p0 to p3. At t = 0.5 the weights are 0.5, 0.125,
    // 0.5 and -0.125, which comes to 9/16 of (b + c) less 1/16 of (a + d).
    const auto one = [&](double a, double b, double c, double d)
    { return h00 * b + h10 * 0.5 * (c - a) + h01 * c + h11 * 0.5 * (d - b); };
    return {one(p0.x, p1.x, p2.x, p3.x), one(p0.y, p1.y, p2.y, p3.y), one(p0.z, p1.z, p2.z, p3.z)};
}

qzvector3d ToDouble(const qzvector3f& v)
{
    return {v.x, v.y, v.z};
}
} // namespace

TEST(ropegraphics, SplinePassesThroughItsPointsAndIsTheCubic)
{
    // A fixed seed gives the generator the same sequence on each run, so a failing trial can be
    // repeated.
    std::mt19937 random(183);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    for (int trial = 0; trial < 20; ++trial)
    {
        qzvector3f p[4];
        for (qzvector3f& point : p)
        {
            point = {coordinate(random), coordinate(random), coordinate(random)};
        }
        // The curve has to meet the two middle points at t 0 and t 1; the outer two only shape the
        // tangents. The midpoint then checks that shape, which the ends alone would not show.
        ExpectNear(ToDouble(graphics_custommath_CatmullRom(p[0], p[1], p[2], p[3], 0.0f)), ToDouble(p[1]), 1e-5, "t 0");
        ExpectNear(ToDouble(graphics_custommath_CatmullRom(p[0], p[1], p[2], p[3], 1.0f)), ToDouble(p[2]), 1e-4, "t 1");
        ExpectNear(ToDouble(graphics_custommath_CatmullRom(p[0], p[1], p[2], p[3], 0.5f)),
                   Hermite(ToDouble(p[0]), ToDouble(p[1]), ToDouble(p[2]), ToDouble(p[3]), 0.5), 1e-4, "t 0.5");
    }
}

TEST(ropegraphics, RingsAreThePointsAndTheSplineBetween)
{
    const std::vector<qzvector3d> points = {{0, 0, 0}, {1, 1, 0}, {3, 0, 1}, {4, -2, 2}, {6, -2, 1}};

    struct Case
    {
        int32_t elements;
        int32_t subSteps;
        int32_t pulley;
        std::vector<double> t;            // per ring: t of its segment
        std::vector<std::vector<int>> of; // per segment: the four points smoothed
    };

    // At an end of a run the missing neighbour is replaced by the end point itself, so segment 0
    // uses {0, 0, 1, 2}. With a pulley at 2, segment 1 uses {0, 1, 2, 2} and segment 2 uses {2, 2,
    // 3, 4}; without one they would reach across as {0, 1, 2, 3} and {1, 2, 3, 4}. An empty t list
    // skips the check of the parameter.
    const Case cases[] = {
        {3, 1, -1, {0, 0, 1}, {{0, 0, 1, 2}, {0, 1, 2, 2}}},
        {3, 4, -1, {0, .25, .5, .75, 0, .25, .5, .75, 1}, {{0, 0, 1, 2}, {0, 1, 2, 2}}},
        // The pulley at point 2 ends both runs there: each is smoothed with its own points only.
        {5, 4, 2, {}, {{0, 0, 1, 2}, {0, 1, 2, 2}, {2, 2, 3, 4}, {2, 3, 4, 4}}},
        // A pulley at 0 is none.
        {4, 2, 0, {}, {{0, 0, 1, 2}, {0, 1, 2, 3}, {1, 2, 3, 3}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.elements) + " elements, " + std::to_string(c.subSteps) + " sub-steps, pulley " +
                     std::to_string(c.pulley));
        currentrenderer current;
        ropegraphics rope;
        SetUpRope(rope, c.elements, c.subSteps, c.pulley);
        // Each segment gives subSteps rings and the last point closes the rope: 3 elements with 4
        // sub-steps make 2 * 4 + 1 = 9 rings.
        const int32_t rings = (c.elements - 1) * c.subSteps + 1;
        ASSERT_EQ(rope.GetRingCount(), rings);
        ASSERT_EQ(Vertices(rope).size(), size_t(rings * 5));
        // Six indices a quad and four quads between two rings: the tube has no back faces, so
        // nothing is doubled as it is for the drogue and the ribbon.
        EXPECT_EQ(IndexCount(rope), uint64_t(6 * (rings - 1) * 4));
        const std::vector<qzvector3d> used(points.begin(), points.begin() + c.elements);
        EXPECT_TRUE(RopeCentres(used).SendTo(rope, kRopeCenters));
        ExpectNear(rope.GetOrigin(), kWorld, 0.0, "origin");
        for (int32_t k = 0; k < rings; ++k)
        {
            // The last ring has no segment of its own and is clamped to the end of the one before.
            // With 3 elements and 4 sub-steps, k = 8 would give segment 2; clamped to 1 it gets t
            // = (8 - 4) / 4 = 1.
            const int32_t segment = std::min(k / c.subSteps, c.elements - 2);
            const double t = double(k - segment * c.subSteps) / c.subSteps;
            if (!c.t.empty())
            {
                EXPECT_NEAR(t, c.t[size_t(k)], 1e-12);
            }
            const std::vector<int>& four = c.of[size_t(segment)];
            const qzvector3d expected =
                Hermite(used[size_t(four[0])], used[size_t(four[1])], used[size_t(four[2])], used[size_t(four[3])], t);
            ExpectNear(ToDouble(rope.GetRingCentres()[uint64_t(k)]), expected, 2e-6, "ring " + std::to_string(k));
        }
        for (int32_t i = 0; i < c.elements; ++i)
        {
            // The received points are rings themselves, exactly.
            const qzvector3f ring = rope.GetRingCentres()[uint64_t(i * c.subSteps)];
            // A tolerance of zero works because the points and kWorld are whole numbers, which
            // double and float both hold exactly at this size. It also shows that the rings at the
            // points carry no rounding from the spline.
            ExpectNear(ToDouble(ring), used[size_t(i)], 0.0, "point " + std::to_string(i));
        }
        EXPECT_TRUE(rope.UpdateCustomGeometry());
        ExpectUnitNormals(Vertices(rope));
    }
}

// A straight rope along x makes each frame readable: row 0 is the tangent, row 1 the side and row
// 2 the up direction, where profile point 0 sits. Four points a ring leave three distinct
// directions, 120 degrees apart.
TEST(ropegraphics, FramesProfileAndTextureCoordinates)
{
    currentrenderer current;
    ropegraphics rope;
    SetUpRope(rope, 3, 2, -1, 4, 0.25f);
    RopeCentres({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}).SendTo(rope, kRopeCenters);
    ASSERT_TRUE(rope.UpdateCustomGeometry());
    const std::vector<vertex> vertices = Vertices(rope);
    ASSERT_EQ(vertices.size(), 5u * 4u);
    for (int32_t k = 0; k < 5; ++k)
    {
        const graphics_customframe& frame = rope.GetRingFrames()[uint64_t(k)];
        ExpectNear(ToDouble(frame.row[0]), {1, 0, 0}, 1e-6, "tangent");
        ExpectNear(ToDouble(frame.row[1]), {0, 1, 0}, 1e-6, "side");
        ExpectNear(ToDouble(frame.row[2]), {0, 0, 1}, 1e-6, "up");
        // The spline's clamped ends space the rings unevenly, but all lie on the x axis.
        const qzvector3d centre = ToDouble(rope.GetRingCentres()[uint64_t(k)]);
        // Only y and z are fixed here. The clamped ends put the rings at x = 0, 0.4375, 1, 1.5625
        // and 2.
        ExpectNear(centre, {centre.x, 0, 0}, 0.0, "ring centre");
        const vertex& top = vertices[size_t(k * 4)];
        ExpectNear(top.position, {centre.x, 0, 0.25}, 1e-6, "profile point 0");
        ExpectNear(top.normal, {0, 0, 1}, 1e-6, "its normal");
        // The seam point repeats the first; its v stays short of 1.
        const vertex& seam = vertices[size_t(k * 4 + 3)];
        ExpectNear(seam.position, top.position, 1e-6, "seam");
        EXPECT_NEAR(seam.v, 0.75, 1e-6);
        for (int32_t j = 0; j < 4; ++j)
        {
            // u counts rings and not length: ring 1 lies at x = 0.4375 of 2 but gets u = 1/4. v
            // divides by the number of points, seam included, so it ends at 3/4.
            EXPECT_NEAR(vertices[size_t(k * 4 + j)].u, 0.25 * k, 1e-6);
            EXPECT_NEAR(vertices[size_t(k * 4 + j)].v, 0.25 * j, 1e-6);
            // Every vertex lies Radius from the centre along its own normal.
            const vertex& p = vertices[size_t(k * 4 + j)];
            ExpectNear(RopeSub(p.position, centre), {0.25 * p.normal.x, 0.25 * p.normal.y, 0.25 * p.normal.z}, 1e-6,
                       "radial");
        }
    }
    ExpectUnitNormals(vertices);
}

// Covers the two cases where a frame cannot come from the usual directions. On a vertical rope the
// tangent is parallel to world up, so their cross product vanishes and the side has to be a fixed
// one, (0, 1, 0). With all points in one place there is no tangent at all, and the normals must
// still have unit length.
TEST(ropegraphics, VerticalAndCollapsedRopesKeepAFrame)
{
    currentrenderer current;
    ropegraphics rope;
    SetUpRope(rope, 3, 1);
    // Hanging straight down, then all points in one place.
    RopeCentres({{0, 0, 0}, {0, 0, -1}, {0, 0, -2}}).SendTo(rope, kRopeCenters);
    ASSERT_TRUE(rope.UpdateCustomGeometry());
    const graphics_customframe& frame = rope.GetRingFrames()[1];
    ExpectNear(ToDouble(frame.row[0]), {0, 0, -1}, 1e-6, "tangent");
    ExpectNear(ToDouble(frame.row[1]), {0, 1, 0}, 0.0, "side");
    // Up is the tangent crossed with the side: (0, 0, -1) cross (0, 1, 0) is (1, 0, 0).
    ExpectNear(ToDouble(frame.row[2]), {1, 0, 0}, 1e-6, "up");
    ExpectUnitNormals(Vertices(rope));
    RopeCentres({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}).SendTo(rope, kRopeCenters);
    ASSERT_TRUE(rope.UpdateCustomGeometry());
    ExpectUnitNormals(Vertices(rope));
}

TEST(ropegraphics, RebuildsOnceAfterNewPointsWithTheLastSet)
{
    currentrenderer current;
    ropegraphics rope;
    SetUpRope(rope, 2, 1);
    // Until positions arrive every vertex is at the origin, and there is nothing to rebuild.
    for (const vertex& v : Vertices(rope))
    {
        ExpectNear(v.position, {0, 0, 0}, 0.0, "before");
    }
    EXPECT_FALSE(rope.UpdateCustomGeometry());

    // Another id is refused and changes nothing.
    EXPECT_FALSE(RopeCentres({{0, 0, 0}, {1, 0, 0}}).SendTo(rope, kRopeCenters + 1));
    // Id 0 is refused as well as a wrong one.
    EXPECT_FALSE(RopeCentres({{0, 0, 0}, {1, 0, 0}}).SendTo(rope, 0));
    EXPECT_FALSE(rope.UpdateCustomGeometry());

    EXPECT_TRUE(RopeCentres({{0, 0, 0}, {1, 0, 0}}).SendTo(rope, kRopeCenters));
    // Two messages before one update: the second replaces the first, and the pair costs a single
    // rebuild.
    EXPECT_TRUE(RopeCentres({{5, 0, 0}, {5, 2, 0}}).SendTo(rope, kRopeCenters));
    EXPECT_TRUE(rope.UpdateCustomGeometry());
    EXPECT_FALSE(rope.UpdateCustomGeometry());
    ExpectNear(rope.GetOrigin(), {kWorld.x + 5, kWorld.y, kWorld.z}, 0.0, "origin");
    const std::vector<vertex> vertices = Vertices(rope);
    // Vertex 5 is point 0 of ring 1. Its centre is (5, 2, 0) less the first point (5, 0, 0), and
    // the radius of 0.1 along up gives (0, 2, 0.1).
    ExpectNear(vertices[5].position, {0, 2, 0.1}, 1e-6, "last ring, top");

    // A payload shorter than the points is taken but not read.
    EXPECT_TRUE(RopeCentres({{7, 0, 0}, {8, 0, 0}}).SendTo(rope, kRopeCenters, 47));
    EXPECT_FALSE(rope.UpdateCustomGeometry());
    ExpectNear(rope.GetOrigin(), {kWorld.x + 5, kWorld.y, kWorld.z}, 0.0, "origin kept");
    // A later property change does not resize the mesh or reach past it.
    rope.m_PointsPerCircle = 50;
    rope.m_SubSteps = 9;
    EXPECT_TRUE(RopeCentres({{7, 0, 0}, {8, 0, 0}}).SendTo(rope, kRopeCenters));
    EXPECT_TRUE(rope.UpdateCustomGeometry());
    EXPECT_EQ(Vertices(rope).size(), 10u);
}

TEST(ropegraphics, UnusableCountsBuildNoMeshWithOneWarning)
{
    struct Case
    {
        int32_t elements;
        int32_t circle;
        int32_t subSteps;
        int32_t pulley;
        const char* warning;
    };

    // The size check multiplies elements, sub-steps and circle points, as in 3 * 2^30 * 5 =
    // 16106127360, which is an upper bound on the real count. The product needs 64 bits: 2^20 *
    // 2^20 is 2^40, whose low 32 bits are 0, so in 32 bits it would slip under the limit. PulleyN
    // is an index into the elements, so with 3 of them the value 3 is already out of range.
    const Case cases[] = {
        {0, 5, 4, -1, "WARNING: ropegraphics 'tow': NumElements 0 is not at least 2; no mesh built"},
        {1, 5, 4, -1, "WARNING: ropegraphics 'tow': NumElements 1 is not at least 2; no mesh built"},
        {3, 1, 4, -1, "WARNING: ropegraphics 'tow': PointsPerCircle 1 is not at least 2; no mesh built"},
        {3, 5, 0, -1, "WARNING: ropegraphics 'tow': SubSteps 0 is not at least 1; no mesh built"},
        {3, 5, 4, 3, "WARNING: ropegraphics 'tow': PulleyN 3 is not below NumElements; no mesh built"},
        // Counts that multiply past what a mesh may hold, or past 32 bits.
        {3, 5, 1 << 30, -1,
         "WARNING: ropegraphics 'tow': its counts make 16106127360 vertices, above 4194304; no "
         "mesh built"},
        {1 << 20, 1 << 20, 1, -1,
         "WARNING: ropegraphics 'tow': its counts make 1099511627776 vertices, above "
         "4194304; no mesh built"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.warning);
        currentrenderer current;
        qztest_logcapture log;
        ropegraphics rope;
        SetUpRope(rope, c.elements, c.subSteps, c.pulley, c.circle);
        EXPECT_EQ(rope.GetCustomGeometry(), nullptr);
        EXPECT_EQ(log.Count("WARNING"), 1) << log.GetText();
        EXPECT_TRUE(log.Contains(c.warning)) << log.GetText();
        // Its messages are still its own, and nothing is drawn from them.
        EXPECT_TRUE(RopeCentres({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}).SendTo(rope, kRopeCenters));
        EXPECT_FALSE(rope.UpdateCustomGeometry());
    }
}

// Ties the data files to the code: the node has to listen to the id under which the model knows
// the rope's centres, expect as many points as the rope has elements, and find its texture beside
// the model.
TEST(ropegraphics, TheLaunchAidRopesAreDrawnFromTheirCentres)
{
    for (const char* file : {"rope/rope.qzd", "winch/winch.qzd", "winch_large/winch_large.qzd"})
    {
        SCOPED_TRACE(file);
        currentrenderer current;
        qztest_logcapture log;
        const std::string path = std::string(QZ_SOURCE_DIR) + "/data/objects/" + file;
        qzmodel model;
        ASSERT_TRUE(model.LoadDynamics(qzstring_path::ConstructFromChars(path.size(), path.c_str())));
        rope* line = nullptr;
        for (qzuniverse* component : model.GetComponents())
        {
            // Keeps the first match and ignores later ones; the node is picked the same way below.
            // Both pointers are borrowed from the model, so they are used only while it lives.
            line = line != nullptr ? line : dynamic_cast<rope*>(component);
        }
        ropegraphics* node = nullptr;
        for (qzgraphics* visual : model.GetVisualNodes())
        {
            node = node != nullptr ? node : dynamic_cast<ropegraphics*>(visual);
        }
        ASSERT_NE(line, nullptr);
        ASSERT_NE(node, nullptr);
        // The components are initialised before the rope is asked for its element count and
        // positions further down.
        for (qzuniverse* component : model.GetComponents())
        {
            component->SetAirData(model.GetAirData());
            component->Initialise();
        }
        const qzstring centres = line->GetName().Concat(".Centers");
        EXPECT_NE(node->m_CentersID.id, 0u);
        EXPECT_EQ(node->m_CentersID.id, uint32_t(model.GetMessageID(centres)));
        EXPECT_EQ(node->m_NumElements, line->GetElementCount());
        // Set up as the scene does, with the model's folder: the texture beside the model is found.
        const std::string folder = path.substr(0, path.rfind('/') + 1);
        node->SetUp(Text(folder));
        ASSERT_NE(node->GetCustomGeometry(), nullptr);
        EXPECT_FALSE(log.Contains("not found")) << log.GetText();
        EXPECT_FALSE(node->GetCustomGeometry()->patch_list[0].material->texture_list[0].texture.IsEmpty());

        // The rope's centres, as its messages carry them, through the model's delivery.
        std::vector<qzvector3d> points;
        for (int32_t i = 0; i < line->GetElementCount(); ++i)
        {
            points.push_back(line->GetPosition(i));
        }
        // The first message of an id finds its receivers as it is delivered.
        model.QueueMessage(int32_t(node->m_CentersID.id), uint32_t(points.size() * 24), points.data());
        model.DeliverMessages();
        ASSERT_TRUE(node->UpdateCustomGeometry());
        ExpectNear(node->GetOrigin(), points[0], 0.0, "origin");
        const qzvector3f last = node->GetRingCentres()[uint64_t(node->GetRingCount() - 1)];
        // Ring centres are floats relative to the first point, so the expected value is a
        // difference, compared with a looser tolerance than the whole-number points above.
        ExpectNear(ToDouble(last), RopeSub(points.back(), points[0]), 1e-3, "last ring");
        ExpectUnitNormals(Vertices(*node));
    }
}
