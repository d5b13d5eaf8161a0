/*
 * Builds small models by hand and checks how joined bodies are combined into rigid body systems or
 * multibody chains. Bodies and joints go into the model's component list, then BuildBodySystems,
 * BuildMultibodyJoints or both run over it. Bodies that are taken up move from the components to
 * the merged list, and the new composite is appended at the end, which is why the tests look at
 * Back(). Refusals show up as log text, so the log capture has to exist before the build call. An
 * Installed object must be alive during the build, or no composite is made.
 */
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_composites_testing.h"
#include "physics/model/qzuniverse_resolver.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <string>

using qzmodel_testing::Composites;
using qzmodel_testing::Installed;
using qzmodel_testing::MakeBody;
using qzmodel_testing::Names;
using qzmodel_testing::Part;

namespace
{
// The joint goes to the end of the component list, so the order of the calls is the order in which
// the tests expect joints to be handled. Either body may be null, which is how the tests make a
// joint that must be refused.
Part* AddJoint(qzmodel& model, const char* className, const char* name, qzuniverse* b0, qzuniverse* b1,
               int32_t rigid = 1)
{
    Part* joint = new Part(className, name);
    joint->body0 = b0;
    joint->body1 = b1;
    joint->rigid = rigid;
    model.GetComponents().PushBack(joint);
    return joint;
}

qzuniverse* AddBody(qzmodel& model, const char* name, const qzvector3d& position = {})
{
    qzuniverse* body = MakeBody(name, position);
    model.GetComponents().PushBack(body);
    return body;
}
} // namespace

TEST(qzmodel, RigidJointsMakeOneBodySystemPerGroup)
{
    struct Case
    {
        bool joinBC;
        std::string components; // names after building
        std::string merged;
        int systems;
    };

    const Case cases[] = {
        {false, "E JAB JCD JX S0 S1 ", "A B C D ", 2},
        {true, "E JAB JCD JX JBC S0 ", "A B C D ", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.joinBC);
        Installed installed;
        qzmodel model;
        qzuniverse* a = AddBody(model, "A");
        qzuniverse* b = AddBody(model, "B", {2.0, 0.0, 0.0});
        qzuniverse* cc = AddBody(model, "C");
        qzuniverse* d = AddBody(model, "D");
        qzuniverse* e = AddBody(model, "E");
        AddJoint(model, "jointlinear", "JAB", a, b);
        AddJoint(model, "jointlinear", "JCD", cc, d);
        // E hangs on this joint alone, so it must stay among the components while A to D are
        // merged.
        AddJoint(model, "jointlinear", "JX", d, e, 0); // not rigid: no part
        if (c.joinBC)
        {
            // Added after JAB and JCD have each started a group, so this joint has to merge two
            // existing groups rather than extend one.
            AddJoint(model, "jointlinear", "JBC", b, cc);
        }
        qztest_logcapture log;
        model.BuildBodySystems();
        qzlist<qzuniverse*>& list = model.GetComponents();
        // The new systems are the last c.systems entries. With 6 components and 2 systems, i runs
        // over 4 and 5; 4 + 2 == 6 makes the first one S0 and the other S1. They are named here so
        // that the list can be compared as text.
        for (uint64_t i = list.count - c.systems; i < list.count; ++i)
        {
            Part* system = Composites::P(list[i]);
            system->SetName(qzstring::ConstructFromChars(2, i + c.systems == list.count ? "S0" : "S1"));
            EXPECT_TRUE(system->IsAutoCreated());
            EXPECT_EQ(system->initialised, 1);
            EXPECT_EQ(system->GetAirData(), model.GetAirData());
        }
        EXPECT_EQ(Names(list), c.components);
        EXPECT_EQ(Names(model.GetMergedBodies()), c.merged);
        EXPECT_EQ(qzuniverse_resolver::FindComponent(model.GetMergedBodies(), "C"), cc);
        // One line per rigid joint, one with the joint count and one per group number: 2 + 1 + 2 =
        // 5 lines without JBC, 3 + 1 + 2 = 6 with it.
        EXPECT_EQ(log.Count("rigid body systems: "), 3 + (c.joinBC ? 1 : 0) + 2) << log.GetText();
        // Once per group number: the emptied group of the merge still logs the count.
        EXPECT_EQ(log.Count("rigid body systems: 1 systems\n"), c.joinBC ? 2 : 1);
        EXPECT_TRUE(log.Contains("qzmodelmanager")) << log.GetText();
        EXPECT_TRUE(log.Contains("    rigid body systems: A <-> B\n"));
        EXPECT_FALSE(log.Contains("D <-> E"));
        if (c.joinBC)
        {
            EXPECT_EQ(Composites::P(list.Back())->members.size(), 4u);
            EXPECT_TRUE(log.Contains("rigid body systems: 3 joints\n"));
            EXPECT_TRUE(log.Contains("rigid body system 0: 4 bodies\n"));
            // B sits at x = 2 and the other three at 0, so with equal masses the centre is at 2 /
            // 4 = 0.5.
            EXPECT_TRUE(log.Contains("rigid body system 0: 4.000 kg  at ( 0.500 0.000 0.000 )\n"));
            EXPECT_TRUE(log.Contains("rigid body system 0: ( 1.000 0.250 0.000 )\n"));
            EXPECT_TRUE(log.Contains("rigid body system 0: ( 0.000 1.000 0.000 ) kg m2\n"));
            EXPECT_TRUE(log.Contains("rigid body system 0: ( 0.000 0.000 1.000 )\n"));
            // Merging empties group 1, and an emptied group must not be reported as a system.
            EXPECT_FALSE(log.Contains("rigid body system 1:"));
        }
        else
        {
            EXPECT_TRUE(log.Contains("rigid body system 1: 2 bodies\n"));
            EXPECT_TRUE(log.Contains("rigid body systems: 2 systems\n"));
        }
    }
}

