/*
 * Loads small model definitions from text and checks what becomes of the graphics nodes in them:
 * which nodes are made, which geometries and message ids they get, and what they add to the
 * model's draw list. The test scene has three geometries, wing, tail and canopy, at indexes 0, 1
 * and 2. A node type registered here counts the messages it receives, so that delivery can be
 * followed from the queue to the node. Bad input is checked through the captured log and through
 * the values left in the node.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmember_declare.h"
#include "file/qz2file.h"
#include "graphics/qzgraphics_testing.h"
#include "physics/model/qzmodel.h"
#include "physics/visual/qzgraphics.h"
#include "physics/visual/qzxglscene_base.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A node type of the tests: one message it takes and one it reads through a message-id property.
class qzgraphicstest_node : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(qzgraphicstest_node, qzgraphics, "qzgraphicstest_node");

    qztype& GetObjectType() const override { return qztype::Get<qzgraphicstest_node>(); }

    bool HandleMessage(const qzgraphics_message& message) override
    {
        // An id of 0 stands for no message. Without the first test, a node that was given no id
        // would accept a message with id 0.
        if (m_Message == 0 || message.id != m_Message)
        {
            return false;
        }
        ++m_Received;
        return true;
    }

    uint32_t m_Message = 0;
    // Not 0, so that a property left at its default can be told from one that was set to no
    // message.
    uint32_t m_Other = 77;
    int32_t m_Received = 0;
};

void qzgraphicstest_node::DeclareMembers(qztype& type)
{
    // The flag marks the number as a message id: the definition gives a name such as pitch, and
    // the model's id for that name is stored.
    type.AddMember(qzmember_Declare("Message", &qzgraphicstest_node::m_Message, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("Other", &qzgraphicstest_node::m_Other, qzmemberbase::kFlagMessageId));
}

// Makes the type known by name, which the definitions below need in order to create it.
QZ_REGISTER_TYPE(qzgraphicstest_node);

namespace
{
using qzgraphics_testing::LoadedModel;

// Copied to a vector so that a list can be compared with an expected one, order included, in a
// single check.
std::vector<qzxglgeometry_base*> Values(const qzlist<qzxglgeometry_base*>& list)
{
    return std::vector<qzxglgeometry_base*>(list.begin(), list.end());
}

// Patch positions in model space: the geometry's matrix applied to each vertex.
std::vector<double> Positions(qzxglgeometry_base* base)
{
    // The cast needs a geometry that really is a qzxglgeometry, the type that has the patches.
    auto* geometry = static_cast<qzxglgeometry*>(base);
    std::vector<double> out;
    for (const qzxglpatch& patch : geometry->patch_list)
    {
        // vf_size is the number of values per vertex, of which the first three are the position.
        // The v + 2 in the condition keeps the loop from reading past the end.
        for (uint64_t v = 0; v + 2 < patch.vertices.count; v += patch.vf_size)
        {
            for (int r = 0; r < 3; ++r)
            {
                const qzmatrix4d& m = geometry->matrix;
                // The matrix is stored by columns: elements 0 to 2, 4 to 6 and 8 to 10 are the
                // axes, 12 to 14 the translation. A vertex at x = 1 in a geometry moved by 2 along
                // x comes out at 3.
                out.push_back(m.m[r] * patch.vertices[v] + m.m[4 + r] * patch.vertices[v + 1] +
                              m.m[8 + r] * patch.vertices[v + 2] + m.m[12 + r]);
            }
        }
    }
    return out;
}
} // namespace

TEST(qzgraphics, DefinitionGivesNodesGeometriesMessageIdsAndDrawEntries)
{
    qztest_logcapture log;
    LoadedModel model("    <[qzgraphicstest_node][][qzgraphicstest_node]\n"
                      "      <[string8][Name][body]>\n"
                      "      <[pointer_list_qzxglgeometry][GeometryList][wing canopy]>\n"
                      "      <[qzmessagepumpid][Message][pitch]>\n"
                      "    >\n"
                      "    <[qzgraphicsTest_node][][qzgraphicsTest_node]\n"
                      "      <[pointer_list_qzxglgeometry][GeometryList][tail]>\n"
                      "    >\n"
                      "    <[qzgraphicstest_node][][qzgraphicstest_node]\n"
                      "      <[string8][Name][empty]>\n"
                      "      <[qzmessagepumpid][Message][roll]>\n"
                      "    >\n");
    // Type names are case-sensitive. The node spelled with a capital T is not made and its
    // geometry stays unused, while the nodes before and after it load normally.
    EXPECT_EQ(log.Count("WARNING: cannot create qzgraphicsTest_node"), 1);
    ASSERT_EQ(model.Get().GetVisualNodes().GetCount(), 2u);
    auto& body = static_cast<qzgraphicstest_node&>(model.Node(0));
    auto& empty = static_cast<qzgraphicstest_node&>(model.Node(1));
    // The list follows the order of the names in the definition; canopy is index 2 of the scene.
    EXPECT_EQ(Values(body.GetGeometries()), (std::vector{model.Geometry(0), model.Geometry(2)}));
    EXPECT_TRUE(empty.GetGeometries().IsEmpty());
    EXPECT_EQ(body.m_Message, uint32_t(model.Get().GetMessageID("pitch")));

    for (qzgraphics* node : model.Get().GetVisualNodes())
    {
        node->RegisterGeometryUsers(model.Get());
    }
    const auto& entries = model.Get().GetDrawList();
    // Two entries for two nodes, but both belong to the first: a node adds one entry per geometry,
    // so the one without geometries adds none.
    ASSERT_EQ(entries.GetCount(), 2u);
    for (uint64_t i = 0; i < entries.GetCount(); ++i)
    {
        EXPECT_EQ(entries[i].node, &body);
        EXPECT_EQ(entries[i].geometry, body.GetGeometries()[i]);
        EXPECT_EQ(entries[i].kind, qzmodel_drawentry::kGeometry);
    }

    // The node without geometries still takes its messages.
    const double value = 0.5;
    // Queued messages reach the nodes in DeliverMessages, so the counters are read after it. The
    // roll message must not count for the other node, which listens for pitch.
    model.Get().QueueMessage(model.Get().GetMessageID("roll"), sizeof(value), &value);
    model.Get().DeliverMessages();
    EXPECT_EQ(empty.m_Received, 1);
    EXPECT_EQ(body.m_Received, 0);
}

TEST(qzgraphics, NodeBaseKeepsTheLinkRulesForBadInput)
{
    qztest_logcapture log;
    LoadedModel model("    <[qzgraphicstest_node][][qzgraphicstest_node]\n"
                      "      <[pointer_list_qzxglgeometry][GeometryList][wing missing tail]>\n"
                      "      <[float64][Colour][1]>\n"
                      "      <[qzmessagepumpid][Message][1pitch]>\n"
                      "      <[qzmessagepumpid][Other][]>\n"
                      "    >\n");
    ASSERT_EQ(model.Get().GetVisualNodes().GetCount(), 1u);
    auto& node = static_cast<qzgraphicstest_node&>(model.Node(0));
    EXPECT_EQ(log.Count("WARNING: geom_list GeometryList -> missing not found"), 1);
    // The unknown name costs one warning and is skipped; the geometries on either side of it are
    // still linked, in order.
    EXPECT_EQ(Values(node.GetGeometries()), (std::vector{model.Geometry(0), model.Geometry(1)}));
    // The definition reader warns before the model sees the name.
    EXPECT_EQ(log.Count("WARNING:  property 'Colour' not found"), 1);
    // The name 1pitch yields no id, so the property is 0 and the node takes no messages.
    EXPECT_EQ(node.m_Message, 0u);
    EXPECT_EQ(node.m_Other, 77u); // an empty text leaves the default
}

TEST(qzgraphics, ScaleGeometryListScalesPlacementsIntoTheVertices)
{
    LoadedModel model("    <[qzgraphics][][qzgraphics]\n"
                      "      <[pointer_list_qzxglgeometry][GeometryList][wing tail canopy]>\n"
                      "    >\n");
    qzgraphics& node = model.Node(0);
    ASSERT_EQ(node.GetGeometries().GetCount(), 3u);
    std::vector<std::vector<double>> before;
    for (qzxglgeometry_base* geometry : node.GetGeometries())
    {
        // Taken before the scaling, which changes matrices and vertices in place.
        before.push_back(Positions(geometry));
    }
    qzgraphics_ScaleGeometryList(node.GetGeometries(), 2.0);
    for (uint64_t g = 0; g < 3; ++g)
    {
        qzxglgeometry_base* geometry = node.GetGeometries()[g];
        // Afterwards the placement is part of the vertices and the matrix is exactly the identity.
        // If the matrix kept its translation as well, the placement would count twice.
        EXPECT_TRUE(qzmatrix4d::IsEqual(geometry->matrix, qzmatrix4d(), 0.0));
        const std::vector<double> after = Positions(geometry);
        // Stops on a different size, so the loop cannot index past the older list.
        ASSERT_EQ(after.size(), before[g].size());
        for (size_t k = 0; k < after.size(); ++k)
        {
            EXPECT_DOUBLE_EQ(after[k], 2.0 * before[g][k]) << g << " " << k;
        }
        // The x translations of wing, tail and canopy, in list order. Collision point 1 has x = 1
        // before placement, so the results are 2 * (1 + 0) = 2, 2 * (1 + 2) = 6 and 2 * (1 - 1) =
        // 0; the collision mesh has to follow the visible one.
        const double placement[] = {0.0, 2.0, -1.0};
        EXPECT_FLOAT_EQ(geometry->mesh_collision.point_list[1].x, float(2.0 * (1.0 + placement[g])));
    }
}

TEST(qzgraphics, PlainNodeDrawsItsGeometriesUnmoved)
{
    LoadedModel model("    <[qzgraphics][][qzgraphics]\n"
                      "      <[pointer_list_qzxglgeometry][GeometryList][tail]>\n"
                      "    >\n");
    ASSERT_EQ(model.Get().GetVisualNodes().GetCount(), 1u);
    qzgraphics& node = model.Node(0);
    // Types are compared by address, which shows that this is the base type itself and not a
    // derived one.
    EXPECT_EQ(&node.GetObjectType(), &qzgraphics::GetType());
    node.SetUp(qzstring());
    node.UpdateTransform();
    // The base node has no movement of its own, so its transform is still the exact identity after
    // an update.
    EXPECT_TRUE(qzmatrix4d::IsEqual(node.GetTransform(), qzmatrix4d(), 0.0));
    node.RegisterGeometryUsers(model.Get());
    ASSERT_EQ(model.Get().GetDrawList().GetCount(), 1u);
    EXPECT_EQ(model.Get().GetDrawList()[0].geometry, model.Geometry(1));
}
