/*
 * Checks the OBJ reader at two levels. One test writes a cube to a temporary folder and pulls it
 * into a scene through a recipe, so file lookup, materials, patches and the collision mesh are
 * exercised together. The others hand text straight to the reader and look at the groups, parts
 * and meshes it fills in, or at the error string left behind when reading fails. Several checks go
 * by index, so the order in which groups, vertices and triangles come out is pinned as well as
 * their shape.
 */
#include "meshtool/qzmeshtool_objreader.h"
#include "meshtool/qzmeshtool_recipe.h"
#include "physics/visual/qzxglmesh.h"
#include "qzmeshtool_testing.h"
#include "support/qztest_closedmesh.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// A cube of edge 2 around the origin, one normal per face, faces counter-clockwise from outside.
const char kCube[] = "# cube\n"
                     "o cube\n"
                     "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                     "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                     "vn 0 0 -1\nvn 0 0 1\nvn 0 -1 0\nvn 1 0 0\nvn 0 1 0\nvn -1 0 0\n"
                     "usemtl paint\n"
                     "s off\n"
                     "f 1//1 4//1 3//1 2//1\n"
                     "f 5//2 6//2 7//2 8//2\n"
                     "f 1//3 2//3 6//3 5//3\n"
                     "f 2//4 3//4 7//4 6//4\n"
                     "f 3//5 4//5 8//5 7//5\n"
                     "f 4//6 1//6 5//6 8//6\n";
} // namespace

TEST(qzmeshtool_objreader, HandWrittenCubeWeldsToEightPointsAndTwelveTriangles)
{
    qztest_tempfolder folder("qzmeshtool_objreader_test");
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before Build opens it.
    std::ofstream(folder.File("cube.obj")) << kCube;
    qzmeshtool_recipe recipe;
    // The primitive gives a bare file name, so the recipe's folder, with its trailing slash, has
    // to lead to it.
    recipe.SetFolder(folder.GetPath().string() + "/");
    qzmeshtool_primitive& primitive = *recipe.geometries.EmplaceBack();
    primitive.kind = "obj";
    primitive.file = "cube.obj";
    qzxglscene scene;
    std::string error;
    ASSERT_TRUE(recipe.Build(scene, error)) << error;
    ASSERT_EQ(scene.geometries.count, 1u);
    auto* cube = static_cast<qzxglgeometry*>(scene.geometries[0]);
    EXPECT_EQ(cube->GetName(), qzstring_u8("cube"));
    ASSERT_EQ(cube->patch_list.count, 1u);
    EXPECT_EQ(cube->patch_list[0].GetVertexCount(), 24u); // a corner per face: the normals differ
    ASSERT_EQ(scene.material_list.count, 1u);
    EXPECT_EQ(scene.material_list[0].name, qzstring_u8("paint"));
    EXPECT_EQ(cube->patch_list[0].material, &scene.material_list[0]);

    const qzxglmesh& collision = cube->mesh_collision;
    EXPECT_EQ(collision.point_list.count, 8u);
    // Six quads of two triangles each: 6 * 2 * 3 = 36 indices.
    EXPECT_EQ(collision.face_indices_list.count, 36u);
    EXPECT_TRUE(qztest_IsClosedAndConsistent(collision.face_indices_list.data, collision.face_indices_list.count,
                                             collision.point_list.count));
    // Edge 2 gives 2 * 2 * 2 = 8. The sign counts too: triangles wound the other way round would
    // give -8.
    EXPECT_NEAR(qzmeshtool_testing::SignedVolume(qzmeshtool_testing::Triangles(cube->patch_list[0])), 8.0, 1e-9);
}

TEST(qzmeshtool_objreader, GroupsMaterialsFansAndNegativeIndices)
{
    const std::string text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0.5 1.5 0\nv 0 1 0\n"
                             "vt 0 0\nvt 1 0\nvt 1 1\n"
                             "g roof\n"
                             "usemtl tiles\n"
                             "f 1/1 2/2 3/3 4 5\n" // a pentagon: a fan of three
                             "usemtl lead\n"
                             "f -5 -4 -3\n"
                             "g wall\n"
                             "f 1 2 3\n"
                             "g roof\n"
                             "usemtl tiles\n"
                             "f 1 3 5\n";
    qzmeshtool_objreader reader;
    std::vector<qzmeshtool_objreader::group> groups;
    std::string error;
    ASSERT_TRUE(reader.Read(text, groups, error)) << error;
    // Returning to "g roof" adds to the group that already exists, so three group statements give
    // two groups, in order of first appearance.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "roof");
    EXPECT_EQ(groups[1].name, "wall");
    ASSERT_EQ(groups[0].parts.size(), 2u);
    EXPECT_EQ(groups[0].parts[0].material, "tiles");
    EXPECT_EQ(groups[0].parts[1].material, "lead");
    // "g wall" is followed by no usemtl, so the material in force, lead, carries over from the
    // group before.
    EXPECT_EQ(groups[1].parts[0].material, "lead");
    const qzmeshtool_trimesh& tiles = groups[0].parts[0].mesh;
    // The pentagon gives 5 - 2 = 3 triangles, and the closing "f 1 3 5" joins the same part
    // because group and material both match again: 4 triangles, 12 indices.
    EXPECT_EQ(tiles.GetTriangles().size(), 3u * 4u);
    EXPECT_EQ(tiles.GetTriangles()[8], 4u); // the fan's last triangle closes on the fifth corner
    EXPECT_EQ(tiles.GetVertices()[1].uv.x, 1.0);
    EXPECT_EQ(groups[0].parts[1].mesh.GetVertices()[2].position.y, 1.0); // -3 is the third vertex
    // Without normals in the file, smooth ones: here the plane's.
    for (const auto& v : tiles.GetVertices())
    {
        EXPECT_NEAR(v.normal.z, 1.0, 1e-12);
    }
}

TEST(qzmeshtool_objreader, BadFilesNameTheirLine)
{
    const struct
    {
        const char* name;
        const char* text;
        const char* message;
    } cases[] = {
        {"unknown statement", "v 0 0 0\nv 1 0 0\nvx 1 1 0\n", "line 3: unknown statement 'vx'"},
        {"no faces", "v 0 0 0\nv 1 0 0\nv 1 1 0\n", "no faces"},
        {"index past the vertices", "v 0 0 0\nv 1 0 0\nv 1 1 0\n\nf 1 2 4\n", "line 5: face corner '4'"},
        {"index zero", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 0 1 2\n", "line 4: face corner '0'"},
        {"negative past the start", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf -1 -2 -4\n", "line 4: face corner '-4'"},
        {"normal out of range", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nf 1//1 2//2 3//1\n", "line 5: face corner"},
        {"five components", "v 0 0 0 1 2\n", "line 1: 'v' has more than 4 components"},
        {"too few components", "v 0 0\n", "line 1: 'v' has too few components"},
        {"not a number", "v 0 zero 0\n", "line 1: 'zero' is not a number"},
        {"two corners", "v 0 0 0\nv 1 0 0\nf 1 2\n", "line 3: a face needs at least 3 corners"},
        {"four slashes", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1/1/1/1 2 3\n", "line 4: face corner '1/1/1/1'"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzmeshtool_objreader reader;
        std::vector<qzmeshtool_objreader::group> groups;
        std::string error;
        EXPECT_FALSE(reader.Read(c.text, groups, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}
