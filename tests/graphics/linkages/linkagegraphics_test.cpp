/*
 * Tests the rod that linkagegraphics draws between two joints, each fixed to another node.
 * AfterLoading takes the rest frame from the joints and their nodes, and UpdateTransform then
 * builds the present frame and multiplies it by the inverse of the rest frame, so an unmoved rod
 * gets the identity. Most tests place the two nodes by hand through a linkagerig and check where
 * the ends of the rod land. The last one loads hinges and rods from model text and moves one hinge
 * by a message.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/types/qztype.h"
#include "graphics/bodies/rotatingbodygraphics.h"
#include "graphics/linkages/linkagegraphics.h"
#include "graphics/qzgraphics_testing.h"
#include "physics/model/qzmodel.h"
#include "physics/visual/pointer.h"
#include "physics/visual/qzgraphics.h"
#include "physics/visual/qzgraphics_drawrequest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace
{
// A node whose world matrix the test sets, standing in for the moving parts a linkage connects.
class linkagejointnode : public qzgraphics
{
public:
    // Writes the matrix directly, so a test can set a pose without messages or an update of this
    // node.
    void Place(const qzmatrix4d& transform) { m_Transform = transform; }
};

qzvector3d LinkageApply(const qzmatrix4d& m, const qzvector3d& p)
{
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

void ExpectLinkageNear(const qzvector3d& actual, const qzvector3d& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Columns 0 to 2 are the frame's axes and column 3 is its origin, each without the bottom element.
qzvector3d LinkageColumn(const qzmatrix4d& m, int column)
{
    return {m.m[4 * column], m.m[4 * column + 1], m.m[4 * column + 2]};
}

qzmatrix4d LinkageTranslation(const qzvector3d& t)
{
    qzmatrix4d m;
    m.m[12] = t.x;
    m.m[13] = t.y;
    m.m[14] = t.z;
    return m;
}

// The product applies b first and then a, an order that the motions built further down depend on.
qzmatrix4d LinkageProduct(const qzmatrix4d& a, const qzmatrix4d& b)
{
    qzmatrix4d out;
    qzmatrix4d::Multiply(a, b, out);
    return out;
}

struct linkagerig
{
    linkagejointnode node0;
    linkagejointnode node1;
    linkagegraphics link;

    // link points at the rig's own nodes, so the rig has to stay where it was built. Both nodes
    // are declared before link and are thus destroyed after it.
    linkagerig(const qzvector3d& joint0, const qzvector3d& joint1, uint32_t attachTo)
    {
        link.m_Graphics0 = &node0;
        link.m_Graphics1 = &node1;
        link.m_Joint0 = joint0;
        link.m_Joint1 = joint1;
        link.m_AttachTo = attachTo;
    }
};

std::string LinkageMemberName(const qzmemberbase& member)
{
    return std::string(member.GetName().text, member.GetName().length);
}
} // namespace

TEST(linkagegraphics, PropertiesInOrderWithTheirDefaults)
{
    const qztype& type = qztype::Get<linkagegraphics>();
    // An assertion rather than an expectation, as the loop below indexes five members.
    ASSERT_EQ(type.GetMembers().GetCount(), 5u);
    const char* names[] = {"Graphics0", "Graphics1", "Joint0", "Joint1", "AttachTo"};
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(LinkageMemberName(*type.GetMembers()[i]), names[i]);
    }
    EXPECT_EQ(type.GetMembers()[0]->GetValueType(), &qztype::Get<pointer>());
    EXPECT_EQ(type.GetMembers()[1]->GetFlags(), 0x400000u);
    EXPECT_TRUE(type.IsDerivedFrom(qztype::Get<graphics_lighted>()));

    const linkagegraphics node;
    EXPECT_EQ(node.m_Graphics0, nullptr);
    EXPECT_EQ(node.m_Graphics1, nullptr);
    ExpectLinkageNear(node.m_Joint0, {0.0, 0.0, 0.0}, 0.0);
    ExpectLinkageNear(node.m_Joint1, {0.0, 0.0, 1.0}, 0.0);
    EXPECT_EQ(node.m_AttachTo, 0u);
}

// In the rest frame x is the vector from joint to joint, y is the up vector and z is their cross
// product: (1, 0, 0) × (0, −1, 0) = (0, 0, −1). GetTransform holds this frame between AfterLoading
// and the first update, so the checks on rest have to come before UpdateTransform replaces it.
TEST(linkagegraphics, RestFrameAlongXGivesIdentityOnTheFirstUpdate)
{
    linkagerig rig({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 0);
    rig.link.AfterLoading();
    ExpectLinkageNear(rig.link.GetUp(), {0.0, -1.0, 0.0}, 0.0);
    const qzmatrix4d& rest = rig.link.GetTransform();
    ExpectLinkageNear(LinkageColumn(rest, 0), {1.0, 0.0, 0.0}, 1e-12);
    ExpectLinkageNear(LinkageColumn(rest, 1), {0.0, -1.0, 0.0}, 1e-12);
    ExpectLinkageNear(LinkageColumn(rest, 2), {0.0, 0.0, -1.0}, 1e-12);
    EXPECT_TRUE(qzmatrix4d::IsEqual(LinkageProduct(rest, rig.link.GetInverseRestFrame()), qzmatrix4d(), 1e-12));

    rig.link.UpdateTransform();
    EXPECT_TRUE(qzmatrix4d::IsEqual(rig.link.GetTransform(), qzmatrix4d(), 1e-12));
}

// The switch looks at the plain z difference, not at its share of the rod length: in the first
// case 0.7 / 0.787 is about 0.89, yet the form (dy, −dx, 0) is used. The sign of z does not
// matter, as −0.8 switches too.
TEST(linkagegraphics, UpVectorFormulaSwitchesStrictlyAboveSevenTenths)
{
    const struct
    {
        qzvector3d joint1;
        qzvector3d up;
    } cases[] = {
        {{0.3, 0.2, 0.7}, {0.2, -0.3, 0.0}},
        {{0.3, 0.2, 0.70001}, {0.0, 0.70001, -0.2}},
        {{0.3, 0.2, -0.8}, {0.0, -0.8, -0.2}},
    };

    for (const auto& c : cases)
    {
        linkagerig rig({0.0, 0.0, 0.0}, c.joint1, 0);
        rig.link.AfterLoading();
        ExpectLinkageNear(rig.link.GetUp(), c.up, 1e-15);
    }
}

// With a rest distance of 1, moving node 1 by factor − 1 puts the joints exactly factor apart. At
// 1.99 the rod still stretches to reach both; at 2.01 it collapses to a scale of 0.0001 about the
// midpoint. The limit lies between these two values.
TEST(linkagegraphics, StretchedLinkShrinksBeyondTwiceItsRestDistance)
{
    const struct
    {
        double factor;
        bool shrunk;
    } cases[] = {{1.99, false}, {2.01, true}, {1.0, false}};

    for (const auto& c : cases)
    {
        linkagerig rig({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 2);
        rig.link.AfterLoading();
        rig.node1.Place(LinkageTranslation({c.factor - 1.0, 0.0, 0.0}));
        rig.link.UpdateTransform();
        const qzmatrix4d& world = rig.link.GetTransform();
        // Rest frame: x the whole rest vector, through the rest midpoint.
        const qzmatrix4d inverse = rig.link.GetInverseRestFrame();
        qzmatrix4d frame;
        // Works the frame out again from the same two node matrices, so the update can be compared
        // with it at the end of the loop.
        ASSERT_TRUE(rig.link.ComputeFrame(qzmatrix4d(), LinkageTranslation({c.factor - 1.0, 0.0, 0.0}), frame));
        // The origin is the midpoint in both branches, since AttachTo is 2: a factor of 2.01 gives
        // x = 1.005.
        ExpectLinkageNear(LinkageColumn(frame, 3), {c.factor / 2.0, 0.0, 0.0}, 1e-12);
        if (c.shrunk)
        {
            ExpectLinkageNear(LinkageColumn(frame, 0), {0.0001, 0.0, 0.0}, 0.0);
            ExpectLinkageNear(LinkageColumn(frame, 1), {0.0, 0.0001, 0.0}, 0.0);
            ExpectLinkageNear(LinkageColumn(frame, 2), {0.0, 0.0, 0.0001}, 0.0);
        }
        else
        {
            // The x axis carries the whole joint vector, not a unit vector, and this is what
            // stretches the rod along its length.
            ExpectLinkageNear(LinkageColumn(frame, 0), {c.factor, 0.0, 0.0}, 1e-12);
            // The rod's ends land on the moved joints.
            ExpectLinkageNear(LinkageApply(world, {0.0, 0.0, 0.0}), {0.0, 0.0, 0.0}, 1e-12);
            ExpectLinkageNear(LinkageApply(world, {1.0, 0.0, 0.0}), {c.factor, 0.0, 0.0}, 1e-12);
        }
        // The update has to be the present frame times the inverse rest frame, shrunk or not.
        EXPECT_TRUE(qzmatrix4d::IsEqual(world, LinkageProduct(frame, inverse), 1e-12)) << c.factor;
    }
}

// A shared motion and a turn about the first joint both keep the distance between the joints, so
// the rod is neither stretched nor shrunk. Both of its ends must then meet the joints for each of
// the three attachments, whichever point the frame hangs on.
TEST(linkagegraphics, RigidMotionsKeepTheRodOnBothJoints)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    auto vector = [&] { return qzvector3d{unit(random), unit(random), unit(random)}; };
    auto rotation = [&]
    {
        qzvector3d axis = vector();
        const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
        axis = {axis.x / length, axis.y / length, axis.z / length};
        return qzmatrix4d::FromAxisAngle(3.0 * unit(random), axis);
    };
    for (int trial = 0; trial < 200; ++trial)
    {
        const uint32_t attachTo = uint32_t(trial % 3);
        const qzvector3d joint0 = vector();
        const qzvector3d joint1 = vector();
        linkagerig rig(joint0, joint1, attachTo);
        // The nodes still have their initial transforms here, so the rest frame belongs to the
        // unmoved joints. Placing the nodes first would make the moved pose the rest pose.
        rig.link.AfterLoading();

        // Node 0 moves rigidly; node 1 moves with it and then turns about the moved first joint.
        const qzmatrix4d a = LinkageProduct(LinkageTranslation(vector()), rotation());
        const qzvector3d p0 = LinkageApply(a, joint0);
        // Read from right to left: shift p0 to the origin, rotate, shift back. p0 therefore stays
        // in place, and joint 0 has the same position under a and b.
        const qzmatrix4d turn = LinkageProduct(LinkageTranslation(p0),
                                               LinkageProduct(rotation(), LinkageTranslation({-p0.x, -p0.y, -p0.z})));
        const qzmatrix4d b = LinkageProduct(turn, a);
        rig.node0.Place(a);
        rig.node1.Place(b);
        rig.link.UpdateTransform();
        const qzmatrix4d& world = rig.link.GetTransform();
        ExpectLinkageNear(LinkageApply(world, joint0), p0, 1e-9);
        ExpectLinkageNear(LinkageApply(world, joint1), LinkageApply(b, joint1), 1e-9);
    }
}

// The luminance input is bound, yet the value stays zero: updating the link's transform does not
// evaluate its lighting inputs.
TEST(linkagegraphics, KeepsItsLightingValues)
{
    linkagerig rig({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 0);
    rig.link.GetInputLuminance().function = [] { return qzvector3d{1.0, 2.0, 3.0}; };
    rig.link.AfterLoading();
    rig.link.UpdateTransform();
    ExpectLinkageNear(rig.link.GetLuminance(), {0.0, 0.0, 0.0}, 0.0);
}

TEST(linkagegraphics, UnresolvedPointerOrSingularRestLeavesTheRestPlacement)
{
    linkagejointnode moved;
    moved.Place(LinkageTranslation({5.0, 0.0, 0.0}));
    {
        // Only one node: never updated, hidden.
        linkagegraphics link;
        link.m_Graphics0 = &moved;
        link.AfterLoading();
        link.UpdateTransform();
        // The node that is present was moved by 5, and the link must not follow it alone.
        EXPECT_TRUE(link.GetTransform().IsIdentity());
        EXPECT_TRUE(link.GetInverseRestFrame().IsIdentity());
        qzgraphics_drawrequest request{};
        EXPECT_FALSE(link.BeforeDraw(request));
    }
    {
        // Joints on one point: no rest frame, the rod stays as modelled.
        linkagerig rig({1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}, 0);
        rig.link.AfterLoading();
        rig.node1.Place(LinkageTranslation({0.0, 3.0, 0.0}));
        rig.link.UpdateTransform();
        EXPECT_TRUE(rig.link.GetTransform().IsIdentity());
        qzgraphics_drawrequest request{};
        // Unlike the link with a missing node, this one is still drawn, because both of its nodes
        // are known.
        EXPECT_TRUE(rig.link.BeforeDraw(request));
    }
}

// Scaling by 2 lifts the z difference from 0.5 to 1.0, past the 0.7 switch, so the up vector is
// (0, 1, −0.4). Taken from the unscaled joints it would have been (0.2, 0, 0), hence the order of
// ApplyScale and AfterLoading.
TEST(linkagegraphics, ScaleComesBeforeTheUpVector)
{
    linkagerig rig({0.0, 0.0, 0.0}, {0.0, 0.2, 0.5}, 0);
    rig.link.ApplyScale(2.0, 1);
    ExpectLinkageNear(rig.link.m_Joint1, {0.0, 0.4, 1.0}, 0.0);
    rig.link.AfterLoading();
    ExpectLinkageNear(rig.link.GetUp(), {0.0, 1.0, -0.4}, 1e-15);
}

TEST(linkagegraphics, LoadedRodFollowsTheHingesItNames)
{
    qzgraphics_testing::LoadedModel model("    <[rotatingbodygraphics][][rotatingbodygraphics]\n"
                                          "      <[string8][Name][servo]>\n"
                                          "      <[qzmessagepumpid][AngleID][servo]>\n"
                                          "      <[vector3_float64][Axis][0 0 1]>\n"
                                          "    >\n"
                                          "    <[rotatingbodygraphics][][rotatingbodygraphics]\n"
                                          "      <[string8][Name][horn]>\n"
                                          "      <[qzmessagepumpid][AngleID][elevator]>\n"
                                          "      <[vector3_float64][Axis][0 1 0]>\n"
                                          "      <[vector3_float64][Pivot][1 0 0]>\n"
                                          "    >\n"
                                          "    <[linkagegraphics][][linkagegraphics]\n"
                                          "      <[string8][Name][rod]>\n"
                                          "      <[pointer][Graphics0][servo]>\n"
                                          "      <[pointer][Graphics1][horn]>\n"
                                          "      <[vector3_float64][Joint0][0.1 0 0.2]>\n"
                                          "      <[vector3_float64][Joint1][1 0 0.2]>\n"
                                          "      <[uint32][AttachTo][2]>\n"
                                          "    >\n"
                                          "    <[linkagegraphics][][linkagegraphics]\n"
                                          "      <[string8][Name][loose]>\n"
                                          "      <[pointer][Graphics0][servo]>\n"
                                          "      <[pointer][Graphics1][nowhere]>\n"
                                          "    >\n");
    ASSERT_EQ(model.Get().GetVisualNodes().GetCount(), 4u);
    qzgraphics& servo = model.Node(0);
    qzgraphics& horn = model.Node(1);
    auto& rod = static_cast<linkagegraphics&>(model.Node(2));
    auto& loose = static_cast<linkagegraphics&>(model.Node(3));
    EXPECT_EQ(rod.m_Graphics0, &servo);
    EXPECT_EQ(rod.m_Graphics1, &horn);
    EXPECT_EQ(loose.m_Graphics0, &servo);
    // No node is called nowhere, so the pointer stays null, which keeps loose at the identity and
    // hidden at the end of the test.
    EXPECT_EQ(loose.m_Graphics1, nullptr);

    for (qzgraphics* node : model.Get().GetVisualNodes())
    {
        node->AfterLoading();
    }
    const double deflection = 0.3;
    // The servo gets no message, so joint 0 is expected at its rest position while joint 1 moves
    // with the horn.
    model.Get().QueueMessage(model.Get().GetMessageID("elevator"), sizeof(deflection), &deflection);
    model.Get().DeliverMessages();
    // The update runs in model order, where both hinges come before the rods, so a rod reads
    // transforms that already contain this message.
    for (qzgraphics* node : model.Get().GetVisualNodes())
    {
        node->UpdateTransform();
    }
    // The joint lies 0.2 away from the horn's axis through (1, 0, 0); on the axis it would not
    // move, and the test would show nothing.
    const qzvector3d joint1 = LinkageApply(horn.GetTransform(), {1.0, 0.0, 0.2});
    EXPECT_GT(std::fabs(joint1.z - 0.2), 0.0); // the horn did turn
    ExpectLinkageNear(LinkageApply(rod.GetTransform(), {0.1, 0.0, 0.2}), {0.1, 0.0, 0.2}, 1e-12);
    ExpectLinkageNear(LinkageApply(rod.GetTransform(), {1.0, 0.0, 0.2}), joint1, 1e-12);

    EXPECT_TRUE(loose.GetTransform().IsIdentity());
    qzgraphics_drawrequest request{};
    EXPECT_FALSE(loose.BeforeDraw(request));
    EXPECT_TRUE(rod.BeforeDraw(request));
}