TEST(qzmodel, BodySystemsRefuseUnsetBodiesAndOverfullGroups)
{
    Installed installed;
    qzmodel model;
    qzuniverse* bodies[34] = {};
    for (int i = 0; i < 34; ++i)
    {
        bodies[i] = AddBody(model, "B");
    }
    // Comes first in the list, so the full system expected below also shows that the build carries
    // on after refusing a joint.
    AddJoint(model, "jointlinear", "Loose", bodies[0], nullptr);
    // A star around bodies[0]: 32 joints would gather 33 bodies, so the last one is refused and
    // bodies[32] stays free. bodies[33] has no joint at all.
    for (int i = 1; i < 33; ++i)
    {
        AddJoint(model, "jointlinear", "J", bodies[0], bodies[i]);
    }
    qztest_logcapture log;
    model.BuildBodySystems();
    EXPECT_TRUE(log.Contains("(joint 'Loose' has no body)\n")) << log.GetText();
    EXPECT_TRUE(log.Contains("(too many bodies in rigid body system 0)\n"));
    EXPECT_TRUE(log.Contains("ERROR"));
    EXPECT_TRUE(log.Contains("rigid body system 0: 32 bodies\n"));
    EXPECT_EQ(model.GetMergedBodies().count, 32u);
}

TEST(qzmodel, NothingIsBuiltWithoutInstalledClasses)
{
    // No Installed object here. Both builders must then leave the two bodies and two joints in
    // place and log the reason.
    qzmodel model;
    qzuniverse* a = AddBody(model, "A");
    qzuniverse* b = AddBody(model, "B");
    AddJoint(model, "jointlinear", "J", a, b);
    AddJoint(model, "jointmulti", "M", a, b);
    qztest_logcapture log;
    model.BuildBodySystems();
    model.BuildMultibodyJoints(true);
    EXPECT_EQ(model.GetComponents().count, 4u);
    EXPECT_TRUE(log.Contains("(no body system classes for joint 'J')\n")) << log.GetText();
    EXPECT_TRUE(log.Contains("(no multibody classes for joint 'M')\n"));
}

