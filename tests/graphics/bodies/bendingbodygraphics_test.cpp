/*
 * Takes two bending nodes from their messages and inputs to the numbers their shaders receive.
 * Pose messages for two bodies, or a bound input function, set a node's state; UpdateTransform
 * turns it into a quadratic profile for the first class and into a plane with a displacement for
 * the second. SetUp then picks shaders by material name, and BeforeDraw followed by the draw
 * callback puts the figures into the uniform buffer, so the tests keep to that order. The drawing
 * tests share a fixture that makes a test renderer current.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/types/qzmemberbase.h"
#include "graphics/bodies/bendingbody2graphics.h"
#include "graphics/bodies/bendingbodygraphics.h"
#include "graphics/bodies/graphics_skin.h"
#include "graphics/bodies/graphics_yawstring.h"
#include "graphics/bodies/hingedbodygraphics.h"
#include "graphics/qzgraphics_testing.h"
#include "physics/visual/qzgraphics_drawrequest.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/qzxglshader_cacherenderer.h"
#include "xgl/shaders/qzxglshader_withcallback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Distinct ids, so that a payload reaches one pose of one body; 9 stays free for a message the
// node must refuse.
constexpr uint32_t kPosition0 = 1;
constexpr uint32_t kOrientation0 = 2;
constexpr uint32_t kPosition1 = 3;
constexpr uint32_t kOrientation1 = 4;

// The pose of a body turned by angle about x, sent as its orientation message.
void SendTurn(qzgraphics& node, uint32_t id, double angle)
{
    // A unit quaternion, w first, built from half the angle: a turn of 0.3 sends (cos 0.15, sin
    // 0.15, 0, 0).
    const double wxyz[4] = {std::cos(angle / 2.0), std::sin(angle / 2.0), 0.0, 0.0};
    EXPECT_TRUE(node.HandleMessage({id, wxyz, sizeof(wxyz)}));
}

void Wire(bendingbodygraphics& node)
{
    // The first body is the node's own pose and is set through SetMessageIDs; the second body has
    // id members of its own.
    node.SetMessageIDs(kPosition0, kOrientation0);
    node.m_PositionID1.id = kPosition1;
    node.m_OrientationID1.id = kOrientation1;
}

void ExpectBending(const qzvector4d& got, const qzvector4d& expected)
{
    // The tolerance is absolute because many expected components are zero, where a relative one
    // would allow nothing.
    EXPECT_NEAR(got.x, expected.x, 1e-12);
    EXPECT_NEAR(got.y, expected.y, 1e-12);
    EXPECT_NEAR(got.z, expected.z, 1e-12);
    EXPECT_NEAR(got.w, expected.w, 1e-12);
}

double Profile(const qzvector4d& c, double x)
{
    // The coefficients ascend: x is constant, y linear, z quadratic, and w takes no part. For
    // {0.2, -0.3, 0.1} at x = 1 this is 0.2 - 0.3 + 0.1 = 0.
    return c.x + c.y * x + c.z * x * x;
}

float BendingUniform(qzxglshader& shader, uint32_t index, uint32_t component = 0)
{
    float value = 0.0f;
    // Offsets are in bytes and a component is a four-byte float, so component 2 lies 8 bytes past
    // its uniform's offset. Neither index is range-checked here, and the values are those of the
    // draw only once BendingCallback has run.
    std::memcpy(&value, shader.GetUniformBuffer() + shader.GetUniformOffsets()[index] + 4 * component, sizeof(value));
    return value;
}

bool BendingCallback(qzxglshader& shader)
{
    // The cast is unchecked, so the shader must be of a class derived from
    // qzxglshader_withcallback.
    return shader.CallDrawCallback(static_cast<qzxglshader_withcallback&>(shader).GetCallback());
}

std::string BendingShaderName(const qzxglshader* shader)
{
    // An empty slot reads as "-", so a missing shader compares like a name and no null is
    // followed.
    return shader != nullptr ? std::string(shader->GetName().GetData(), shader->GetName().GetLength()) : "-";
}

std::string BendingProperties(const qztype& type)
{
    std::string out;
    for (const qzmemberbase* member : type.GetMembers())
    {
        // The blank follows the last name too, which is why the expected lists end in one.
        out += std::string(member->GetName().text, member->GetName().length) + " ";
    }
    return out;
}
} // namespace

// With h the part of the second z axis along the first y axis, the coefficients are h * range1, -h
// * (range0 + range1) / range0 and h / range0. For h = 0.1 and ranges 1 and 2 that is 0.2, -0.1 *
// 3 = -0.3 and 0.1. Two bodies both turned by 0.7 give h = 0: the turn between them counts, not
// where they point.
TEST(bendingbodygraphics, CoefficientsFollowTheTurnOfTheSecondBody)
{
    const double small = -std::asin(0.1); // puts 0.1 of the second z axis along the first y axis

    const struct
    {
        double turn0, turn1, range0, range1;
        qzvector4d expected;
    } cases[] = {
        {0.0, 0.0, 1.0, 2.0, {0.0, 0.0, 0.0, 0.0}},
        {0.7, 0.7, 1.0, 2.0, {0.0, 0.0, 0.0, 0.0}},
        {0.0, small, 1.0, 2.0, {0.2, -0.3, 0.1, 0.0}},
        // About the common x axis h = −sin θ, wherever the first body points.
        {0.4, 0.4 + 0.3, 1.0, 2.0, bendingbodygraphics::BendingCoefficients(-std::sin(0.3), 1.0, 2.0)},
        {0.0, 0.3, 0.5, 3.0, {-std::sin(0.3) * 3.0, std::sin(0.3) * 3.5 / 0.5, -std::sin(0.3) / 0.5, 0.0}},
        // A zero first range has no profile: zeros, not infinities.
        {0.0, 0.3, 0.0, 2.0, {0.0, 0.0, 0.0, 0.0}},
    };

    for (const auto& c : cases)
    {
        // A new node for each row, so no pose or range carries over from the row before.
        bendingbodygraphics node;
        Wire(node);
        node.m_Range0 = c.range0;
        node.m_Range1 = c.range1;
        node.AfterLoading();
        SendTurn(node, kOrientation0, c.turn0);
        SendTurn(node, kOrientation1, c.turn1);
        node.UpdateTransform();
        ExpectBending(node.GetBending(), c.expected);
    }
    // One row above takes its expected values from this same function and so proves just the
    // relative turn. Here a coefficient is held against a figure worked by hand: h / range0 = -sin
    // 0.3 / 1.
    const qzvector4d check = bendingbodygraphics::BendingCoefficients(-std::sin(0.3), 1.0, 2.0);
    EXPECT_NEAR(check.z, -std::sin(0.3), 1e-12);
}

TEST(bendingbodygraphics, ProfileIsZeroAtBothRangesAndScalesWithTheModel)
{
    bendingbodygraphics node;
    Wire(node);
    // The ranges start at 1 and 2 and are lengths, so they grow with the model.
    node.ApplyScale(2.0, 1);
    EXPECT_DOUBLE_EQ(node.m_Range0, 2.0);
    EXPECT_DOUBLE_EQ(node.m_Range1, 4.0);
    node.AfterLoading();
    // The first body keeps its rest pose, so the whole 0.25 is the turn between the two.
    SendTurn(node, kOrientation1, 0.25);
    node.UpdateTransform();
    const double h = -std::sin(0.25);
    const qzvector4d& c = node.GetBending();
    // With ranges 2 and 4 the coefficients are 4h, -3h and h / 2. At 2 they sum to 4h - 6h + 2h =
    // 0, at 4 to 4h - 12h + 8h = 0, and at 0 the constant 4h is left.
    EXPECT_NEAR(Profile(c, 2.0), 0.0, 1e-12);
    EXPECT_NEAR(Profile(c, 4.0), 0.0, 1e-12);
    EXPECT_NEAR(Profile(c, 0.0), h * 4.0, 1e-12);
}

TEST(bendingbodygraphics, PlacedWithTheFirstBodyAndMessagesByOrder)
{
    bendingbodygraphics node;
    Wire(node);
    node.AfterLoading();
    const double first[3] = {1.0, 2.0, 3.0};
    const double second[3] = {7.0, 8.0, 9.0};
    EXPECT_TRUE(node.HandleMessage({kPosition0, first, sizeof(first)}));
    EXPECT_TRUE(node.HandleMessage({kPosition1, second, sizeof(second)}));
    // An id that is none of the four wired ones is refused, which the return value tells the
    // caller.
    EXPECT_FALSE(node.HandleMessage({9, first, sizeof(first)}));
    node.UpdateTransform();
    // Elements 12 to 14 hold the translation. The node stands where the first body is; the second
    // body's position shows up in its own pose alone.
    EXPECT_DOUBLE_EQ(node.GetTransform().m[12], 1.0);
    EXPECT_DOUBLE_EQ(node.GetSecondPose().m[12], 7.0);
    EXPECT_DOUBLE_EQ(node.GetSecondPose().m[14], 9.0);
    // Unbound, the bending rotation is the identity rather than the zero matrix an input reads.
    EXPECT_TRUE(qzmatrix4d::IsEqual(node.GetBendingRotation(), qzmatrix4d(), 0.0));
    // A bound one is taken as it stands.
    qzmatrix4d turned = qzmatrix4d::FromAxisAngle(0.5, {0.0, 1.0, 0.0});
    // The matrix is captured by value, so the function does not depend on the local variable.
    node.m_InputTransform.function = [turned]() { return turned; };
    node.UpdateTransform();
    EXPECT_TRUE(qzmatrix4d::IsEqual(node.GetBendingRotation(), turned, 0.0));
}

TEST(bendingbodygraphics, PropertiesInOrder)
{
    // Compared as one string, so a renamed, added or reordered property fails. The second class
    // lists the first five again because its base is graphics_lighted, not the first class.
    EXPECT_EQ(BendingProperties(qztype::Get<bendingbodygraphics>()),
              "PositionID1 OrientationID1 Range0 Range1 InputTransform ");
    EXPECT_EQ(BendingProperties(qztype::Get<bendingbody2graphics>()),
              "PositionID1 OrientationID1 Range0 Range1 InputTransform InputBending BendingAxis BendingCenter "
              "BendingDirection ");
    for (const qztype* type : {&qztype::Get<bendingbodygraphics>(), &qztype::Get<bendingbody2graphics>()})
    {
        // Asserted rather than expected, since the next line reads element 0.
        ASSERT_EQ(type->GetBases().GetCount(), 1u);
        EXPECT_EQ(type->GetBases()[0], &qztype::Get<graphics_lighted>());
    }
}

// The plane's normal is axis x direction made unit: (1,0,0) x (0,0,2) gives (0,-1,0). Its w is
// normal * centre, so a centre of (0,5,3) gives -5. The displacement is the bending times the
// direction at its given length, 0.5 * (0,0,2) = (0,0,1).
TEST(bendingbody2graphics, PlaneAndDisplacement)
{
    const struct
    {
        qzvector3d axis, direction, centre;
        double bending;
        bool bound;
        qzvector4d plane, displacement;
    } cases[] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 0, 3}, 0.0, false, {0, -1, 0, 0}, {0, 0, 0, 0}},
        {{1, 0, 0}, {0, 0, 2}, {0, 5, 3}, 0.5, true, {0, -1, 0, -5}, {0, 0, 1, 0}},
        // A direction along the axis spans no plane: a zero normal, no NaN.
        {{1, 0, 0}, {3, 0, 0}, {1, 2, 3}, 2.0, true, {0, 0, 0, 0}, {6, 0, 0, 0}},
    };

    for (const auto& c : cases)
    {
        bendingbody2graphics node;
        node.m_BendingAxis = c.axis;
        node.m_BendingDirection = c.direction;
        node.m_BendingCenter = c.centre;
        // The unbound row leaves the input without a function and expects no displacement from it.
        if (c.bound)
        {
            const double b = c.bending;
            node.m_InputBending.function = [b]() { return b; };
        }
        node.AfterLoading();
        node.UpdateTransform();
        ExpectBending(node.GetBendingPlane(), c.plane);
        ExpectBending(node.GetBendingDisplacement(), c.displacement);
        // The profile coefficients stay zero in this class, which bends by its plane and
        // displacement instead.
        ExpectBending(node.GetBending(), {0.0, 0.0, 0.0, 0.0});
    }
}

namespace
{
class bendingbodygraphics_draw : public ::testing::Test
{
protected:
    // Declared before m_Current, which is given its address: members are built in this order and
    // destroyed in reverse, so the renderer outlives its use.
    qzxglshader_cacherenderer m_Renderer{qzrenderer::kind::opengl};
    qztest_currentrenderer m_Current{&m_Renderer};
};

void ExpectUniforms(qzxglshader& shader, const std::vector<std::vector<float>>& expected)
{
    // The callback has to run before the buffer is read. A row may list fewer components than its
    // uniform has, and just the listed ones are compared. A failed ASSERT leaves this helper but
    // not the test that called it.
    ASSERT_TRUE(BendingCallback(shader));
    ASSERT_EQ(shader.GetUniformOffsets().count, expected.size()) << BendingShaderName(&shader);
    for (uint32_t i = 0; i < expected.size(); ++i)
    {
        for (uint32_t k = 0; k < expected[i].size(); ++k)
        {
            EXPECT_FLOAT_EQ(BendingUniform(shader, i, k), expected[i][k])
                << BendingShaderName(&shader) << " " << i << "," << k;
        }
    }
}
} // namespace

// The name is matched whatever its case: the first material takes the exterior glass class in two
// slots, has no depth shader and turns transparent. "glass_interior" holds the word glass too, yet
// takes the standard classes and stays opaque.
TEST_F(bendingbodygraphics_draw, ShaderByMaterialNameAndUniformsInOrder)
{
    qzxglmaterial glass;
    glass.name = "Cockpit_GLASS_Exterior_Bend";
    qzxglmaterial inner;
    inner.name = "glass_interior";
    qzxglgeometry geometry;
    geometry.patch_list.EmplaceBack()->material = &glass;
    geometry.patch_list.EmplaceBack()->material = &inner;
    bendingbodygraphics node;
    Wire(node);
    // The geometry goes in before SetUp, which walks the node's patches to fill their shader
    // slots.
    node.GetGeometries().PushBack(&geometry);
    node.AfterLoading();
    node.SetUp(qzstring());
    qzxglpatch& glassPatch = geometry.patch_list[0];
    qzxglpatch& innerPatch = geometry.patch_list[1];
    EXPECT_EQ(BendingShaderName(glassPatch.shaders[0]), "lads_glass_exterior_bending");
    EXPECT_EQ(BendingShaderName(glassPatch.shaders[1]), "lads_glass_exterior_bending");
    EXPECT_EQ(BendingShaderName(glassPatch.shaders[2]), "-");
    EXPECT_EQ(glassPatch.transparent, 1);
    EXPECT_EQ(BendingShaderName(innerPatch.shaders[0]), "lads_standard_bending");
    EXPECT_EQ(BendingShaderName(innerPatch.shaders[1]), "lads_standard_bending");
    EXPECT_EQ(BendingShaderName(innerPatch.shaders[2]), "lads_standard_bending_depth");
    EXPECT_EQ(innerPatch.transparent, 0);

    // This turn gives h = 0.1, and the ranges are still 1 and 2, hence the 0.2, -0.3, 0.1 expected
    // in the uniforms.
    SendTurn(node, kOrientation1, -std::asin(0.1));
    node.UpdateTransform();
    qzgraphics_drawrequest request;
    request.centre_and_scaling = {1.0, 2.0, 3.0, 0.5};
    // The request's centre and scaling reach the uniforms through the node, so this comes before
    // the callbacks run.
    ASSERT_TRUE(node.BeforeDraw(request));
    const std::vector<float> centre = {1.0f, 2.0f, 3.0f, 0.5f};
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::vector<float> bending = {0.2f, -0.3f, 0.1f, 0.0f};
    const std::vector<float> zero = {0, 0, 0, 0};
    ExpectUniforms(*glassPatch.shaders[0], {centre, identity, bending, zero, zero});
    // The standard class has a uniform of four ones ahead of the centre, so the shared ones stand
    // one place later than in the glass and depth classes: the bending is number 3 here and number
    // 2 there.
    ExpectUniforms(*innerPatch.shaders[1],
                   {{1, 1, 1, 1}, centre, identity, bending, zero, zero, {1, 0, 0}, zero, {0.0f}});
    ExpectUniforms(*innerPatch.shaders[2], {centre, identity, bending, zero, zero});
}

// The material that gives the first class its glass shader leaves this one with the standard
// classes, a depth shader and an opaque patch.
TEST_F(bendingbodygraphics_draw, SecondClassTakesNoGlassAndWritesItsPlane)
{
    qzxglmaterial glass;
    glass.name = "Cockpit_GLASS_Exterior_Bend";
    qzxglgeometry geometry;
    geometry.patch_list.EmplaceBack()->material = &glass;
    bendingbody2graphics node;
    node.GetGeometries().PushBack(&geometry);
    node.m_BendingCenter = {0.0, 0.0, 3.0};
    node.m_BendingDirection = {0.0, 0.0, 2.0};
    // Times the direction of length 2, this makes the displacement (0,0,1).
    node.m_InputBending.function = []() { return 0.5; };
    node.AfterLoading();
    node.SetUp(qzstring());
    qzxglpatch& patch = geometry.patch_list[0];
    EXPECT_EQ(BendingShaderName(patch.shaders[0]), "lads_standard_bending");
    EXPECT_EQ(BendingShaderName(patch.shaders[2]), "lads_standard_bending_depth");
    EXPECT_EQ(patch.transparent, 0);
    node.UpdateTransform();
    qzgraphics_drawrequest request;
    ASSERT_TRUE(node.BeforeDraw(request));
    const std::vector<float> plane = {0.0f, -1.0f, 0.0f, 0.0f};
    const std::vector<float> displacement = {0.0f, 0.0f, 1.0f, 0.0f};
    // A request left at its defaults arrives as centre (0,0,0) and scaling 1.
    ExpectUniforms(*patch.shaders[2],
                   {{0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0, 0}, plane, displacement});
    ASSERT_TRUE(BendingCallback(*patch.shaders[0]));
    for (uint32_t k = 0; k < 4; ++k)
    {
        // In the standard class the plane is uniform 4 and the displacement uniform 5, against 3
        // and 4 in the depth class.
        EXPECT_FLOAT_EQ(BendingUniform(*patch.shaders[0], 4, k), plane[k]);
        EXPECT_FLOAT_EQ(BendingUniform(*patch.shaders[0], 5, k), displacement[k]);
    }
}

// The three node types from a model definition: message names become ids shared with the model's outputs, and the
// matrix inputs link to another node's output.
TEST(bendingbodygraphics, DefinitionLinksMessagesAndInputs)
{
    qzgraphics_testing::LoadedModel model("    <[hingedbodygraphics][][hingedbodygraphics]\n"
                                          "      <[string8][Name][flex]>\n"
                                          "      <[qzmessagepumpid][AngleID][flex_angle]>\n"
                                          "    >\n"
                                          "    <[bendingbodygraphics][][bendingbodygraphics]\n"
                                          "      <[string8][Name][boom]>\n"
                                          "      <[qzmessagepumpid][OrientationID1][tail.Orientation]>\n"
                                          "      <[float64][Range0][0.5]>\n"
                                          "      <[qzgetinput<qzmatrix4d>][InputTransform][flex.Output]>\n"
                                          "    >\n"
                                          "    <[graphics_skin][][graphics_skin]\n"
                                          "      <[string8][Name][sleeve]>\n"
                                          "      <[qzgetinput<qzmatrix4d>][InputTransform][flex.Output]>\n"
                                          "    >\n"
                                          "    <[graphics_yawstring][][graphics_yawstring]\n"
                                          "      <[string8][Name][string]>\n"
                                          "      <[qzmessagepumpid][DirectionID][YawString.Direction]>\n"
                                          "    >\n");
    qzmodel& m = model.Get();
    ASSERT_EQ(m.GetVisualNodes().GetCount(), 4u);
    for (qzgraphics* node : m.GetVisualNodes())
    {
        node->AfterLoading();
    }
    const double angle = 0.25;
    const double wxyz[4] = {std::cos(0.1), std::sin(0.1), 0.0, 0.0}; // 0.2 rad about x
    const double airflow[3] = {0.0, 6.0, 8.0};
    // Queued messages reach the nodes at DeliverMessages, so that call stands before the update
    // loop.
    m.QueueMessage(m.GetMessageID("flex_angle"), sizeof(angle), &angle);
    m.QueueMessage(m.GetMessageID("tail.Orientation"), sizeof(wxyz), wxyz);
    m.QueueMessage(m.GetMessageID("YawString.Direction"), sizeof(airflow), airflow);
    m.DeliverMessages();
    for (qzgraphics* node : m.GetVisualNodes())
    {
        // The hinge comes first in the definition and is updated before the nodes that read its
        // output.
        node->UpdateTransform();
    }
    const qzmatrix4d hinge = static_cast<hingedbodygraphics&>(model.Node(0)).GetHinge();
    auto& boom = static_cast<bendingbodygraphics&>(model.Node(1));
    EXPECT_TRUE(qzmatrix4d::IsEqual(boom.GetBendingRotation(), hinge, 1e-15));
    // Keeps the comparison above from passing on two identity matrices.
    EXPECT_FALSE(qzmatrix4d::IsEqual(hinge, qzmatrix4d(), 1e-6));
    // No orientation was sent for the first body, so the turn is the full 0.2 and h / Range0 is
    // -sin 0.2 / 0.5, about -0.397.
    EXPECT_NEAR(boom.GetBending().z, -std::sin(0.2) / 0.5, 1e-12);
    EXPECT_TRUE(qzmatrix4d::IsEqual(static_cast<graphics_skin&>(model.Node(2)).GetSecondTransform(), hinge, 1e-15));
    const qzvector3d& direction = static_cast<graphics_yawstring&>(model.Node(3)).GetDirection();
    // The airflow (0,6,8) has length 10 and is made unit: 0.6 and 0.8.
    EXPECT_NEAR(direction.y, 0.6, 1e-12);
    EXPECT_NEAR(direction.z, 0.8, 1e-12);
}
