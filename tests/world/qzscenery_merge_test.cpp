/*
 * Checks how a scenery's geometries and virtual placements are merged into combined geometries,
 * one per 500 m tile, and which records come back. Small triangles and named placements are put
 * into a scene, MergeObjects rewrites that scene, and the tests compare its log lines, the
 * returned records and what the scene still holds. The remaining tests cover the parts beneath:
 * matching a virtual's name to geometries, composing the two matrices of an instance, and the
 * copying and growth of the tile lists.
 */
#include "core/memory/qzmemory.h"
#include "core/sys/qzsysdebug.h"
#include "physics/collision/qzcollision_quadtree.h"
#include "support/qztest_logcapture.h"
#include "world/qzscenery.h"
#include "world/qzscenery_merge.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Name and ground position of one geometry or virtual; the height stays 0.
struct placed_input
{
    const char* name;
    double x;
    double y;
};

// A geometry of one upward triangle of half-size s around its origin (box centre on the origin in x), placed at
// (x, y, 0); its collision mesh is the same triangle.
qzxglgeometry* AddGeometry(qzxglscene& scene, const placed_input& in, float s = 0.02f)
{
    qzxglpatch patch;
    patch.vf_size = 3;
    patch.vertex_attrib_offset[0] = 0;
    patch.vertex_attrib_size[0] = 3;
    patch.material_id = 0;
    // The order is counter-clockwise seen from above, which makes the triangle face up. With the
    // default s the box reaches 0.02 to each side in x and y.
    for (float v : {-s, -s, 0.0f, s, -s, 0.0f, 0.0f, s, 0.0f})
    {
        patch.vertices.PushBack(v);
    }
    for (uint32_t i : {0u, 1u, 2u})
    {
        patch.index_list.PushBack(i);
        patch.num_faces = 1;
    }
    // The patch is handed over as an rvalue and is not used again after this.
    qzlist<qzxglpatch> patches;
    patches.PushBack(static_cast<qzxglpatch&&>(patch));
    qzmatrix4d matrix;
    matrix.m[12] = in.x;
    matrix.m[13] = in.y;
    qzxglgeometry* geometry =
        qzmemory_Create<qzxglgeometry>(qzstring_u8::ConstructFromCString(in.name), matrix, patches);
    // The collision mesh is filled separately from the drawn patch, with the same corners, so a
    // test can check that merging carries both along.
    for (const qzvector3f& p : {qzvector3f{-s, -s, 0}, qzvector3f{s, -s, 0}, qzvector3f{0, s, 0}})
    {
        geometry->mesh_collision.point_list.PushBack(p);
    }
    for (uint32_t i : {0u, 1u, 2u})
    {
        geometry->mesh_collision.face_indices_list.PushBack(i);
    }
    // From here the scene holds the geometry and the test never destroys it. The returned pointer
    // is good until a merge, which can delete the geometry it replaces.
    scene.geometries.PushBack(geometry);
    return geometry;
}

// Adds a placement that has a name and a matrix but no mesh; which geometries it repeats is
// decided by name.
void AddVirtual(qzxglscene& scene, const placed_input& in)
{
    qzxglgeometry_virtual* v = scene.virtual_geometry_list.EmplaceBack();
    v->name = qzstring_u8::ConstructFromCString(in.name);
    v->matrix.m[12] = in.x;
    v->matrix.m[13] = in.y;
}

// Uses the stored length, so the text need not end in a zero.
std::string Name(const qzxglgeometry_base* geometry)
{
    const qzstring_u8& name = geometry->GetName();
    return std::string(name.GetData(), name.GetLength());
}

const qzlist<qzstring_view> kNoParts;

// Name endings that keep a geometry out of the merge when passed as the suffix list. The views
// point at string literals, so the list can safely outlive this function.
qzlist<qzstring_view> Suffixes()
{
    qzlist<qzstring_view> suffixes;
    for (const qzstring_view& s : {qzstring_view("__transparent"), qzstring_view("__nocollision"),
                                   qzstring_view("__noshadow"), qzstring_view("__atc"), qzstring_view("__invisible")})
    {
        suffixes.PushBack(s);
    }
    return suffixes;
}
} // namespace

