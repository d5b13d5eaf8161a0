#include "core/numerics/qzmatrix4d.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/bodies/swimmer.h"
#include "physics/model/qzsimenvironment.h"
#include "support/qztest_logcapture.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// A patch of bare positions (kind 0, three floats a vertex) with a triangle list or a strip.
qzxglpatch PositionPatch(const std::vector<float>& floats, const std::vector<uint32_t>& list,
                         const std::vector<uint32_t>& strip = {})
{
    qzxglpatch patch;
    patch.vf_size = 3;
    patch.vertex_attrib_offset[0] = 0;
    patch.vertex_attrib_size[0] = 3;
    for (float f : floats)
    {
        patch.vertices.PushBack(f);
    }
    for (uint32_t i : list)
    {
        patch.index_list.PushBack(i);
    }
    for (uint32_t i : strip)
    {
        patch.strip_index_list.PushBack(i);
    }
    patch.num_faces = uint32_t(list.size() / 3);
    return patch;
}

qzmatrix4d TranslationMatrix(double x, double y, double z)
{
    qzmatrix4d m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

std::vector<uint32_t> Indices(const qzlist<uint32_t>& list)
{
    return std::vector<uint32_t>(list.begin(), list.end());
}

// A closed box of the half sizes about the origin: 8 corners, 12 triangles wound outward.
void MakeBox(const qzvector3d& half, std::vector<float>& points, std::vector<uint32_t>& triangles)
{
    for (uint32_t i = 0; i < 8; ++i)
    {
        points.push_back(float((i & 1) != 0 ? half.x : -half.x));
        points.push_back(float((i & 2) != 0 ? half.y : -half.y));
        points.push_back(float((i & 4) != 0 ? half.z : -half.z));
    }
    const uint32_t quads[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& q : quads)
    {
        for (const uint32_t* t : {q, q + 1})
        {
            const uint32_t a = q[0];
            const uint32_t b = t == q ? q[1] : q[2];
            const uint32_t c = t == q ? q[2] : q[3];
            const float* pa = &points[3 * a];
            const float* pb = &points[3 * b];
            const float* pc = &points[3 * c];
            const double ux = pb[0] - pa[0], uy = pb[1] - pa[1], uz = pb[2] - pa[2];
            const double vx = pc[0] - pa[0], vy = pc[1] - pa[1], vz = pc[2] - pa[2];
            const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            const bool inward = nx * pa[0] + ny * pa[1] + nz * pa[2] < 0.0;
            triangles.insert(triangles.end(), {a, inward ? c : b, inward ? b : c});
        }
    }
}

// The mean height of a 600 kg box floating on still water over the last second of 30 s.
double FloatingHeight(qzxglgeometry& geometry)
{
    rigidbody body;
    body.SetMass(600.0);
    body.SetInertiaLength({2.0, 2.0, 0.5});
    body.Initialise();
    swimmer hull;
    hull.SetName("Hull");
    hull.SetBody(&body);
    hull.SetGeometry(&geometry);
    hull.Initialise();
    EXPECT_FALSE(hull.IsInert());
    body.SetMotion({0.0, 0.0, 0.25}, {}, {}, {});
    body_stepper stepper;
    stepper.Add(&body);
    stepper.Add(&hull);
    stepper.Prepare();
    double sum = 0.0;
    int samples = 0;
    for (int step = 0; step < 30000; ++step)
    {
        stepper.Step(0.001);
        if (step >= 29000)
        {
            sum += body.GetPosition().z;
            ++samples;
        }
    }
    return sum / samples;
}
} // namespace

