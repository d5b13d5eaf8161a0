/*
 * Checks the mesh contact record from construction to contacts. A Source view of points and
 * indices goes into the constructor with a placement, which yields vertices, triangles and a
 * bounding sphere in body coordinates. The later tests follow the run-time order: GatherStatic
 * picks candidate vertices near the static ground for a position, velocity and interval, then
 * CollideStatic turns those candidates into contacts. The ground lives in a contact_world that
 * each such test fills before gathering.
 */
#include "physics/collision/qzcontactsolver_mesh.h"
#include "physics/collision/qzcontactsolver_testing.h"
#include "physics/collision/qzquarterturn_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// clang-format off
const std::vector<qzvector3f> kCubePoints = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                             {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Wound so that the normals point out of the cube: the first triangle 0, 2, 1 has the cross
// product (1, 1, 0) x (1, 0, 0) = (0, 0, -1), away from the bottom face. The construction test
// relies on this.
const std::vector<uint32_t> kCubeIndices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                            1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};

// clang-format on

qzcontactsolver_meshsource Source(const std::vector<qzvector3f>& points, const std::vector<uint32_t>& indices,
                                  std::string_view name = "cube")
{
    // The source only borrows the vectors' storage, so they must outlive its use. A temporary
    // passed here lasts until the end of the full expression, long enough for a constructor called
    // in it.
    qzcontactsolver_meshsource source;
    source.point_list = points.data();
    source.point_count = points.size();
    source.face_indices_list = indices.data();
    source.index_count = indices.size();
    source.name = name;
    return source;
}

// Row-vector placement: a quarter turn about z (x to y), then the translation (1, 2, 3).
qzmatrix4d TurnAndShift()
{
    qzmatrix4d m;
    const double elements[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i)
    {
        m.m[i] = elements[i];
    }
    return m;
}

// The same placement as TurnAndShift, written out by hand so the matrix product is checked against
// something else. The point (1, 0, 0) goes to (1, 3, 3).
qzvector3d Place(const qzvector3f& p)
{
    return {-p.y + 1.0, p.x + 2.0, p.z + 3.0};
}

void ExpectMeshNear(const qzvector3d& a, const qzvector3d& b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
} // namespace

TEST(qzcontactsolver_mesh, BuildsVerticesTrianglesAndSphereInTheBodyFrame)
{
    qzcontactsolver_mesh mesh(Source(kCubePoints, kCubeIndices), TurnAndShift());
    EXPECT_EQ(mesh.GetKind(), qzcontactsolver::kKindMesh);
    ASSERT_EQ(mesh.GetVertices().GetCount(), 8u);
    // The coordinates are small whole numbers, so the transform has no rounding and the tolerance
    // can be zero.
    for (size_t i = 0; i < kCubePoints.size(); ++i)
    {
        ExpectMeshNear(mesh.GetVertices()[i], Place(kCubePoints[i]), 0.0);
    }
    ASSERT_EQ(mesh.GetTriangles().GetCount(), 12u);
    for (size_t t = 0; t < 12; ++t)
    {
        const qzcontacttriangle& triangle = mesh.GetTriangles()[t];
        ExpectMeshNear(triangle.a, Place(kCubePoints[kCubeIndices[3 * t]]), 0.0);
        ExpectMeshNear(triangle.b, Place(kCubePoints[kCubeIndices[3 * t + 1]]), 0.0);
        ExpectMeshNear(triangle.c, Place(kCubePoints[kCubeIndices[3 * t + 2]]), 0.0);
        EXPECT_EQ(triangle.value, 0);
        // Outward faces of the cube: the normal points away from the cube's centre.
        const qzvector3d centre = {0.5, 2.5, 3.5};
        // Corner a lies on the face, so its offset from the centre has a component of 0.5 along an
        // outward normal. Reversed winding or a mirrored transform would make the product
        // negative.
        const qzvector3d toFace = {triangle.a.x - centre.x, triangle.a.y - centre.y, triangle.a.z - centre.z};
        const double length = std::sqrt(triangle.normal.x * triangle.normal.x + triangle.normal.y * triangle.normal.y +
                                        triangle.normal.z * triangle.normal.z);
        EXPECT_NEAR(length, 1.0, 1e-15);
        EXPECT_GT(toFace.x * triangle.normal.x + toFace.y * triangle.normal.y + toFace.z * triangle.normal.z, 0.0);
    }
    ExpectMeshNear(mesh.GetBoundingCentre(), {0.5, 2.5, 3.5}, 1e-12);
    EXPECT_NEAR(mesh.GetBoundingRadius(), std::sqrt(3.0) / 2.0, 1e-12);

    // The raw form of the transform builds the same record.
    qzcontactsolver_mesh same(Source(kCubePoints, kCubeIndices), TurnAndShift().m);
    // Vertex 6, the corner (1, 1, 1), lands at (0, 3, 4), so it shows both the turn and the shift.
    ASSERT_EQ(same.GetVertices().GetCount(), 8u);
    ExpectMeshNear(same.GetVertices()[6], mesh.GetVertices()[6], 0.0);
    EXPECT_EQ(same.GetTriangles().GetCount(), 12u);
}