TEST(qzmodel, MultibodyChainOrdersBodiesFromTheRoot)
{
    Installed installed;
    qzmodel model;
    qzuniverse* a = AddBody(model, "A");
    qzuniverse* b = AddBody(model, "B", {1.0, 0.0, 0.0});
    qzuniverse* c = AddBody(model, "C", {0.0, 2.0, 0.0});
    Part* j1 = AddJoint(model, "jointmulti", "J1", a, b);
    // B is the second body here as well, so the chain has to follow this joint backwards: B,
    // already placed by J1, becomes the parent and C the child.
    Part* j2 = AddJoint(model, "jointmulti", "J2", c, b);
    // With B at (1, 0, 0) and C at (0, 2, 0), this point lies at (-0.5, 1, 0) from B and (0.5, -1,
    // 0) from C.
    j2->settings.position = {0.5, 1.0, 0.0};
    j2->settings.axis = {0.0, 0.0, 1.0};
    j2->settings.type = 3;
    j2->settings.kp = 7.0;
    qztest_logcapture log;
    model.BuildMultibodyJoints(true);
    // The chain has no name, so it shows up only as the extra space at the end.
    EXPECT_EQ(Names(model.GetComponents()), "J1 J2  ");
    EXPECT_EQ(Names(model.GetMergedBodies()), "A B C ");
    Part* chain = Composites::P(model.GetComponents().Back());
    EXPECT_EQ(chain->root, a);
    EXPECT_EQ(chain->bodyCount, 3);
    EXPECT_TRUE(chain->IsAutoCreated());
    EXPECT_TRUE(chain->finished);
    // Asserted rather than expected, because the lines below index joints[0] and joints[1].
    ASSERT_EQ(chain->joints.size(), 2u);
    EXPECT_EQ(chain->joints[0].joint, j1);
    EXPECT_EQ(chain->joints[0].parent, 0);
    EXPECT_EQ(chain->joints[0].child, 1);
    EXPECT_EQ(chain->joints[1].joint, j2);
    EXPECT_EQ(chain->joints[1].parent, 1);
    EXPECT_EQ(chain->joints[1].child, 2);
    EXPECT_EQ(chain->joints[1].type, 3);
    EXPECT_EQ(chain->joints[1].kp, 7.0);
    // Unturned bodies: the joint point relative to B (parent) and to C (child).
    EXPECT_DOUBLE_EQ(chain->joints[1].parentPoint.x, -0.5);
    EXPECT_DOUBLE_EQ(chain->joints[1].parentPoint.y, 1.0);
    EXPECT_DOUBLE_EQ(chain->joints[1].childPoint.x, 0.5);
    EXPECT_DOUBLE_EQ(chain->joints[1].childPoint.y, -1.0);
    EXPECT_DOUBLE_EQ(chain->joints[1].axis.z, 1.0);
    // A joint's chainIndex is the index of its child body in the chain. The root has index 0, so a
    // joint that belongs to no chain can keep 0.
    EXPECT_EQ(j1->chainIndex, 1);
    EXPECT_EQ(j2->chainIndex, 2);
    EXPECT_EQ(j2->chain, chain);
    // Parent index, child index, then the child's name.
    EXPECT_TRUE(log.Contains("    mbs joint 0 <- 1 B\n")) << log.GetText();
    EXPECT_TRUE(log.Contains("    mbs joint 1 <- 2 C\n"));
    EXPECT_TRUE(log.Contains("    2 multibody joints / 1 components\n"));
}