TEST(qzxglgeometry, BoundsCoverThePatchPositionsInTheGeometrysOwnSpace)
{
    qzlist<qzxglpatch> patches;
    patches.PushBack(PositionPatch({0, 0, 0}, {}));
    patches.PushBack(PositionPatch({2, 0, 0}, {}));
    qzxglgeometry geometry(qzstring_u8("g"), TranslationMatrix(5, 5, 5), patches);
    qzvector3d minimum;
    qzvector3d maximum;
    ASSERT_TRUE(geometry.GetBoundingBox(minimum, maximum));
    EXPECT_EQ(minimum.x, 0.0);
    EXPECT_EQ(minimum.y, 0.0);
    EXPECT_EQ(maximum.x, 2.0);
    EXPECT_EQ(maximum.z, 0.0);
    qzvector3d centre;
    double radius = 0.0;
    geometry.GetBoundingSphere(centre, radius);
    EXPECT_NEAR(centre.x, 1.0, 1e-12);
    EXPECT_NEAR(centre.y, 0.0, 1e-12);
    EXPECT_NEAR(radius, 1.0, 1e-12);

    ASSERT_TRUE(geometry.GetTransformedBoundingBox(TranslationMatrix(0, 3, 0), minimum, maximum));
    EXPECT_EQ(minimum.y, 3.0);
    EXPECT_EQ(maximum.x, 2.0);

    qzxglgeometry empty;
    EXPECT_FALSE(empty.GetBoundingBox(minimum, maximum));
    empty.GetBoundingSphere(centre, radius);
    EXPECT_EQ(radius, 0.0);
}

TEST(qzxglgeometry, TransformBakesPositionsUnlessNearlyTheIdentity)
{
    qzlist<qzxglpatch> patches;
    patches.PushBack(PositionPatch({0, 0, 0, 2, 0, 0}, {}));
    qzxglgeometry geometry(qzstring_u8("g"), qzmatrix4d(), patches);
    qzvector3d minimum;
    qzvector3d maximum;
    geometry.GetBoundingBox(minimum, maximum);
    // Moving the vertices behind the cache's back shows whether the cache is kept.
    geometry.patch_list[0].ScalePositions({10, 10, 10}, 0, 2);

    qzmatrix4d nearly;
    nearly.m[4] = 1e-8;
    geometry.Transform(nearly);
    EXPECT_EQ(geometry.patch_list[0].vertices[3], 20.0f);
    geometry.GetBoundingBox(minimum, maximum);
    EXPECT_EQ(maximum.x, 2.0); // still the cached box

    // No collision mesh: the patches move and the bounds are computed again.
    geometry.Transform(TranslationMatrix(1, 0, 0));
    EXPECT_EQ(geometry.patch_list[0].vertices[3], 21.0f);
    EXPECT_TRUE(geometry.mesh_collision.point_list.IsEmpty());
    geometry.GetBoundingBox(minimum, maximum);
    EXPECT_EQ(minimum.x, 1.0);
    EXPECT_EQ(maximum.x, 21.0);

    // With a collision mesh, its points move as well; the geometry's matrix stays.
    geometry.mesh_collision.point_list.PushBack({1, 1, 1});
    geometry.mesh_collision.face_indices_list.PushBack(0);
    geometry.Transform(TranslationMatrix(0, 0, 2));
    EXPECT_EQ(geometry.mesh_collision.point_list[0].z, 3.0f);
    EXPECT_EQ(geometry.patch_list[0].vertices[5], 2.0f);
    EXPECT_TRUE(qzmatrix4d::IsEqual(geometry.matrix, qzmatrix4d(), 0.0));

    // Reached through the base, as the simulation does.
    qzxglgeometry_base& base = geometry;
    base.Transform(TranslationMatrix(0, 0, 1));
    EXPECT_EQ(geometry.patch_list[0].vertices[5], 3.0f);
    ASSERT_TRUE(base.GetBoundingBox(minimum, maximum));
    EXPECT_EQ(maximum.z, 3.0);
}

