/*
 * Tests the shared base of the procedural nodes: index lists for grids, the mesh built at set-up,
 * and the sphere, transform and draw entries a node reports. A small subclass, gridnode, exposes
 * mesh creation and the origin so that the base can be driven without a real rope or cloth.
 * Captured logs, a live block count and temporary folders show the side effects of building,
 * replacing and destroying a mesh. The last test loads the real subclasses from a definition and
 * checks their fields and message ids.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "graphics/customgraphics_testing.h"
#include "graphics/procedural/clothgraphics.h"
#include "graphics/procedural/customgraphics.h"
#include "graphics/procedural/droguegraphics.h"
#include "graphics/procedural/ribbongraphics.h"
#include "graphics/procedural/ropegraphics.h"
#include "graphics/qzgraphics_testing.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_drawentry.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_tempfolder.h"
#include "xgl/shaders/qzxglshader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace customgraphics_testing;

namespace
{
std::vector<uint32_t> ToVector(const qzlist<uint32_t>& list)
{
    return std::vector<uint32_t>(list.begin(), list.end());
}

// An empty slot gives "-", so a missing shader shows up as a readable mismatch instead of a null
// dereference.
std::string ShaderName(const qzxglpatch& patch, int slot)
{
    const qzxglshader* shader = patch.shaders[slot];
    return shader != nullptr ? std::string(shader->GetName().GetData(), shader->GetName().GetLength()) : "-";
}

// A procedural node as the subclasses are: it builds a rows × columns grid mesh at set-up and places itself where
// the test says.
class gridnode : public customgraphics
{
public:
    // Hands over the vertex count and a callable that makes the indices. The callable captures
    // rows and columns by value, so it does not depend on this call's arguments staying alive.
    // One-sided indices suit the count of rows · columns; the two-sided builder would refer to
    // twice as many vertices.
    void Build(const qzstring& folder, int32_t rows, int32_t columns, const char* texture = "rope.png")
    {
        CreateMesh(qzstring_u8("rope"), Text(texture), folder, rows * columns,
                   [rows, columns] { return customgraphics_BuildGridIndices(rows, columns); });
    }

    void SetOrigin(const qzvector3d& origin) { m_Origin = origin; }
};
} // namespace

TEST(customgraphics, GridIndicesCoverEveryCell)
{
    struct Case
    {
        int32_t rows;
        int32_t columns;
    };

    const Case cases[] = {{2, 2}, {3, 4}, {5, 2}, {1, 5}, {5, 1}, {0, 3}, {-2, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        // Counts below 2 have to give 0 here before the subtraction: for −2 rows the cast of −3 to
        // unsigned would make a huge number. A 3 × 4 grid has 2 · 3 = 6 cells, so 36 indices
        // one-sided and 72 two-sided.
        const uint64_t cells = c.rows > 1 && c.columns > 1 ? uint64_t(c.rows - 1) * uint64_t(c.columns - 1) : 0;
        const qzlist<uint32_t> one = customgraphics_BuildGridIndices(c.rows, c.columns);
        const qzlist<uint32_t> two = customgraphics_BuildGridIndicesTwoSided(c.rows, c.columns);
        EXPECT_EQ(one.count, 6 * cells);
        EXPECT_EQ(two.count, 12 * cells);
        for (uint32_t index : one)
        {
            // The cast is harmless for the negative row count, because its list is empty and the
            // loop body does not run.
            EXPECT_LT(index, uint32_t(c.rows * c.columns));
        }
        for (uint32_t index : two)
        {
            EXPECT_LT(index, uint32_t(2 * c.rows * c.columns));
        }
    }
    // Vertices are numbered row by row, index = row · columns + column. The cell with corners 0,
    // 1, 2, 3 splits along the diagonal from 0 to 3.
    EXPECT_EQ(ToVector(customgraphics_BuildGridIndices(2, 2)), (std::vector<uint32_t>{0, 3, 2, 0, 1, 3}));
    // The back side uses its own vertices, 4 higher for this grid, with the winding reversed so
    // that it faces the other way: 0, 3, 2 becomes 4, 6, 7 and 0, 1, 3 becomes 4, 7, 5.
    EXPECT_EQ(ToVector(customgraphics_BuildGridIndicesTwoSided(2, 2)),
              (std::vector<uint32_t>{0, 3, 2, 0, 1, 3, 4, 6, 7, 4, 7, 5}));
    // The second cell of a 2 × 3 grid follows the first.
    EXPECT_EQ(ToVector(customgraphics_BuildGridIndices(2, 3)),
              (std::vector<uint32_t>{0, 4, 3, 0, 1, 4, 1, 5, 4, 1, 2, 5}));
}

TEST(customgraphics, CreateMeshBuildsOnePatchOnItsOwnMaterialWithStandardShaders)
{
    currentrenderer current;
    qztest_tempfolder folder("customgraphics_test");
    qztest_logcapture log;
    gridnode node;
    node.SetName(Text("tow"));
    // The trailing slash belongs to the folder argument; the other tests pass "/nowhere/" in the
    // same form.
    const std::string folderText = folder.GetPath().string() + "/";
    node.Build(Text(folderText), 3, 4);
    qzxglgeometry* geometry = node.GetCustomGeometry();
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->GetName(), qzstring_u8("rope"));
    // Stops the test on a wrong count, because the patch is then taken by index.
    ASSERT_EQ(geometry->patch_list.count, 1u);
    qzxglpatch& patch = geometry->patch_list[0];
    EXPECT_EQ(patch.name, qzstring_u8("patch_rope"));
    EXPECT_EQ(patch.GetVertexCount(), 12u);
    // Eight floats of 4 bytes make the stride of 32. The mask 0x13 has bits 0, 1 and 4 set, and
    // slot 4 starts at float 6, which leaves it the last two floats of a vertex.
    EXPECT_EQ(patch.vf_size, 8);
    EXPECT_EQ(patch.GetVertexFormat().kind_mask, 0x13u);
    EXPECT_EQ(patch.GetVertexFormat().stride, 32u);
    EXPECT_EQ(patch.vertex_attrib_offset[4], 6);
    EXPECT_EQ(ToVector(patch.index_list), ToVector(customgraphics_BuildGridIndices(3, 4)));
    for (float value : patch.vertices)
    {
        EXPECT_EQ(value, 0.0f); // nothing placed until the first positions arrive
    }
    ASSERT_NE(patch.material, nullptr);
    EXPECT_EQ(patch.material->name, qzstring_u8("mat_rope"));
    ASSERT_EQ(patch.material->texture_list.count, 1u);
    const qz_qztexture_index_pair& entry = patch.material->texture_list[0];
    EXPECT_EQ(entry.channel_name, qzstring_u8("diffuse"));
    EXPECT_EQ(entry.texture_name, Text("rope.png"));
    EXPECT_TRUE(entry.repeat_s);
    EXPECT_TRUE(entry.repeat_t);
    // Slots 0 and 1 share the lit shader, while slot 2 gets a depth shader.
    EXPECT_EQ(ShaderName(patch, 0), "lads_standard");
    EXPECT_EQ(ShaderName(patch, 1), "lads_standard");
    EXPECT_EQ(ShaderName(patch, 2), "depth_onlynotex");
    // The texture is missing in the folder: reported, and the mesh is built all the same.
    EXPECT_TRUE(log.Contains("(texture 'rope.png' not found)")) << log.GetText();

    // A second set-up replaces the mesh.
    node.Build(Text(folderText), 2, 2);
    ASSERT_NE(node.GetCustomGeometry(), nullptr);
    // A count of 2 in either list would mean that set-up appends to the scene instead of clearing
    // it first. The 2 × 2 grid then gives 4 vertices in place of the earlier 12.
    EXPECT_EQ(node.GetMeshScene().geometries.count, 1u);
    EXPECT_EQ(node.GetMeshScene().material_list.count, 1u);
    EXPECT_EQ(node.GetCustomGeometry()->patch_list[0].GetVertexCount(), 4u);
}

TEST(customgraphics, ATextureInTheModelFolderIsLoaded)
{
    currentrenderer current;
    qztest_tempfolder folder("customgraphics_test");
    const std::string source = std::string(QZ_SOURCE_DIR) + "/data/texture/trainer_skin.bmp";
    // The sample image belongs to the source tree, so a checkout without it skips the test instead
    // of failing.
    if (!std::filesystem::exists(source))
    {
        GTEST_SKIP() << "no sample texture";
    }
    // Copied into the temporary folder because that is the folder Build is given to find the
    // texture in.
    std::filesystem::copy_file(source, folder.File("trainer_skin.bmp"));
    qztest_logcapture log;
    gridnode node;
    node.Build(Text(folder.GetPath().string() + "/"), 2, 2, "trainer_skin.bmp");
    ASSERT_NE(node.GetCustomGeometry(), nullptr);
    EXPECT_FALSE(log.Contains("not found")) << log.GetText();
    // A silent log alone would not prove a load, so the texture entry itself has to be filled as
    // well.
    EXPECT_FALSE(node.GetCustomGeometry()->patch_list[0].material->texture_list[0].texture.IsEmpty());
}

TEST(customgraphics, NoVerticesBuildsNothingAndSaysSo)
{
    currentrenderer current;
    qztest_logcapture log;
    gridnode node;
    node.SetName(Text("tow"));
    // Zero rows make 0 · 4 = 0 vertices. The refusal leaves the scene empty and is logged twice
    // over, once for the geometry and once as a warning naming the node.
    node.Build(Text("/nowhere/"), 0, 4);
    EXPECT_EQ(node.GetCustomGeometry(), nullptr);
    EXPECT_EQ(node.GetMeshScene().geometries.count, 0u);
    EXPECT_TRUE(log.Contains("(AddGeometry 'rope' failed:  mesh_datas_in=1  mesh_datas_optimized=1)")) << log.GetText();
    EXPECT_EQ(log.Count("WARNING: customgraphics 'tow' built no mesh; it draws nothing"), 1) << log.GetText();
    EXPECT_EQ(current.renderer.CountCalls("CreateDeviceTexture"), 0);
}

// Compares the live block count around a node's whole life. Two builds per round make sure that
// the mesh replaced by the second one is released too, not just the final one.
TEST(customgraphics, DestroyingTheNodeGivesBackEveryBlock)
{
    // No renderer: the null one's failing program builds would leave their error lines' blocks behind.
    qztest_logcapture log;
    int64_t before = 0;
    // The first round fills what lives for the whole program (shader tables, the texture-index table).
    for (int round = 0; round < 2; ++round)
    {
        // Taken anew in each round, so the check after the loop measures only the second. Blocks
        // that the first round leaves for the rest of the program are already included in the
        // count by then.
        before = qzmemory_GetLiveBlocks();
        // Has to come from qzmemory_Create, as qzmemory_Destroy releases it and the count covers
        // that allocator's blocks.
        auto* node = qzmemory_Create<gridnode>();
        node->Build(Text("/nowhere/"), 4, 4);
        node->Build(Text("/nowhere/"), 3, 3);
        ASSERT_NE(node->GetCustomGeometry(), nullptr);
        EXPECT_NE(node->GetCustomGeometry()->patch_list[0].shaders[0], nullptr);
        qzmemory_Destroy(node);
    }
    EXPECT_EQ(qzmemory_GetLiveBlocks(), before);
}

TEST(customgraphics, SphereTransformAndDrawEntries)
{
    gridnode node;
    node.m_MaxRadius = 2.5f;
    // The starting values differ from the expected ones, so an output that was left untouched
    // would fail the checks.
    qzvector3d centre{1, 1, 1};
    double radius = -1.0;
    // Before any set-up too.
    EXPECT_TRUE(node.GetBoundingSphere(centre, radius));
    EXPECT_EQ(centre.x, 0.0);
    EXPECT_EQ(centre.y, 0.0);
    EXPECT_EQ(centre.z, 0.0);
    // 2.5 is exact in both float and double, so the widened radius can be compared for equality.
    EXPECT_EQ(radius, 2.5);

    // The origin reaches the transform only through UpdateTransform, and as a pure translation:
    // the expected matrix is the identity with elements 12 to 14 filled.
    node.SetOrigin({100, -20, 3});
    node.UpdateTransform();
    qzmatrix4d expected;
    expected.m[12] = 100;
    expected.m[13] = -20;
    expected.m[14] = 3;
    EXPECT_TRUE(qzmatrix4d::IsEqual(node.GetTransform(), expected, 0.0));

    qzgraphics_testing::LoadedModel model("    <[customgraphics][][customgraphics]\n"
                                          "      <[string8][Name][tow]>\n"
                                          "      <[string8][GeometryList][wing tail]>\n"
                                          "      <[float32][MaxRadius][7]>\n"
                                          "      <[string8][TextureName][rope.png]>\n"
                                          "    >\n");
    auto& loaded = static_cast<customgraphics&>(model.Node(0));
    EXPECT_EQ(loaded.m_MaxRadius, 7.0f);
    EXPECT_EQ(loaded.m_TextureName, Text("rope.png"));
    // The two names in GeometryList give the first two entries, in the order written; the third
    // refers to no geometry of the model. All three point back to the same node.
    loaded.RegisterGeometryUsers(model.Get());
    const qzlist<qzmodel_drawentry, 4>& entries = model.Get().GetDrawList();
    // Guards the three index accesses that follow.
    ASSERT_EQ(entries.count, 3u);
    EXPECT_EQ(entries[0].geometry, model.Geometry(0));
    EXPECT_EQ(entries[1].geometry, model.Geometry(1));
    EXPECT_EQ(entries[2].geometry, nullptr);
    for (const qzmodel_drawentry& entry : entries)
    {
        EXPECT_EQ(entry.node, &loaded);
        EXPECT_EQ(entry.kind, qzmodel_drawentry::kGeometry);
    }
    // A definition naming the base type gets a node that builds nothing.
    loaded.SetUp(qzstring());
    EXPECT_EQ(loaded.GetCustomGeometry(), nullptr);
}

TEST(customgraphics, TheProceduralTypesLoadFromADefinition)
{
    qzgraphics_testing::LoadedModel model("    <[string8][object][ropegraphics]\n"
                                          "      <[string8][Name][line]>\n"
                                          "      <[int32][NumElements][12]>\n"
                                          "      <[uint32][CentersID][TheRope.Centers]>\n"
                                          "      <[float32][Radius][0.01]>\n"
                                          "      <[int32][PulleyN][6]>\n"
                                          "    >\n"
                                          "    <[string8][object][droguegraphics]\n"
                                          "      <[string8][Name][chute]>\n"
                                          "      <[uint32][CentersID][Chute.Centers]>\n"
                                          "      <[uint32][OrientationsID][Chute.Orientations]>\n"
                                          "      <[float32][FixedS][0.4]>\n"
                                          "    >\n"
                                          "    <[string8][object][ribbongraphics]\n"
                                          "      <[string8][Name][streamer]>\n"
                                          "      <[int32][NumElements][7]>\n"
                                          "      <[uint32][PositionsID][Streamer.Positions]>\n"
                                          "    >\n"
                                          "    <[string8][object][clothgraphics]\n"
                                          "      <[string8][Name][flag]>\n"
                                          "      <[int32][NumL][5]>\n"
                                          "      <[int32][NumW][3]>\n"
                                          "      <[uint32][PositionsID][Flag.Positions]>\n"
                                          "      <[string8][TextureName][flag.png]>\n"
                                          "    >\n");
    // Asks the model for the id of a message name, so the expected values come from the same table
    // the loader used and no number is fixed here.
    const auto id = [&](const char* name) { return uint32_t(model.Get().GetMessageID(Text(name))); };
    // The dynamic casts check that each definition produced its own class, in the order written.
    // The null checks below have to end the test before any field is read.
    auto* line = dynamic_cast<ropegraphics*>(&model.Node(0));
    auto* chute = dynamic_cast<droguegraphics*>(&model.Node(1));
    auto* streamer = dynamic_cast<ribbongraphics*>(&model.Node(2));
    auto* flag = dynamic_cast<clothgraphics*>(&model.Node(3));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(chute, nullptr);
    ASSERT_NE(streamer, nullptr);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(line->m_NumElements, 12);
    // Neither this nor m_SubSteps appears in the definition, so the loader has to leave the
    // constructor's values alone.
    EXPECT_EQ(line->m_PointsPerCircle, 5); // defaults stay
    EXPECT_EQ(line->m_SubSteps, 4);
    // Both sides are floats. Against the double 0.01 the comparison would fail, since 0.01 has no
    // exact binary form and rounds differently in the two types.
    EXPECT_EQ(line->m_Radius, 0.01f);
    EXPECT_EQ(line->m_PulleyN, 6);
    EXPECT_EQ(chute->m_PointsPerCircle, 1);
    EXPECT_EQ(chute->m_FixedS, 0.4f);
    EXPECT_EQ(streamer->m_NumElements, 7);
    EXPECT_EQ(flag->m_NumL, 5);
    EXPECT_EQ(flag->m_NumW, 3);
    EXPECT_EQ(flag->m_TextureName, Text("flag.png"));
    // Message names become the model's ids.
    EXPECT_NE(line->m_CentersID.id, 0u);
    EXPECT_EQ(line->m_CentersID.id, id("TheRope.Centers"));
    EXPECT_EQ(chute->m_CentersID.id, id("Chute.Centers"));
    EXPECT_EQ(chute->m_OrientationsID.id, id("Chute.Orientations"));
    // Two different names on one node must not end up with the same id, or the drogue could not
    // tell its centres from its orientations.
    EXPECT_NE(chute->m_CentersID.id, chute->m_OrientationsID.id);
    EXPECT_EQ(streamer->m_PositionsID.id, id("Streamer.Positions"));
    EXPECT_EQ(flag->m_PositionsID.id, id("Flag.Positions"));
    // Registered under the base.
    std::vector<std::string> derived;
    for (const qztype* type : qztype::Get<customgraphics>().GetDerived())
    {
        derived.emplace_back(type->GetName().text, type->GetName().GetLength());
    }
    // Sorted so that the result does not depend on the order in which the types were registered,
    // which can vary between builds.
    std::sort(derived.begin(), derived.end());
    // The comparison is exact, so a new type registered directly under customgraphics has to be
    // added here, in alphabetical order.
    EXPECT_EQ(derived, (std::vector<std::string>{"clothgraphics", "droguegraphics", "ribbongraphics", "ropegraphics",
                                                 "smokegraphics"}));
}