TEST(qzmodel, MultibodyJointPointsTurnIntoTheBodyFrames)
{
    Installed installed;
    qzmodel model;
    rigidbody* a = MakeBody("A", {});
    rigidbody* b = new rigidbody();
    b->SetName(qzstring::ConstructFromChars(1, "B"));
    b->SetR0({1.0, 0.0, 0.0});
    b->SetB0(qzmatrix3d{{0.0, 1.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 1.0}}); // body x along model y
    b->Initialise();
    model.GetComponents().PushBack(a);
    model.GetComponents().PushBack(b);
    Part* joint = AddJoint(model, "jointmulti", "J", a, b);
    // Seen from B the point is (0, 1, 0) in model axes. B's x axis lies along model y, so in B's
    // own frame it becomes (1, 0, 0), and the joint axis turns the same way.
    joint->settings.position = {1.0, 1.0, 0.0};
    joint->settings.axis = {0.0, 1.0, 0.0};
    model.BuildMultibodyJoints(false);
    // The reference points into the chain's own list, and at() throws instead of reading past the
    // end if no joint was added.
    const qzmodel_chainjoint& link = Composites::P(model.GetComponents().Back())->joints.at(0);
    EXPECT_NEAR(link.childPoint.x, 1.0, 1e-12);
    EXPECT_NEAR(link.childPoint.y, 0.0, 1e-12);
    EXPECT_NEAR(link.axis.x, 1.0, 1e-12);
    // B's own matrix has +1 in this place, so the sign shows that the inverse was taken.
    EXPECT_NEAR(link.relativeRotation.m[1], -1.0, 1e-12); // parent (identity) × inverse of the child's turn
}

TEST(qzmodel, UnorderableMultibodyGroupsStayFree)
{
    struct Case
    {
        const char* name;
        bool noRoot;
    };

    for (const Case& c : {Case{"every body is a Body1", true}, Case{"a joint between two placed bodies", false}})
    {
        SCOPED_TRACE(c.name);
        Installed installed;
        qzmodel model;
        qzuniverse* a = AddBody(model, "A");
        qzuniverse* b = AddBody(model, "B");
        qzuniverse* cc = AddBody(model, "C");
        qzuniverse* d = AddBody(model, "D");
        if (c.noRoot)
        {
            // The joints form a ring in which each body is the second body of one joint, which
            // leaves none to start from as root.
            AddJoint(model, "jointmulti", "J1", a, b);
            AddJoint(model, "jointmulti", "J2", b, cc);
            AddJoint(model, "jointmulti", "J3", cc, d);
            AddJoint(model, "jointmulti", "J4", d, a);
        }
        else
        {
            AddJoint(model, "jointmulti", "J1", a, b);
            AddJoint(model, "jointmulti", "J2", a, cc);
            // B and C are already placed by J1 and J2 when this joint is reached, while D is still
            // waiting. The whole group is given up, not just this joint.
            AddJoint(model, "jointmulti", "J3", b, cc); // would place C a second time
            AddJoint(model, "jointmulti", "J4", cc, d);
        }
        qztest_logcapture log;
        model.BuildMultibodyJoints(false);
        EXPECT_TRUE(log.Contains("(multibody group 1 cannot be ordered)\n")) << log.GetText();
        // Giving up must come before anything is moved: no body is merged, no chain is added, and
        // the components keep their order.
        EXPECT_EQ(model.GetMergedBodies().count, 0u);
        EXPECT_EQ(Names(model.GetComponents()), "A B C D J1 J2 J3 J4 ");
    }
}

