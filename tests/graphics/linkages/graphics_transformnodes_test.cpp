/*
 * Tests the graphics nodes that turn inputs into matrices, colours and digits. Most tests fill in
 * a node's members, call AfterLoading where the node derives something from them, bind its inputs
 * to constants or to another node's output, and compare what GetOutput returns. Outputs follow the
 * inputs bound at the time of the call, so a test can rebind an input and ask again. Two tests go
 * the whole way instead: they load nodes from model text, queue messages and read the result at
 * the end of the chain.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "graphics/bodies/rigidbodygraphics.h"
#include "graphics/linkages/graphics_linkage.h"
#include "graphics/linkages/graphics_rotation.h"
#include "graphics/linkages/graphics_translation.h"
#include "graphics/qzgraphics_testing.h"
#include "graphics/values/graphics_annunciator_color.h"
#include "graphics/values/graphics_color.h"
#include "graphics/values/graphics_input.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double kTransformPi = std::numbers::pi;

// The matrix is stored by columns, with the translation in m[12] to m[14]. The point is taken with
// w = 1 and the bottom row is ignored, so this suits affine matrices.
qzvector3d TransformApply(const qzmatrix4d& m, const qzvector3d& p)
{
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

void ExpectTransformPoint(const qzvector3d& got, const qzvector3d& expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(got.x, expected.x, tolerance);
    EXPECT_NEAR(got.y, expected.y, tolerance);
    EXPECT_NEAR(got.z, expected.z, tolerance);
}

// With tolerance 0.0 the matrix must match the identity exactly, which the tests ask for where a
// node should skip its calculation altogether.
void ExpectIdentity(const qzmatrix4d& m, double tolerance)
{
    EXPECT_TRUE(qzmatrix4d::IsEqual(m, qzmatrix4d(), tolerance));
}

void TransformConstant(qzgetinput<double>& input, double value)
{
    // The lambda keeps its own copy of value, so the input stays usable after the caller's
    // variable is gone.
    input.function = [value] { return value; };
}

void TransformConstant(qzgetinput<qzmatrix4d>& input, const qzmatrix4d& value)
{
    input.function = [value] { return value; };
}

// Binds the named output of source into input, as the loader does for a "Node.Output" text.
template <typename T> void Bind(qzgraphics& source, const char* output, qzgetinput<T>& input)
{
    // A failed assertion returns from Bind alone: the test goes on with the input unbound, and the
    // failure is still recorded.
    const qzmemberbase* member = source.GetObjectType().FindProperty(output, std::strlen(output));
    ASSERT_NE(member, nullptr);
    // T comes from the input, so the connection succeeds only if the output's type suits what the
    // input expects.
    ASSERT_TRUE(member->ConnectInputIfType(&source, &input, &qztype::Get<T>()));
}

struct random_source
{
    // The fixed seed gives each random_source the same engine sequence, so a failure can be
    // repeated and one test's draws do not shift another's.
    std::mt19937_64 engine{20261214};

    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); }

    qzvector3d Vector(double range) { return {Uniform(-range, range), Uniform(-range, range), Uniform(-range, range)}; }

    qzvector3d UnitVector()
    {
        // Draws from the cube and keeps points inside the unit ball, which spreads the directions
        // evenly; normalising the whole cube would favour its corners. The lower bound of 0.1
        // keeps the division away from tiny lengths.
        for (;;)
        {
            const qzvector3d v = Vector(1.0);
            const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            if (length > 0.1 && length <= 1.0)
            {
                return {v.x / length, v.y / length, v.z / length};
            }
        }
    }

    // A rotation about a random axis, then a shift.
    qzmatrix4d Rigid(double shift)
    {
        // The rotation fills the upper 3×3 part, so writing the last column afterwards makes the
        // shift act after the turn, and lengths are kept.
        qzmatrix4d m = qzmatrix4d::FromAxisAngle(Uniform(-kTransformPi, kTransformPi), UnitVector());
        const qzvector3d t = Vector(shift);
        m.m[12] = t.x;
        m.m[13] = t.y;
        m.m[14] = t.z;
        return m;
    }
};

qzvector3d TransformCross(const qzvector3d& a, const qzvector3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(const qzvector3d& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

// Each type is created by its registered name and its own members are joined as "Name:Type ", so a
// renamed, retyped or reordered property changes the string. The blank after each entry explains
// the one that ends every expected text. Inherited members are not in the list; the base is
// checked separately.
TEST(graphics_rotation, TypesAreRegisteredWithTheirPropertiesInOrder)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"graphics_sec_to_hms", "Input:qzgetinput<double> Hours:float64() Hours12:float64() Hours24:float64() Minutes:float64() Minutes60:float64() Seconds60:float64() "},
        {"graphics_degrees_from_north", "Input:qzgetinput<double> Output:float64() "},
        {"graphics_drum_gauge", "Input:qzgetinput<double> InputEnable:qzgetinput<double> Scaling:float64 Output1:float64() Output10:float64() Output100:float64() Output1000:float64() Output10000:float64() OutputSign:float64() "},
        {"graphics_digits", "Input:qzgetinput<double> Output1:float64() Output10:float64() Output100:float64() Output1000:float64() Output10000:float64() OutputSign:float64() "},
        {"graphics_rotation", "InputAngle:qzgetinput<double> InputTransform:qzgetinput<qzmatrix4d> Axis:vector3_float64 Pivot:vector3_float64 Output:matrix4_float64() "},
        {"graphics_translation", "Input:qzgetinput<double> InputTransform:qzgetinput<qzmatrix4d> Axis:vector3_float64 Output:matrix4_float64() "},
        {"graphics_linkage", "InputTransform0:qzgetinput<qzmatrix4d> InputTransform1:qzgetinput<qzmatrix4d> Joint0:vector3_float64 Joint1:vector3_float64 AttachTo:uint32 Output:matrix4_float64() "},
        {"graphics_color", "Input:qzgetinput<double> Output:vector3_float64() Color:vector3_float64 "},
        {"graphics_annunciator_color", "InputColor:qzgetinput<qzvector3d> Input:qzgetinput<double> InputTest:qzgetinput<double> Output:vector3_float64() "},
    };
    // clang-format on
    for (const auto& [name, properties] : cases)
    {
        SCOPED_TRACE(name);
        const qztyped_pointer created = qzgraphics::GetType().CreateByName(name, std::strlen(name));
        ASSERT_NE(created.object, nullptr);
        // Pointers are compared because a type is identified by its one descriptor object.
        EXPECT_EQ(created.type->GetBases()[0], &qzgraphics::GetType());
        std::string own;
        for (const qzmemberbase* member : created.type->GetMembers())
        {
            const qzstring_u8 typeName = member->GetTypeName();
            own += std::string(member->GetName().text, member->GetName().length) + ":" +
                   std::string(typeName.GetData(), typeName.GetLength()) + " ";
        }
        EXPECT_EQ(own, properties);
        // CreateByName leaves the object to the caller, so each pass of the loop destroys its own.
        qzmemory_Destroy(static_cast<qzgraphics*>(created.object));
    }
}

TEST(graphics_rotation, TurnsByTheNegativeInputAboutThePivot)
{
    graphics_rotation node;
    node.m_Axis = {0, 0, 2};
    node.m_Pivot = {1, 0, 0};
    // AfterLoading brings the axis to unit length, which the next line checks: (0, 0, 2) becomes
    // (0, 0, 1).
    node.AfterLoading();
    ExpectTransformPoint(node.m_Axis, {0, 0, 1});
    ExpectIdentity(node.GetOutput(), 0.0); // unbound angle: no turn
    TransformConstant(node.m_InputAngle, kTransformPi / 2);
    // (2, 0, 0) lies (1, 0, 0) from the pivot. A turn by −π/2 about z makes that (0, −1, 0), and
    // adding the pivot gives (1, −1, 0). The pivot itself, checked next, must not move.
    ExpectTransformPoint(TransformApply(node.GetOutput(), {2, 0, 0}), {1, -1, 0});
    ExpectTransformPoint(TransformApply(node.GetOutput(), {1, 0, 0}), {1, 0, 0});

    // Scaled models: the pivot moves, the axis does not.
    node.ApplyScale(2.0, 1);
    ExpectTransformPoint(node.m_Pivot, {2, 0, 0});
    ExpectTransformPoint(node.m_Axis, {0, 0, 1});
    // The pivot is now at (2, 0, 0), so the point that moved before stays where it is.
    ExpectTransformPoint(TransformApply(node.GetOutput(), {2, 0, 0}), {2, 0, 0});
}

// Compares the node with Rodrigues' formula, v cos θ + (u × v) sin θ + u (u · v)(1 − cos θ),
// worked out here without the node's matrix code. The pivot is left at its default, so the
// expected turn is about the origin.
TEST(graphics_rotation, MatchesRodriguesForRandomAxesAndAngles)
{
    random_source random;
    for (int i = 0; i < 50; ++i)
    {
        graphics_rotation node;
        const qzvector3d u = random.UnitVector();
        const double input = random.Uniform(-2.0 * kTransformPi, 2.0 * kTransformPi);
        // Three times the unit axis: the result matches only if AfterLoading normalises it, while
        // the formula below goes on using u itself.
        node.m_Axis = {u.x * 3.0, u.y * 3.0, u.z * 3.0};
        node.AfterLoading();
        TransformConstant(node.m_InputAngle, input);
        const qzmatrix4d out = node.GetOutput();
        // The node turns by the negative of its input, so the reference angle changes sign too.
        const double theta = -input;
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        for (int k = 0; k < 4; ++k)
        {
            const qzvector3d v = random.Vector(10.0);
            const qzvector3d uxv = TransformCross(u, v);
            const double uv = u.x * v.x + u.y * v.y + u.z * v.z;
            const qzvector3d expected{v.x * c + uxv.x * s + u.x * uv * (1 - c),
                                      v.y * c + uxv.y * s + u.y * uv * (1 - c),
                                      v.z * c + uxv.z * s + u.z * uv * (1 - c)};
            SCOPED_TRACE(i);
            ExpectTransformPoint(TransformApply(out, v), expected, 1e-12);
        }
    }
}

TEST(graphics_rotation, ChainsThroughItsInputTransformAndWarnsOfAZeroAxis)
{
    // Declared ahead of the node, so that it is already listening when AfterLoading writes the
    // warning.
    qztest_logcapture log;
    graphics_rotation node;
    node.SetName(qzstring("needle"));
    node.m_Axis = {0, 0, 0};
    node.AfterLoading();
    EXPECT_EQ(log.Count("graphics_rotation 'needle' has no Axis"), 1);
    TransformConstant(node.m_InputAngle, 1.0);
    // A bound angle of 1 rad still gives the exact identity, because without an axis there is
    // nothing to turn about.
    ExpectIdentity(node.GetOutput(), 0.0);

    qzmatrix4d shift;
    shift.m[12] = 1.0;
    TransformConstant(node.m_InputTransform, shift);
    // Set after AfterLoading, so it is not normalised again and has to be of unit length already.
    node.m_Axis = {0, 0, 1};
    // R × T: the shift first, then the turn by −1 rad about z.
    ExpectTransformPoint(TransformApply(node.GetOutput(), {0, 0, 0}), {std::cos(1.0), -std::sin(1.0), 0});
}

TEST(graphics_translation, MovesAlongTheUnitAxisAfterAChainedTransform)
{
    graphics_rotation turn;
    turn.m_Axis = {0, 0, 1};
    turn.AfterLoading();
    TransformConstant(turn.m_InputAngle, kTransformPi / 2);

    graphics_translation node;
    node.m_Axis = {0, 3, 0};
    node.AfterLoading();
    TransformConstant(node.m_Input, 2.0);
    // The axis (0, 3, 0) counts for its direction only: an input of 2 moves the point by (0, 2,
    // 0), not by (0, 6, 0).
    ExpectTransformPoint(TransformApply(node.GetOutput(), {1, 1, 1}), {1, 3, 1});
    // turn is declared before node and so is destroyed after it; the binding is given its address.
    Bind(turn, "Output", node.m_InputTransform);
    // The turn takes (1, 0, 0) to (0, −1, 0); the shift then adds (0, 2, 0).
    ExpectTransformPoint(TransformApply(node.GetOutput(), {1, 0, 0}), {0, 1, 0});

    qztest_logcapture log;
    graphics_translation flat;
    flat.m_Axis = {0, 0, 0};
    flat.AfterLoading();
    // The empty quotes are the name of a node that was never given one.
    EXPECT_EQ(log.Count("WARNING: graphics_translation '' has no Axis to move along"), 1);
    TransformConstant(flat.m_Input, 5.0);
    ExpectIdentity(flat.GetOutput(), 0.0);
}

// For a rest rod d the up vector is (dy, −dx, 0), or (0, dz, −dy) once |dz| exceeds 0.7. Both have
// a zero dot product with d, and the switch avoids the first form where a rod along z would make
// it vanish. The result is not normalised: d = (0, 2, 0.5) gives (2, 0, 0).
TEST(graphics_linkage, UpVectorIsPerpendicularToTheRestRod)
{
    // clang-format off
    const struct { qzvector3d joint0, joint1, up; } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{1, 1, 1}, {1, 3, 1.5}, {2, 0, 0}},     // |Δz| 0.5 is below 0.7
        {{0, 0, 0}, {0, 0.5, -0.8}, {0, -0.8, -0.5}},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        graphics_linkage node;
        node.m_Joint0 = c.joint0;
        node.m_Joint1 = c.joint1;
        node.AfterLoading();
        ExpectTransformPoint(node.GetUp(), c.up, 0.0);
    }
}

TEST(graphics_linkage, UnboundInputsGiveTheIdentityForEveryAttachment)
{
    // 0, 1 and 2 are the attachments used in the other tests; 7 shows that a value outside them
    // still gives the rest pose.
    for (uint32_t attach : {0u, 1u, 2u, 7u})
    {
        SCOPED_TRACE(attach);
        graphics_linkage node;
        node.m_Joint0 = {0.1, 0.2, 0.3};
        node.m_Joint1 = {0.5, -0.2, 0.1};
        node.m_AttachTo = attach;
        node.AfterLoading();
        ExpectIdentity(node.GetOutput(), 1e-12);
    }
}

TEST(graphics_linkage, RestPoseIsTheIdentityAndTheStretchedRodFollowsItsJoints)
{
    random_source random;
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        graphics_linkage node;
        node.m_Joint0 = random.Vector(1.0);
        node.m_Joint1 = random.Vector(1.0);
        node.m_AttachTo = uint32_t(i % 3);
        // Even rounds hold both joints in one rest transform, odd rounds give each its own. The
        // inputs are bound before AfterLoading because the rest frame is taken from them there;
        // bound later, they would count as movement away from rest.
        const qzmatrix4d rest0 = random.Rigid(1.0);
        const qzmatrix4d rest1 = i % 2 == 0 ? rest0 : random.Rigid(1.0);
        TransformConstant(node.m_InputTransform0, rest0);
        TransformConstant(node.m_InputTransform1, rest1);
        node.AfterLoading();
        ExpectIdentity(node.GetOutput(), 1e-9);
        // Goes on only for attachment 2 with a shared rest transform, which in 20 rounds means i =
        // 2, 8 and 14. With the shared transform the rest distance equals the rod length measured
        // below, so the stretch is known.
        if (node.m_AttachTo != 2 || i % 2 != 0)
        {
            continue;
        }
        // Both joints moved by one rigid motion, the second a little further: the rod's rest ends land on them.
        const qzmatrix4d moved = random.Rigid(1.0);
        qzmatrix4d further = moved;
        const double rod = Length(
            {node.m_Joint1.x - node.m_Joint0.x, node.m_Joint1.y - node.m_Joint0.y, node.m_Joint1.z - node.m_Joint0.z});
        // The second joint moves by 0.3 of the rod length, so the joints end at most 1.3 times the
        // rest distance apart. That stays under the factor of 2 past which the rod shrinks, and
        // its ends would no longer meet the joints.
        further.m[12] += 0.3 * rod;
        TransformConstant(node.m_InputTransform0, moved);
        TransformConstant(node.m_InputTransform1, further);
        const qzmatrix4d out = node.GetOutput();
        // The output maps placed rest positions to current ones, so the joint goes through rest0
        // first and is then compared with the same joint under the moved transform.
        ExpectTransformPoint(TransformApply(out, TransformApply(rest0, node.m_Joint0)),
                             TransformApply(moved, node.m_Joint0), 1e-9);
        ExpectTransformPoint(TransformApply(out, TransformApply(rest1, node.m_Joint1)),
                             TransformApply(further, node.m_Joint1), 1e-9);
    }
}

// At rest the joints are 1 apart; the second moves to x = 3, and 3 is more than twice 1. The
// placement then drops its stretched axes for a uniform 0.0001 and keeps the midpoint, (0 + 3) / 2
// = 1.5. GetPlacement is read because GetOutput also contains the inverse of the rest frame.
TEST(graphics_linkage, StretchedPastTwiceItsLengthShrinksAtTheMidpoint)
{
    graphics_linkage node;
    node.m_Joint0 = {0, 0, 0};
    node.m_Joint1 = {1, 0, 0};
    node.m_AttachTo = 2;
    node.AfterLoading();
    qzmatrix4d far;
    far.m[12] = 2.0; // the second joint at (3, 0, 0)
    // Bound after AfterLoading, so the rest frame was taken with both inputs unbound.
    TransformConstant(node.m_InputTransform1, far);
    qzmatrix4d placement;
    ASSERT_TRUE(node.GetPlacement(placement));
    // clang-format off
    const double expected[16] = {0.0001, 0, 0, 0,  0, 0.0001, 0, 0,  0, 0, 0.0001, 0,  1.5, 0, 0, 1};
    // clang-format on
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_EQ(placement.m[k], expected[k]) << k;
    }
}

// Two joints on one point leave the rod without a direction, so no rest frame can be inverted. The
// node warns once while loading and then returns the exact identity for each attachment, even when
// the second joint moves away later.
TEST(graphics_linkage, CoincidentJointsAreWarnedAndGiveTheIdentity)
{
    qztest_logcapture log;
    graphics_linkage node;
    node.SetName(qzstring("rod"));
    node.m_Joint0 = {1, 2, 3};
    node.m_Joint1 = {1, 2, 3};
    node.AfterLoading();
    EXPECT_EQ(log.Count("WARNING: graphics_linkage 'rod' has Joint0 on Joint1"), 1);
    qzmatrix4d shift;
    shift.m[13] = 1.0;
    TransformConstant(node.m_InputTransform1, shift);
    for (uint32_t attach : {0u, 1u, 2u})
    {
        node.m_AttachTo = attach;
        const qzmatrix4d out = node.GetOutput();
        ExpectIdentity(out, 0.0);
    }
}

TEST(graphics_color, ScalesTheColourByItsInput)
{
    graphics_color node;
    node.m_Color = {1, 0.5, 0};
    // An unbound input counts as 0, which makes the colour black.
    ExpectTransformPoint(node.GetOutput(), {0, 0, 0}, 0.0);
    TransformConstant(node.m_Input, 0.5);
    ExpectTransformPoint(node.GetOutput(), {0.5, 0.25, 0}, 0.0);
}

// A test value of 1 shows InputColor in full whatever the input is; otherwise the colour is
// multiplied by the input, so 0.5 turns (1, 0.5, 0.25) into (0.5, 0.25, 0.125). These products are
// exact in binary, hence the zero tolerance.
TEST(graphics_annunciator_color, LampTestShowsTheFullColour)
{
    // clang-format off
    const struct { double input; double test; bool testBound; qzvector3d output; } cases[] = {
        {0.0, 1.0, true, {1, 0.5, 0.25}},
        {0.3, 1.0, true, {1, 0.5, 0.25}},
        {0.5, 0.5, true, {0.5, 0.25, 0.125}},  // 0.5 is not a test
        {0.5, 0.0, false, {0.5, 0.25, 0.125}},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        graphics_annunciator_color node;
        node.m_InputColor.function = [] { return qzvector3d{1, 0.5, 0.25}; };
        TransformConstant(node.m_Input, c.input);
        if (c.testBound)
        {
            TransformConstant(node.m_InputTest, c.test);
        }
        ExpectTransformPoint(node.GetOutput(), c.output, 0.0);
    }
    // Without an input colour there is nothing for the lamp test to show, so the result is black.
    graphics_annunciator_color unbound;
    TransformConstant(unbound.m_InputTest, 1.0);
    ExpectTransformPoint(unbound.GetOutput(), {0, 0, 0}, 0.0);
}

TEST(graphics_rotation, MessageTurnsABodyPartAboutItsPivot)
{
    // The text forms a chain: angle receives Gauge.Output, needle_turn makes a matrix of it, and
    // needle takes that matrix as its InputTransform.
    qzgraphics_testing::LoadedModel model("    <[graphics_input][][graphics_input]\n"
                                          "      <[string8][Name][angle]>\n"
                                          "      <[qzmessagepumpid][InputID][Gauge.Output]>\n"
                                          "    >\n"
                                          "    <[graphics_rotation][][graphics_rotation]\n"
                                          "      <[string8][Name][needle_turn]>\n"
                                          "      <[qzgetinput<double>][InputAngle][angle.Output]>\n"
                                          "      <[vector3_float64][Axis][0 0 3]>\n"
                                          "      <[vector3_float64][Pivot][1 0 0]>\n"
                                          "    >\n"
                                          "    <[rigidbodygraphics][][rigidbodygraphics]\n"
                                          "      <[string8][Name][needle]>\n"
                                          "      <[pointer_list_qzxglgeometry][GeometryList][wing]>\n"
                                          "      <[qzgetinput<qzmatrix4d>][InputTransform][needle_turn.Output]>\n"
                                          "    >\n");
    qzmodel& m = model.Get();
    ASSERT_EQ(m.GetVisualNodes().GetCount(), 3u);
    for (qzgraphics* node : m.GetVisualNodes())
    {
        // Needed before the first update, since the axis is written as 0 0 3 and gets its unit
        // length here.
        node->AfterLoading();
    }
    const double angle = kTransformPi / 2;
    m.QueueMessage(m.GetMessageID("Gauge.Output"), sizeof(angle), &angle);
    m.DeliverMessages();
    qzgraphics& needle = model.Node(2);
    // Updating the needle alone is enough, because it pulls its matrix through needle_turn from
    // the value that angle received.
    needle.UpdateTransform();
    ExpectTransformPoint(TransformApply(needle.GetTransform(), {2, 0, 0}), {1, -1, 0});
    ExpectTransformPoint(TransformApply(needle.GetTransform(), {1, 0, 0}), {1, 0, 0});
}

TEST(graphics_annunciator_color, TextColourAndCounterOutputsLinkByTheirTypes)
{
    qztest_logcapture log;
    qzgraphics_testing::LoadedModel model("    <[graphics_input_text][][graphics_input_text]\n"
                                          "      <[string8][Name][mode]>\n"
                                          "      <[qzmessagepumpid][InputID][Flight.Mode]>\n"
                                          "    >\n"
                                          "    <[graphics_text_index][][graphics_text_index]\n"
                                          "      <[string8][Name][warning]>\n"
                                          "      <[qzgetinput<qzstring>][Input][mode.Output]>\n"
                                          "      <[list_string8][Map][OFF \"LOW FUEL\"]>\n"
                                          "    >\n"
                                          "    <[graphics_input_color][][graphics_input_color]\n"
                                          "      <[string8][Name][amber]>\n"
                                          "      <[qzmessagepumpid][InputID][Panel.Light]>\n"
                                          "      <[vector3_float64][Color][1 0.75 0]>\n"
                                          "    >\n"
                                          "    <[graphics_input_uint][][graphics_input_uint]\n"
                                          "      <[string8][Name][count]>\n"
                                          "    >\n"
                                          "    <[graphics_annunciator_color][][graphics_annunciator_color]\n"
                                          "      <[string8][Name][lamp]>\n"
                                          "      <[qzgetinput<qzvector3d>][InputColor][amber.Output]>\n"
                                          "      <[qzgetinput<double>][Input][warning.Output]>\n"
                                          "      <[qzgetinput<double>][InputTest][count.Output]>\n"
                                          "    >\n");
    qzmodel& m = model.Get();
    ASSERT_EQ(m.GetVisualNodes().GetCount(), 5u);
    // The cast relies on the lamp being the fifth node in the text; the count checked above guards
    // the index.
    auto& lamp = static_cast<graphics_annunciator_color&>(model.Node(4));
    // No input takes a uint64() output: the lamp test stays unbound.
    EXPECT_FALSE(lamp.m_InputTest.IsConnected());
    EXPECT_EQ(log.Count("WARNING:  LinkGraphicsProperty unknown InputTest -> count.Output not found"), 1);
    const char text[] = "LOW FUEL";
    const double light = 0.5;
    // sizeof(text) is 9: the eight characters and the terminating zero.
    m.QueueMessage(m.GetMessageID("Flight.Mode"), sizeof(text), text);
    m.QueueMessage(m.GetMessageID("Panel.Light"), sizeof(light), &light);
    m.DeliverMessages();
    // LOW FUEL is entry 1 of the map, so the lamp's input is 1, and OFF at entry 0 would leave it
    // dark. Amber at half light is (0.5, 0.375, 0), and multiplying by 1 keeps it.
    ExpectTransformPoint(lamp.GetOutput(), {0.5, 0.375, 0}, 0.0);
}