TEST(qzxglgeometry, UpdateBoundsWithResetRecomputesTheGeometryButNotThePatches)
{
    qzlist<qzxglpatch> patches;
    patches.PushBack(PositionPatch({0, 0, 0, 2, 0, 0}, {}));
    qzxglgeometry geometry(qzstring_u8("g"), qzmatrix4d(), patches);
    geometry.UpdateBounds(false);
    geometry.patch_list[0].ScalePositions({2, 2, 2}, 0, 2);
    geometry.UpdateBounds(false);
    qzvector3d minimum;
    qzvector3d maximum;
    geometry.GetBoundingBox(minimum, maximum);
    EXPECT_EQ(maximum.x, 2.0);
    geometry.UpdateBounds(true);
    geometry.GetBoundingBox(minimum, maximum);
    EXPECT_EQ(maximum.x, 4.0);
    qzvector3d centre;
    double radius = 0.0;
    geometry.patch_list[0].GetBounds(centre, radius, minimum, maximum);
    EXPECT_EQ(maximum.x, 2.0); // the patch keeps its own cache
}

TEST(qzxglgeometry, CollisionMeshFromPatchesShiftsAndWeldsTheirTriangles)
{
    qzlist<qzxglpatch> patches;
    patches.PushBack(PositionPatch({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}));
    // The strip's first vertex repeats the list patch's last position, so welding joins them.
    patches.PushBack(PositionPatch({0, 1, 0, 1, 1, 0, 0, 2, 0, 1, 2, 0}, {}, {0, 1, 2, 3}));
    qzxglgeometry geometry(qzstring_u8("g"), qzmatrix4d(), patches);
    qzxglmesh mesh = geometry.CreateMeshFromPatchList();
    // (0,1,2) of the list; (3,4,5) and (6,5,4) of the strip shifted by 3; position 3 welds onto 2, and the welder
    // turns each triangle to start at its smallest input index, (4,6,5), keeping the winding.
    EXPECT_EQ(mesh.point_list.count, 6u);
    EXPECT_EQ(Indices(mesh.face_indices_list), (std::vector<uint32_t>{0, 1, 2, 2, 3, 4, 3, 5, 4}));
    EXPECT_FALSE(mesh.IsSphereComputed());
    EXPECT_FALSE(mesh.IsBoxComputed());

    geometry.patch_list.PushBack(PositionPatch({}, {}));
    qztest_logcapture log;
    qzxglgeometry_base& base = geometry;
    qzxglmesh none = base.CreateMeshFromPatchList();
    EXPECT_EQ(log.Count("(error creating mesh from patch list for 'g')"), 1);
    EXPECT_FALSE(none.HasFaces());
    EXPECT_TRUE(none.point_list.IsEmpty());
}

TEST(qzxglgeometry, BoxWithPatchesOnlyFloatsLikeOneGivenItsMesh)
{
    qzsimenvironment::SetSceneryWater(true, 0.0);
    std::vector<float> points;
    std::vector<uint32_t> triangles;
    MakeBox({1.0, 1.0, 0.25}, points, triangles);

    qzxglgeometry withMesh;
    for (size_t i = 0; i < points.size(); i += 3)
    {
        withMesh.mesh_collision.point_list.PushBack({points[i], points[i + 1], points[i + 2]});
    }
    for (uint32_t index : triangles)
    {
        withMesh.mesh_collision.face_indices_list.PushBack(index);
    }

    qzxglgeometry patchesOnly;
    patchesOnly.patch_list.PushBack(PositionPatch(points, triangles));

    const double given = FloatingHeight(withMesh);
    const double built = FloatingHeight(patchesOnly);
    qzsimenvironment::SetSceneryWater(false, 0.0);
    EXPECT_TRUE(patchesOnly.mesh_collision.HasFaces()); // built once and kept by the geometry
    EXPECT_NEAR(built, given, 1e-6);
    // And both float at the draft that carries 600 kg: 600 / (1027 · 4) m of the 0.5 m box under water.
    EXPECT_NEAR(0.25 - given, 600.0 / (1027.0 * 4.0), 0.003);
}