TEST(qzcontactsolver_mesh, BadMeshesGiveRecordsWithoutTriangles)
{
    const std::vector<qzvector3f> none;
    const std::vector<uint32_t> noIndices;
    // Triples 0 1 2 and 3 2 1 are kept. Indices 8 and 9 lie past the last of the eight points, so
    // their triples are dropped, and the trailing 4 5 is too short to form one. Both drops share a
    // single log line.
    const std::vector<uint32_t> beyond = {0, 1, 2, 0, 1, 8, 9, 1, 2, 3, 2, 1, 4, 5}; // two bad triples, a remainder
    const std::vector<qzvector3f> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const std::vector<uint32_t> lineIndices = {0, 1, 2};

    struct row
    {
        const char* name;
        qzcontactsolver_meshsource source;
        uint64_t vertices;
        uint64_t triangles;
        int logLines;
    };

    // Non-zero counts without any data set: the counts alone must not make the constructor read
    // points or indices.
    qzcontactsolver_meshsource nullPointers;
    nullPointers.point_count = 5;
    nullPointers.index_count = 6;
    const row rows[] = {
        {"empty_mesh", Source(none, noIndices, "empty_mesh"), 0, 0, 0},
        {"points_only", Source(kCubePoints, noIndices, "points_only"), 8, 0, 0},
        {"indices_only", Source(none, kCubeIndices, "indices_only"), 0, 0, 1},
        {"bad_triples", Source(kCubePoints, beyond, "bad_triples"), 8, 2, 1},
        {"null_pointers", nullPointers, 0, 0, 0},
        {"degenerate", Source(line, lineIndices, "degenerate"), 3, 1, 0},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        // Must exist before the mesh is built, because the log line comes from the constructor.
        // Lines are counted by the quoted mesh name.
        qzcollision_logcapture log;
        qzcontactsolver_mesh mesh(r.source, qzmatrix4d());
        EXPECT_EQ(mesh.GetVertices().GetCount(), r.vertices);
        EXPECT_EQ(mesh.GetTriangles().GetCount(), r.triangles);
        EXPECT_EQ(log.Count("'" + std::string(r.name) + "'"), r.logLines);
        // Holds for a record without vertices as well, where a careless average would divide by
        // zero.
        EXPECT_TRUE(std::isfinite(mesh.GetBoundingRadius()));
    }
    qzcontactsolver_mesh degenerate(Source(line, lineIndices), qzmatrix4d());
    // Three points on a line keep their triangle, with an upward unit normal in place of an
    // undefined one.
    EXPECT_EQ(degenerate.GetTriangles()[0].normal.z, 1.0);
}

TEST(qzcontactsolver_mesh, ShiftVerticesMovesTheWholeShape)
{
    qzcontactsolver_mesh mesh(Source(kCubePoints, kCubeIndices), qzmatrix4d());
    // Vertices, triangle corners and sphere centre must move together, or later tests would
    // disagree about where the shape is. The radius does not change under a shift.
    mesh.ShiftVertices({1, -2, 0.5});
    ExpectMeshNear(mesh.GetVertices()[6], {2, -1, 1.5}, 0.0);
    ExpectMeshNear(mesh.GetTriangles()[0].a, {1, -2, 0.5}, 0.0);
    ExpectMeshNear(mesh.GetBoundingCentre(), {1.5, -1.5, 1.0}, 1e-12);
    EXPECT_NEAR(mesh.GetBoundingRadius(), std::sqrt(3.0) / 2.0, 1e-12);
}