// Each row builds a scene, merges it and checks log and result. Names come back in lower case
// ("Box" gives "box"), merged geometry is called "combgeom", and suffix carriers stand ahead of it
// in the result.
TEST(qzscenery, MergeObjectsCases)
{
    struct row
    {
        const char* what;
        std::vector<placed_input> geometries;
        std::vector<placed_input> virtuals;
        std::vector<std::string> lines;  // exact log lines, in order
        std::vector<std::string> absent; // texts that must not appear
        std::vector<std::string> result; // names of the returned records, "*" marking instances
    };

    // Tile bounds round outwards to multiples of 500, and the tile count is the span / 500 + 1: 0
    // to 1500 gives 4. Negative bounds are logged as unsigned, so -500 reads 4294966796. In the
    // lamp row, "lamp_virtual_01" repeats lamp, lamp_post and la, which are then not placed by
    // themselves. These three at x = 1000, 1100 and 1200 plus the shed at 400 make 4 objects in 2
    // tiles. A NaN position still lands in one of the tiles and is counted.
    const std::vector<row> rows = {
        {"no record", {}, {}, {"  geometries=0 (sn=0 nosn=0)  virtual geometries=0\n"}, {"merging"}, {}},
        {"one record",
         {{"Box", 10, 10}},
         {},
         {"  geometries=1 (sn=1 nosn=0)  virtual geometries=0\n"},
         {"merging"},
         {"box"}},
        {"within a square metre",
         {{"a", 0, 0}, {"b", 0.3, 0.2}, {"c__atc", 40, 0}},
         {},
         {"  geometries=3 (sn=2 nosn=1)  virtual geometries=0\n", "  merging 2 objects for type=0  (0 are virtual)\n"},
         {"subdividing"},
         {"c__atc", "combgeom"}},
        {"lamp base and a suffix carrier",
         {{"lamp", 0, 0}, {"lamp_post", 100, 0}, {"la", 200, 0}, {"house__noshadow", 300, 0}, {"shed", 400, 0}},
         {{"lamp_virtual_01", 1000, 0}, {"house_virtual", 50, 50}},
         {"  geometries=5 (sn=4 nosn=1)  virtual geometries=2\n", "  merging 4 objects for type=0  (2 are virtual)\n",
          "  subdividing 4 obj with coverage (0-1500) (4294966796-500) -> num_tiles=4x3  gridsize=500",
          " -> 4 objects in a total of 2 tiles (deleted=1  new=0)\n"},
         {},
         {"house__noshadow*", "combgeom", "combgeom"}},
        {"capital virtual",
         {{"lamp", 0, 0}},
         {{"Lamp_virtual", 0.3, 0}},
         {"  geometries=1 (sn=1 nosn=0)  virtual geometries=1\n", "  merging 2 objects for type=0  (1 are virtual)\n"},
         {"subdividing"},
         {"combgeom"}},
        {"lone instance stays drawn", {{"lamp", 5, 5}}, {{"lamp_virtual", 100, 0}}, {}, {"merging"}, {"lamp*"}},
        {"neighbouring tiles",
         {{"p", 499.9, 100}, {"q", 500.1, 100}, {"r", 100, 900}},
         {},
         {"  subdividing 3 obj with coverage (0-1000) (0-1000) -> num_tiles=3x3  gridsize=500",
          " -> 3 objects in a total of 3 tiles (deleted=3  new=0)\n"},
         {},
         {"combgeom", "combgeom", "combgeom"}},
        {"negative extent",
         {{"p", -700, 100}, {"q", 300, 100}},
         {},
         {"  subdividing 2 obj with coverage (4294966296-500) (0-500) -> num_tiles=4x2  gridsize=500"},
         {},
         {"combgeom", "combgeom"}},
        {"non-finite placement",
         {{"p", 10, 10}, {"bad", NAN, 10}, {"q", 2000, 10}},
         {},
         {" -> 3 objects in a total of 2 tiles (deleted=3  new=0)\n"},
         {},
         {"combgeom", "combgeom"}},
    };
    const qzlist<qzstring_view> suffixes = Suffixes();
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.what);
        qzxglscene group;
        for (const placed_input& g : r.geometries)
        {
            AddGeometry(group, g);
        }
        for (const placed_input& v : r.virtuals)
        {
            AddVirtual(group, v);
        }
        // Capturing starts after the scene is built, so the text begins with the merge's own
        // output.
        const qztest_logcapture log;
        const qzscenery_placedlist result = qzscenery::MergeObjects(group, kNoParts, suffixes);
        const std::string text = log.GetText();
        // Each search starts behind the previous hit, which enforces the order of the lines. After
        // a miss the position stays put, so one missing line does not make the later ones fail
        // too.
        size_t at = 0;
        for (const std::string& line : r.lines)
        {
            const size_t found = text.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << "\nin\n" << text;
            at = found == std::string::npos ? at : found + line.size();
        }
        for (const std::string& absent : r.absent)
        {
            EXPECT_EQ(text.find(absent), std::string::npos) << absent;
        }
        std::vector<std::string> names;
        for (const qzscenery_placedgeometry& record : result)
        {
            names.push_back(Name(record.geometry) + (record.instance ? "*" : ""));
            EXPECT_EQ(record.scale.x, 1.0);
            // A returned record points at a geometry without keeping it, so that geometry must be
            // one the scene still holds after the merge, not one that was deleted.
            bool inGroup = false;
            for (const qzxglgeometry_base* g : group.geometries)
            {
                inGroup = inGroup || g == record.geometry;
            }
            EXPECT_TRUE(inGroup) << names.back();
        }
        // The order of the records is part of the expectation.
        EXPECT_EQ(names, r.result);
        // The merge uses up the virtual and reference lists: placements now live in the result or
        // in combined geometry, and leaving them would place them a second time.
        EXPECT_EQ(group.virtual_geometry_list.count, 0u);
        EXPECT_EQ(group.reference_geometry_list.count, 0u);
    }
}

