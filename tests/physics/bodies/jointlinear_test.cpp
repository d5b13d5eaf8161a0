/*
 * Checks the force, torque, breaking, scaling, drawing and time-stepping behaviour of jointlinear.
 * Properties are written by name straight into the joint, then Initialise prepares it.
 * Single-evaluation tests place two bodies through joint_pair, run Compute once and read the
 * forces and torques left in the bodies' accumulators. The later tests hand bodies and joint to a
 * body_stepper and compare whole motions with closed-form results: the spring period, the damped
 * decay and the conservation of momentum. Expected values follow one sign rule: what the joint
 * applies to Body1 it applies reversed to Body0.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/types/qzmemberbase.h"
#include "physics/bodies/fixedbody.h"
#include "physics/bodies/jointlinear.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/visual/qzdebugdraw.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double kJointPi = 3.14159265358979323846;

// Looks the property up by name and returns a reference into the object's own storage, so
// assigning to it runs no setter. The key must be a registered property, and T must be exactly the
// type it is stored as, because the cast from the raw address cannot check it: int32_t for
// "Rigid", a rigidbody pointer for "Body0".
template <typename T> T& JointProperty(qzuniverse& object, const char* key)
{
    qzmemberbase* member = object.GetObjectType().FindProperty(key, std::strlen(key));
    return *static_cast<T*>(member->GetAddress(&object));
}

void ExpectJointVector(const qzvector3d& v, const qzvector3d& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// Builds the quaternion in the order w, x, y, z from half the angle. The axis must have unit
// length, or the result is no pure rotation. For 0.5 rad about z it gives about (0.969, 0, 0,
// 0.247).
qzquaterniond JointTurn(double angle, const qzvector3d& axis)
{
    return {std::cos(0.5 * angle), std::sin(0.5 * angle) * axis.x, std::sin(0.5 * angle) * axis.y,
            std::sin(0.5 * angle) * axis.z};
}

// Body0 at the origin and Body1 at (1, 0, 0), both 1 kg and unturned at load, joined at (0.5, 0, 0).
struct joint_pair
{
    // The joint is wired but not initialised here, so that a test can still set stiffness, axes or
    // limits before it calls Initialise itself. The joint keeps pointers to the two body members,
    // so a pair must stay where it was built and not be copied.
    joint_pair()
    {
        body1.SetR0({1.0, 0.0, 0.0});
        body0.Initialise();
        body1.Initialise();
        JointProperty<rigidbody*>(joint, "Body0") = &body0;
        JointProperty<rigidbody*>(joint, "Body1") = &body1;
        JointProperty<qzvector3d>(joint, "R0") = {0.5, 0.0, 0.0};
    }

    // Body1 moved by offset and turned by q from its load pose, then one force evaluation from clear
    // accumulators.
    void Evaluate(const qzvector3d& offset = {}, const qzquaterniond& q = {}, const qzvector3d& velocity = {},
                  const qzvector3d& spin = {})
    {
        // Body0 keeps its load pose, so offset, turn and velocities are relative motions across
        // the joint. SetMotion takes the linear velocity before the orientation and the spin after
        // it.
        body1.SetMotion(qzbodymath_Add(body1.GetR0(), offset), velocity, q, spin);
        // Compute adds to the accumulators. Without clearing, a second Evaluate on the same pair
        // would report the sum of both evaluations.
        body0.ClearAccumulators();
        body1.ClearAccumulators();
        joint.Compute(0.0);
    }

    rigidbody body0;
    rigidbody body1;
    jointlinear joint;
};

// Appends the axis letter to the prefix, so "Kf" writes Kfx, Kfy and Kfz. Equal values make the
// force law independent of the frame's directions.
void SetIsotropic(jointlinear& joint, const char* prefix, double value)
{
    for (const char* axis : {"x", "y", "z"})
    {
        std::string key = std::string(prefix) + axis;
        JointProperty<double>(joint, key.c_str()) = value;
    }
}
} // namespace

TEST(jointlinear, ForcesMatchTheSpringDamperLaw)
{
    struct force_case
    {
        const char* name;
        std::function<void(jointlinear&)> set;
        qzvector3d offset;   // m, Body1 from its load position
        qzvector3d velocity; // m/s, Body1
        // Body0 is expected to receive the exact opposite.
        qzvector3d force1;   // N, expected on Body1
    };

    // The numbers follow from one product each: 1000 N/m × 0.01 m = 10 N against the offset, and
    // 20 N s/m × 0.5 m/s = 10 N against the velocity. The preload of 5 N lies along the joint's z
    // axis, which is −y here; it acts on Body0 as given, so Body1 gets +5 N along y. An axis of
    // length 4 must still give 100 × 0.02 = 2 N, which fails if its length leaks into the force. A
    // rigid joint applies no spring force whatever its stiffness.
    const force_case cases[] = {
        {"stiffness", [](jointlinear& j) { SetIsotropic(j, "Kf", 1000.0); }, {0.01, 0.0, 0.0}, {}, {-10.0, 0.0, 0.0}},
        {"preload in a turned frame",
         [](jointlinear& j)
         {
             JointProperty<qzvector3d>(j, "Y0") = {0.0, 0.0, 1.0};
             JointProperty<qzvector3d>(j, "Z0") = {0.0, -1.0, 0.0};
             JointProperty<qzvector3d>(j, "PreLoad") = {0.0, 0.0, 5.0};
         },
         {},
         {},
         {0.0, 5.0, 0.0}},
        {"damping",
         [](jointlinear& j) { JointProperty<double>(j, "Dfy") = 20.0; },
         {},
         {0.0, 0.5, 0.0},
         {0.0, -10.0, 0.0}},
        {"unnormalised axis",
         [](jointlinear& j)
         {
             JointProperty<qzvector3d>(j, "Z0") = {0.0, 0.0, 4.0};
             JointProperty<double>(j, "Kfz") = 100.0;
         },
         {0.0, 0.0, 0.02},
         {},
         {0.0, 0.0, -2.0}},
        {"rigid",
         [](jointlinear& j)
         {
             SetIsotropic(j, "Kf", 1000.0);
             JointProperty<int32_t>(j, "Rigid") = 1;
         },
         {0.01, 0.02, 0.03},
         {},
         {}},
    };
    for (const force_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        joint_pair pair;
        c.set(pair.joint);
        // Initialise has to follow the case's settings, since it is what processes the frame axes.
        pair.joint.Initialise();
        pair.Evaluate(c.offset, {}, c.velocity);
        ExpectJointVector(pair.body1.GetForce(), c.force1);
        ExpectJointVector(pair.body0.GetForce(), qzbodymath_Scale(c.force1, -1.0));
        // Each force acts at its body's joint point: (−0.5 + offset) from Body1's centre, 0.5 from Body0's.
        ExpectJointVector(pair.body1.GetTorque(), qzbodymath_Cross({-0.5, 0.0, 0.0}, c.force1));
        // The lever arms can leave the offset out because wherever a case has a force, its offset
        // is zero or parallel to that force and adds nothing to the cross product. In the damping
        // case Body1 gets (−0.5, 0, 0) × (0, −10, 0) = 5 N m about z, and Body0 gets (0.5, 0, 0) ×
        // (0, 10, 0), also 5 N m about z.
        ExpectJointVector(pair.body0.GetTorque(), qzbodymath_Cross({0.5, 0.0, 0.0}, qzbodymath_Scale(c.force1, -1.0)));
    }
}

// Shows that a single rotational stiffness gives no torque on its own: each turn axis is resisted
// by products of square roots of two different stiffnesses. No Kf is set, so although the turn
// also moves Body1's joint point, no force disturbs the torques.
TEST(jointlinear, RotationalStiffnessActsThroughPairsOfAxes)
{
    // Torque on Body0 for Body1 turned by a small θ about each joint axis in turn.
    struct torque_case
    {
        const char* name;
        qzvector3d kt;
        // A negative value is a marker, not a stiffness: it sends the case to the per-axis values
        // worked out in the loop.
        double expectedPerRadian; // N m/rad about the turn axis
    };

    const torque_case cases[] = {
        {"Ktz alone", {0.0, 0.0, 40.0}, 0.0},
        {"Kty and Ktz", {0.0, 9.0, 16.0}, -1.0}, // checked per axis below
        {"equal K gives 2K", {50.0, 50.0, 50.0}, 100.0},
    };
    const qzvector3d axes[] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    // Small enough for the torque to be linear in the angle. With 100 N m/rad the expected torque
    // is 0.01 N m, while the cubic term of a sine, θ³/6, would change it by only about 2e-11, well
    // inside the tolerance of 1e-9.
    const double theta = 1e-4;
    for (const torque_case& c : cases)
    {
        for (int a = 0; a < 3; ++a)
        {
            SCOPED_TRACE(std::string(c.name) + " axis " + std::to_string(a));
            joint_pair pair;
            JointProperty<double>(pair.joint, "Ktx") = c.kt.x;
            JointProperty<double>(pair.joint, "Kty") = c.kt.y;
            JointProperty<double>(pair.joint, "Ktz") = c.kt.z;
            pair.joint.Initialise();
            pair.Evaluate({}, JointTurn(theta, axes[a]));
            double perRadian = c.expectedPerRadian;
            // For equal stiffnesses the same formula gives √50 × (√50 + √50) = 100, and for Ktz
            // alone each product has a zero factor, so those two cases need just one number for
            // the three axes.
            if (perRadian < 0.0)
            {
                // √Ktx (√Kty + √Ktz) about x and its cyclic forms: 0 about x, √Kty √Ktz = 12 about y and z.
                perRadian = a == 0 ? 0.0 : 12.0;
            }
            ExpectJointVector(pair.body0.GetTorque(), qzbodymath_Scale(axes[a], perRadian * theta), 1e-9);
            ExpectJointVector(pair.body1.GetTorque(), qzbodymath_Scale(axes[a], -perRadian * theta), 1e-9);
        }
    }
}

// Runs one joint through a series of evaluations, changing controls and properties between them
// without a new Initialise. The steps build on each other: the control must be back at 0 before
// the shift is tested, and the shift back at 0 before damping and pretension.
TEST(jointlinear, TorqueTermsAndControlsMoveTheRestPose)
{
    joint_pair pair;
    JointProperty<qzvector3d>(pair.joint, "R0") = {1.0, 0.0, 0.0}; // at Body1's centre, which turns in place
    SetIsotropic(pair.joint, "Kt", 10.0);
    SetIsotropic(pair.joint, "Kf", 1000.0);
    JointProperty<qzvector3d>(pair.joint, "Rotation0Axis") = {0.0, 0.0, 1.0};
    JointProperty<double>(pair.joint, "Rotation0Angle") = 0.5;
    JointProperty<qzvector3d>(pair.joint, "PreTension") = {0.0, 0.0, 0.0};
    double control = 1.0;
    double shift = 0.0;
    // The lambdas capture the locals by reference, so a later assignment to control or shift takes
    // effect at the next Evaluate. Both variables must therefore outlive the last evaluation.
    pair.joint.GetRotation0Control().function = [&control]() { return control; };
    pair.joint.GetShiftControl().function = [&shift]() { return shift; };
    pair.joint.Initialise();

    // Control 1: the rest pose of Body1 is turned by −0.5 rad about Body0's z axis.
    pair.Evaluate({}, JointTurn(-0.5, {0.0, 0.0, 1.0}));
    ExpectJointVector(pair.body0.GetTorque(), {}, 1e-12);
    // Body1 is now 0.5 rad away from the rest pose. With equal stiffnesses of 10 the small-angle
    // estimate is 2 × 10 × 0.5 = 10 N m, so the bound of 1 checks the sign and the rough size but
    // not the exact law at a large angle.
    pair.Evaluate();
    EXPECT_GT(pair.body0.GetTorque().z, 1.0); // Body0 is pulled towards the unturned Body1
    // With the control at 0 the rest angle of 0.5 rad has no effect, and the unturned pose that
    // was just pulled is now the rest pose.
    control = 0.0;
    pair.Evaluate();
    ExpectJointVector(pair.body0.GetTorque(), {}, 1e-12);

    // The shift moves the rest point along −z: coincident points are pushed apart by Kfz × shift.
    shift = 0.01;
    // 1000 N/m × 0.01 m gives the 10 N expected on Body1.
    pair.Evaluate();
    ExpectJointVector(pair.body1.GetForce(), {0.0, 0.0, -10.0});

    // Rotational damping and pretension.
    shift = 0.0;
    // Both are set after Initialise and still act in the next evaluation, so the joint must go on
    // reading them from its properties at run time.
    JointProperty<double>(pair.joint, "Dtx") = 3.0;
    JointProperty<qzvector3d>(pair.joint, "PreTension") = {0.0, 0.0, 2.0};
    pair.Evaluate({}, {}, {}, {2.0, 0.0, 0.0});
    // Damping needs no second axis, unlike the stiffness: Dtx alone gives 3 × 2 = 6 N m, dragging
    // Body0 along with the spin of Body1. The pretension is added to Body0 as given and taken from
    // Body1.
    ExpectJointVector(pair.body0.GetTorque(), {6.0, 0.0, 2.0}, 1e-12);
    ExpectJointVector(pair.body1.GetTorque(), {-6.0, 0.0, -2.0}, 1e-12);
}

namespace
{
// Sets a release threshold along the joint's z axis and the stiffness that loads it: the offsets
// of ±0.01 m used below give 10 N, twice the threshold of 5.
void SetRelease(jointlinear& joint, double threshold)
{
    JointProperty<double>(joint, "Kfz") = 1000.0;
    JointProperty<qzvector3d>(joint, "FreeDirection") = {0.0, 0.0, threshold};
}

// Sums absolute values so that components cannot cancel, and covers only those the break cases
// load: force along x or z and torque about z. It mixes N with N m, so it is good only for a
// comparison with zero or with an earlier value of the same case.
double Activity(const rigidbody& body)
{
    return std::abs(body.GetForce().x) + std::abs(body.GetForce().z) + std::abs(body.GetTorque().z);
}
} // namespace

// Takes each case through a full cycle: capture the intact state, evaluate twice, collect the
// messages, restore and evaluate again. Non-breaking cases run the same cycle and must keep
// acting, send no event and come back unchanged.
TEST(jointlinear, BreaksOnceAndHealsAtAReset)
{
    struct break_case
    {
        const char* name;
        std::function<void(jointlinear&)> set;
        qzvector3d offset;
        bool breaks;
    };

    // The force cases sit just on either side of the limit: 10100 × 0.01 = 101 N breaks and 9900 ×
    // 0.01 = 99 N holds. The release works in one direction only, so the same 10 N breaks the
    // joint when Body1 moves to −z and not when it moves to +z. A threshold of 0.1 does not
    // release at all, although 10 N is far above it.
    const break_case cases[] = {
        {"force 101 N over 100 N",
         [](jointlinear& j)
         {
             JointProperty<double>(j, "Kfx") = 10100.0;
             JointProperty<double>(j, "ForceMax") = 100.0;
         },
         {0.01, 0.0, 0.0},
         true},
        {"force 99 N under 100 N",
         [](jointlinear& j)
         {
             JointProperty<double>(j, "Kfx") = 9900.0;
             JointProperty<double>(j, "ForceMax") = 100.0;
         },
         {0.01, 0.0, 0.0},
         false},
        {"torque",
         [](jointlinear& j)
         {
             JointProperty<double>(j, "Kfy") = 1000.0;
             JointProperty<double>(j, "TorqueMax") = 1.0;
             JointProperty<qzvector3d>(j, "PreTension") = {0.0, 0.0, 1.5};
         },
         {},
         true},
        {"pulled apart along z", [](jointlinear& j) { SetRelease(j, 5.0); }, {0.0, 0.0, -0.01}, true},
        {"pressed together along z", [](jointlinear& j) { SetRelease(j, 5.0); }, {0.0, 0.0, 0.01}, false},
        {"release threshold too small", [](jointlinear& j) { SetRelease(j, 0.1); }, {0.0, 0.0, -0.01}, false},
    };
    for (const break_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        joint_pair pair;
        c.set(pair.joint);
        pair.joint.Initialise();
        // The index goes into the event's identifier, which is checked further down, so it has to
        // be set before the messages are written.
        pair.joint.SetModelIndex(2);
        qzlist<qzuniverse*> components;
        components.PushBack(&pair.joint);
        qzuniverse_state snapshot(components);
        // Captured before the first evaluation, so that the snapshot holds the unbroken state.
        ASSERT_TRUE(snapshot.Capture(0.0, components));

        pair.Evaluate(c.offset);
        const double first = Activity(pair.body1);
        EXPECT_GT(first, 0.0); // the breaking evaluation still acts
        EXPECT_EQ(pair.joint.GetBreakState() == jointlinear::BreakState::Broken, c.breaks);
        // The break takes effect from the evaluation after the one that exceeded the limit: the
        // same pose now yields nothing from a broken joint and the usual force from an intact one.
        pair.Evaluate(c.offset);
        EXPECT_EQ(Activity(pair.body1) == 0.0, c.breaks);

        qzmessagepump pump;
        // The second call must add no record, so a break is reported once and not at each write.
        pair.joint.WriteMessages(pump);
        pair.joint.WriteMessages(pump);
        int events = 0;
        pump.ForEachRecord(
            [&](const qzmessagepump_record& record)
            {
                ++events;
                // The upper 16 bits hold the model index plus one, here 2 + 1 = 3, and the lower
                // bits the event number 14, which makes 196622. The event carries no payload.
                EXPECT_EQ(record.GetID(), (3u << 16) | 14u);
                EXPECT_EQ(record.GetType(), 0u);
                EXPECT_EQ(record.size, 0u);
            });
        EXPECT_EQ(events, c.breaks ? 1 : 0);

        ASSERT_TRUE(snapshot.Restore(components));
        EXPECT_EQ(pair.joint.GetBreakState(), jointlinear::BreakState::Intact);
        pair.Evaluate(c.offset);
        // Compared exactly: the restored joint sees the same inputs and must repeat the same
        // arithmetic, leaving no trace of the break.
        EXPECT_EQ(Activity(pair.body1), first);
    }
}

// Two axes are zero at once, yet a single warning is expected for the joint. The zero axes must
// stay zero instead of turning into NaN through a division by their length.
TEST(jointlinear, ZeroLengthAxisWarnsOnceAndStaysZero)
{
    qztest_logcapture log;
    joint_pair pair;
    JointProperty<qzvector3d>(pair.joint, "Y0") = {};
    JointProperty<qzvector3d>(pair.joint, "Z0") = {0.0, 0.0, 0.0};
    SetIsotropic(pair.joint, "Kf", 1000.0);
    SetIsotropic(pair.joint, "Kt", 10.0);
    // Named before Initialise because the warning quotes the name.
    pair.joint.SetName(qzstring("Hinge"));
    pair.joint.Initialise();
    EXPECT_EQ(log.Count("WARNING: joint 'Hinge' has a frame axis of zero length"), 1);
    ExpectJointVector(pair.joint.GetY0(), {}, 0.0);
    pair.Evaluate({0.01, 0.01, 0.01}, JointTurn(0.1, {1.0, 0.0, 0.0}));
    EXPECT_TRUE(std::isfinite(pair.body1.GetForce().x) && std::isfinite(pair.body1.GetTorque().y));
    // Only the x axis still carries force: 1000 × 0.01 = 10 N, while the equal offsets along y and
    // z meet zero axes and give nothing. The turn about x leaves Body1's joint point in place,
    // since that point lies on the x axis through its centre.
    ExpectJointVector(pair.body1.GetForce(), {-10.0, 0.0, 0.0});
}

// The expected powers match forces that grow as k·s³ while accelerations stay the same, so times
// grow as √s. Torque then gains one more s, linear stiffness loses one, and each damping is its
// stiffness times √s. With s = 2 and k = 3, Kfx becomes 12 and Dfy about 16.97.
TEST(jointlinear, ScalesByLengthAndMass)
{
    jointlinear joint;
    const char* keys[] = {"Kfx", "Dfy", "Ktz", "Dtx", "ForceMax", "TorqueMax"};
    for (const char* key : keys)
    {
        JointProperty<double>(joint, key) = 1.0;
    }
    JointProperty<qzvector3d>(joint, "R0") = {1.0, 2.0, 3.0};
    JointProperty<qzvector3d>(joint, "PreLoad") = {1.0, 0.0, 0.0};
    JointProperty<qzvector3d>(joint, "PreTension") = {0.0, 1.0, 0.0};
    JointProperty<qzvector3d>(joint, "FreeDirection") = {0.0, 0.0, 7.0};
    joint.ApplyScale(2.0, 3.0);
    const double expected[] = {3.0 * 4.0, 3.0 * std::pow(2.0, 2.5), 3.0 * 16.0, 3.0 * std::pow(2.0, 4.5), 3.0 * 8.0,
                               3.0 * 16.0};
    // Pairs the two arrays by position, so a key added to one needs its value at the same place in
    // the other.
    for (size_t i = 0; i < std::size(keys); ++i)
    {
        SCOPED_TRACE(keys[i]);
        EXPECT_DOUBLE_EQ(JointProperty<double>(joint, keys[i]), expected[i]);
    }
    ExpectJointVector(JointProperty<qzvector3d>(joint, "R0"), {2.0, 4.0, 6.0}, 0.0);
    ExpectJointVector(JointProperty<qzvector3d>(joint, "PreLoad"), {24.0, 0.0, 0.0}, 0.0);
    ExpectJointVector(JointProperty<qzvector3d>(joint, "PreTension"), {0.0, 48.0, 0.0}, 0.0);
    // FreeDirection is expected to come through scaling unchanged, unlike ForceMax and TorqueMax.
    ExpectJointVector(JointProperty<qzvector3d>(joint, "FreeDirection"), {0.0, 0.0, 7.0}, 0.0);
}

// The index is stored plus one in the upper half of the identifier, which keeps model 0 (65550)
// apart from the model-less case, where −1 + 1 leaves plain 14.
TEST(jointlinear, CrashEventUsesTheModelIndex)
{
    jointlinear joint;
    joint.SetModelIndex(0);
    EXPECT_EQ(joint.GetCrashMessageID(), (1 << 16) | 14);
    qzmodel model; // index -1 until a scene loads it: the model-less id space
    joint.RegisterMessages(model);
    EXPECT_EQ(joint.GetCrashMessageID(), 14);
    EXPECT_EQ(joint.GetDiscreteStateSize(), 4);
    EXPECT_EQ(joint.GetContinuousStateCount(), 0);
}

namespace
{
// A body of mass m hanging from a fixed body on a joint of stiffness k (and damping d) along z, started at
// rest at the unstretched length; returns the displacement from equilibrium at every step.
std::vector<double> HangingBody(double m, double k, double d, double h, int steps)
{
    fixedbody anchor;
    rigidbody bob;
    bob.SetMass(m);
    bob.SetR0({0.0, 0.0, -1.0});
    anchor.Initialise();
    bob.Initialise();
    jointlinear joint;
    JointProperty<rigidbody*>(joint, "Body0") = &anchor;
    JointProperty<rigidbody*>(joint, "Body1") = &bob;
    // The joint point is the bob's centre, so the spring has no lever arm on it and the motion
    // stays a pure oscillation along z.
    JointProperty<qzvector3d>(joint, "R0") = {0.0, 0.0, -1.0};
    JointProperty<double>(joint, "Kfz") = k;
    JointProperty<double>(joint, "Dfz") = d;
    joint.Initialise();
    body_stepper stepper;
    stepper.Add(&anchor);
    stepper.Add(&bob);
    stepper.Add(&joint);
    // Comes after the anchor, the bob and the joint have been added, and before the first step.
    stepper.Prepare();
    // The weight stretches the spring by m g / k below the start height. The first entry is
    // therefore +m g / k, and entry i belongs to time i × h.
    const double equilibrium = -1.0 - m * rigidbody::kGravity / k;
    std::vector<double> x;
    x.push_back(bob.GetPosition().z - equilibrium);
    for (int i = 0; i < steps; ++i)
    {
        stepper.Step(h);
        x.push_back(bob.GetPosition().z - equilibrium);
    }
    return x;
}
} // namespace

// The expected period is 2π √(0.5 / 200), about 0.314 s, so 5 s hold nearly 16 periods,
// comfortably more than the ten crossings demanded.
TEST(jointlinear, HangingBodyOscillatesWithTheSpringPeriod)
{
    const double m = 0.5;
    const double k = 200.0;
    const double h = 0.001;
    const std::vector<double> x = HangingBody(m, k, 0.0, h, 5000);
    // Upward zero crossings, interpolated within the step.
    std::vector<double> crossings;
    for (size_t i = 1; i < x.size(); ++i)
    {
        // Strict on one side only, so a sample of exactly zero counts as one crossing and not two.
        if (x[i - 1] < 0.0 && x[i] >= 0.0)
        {
            // Finds the zero of the straight line between the samples: from −0.001 to 0.003 the
            // fraction is −0.001 / −0.004 = 0.25 of a step. The divisor is never zero because the
            // two samples differ in the branch.
            crossings.push_back(h * (static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i])));
        }
    }
    ASSERT_GE(crossings.size(), 10u);
    // Averages over the intervals, one fewer than the crossings; the assertion above keeps the
    // vector non-empty and the divisor above zero.
    const double period = (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
    const double expected = 2.0 * kJointPi * std::sqrt(m / k);
    EXPECT_NEAR(period / expected, 1.0, 1e-3);
}

TEST(jointlinear, DampedAmplitudeDecaysAtZetaOmega)
{
    const double m = 0.5;
    const double k = 200.0;
    const double omega = std::sqrt(k / m);
    const double zeta = 0.05;
    // Gives 0.05 × 2 × √100 = 1 N s/m, and with ω = 20 rad/s a decay rate ζω of 1 per second, so
    // successive peaks shrink to about 73 %.
    const double d = zeta * 2.0 * std::sqrt(k * m);
    const double h = 0.001;
    const std::vector<double> x = HangingBody(m, k, d, h, 3000);
    // Peaks of the displacement (the start lies at a trough): each sampled maximum and its time.
    std::vector<std::pair<double, double>> peaks;
    for (size_t i = 1; i + 1 < x.size(); ++i)
    {
        // The mixed comparison counts a flat top of two equal samples once. The loop bounds keep
        // both neighbours in range, so the start value itself is never taken as a peak.
        if (x[i] > x[i - 1] && x[i] >= x[i + 1] && x[i] > 0.0)
        {
            peaks.emplace_back(h * static_cast<double>(i), x[i]);
        }
    }
    ASSERT_GE(peaks.size(), 5u);
    for (size_t n = 1; n < peaks.size(); ++n)
    {
        SCOPED_TRACE(n);
        // Measured against the first peak found, so the starting amplitude drops out and only the
        // decay rate is tested. The exponent uses the sampled times of the peaks instead of an
        // assumed period.
        const double ratio = peaks[n].second / peaks[0].second;
        const double expected = std::exp(-zeta * omega * (peaks[n].first - peaks[0].first));
        EXPECT_NEAR(ratio / expected, 1.0, 0.02);
    }
}

namespace
{
// Two bodies on an isotropic joint, spinning, tumbling and falling for 5 s at step h. Checks the linear
// momentum against p0 − M g t and returns the relative drift of the angular momentum about the common centre.
double TumblingPairDrift(double h)
{
    rigidbody body0;
    rigidbody body1;
    body0.SetMass(1.0);
    body0.SetInertiaLength({0.3, 0.2, 0.1});
    body1.SetMass(2.5);
    body1.SetInertiaLength({0.1, 0.4, 0.2});
    body1.SetR0({1.0, 0.2, 0.0});
    body0.Initialise();
    body1.Initialise();
    jointlinear joint;
    JointProperty<rigidbody*>(joint, "Body0") = &body0;
    JointProperty<rigidbody*>(joint, "Body1") = &body1;
    // Off both centres, so the spring force also exerts torques and exchanges spin with orbital
    // motion. With no damping or rotational stiffness set, the spring force is all that the joint
    // adds.
    JointProperty<qzvector3d>(joint, "R0") = {0.5, 0.1, 0.1};
    SetIsotropic(joint, "Kf", 2000.0);
    joint.Initialise();
    body0.SetVelocity({0.0, 1.0, 2.0}, {0.6, -0.2, 1.0});
    body1.SetVelocity({0.5, -0.4, 1.0}, {-0.4, 0.8, 0.2});
    body_stepper stepper;
    stepper.Add(&body0);
    stepper.Add(&body1);
    stepper.Add(&joint);
    stepper.Prepare();

    const double mass = body0.GetMass() + body1.GetMass();
    auto momentum = [&]()
    {
        return qzbodymath_Add(qzbodymath_Scale(body0.GetVelocity(), body0.GetMass()),
                              qzbodymath_Scale(body1.GetVelocity(), body1.GetMass()));
    };
    // Adds the two spins and the orbital part r × m v about the common centre of mass. Gravity has
    // no torque about that point, so the total should stay constant while the pair falls. Absolute
    // velocities will do, since the centre's own velocity cancels in the sum.
    auto angularMomentum = [&]()
    {
        const qzvector3d centre =
            qzbodymath_Scale(qzbodymath_Add(qzbodymath_Scale(body0.GetPosition(), body0.GetMass()),
                                            qzbodymath_Scale(body1.GetPosition(), body1.GetMass())),
                             1.0 / mass);
        qzvector3d total = qzbodymath_Add(body0.GetAngularMomentum(), body1.GetAngularMomentum());
        for (const rigidbody* body : {&body0, &body1})
        {
            total = qzbodymath_Add(total, qzbodymath_Cross(qzbodymath_Subtract(body->GetPosition(), centre),
                                                           qzbodymath_Scale(body->GetVelocity(), body->GetMass())));
        }
        return total;
    };
    stepper.Step(0.0); // SetStates derives the angular momenta
    const qzvector3d p0 = momentum();
    const qzvector3d l0 = angularMomentum();
    // Rounded because the quotient may fall just under a whole number, and truncation would then
    // lose a step.
    const int steps = static_cast<int>(std::lround(5.0 / h));
    for (int i = 0; i < steps; ++i)
    {
        stepper.Step(h);
    }
    const double t = h * steps;
    // Only gravity changes the total, so x and y must keep their starting values. At the start the
    // total is (1.25, 0, 4.5) kg m/s for masses of 1 and 2.5 kg.
    ExpectJointVector(momentum(), qzbodymath_Add(p0, {0.0, 0.0, -mass * rigidbody::kGravity * t}), 1e-9);
    const qzvector3d drift = qzbodymath_Subtract(angularMomentum(), l0);
    return std::sqrt(qzbodymath_Dot(drift, drift) / qzbodymath_Dot(l0, l0));
}
} // namespace

// The joint's forces are equal, opposite and along the line between its points, so it adds no momentum
// of either kind; what drift remains is the first-order truncation of the integrator's rotation update,
// and it halves with the step.
TEST(jointlinear, FreeTumblingPairKeepsItsMomenta)
{
    const double coarse = TumblingPairDrift(0.0001);
    const double fine = TumblingPairDrift(0.00005);
    EXPECT_LT(coarse, 5e-5);
    // The ratio separates the causes of drift: integration error halves with the step, whereas a
    // joint that really added angular momentum would leave a drift that hardly shrinks.
    EXPECT_NEAR(fine / coarse, 0.5, 0.05);
}

// Rigid switches off the forces but not the drawing. The draw object is shared by the whole
// process, so lines are cleared beforehand to keep the count exact, and its switches are turned
// off again afterwards.
TEST(jointlinear, RigidJointStillDrawsItsFrame)
{
    joint_pair pair;
    JointProperty<int32_t>(pair.joint, "Rigid") = 1;
    pair.joint.Initialise();
    qzdebugdraw& draw = qzdebugdraw::Get();
    draw.ClearLines();
    draw.SetOn(true);
    draw.SetRecording(true);
    // The state arrays may be null because the joint has no continuous state.
    pair.joint.GetDerivatives(0.0, nullptr, nullptr);
    qzlist<qzdebugdraw_vertex> vertices;
    ASSERT_TRUE(draw.CopyVertices(vertices));
    draw.SetOn(false);
    draw.SetRecording(false);
    draw.ClearLines();
    ASSERT_EQ(vertices.count, 6u);
    // Vertices come in pairs, one line per frame axis: it starts at the joint point, x = 0.5, in
    // red without green, and is 0.2 long.
    for (uint64_t i = 0; i < 6; i += 2)
    {
        const qzdebugdraw_vertex& from = vertices[i];
        const qzdebugdraw_vertex& to = vertices[i + 1];
        EXPECT_FLOAT_EQ(from.x, 0.5f);
        EXPECT_FLOAT_EQ(from.r, 1.0f);
        EXPECT_FLOAT_EQ(from.g, 0.0f);
        const float length = std::sqrt((to.x - from.x) * (to.x - from.x) + (to.y - from.y) * (to.y - from.y) +
                                       (to.z - from.z) * (to.z - from.z));
        EXPECT_FLOAT_EQ(length, 0.2f);
    }
}
