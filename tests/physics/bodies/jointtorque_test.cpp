/*
 * Checks a joint that acts between two bodies purely by torque about one axis. It measures Body1's
 * spin relative to Body0 along Z0, brakes it with a limited friction during Compute, and takes
 * drive torque through its AddTorque input, adding it to one body and its opposite to the other.
 * The first tests work on a single evaluation and read the bodies' torque accumulators. The last
 * one links a gear and a motor to the joint and integrates the whole train, so torque runs from
 * motor to bodies and speed runs back.
 */
#include "physics/bodies/jointpair_testing.h"
#include "physics/bodies/jointtorque.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmodel_run_testing.h"
#include "physics/power/gear.h"
#include "physics/power/qzpowertrain_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using torque_pair = jointpair<jointtorque>;

// Links a temporary input to the named output and reads it once. The bind is checked with EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
double ReadTorqueOutput(jointtorque& joint, const char* key)
{
    qzgetinput<double> output;
    EXPECT_TRUE(qzpowertrain_BindInput(output, joint, key)) << key;
    return output.Get();
}

// Delivers one value into the joint the way a connected engine would. The torque lands in the
// bodies' accumulators at once, without another Compute, so clearing them must come before the
// call.
void Push(jointtorque& joint, const char* key, double value)
{
    qzsetoutput<double> link;
    ASSERT_TRUE(qzpowertrain_BindOutput(link, joint, key)) << key;
    link.Set(value);
}
} // namespace

