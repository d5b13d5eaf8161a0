/*
 * Checks the two functions that merge geometries, mainly by what would be drawn before and after.
 * Quad and Geometry build small sources, AddTriangles turns their patches into placed triangles,
 * and Sorted makes two such sets comparable whatever their order. The expected triangles must be
 * collected before merging, because a merge can delete its sources. Beyond the shape, the tests
 * check who holds which geometry afterwards, which patches are joined into one, and how collision
 * meshes are scaled and renumbered.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "physics/visual/qzxglmesh.h"
#include "support/qztest_logcapture.h"
#include "xgl/geometry/qzxgl_mergegeometries.h"
#include "xgl/geometry/qzxgl_placedgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/qzxglmaterial_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace
{
using point = std::array<double, 3>;
using point_triangle = std::array<point, 3>;

// Selects which index data Quad fills in: index_list with a face count, strip_index_list, or
// neither.
enum class indices
{
    list,
    strip,
    none
};

// A quad of positions only (two triangles as a list or a strip of four), its corners moved by offset.
qzxglpatch Quad(qzxglmaterial* material, indices kind, const point& offset = {0, 0, 0})
{
    qzxglpatch patch;
    // Only the address is stored, so the material has to outlive the patch and anything merged
    // from it.
    patch.material = material;
    patch.vf_size = 3;
    patch.vertex_attrib_offset[0] = 0;
    patch.vertex_attrib_size[0] = 3;
    // The sides differ in length, 1 and 2, and the last corner is lifted to z 1. Mixed-up axes or
    // scales therefore change the result, which a flat square could hide.
    const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {1, 2, 1}};
    for (const auto& corner : corners)
    {
        for (int i = 0; i < 3; ++i)
        {
            patch.vertices.PushBack(corner[i] + float(offset[i]));
        }
    }
    if (kind == indices::list)
    {
        // The triangles 0 1 2 and 2 1 3 are the ones the strip 0 1 2 3 gives, since every second
        // triangle of a strip is turned round. Both kinds thus have the same shape and winding.
        for (uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u})
        {
            patch.index_list.PushBack(i);
        }
        patch.num_faces = 2;
    }
    else if (kind == indices::strip)
    {
        for (uint32_t i : {0u, 1u, 2u, 3u})
        {
            patch.strip_index_list.PushBack(i);
        }
    }
    return patch;
}

// Wraps one patch in a geometry created on the heap. The caller has to see to its destruction,
// which the tests do through the list it is put in.
qzxglgeometry* Geometry(const char* name, qzxglpatch patch, const qzmatrix4d& matrix = qzmatrix4d())
{
    qzlist<qzxglpatch> patches;
    patches.PushBack(std::move(patch));
    return qzmemory_Create<qzxglgeometry>(qzstring_u8::ConstructFromCString(name), matrix, patches);
}

qzmatrix4d Translation(double x, double y, double z)
{
    // Elements 12 to 14 hold the translation. The rest comes from the default matrix, which has to
    // be the identity here.
    qzmatrix4d m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// A quarter turn about z with exact elements, so that float vertices stay exact.
qzmatrix4d QuarterTurn()
{
    // Sends x to y and y to minus x: (4, 0, 0) becomes (0, 4, 0).
    qzmatrix4d m;
    m.m[0] = 0.0;
    m.m[1] = 1.0;
    m.m[4] = -1.0;
    m.m[5] = 0.0;
    return m;
}

// Multiplies a column-major matrix with a point by hand. No matrix routine of the library is used,
// so a mistake in one could not cancel itself out in the comparison.
point Apply(const qzmatrix4d& m, const point& p)
{
    point out{};
    for (int r = 0; r < 3; ++r)
    {
        out[r] = m.m[r] * p[0] + m.m[4 + r] * p[1] + m.m[8 + r] * p[2] + m.m[12 + r];
    }
    return out;
}

// The triangles as drawn, each as its three positions scaled and then placed, starting at its smallest corner so
// that the winding stays visible; triangles that repeat an index (strip bridges) are left out.
void AddTriangles(qzxglgeometry& geometry, const qzmatrix4d& placement, const point& scale,
                  std::vector<point_triangle>& out)
{
    for (const qzxglpatch& patch : geometry.patch_list)
    {
        qzlist<qzvector3d> positions;
        qzlist<uint32_t> triangles;
        // A failed ASSERT returns only from this helper and leaves out incomplete, so the caller's
        // comparison fails as well.
        ASSERT_TRUE(patch.AppendPositions(positions));
        ASSERT_TRUE(patch.AppendTriangles(triangles, 0));
        for (uint64_t t = 0; t + 2 < triangles.count; t += 3)
        {
            const uint32_t* index = triangles.data + t;
            if (index[0] == index[1] || index[1] == index[2] || index[0] == index[2])
            {
                continue;
            }
            point_triangle placed{};
            for (int k = 0; k < 3; ++k)
            {
                const qzvector3d& p = positions.data[index[k]];
                placed[k] = Apply(placement, {p.x * scale[0], p.y * scale[1], p.z * scale[2]});
            }
            // Rotating keeps the cyclic order. B C A becomes A B C, while the reversed B A C
            // becomes A C B and stays different.
            std::rotate(placed.begin(), std::min_element(placed.begin(), placed.end()), placed.end());
            out.push_back(placed);
        }
    }
}

// Merging may change the order of the triangles. After sorting, equal sets compare equal, and one
// that is missing or doubled still shows.
std::vector<point_triangle> Sorted(std::vector<point_triangle> triangles)
{
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

// Each geometry may be in the list only once, or it would be destroyed twice. The list is cleared
// so that no dead pointers remain in it.
void DestroyAll(qzlist<qzxglgeometry_base*>& list)
{
    for (qzxglgeometry_base* geometry : list)
    {
        qzmemory_Destroy(geometry);
    }
    list.Clear();
}

// Compares addresses without looking behind them, so it can also be asked about a geometry that
// has already been deleted.
bool Holds(const qzlist<qzxglgeometry_base*>& list, const qzxglgeometry_base* geometry)
{
    return std::find(list.begin(), list.end(), geometry) != list.end();
}
} // namespace

// Patches may be joined only if they share both the material and the kind of indices. Otherwise
// they stay separate patches inside the one merged geometry.
TEST(qzxgl_MergeNodeGeometries, JoinsPatchesOfOneDrawStateAndReplacesTheSources)
{
    qzxglmaterial paint;
    qzxglmaterial glass;

    const struct
    {
        const char* name;
        indices second;
        // Null stands for paint combined with a first quad of the other index kind, which gives
        // the mixed case.
        qzxglmaterial* secondMaterial;
        uint64_t patches;
    } cases[] = {
        {"two lists of one material", indices::list, &paint, 1},
        {"two strips of one material", indices::strip, &paint, 1},
        {"a list and a strip", indices::strip, nullptr, 2},
        {"two materials", indices::list, &glass, 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both quads use the same kind, except in the mixed case, where the first is a list and
        // the second a strip.
        const indices first = c.second == indices::strip && c.secondMaterial == nullptr ? indices::list : c.second;
        qzxglgeometry* wing = Geometry("wing", Quad(&paint, first), Translation(1, 0, 0));
        qzxglgeometry* tail =
            Geometry("tail", Quad(c.secondMaterial ? c.secondMaterial : &paint, c.second, {4, 0, 0}), QuarterTurn());
        // Not a source, though it sits between the two in the scene. It has to survive and move up
        // to the front.
        qzxglgeometry* other = Geometry("other", Quad(&paint, indices::list));
        qzlist<qzxglgeometry_base*> scene;
        scene.PushBack(wing);
        scene.PushBack(other);
        scene.PushBack(tail);
        ASSERT_TRUE(wing->patch_list[0].IsValid());
        ASSERT_TRUE(tail->patch_list[0].IsValid());
        // Must happen before the merge, which deletes wing and tail.
        std::vector<point_triangle> expected;
        AddTriangles(*wing, wing->matrix, {1, 1, 1}, expected);
        AddTriangles(*tail, tail->matrix, {1, 1, 1}, expected);

        qzlist<qzxglgeometry*> sources;
        sources.PushBack(wing);
        sources.PushBack(tail);
        qzlist<qzxglgeometry*> result;
        qzxglgeometry* merged = qzxgl_MergeNodeGeometries(sources, result, scene);

        ASSERT_NE(merged, nullptr);
        ASSERT_EQ(result.count, 1u);
        EXPECT_EQ(result[0], merged);
        ASSERT_EQ(scene.count, 2u); // the sources are deleted (ASan would see a later use)
        EXPECT_EQ(scene[0], other);
        EXPECT_EQ(scene[1], merged);
        // The name is that of the first source with a 0 added.
        EXPECT_EQ(merged->GetName(), qzstring_u8("wing0"));
        // The merged geometry has no transform of its own, so the matrices of wing and tail must
        // have gone into its vertices.
        EXPECT_TRUE(qzmatrix4d::IsEqual(merged->matrix, qzmatrix4d(), 0.0));
        EXPECT_EQ(merged->mesh_collision.point_list.count, 0u);
        ASSERT_EQ(merged->patch_list.count, c.patches);
        uint64_t vertices = 0;
        for (const qzxglpatch& patch : merged->patch_list)
        {
            vertices += patch.GetVertexCount();
        }
        // Two quads of four vertices each, whether they ended up in one patch or two.
        EXPECT_EQ(vertices, 8u);
        EXPECT_EQ(merged->patch_list[0].material, &paint);
        std::vector<point_triangle> found;
        AddTriangles(*merged, merged->matrix, {1, 1, 1}, found);
        EXPECT_EQ(Sorted(found), Sorted(expected));
        DestroyAll(scene);
    }
}

TEST(qzxgl_MergeNodeGeometries, EmptyPatchesAreLoggedAndLeftOut)
{
    qzxglmaterial paint;
    qzxglmaterial unused;
    // This material is used by an empty patch only, so no patch may be made for it. The second
    // empty patch shares its material with a good one and must not disturb the joining. Both keep
    // their indices although the vertices are gone.
    qzxglpatch empty = Quad(&unused, indices::list);
    empty.vertices.Clear();
    qzxglpatch emptyOfPaint = Quad(&paint, indices::list);
    emptyOfPaint.vertices.Clear();
    qzlist<qzxglpatch> patches;
    patches.PushBack(Quad(&paint, indices::list));
    patches.PushBack(std::move(empty));
    patches.PushBack(std::move(emptyOfPaint));
    qzlist<qzxglgeometry_base*> scene;
    qzlist<qzxglgeometry*> sources;
    sources.PushBack(qzmemory_Create<qzxglgeometry>(qzstring_u8("gear"), qzmatrix4d(), patches));
    scene.PushBack(sources[0]);
    qzlist<qzxglgeometry*> result;
    qztest_logcapture log;
    qzxglgeometry* merged = qzxgl_MergeNodeGeometries(sources, result, scene);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(log.Count("(patch has no vertices)\n"), 2) << log.GetText();
    ASSERT_EQ(merged->patch_list.count, 1u);
    EXPECT_EQ(merged->patch_list[0].GetVertexCount(), 4u);

    qzlist<qzxglgeometry*> none;
    // Without sources there is nothing to merge: the result is null and the scene keeps the one
    // geometry it had.
    EXPECT_EQ(qzxgl_MergeNodeGeometries(none, result, scene), nullptr);
    EXPECT_EQ(scene.count, 1u);
    DestroyAll(scene);
}

// Vertices are stored relative to the centre of the placements, and the merged matrix moves them
// back. In the last case the centre is ((1000 + 1010) / 2, (-200 - 210) / 2, (4 + 2) / 2) = (1005,
// -205, 3).
TEST(qzxgl_MergePlacedGeometries, CentresScalesAndKeepsTheSourcesTriangles)
{
    qzxglmaterial paint;

    const struct
    {
        const char* name;
        point first;
        point second;
        point scale;
        point centre;
    } cases[] = {
        {"two copies 10 m apart", {0, 0, 0}, {10, 0, 0}, {1, 1, 1}, {5, 0, 0}},
        {"second copy stretched along x", {0, 0, 0}, {10, 0, 0}, {2, 1, 1}, {5, 0, 0}},
        {"far off and three-dimensional", {1000, -200, 4}, {1010, -210, 2}, {1, 3, 0.5}, {1005, -205, 3}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzxglgeometry* house = Geometry("house", Quad(&paint, indices::strip));
        qzlist<qzxglgeometry_base*> scene;
        scene.PushBack(house);
        // One geometry listed twice with its own placement and scale each time. The scale acts in
        // the source's own axes, before the placement.
        const qzxgl_placedgeometry placed[] = {
            {house, Translation(c.first[0], c.first[1], c.first[2]), {1, 1, 1}, false, 0},
            {house, Translation(c.second[0], c.second[1], c.second[2]), {c.scale[0], c.scale[1], c.scale[2]}, false, 0},
        };
        std::vector<point_triangle> expected;
        for (const qzxgl_placedgeometry& record : placed)
        {
            AddTriangles(*house, record.placement, {record.scale.x, record.scale.y, record.scale.z}, expected);
        }
        qzlist<qzxglgeometry_base*> scratch;
        qzxglgeometry* merged = qzxgl_MergePlacedGeometries(placed, 2, nullptr, scratch, qzstring_u8("houses"));
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(merged->GetName(), qzstring_u8("houses"));
        EXPECT_TRUE(qzmatrix4d::IsEqual(merged->matrix, Translation(c.centre[0], c.centre[1], c.centre[2]), 0.0));
        ASSERT_EQ(merged->patch_list.count, 1u); // the same patch object twice: one draw
        const qzxglpatch& patch = merged->patch_list[0];
        ASSERT_EQ(patch.GetVertexCount(), 8u);
        // Vertex 3 of each copy, (1, 2, 1) in the source: scaled, then moved relative to the centre.
        for (int copy = 0; copy < 2; ++copy)
        {
            const point& at = copy == 0 ? c.first : c.second;
            const point scale = copy == 0 ? point{1, 1, 1} : c.scale;
            // Three floats per vertex and four vertices per copy: vertex 3 starts at float 9 in
            // the first copy and at float 21 in the second.
            const float* v = patch.vertices.data + (copy * 4 + 3) * 3;
            // In the stretched case the second copy gives 1 * 2 + 10 - 5 = 7.
            EXPECT_EQ(v[0], float(1 * scale[0] + at[0] - c.centre[0]));
            EXPECT_EQ(v[1], float(2 * scale[1] + at[1] - c.centre[1]));
            EXPECT_EQ(v[2], float(1 * scale[2] + at[2] - c.centre[2]));
        }
        std::vector<point_triangle> found;
        AddTriangles(*merged, merged->matrix, {1, 1, 1}, found);
        EXPECT_EQ(Sorted(found), Sorted(expected));

        // The collision mesh, built from the patches for the source, holds the same triangles relative to the
        // centre: its points scaled like the vertices.
        ASSERT_TRUE(house->mesh_collision.HasFaces());
        const qzxglmesh& mesh = merged->mesh_collision;
        // Each placement adds a full copy of the points and indices, even though both come from
        // one source.
        ASSERT_EQ(mesh.point_list.count, 2 * house->mesh_collision.point_list.count);
        ASSERT_EQ(mesh.face_indices_list.count, 2 * house->mesh_collision.face_indices_list.count);
        std::vector<point_triangle> collided;
        for (uint64_t t = 0; t + 2 < mesh.face_indices_list.count; t += 3)
        {
            point_triangle corners{};
            for (int k = 0; k < 3; ++k)
            {
                const qzvector3f& p = mesh.point_list[mesh.face_indices_list[t + k]];
                // The points are relative to the centre, so the merged matrix has to be applied
                // before they can be compared with the expected triangles.
                corners[k] = Apply(merged->matrix, {p.x, p.y, p.z});
            }
            std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
            collided.push_back(corners);
        }
        EXPECT_EQ(Sorted(collided), Sorted(expected));

        ASSERT_EQ(scratch.count, 1u); // listed once, deleted by nobody: there is no owner
        EXPECT_EQ(scratch[0], house);
        // No owner list was passed, so the merged geometry is in none and has to be destroyed
        // here. The house is still in the scene list.
        qzmemory_Destroy(merged);
        DestroyAll(scene);
    }
}

TEST(qzxgl_MergePlacedGeometries, ScalesAGivenCollisionMeshAndKeepsTheKeptSources)
{
    qzxglmaterial paint;
    qzxglgeometry* tree = Geometry("tree", Quad(&paint, indices::list));
    qzxglgeometry* lamp = Geometry("lamp", Quad(&paint, indices::list, {0, 0, 3}));
    // The tree brings its own collision triangle; the lamp has none.
    tree->mesh_collision.point_list.PushBack(qzvector3f{1, 0, 0});
    tree->mesh_collision.point_list.PushBack(qzvector3f{0, 1, 0});
    tree->mesh_collision.point_list.PushBack(qzvector3f{0, 0, 1});
    for (uint32_t i : {0u, 1u, 2u})
    {
        tree->mesh_collision.face_indices_list.PushBack(i);
    }
    qzlist<qzxglgeometry_base*> owner;
    owner.PushBack(tree);
    owner.PushBack(lamp);
    // The true marks the lamp as kept. The tree appears twice and is not kept.
    const qzxgl_placedgeometry placed[] = {
        {tree, Translation(0, 0, 0), {2, 1, 1}, false, 0},
        {lamp, Translation(10, 0, 0), {1, 1, 1}, true, 0},
        {tree, Translation(20, 0, 0), {1, 1, 1}, false, 0},
    };
    qzlist<qzxglgeometry_base*> scratch;
    scratch.PushBack(lamp); // scratch is emptied first
    qzxglgeometry* merged = qzxgl_MergePlacedGeometries(placed, 3, &owner, scratch, qzstring_u8("park"));
    ASSERT_NE(merged, nullptr);
    // Placements at x 0, 10 and 20 have their centre at 10.
    EXPECT_EQ(merged->matrix.m[12], 10.0);

    // The tree goes, the kept lamp stays with the mesh built for it, the merged geometry joins.
    ASSERT_EQ(scratch.count, 1u);
    // The tree was placed twice but may be listed once only, or it would be handled twice when it
    // is deleted.
    EXPECT_EQ(scratch[0], tree);
    ASSERT_EQ(owner.count, 2u);
    EXPECT_FALSE(Holds(owner, tree));
    EXPECT_TRUE(Holds(owner, lamp));
    EXPECT_TRUE(Holds(owner, merged));
    ASSERT_TRUE(lamp->mesh_collision.HasFaces());
    // Built from the lamp's quad, which has four corners.
    EXPECT_EQ(lamp->mesh_collision.point_list.count, 4u);

    const qzxglmesh& mesh = merged->mesh_collision;
    // The copies follow in the order of the records: points 0 to 2 from the tree, 3 to 6 from the
    // lamp, 7 to 9 from the tree again.
    ASSERT_EQ(mesh.point_list.count, 3u + 4u + 3u);
    ASSERT_EQ(mesh.face_indices_list.count, 3u + 6u + 3u);
    // First copy doubled along x, then 10 m left of the centre; the third copy unscaled, 10 m right.
    EXPECT_EQ(mesh.point_list[0].x, 2.0f - 10.0f);
    EXPECT_EQ(mesh.point_list[1].y, 1.0f);
    EXPECT_EQ(mesh.point_list[7].x, 1.0f + 10.0f);
    // The last index of the third copy: 2 in the source, moved up by the 3 + 4 points in front of
    // it.
    EXPECT_EQ(mesh.face_indices_list[11], 9u);
    // Bounds are ready for culling.
    qzvector3d low;
    qzvector3d high;
    ASSERT_TRUE(merged->GetBoundingBox(low, high));
    // The bounds come from the drawn quads relative to the centre: the first tree starts at 0 - 10
    // = -10, and the last ends at 1 + 20 - 10 = 11.
    EXPECT_EQ(low.x, -10.0);
    EXPECT_EQ(high.x, 11.0);
    DestroyAll(owner);
}

// Blending depends on the order of drawing, and objects joined into one patch can no longer be
// ordered one by one. Patches with an alpha texture are therefore joined only when they come from
// the same geometry.
TEST(qzxgl_MergePlacedGeometries, AlphaTexturedPatchesOfDifferentObjectsStayApart)
{
    qzxglmaterial leaves;
    qztexture_ref texture = qzxglmaterial_testing::MakeTexture("merge_leaves");
    ASSERT_TRUE(leaves.AddTexture(0, texture));
    qzxglmaterial bark;

    const struct
    {
        const char* name;
        qzxglmaterial* material;
        bool sameGeometry;
        uint64_t patches;
    } cases[] = {
        {"alpha, two objects", &leaves, false, 2},
        {"alpha, one object placed twice", &leaves, true, 1},
        {"opaque, two objects", &bark, false, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzxglgeometry* a = Geometry("a", Quad(c.material, indices::list));
        // For the case of one object placed twice, b is simply the same pointer as a.
        qzxglgeometry* b = c.sameGeometry ? a : Geometry("b", Quad(c.material, indices::list));
        // Makes sure that the materials really differ in the property under test, so that a wrong
        // patch count points to the merge.
        ASSERT_EQ(qzxgl_HasAlphaTexture(a->patch_list[0]), c.material == &leaves);
        const qzxgl_placedgeometry placed[] = {
            {a, Translation(0, 0, 0), {1, 1, 1}, false, 0},
            {b, Translation(0, 5, 0), {1, 1, 1}, false, 0},
        };
        qzlist<qzxglgeometry_base*> owner;
        owner.PushBack(a);
        // The owner list must not hold the same geometry twice, because entries are deleted
        // through it.
        if (b != a)
        {
            owner.PushBack(b);
        }
        qzlist<qzxglgeometry_base*> scratch;
        qzxglgeometry* merged = qzxgl_MergePlacedGeometries(placed, 2, &owner, scratch, qzstring_u8("wood"));
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(merged->patch_list.count, c.patches);
        // All sources have left the owner list, and the merged geometry has taken their place.
        ASSERT_EQ(owner.count, 1u);
        EXPECT_EQ(owner[0], merged);
        DestroyAll(owner);
    }
}
