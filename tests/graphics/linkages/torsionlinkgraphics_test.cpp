/*
 * Checks a two-armed link whose arms meet at a knee and whose outer ends ride on two other nodes.
 * A rig holds the two nodes and the link; each test sets the joints, calls AfterLoading to derive
 * arm lengths and hinge axis, moves the nodes, then asks ComputeKnee or UpdateTransform for the
 * result. The expected knees come from plain triangle geometry, mostly with arms of √2 resting 2
 * apart. Later cases cover anchors out of reach, joints without a hinge axis, an unset node
 * pointer, lighting and scaling.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/types/qztype.h"
#include "graphics/linkages/torsionlinkgraphics.h"
#include "physics/visual/pointer.h"
#include "physics/visual/qzgraphics.h"
#include "physics/visual/qzgraphics_drawrequest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace
{
// A node whose world matrix the test sets, standing in for the gear parts a scissor link joins.
class torsionjointnode : public qzgraphics
{
public:
    void Place(const qzmatrix4d& transform) { m_Transform = transform; }
};

// Works on a column-major matrix with the translation in m[12] to m[14], so p.x scales elements 0
// to 2. The bottom row is ignored, which holds only for affine transforms.
qzvector3d TorsionApply(const qzmatrix4d& m, const qzvector3d& p)
{
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

double TorsionDistance(const qzvector3d& a, const qzvector3d& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

void ExpectTorsionNear(const qzvector3d& actual, const qzvector3d& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Relies on a default-constructed matrix being the identity, so only the translation elements need
// writing.
qzmatrix4d TorsionTranslation(const qzvector3d& t)
{
    qzmatrix4d m;
    m.m[12] = t.x;
    m.m[13] = t.y;
    m.m[14] = t.z;
    return m;
}

// One NaN or infinity in any element fails the whole matrix.
bool TorsionFinite(const qzmatrix4d& m)
{
    for (double v : m.m)
    {
        if (!std::isfinite(v))
        {
            return false;
        }
    }
    return true;
}

// The link keeps raw pointers to node0 and node1 beside it, so a copied rig would still point at
// the nodes of the source rig.
struct torsionrig
{
    torsionjointnode node0;
    torsionjointnode node1;
    torsionlinkgraphics link;

    // Only fills in the properties and leaves AfterLoading to the test, so that a test can still
    // change the link before the lengths are derived. With the default joints both arms measure
    // √(1² + 1²) = √2 and the knee points along +x.
    explicit torsionrig(uint32_t attachTo, const qzvector3d& joint0 = {0.0, 0.0, 0.0},
                        const qzvector3d& joint1 = {0.0, 0.0, 2.0}, const qzvector3d& joint2 = {1.0, 0.0, 1.0})
    {
        link.m_Graphics0 = &node0;
        link.m_Graphics1 = &node1;
        link.m_Joint0 = joint0;
        link.m_Joint1 = joint1;
        link.m_Joint2 = joint2;
        link.m_AttachTo = attachTo;
    }
};
} // namespace

TEST(torsionlinkgraphics, PropertiesInOrderWithTheirDefaults)
{
    const qztype& type = qztype::Get<torsionlinkgraphics>();
    // Must stop the test on a mismatch, because the loop below indexes seven members.
    ASSERT_EQ(type.GetMembers().GetCount(), 7u);
    const char* names[] = {"Graphics0", "Graphics1", "Joint0", "Joint1", "Joint2", "Axis", "AttachTo"};
    for (uint32_t i = 0; i < 7; ++i)
    {
        const qzmemberbase& member = *type.GetMembers()[i];
        // The name is built from pointer and length, so the comparison does not rely on a
        // terminating zero.
        EXPECT_EQ(std::string(member.GetName().text, member.GetName().length), names[i]);
    }
    EXPECT_EQ(type.GetMembers()[1]->GetValueType(), &qztype::Get<pointer>());
    EXPECT_TRUE(type.IsDerivedFrom(qztype::Get<graphics_lighted>()));

    // No AfterLoading here: these are the constructor's values, compared with zero tolerance. The
    // three default joints lie on the z axis, so they span no plane and m_Axis is a plain default.
    const torsionlinkgraphics node;
    ExpectTorsionNear(node.m_Joint1, {0.0, 0.0, 1.0}, 0.0);
    ExpectTorsionNear(node.m_Joint2, {0.0, 0.0, 2.0}, 0.0);
    ExpectTorsionNear(node.m_Axis, {0.0, 1.0, 0.0}, 0.0);
    EXPECT_EQ(node.m_AttachTo, 0u);
}

TEST(torsionlinkgraphics, ArmLengthsAxisAndKneeAtRest)
{
    torsionrig rig(0);
    rig.link.AfterLoading();
    EXPECT_NEAR(rig.link.GetLength0(), std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(rig.link.GetLength1(), std::sqrt(2.0), 1e-15);
    // All three joints lie in the x-z plane, so the hinge axis, which is normal to that plane,
    // runs along y.
    ExpectTorsionNear(rig.link.m_Axis, {0.0, 1.0, 0.0}, 1e-15);
    qzvector3d knee;
    ASSERT_TRUE(rig.link.ComputeKnee(qzmatrix4d(), qzmatrix4d(), knee));
    ExpectTorsionNear(knee, {1.0, 0.0, 1.0}, 1e-12);
    // With both nodes at the identity the solved knee equals the rest knee, so the arm needs no
    // rotation and the transform stays the identity.
    rig.link.UpdateTransform();
    EXPECT_TRUE(qzmatrix4d::IsEqual(rig.link.GetTransform(), qzmatrix4d(), 1e-12));
}

TEST(torsionlinkgraphics, KneeWhenTheAnchorsCloseIn)
{
    torsionrig rig(0);
    rig.link.AfterLoading();
    rig.node1.Place(TorsionTranslation({0.0, 0.0, -1.0}));
    qzvector3d knee;
    ASSERT_TRUE(rig.link.ComputeKnee(qzmatrix4d(), TorsionTranslation({0.0, 0.0, -1.0}), knee));
    // h = 0.5 along the anchors' line, the knee √1.75 off it on the +x side.
    ExpectTorsionNear(knee, {std::sqrt(1.75), 0.0, 0.5}, 1e-12);
    EXPECT_NEAR(std::sqrt(1.75), 1.3229, 1e-4);
}

// Property test over random anchors: whatever the distance, the knee has to keep both arm lengths,
// and the two links, one per value of m_AttachTo, have to meet at it.
TEST(torsionlinkgraphics, KneeKeepsBothArmLengthsAndTheArmsStayJoined)
{
    // The fixed seed repeats the same sequence on every run with the same standard library.
    std::mt19937 random(4321);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int tried = 0;
    for (int trial = 0; trial < 300; ++trial)
    {
        const qzvector3d p0{unit(random), unit(random), unit(random)};
        const qzvector3d p1{unit(random), unit(random), 1.0 + unit(random)};
        // Pairs within 0.05 of either limit are skipped. Near zero the anchors' line loses its
        // direction, and near full stretch the knee's offset is the root of a tiny difference,
        // where rounding would exceed the 1e-9 tolerance.
        const double distance = TorsionDistance(p0, p1);
        // Reach of two arms of √2: between 0 and 2√2.
        if (!(distance > 0.05 && distance < 2.0 * std::sqrt(2.0) - 0.05))
        {
            continue;
        }
        ++tried;
        torsionrig arm0(0);
        torsionrig arm1(1);
        arm0.link.AfterLoading();
        arm1.link.AfterLoading();
        const qzmatrix4d a = TorsionTranslation(p0);
        // The second joint rests at z = 2, so the shift takes 2 off to land it on p1. For p1.z =
        // 1.2 the node moves by −0.8 and the joint ends at 2 − 0.8 = 1.2. The first joint rests at
        // the origin and needs no such correction.
        const qzmatrix4d b = TorsionTranslation({p1.x, p1.y, p1.z - 2.0});
        qzvector3d knee;
        ASSERT_TRUE(arm0.link.ComputeKnee(a, b, knee));
        EXPECT_NEAR(TorsionDistance(knee, p0), std::sqrt(2.0), 1e-9);
        EXPECT_NEAR(TorsionDistance(knee, p1), std::sqrt(2.0), 1e-9);

        for (torsionrig* rig : {&arm0, &arm1})
        {
            rig->node0.Place(a);
            rig->node1.Place(b);
            rig->link.UpdateTransform();
        }
        // Each arm's rest end at the knee lands on the solved knee; its root on its anchor.
        ExpectTorsionNear(TorsionApply(arm0.link.GetTransform(), {1.0, 0.0, 1.0}), knee, 1e-9);
        ExpectTorsionNear(TorsionApply(arm1.link.GetTransform(), {1.0, 0.0, 1.0}), knee, 1e-9);
        ExpectTorsionNear(TorsionApply(arm0.link.GetTransform(), {0.0, 0.0, 0.0}), p0, 1e-9);
        ExpectTorsionNear(TorsionApply(arm1.link.GetTransform(), {0.0, 0.0, 2.0}), p1, 1e-9);
    }
    // Keeps the test from passing emptily: if the range filter dropped nearly every pair, the
    // checks above would hardly have run.
    EXPECT_GT(tried, 50);
}

TEST(torsionlinkgraphics, AnchorsOutOfReachPutTheKneeOnTheirLine)
{
    const struct
    {
        qzvector3d joint2;
        double shiftZ; // of the second anchor
        qzvector3d knee;
    } cases[] = {
        // Equal arms of √2 pulled 4 apart: the knee √2 along the line.
        {{1.0, 0.0, 1.0}, 2.0, {0.0, 0.0, std::sqrt(2.0)}},
        // Arms 1 and √5 pushed to 1 apart, closer than their difference: the knee behind the first anchor.
        {{0.0, 1.0, 0.0}, -1.0, {0.0, 0.0, -1.0}},
    };

    // In both rows no triangle closes. The second anchor sits at z = 2 + shiftZ: at 4 the arms
    // reach only 2√2 ≈ 2.83, and at 1 the arms differ by √5 − 1 ≈ 1.24, more than the gap.
    for (const auto& c : cases)
    {
        torsionrig rig(0, {0.0, 0.0, 0.0}, {0.0, 0.0, 2.0}, c.joint2);
        rig.link.AfterLoading();
        qzvector3d knee;
        ASSERT_TRUE(rig.link.ComputeKnee(qzmatrix4d(), TorsionTranslation({0.0, 0.0, c.shiftZ}), knee));
        EXPECT_TRUE(std::isfinite(knee.x) && std::isfinite(knee.y) && std::isfinite(knee.z));
        const double l0 = rig.link.GetLength0();
        // Only the first arm keeps its length out of reach. In the first row the knee is 4 − √2 ≈
        // 2.59 from the second anchor, not √2.
        EXPECT_NEAR(TorsionDistance(knee, {0.0, 0.0, 0.0}), l0, 1e-12);
        EXPECT_NEAR(knee.x, 0.0, 1e-12);
        EXPECT_NEAR(knee.y, 0.0, 1e-12);
        ExpectTorsionNear(knee, c.knee, 1e-12);
        rig.node1.Place(TorsionTranslation({0.0, 0.0, c.shiftZ}));
        rig.link.UpdateTransform();
        EXPECT_TRUE(TorsionFinite(rig.link.GetTransform()));
    }
}

TEST(torsionlinkgraphics, RunsTheLightingStep)
{
    torsionrig rig(0);
    rig.link.GetInputLuminance().function = [] { return qzvector3d{1.0, 2.0, 3.0}; };
    rig.link.AfterLoading();
    rig.link.UpdateTransform();
    // The luminance comes out unchanged, which shows that UpdateTransform evaluates the input
    // function as well as placing the arm.
    ExpectTorsionNear(rig.link.GetLuminance(), {1.0, 2.0, 3.0}, 0.0);
}

TEST(torsionlinkgraphics, BadJointsAndMissingNodesLeaveTheRestPlacement)
{
    {
        // Joints in one line: no hinge axis, the property keeps its value.
        torsionrig rig(0, {0.0, 0.0, 0.0}, {0.0, 0.0, 2.0}, {0.0, 0.0, 1.0});
        rig.link.AfterLoading();
        ExpectTorsionNear(rig.link.m_Axis, {0.0, 1.0, 0.0}, 0.0);
        // Moves an anchor so that a working link would have to turn; the identity below then shows
        // that the update was refused.
        rig.node1.Place(TorsionTranslation({0.0, 0.0, -1.0}));
        rig.link.UpdateTransform();
        EXPECT_TRUE(rig.link.GetTransform().IsIdentity());
        EXPECT_TRUE(TorsionFinite(rig.link.GetTransform()));
    }
    {
        // One pointer unresolved: no update, no lighting step, hidden.
        torsionjointnode node;
        torsionlinkgraphics link;
        // m_Graphics0 stays null on purpose; one node alone cannot define the triangle.
        link.m_Graphics1 = &node;
        link.m_Joint2 = {1.0, 0.0, 1.0};
        link.GetInputLuminance().function = [] { return qzvector3d{1.0, 2.0, 3.0}; };
        link.AfterLoading();
        link.UpdateTransform();
        EXPECT_TRUE(link.GetTransform().IsIdentity());
        // The input would give {1, 2, 3}, so zeros prove that the lighting step was skipped along
        // with the placement.
        ExpectTorsionNear(link.GetLuminance(), {0.0, 0.0, 0.0}, 0.0);
        qzgraphics_drawrequest request{};
        EXPECT_FALSE(link.BeforeDraw(request));
    }
    {
        // Anchors on one point: the knee has no direction to go; the last placement stays.
        torsionrig rig(0);
        rig.link.AfterLoading();
        rig.link.UpdateTransform();
        // Brings the second joint from z = 2 to 0, exactly onto the first. The update before it
        // set the placement that has to survive, here the identity of the rest pose.
        rig.node1.Place(TorsionTranslation({0.0, 0.0, -2.0}));
        rig.link.UpdateTransform();
        EXPECT_TRUE(rig.link.GetTransform().IsIdentity());
    }
}

TEST(torsionlinkgraphics, ScaleComesBeforeTheArmLengths)
{
    torsionrig rig(0);
    // Scaling has to run before AfterLoading, since the lengths are measured from the joints at
    // that point. The joint (1, 0, 1) becomes (3, 0, 3) and the arm 3√2; scaled afterwards, the
    // joints would no longer match the stored lengths.
    rig.link.ApplyScale(3.0, 1);
    rig.link.AfterLoading();
    EXPECT_NEAR(rig.link.GetLength0(), 3.0 * std::sqrt(2.0), 1e-12);
    ExpectTorsionNear(rig.link.m_Joint2, {3.0, 0.0, 3.0}, 0.0);
}