TEST(jointtorque, ReportsTheRelativeSpinAndBrakesItWithClampedFriction)
{
    struct Case
    {
        const char* what;
        qzvector3d spin0, spin1; // rad/s, world
        double friction;         // N m
        double speed;            // rad/s
        double torque;           // N m about z on Body1
    };

    // Friction opposes the relative speed with a torque of the same number, limited to ±Friction:
    // 0.5 rad/s gives −0.5 N m on Body1, while 10 rad/s is cut to −2. Near standstill the torque
    // therefore fades to zero instead of jumping between signs.
    const Case cases[] = {
        {"equal spins", {0.0, 0.0, 3.0}, {0.0, 0.0, 3.0}, 2.0, 0.0, 0.0},
        {"0.5 rad/s: the speed itself", {}, {0.0, 0.0, 0.5}, 2.0, 0.5, -0.5},
        {"10 rad/s: held at Friction", {}, {0.0, 0.0, 10.0}, 2.0, 10.0, -2.0},
        {"backwards", {0.0, 0.0, 10.0}, {}, 2.0, -10.0, 2.0},
        {"off-axis spin is not seen", {1.0, 0.0, 0.0}, {0.0, 4.0, 0.25}, 2.0, 0.25, -0.25},
        {"no friction", {}, {0.0, 0.0, 10.0}, 0.0, 10.0, 0.0},
        {"negative friction counts as none", {}, {0.0, 0.0, 10.0}, -1.0, 10.0, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        torque_pair pair;
        jointpair_Property<double>(pair.joint, "Friction") = c.friction;
        pair.joint.Initialise();
        pair.Evaluate(pair.body1.GetPosition(), {}, c.spin0, c.spin1);
        // Both keys must deliver the same speed, Body1's minus Body0's, taken along the axis.
        EXPECT_NEAR(ReadTorqueOutput(pair.joint, "RotationSpeed"), c.speed, 1e-12);
        EXPECT_NEAR(ReadTorqueOutput(pair.joint, "GetRotationSpeed"), c.speed, 1e-12);
        jointpair_ExpectVector(pair.body1.GetTorque(), {0.0, 0.0, c.torque}, 1e-12);
        jointpair_ExpectVector(pair.body0.GetTorque(), {0.0, 0.0, -c.torque}, 1e-12);
        jointpair_ExpectVector(pair.NetForce(), {}, 0.0);
        jointpair_ExpectVector(pair.NetMoment(), {}, 1e-12);
    }
}

TEST(jointtorque, AddTorqueTurnsTheBodiesAgainstEachOtherAboutTheAxis)
{
    torque_pair level;
    level.joint.Initialise();
    level.Evaluate(level.body1.GetPosition());
    // Pushed after Evaluate, because Evaluate clears the accumulators and would wipe the torque
    // out.
    Push(level.joint, "AddTorque", 3.0);
    Push(level.joint, "AddInertia", 100.0); // accepted, no effect
    jointpair_ExpectVector(level.body1.GetTorque(), {0.0, 0.0, 3.0}, 0.0);
    jointpair_ExpectVector(level.body0.GetTorque(), {0.0, 0.0, -3.0}, 0.0);
    jointpair_ExpectVector(level.NetMoment(), {}, 0.0);

    // Z0 is taken into Body0's frame at load and turns with it; its length scales torque and speed alike.
    torque_pair turned;
    jointpair_Property<qzvector3d>(turned.joint, "Z0") = {2.0, 0.0, 0.0};
    turned.joint.Initialise();
    const double half = std::sqrt(0.5);
    // Turned only after Initialise, so the axis has to follow the body: Z0 = (2, 0, 0) becomes (0,
    // 2, 0) in the world.
    turned.body0.SetMotion({}, {}, {half, 0.0, 0.0, half}, {}); // a quarter turn about z: x becomes y
    turned.Evaluate(turned.body1.GetPosition(), {}, {}, {0.0, 1.5, 0.0});
    // The axis is not normalised: 1.5 rad/s along an axis of length 2 reads as 3. The pushed
    // torque of 3 N m likewise arrives as 6.
    EXPECT_NEAR(ReadTorqueOutput(turned.joint, "GetRotationSpeed"), 3.0, 1e-12);
    // Leaves only the pushed torque in the sums compared below.
    turned.body0.ClearAccumulators();
    turned.body1.ClearAccumulators();
    Push(turned.joint, "AddTorque", 3.0);
    jointpair_ExpectVector(turned.body1.GetTorque(), {0.0, 6.0, 0.0}, 1e-12);
    jointpair_ExpectVector(turned.body0.GetTorque(), {0.0, -6.0, 0.0}, 1e-12);
}

TEST(jointtorque, WithoutBothBodiesItIsInertAndReadsZero)
{
    torque_pair pair;
    jointpair_Property<rigidbody*>(pair.joint, "Body1") = nullptr;
    jointpair_Property<double>(pair.joint, "Friction") = 2.0;
    qztest_logcapture log;
    pair.joint.Initialise();
    // Body0 spins at 5 rad/s with friction set, so a joint that treated the absent body as one at
    // rest would brake it. Neither that nor the pushed torque may reach Body0.
    pair.Evaluate(pair.body1.GetPosition(), {}, {0.0, 0.0, 5.0});
    Push(pair.joint, "AddTorque", 3.0);
    EXPECT_EQ(log.Count("WARNING: jointtorque '' lacks Body0 or Body1; it is inert\n"), 1) << log.GetText();
    EXPECT_EQ(ReadTorqueOutput(pair.joint, "GetRotationSpeed"), 0.0);
    jointpair_ExpectVector(pair.body0.GetTorque(), {}, 0.0);
}

TEST(jointtorque, ScalesFrictionAsATorque)
{
    jointtorque joint;
    jointpair_Property<double>(joint, "Friction") = 2.0;
    joint.ApplyScale(2.0, 3.0);
    // Torque scales with the second factor times the fourth power of the length factor: 3 * 2⁴ =
    // 48, so 2 N m become 96.
    EXPECT_DOUBLE_EQ(jointpair_Property<double>(joint, "Friction"), 2.0 * 3.0 * 16.0);
    // Z0 must stay out of the length scaling, since its length multiplies both torque and speed.
    EXPECT_EQ(jointpair_Property<qzvector3d>(joint, "Z0").z, 1.0);
}

TEST(jointtorque, GearDrivesTheSecondBodyAgainstTheFirstThroughTheJoint)
{
    qztest_logcapture log;
    qzmodel_testrun run("<[file][][]\n<[section][dynamics][]\n"
                        "<[rigidbody][][rigidbody]\n<[string8][Name][Fuselage]>\n<[float64][Mass][2]>\n>\n"
                        "<[rigidbody][][rigidbody]\n<[string8][Name][Hub]>\n<[qzvector3d][R0][0 0 0.5]>\n>\n"
                        "<[jointtorque][][jointtorque]\n<[string8][Name][Mast]>\n<[string8][Body0][Fuselage]>\n"
                        "<[string8][Body1][Hub]>\n>\n"
                        "<[gear][][gear]\n<[string8][Name][Gearbox]>\n<[string8][AddTorque0][Mast.AddTorque]>\n"
                        "<[string8][AddInertia0][Mast.AddInertia]>\n"
                        "<[string8][RotationSpeed0][Mast.GetRotationSpeed]>\n<[float64][ReductionRatio][2]>\n>\n"
                        ">\n>\n");
    ASSERT_TRUE(run.IsRead());
    EXPECT_EQ(log.Count("WARNING"), 0) << log.GetText();
    // Besides the joint's body references, the gear's links to Mast have to resolve by name.
    EXPECT_EQ(log.Count("not found"), 0);
    rigidbody* fuselage = run.Find<rigidbody>("Fuselage");
    rigidbody* hub = run.Find<rigidbody>("Hub");
    gear* gearbox = run.Find<gear>("Gearbox");
    jointtorque* mast = run.Find<jointtorque>("Mast");
    ASSERT_NE(fuselage, nullptr);
    ASSERT_NE(hub, nullptr);
    ASSERT_NE(gearbox, nullptr);
    ASSERT_NE(mast, nullptr);

    // A motor on the gear's own shaft: 0.005 N m, passed on doubled by the reduction.
    qzpowertrain_testengine motor(0.005, 0.0);
    // The motor is wired by hand to the gear's side 1, while the definition ties side 0 to the
    // joint. Torque and inertia go into the gear; the shaft speed comes back.
    ASSERT_TRUE(qzpowertrain_BindOutput(motor.m_AddTorque, *gearbox, "AddTorque1"));
    ASSERT_TRUE(qzpowertrain_BindOutput(motor.m_AddInertia, *gearbox, "AddInertia1"));
    ASSERT_TRUE(qzpowertrain_BindInput(motor.m_RotationSpeed, *gearbox, "GetRotationSpeed1"));
    body_stepper stepper;
    for (qzuniverse* component : run.model.GetComponents())
    {
        stepper.Add(component);
    }
    // The motor is not a component of the model, so the loop above does not reach it.
    stepper.Add(&motor);
    stepper.Prepare();
    const double h = 0.001;
    const int steps = 1000;
    for (int i = 0; i < steps; ++i)
    {
        stepper.Step(h);
    }
    // Both bodies have the default inertia 1/1200 kg m²: ±0.01 N m for 1 s spins them ±12 rad/s about z.
    const double spin = 0.01 * 1200.0 * h * steps;
    // The fuselage's mass of 2 kg does not change its inertia, so both bodies reach the same spin
    // in opposite directions.
    jointpair_ExpectVector(hub->GetAngularVelocity(), {0.0, 0.0, spin}, 1e-9);
    jointpair_ExpectVector(fuselage->GetAngularVelocity(), {0.0, 0.0, -spin}, 1e-9);
    // The joint sees the difference 12 − (−12) = 24 rad/s, and the reduction of 2 turns that into
    // 48 rad/s on the motor's shaft.
    EXPECT_NEAR(mast->GetRotationSpeed(), 2.0 * spin, 1e-9);
    EXPECT_NEAR(gearbox->GetRotationSpeed1(), 4.0 * spin, 1e-9);
    // The shaft gains 48 / 1000 = 0.048 rad/s per step, so this tolerance admits a reading that is
    // one step old, but not two.
    EXPECT_NEAR(motor.m_SeenSpeed, 4.0 * spin, 0.05);

    EXPECT_EQ(jointpair_MemberNames(jointtorque::GetType()),
              (std::vector<std::string>{"Z0", "Body0", "Body1", "RotationSpeed", "AddTorque", "AddInertia", "Friction",
                                        "GetRotationSpeed"}));
    // The joint keeps nothing to integrate; its speed comes from the bodies' motion.
    EXPECT_EQ(mast->GetContinuousStateCount(), 0);
    EXPECT_EQ(mast->GetDiscreteStateSize(), 0);
}