TEST(qzcontactsolver_mesh, CandidatesAreTheVerticesThatMayReachTheGround)
{
    contact_world world;
    world.Add(MakeSquare(-10, -10, 10, 10, 0));

    // A cube resting 5 mm above the ground: its four bottom vertices, in list order.
    qzcontactsolver_mesh cube(Source(kCubePoints, kCubeIndices), qzmatrix4d());
    // Without motion only the vertices at height 0.005 are near enough; the top ones are a metre
    // higher.
    cube.GatherStatic({2, -4, 0.005}, qzmatrix3d(), {}, 0.01);
    ASSERT_EQ(cube.GetCandidateCount(), 4u);
    for (uint64_t i = 0; i < 4; ++i)
    {
        ExpectMeshNear(cube.GetCandidate(i), {kCubePoints[i].x, kCubePoints[i].y, kCubePoints[i].z}, 0.0);
    }
    // Falling fast, the top vertices may reach the ground as well.
    cube.GatherStatic({2, -4, 0.005}, qzmatrix3d(), {0, 0, -2}, 0.6);
    // At speed 2 for 0.6 s the cube can fall 1.2 m, more than the 1.005 m under its top vertices.
    EXPECT_EQ(cube.GetCandidateCount(), 8u);

    // A 10 x 10 sheet of vertices: at most 81 are kept.
    std::vector<qzvector3f> sheet;
    // All 100 vertices lie at the same small height and would qualify, so only the cap limits the
    // count.
    for (int j = 0; j < 10; ++j)
    {
        for (int i = 0; i < 10; ++i)
        {
            sheet.push_back({0.1f * i, 0.1f * j, 0.0f});
        }
    }
    qzcontactsolver_mesh many(Source(sheet, {}), qzmatrix4d());
    many.GatherStatic({2, -4, 0.005}, qzmatrix3d(), {}, 0.01);
    EXPECT_EQ(many.GetCandidateCount(), 81u);

    // A second object under the first: a vertex near both is stored once for each.
    world.Add(MakeSquare(-10, -10, 10, 10, 0.002));
    // Gathering again replaces the earlier candidates: four bottom vertices times two objects make
    // 8.
    cube.GatherStatic({2, -4, 0.005}, qzmatrix3d(), {}, 0.01);
    ASSERT_EQ(cube.GetNearStatic().count, 2u);
    EXPECT_EQ(cube.GetCandidateCount(), 8u);
}

TEST(qzcontactsolver_mesh, ContactsOfARotatedBody)
{
    contact_world world;
    world.Add(MakeSquare(-10, -10, 10, 10, 0));
    // The turn carries the first point to world (3, -4, -0.05), below the ground. The second stays
    // at height 0.95, beyond the 0.1 m the body can fall in the interval, so it is no candidate.
    const std::vector<qzvector3f> points = {{1, 0, 0}, {0, 0, 1}};
    qzcontactsolver_mesh mesh(Source(points, {}), qzmatrix4d());
    const qzvector3d body = {3, -5, -0.05};
    mesh.GatherStatic(body, QuarterTurn(), {0, 0, -1}, 0.1);
    ASSERT_EQ(mesh.GetCandidateCount(), 1u);
    ASSERT_TRUE(mesh.CollideStatic(body, QuarterTurn(), 0.2));
    ASSERT_EQ(mesh.GetStaticList().GetCount(), 1u);
    const qzcontact& contact = mesh.GetStaticList()[0];
    // Contact points are offsets from the body along world axes, not body coordinates.
    ExpectMeshNear(contact.point, {0, 1, 0}, 1e-12); // body x is world y
    ExpectMeshNear(contact.normal, {0, 0, 1}, 0.0);
    EXPECT_NEAR(contact.depth, -0.05, 1e-7);
    EXPECT_EQ(contact.surface, 32u);
    EXPECT_EQ(mesh.GetActiveListCount(), 1u);

    // A shallower tolerance leaves the vertex out.
    EXPECT_FALSE(mesh.CollideStatic(body, QuarterTurn(), 0.04));
    EXPECT_EQ(mesh.GetStaticList().GetCount(), 0u);
}
