/*
 * Checks how jointmulti registers its properties, scales them and passes them on to the
 * qzmultibody chain it belongs to. The joint holds the settings and the chain holds its own values
 * of them, so most tests change the joint and read the result back from the chain. The rig is
 * filled with bodies and joints before Build creates the chain; later changes reach the chain
 * through PropertiesChanged. The last test assembles a chain by hand to see which placements SetUp
 * refuses.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/types/qzmemberbase.h"
#include "physics/bodies/jointmulti.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/qzmultibody.h"
#include "physics/bodies/qzmultibody_testing.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel_classtest.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
void ExpectMultiJointVector(const qzvector3d& v, const qzvector3d& expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}
} // namespace

// Compares the whole ordered list, so adding, renaming or moving a property fails here. The casts
// must accept the joint under both of its types and reject a rigidbody.
TEST(jointmulti, RegistersItsNameAndPropertiesInOrder)
{
    jointmulti joint;
    EXPECT_NE(qzuniverse_As<qzmodel_class::jointmulti>(&joint), nullptr);
    EXPECT_EQ(qzuniverse_As<jointmulti>(&joint), &joint);
    rigidbody body;
    EXPECT_EQ(qzuniverse_As<qzmodel_class::jointmulti>(&body), nullptr);
    const qztype& type = jointmulti::GetType();
    EXPECT_EQ(std::string(type.GetName().text, type.GetName().length), "jointmulti");
    std::vector<std::string> names;
    for (const qzmemberbase* member : type.GetMembers())
    {
        // Built from pointer and length, so the name need not end in a null character.
        names.emplace_back(member->GetName().text, member->GetName().length);
    }
    const std::vector<std::string> expected = {"Axis",     "Kp",   "Kd",           "Body0",          "Body1",
                                               "Position", "Type", "ZeroPosition", "InitialVelocity"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(joint.GetContinuousStateCount(), 0);
    ExpectMultiJointVector(joint.GetAxis(), {1.0, 0.0, 0.0});
}

TEST(jointmulti, ApplyScaleUsesTheJointTypesPowers)
{
    struct scale_case
    {
        const char* name;
        int32_t type;
        double springFactor; // of Kp at s = 2, k = 3
    };

    // With these factors a slider's spring grows by 3 × 4 = 12 and a rotational one by 3 × 16 =
    // 48.
    const double s = 2.0;
    const double k = 3.0;
    const scale_case cases[] = {
        {"slider: translational", jointmulti::kSliding, k * s * s},
        {"hinge: rotational", jointmulti::kHinge, k * s * s * s * s},
        {"any other Type: rotational", 0, k * s * s * s * s},
    };
    for (const scale_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        jointmulti joint;
        joint.SetJointType(c.type);
        joint.SetPosition({0.1, -0.2, 0.3});
        joint.SetKp(10.0);
        joint.SetKd(1.0);
        joint.SetZeroPosition(0.25);
        joint.SetInitialVelocity(0.5);
        joint.SetAxis({0.0, 0.0, 2.0});
        joint.ApplyScale(s, k);
        ExpectMultiJointVector(joint.GetPosition(), {0.2, -0.4, 0.6});
        EXPECT_NEAR(joint.GetKp(), 10.0 * c.springFactor, 1e-9);
        // Kd starts at 1, so the result is the spring factor times √2: about 16.97 for the slider
        // and 67.88 for the others.
        EXPECT_NEAR(joint.GetKd(), c.springFactor * std::sqrt(s), 1e-9);
        EXPECT_EQ(joint.GetZeroPosition(), 0.25); // also a slider's, in metres
        EXPECT_EQ(joint.GetInitialVelocity(), 0.5);
        ExpectMultiJointVector(joint.GetAxis(), {0.0, 0.0, 2.0});
    }
}

TEST(jointmulti, SetUpTakesEitherBodyAsTheParent)
{
    // Body1 is the chain's parent here: the joint names its bodies the other way round.
    multibody_rig rig;
    rig.AddBody(1.0, {0.01, 0.01, 0.01}, {});
    rig.AddBody(1.0, {0.01, 0.01, 0.01}, {0.0, 0.0, -0.5});
    jointmulti& joint = rig.AddJoint(0, 1, jointmulti::kHinge, {0.0, 1.0, 0.0}, {});
    // Replaces the order given to AddJoint before the chain is built, so SetUp has to find the
    // parent by its place in the chain and not by the name Body0.
    joint.SetBodies(&rig.GetBody(1), &rig.GetBody(0));
    joint.SetKp(3.0);
    joint.SetKd(0.5);
    joint.SetZeroPosition(0.2);
    joint.SetInitialVelocity(1.5);
    qzmultibody& chain = rig.Build();
    EXPECT_EQ(chain.GetBody(1), &rig.GetBody(1));
    EXPECT_EQ(chain.GetParent(1), 0);
    ExpectMultiJointVector(chain.GetParentOffset(1), {});
    ExpectMultiJointVector(chain.GetChildOffset(1), {0.0, 0.0, -0.5}); // r̄: the child's centre from the joint point
    EXPECT_EQ(chain.GetKp(1), 3.0);
    EXPECT_EQ(chain.GetKd(1), 0.5);
    EXPECT_EQ(chain.GetZeroPosition(1), 0.2);
    EXPECT_EQ(chain.GetRate(1), 1.5);
    // The coordinate starts at zero although ZeroPosition is 0.2: that value is passed on as a
    // separate setting and does not move the start.
    EXPECT_EQ(chain.GetCoordinate(1), 0.0);
}

TEST(jointmulti, PropertiesChangedHandsTheNewSettingsToTheChain)
{
    multibody_rig rig;
    rig.AddBody(1.0, {0.01, 0.01, 0.01}, {});
    rig.AddBody(1.0, {0.01, 0.01, 0.01}, {0.0, 0.0, -0.5});
    jointmulti& joint = rig.AddJoint(0, 1, jointmulti::kHinge, {0.0, 1.0, 0.0}, {});
    qzmultibody& chain = rig.Build();
    joint.SetKp(7.0);
    joint.SetJointType(jointmulti::kSliding);
    joint.SetPosition({0.0, 0.0, -0.2});
    // Hands over the three edits together. The child offset is the body's position less the
    // joint's: −0.5 − (−0.2) = −0.3.
    joint.PropertiesChanged();
    EXPECT_EQ(chain.GetKp(1), 7.0);
    EXPECT_EQ(chain.GetJointType(1), jointmulti::kSliding);
    ExpectMultiJointVector(chain.GetParentOffset(1), {0.0, 0.0, -0.2});
    ExpectMultiJointVector(chain.GetChildOffset(1), {0.0, 0.0, -0.3});
    // Scaled with its bodies, the joint point follows them.
    rig.GetBody(0).ApplyScale(2.0, 1.0);
    rig.GetBody(1).ApplyScale(2.0, 1.0);
    // Scaling only the bodies or only the joint would distort the offset. With both doubled it is
    // −1.0 − (−0.4) = −0.6. Kp becomes 7 × 2² = 28 because the joint is a slider by now; a hinge
    // would give 7 × 2⁴ = 112.
    joint.ApplyScale(2.0, 1.0);
    joint.PropertiesChanged();
    ExpectMultiJointVector(chain.GetChildOffset(1), {0.0, 0.0, -0.6});
    EXPECT_EQ(chain.GetKp(1), 28.0);
}

// Tries one refusal after another on the same joint: not placed, without bodies, with a body from
// elsewhere, and at an index past the chain's two places. A valid placement at the end must still
// succeed, so a refusal may not leave the joint unusable.
TEST(jointmulti, SetUpRefusesAJointOutsideAChain)
{
    qztest_logcapture log;
    jointmulti loose;
    EXPECT_FALSE(loose.SetUp());
    loose.PropertiesChanged(); // not placed: nothing to hand over, no error
    rigidbody a;
    rigidbody b;
    rigidbody c;
    for (rigidbody* body : {&a, &b, &c})
    {
        body->Initialise();
    }
    qzmultibody chain(&a, 2);
    chain.SetMember(1, &b, &loose);
    loose.SetChain(&chain, 1);
    EXPECT_FALSE(loose.SetUp()); // no bodies
    loose.SetBodies(&c, &b);     // c is not in the chain
    EXPECT_FALSE(loose.SetUp());
    loose.SetChain(&chain, 5); // beyond the chain
    loose.SetBodies(&a, &b);
    EXPECT_FALSE(loose.SetUp());
    loose.SetChain(&chain, 1);
    EXPECT_TRUE(loose.SetUp());
    // One message for each of the four refusals; the early PropertiesChanged and the final
    // successful SetUp must add none.
    EXPECT_EQ(log.Count("(joint"), 4);
}
