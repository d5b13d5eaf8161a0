/*
 * Drives a windmill_adaptive with chosen winds and body motions and compares the loads on a rotor
 * body and a suspension body with values worked out by hand. The force tests set up the wind
 * service first, if the case has one, then build a rig and run one Compute through Evaluate. Blade
 * angle and additional rotation are read back from the mill itself. One test steps time instead,
 * to check the integration and the messages, and the last leaves out one of the two bodies and
 * expects no load, no wind query and a single log message.
 */
#include "physics/bodies/flexbody_testing.h"
#include "physics/bodies/jointpair_testing.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/bodies/windmill_adaptive.h"
#include "physics/model/qzmessagepump.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double kAdaptivePi = std::numbers::pi;

// A rotor body on a suspension body that turns about world z; rotor axis along +x, both at rest.
struct adaptive_rig
{
    adaptive_rig()
    {
        // The rotor stands 1 m from the suspension along x, so a wind query at the rotor's place,
        // (1, 0, 5), can be told from one at the suspension's.
        rotor.SetR0({1.0, 0.0, 5.0});
        rotor.Initialise();
        suspension.SetR0({0.0, 0.0, 5.0});
        suspension.Initialise();
        // The mill keeps pointers to members of this rig, so a copied rig would have a mill that
        // still acts on the bodies of the first one. Both bodies and the properties are set before
        // the mill is initialised.
        jointpair_Property<rigidbody*>(mill, "Rotor") = &rotor;
        jointpair_Property<rigidbody*>(mill, "Suspension") = &suspension;
        jointpair_Property<qzvector3d>(mill, "Axis") = {1.0, 0.0, 0.0};
        jointpair_Property<qzvector3d>(mill, "SuspensionAxis") = {0.0, 0.0, 1.0};
        mill.SetName("Mill");
        mill.Initialise();
    }

    // One force evaluation with the bodies' accumulators cleared first.
    void Evaluate(const qzvector3d& rotorSpin = {}, const qzvector3d& suspensionSpin = {},
                  const qzvector3d& rotorVelocity = {})
    {
        // Position and orientation are passed back as they stand, so repeated calls change the
        // velocities but not the rotor axis or the place where the wind is asked for.
        rotor.SetMotion(rotor.GetPosition(), rotorVelocity, rotor.GetOrientation(), rotorSpin);
        suspension.SetMotion(suspension.GetPosition(), {}, suspension.GetOrientation(), suspensionSpin);
        // Loads add up in the bodies; without clearing, a second call on the same rig would read
        // the sum of both evaluations.
        rotor.ClearAccumulators();
        suspension.ClearAccumulators();
        mill.Compute(0.0);
    }

    // Members are destroyed in reverse order, so the mill goes before the two bodies it points to.
    // Keep it declared after them.
    rigidbody rotor;
    rigidbody suspension;
    windmill_adaptive mill;
};

double AdaptiveLength(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}
} // namespace

TEST(windmill_adaptive, DeclaresItsPropertiesInOrder)
{
    const qztyped_pointer created = qzuniverse::GetType().CreateByName("windmill_adaptive", 17);
    ASSERT_NE(created.object, nullptr);
    std::unique_ptr<qzuniverse> component(static_cast<qzuniverse*>(created.object));
    EXPECT_EQ(&component->GetObjectType(), &windmill_adaptive::GetType());
    EXPECT_EQ(jointpair_MemberNames(windmill_adaptive::GetType()),
              (std::vector<std::string>{"Area", "DriveFactor", "DragFactor", "ForceFactor", "Axis", "SuspensionAxis",
                                        "OptimalPitch", "Radius", "Rotor", "Suspension"}));
    EXPECT_EQ(component->GetContinuousStateCount(), 1);
    // This starting value of 0.2 is what the calm-air cases further down expect to find unchanged.
    EXPECT_EQ(static_cast<windmill_adaptive*>(component.get())->GetBladeAngle(), 0.2);
}

