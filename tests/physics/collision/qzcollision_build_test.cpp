/*
 * Collision objects are built from scene entries or from a single mesh, and their triangles,
 * bounding boxes, surface kinds and log messages are checked. Stored corners are in the object's
 * own frame, so the tests take them back to the world with its matrix and compare them with the
 * source mesh under its placement. Build replaces the object in the slot it is given and leaves
 * null there on failure, while BuildFromMesh returns the object; either way the test owns the
 * result. A log capture is opened before each build, so both expected messages and silence can be
 * checked.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_u8.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_object.h"
#include "physics/collision/qzcollision_sceneentry.h"
#include "physics/collision/qzcollision_testing.h"
#include "physics/visual/qzxglgeometry_base.h"
#include "physics/visual/qzxglmesh_d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A geometry whose drawn patches give a fixed quad, like a mesh-file geometry that came without collision mesh.
class patchgeometry : public qzxglgeometry_base
{
public:
    qzxglmesh CreateMeshFromPatchList() override
    {
        ++built;
        qzxglmesh mesh;
        for (const qzvector3f& p : {qzvector3f{0, 0, 0}, qzvector3f{2, 0, 0}, qzvector3f{2, 2, 0}, qzvector3f{0, 2, 0}})
        {
            mesh.point_list.PushBack(p);
        }
        // Two triangles that share the diagonal from corner 0 to corner 2.
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        {
            mesh.face_indices_list.PushBack(i);
        }
        return mesh;
    }

    // Counts the calls, so a test can see that the mesh was made exactly once.
    int built = 0;
};

// Points of a unit-ish tetrahedron corner and the given index list.
void SetMesh(qzxglgeometry_base& geometry, const std::vector<uint32_t>& indices)
{
    geometry.mesh_collision.point_list.Clear();
    geometry.mesh_collision.face_indices_list.Clear();
    // All four points are stored even for a list of one or two indices, which gives a geometry
    // with points but no complete triangle.
    for (const qzvector3f& p : {qzvector3f{0, 0, 0}, qzvector3f{3, 0, 0}, qzvector3f{0, 4, 0}, qzvector3f{0, 0, 5}})
    {
        geometry.mesh_collision.point_list.PushBack(p);
    }
    for (uint32_t i : indices)
    {
        geometry.mesh_collision.face_indices_list.PushBack(i);
    }
}

// Rotation first, then translation: elements 12 to 14 hold the position, so the mesh origin lands
// exactly at the given point.
qzmatrix4d Placement(double angle, const qzvector3d& axis, const qzvector3d& at)
{
    qzmatrix4d m = qzmatrix4d::FromAxisAngle(angle, axis);
    m.m[12] = at.x;
    m.m[13] = at.y;
    m.m[14] = at.z;
    return m;
}

qzvector3d Widen(const qzvector3f& p)
{
    return {p.x, p.y, p.z};
}

// Takes a stored corner from the object's frame to the world, where it can be compared with the
// source mesh.
qzvector3d Corner(const qzcollision_object& object, const qzvector3f& local)
{
    return qzcollision_quadtree::TransformPoint(object.GetLocalToWorld(), Widen(local));
}

// The tolerance leaves room for stored corners being floats, which round when the world position
// is moved into the object's frame.
void ExpectNearBuilt(const qzvector3d& a, const qzvector3d& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

// Faces in the planes z = 0 and y = 0 that share the edge between points 0 and 1.
const std::vector<uint32_t> kTwoFaces = {0, 1, 2, 0, 3, 1};
} // namespace

TEST(qzcollision, BuildKeepsTheCollidableEntriesAtTheirPlacements)
{
    struct row
    {
        const char* name;
        std::vector<uint32_t> indices;
        qzmatrix4d matrix;
        bool collides;
    };

    // An entry is dropped if its name contains "nocollision" in upper or lower case, or if it has
    // fewer than three indices. The other three rows give 2 + 2 + 1 = 5 stored triangles.
    const std::vector<row> rows = {
        {"Runway_Asphalt", kTwoFaces, Placement(0.3, {0, 0, 1}, {1000, -2000, 12}), true},
        {"Hangar_NoCollision_2", kTwoFaces, Placement(0.0, {0, 0, 1}, {5, 5, 5}), false},
        {"tree_water", kTwoFaces, Placement(1.1, {0.6, 0, 0.8}, {1010, -1990, 3}), true},
        {"one_index", {0}, qzmatrix4d(), false},
        {"two_indices", {0, 1}, qzmatrix4d(), false},
        {"house", {0, 1, 2}, Placement(-0.7, {0, 1, 0}, {990, -2005, 0}), true},
    };
    // The entries hold raw pointers to these geometries, so this list must outlive the build.
    // Owning them through pointers keeps their addresses fixed while the vector grows.
    std::vector<std::unique_ptr<qzxglgeometry_base>> geometries;
    qzlist<qzcollision_sceneentry> entries;
    for (const row& r : rows)
    {
        geometries.push_back(std::make_unique<qzxglgeometry_base>());
        geometries.back()->SetName(qzstring_u8::ConstructFromCString(r.name));
        SetMesh(*geometries.back(), r.indices);
        entries.PushBack({geometries.back().get(), r.matrix, 0});
    }

    const qzcollision_logcapture log;
    qzcollision_object* slot = new qzcollision_object(); // replaced: ASan reports it if it is not deleted
    ASSERT_TRUE(qzcollision::Build(slot, entries, "scenestatic", {4, 4, 40}));
    ASSERT_NE(slot, nullptr);
    std::unique_ptr<qzcollision_object> object(slot);
    // The rows with one or two indices are skipped without this message, which is for geometries
    // that have no indices at all.
    EXPECT_FALSE(log.Contains("has no mesh"));
    EXPECT_TRUE(object->GetName() == qzstring_u8("scenestatic"));

    // Every stored triangle, moved back to the world, is the entry's triangle under its placement, in order.
    const qzlist<qzcollision_triangle>& stored = object->GetTriangles();
    // Runs on across the entries and is not reset, so the comparison also checks that triangles
    // keep the order of entries and faces.
    uint64_t at = 0;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (!rows[i].collides)
        {
            continue;
        }
        const qzxglmesh& mesh = geometries[i]->mesh_collision;
        // The kind is looked up from the lower-cased name, so the capitals in "Runway_Asphalt"
        // must not change the result.
        qzstring_u8 lower = geometries[i]->GetName();
        lower.ToLower();
        const int32_t kind = qzcollision_GetSurfaceKind(std::string_view(lower.GetData(), lower.GetLength()));
        for (uint64_t k = 0; k + 2 < mesh.face_indices_list.count; k += 3, ++at)
        {
            ASSERT_LT(at, stored.count) << rows[i].name;
            const qzcollision_triangle& t = stored.data[at];
            const auto world = [&](uint64_t n)
            {
                return qzcollision_quadtree::TransformPoint(
                    rows[i].matrix, Widen(mesh.point_list.data[mesh.face_indices_list.data[n]]));
            };
            ExpectNearBuilt(Corner(*object, t.a), world(k));
            ExpectNearBuilt(Corner(*object, t.b), world(k + 1));
            ExpectNearBuilt(Corner(*object, t.c), world(k + 2));
            EXPECT_EQ(t.surface_kind, kind) << rows[i].name;
        }
    }
    // Reaching the exact count shows that the dropped entries left no triangles behind.
    EXPECT_EQ(at, stored.count);
    // Indices 0 and 1 belong to the runway, so index 2 is the first triangle of the tree.
    EXPECT_EQ(stored.data[2].surface_kind, qzcollision_GetSurfaceKind("tree_water"));

    // Both boxes reach 0.01 m beyond the triangles, and the frame sits on the world box's centre.
    double lowest = 1e300;
    double lowestWorld = 1e300;
    for (uint64_t i = 0; i < stored.count; ++i)
    {
        for (const qzvector3f* p : {&stored.data[i].a, &stored.data[i].b, &stored.data[i].c})
        {
            lowest = std::fmin(lowest, static_cast<double>(p->z));
            lowestWorld = std::fmin(lowestWorld, Corner(*object, *p).z);
        }
    }
    // The lowest corner is read in the same frame as the box, so this check can be tight. The
    // world check below is looser because its corners pass through the float coordinates.
    EXPECT_NEAR(object->GetLocalMin().z, lowest - 0.01, 1e-9);
    EXPECT_NEAR(object->GetWorldMin().z, lowestWorld - 0.01, 1e-4);
    EXPECT_NEAR(object->GetLocalToWorld().m[14], (object->GetWorldMin().z + object->GetWorldMax().z) / 2, 1e-9);
}

TEST(qzcollision, BuildGivesAGeometryWithoutMeshOneFromItsPatches)
{
    patchgeometry patched;
    patched.SetName("roof");
    // Whether a geometry has a mesh is decided by its indices, so this lone point must not prevent
    // the patches from being used.
    patched.mesh_collision.point_list.PushBack({0, 0, 0}); // points but no indices
    qzxglgeometry_base bare;
    bare.SetName("bare");
    qzlist<qzcollision_sceneentry> entries;
    entries.PushBack({&patched, Placement(0.0, {0, 0, 1}, {10, 20, 30}), 0});
    entries.PushBack({&bare, qzmatrix4d(), 0});

    const qzcollision_logcapture log;
    qzcollision_object* slot = nullptr;
    ASSERT_TRUE(qzcollision::Build(slot, entries, "scenestatic", {4, 4, 40}));
    std::unique_ptr<qzcollision_object> object(slot);
    EXPECT_EQ(log.Count("(object 'roof' has no mesh!)\n"), 1);
    // The plain geometry gets the same message and stays without triangles, but that does not make
    // the build fail while the roof provides some.
    EXPECT_EQ(log.Count("(object 'bare' has no mesh!)\n"), 1);
    EXPECT_EQ(patched.built, 1);
    EXPECT_EQ(patched.mesh_collision.face_indices_list.count, 6u); // the built mesh stays with the geometry
    ASSERT_EQ(object->GetTriangles().count, 2u);
    // Corner b of the first triangle is point 1 of the quad, (2, 0, 0), moved by (10, 20, 30).
    ExpectNearBuilt(Corner(*object, object->GetTriangles()[0].b), {12, 20, 30});
    EXPECT_EQ(bare.mesh_collision.face_indices_list.count, 0u);
}

// Each entry is excluded by its name, one in mixed case and one in lower case. The slot starts
// with an object, so finding null afterwards shows that failure clears it too.
TEST(qzcollision, BuildWithNothingCollidableFailsSilently)
{
    qzxglgeometry_base a;
    a.SetName("Hangar_NoCollision_2");
    SetMesh(a, kTwoFaces);
    qzxglgeometry_base b;
    b.SetName("fence_nocollision");
    SetMesh(b, kTwoFaces);
    qzlist<qzcollision_sceneentry> entries;
    entries.PushBack({&a, qzmatrix4d(), 0});
    entries.PushBack({&b, qzmatrix4d(), 0});
    const qzcollision_logcapture log;
    qzcollision_object* slot = new qzcollision_object();
    EXPECT_FALSE(qzcollision::Build(slot, entries, "scenestatic", {4, 4, 40}));
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(log.GetText(), "");
    // No entries at all gives the same failure, this time starting from a null slot.
    EXPECT_FALSE(qzcollision::Build(slot, qzlist<qzcollision_sceneentry>(), "scenestatic", {4, 4, 40}));
}

// The NaN sits in the x translation and so spoils every corner. The warning still counts both
// triangles of the mesh, although the tree stays empty.
TEST(qzcollision, BuildWithANonFiniteMatrixWarnsOfAnEmptyTree)
{
    qzxglgeometry_base a;
    a.SetName("broken");
    SetMesh(a, kTwoFaces);
    qzlist<qzcollision_sceneentry> entries;
    entries.PushBack({&a, Placement(0.0, {0, 0, 1}, {std::nan(""), 0, 0}), 0});
    const qzcollision_logcapture log;
    qzcollision_object* slot = nullptr;
    EXPECT_FALSE(qzcollision::Build(slot, entries, "scenestatic", {4, 4, 40}));
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(log.Count("  WARNING: empty quadtree.  num triangles=2\n"), 1);
}

TEST(qzcollision, BuildFromMeshMovesTheMeshWithKind32)
{
    qzxglmesh_d mesh;
    for (const qzvector3d& p : {qzvector3d{0, 0, 0}, qzvector3d{4, 0, 0}, qzvector3d{4, 4, 0}, qzvector3d{0, 4, 1}})
    {
        mesh.point_list.PushBack(p);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
    {
        mesh.face_indices_list.PushBack(i);
    }
    const qzmatrix4d transform = Placement(0.5, {0, 0, 1}, {-300, 700, 40});
    const qzcollision_logcapture log;
    std::unique_ptr<qzcollision_object> object(qzcollision::BuildFromMesh(mesh, transform, "pylon", {2, 2, 2}));
    ASSERT_NE(object, nullptr);
    // Checked before the empty mesh below, whose warning goes into the same capture.
    EXPECT_EQ(log.GetText(), ""); // no statistics line
    ASSERT_EQ(object->GetTriangles().count, 2u);
    for (uint64_t t = 0; t < 2; ++t)
    {
        const qzcollision_triangle& stored = object->GetTriangles()[t];
        // Three indices per triangle, so triangle 1 starts at index 3.
        const uint32_t* index = mesh.face_indices_list.data + t * 3;
        ExpectNearBuilt(Corner(*object, stored.a),
                   qzcollision_quadtree::TransformPoint(transform, mesh.point_list.data[index[0]]));
        ExpectNearBuilt(Corner(*object, stored.b),
                   qzcollision_quadtree::TransformPoint(transform, mesh.point_list.data[index[1]]));
        ExpectNearBuilt(Corner(*object, stored.c),
                   qzcollision_quadtree::TransformPoint(transform, mesh.point_list.data[index[2]]));
        // No surface name is looked up here: both triangles get this fixed kind.
        EXPECT_EQ(stored.surface_kind, 32);
    }
    // World box padded, local box not.
    EXPECT_NEAR(object->GetWorldMax().z, 41.01, 1e-9);
    EXPECT_NEAR(object->GetLocalMax().z - object->GetLocalMin().z, 1.0, 1e-6);

    // A mesh without triangles returns null and logs the warning with a count of 0.
    qzcollision_object* none = qzcollision::BuildFromMesh(qzxglmesh_d(), transform, "empty", {2, 2, 2});
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(log.Count("  WARNING: empty quadtree.  num triangles=0\n"), 1);
}
