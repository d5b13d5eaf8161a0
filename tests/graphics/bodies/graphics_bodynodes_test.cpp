/*
 * Checks how four kinds of body node turn a value message, an input function or a pose into the
 * transform that moves their geometry. Small factories build a node, load it and send its message;
 * the table test then updates it and compares where one point lands. The other tests cover short
 * messages, a zero axis, scaling and light inputs. The last one loads a definition in which nodes
 * read or hang on each other, where the result rests on the order load, deliver, update.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "graphics/bodies/hingedbodygraphics.h"
#include "graphics/bodies/movinggraphics.h"
#include "graphics/bodies/rigidbodygraphics.h"
#include "graphics/bodies/rotatingbodygraphics.h"
#include "graphics/qzgraphics_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

namespace
{
// The factories give this id to a node and send to it, so the two always match.
constexpr uint32_t kAngle = 1100;

qzvector3d BodyApply(const qzmatrix4d& m, const qzvector3d& p)
{
    // The matrix is stored by columns with the translation in elements 12 to 14, and the point
    // counts as having w = 1.
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

bool SendBody(qzgraphics& node, uint32_t id, double value, uint32_t size = sizeof(double))
{
    // The size can be given smaller than the value to make a short message; more than 8 would
    // reach past the double.
    return node.HandleMessage({id, &value, size});
}

void ExpectBodyPoint(const qzvector3d& got, const qzvector3d& expected)
{
    EXPECT_NEAR(got.x, expected.x, 1e-12);
    EXPECT_NEAR(got.y, expected.y, 1e-12);
    EXPECT_NEAR(got.z, expected.z, 1e-12);
}

// Each node configured, loaded and sent its value message.
std::unique_ptr<qzgraphics> Hinge(double angleMax, const qzvector3d& pivot, double message, double input = -1.0)
{
    // A negative input means none: the node is then left to its message. Zero already counts as an
    // input and binds the function.
    auto node = std::make_unique<hingedbodygraphics>();
    node->m_AngleID.id = kAngle;
    node->m_AngleMax = angleMax;
    node->m_Pivot = pivot;
    if (input >= 0.0)
    {
        node->m_InputAngle.function = [input] { return input; };
    }
    node->AfterLoading();
    // Sent even when an input is bound, so that the table can show which of the two wins.
    SendBody(*node, kAngle, message);
    return node;
}

std::unique_ptr<qzgraphics> Moving(const qzvector3d& axis, double value)
{
    auto node = std::make_unique<movinggraphics>();
    node->m_AngleID.id = kAngle;
    node->m_Axis = axis;
    // The table's rows fit a line from -m_Pos0 at value 0 to m_Pos1 at value 1: 0.1 at 0, and 0.1
    // + 3 * 0.2 = 0.7 at 3, with no clamping.
    node->m_Pos0 = -0.1;
    node->m_Pos1 = 0.3;
    node->AfterLoading();
    SendBody(*node, kAngle, value);
    return node;
}

std::unique_ptr<qzgraphics> Rotating(const qzvector3d& axis, double angle)
{
    auto node = std::make_unique<rotatingbodygraphics>();
    node->m_AngleID.id = kAngle;
    // Passed on at any length: the rotating node makes it unit, whereas the moving node multiplies
    // by it, so an axis of length 2 doubles the travel.
    node->m_Axis = axis;
    node->AfterLoading();
    SendBody(*node, kAngle, angle);
    return node;
}

std::unique_ptr<qzgraphics> Rigid()
{
    auto node = std::make_unique<rigidbodygraphics>();
    node->m_Shift = {0, 0, 1};
    // A default matrix is the identity, so this input is a pure move by 5 along x. With the shift
    // it takes (1,0,0) to (6,0,1); both being moves, the row does not tell in which order they are
    // applied.
    node->m_InputTransform.function = []
    {
        qzmatrix4d t;
        t.m[12] = 5.0;
        return t;
    };
    node->AfterLoading();
    return node;
}
} // namespace

// Hinge angles turn negatively about z: AngleMax 0.5 times message 1 lands (1,0,0) at the angle
// -0.5, and an input of 0.2 gives -0.1. About the pivot (1,0,0), the point (2,0,0) is an offset of
// (1,0,0), which a quarter turn makes (0,-1,0), so it lands at (1,-1,0).
TEST(hingedbodygraphics, BodyRulesMoveTheirGeometries)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<qzgraphics>()> make; // configured, loaded and sent its message
        qzvector3d point;
        qzvector3d expected;
    };

    const double pi = std::numbers::pi;
    // clang-format off
    const Case cases[] = {
        {"hinge AngleMax 0.5, message 1", [] { return Hinge(0.5, {}, 1.0); }, {1, 0, 0}, {std::cos(-0.5), std::sin(-0.5), 0}},
        {"hinge input 0.2 beats the message", [] { return Hinge(0.5, {}, 1.0, 0.2); }, {1, 0, 0}, {std::cos(-0.1), std::sin(-0.1), 0}},
        {"hinge about a pivot", [pi] { return Hinge(1.0, {1, 0, 0}, pi / 2); }, {2, 0, 0}, {1, -1, 0}},
        {"moving at 0", [] { return Moving({0, 0, 1}, 0.0); }, {0, 0, 0}, {0, 0, 0.1}},
        {"moving at 3, unclamped", [] { return Moving({0, 0, 1}, 3.0); }, {0, 0, 0}, {0, 0, 0.7}},
        {"moving axis of length 2", [] { return Moving({0, 0, 2}, 0.0); }, {0, 0, 0}, {0, 0, 0.2}},
        {"rotating angle 1, axis made unit", [] { return Rotating({0, 0, 3}, 1.0); }, {1, 0, 0}, {std::cos(-1.0), std::sin(-1.0), 0}},
        {"rigid shift and input transform", [] { return Rigid(); }, {1, 0, 0}, {6, 0, 1}},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        // Puts the row's name into a failure, since the checks themselves sit in a shared helper.
        SCOPED_TRACE(c.name);
        std::unique_ptr<qzgraphics> node = c.make();
        node->UpdateTransform();
        ExpectBodyPoint(BodyApply(node->GetTransform(), c.point), c.expected);
    }
}

TEST(hingedbodygraphics, ShortAngleMessagesAreTakenButNotRead)
{
    hingedbodygraphics hinge;
    hinge.m_AngleID.id = kAngle;
    // Seven bytes are one short of a double: the node still claims the message by its id but
    // leaves the deflection alone.
    EXPECT_TRUE(SendBody(hinge, kAngle, 2.0, 7));
    EXPECT_EQ(hinge.m_Deflection, 0.0);
    EXPECT_TRUE(SendBody(hinge, kAngle, 2.0));
    EXPECT_EQ(hinge.m_Deflection, 2.0);
    // The angle id is tested before the pose.
    hinge.SetMessageIDs(kAngle, 0);
    // The position now has the same id as the angle. The value goes to the deflection, and the
    // body's translation stays zero.
    EXPECT_TRUE(SendBody(hinge, kAngle, 3.0));
    EXPECT_EQ(hinge.m_Deflection, 3.0);
    EXPECT_EQ(hinge.GetBodyTransform().m[12], 0.0);
}

TEST(hingedbodygraphics, ZeroAxisIsWarnedAndKeepsTheRestPose)
{
    // Set up before AfterLoading, which is where the warning is logged.
    qztest_logcapture log;
    hingedbodygraphics hinge;
    hinge.SetName("flap");
    hinge.m_Axis = {0, 0, 0};
    hinge.AfterLoading();
    EXPECT_EQ(log.Count("WARNING: hingedbodygraphics 'flap' has no Axis"), 1);
    // Set directly instead of by message; a deflection other than zero is needed, or the rest pose
    // would prove nothing.
    hinge.m_Deflection = 1.0;
    hinge.UpdateTransform();
    EXPECT_TRUE(qzmatrix4d::IsEqual(hinge.GetTransform(), qzmatrix4d(), 0.0));
    // The hinge matrix is not covered by the comparison above, so an element of it is checked for
    // infinities and NaN as well.
    for (double value : {hinge.GetTransform().m[0], hinge.GetHinge().m[5]})
    {
        EXPECT_TRUE(std::isfinite(value));
    }
}

TEST(hingedbodygraphics, ScaleDoublesOffsetsButNotTheMovingAxis)
{
    rigidbodygraphics rigid;
    hingedbodygraphics hinge;
    movinggraphics moving;
    rotatingbodygraphics rotating;
    rigid.m_Shift = hinge.m_Shift = rotating.m_Shift = {1, 2, 3};
    hinge.m_Pivot = rotating.m_Pivot = {-1, 0, 0.5};
    moving.m_Pos0 = -0.1;
    moving.m_Axis = {0, 1, 0};
    // The list's type is spelled out because pointers to four different classes give the compiler
    // no common type to deduce.
    for (qzgraphics* node : std::initializer_list<qzgraphics*>{&rigid, &hinge, &moving, &rotating})
    {
        node->ApplyScale(2.0, 1);
    }
    for (const qzvector3d& shift : {rigid.m_Shift, hinge.m_Shift, rotating.m_Shift})
    {
        ExpectBodyPoint(shift, {2, 4, 6});
    }
    for (const qzvector3d& pivot : {hinge.m_Pivot, rotating.m_Pivot})
    {
        ExpectBodyPoint(pivot, {-2, 0, 1});
    }
    // The two positions carry the scale, 1 becoming 2 for the untouched m_Pos1. Were the axis
    // scaled as well, their product would grow by 4 instead of 2.
    EXPECT_EQ(moving.m_Pos0, -0.2);
    EXPECT_EQ(moving.m_Pos1, 2.0);
    ExpectBodyPoint(moving.m_Axis, {0, 1, 0});
    // An angle factor has no length in it and keeps its value.
    EXPECT_EQ(hinge.m_AngleMax, 1.0);
}

TEST(hingedbodygraphics, OnlyTheRigidNodeReadsLightInputs)
{
    rigidbodygraphics rigid;
    hingedbodygraphics hinge;
    movinggraphics moving;
    rotatingbodygraphics rotating;
    for (graphics_lighted* node : std::initializer_list<graphics_lighted*>{&rigid, &hinge, &moving, &rotating})
    {
        node->GetInputLuminance().function = [] { return qzvector3d{1, 1, 1}; };
        node->GetInputIllumination0().function = [] { return qzvector3d{2, 2, 2}; };
        node->UpdateTransform();
        // The other three classes have the same inputs bound but keep a flag of 0 and a first
        // illumination element of 1.
        const bool reads = node == &rigid;
        EXPECT_EQ(node->GetLuminanceFlag(), reads ? 1.0 : 0.0);
        EXPECT_EQ(node->GetIllumination().m[0], reads ? 2.0 : 1.0);
    }
}

TEST(hingedbodygraphics, DefinitionLinksOutputsAndHangingNodes)
{
    qztest_logcapture log;
    qzgraphics_testing::LoadedModel model("    <[hingedbodygraphics][][hingedbodygraphics]\n"
                                          "      <[string8][Name][flap]>\n"
                                          "      <[qzmessagepumpid][AngleID][flap_angle]>\n"
                                          "      <[vector3_float64][Pivot][0 1 0]>\n"
                                          "    >\n"
                                          "    <[rigidbodygraphics][][rigidbodygraphics]\n"
                                          "      <[string8][Name][tab]>\n"
                                          "      <[qzgetinput<qzmatrix4d>][InputTransform][flap.Output]>\n"
                                          "    >\n"
                                          "    <[hingedbodygraphics][][hingedbodygraphics]\n"
                                          "      <[string8][Name][door]>\n"
                                          "      <[pointer][Graphics][flap]>\n"
                                          "      <[vector3_float64][Shift][0 0 1]>\n"
                                          "    >\n"
                                          "    <[hingedbodygraphics][][hingedbodygraphics]\n"
                                          "      <[string8][Name][lost]>\n"
                                          "      <[pointer][Graphics][nobody]>\n"
                                          "      <[qzmessagepumpid][PositionID][pose]>\n"
                                          "    >\n");
    qzmodel& m = model.Get();
    ASSERT_EQ(m.GetVisualNodes().GetCount(), 4u);
    for (qzgraphics* node : m.GetVisualNodes())
    {
        node->AfterLoading();
    }
    const double angle = 0.25;
    const double position[3] = {1, 2, 3};
    // The name resolves to the id the loader gave the hinge's AngleID, which is how the message
    // finds it.
    m.QueueMessage(m.GetMessageID("flap_angle"), sizeof(angle), &angle);
    m.QueueMessage(m.GetMessageID("pose"), sizeof(position), position);
    m.DeliverMessages();
    for (qzgraphics* node : m.GetVisualNodes())
    {
        // Nodes are updated in definition order, so the hinge is done before the two that depend
        // on it.
        node->UpdateTransform();
    }
    auto& flap = static_cast<hingedbodygraphics&>(model.Node(0));
    const qzmatrix4d hinge = flap.GetHinge();
    // A hinge at rest would be the identity, and the check that follows could then pass without
    // any link.
    EXPECT_FALSE(qzmatrix4d::IsEqual(hinge, qzmatrix4d(), 1e-6));
    EXPECT_TRUE(qzmatrix4d::IsEqual(model.Node(1).GetTransform(), hinge, 1e-15));

    // The door hangs on the flap as updated this frame: flap × shift (its own hinge is at rest).
    qzmatrix4d shift;
    shift.m[14] = 1.0;
    qzmatrix4d expected;
    // The parent stands on the left: the shift is applied first, in the door's own frame, and the
    // flap's transform after it.
    qzmatrix4d::Multiply(flap.GetTransform(), shift, expected);
    EXPECT_TRUE(qzmatrix4d::IsEqual(model.Node(2).GetTransform(), expected, 1e-15));

    // A Graphics text naming no node: the body pose.
    ExpectBodyPoint(BodyApply(model.Node(3).GetTransform(), {0, 0, 0}), {1, 2, 3});
}