TEST(windmill_adaptive, PutsDriveDragForceAndTurningOnItsBodies)
{
    // Worked values for Area 2: an axial wind of 4 m/s drives with 2 × 1.5 × 4 = 12 N m and pushes
    // with 2 × 0.5 × 4 = 4 N, while drag is −2 × 0.25 = −0.5 N m per rad/s on each spin component.
    // The suspension is damped with −10 N m per rad/s. Its turning torque follows the z part of
    // the unit wind crossed with the axis, so (−3, −3, 0) gives +50 × sin 45°; a wind component
    // along +x raises the size to the full 50 unless the two are exactly aligned.
    struct Case
    {
        const char* what;
        bool windService;
        qzvector3d wind;             // m/s, world
        qzvector3d rotorSpin;        // rad/s
        qzvector3d suspensionSpin;   // rad/s
        qzvector3d rotorTorque;      // N m
        qzvector3d rotorForce;       // N (ForceFactor 0.5, rotor at rest)
        qzvector3d suspensionTorque; // N m
        double omega;                // AdditionalRotationOmega
    };

    // Area 2, DriveFactor 1.5, DragFactor 0.25, ForceFactor 0.5.
    // clang-format off
    const Case cases[] = {
        {"no wind service: drag on every axis and damping only", false, {5, 0, 0}, {2, 4, 0}, {0, 0, 1},
         {-1, -2, 0}, {}, {0, 0, -10}, 0.0},
        {"wind along the axis, aligned: drive, axial force, nothing to turn", true, {4, 0, 0}, {}, {},
         {12, 0, 0}, {4, 0, 0}, {}, -4.0},
        {"wind across: no drive, turning with full size 50", true, {0, 3, 0}, {}, {},
         {}, {}, {0, 0, -50}, -3.0},
        {"wind against the axis turns it in proportion to the misalignment", true, {-3, -3, 0}, {}, {},
         {-9, 0, 0}, {-3, 0, 0}, {0, 0, 50 * std::sqrt(0.5)}, -3.0 * std::sqrt(2.0)},
        {"along the axis and slightly off it: still the full 50", true, {10, 0.01, 0}, {}, {},
         {30, 0, 0}, {10, 0, 0}, {0, 0, -50}, -std::sqrt(100.0001)},
        {"damping of the suspension's turn", true, {4, 0, 0}, {}, {0, 0, 3},
         {12, 0, 0}, {4, 0, 0}, {0, 0, -30}, -4.0},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Stays null in the case without a wind service, which is why the checks on the recorded
        // query are guarded below.
        std::unique_ptr<flexbody_wind> wind;
        if (c.windService)
        {
            wind = std::make_unique<flexbody_wind>(c.wind);
        }
        adaptive_rig rig;
        jointpair_Property<double>(rig.mill, "Area") = 2.0;
        jointpair_Property<double>(rig.mill, "DriveFactor") = 1.5;
        jointpair_Property<double>(rig.mill, "DragFactor") = 0.25;
        jointpair_Property<double>(rig.mill, "ForceFactor") = 0.5;
        rig.Evaluate(c.rotorSpin, c.suspensionSpin);
        jointpair_ExpectVector(rig.rotor.GetTorque(), c.rotorTorque, 1e-9);
        jointpair_ExpectVector(rig.rotor.GetForce(), c.rotorForce, 1e-9);
        jointpair_ExpectVector(rig.suspension.GetTorque(), c.suspensionTorque, 1e-6);
        // The axial push goes to the rotor alone; the suspension gets a torque and exactly no
        // force.
        jointpair_ExpectVector(rig.suspension.GetForce(), {}, 0.0);
        EXPECT_NEAR(rig.mill.GetAdditionalRotationOmega(), c.omega, 1e-12);
        if (wind != nullptr)
        {
            EXPECT_EQ(wind->m_Flags, 6u);
            EXPECT_EQ(wind->m_TimeTolerance, 0.1);
            EXPECT_EQ(wind->m_ObjectID, rig.mill.GetObjectID());
            jointpair_ExpectVector(wind->m_Position, {1.0, 0.0, 5.0}, 0.0);
        }
    }
}

TEST(windmill_adaptive, AxialForceCountsTheRotorsOwnMotion)
{
    flexbody_wind wind({4.0, 0.0, 0.0});
    adaptive_rig rig;
    jointpair_Property<double>(rig.mill, "ForceFactor") = 0.5;
    // The 7 m/s across the axis would show up in y if the full relative velocity were used instead
    // of its axial part.
    rig.Evaluate({}, {}, {1.0, 7.0, 0.0});
    // Area 1: 0.5 × (4 − 1) along the axis; the motion across the axis does not count.
    jointpair_ExpectVector(rig.rotor.GetForce(), {1.5, 0.0, 0.0}, 1e-12);
}

