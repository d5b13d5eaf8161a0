/*
 * Runs the mesh tool as a separate program on recipes and loads what it writes. The first test
 * rebuilds each committed mesh, compares it byte for byte with the file in the source tree and
 * then checks the dimensions, names and order of parts of the loaded scene. The others cover text
 * against binary output, references between geometries, refused input and two meshes written
 * beforehand by a test fixture. Paths come from macros set by the build, and output goes into a
 * temporary folder, so the committed files are only read.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/types/qztyped_pointer.h"
#include "file/qz2file.h"
#include "meshtool/qzmeshtool_recipe.h"
#include "meshtool/qzmeshtool_writescene.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglscene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string Source(const std::string& relative)
{
    return std::string(QZ_SOURCE_DIR) + "/" + relative;
}

qzstring_path ToPath(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

// Runs the tool; its exit status, and its standard error in errors.
int RunTool(const std::string& arguments, std::string& errors, const qztest_tempfolder& folder)
{
    return folder.RunProgram(QZ_MESHTOOL_PATH, arguments, errors);
}

// Loads a mesh file as the simulator does; no error line may come of it.
void Load(const std::string& path, bool textures, qzxglscene& scene)
{
    qztest_logcapture log;
    // A fatal failure returns from this helper alone. The calling test goes on with whatever the
    // scene then holds.
    ASSERT_EQ(qzxgl_LoadGeometry(ToPath(path), nullptr, textures, nullptr, scene), 1) << path;
    // Any opening parenthesis in the captured text counts as an error line, so a message logged
    // during a normal load must do without one.
    EXPECT_EQ(log.GetText().find("(", 0), std::string::npos) << log.GetText();
}

std::string TextOf(qzxglscene& scene)
{
    qzstring text;
    // The writer walks the scene through its type description, which turns two scenes into strings
    // that can be compared whole.
    qz2file::WriteText(text, qztyped_pointer{&qztype::Get<qzxglscene>(), &scene});
    return std::string(text.begin(), text.end());
}

qzxglgeometry& GeometryAt(qzxglscene& scene, uint64_t index)
{
    // Neither the cast nor the index is checked here: the scene must hold a qzxglgeometry at that
    // place.
    return *static_cast<qzxglgeometry*>(scene.geometries[index]);
}
} // namespace

// A change to a recipe or to the tool's output shows up here as a difference in bytes. Fatal
// assertions end the whole test, so meshes later in the list are not looked at until the earlier
// ones load as expected.
TEST(qzmeshtool_recipe, CommittedMeshesAreWhatTheirRecipesMakeAndLoad)
{
    qztest_tempfolder folder("qzmeshtool_recipe_test");
    // One line a recipe, so that recipes added side by side merge cleanly.
    // clang-format off
    const std::pair<const char*, const char*> meshes[] = {{"windarrow", "helpers"},
                                                          {"thermal", "helpers"},
                                                          {"pointlight_sphere", "pointlight"},
                                                          {"radio_stick", "radio"},
                                                          {"pad_spot", "contest"},
                                                          {"pad_circle", "contest"},
                                                          {"helperplane", "helpers"},
                                                          {"helpercylinder", "helpers"},
                                                          {"race_course", "contest"},
                                                          {"f3a_grid", "visual_features"},
                                                          {"virtualgrid", "visual_features"},
                                                          {"lines", "lines"},
                                                          {"guideline", "visual_features"}};
    // clang-format on
    for (const auto& [name, where] : meshes)
    {
        SCOPED_TRACE(name);
        // The second entry of the pair is the folder under data/objects. The recipe shares the
        // mesh's name but lies in one common folder.
        const std::string committed = Source(std::string("data/objects/") + where + "/" + name + ".qzb");
        const std::string fresh = folder.File(std::string(name) + ".qzb");
        std::string errors;
        // The quotes keep paths with spaces together as single arguments.
        ASSERT_EQ(
            RunTool("build '" + Source(std::string("tools/meshtool/recipes/") + name + ".qzr") + "' '" + fresh + "'",
                    errors, folder),
            0)
            << errors;
        // Not fatal, so a stale file still gets its scene checked below. Equal bytes also require
        // the tool to write the same output on each run.
        EXPECT_EQ(qztest_tempfolder::Read(fresh), qztest_tempfolder::Read(committed)) << "run make meshes";
        qzxglscene scene;
        // It is the committed file that is loaded, not the fresh one, because its textures are
        // looked up relative to the data folder.
        Load(committed, true, scene);
        for (qzxglgeometry_base* base : scene.geometries)
        {
            for (qzxglpatch& patch : static_cast<qzxglgeometry*>(base)->patch_list)
            {
                EXPECT_TRUE(patch.IsValid());
                // Fatal, because the texture check below goes through this pointer.
                ASSERT_NE(patch.material, nullptr);
                // The contest pieces and the grids draw with their textures.
                if (std::string(where) == "helpers" || std::string(where) == "contest" ||
                    std::string(where) == "visual_features")
                {
                    EXPECT_TRUE(patch.material->GetTexture(qzstringhash("diffuse"))) << "the texture beside the data";
                }
            }
        }
        // From here on each mesh is checked for the facts its users rely on: the order and names
        // of its parts and their extents in metres or model units.
        if (std::string(name) == "windarrow")
        {
            ASSERT_GE(scene.geometries.count, 2u);
            EXPECT_EQ(GeometryAt(scene, 0).GetName(), qzstring_u8("arrow_head"));
            EXPECT_EQ(GeometryAt(scene, 1).GetName(), qzstring_u8("arrow_shaft"));
            qzvector3d low;
            qzvector3d high;
            ASSERT_TRUE(GeometryAt(scene, 1).GetBoundingBox(low, high));
            EXPECT_NEAR(low.x, 0.0, 1e-6);
            EXPECT_NEAR(high.x, 2.0, 1e-6); // the model length
        }
        else if (std::string(name) == "radio_stick")
        {
            // The stick stands on its pivot towards the window's camera.
            ASSERT_EQ(scene.geometries.count, 1u);
            qzvector3d low;
            qzvector3d high;
            ASSERT_TRUE(GeometryAt(scene, 0).GetBoundingBox(low, high));
            EXPECT_NEAR(low.z, 0.0, 1e-6);
            EXPECT_NEAR(high.z, 130.0, 1e-6);
            EXPECT_NEAR(high.x, 16.0, 1e-6);
        }
        else if (std::string(name) == "race_course")
        {
            // Every part a course places by name; turn pylons stand the pylon race's 20 m.
            const char* parts[] = {"Pylon",     "PylonStart", "PylonLevel", "PylonKnife", "PylonTurn",
                                   "StartLine", "ArrowGreen", "ArrowStart", "ArrowLevel", "ArrowKnife",
                                   "ArrowLeft", "ArrowRight", "PlaneLeft",  "PlaneRight", "PlaneStart"};
            // The parts are compared by position as well as by name, and the checks below reach
            // them by index: 0 is Pylon, 4 is PylonTurn and 6 is ArrowGreen.
            ASSERT_EQ(scene.geometries.count, std::size(parts));
            for (uint64_t i = 0; i < std::size(parts); ++i)
            {
                EXPECT_EQ(GeometryAt(scene, i).GetName(), qzstring_u8::ConstructFromCString(parts[i]));
            }
            qzvector3d low;
            qzvector3d high;
            ASSERT_TRUE(GeometryAt(scene, 4).GetBoundingBox(low, high));
            EXPECT_NEAR(low.z, 0.0, 1e-6);
            EXPECT_NEAR(high.z, 20.0, 1e-6);
            // The bounding box is 1 wide along x, measured as a difference so that the check does
            // not depend on where the pylon's centre lies.
            EXPECT_NEAR(high.x - low.x, 1.0, 1e-6);
            EXPECT_TRUE(GeometryAt(scene, 0).mesh_collision.HasFaces());
            EXPECT_FALSE(GeometryAt(scene, 6).mesh_collision.HasFaces()) << "arrows are never solid";
        }
        else if (std::string(name) == "f3a_grid")
        {
            // Five beams, each placed by its own matrix in the frame 150 m in front of the pilot's origin.
            ASSERT_EQ(scene.geometries.count, 5u);
            for (uint64_t i = 0; i < scene.geometries.count; ++i)
            {
                // Elements 12, 13 and 14 of the matrix hold the translation along x, y and z, so
                // this is 150 along y.
                EXPECT_EQ(GeometryAt(scene, i).matrix.m[13], 150.0) << i;
            }
        }
        else if (std::string(name) == "guideline")
        {
            // The strip hangs from the model's origin; the ring lies just above the ground point.
            ASSERT_EQ(scene.geometries.count, 2u);
            EXPECT_EQ(GeometryAt(scene, 0).GetName(), qzstring_u8("guideline_vertical"));
            EXPECT_EQ(GeometryAt(scene, 1).GetName(), qzstring_u8("guideline_circle"));
            qzvector3d low;
            qzvector3d high;
            ASSERT_TRUE(GeometryAt(scene, 0).GetBoundingBox(low, high));
            EXPECT_NEAR(high.z, 0.0, 1e-6);
            // The strip reaches down more than 500 from its origin. Only this minimum is fixed,
            // not the exact length.
            EXPECT_LT(low.z, -500.0);
            ASSERT_TRUE(GeometryAt(scene, 1).GetBoundingBox(low, high));
            EXPECT_NEAR(high.x, 1.0, 1e-6);
            EXPECT_NEAR(high.z, 0.02, 1e-6);
        }
        else if (std::string(name) == "virtualgrid")
        {
            // Placed without the geometries' matrices: every beam crosses the origin.
            ASSERT_EQ(scene.geometries.count, 3u);
            for (uint64_t i = 0; i < scene.geometries.count; ++i)
            {
                EXPECT_TRUE(GeometryAt(scene, i).matrix.IsIdentity()) << i;
                qzvector3d low;
                qzvector3d high;
                ASSERT_TRUE(GeometryAt(scene, i).GetBoundingBox(low, high));
                // Opposite extents cancel out when the beam is centred: -a + a = 0, whatever its
                // length.
                EXPECT_NEAR(low.x + high.x, 0.0, 1e-6);
                EXPECT_NEAR(low.z + high.z, 0.0, 1e-6);
            }
        }
        else if (std::string(name) == "pointlight_sphere")
        {
            // The unit sphere the point lights scale to their occlusion radius.
            ASSERT_EQ(scene.geometries.count, 1u);
            qzvector3d low;
            qzvector3d high;
            ASSERT_TRUE(GeometryAt(scene, 0).GetBoundingBox(low, high));
            EXPECT_NEAR(low.z, -1.0, 1e-6);
            EXPECT_NEAR(high.z, 1.0, 1e-6);
            EXPECT_NEAR(high.x, 1.0, 1e-6);
        }
        else if (std::string(name) == "lines")
        {
            // The heli precision markers: flat, a line part 5 m long at scale 1, the course's parts by name.
            ASSERT_EQ(scene.geometries.count, 26u);
            // The first 24 geometries come before "start" and "finish", which hold the last two
            // places, 24 and 25.
            EXPECT_EQ(GeometryAt(scene, 0).GetName(), qzstring_u8("line0"));
            EXPECT_EQ(GeometryAt(scene, 24).GetName(), qzstring_u8("start"));
            EXPECT_EQ(GeometryAt(scene, 25).GetName(), qzstring_u8("finish"));
            qzvector3d low;
            qzvector3d high;
            ASSERT_TRUE(GeometryAt(scene, 0).GetBoundingBox(low, high));
            EXPECT_NEAR(high.x - low.x, 5.0, 1e-6);
            // Exact equality, because a flat part has the same z at each vertex and no rounding
            // can come between them.
            EXPECT_EQ(high.z, low.z);
        }
        else if (std::string(name) == "thermal")
        {
            ASSERT_EQ(scene.geometries.count, 1u);
            qzvector3d low;
            qzvector3d high;
            ASSERT_TRUE(GeometryAt(scene, 0).GetBoundingBox(low, high));
            EXPECT_EQ(low.z, 0.0);
            EXPECT_EQ(high.z, 200.0);
            // The same column as the primitive test builds: radius 30 and height 200, standing on
            // z = 0.
            EXPECT_NEAR(high.x, 30.0, 1e-5);
        }
        else
        {
            // The pads are 5 m squares on the ground plane (their scale 0.2 makes them range by width); the helpers
            // stand at the pivot: a plane 1 m up, a column of the default range 20 m tall.
            // clang-format off
            const struct { const char* name; double lowZ, highZ, halfX, halfY; } shapes[] = {
                {"pad_spot",       0.0, 0.0,  2.5, 2.5},
                {"pad_circle",     0.0, 0.0,  2.5, 2.5},
                {"helperplane",    0.0, 0.0,  5.0, 5.0}, // in its own frame; the matrix lifts it
                {"helpercylinder", 0.0, 20.0, 5.0, 5.0},
            };

            // clang-format on
            ASSERT_EQ(scene.geometries.count, 1u);
            qzvector3d low;
            qzvector3d high;
            ASSERT_TRUE(GeometryAt(scene, 0).GetBoundingBox(low, high));
            // Goes through the table for the row with the current name. A mesh added to the list
            // above has its extents checked only if it gets a row here or a branch of its own.
            for (const auto& shape : shapes)
            {
                if (std::string(name) == shape.name)
                {
                    EXPECT_NEAR(low.z, shape.lowZ, 1e-6);
                    EXPECT_NEAR(high.z, shape.highZ, 1e-6);
                    EXPECT_NEAR(high.x, shape.halfX, 1e-5);
                    EXPECT_NEAR(low.y, -shape.halfY, 1e-5);
                }
            }
            if (std::string(name) == "helperplane")
            {
                // The bounding box is taken in the geometry's own frame, where the plane lies at z
                // = 0. The lift of 1 along z is in the matrix and has to be checked there.
                EXPECT_EQ(GeometryAt(scene, 0).matrix.m[14], 1.0);
            }
        }
    }
}

// Builds one recipe in both formats and compares the loaded scenes instead of the files, since the
// two encodings have no bytes in common to rely on.
TEST(qzmeshtool_recipe, TextAndBinaryOutputsLoadToEqualScenes)
{
    qztest_tempfolder folder("qzmeshtool_recipe_test");
    const std::string recipe = Source("tools/make_test_assets/aircraft.qzr");
    std::string errors;
    ASSERT_EQ(RunTool("build '" + recipe + "' '" + folder.File("text.qzb") + "'", errors, folder), 0) << errors;
    ASSERT_EQ(RunTool("build --binary '" + recipe + "' '" + folder.File("binary.qzb") + "'", errors, folder), 0)
        << errors;
    // Guards the comparison below: if --binary were ignored, two equal text files would load to
    // equal scenes and prove nothing.
    EXPECT_NE(qztest_tempfolder::Read(folder.File("text.qzb")), qztest_tempfolder::Read(folder.File("binary.qzb")));
    qzxglscene text;
    qzxglscene binary;
    Load(folder.File("text.qzb"), false, text);
    Load(folder.File("binary.qzb"), false, binary);
    EXPECT_EQ(TextOf(text), TextOf(binary));
    // Two empty scenes would also compare equal, so the number of parts is fixed as well.
    EXPECT_EQ(text.geometries.count, 12u);
}

TEST(qzmeshtool_recipe, FixtureAircraftHasNamedPartsAndHintedMaterials)
{
    const std::string path = std::string(QZ_TEST_ASSETS_DIR) + "/mesh/aircraft.qzb";
    // The file is made by another step of the test run. Stopping here with that hint is clearer
    // than a failed load.
    ASSERT_TRUE(std::filesystem::exists(path)) << "run through ctest: the make_test_assets fixture writes " << path;
    qzxglscene scene;
    Load(path, false, scene);
    std::vector<std::string> names;
    for (uint64_t i = 0; i < scene.geometries.count; ++i)
    {
        const qzstring_u8& name = GeometryAt(scene, i).GetName();
        names.emplace_back(name.GetData(), name.GetLength());
        // Ids follow the order in the file, so inserting a part shifts the ids of those after it.
        EXPECT_EQ(GeometryAt(scene, i).id, int32_t(i));
    }
    const std::vector<std::string> expected = {"fuselage",  "canopy",    "cockpit",        "wing",
                                               "aileron_l", "aileron_r", "tail",           "elevator",
                                               "fin",       "rudder",    "propeller_disc", "propeller_blades"};
    // Order matters as much as the names: the checks below take the fuselage as 0 and the
    // propeller disc as 10.
    EXPECT_EQ(names, expected);
    std::vector<std::string> hints;
    for (const qzxglmaterial& material : scene.material_list)
    {
        hints.emplace_back(material.shader_hint.GetData(), material.shader_hint.GetLength());
    }
    // Hints are listed in material order, and an empty string stands for a material without one.
    // Comparing whole vectors fixes the number of materials at six.
    EXPECT_EQ(hints, (std::vector<std::string>{"", "glass exterior", "interior", "decal", "", ""}));
    EXPECT_TRUE(GeometryAt(scene, 0).mesh_collision.HasFaces());
    EXPECT_FALSE(GeometryAt(scene, 10).mesh_collision.HasFaces()); // the disc is asked for none
    // The translation along x, which places the disc 0.62 from the model's origin.
    EXPECT_EQ(GeometryAt(scene, 10).matrix.m[12], 0.62);
}

TEST(qzmeshtool_recipe, ReferencesAreFoundByNameAndVirtualPlacementsKept)
{
    qztest_tempfolder folder("qzmeshtool_recipe_test");
    const std::string recipe = folder.File("hangar.qzr");
    // Two primitives, a reference that names the second of them and is moved 5 along x, and a
    // virtual geometry that has a name and nothing to draw. The closing brackets have to balance
    // the opened blocks, since the text is written by hand.
    std::ofstream(recipe) << "<[file][][]\n<[qzmeshtool_recipe][][]\n"
                             "<[list_qzmeshtool_primitive][geometries][]\n"
                             "<[qzmeshtool_primitive][element][0]\n<[string8u][name][door]>\n"
                             "<[string8u][kind][box]>\n<[int32][strip][1]>\n>\n"
                             "<[qzmeshtool_primitive][element][1]\n<[string8u][name][pole]>\n"
                             "<[string8u][kind][cylinder]>\n<[string8u][normals][flat]>\n>\n>\n"
                             "<[list_qzxglgeometry_reference][reference_geometry_list][]\n"
                             "<[qzxglgeometry_reference][element][0]\n<[string8u][name][pole2]>\n"
                             "<[matrix4_float64][matrix][1 0 0 0 0 1 0 0 0 0 1 0 5 0 0 1]>\n"
                             "<[string8u][ref_name][pole]>\n>\n>\n"
                             "<[list_qzxglgeometry_virtual][virtual_geometry_list][]\n"
                             "<[qzxglgeometry_virtual][element][0]\n<[string8u][name][spawn]>\n>\n>\n"
                             ">\n>\n";
    std::string errors;
    ASSERT_EQ(RunTool("build '" + recipe + "' '" + folder.File("hangar.qzb") + "'", errors, folder), 0) << errors;
    qzxglscene scene;
    Load(folder.File("hangar.qzb"), false, scene);
    ASSERT_EQ(scene.reference_geometry_list.count, 1u);
    // The recipe gives only the name "pole". The tool turns it into the index of that geometry in
    // the list, and door is 0, so pole is 1.
    EXPECT_EQ(scene.reference_geometry_list[0].ref_id, 1);
    // After loading, the reference points at the scene's own geometry and not at a copy of it.
    EXPECT_EQ(scene.reference_geometry_list[0].geometry, &GeometryAt(scene, 1));
    ASSERT_EQ(scene.virtual_geometry_list.count, 1u);
    EXPECT_EQ(scene.virtual_geometry_list[0].name, qzstring_u8("spawn"));
    // The door asked for strip 1, so its patch must carry strip indices.
    EXPECT_FALSE(GeometryAt(scene, 0).patch_list[0].strip_index_list.IsEmpty());
    EXPECT_EQ(scene.material_list.count, 1u); // both name the default material
}

TEST(qzmeshtool_recipe, BadInputStopsWithoutWritingAFile)
{
    qztest_tempfolder folder("qzmeshtool_recipe_test");
    std::ofstream(folder.File("bad.obj")) << "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 7\n";
    // Opens four blocks, the file, the recipe, the list and one primitive, and leaves them open so
    // that a case can add its own lines. The tail closes the same four.
    const std::string head = "<[file][][]\n<[qzmeshtool_recipe][][]\n<[list_qzmeshtool_primitive][geometries][]\n"
                             "<[qzmeshtool_primitive][element][0]\n<[string8u][name][part]>\n";
    const std::string tail = ">\n>\n>\n>\n";

    // Most rows are head, a few lines and tail. The reference to nothing closes the primitive and
    // the list itself, because its second list belongs beside the first and not inside it, and so
    // it ends without the tail.
    const struct
    {
        const char* name;
        std::string recipe;
        const char* message;
    } cases[] = {
        {"unknown key", head + "<[string8u][kind][box]>\n<[float64][radius_x][2]>\n" + tail, "radius_x"},
        {"unknown kind", head + "<[string8u][kind][torus]>\n" + tail, "unknown kind 'torus'"},
        {"obj out of range", head + "<[string8u][kind][obj]>\n<[string8u][file][bad.obj]>\n" + tail,
         "line 4: face corner '7'"},
        {"obj missing", head + "<[string8u][kind][obj]>\n<[string8u][file][none.obj]>\n" + tail, "none.obj"},
        {"no geometry", "<[file][][]\n<[qzmeshtool_recipe][][]\n>\n>\n", "holds no geometry"},
        {"reference to nothing",
         head + "<[string8u][kind][box]>\n>\n>\n<[list_qzxglgeometry_reference][reference_geometry_list][]\n"
                "<[qzxglgeometry_reference][element][0]\n<[string8u][ref_name][ghost]>\n>\n>\n>\n>\n",
         "no geometry 'ghost'"},
        {"unknown channel",
         head +
             "<[string8u][kind][box]>\n<[list_qz_qztexture_index_pair][texture_list][]\n"
             "<[qz_qztexture_index_pair][element][0]\n<[string8u][channel][shiny]>\n>\n>\n" +
             tail,
         "shiny"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same recipe file is overwritten for each case. The temporary stream closes with the
        // statement, so the tool reads the complete text.
        std::ofstream(folder.File("recipe.qzr"), std::ios::trunc) << c.recipe;
        const std::string out = folder.File("out.qzb");
        std::string errors;
        EXPECT_NE(RunTool("build '" + folder.File("recipe.qzr") + "' '" + out + "'", errors, folder), 0);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        // The output path is shared by the cases, so a file left behind by one of them would make
        // the later ones fail as well.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    std::string errors;
    // Converting the OBJ file directly must refuse the same face and name the same line as a
    // recipe that includes it.
    EXPECT_NE(RunTool("obj '" + folder.File("bad.obj") + "' '" + folder.File("out.qzb") + "'", errors, folder), 0);
    EXPECT_NE(errors.find("line 4"), std::string::npos) << errors;
    // The names a and b need not exist: the option has to be refused with its own message, not
    // with one about a file that cannot be opened.
    EXPECT_NE(RunTool("build --fast a b", errors, folder), 0);
    EXPECT_NE(errors.find("unknown option '--fast'"), std::string::npos) << errors;
}

// Follows skin weights through the whole chain of recipe, tool, file and loader, where the
// primitive test stops at the patch.
TEST(qzmeshtool_recipe, FixtureBendingMeshCarriesTwoSkinWeights)
{
    const std::string path = std::string(QZ_TEST_ASSETS_DIR) + "/mesh/bending.qzb";
    ASSERT_TRUE(std::filesystem::exists(path)) << "run through ctest: the make_test_assets fixture writes " << path;
    qzxglscene scene;
    Load(path, false, scene);
    ASSERT_EQ(scene.geometries.count, 3u);
    const qzxglpatch& boom = GeometryAt(scene, 0).patch_list[0];
    // An offset of -1 means that the patch has no such attribute: the boom is rigid and carries no
    // weights.
    EXPECT_EQ(boom.vertex_attrib_offset[3], -1);
    const qzxglpatch& sleeve = GeometryAt(scene, 2).patch_list[0];
    // The weights start after three floats of position and three of normal. With two weights and
    // two texture coordinates that makes 3 + 3 + 2 + 2 = 10 floats a vertex.
    EXPECT_EQ(sleeve.vertex_attrib_offset[3], 6);
    EXPECT_EQ(sleeve.vertex_attrib_size[3], 2);
    EXPECT_EQ(sleeve.vf_size, 10);
    std::vector<std::string> names;
    for (const qzxglmaterial& material : scene.material_list)
    {
        names.emplace_back(material.name.GetData(), material.name.GetLength());
    }
    // The names are compared exactly, including their mixed case, and in the order the materials
    // are stored.
    EXPECT_EQ(names, (std::vector<std::string>{"boom_paint", "Fairing_Glass_Exterior", "sleeve_interior"}));
}
