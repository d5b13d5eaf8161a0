/*
 * Tests a joint that holds a hook at a point on a hand with springs and dampers, and then throws
 * it. Once the launch is started, by property or by the hook's release control, a progress state
 * grows with time over LaunchDuration and the held point runs ahead, reaching the launch speed at
 * its end. When progress passes 1 the joint drops its hook and pushes nothing more. throw_rig
 * builds this arrangement for the tests that need forces or motion; the last two tests cover
 * linking Hook1 by name.
 */
#include "core/memory/qzmemory.h"
#include "core/types/qzmemberbase.h"
#include "physics/bodies/fixedbody.h"
#include "physics/bodies/hook.h"
#include "physics/bodies/jointhand.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_crosslink.h"
#include "physics/model/qzuniverse_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// A fixed hand at the origin whose joint point is 0.5 m up, and a free 1 kg body whose hook at its centre sits on
// that point: the hand-launch aid's arrangement. Level, no states integrated until Prepare.
struct throw_rig
{
    // The bodies are initialised before the hook and the joint that refer to them, and Prepare
    // follows once all four components are in the stepper. The body starts with its hook exactly
    // on the joint point, so the springs begin unstretched.
    throw_rig(double kf, double df, double kt, double dt)
    {
        hand.Initialise();
        body.SetMass(1.0);
        body.SetInertiaLength({1, 1, 0.2});
        body.SetR0({0, 0, 0.5});
        body.Initialise();
        held.SetBody(&body);
        held.SetShape({0, 0, 0.5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
        held.Initialise();
        joint.SetBody0(&hand);
        joint.SetHook1(&held);
        joint.SetJoint({0, 0, 0.5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
        joint.SetSprings(kf, df, kt, dt);
        joint.SetLaunchDuration(0.25);
        joint.Initialise();
        stepper.Add(&hand);
        stepper.Add(&body);
        stepper.Add(&held);
        stepper.Add(&joint);
        stepper.Prepare();
    }

    // The joint's forces alone, for the body where it stands.
    void Evaluate()
    {
        // The joint pushes on hand and body alike, so both are cleared; this also removes the
        // weight left by earlier steps.
        hand.ClearAccumulators();
        body.ClearAccumulators();
        joint.Compute(0.0);
    }

    fixedbody hand;
    rigidbody body;
    hook held;
    jointhand joint;
    body_stepper stepper;
};

void ExpectHandNear(const qzvector3d& a, const qzvector3d& b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
} // namespace

TEST(jointhand, RegistersItsPropertiesAndOneState)
{
    const qztype& type = jointhand::GetType();
    const char* keys[] = {"Body0",
                          "Hook1",
                          "R0",
                          "X0",
                          "Y0",
                          "Z0",
                          "Kf",
                          "Df",
                          "Kt",
                          "Dt",
                          "MaxLaunchForce",
                          "SetLaunchStarted",
                          "SetLaunchSpeed",
                          "SetMaxLaunchForce",
                          "LaunchDuration"};
    ASSERT_EQ(type.GetMembers().GetCount(), std::size(keys));
    for (uint64_t i = 0; i < std::size(keys); ++i)
    {
        EXPECT_EQ(std::string(type.GetMembers()[i]->GetName().text, type.GetMembers()[i]->GetName().length), keys[i]);
    }
    jointhand joint;
    EXPECT_EQ(joint.GetContinuousStateCount(), 1);
    // Starts at 0, so the value checked below must come from DescribeStates.
    int32_t kind = 0;
    joint.DescribeStates(&kind);
    EXPECT_EQ(kind, 0x20000);
}

TEST(jointhand, HoldsTheHookWithSpringsAndDampers)
{
    const struct
    {
        const char* name;
        // The force pulls the hand towards the hook: 1000 × 0.1 = 100 N from the spring along x
        // and 50 × 1 = 50 N from the damper along z.
        double kf, df, kt, dt;
        qzvector3d force; // on the hand
    } cases[] = {
        // The hook 0.1 m ahead and moving up at 1 m/s, turned 0.1 rad about z, spinning at 2 rad/s about x.
        {"springs and dampers", 1000, 50, 20, 3, {100, 0, 50}},
        {"nothing", 0, 0, 0, 0, {0, 0, 0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        throw_rig rig(c.kf, c.df, c.kt, c.dt);
        // A quaternion holds the half angle, so 0.05 here means a turn of 0.1 rad.
        const qzquaterniond turn = {std::cos(0.05), 0.0, 0.0, std::sin(0.05)};
        rig.body.SetMotion({0.1, 0, 0.5}, {0, 0, 1}, turn, {2, 0, 0});
        rig.Evaluate();
        ExpectHandNear(rig.hand.GetForce(), c.force, 1e-9);
        ExpectHandNear(rig.body.GetForce(), {-c.force.x, -c.force.y, -c.force.z}, 1e-9);
        // x_w × x_h = sin 0.1 about z, ten times as stiff; y_w × y_h the same once; z untouched.
        const qzvector3d expectedTorque = {c.dt * 2, 0, c.kt * 11 * std::sin(0.1)};
        ExpectHandNear(rig.hand.GetTorque(), expectedTorque, 1e-9);
        // The spinning hook also feels the torque opposite, plus the push at its centre's hook point (none).
        ExpectHandNear(rig.body.GetTorque(), {-expectedTorque.x, -expectedTorque.y, -expectedTorque.z}, 1e-9);
    }
}

TEST(jointhand, LaunchMovesTheHeldPointHalfSpeedTimesDurationAndReleasesAfterIt)
{
    throw_rig rig(2000, 60, 20, 1);
    rig.joint.SetLaunchSpeed(10.0);
    // Held, nothing moves along.
    for (int i = 0; i < 10; ++i)
    {
        rig.stepper.Step(1.0 / 256.0);
    }
    EXPECT_EQ(rig.joint.GetProgress(), 0.0);
    rig.joint.SetLaunchStarted(1.0);
    // The progress grows by 1/64 a step of 1/256 s: exactly 1 after 64 steps, past it (and let go) after 65.
    int released = 0;
    // The limit of 70 leaves a few steps beyond the expected 65, so a late release shows up as a
    // wrong number and a missing one as 0.
    for (int i = 1; i <= 70 && released == 0; ++i)
    {
        // The step and the duration are both powers of two, so the 64 additions of 1/64 are exact
        // and progress can be compared with EXPECT_EQ. A step such as 0.004 would round, and the
        // release could slip by a step.
        rig.stepper.Step(1.0 / 256.0);
        if (i == 64)
        {
            EXPECT_EQ(rig.joint.GetProgress(), 1.0);
            ExpectHandNear(rig.joint.GetHeldPoint(), {0.5 * 10.0 * 0.25, 0, 0.5}, 1e-12);
            // A hook right on the held point moving at the launch speed feels nothing.
            rig.body.SetMotion({1.25, 0, 0.5}, {10, 0, 0}, {}, {});
            rig.Evaluate();
            ExpectHandNear(rig.hand.GetForce(), {}, 1e-12);
        }
        if (rig.joint.GetHook1() == nullptr)
        {
            released = i;
        }
    }
    EXPECT_EQ(released, 65);
    // Letting go also takes back the started flag, so the joint does not remain in a launch
    // without a hook.
    EXPECT_EQ(rig.joint.GetLaunchStarted(), 0.0);
    // Let go for good: the progress stands and nothing is pushed.
    const double progress = rig.joint.GetProgress();
    rig.stepper.Step(1.0 / 256.0);
    EXPECT_EQ(rig.joint.GetProgress(), progress);
    rig.Evaluate();
    ExpectHandNear(rig.hand.GetForce(), {}, 0.0);
}

TEST(jointhand, TheHooksReleaseStartsTheLaunch)
{
    throw_rig rig(2000, 60, 20, 1);
    double release = 0.0;
    // The control reads the local variable by reference, so changing release later acts like
    // pressing the button.
    rig.held.GetReleaseControl().function = [&release] { return release; };
    rig.stepper.Step(0.001);
    EXPECT_EQ(rig.joint.GetLaunchStarted(), 0.0);
    release = 1.0;
    rig.stepper.Step(0.001);
    EXPECT_EQ(rig.joint.GetLaunchStarted(), 1.0);
    rig.stepper.Step(0.001);
    // One step of progress is 0.001 / 0.25 = 0.004. Two steps have been taken since the button
    // went down, so the first of them merely raised the flag and the launch began to advance in
    // the next.
    EXPECT_NEAR(rig.joint.GetProgress(), 0.004, 1e-15);
}

TEST(jointhand, NoPositiveDurationLetsGoAtTheFirstAcceptedStep)
{
    for (const double duration : {0.0, -1.0})
    {
        SCOPED_TRACE(duration);
        throw_rig rig(2000, 60, 20, 1);
        rig.joint.SetLaunchDuration(duration);
        rig.joint.SetLaunchStarted(1.0);
        rig.stepper.Step(0.001);
        // The normal rate of progress is 1 / duration, which is unusable for 0 and would run
        // backwards for -1. The joint therefore lets go with progress still at 0.
        EXPECT_EQ(rig.joint.GetHook1(), nullptr);
        EXPECT_EQ(rig.joint.GetProgress(), 0.0);
        // Catches an infinite or NaN force that a division by the zero duration would have passed
        // on to the body.
        EXPECT_TRUE(std::isfinite(rig.body.GetVelocity().x));
    }
}

TEST(jointhand, MaxLaunchForceChangesNothing)
{
    qzvector3d forces[2];
    for (int i = 0; i < 2; ++i)
    {
        throw_rig rig(2000, 60, 20, 1);
        rig.joint.SetMaxLaunchForce(i == 0 ? 0.0 : 1e6);
        rig.joint.SetLaunchSpeed(10.0);
        rig.joint.SetLaunchStarted(1.0);
        for (int k = 0; k < 20; ++k)
        {
            rig.stepper.Step(0.001);
        }
        // After 20 steps of 0.001 s progress is only about 0.08, so the hook is still held and the
        // forces compared are those of a running launch.
        rig.Evaluate();
        forces[i] = rig.hand.GetForce();
    }
    // Both runs do the same arithmetic, so the forces must agree exactly and no tolerance is
    // needed.
    EXPECT_EQ(forces[0].x, forces[1].x);
    EXPECT_EQ(forces[0].z, forces[1].z);
}

TEST(jointhand, ScalesPointAndSpringsButNotTheLaunch)
{
    jointhand joint;
    joint.SetJoint({1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    joint.SetSprings(1, 1, 1, 1);
    joint.SetLaunchSpeed(7.0);
    joint.ApplyScale(4.0, 2.0);
    EXPECT_EQ(joint.GetR0().x, 4.0);
    EXPECT_EQ(joint.GetLaunchSpeed(), 7.0);
    // All four constants are 1, so the forces measured below show the scale factors directly.
    throw_rig probe(1, 1, 1, 1);
    probe.joint.ApplyScale(4.0, 2.0);
    // Initialise runs again after the scaling, before forces are measured about the joint point
    // now at 2 m.
    probe.joint.Initialise();
    // Kf × k s² = 32 N/m: the hook 0.01 m off (the joint point moved to 2 m up) ...
    probe.body.SetMotion({0, 0, 2.01}, {}, {}, {});
    probe.Evaluate();
    EXPECT_NEAR(probe.hand.GetForce().z, 32.0 * 0.01, 1e-12);
    probe.body.SetMotion({0, 0, 2.0}, {0, 0, 1}, {}, {});
    probe.Evaluate();
    // The hook sits on the joint point, so only the damper acts: with s = 4 and k = 2 the factor
    // is 2 × 32 = 64, and 1 m/s gives 64 N.
    EXPECT_NEAR(probe.hand.GetForce().z, 32.0 * 2.0, 1e-12); // Df × k s^2.5
    probe.body.SetMotion({0, 0, 2.0}, {}, {}, {1, 0, 0});
    probe.Evaluate();
    EXPECT_NEAR(probe.hand.GetTorque().x, 512.0 * 2.0, 1e-9); // Dt × k s^4.5
}

// A 1 kg body thrown by the hand at 10 m/s over 0.25 s leaves it at that speed after 1.25 m.
TEST(jointhand, ThrowsAHeldBodyAtTheLaunchSpeed)
{
    throw_rig rig(20000, 300, 200, 5);
    rig.joint.SetLaunchSpeed(10.0);
    for (int i = 0; i < 500; ++i)
    {
        rig.stepper.Step(0.0002);
    }
    // In the 0.1 s of holding the body sags by about m g / Kf = 9.81 / 20000, or 0.0005 m, which
    // is within the tolerance.
    ExpectHandNear(rig.held.GetPosition(), {0, 0, 0.5}, 0.001); // held against its weight
    rig.joint.SetLaunchStarted(1.0);
    int steps = 0;
    // The launch needs about 0.25 / 0.0002 = 1250 steps; the cap keeps a joint that does not let
    // go from looping forever.
    while (rig.joint.GetHook1() != nullptr && steps < 10000)
    {
        rig.stepper.Step(0.0002);
        ++steps;
    }
    // The springs let the body lag and swing about the held point, so speed and distance are each
    // allowed 5 percent.
    EXPECT_NEAR(rig.body.GetVelocity().x, 10.0, 0.5);
    EXPECT_NEAR(rig.body.GetPosition().x, 1.25, 0.0625);
}

TEST(jointhand, Hook1LinksAcrossModelsOnlyToAHook)
{
    qzmodel hand;
    jointhand* joint = qzmemory_Create<jointhand>();
    joint->SetName(qzstring("HoldModelJoint"));
    hand.AppendComponent({&joint->GetObjectType(), joint});
    qzmodel glider;
    rigidbody* body = qzmemory_Create<rigidbody>();
    body->SetName(qzstring("Fuselage"));
    glider.AppendComponent({&body->GetObjectType(), body});
    hook* launch = qzmemory_Create<hook>();
    launch->SetName(qzstring("LaunchHook"));
    glider.AppendComponent({&launch->GetObjectType(), launch});

    {
        qztest_logcapture log;
        // The target's type is checked before the pointer is stored: a rigidbody is refused, with
        // a log line, and Hook1 stays empty.
        EXPECT_FALSE(hand.LinkObjectProperty(qzstring("HoldModelJoint.Hook1"), glider, qzstring("Fuselage")));
        EXPECT_EQ(joint->GetHook1(), nullptr);
        EXPECT_NE(log.GetText().find("a rigidbody is not a hook"), std::string::npos) << log.GetText();
    }
    EXPECT_TRUE(hand.LinkObjectProperty(qzstring("HoldModelJoint.Hook1"), glider, qzstring("LaunchHook")));
    EXPECT_EQ(joint->GetHook1(), launch);
    // The three values differ, so a name that reached the wrong property would be noticed.
    hand.SetValue(qzstring("HoldModelJoint.SetLaunchSpeed"), 13.0);
    hand.SetValue(qzstring("HoldModelJoint.SetLaunchStarted"), 1.0);
    hand.SetValue(qzstring("HoldModelJoint.SetMaxLaunchForce"), 40.0);
    EXPECT_EQ(joint->GetLaunchSpeed(), 13.0);
    EXPECT_EQ(joint->GetLaunchStarted(), 1.0);
    EXPECT_EQ(joint->GetMaxLaunchForce(), 40.0);
    // Hook1 points into the other model. Removing the links to the glider must clear it, or the
    // joint would keep a pointer to a hook that may be destroyed before it.
    qzmodel_RemoveLinks(&glider);
    EXPECT_EQ(joint->GetHook1(), nullptr);
}

TEST(jointhand, Hook1NamingAnotherClassInItsDefinitionStaysEmptyWithTheLinkError)
{
    qztest_model model;
    jointhand* joint = model.Add<jointhand>(u"HoldModelJoint");
    model.Add<rigidbody>(u"Hand");
    hook* grip = model.Add<hook>(u"Grip");
    model.Link();
    const qzmemberbase* member = jointhand::GetType().FindProperty(qzstring_u8::ConstructFromCString("Hook1"));
    ASSERT_NE(member, nullptr);
    EXPECT_FALSE(member->Link(joint, Text(u"Hand"), model.context, 0));
    EXPECT_EQ(joint->GetHook1(), nullptr);
    // The error text names the property and then the target that did not fit.
    EXPECT_EQ(Units(model.context.GetErrorText()), u"Hook1 Hand");
    // Cleared so that the error of the refused link does not carry over into the second attempt.
    model.context.ClearErrorText();
    EXPECT_TRUE(member->Link(joint, Text(u"Grip"), model.context, 0));
    EXPECT_EQ(joint->GetHook1(), grip);
}