TEST(windmill_adaptive, SetsTheBladeAngleFromTheInflowAndKeepsItInCalmAir)
{
    // Worked case with a spin: wind −4 along the axis, ω = 8 and pitch 1 give atan2(4, 4) = π/4,
    // then π/4 + π/2 − 1 ≈ 1.356, which lies inside the limits. With ω = 0 and pitch 3 the sum is
    // π/2 − 3 ≈ −1.43 and is held at 0. The calm case has a wind of about 0.007 m/s, so near-zero
    // air counts as calm as well as exactly zero.
    struct Case
    {
        const char* what;
        qzvector3d wind;
        double axisSpin;     // rad/s about the rotor axis
        double optimalPitch; // rad
        double expected;     // rad
    };

    // Radius 1: atan2(ω / 2, −(a·w)) + π/2 − OptimalPitch within 0 … π/2.
    const Case cases[] = {
        {"calm air keeps the last angle", {0.005, 0.005, 0.0}, 3.0, 0.0, 0.2},
        {"no air at all keeps it too", {}, 3.0, 0.0, 0.2},
        {"wind along the axis, no spin: atan2(0, −4) = π, held at π/2", {4.0, 0.0, 0.0}, 0.0, 0.0, kAdaptivePi / 2.0},
        {"wind against the axis, no spin: π/2", {-4.0, 0.0, 0.0}, 0.0, 0.0, kAdaptivePi / 2.0},
        {"against the axis with a spin", {-4.0, 0.0, 0.0}, 8.0, 1.0, kAdaptivePi / 4.0 + kAdaptivePi / 2.0 - 1.0},
        {"a large pitch offset stops at 0", {-4.0, 0.0, 0.0}, 0.0, 3.0, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        flexbody_wind wind(c.wind);
        // A new rig for each case, because a calm case returns the angle left by the evaluation
        // before it.
        adaptive_rig rig;
        jointpair_Property<double>(rig.mill, "OptimalPitch") = c.optimalPitch;
        rig.Evaluate({c.axisSpin, 0.0, 0.0});
        EXPECT_NEAR(rig.mill.GetBladeAngle(), c.expected, 1e-12);
    }
}

TEST(windmill_adaptive, BladeAngleStaysWithinZeroAndAQuarterTurnForRandomWindsAndSpins)
{
    // The fixed seed gives the same engine output on each run, and the loop index printed on
    // failure tells which draw broke the limits.
    std::mt19937 random(296);
    std::uniform_real_distribution<double> speed(-30.0, 30.0);
    // The unclamped sum runs from about −π/2 − 2 to 3π/2 + 2 over these ranges, so both limits
    // come into play.
    std::uniform_real_distribution<double> pitch(-2.0, 2.0);
    adaptive_rig rig;
    for (int n = 0; n < 2000; ++n)
    {
        // The draws sit in a braced list, which is evaluated from left to right, so they go to x,
        // y and z in a fixed order.
        flexbody_wind wind({speed(random), speed(random), speed(random)});
        jointpair_Property<double>(rig.mill, "OptimalPitch") = pitch(random);
        rig.Evaluate({10.0 * speed(random), speed(random), speed(random)});
        const double angle = rig.mill.GetBladeAngle();
        ASSERT_GE(angle, 0.0) << n;
        ASSERT_LE(angle, kAdaptivePi / 2.0) << n;
    }
    // NaN fails ordinary comparisons and could slip through a clamp; here it has to come out as
    // the lower limit.
    EXPECT_EQ(rig.mill.ComputeBladeAngle(std::nan(""), 1.0), 0.0);
}

TEST(windmill_adaptive, FullTurningTorqueForAnyMisalignmentWithTheWindAlongTheAxis)
{
    // The angles stop short of 90°, so the wind keeps a positive part along the axis: 3 cos 89° is
    // still about 0.05 m/s. A torque in proportion to the sine would be nearly zero at 0.01°, yet
    // 50 is expected there too.
    for (const double degrees : {0.01, 1.0, 10.0, 45.0, 89.0})
    {
        SCOPED_TRACE(degrees);
        const double angle = degrees * kAdaptivePi / 180.0;
        flexbody_wind wind({3.0 * std::cos(angle), 3.0 * std::sin(angle), 0.0});
        adaptive_rig rig;
        rig.Evaluate();
        EXPECT_NEAR(AdaptiveLength(rig.suspension.GetTorque()), 50.0, 1e-9);
        // About −z: the axis turns away from the wind it runs with, until it faces into it.
        EXPECT_LT(rig.suspension.GetTorque().z, 0.0);
    }
}

TEST(windmill_adaptive, IntegratesTheAdditionalAngleAtMinusTheWindSpeedAndSendsThreeMessages)
{
    flexbody_wind wind({3.0, 4.0, 0.0});
    adaptive_rig rig;
    body_stepper stepper;
    stepper.Add(&rig.rotor);
    stepper.Add(&rig.suspension);
    stepper.Add(&rig.mill);
    // Prepare comes after the three Add calls and before the first step.
    stepper.Prepare();
    for (int n = 0; n < 100; ++n)
    {
        stepper.Step(0.001);
    }
    // The wind speed is √(3² + 4²) = 5 m/s, so the rate is −5 and 100 steps of 1 ms give −0.5. The
    // rate depends on the size of the wind and not on the axis, so turning bodies do not disturb
    // the result.
    EXPECT_NEAR(rig.mill.GetAdditionalRotationAngle(), -0.5, 1e-9);
    body_messagenames names;
    rig.mill.RegisterMessageNames(names);
    ASSERT_EQ(names.m_Names.GetCount(), 3u);
    EXPECT_TRUE(names.m_Names[0] == qzstring("Mill.BladeAngle"));
    EXPECT_TRUE(names.m_Names[1] == qzstring("Mill.AdditionalRotationAngle"));
    EXPECT_TRUE(names.m_Names[2] == qzstring("Mill.AdditionalRotationOmega"));
    qzmessagepump pump;
    rig.mill.WriteMessages(pump);
    const std::vector<flexbody_record> records = flexbody_Records(pump);
    ASSERT_EQ(records.size(), 3u);
    // Same order as the registered names. No step lies between writing the messages and reading
    // these values, so they describe the same state.
    const double expected[3] = {rig.mill.GetBladeAngle(), rig.mill.GetAdditionalRotationAngle(), -5.0};
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The low half counts up from 1024 in name order, with 1 in the upper half: 66560, 66561,
        // 66562.
        EXPECT_EQ(records[i].id, (1u << 16) | (1024u + i));
        EXPECT_EQ(records[i].type, 2u);
        EXPECT_TRUE(records[i].interpolated);
        double value = 0.0;
        // The size has to match before the copy, or memcpy would read past the payload. Copying
        // also avoids reading a double through a byte pointer.
        ASSERT_EQ(records[i].payload.size(), sizeof(value));
        std::memcpy(&value, records[i].payload.data(), sizeof(value));
        EXPECT_NEAR(value, expected[i], 1e-12);
    }
}

TEST(windmill_adaptive, WithoutRotorOrSuspensionIsInertAndSaysSoOnce)
{
    // Each pass supplies one partner and leaves out the other, so both null checks are reached.
    for (const bool rotorGiven : {false, true})
    {
        SCOPED_TRACE(rotorGiven);
        flexbody_wind wind({5.0, 0.0, 0.0});
        rigidbody body;
        body.Initialise();
        windmill_adaptive mill;
        mill.SetName("Loose");
        jointpair_Property<rigidbody*>(mill, rotorGiven ? "Rotor" : "Suspension") = &body;
        // The capture has to exist before Initialise, since that is where the message is expected.
        qztest_logcapture log;
        mill.Initialise();
        EXPECT_EQ(log.Count("windmill_adaptive 'Loose'"), 1) << log.GetText();
        body.ClearAccumulators();
        mill.Compute(0.0);
        jointpair_ExpectVector(body.GetTorque(), {}, 0.0);
        jointpair_ExpectVector(body.GetForce(), {}, 0.0);
        EXPECT_EQ(mill.GetAdditionalRotationOmega(), 0.0);
        // A wind service is present, so zero calls means the mill gave up before asking for wind.
        EXPECT_EQ(wind.m_Calls, 0);
    }
}