TEST(qzscenery, MergedGeometryHoldsEveryPlacementOnce)
{
    // Lamp_virtual repeats lamp, which is placed by itself as well: two copies in one combined geometry.
    qzxglscene group;
    AddGeometry(group, {"lamp", 0, 0});
    AddVirtual(group, {"Lamp_virtual", 0.3, 0.1});
    const qzscenery_placedlist result = qzscenery::MergeObjects(group, kNoParts, Suffixes());
    // The source lamp is gone from the scene and the combined geometry has taken its place.
    ASSERT_EQ(group.geometries.count, 1u);
    auto* combined = dynamic_cast<qzxglgeometry*>(group.geometries.data[0]);
    ASSERT_NE(combined, nullptr);
    ASSERT_EQ(combined->patch_list.count, 1u);
    // Two copies of a three-corner triangle, joined in a single patch.
    EXPECT_EQ(combined->patch_list.data[0].GetVertexCount(), 6u);
    const qzxglmesh& mesh = combined->mesh_collision;
    ASSERT_EQ(mesh.point_list.count, 6u);
    EXPECT_NEAR(mesh.point_list.data[0].x, -0.02, 1e-6);
    // Point 3 is the first corner of the second copy: 0.3 - 0.02 = 0.28 in x and 0.1 - 0.02 = 0.08
    // in y.
    EXPECT_NEAR(mesh.point_list.data[3].x, 0.28, 1e-6); // the instance, moved by the virtual's matrix
    EXPECT_NEAR(mesh.point_list.data[3].y, 0.08, 1e-6);
    ASSERT_EQ(result.count, 1u);
    EXPECT_EQ(result.data[0].geometry, combined);
}

// The base is the text before the last "_virtual". Geometry and base match when they agree over
// the length of the shorter one, with case counting: "la" and "lamp_post" both match "lamp",
// "lump" does not, and an empty name matches.
TEST(qzscenery, VirtualNameRules)
{
    struct row
    {
        const char* geometry;
        const char* virtualName;
        bool matched;
    };

    for (const row& r : std::vector<row>{{"lamp", "lamp_virtual_01", true},
                                         {"lamp_post", "lamp_virtual_01", true},
                                         {"la", "lamp_virtual_01", true},
                                         {"lump", "lamp_virtual_01", false},
                                         {"lamp", "Lamp_virtual", false},
                                         {"a_virtual_b", "a_virtual_b_virtual", true},
                                         {"tree", "tree", true},
                                         {"", "x_virtual", true}})
    {
        EXPECT_EQ(qzscenery_IsMatchedByVirtual(qzstring_u8::ConstructFromCString(r.geometry),
                                               qzstring_u8::ConstructFromCString(r.virtualName)),
                  r.matched)
            << r.geometry << " / " << r.virtualName;
    }
    // The base is "a_virtual_b", 11 characters; cutting at the first marker would give 1.
    EXPECT_EQ(qzscenery_VirtualBaseLength("a_virtual_b_virtual"), 11u);

    qzxglscene group;
    qzxglgeometry* crane = AddGeometry(group, {"crane", 0, 0});
    AddVirtual(group, {"Dynamic_crane_virtual", 0, 0});
    // The base "Dynamic_crane" contains "crane" but does not begin with it, so it is no reference.
    // One matching virtual in the list is enough, as the next addition shows.
    EXPECT_FALSE(qzscenery_IsReferencedByVirtual(*crane, group.virtual_geometry_list));
    AddVirtual(group, {"crane_virtual", 0, 0});
    EXPECT_TRUE(qzscenery_IsReferencedByVirtual(*crane, group.virtual_geometry_list));
}

