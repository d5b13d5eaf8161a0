/*
 * Covers the float mesh: its point and index lists, the three forms its faces can take, and the
 * bounding box and sphere kept beside them. Bounds are computed on the first request and then
 * cached, so code that edits points directly has to call ResetBounds, while the transforming and
 * appending methods reset them by themselves. Swap and copy carry lists and bounds together; Clear
 * drops the lists but leaves the bounds.
 */
#include "core/numerics/qzmatrix4d.h"
#include "physics/visual/qzxglgeometry_base.h"
#include "physics/visual/qzxglmesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace
{
// Fills the lists directly, so the mesh comes back with no bounds computed and its indices
// unchecked.
qzxglmesh MakeMesh(std::initializer_list<qzvector3f> points, std::initializer_list<uint32_t> indices)
{
    qzxglmesh mesh;
    for (const qzvector3f& p : points)
    {
        mesh.point_list.PushBack(p);
    }
    for (uint32_t i : indices)
    {
        mesh.face_indices_list.PushBack(i);
    }
    return mesh;
}
} // namespace

TEST(qzxglmesh, HasFacesNeedsPointsAndIndices)
{
    struct faces_case
    {
        const char* name;
        qzxglmesh mesh;
        bool hasFaces;
    };

    const faces_case cases[] = {
        {"empty", MakeMesh({}, {}), false},
        {"points only", MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}), false},
        {"indices only", MakeMesh({}, {0, 1, 2}), false},
        {"triangle", MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}), true},
    };
    for (const faces_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mesh.HasFaces(), c.hasFaces);
    }
}

TEST(qzxglmesh, BoundsOfTwoPointsAreComputedOnceAndCached)
{
    // Two points without indices are enough: the bounds come from the points, not from the faces.
    qzxglmesh mesh = MakeMesh({{0, 0, 0}, {2, 0, 0}}, {});
    EXPECT_FALSE(mesh.IsBoxComputed());
    EXPECT_FALSE(mesh.IsSphereComputed());
    qzvector3d low;
    qzvector3d high;
    mesh.GetBoundingBox(low, high);
    EXPECT_EQ(low.x, 0.0);
    EXPECT_EQ(high.x, 2.0);
    EXPECT_EQ(high.y, 0.0);
    qzvector3d centre;
    double radius = 0.0;
    mesh.GetBoundingSphere(centre, radius);
    EXPECT_NEAR(centre.x, 1.0, 1e-12);
    EXPECT_NEAR(radius, 1.0, 1e-12);
    // Cached: a point moved behind the mesh's back does not change them until the bounds are reset.
    mesh.point_list[1].x = 4.0f;
    mesh.GetBoundingBox(low, high);
    EXPECT_EQ(high.x, 2.0);
    mesh.ResetBounds();
    mesh.GetBoundingBox(low, high);
    EXPECT_EQ(high.x, 4.0);
}

TEST(qzxglmesh, EmptyMeshHasZeroSphereAndInvalidBox)
{
    qzxglmesh mesh;
    // Non-zero start values show that the empty mesh writes its outputs instead of leaving them
    // alone.
    qzvector3d centre = {5, 5, 5};
    double radius = 7.0;
    mesh.GetBoundingSphere(centre, radius);
    EXPECT_EQ(radius, 0.0);
    EXPECT_EQ(centre.x, 0.0);
    qzvector3d low;
    qzvector3d high;
    mesh.GetBoundingBox(low, high);
    // A low corner above the high one marks a box that holds no point.
    EXPECT_GT(low.x, high.x);
}

TEST(qzxglmesh, SwapExchangesListsAndBoundsTogether)
{
    qzxglmesh built = MakeMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2});
    qzvector3d low;
    qzvector3d high;
    built.GetBoundingBox(low, high);
    qzxglmesh target = MakeMesh({{9, 9, 9}}, {});
    // A face only on this side makes the exchange of face_list visible in both directions.
    target.face_list.PushBack(qzxface{});

    target.Swap(built);
    EXPECT_EQ(target.point_list.count, 3u);
    EXPECT_EQ(target.face_indices_list.count, 3u);
    EXPECT_TRUE(target.face_list.IsEmpty());
    EXPECT_TRUE(target.IsBoxComputed());
    // The other mesh takes this one's lists and its (not computed) bounds, so no stale box describes them.
    EXPECT_EQ(built.point_list.count, 1u);
    EXPECT_EQ(built.face_list.count, 1u);
    EXPECT_FALSE(built.IsBoxComputed());
    built.GetBoundingBox(low, high);
    EXPECT_EQ(low.x, 9.0);
}

TEST(qzxglmesh, ClearFreesTheArraysAndKeepsTheBounds)
{
    qzxglmesh mesh = MakeMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2});
    mesh.face_index_list.PushBack(0);
    qzvector3d low;
    qzvector3d high;
    mesh.GetBoundingBox(low, high);
    mesh.Clear();
    // Capacity, not count, is checked: the arrays themselves must be released.
    EXPECT_EQ(mesh.point_list.capacity, 0u);
    EXPECT_EQ(mesh.face_indices_list.capacity, 0u);
    EXPECT_EQ(mesh.face_index_list.capacity, 0u);
    EXPECT_FALSE(mesh.HasFaces());
    // The old box still counts as computed, so a caller who refills the mesh needs ResetBounds
    // before asking for bounds.
    EXPECT_TRUE(mesh.IsBoxComputed());
}