TEST(qzmodel, MultibodyGroupWithABodySystemMemberStaysFree)
{
    for (const bool memberIsRoot : {false, true})
    {
        SCOPED_TRACE(memberIsRoot);
        Installed installed;
        qzmodel model;
        qzuniverse* a = AddBody(model, "A");
        qzuniverse* b = AddBody(model, "B");
        qzuniverse* c = AddBody(model, "C");
        AddJoint(model, "jointlinear", "JBC", b, c);
        // The root is a body that is no joint's second body, so swapping the two makes B the root
        // instead of the child. The refusal must work for both places.
        Part* hinge =
            memberIsRoot ? AddJoint(model, "jointmulti", "H", b, a) : AddJoint(model, "jointmulti", "H", a, b);
        qztest_logcapture log;
        // Has to run first, so that B is already merged into a system when the multibody pass
        // meets it through the hinge.
        model.BuildBodySystems();
        model.BuildMultibodyJoints(true);
        EXPECT_EQ(log.Count("(body 'B' of multibody group 1 is already in a rigid body system)\n"), 1) << log.GetText();
        EXPECT_EQ(log.Count("ERROR"), 1);
        EXPECT_FALSE(log.Contains("mbs joint"));
        // A stays free, B and C stay with their body system, and no chain is made.
        EXPECT_EQ(Names(model.GetComponents()), "A JBC H  ");
        EXPECT_EQ(Names(model.GetMergedBodies()), "B C ");
        // The last component is still the body system of B and C, since no chain was appended
        // after it.
        EXPECT_EQ(Composites::P(model.GetComponents().Back())->members.size(), 2u);
        EXPECT_EQ(hinge->chainIndex, 0);
        EXPECT_EQ(hinge->chain, nullptr);
    }
}

TEST(qzmodel, RedundantMultibodyJointsAfterTheLastBodyAreLeftOut)
{
    Installed installed;
    qzmodel model;
    qzuniverse* a = AddBody(model, "A");
    qzuniverse* b = AddBody(model, "B");
    qzuniverse* d = AddBody(model, "D");
    AddJoint(model, "jointmulti", "J1", a, b);
    AddJoint(model, "jointmulti", "J2", a, d);
    // J1 and J2 already place all three bodies, so this joint would only close a loop. Unlike a
    // joint between placed bodies while others still wait, it is dropped alone and the chain is
    // still built.
    Part* spare = AddJoint(model, "jointmulti", "J3", b, d);
    qztest_logcapture log;
    model.BuildMultibodyJoints(false);
    EXPECT_EQ(Composites::P(model.GetComponents().Back())->joints.size(), 2u);
    EXPECT_EQ(spare->chainIndex, 0);
    // Left out, but not without a word.
    EXPECT_EQ(log.Count("(joint 'J3' left out of multibody group 1)\n"), 1) << log.GetText();
    EXPECT_EQ(log.Count("ERROR"), 1);
    EXPECT_EQ(Names(model.GetMergedBodies()), "A B D ");
}

TEST(qzmodel, MultibodyGroupsKeepWithinThirtyTwoBodies)
{
    Installed installed;
    qzmodel model;
    qzuniverse* bodies[33] = {};
    for (int i = 0; i < 33; ++i)
    {
        bodies[i] = AddBody(model, "B");
    }
    // A line of 33 bodies, one more than a group holds, so the last joint is refused and
    // bodies[32] stays free.
    for (int i = 0; i < 32; ++i)
    {
        AddJoint(model, "jointmulti", "J", bodies[i], bodies[i + 1]);
    }
    AddJoint(model, "jointmulti", "Loose", nullptr, bodies[0]);
    qztest_logcapture log;
    model.BuildMultibodyJoints(true);
    EXPECT_TRUE(log.Contains("(too many bodies in multibody group 1)\n")) << log.GetText();
    EXPECT_TRUE(log.Contains("(joint 'Loose' has no body)\n"));
    // Counts the joints found, not those used: 32 in the line plus Loose.
    EXPECT_TRUE(log.Contains("    33 multibody joints / 1 components\n"));
    EXPECT_EQ(model.GetMergedBodies().count, 32u);
    // Each body except the root is placed by one joint, so 32 bodies need 31.
    EXPECT_EQ(Composites::P(model.GetComponents().Back())->joints.size(), 31u);
}