TEST(qzscenery, InstancePlacementIsTheGeometryThenTheVirtual)
{
    qzxglscene group;
    AddGeometry(group, {"post", 1, 0});
    AddGeometry(group, {"post__noshadow", 1, 0});
    qzxglgeometry_virtual v;
    // The capital is deliberate: placing instances ignores case, unlike the reference check above.
    // That is why a lamp with a "Lamp_virtual" is both placed by itself and repeated.
    v.name = "Post_virtual";
    v.matrix = qzmatrix4d::FromAxisAngle(M_PI / 2, {0, 0, 1});
    // Set after the rotation, because the assignment above replaces the whole matrix.
    v.matrix.m[12] = 10;
    qzscenery_placedlist out;
    qzlist<qzxglgeometry_base*> used;
    // With the suffix list, "post__noshadow" is passed over and just "post" gets an instance; the
    // geometries used are reported through the last argument.
    EXPECT_TRUE(qzscenery_PlaceVirtualInstances(v, group, kNoParts, Suffixes(), out, &used));
    ASSERT_EQ(out.count, 1u);
    ASSERT_EQ(used.count, 1u);
    EXPECT_TRUE(out.data[0].instance);
    const qzvector3d origin = qzcollision_quadtree::TransformPoint(out.data[0].placement, {0, 0, 0});
    EXPECT_NEAR(origin.x, 10.0, 1e-12); // moved to (1, 0), turned to (0, 1), then shifted by 10 in x
    EXPECT_NEAR(origin.y, 1.0, 1e-12);
    // Without suffixes both carry an instance.
    EXPECT_TRUE(qzscenery_PlaceVirtualInstances(v, group, kNoParts, kNoParts, out, nullptr));
    // Results are appended to what the list already holds: 1 from the first call plus 2 from this
    // one. The list of used geometries may be null.
    EXPECT_EQ(out.count, 3u);
}

TEST(qzscenery_tile, AssignFillCopiesAndReleaseReturnsEverything)
{
    // Taken before the inner scope, so the comparison after it covers the tile, its copies and
    // their nested lists.
    const int64_t blocks = qzmemory_GetLiveBlocks();
    {
        qzscenery_tile tile;
        tile.values[2] = 7;
        for (int i = 0; i < 5; ++i)
        {
            tile.placed.PushBack(qzscenery_placedgeometry());
        }
        qzlist<qzscenery_tile> tiles;
        tiles.AssignFill(3, tile);
        ASSERT_EQ(tiles.count, 3u);
        for (const qzscenery_tile& t : tiles)
        {
            EXPECT_EQ(t.placed.count, 5u);
            // A copy is sized to its content: five records give capacity 5, although the source
            // list, grown one by one, has room for more.
            EXPECT_EQ(t.placed.capacity, 5u);
            // Each tile needs a buffer of its own; a shared one would be freed more than once.
            EXPECT_NE(t.placed.data, tile.placed.data);
            EXPECT_EQ(t.values[2], 7);
        }
        const uint64_t capacity = tiles.capacity;
        const void* buffer = tiles.data;
        // Filling with zero elements empties the list but keeps its buffer for reuse, in contrast
        // to FreeAll below.
        tiles.AssignFill(0, tile);
        EXPECT_EQ(tiles.count, 0u);
        EXPECT_EQ(tiles.capacity, capacity);
        EXPECT_EQ(tiles.data, buffer);
        // Refilled first, so that FreeAll has to release the nested lists of two live tiles as
        // well as the outer buffer.
        tiles.AssignFill(2, tile);
        tiles.FreeAll();
        EXPECT_EQ(tiles.data, nullptr);
        EXPECT_EQ(tiles.count, 0u);
        EXPECT_EQ(tiles.capacity, 0u);
    }
    EXPECT_EQ(qzmemory_GetLiveBlocks(), blocks);

    // Placed lists grow to capacity * 3 / 2 + 4.
    qzscenery_placedlist list;
    list.PushBack(qzscenery_placedgeometry());
    // From empty: 0 * 3 / 2 + 4 = 4.
    EXPECT_EQ(list.capacity, 4u);
    for (int i = 0; i < 4; ++i)
    {
        list.PushBack(qzscenery_placedgeometry());
    }
    // The fifth record no longer fits in 4, so the list grows once: 4 * 3 / 2 + 4 = 10.
    EXPECT_EQ(list.capacity, 10u);
}