TEST(qzxglmesh, NormalizeFaceListsPrefersTheOlderIndexList)
{
    qzxglmesh mesh;
    mesh.face_list.PushBack(qzxface{{0, 1, 2}});
    mesh.face_list.PushBack(qzxface{{2, 3, 0}});
    // Each face is written out as three indices, so two faces become six entries and face_list is
    // emptied.
    mesh.NormalizeFaceLists();
    const uint32_t expected[] = {0, 1, 2, 2, 3, 0};
    ASSERT_EQ(mesh.face_indices_list.count, 6u);
    for (uint32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(mesh.face_indices_list[i], expected[i]);
    }
    EXPECT_TRUE(mesh.face_list.IsEmpty());

    mesh.face_list.PushBack(qzxface{{0, 1, 2}});
    mesh.face_index_list.PushBack(7);
    mesh.face_index_list.PushBack(8);
    mesh.face_index_list.PushBack(9);
    // With both older forms filled, face_index_list wins: 7, 8, 9 replace the six entries from
    // before, and the face 0, 1, 2 is not used.
    mesh.NormalizeFaceLists();
    ASSERT_EQ(mesh.face_indices_list.count, 3u);
    EXPECT_EQ(mesh.face_indices_list[0], 7u);
    EXPECT_TRUE(mesh.face_index_list.IsEmpty());
}

TEST(qzxglmesh, HasValidIndicesRejectsOutOfRangeAndPartialTriples)
{
    EXPECT_TRUE(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}).HasValidIndices());
    // Three points allow indices 0 to 2, so 3 is out of range; the next case has only two indices,
    // not a whole triangle.
    EXPECT_FALSE(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3}).HasValidIndices());
    EXPECT_FALSE(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1}).HasValidIndices());
}

TEST(qzxglmesh, TransformMovesPointsAndResetsBounds)
{
    qzxglgeometry_base geometry;
    geometry.mesh_collision = MakeMesh({{1, 2, 3}}, {});
    qzvector3d low;
    qzvector3d high;
    geometry.mesh_collision.GetBoundingBox(low, high);
    qzmatrix4d m; // scale 2, then move by (10, 0, -1)
    m.m[0] = 2.0;
    m.m[5] = 2.0;
    m.m[10] = 2.0;
    m.m[12] = 10.0;
    m.m[14] = -1.0;
    geometry.TransformCollisionMesh(m);
    // Each coordinate is doubled and then moved: 1 · 2 + 10 = 12, 2 · 2 + 0 = 4 and 3 · 2 - 1 = 5.
    EXPECT_EQ(geometry.mesh_collision.point_list[0].x, 12.0f);
    EXPECT_EQ(geometry.mesh_collision.point_list[0].y, 4.0f);
    EXPECT_EQ(geometry.mesh_collision.point_list[0].z, 5.0f);
    EXPECT_FALSE(geometry.mesh_collision.IsBoxComputed());
}

TEST(qzxglmesh, CopyKeepsListsAndBounds)
{
    qzxglmesh mesh = MakeMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2});
    mesh.face_list.PushBack(qzxface{});
    qzvector3d centre;
    double radius = 0.0;
    mesh.GetBoundingSphere(centre, radius);
    const qzxglmesh copy(mesh);
    EXPECT_EQ(copy.point_list.count, 3u);
    EXPECT_NE(copy.point_list.data, mesh.point_list.data);
    EXPECT_EQ(copy.face_indices_list[2], 2u);
    EXPECT_EQ(copy.face_list.count, 1u);
    EXPECT_TRUE(copy.IsSphereComputed());
}

TEST(qzxglmesh, AppendTransformedShiftsIndicesAndResetsBounds)
{
    qzxglmesh mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    qzvector3d a;
    qzvector3d b;
    mesh.GetBoundingBox(a, b);
    const qzxglmesh other = MakeMesh({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}, {0, 1, 2, 1, 3, 2});
    qzmatrix4d shift;
    // A default matrix is the identity, so setting element 12 alone gives a move of 10 along x.
    shift.m[12] = 10.0;
    mesh.AppendTransformed(other, shift);
    ASSERT_EQ(mesh.point_list.count, 7u);
    EXPECT_EQ(mesh.point_list[3].x, 11.0f);
    EXPECT_EQ(mesh.point_list[6].y, 1.0f);
    const std::vector<uint32_t> indices(mesh.face_indices_list.begin(), mesh.face_indices_list.end());
    // The appended indices rise by the 3 points already there: 0, 1, 2, 1, 3, 2 become 3, 4, 5, 4,
    // 6, 5.
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 4, 6, 5}));
    EXPECT_FALSE(mesh.IsBoxComputed());
    // Appending a mesh to itself doubles it.
    mesh.AppendTransformed(mesh, qzmatrix4d());
    EXPECT_EQ(mesh.point_list.count, 14u);
    EXPECT_EQ(mesh.face_indices_list.count, 18u);
    // The last index was 5 and rises by the 7 points the mesh had before the append, giving 12.
    EXPECT_EQ(mesh.face_indices_list[17], 12u);
}
