/*
 * Checks a landing gear strut made of a gas spring, damping and two end stops, acting along the
 * line between a point on each body. Its force depends on the strut's length and closing speed and
 * on one integrated gas state that trails the compression, which makes fast compression stiffer
 * than slow. The static tests set that state by hand, evaluate once and read the force; the others
 * integrate it with fixed bodies or under a real weight. Further cases cover a strut without
 * stroke, coincident points and an absent body.
 */
#include "physics/bodies/fixedbody.h"
#include "physics/bodies/jointpair_testing.h"
#include "physics/bodies/oleo_pneumatic_damper.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmodel_run_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using damper_pair = jointpair<oleo_pneumatic_damper>;

// The damper uses these values in both the set-up and the expected results. The stroke is kMax −
// kMin = 0.1 m, so each centimetre of shortening is 0.1 of compression.
constexpr double kFe = 50.0;    // N, ForceExtended
constexpr double kFc = 400.0;   // N, ForceCompressed
constexpr double kMin = 0.2;    // m, LimitLengthMin
constexpr double kMax = 0.3;    // m, LimitLengthMax
constexpr double kStop = 1e5;   // N/m, LimitSpring
constexpr double kDe = 20.0;    // N s/m, DampingExtended
constexpr double kDc = 100.0;   // N s/m, DampingCompressed
constexpr double kStopD = 50.0; // N s/m, LimitDamping

// A vertical gear leg: Body0 (the airframe) at the origin, Body1 (the wheel) below it; the strut runs from the
// origin to Body1's centre, so its length is Body1's depth.
void Configure(oleo_pneumatic_damper& damper)
{
    // Places the lower point at Body1's centre for a body loaded at depth kMax. A caller that puts
    // the body elsewhere must overwrite R1 before Initialise, or the strut's length will no longer
    // equal the depth.
    jointpair_Property<qzvector3d>(damper, "R1") = {0.0, 0.0, -kMax};
    jointpair_Property<double>(damper, "LimitLengthMin") = kMin;
    jointpair_Property<double>(damper, "LimitLengthMax") = kMax;
    jointpair_Property<double>(damper, "LimitSpring") = kStop;
    jointpair_Property<double>(damper, "LimitDamping") = kStopD;
    jointpair_Property<double>(damper, "ForceExtended") = kFe;
    jointpair_Property<double>(damper, "ForceCompressed") = kFc;
    jointpair_Property<double>(damper, "DampingExtended") = kDe;
    jointpair_Property<double>(damper, "DampingCompressed") = kDc;
}

// A ready strut at full extension. The base loads the bodies and sets the references first, so
// Initialise finds both when the properties are in place.
struct damper_leg : damper_pair
{
    damper_leg()
        : damper_pair({0.0, 0.0, -kMax})
    {
        Configure(joint);
        joint.Initialise();
    }

    // The strut at length (Body1 that far below), its gas state at x, closing at closing m/s; returns the force.
    double At(double length, double x, double closing = 0.0)
    {
        // The state goes in before the evaluation because the gas force is computed from it. Body1
        // hangs below, so a positive closing speed is upwards motion, and a positive result pushes
        // the bodies apart.
        joint.SetStates(0.0, &x);
        Evaluate({0.0, 0.0, -length}, {0.0, 0.0, closing});
        return joint.GetForce();
    }
};
} // namespace

TEST(oleo_pneumatic_damper, GasForceHardensUnderFastCompressionAndStopsPushBack)
{
    struct Case
    {
        const char* what;
        double length, x;
        double force;
    };

    // Settled means x equals the compression c. If x is still 0 at full compression the gas force
    // is four times as large, 1600 N. In the stops c is held within 0 to 1 and the spring is added
    // to the end value: 400 + 0.01 * 1e5 = 1400 N below, 50 − 1000 = −950 N above. Half way gives
    // 100 + 37.5 = 137.5 N.
    const Case cases[] = {
        {"full extension", kMax, 0.0, kFe},
        {"full compression, settled", kMin, 1.0, kFc},
        {"just jumped to full compression", kMin, 0.0, 4.0 * kFc},
        {"0.01 m into the lower stop", kMin - 0.01, 1.0, kFc + 0.01 * kStop},
        {"0.01 m beyond the upper stop", kMax + 0.01, 0.0, kFe - 0.01 * kStop},
        {"half way, settled", 0.25, 0.5, kFc * 0.25 + kFe * 0.75},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        damper_leg leg;
        EXPECT_NEAR(leg.At(c.length, c.x), c.force, 1e-9);
        // Positive force pushes Body1 (below) down and Body0 up.
        jointpair_ExpectVector(leg.body1.GetForce(), {0.0, 0.0, -c.force}, 1e-9);
        jointpair_ExpectVector(leg.NetForce(), {}, 1e-12);
        jointpair_ExpectVector(leg.NetMoment(), {}, 1e-12);
    }
}

TEST(oleo_pneumatic_damper, SteadyForceAndDampingBlendWithTheSquareOfTheCompression)
{
    for (int i = 0; i <= 10; ++i)
    {
        const double c = 0.1 * i;
        SCOPED_TRACE(c);
        damper_leg leg;
        const double length = kMax - c * (kMax - kMin);
        // With x = c the hardening drops out, leaving the steady curve.
        EXPECT_NEAR(leg.At(length, c), kFc * c * c + kFe * (1.0 - c * c), 1e-9);
        EXPECT_NEAR(leg.joint.GetCompression(), c, 1e-12);
        // Extending at 1 m/s (Body1 moving down): the blended damping holds it back.
        EXPECT_NEAR(leg.At(length, c, -1.0), kFc * c * c + kFe * (1.0 - c * c) - (kDe * (1.0 - c * c) + kDc * c * c),
                    1e-9);
    }
}

TEST(oleo_pneumatic_damper, GasStateFollowsAStepInCompressionWithAQuarterSecond)
{
    const double c = 0.6;
    // Two fixed bodies hold the length at 0.24 m, so the compression stays at 0.6 and only the gas
    // state changes.
    fixedbody airframe;
    fixedbody wheel;
    wheel.SetR0({0.0, 0.0, -(kMax - c * (kMax - kMin))});
    airframe.Initialise();
    wheel.Initialise();
    oleo_pneumatic_damper damper;
    Configure(damper);
    jointpair_Property<rigidbody*>(damper, "Body0") = &airframe;
    jointpair_Property<rigidbody*>(damper, "Body1") = &wheel;
    // Replaces the value from Configure. With the point left at −kMax the strut would measure 0.3
    // m and have no compression to follow.
    jointpair_Property<qzvector3d>(damper, "R1") = wheel.GetR0();
    damper.Initialise();
    body_stepper stepper;
    stepper.Add(&airframe);
    stepper.Add(&wheel);
    stepper.Add(&damper);
    stepper.Prepare();
    EXPECT_EQ(stepper.GetKinds()[28], 0x20000);
    const double h = 0.001;
    for (int i = 1; i <= 1500; ++i)
    {
        stepper.Step(h);
        if (i % 100 == 0)
        {
            const double t = h * i;
            SCOPED_TRACE(t);
            // The state starts at 0 and closes the gap to c at a rate of 4 per second: after 0.2 s
            // it is 0.6 * (1 − e^−0.8), about 0.33, and after 1.5 s about 0.599.
            EXPECT_NEAR(damper.GetGasState(), c * (1.0 - std::exp(-4.0 * t)), 0.01 * c);
        }
    }
}

TEST(oleo_pneumatic_damper, ScalingMovesOnlyItsGeometry)
{
    // Supplies the same configuration without scaling for the comparison by key below.
    damper_leg reference;
    oleo_pneumatic_damper scaled;
    Configure(scaled);
    jointpair_Property<qzvector3d>(scaled, "R0") = {0.5, 0.0, 1.0};
    jointpair_Property<double>(scaled, "Stroke") = 0.3;
    // The second factor differs from 1 so that a force, stiffness or damping that wrongly took it
    // would show.
    scaled.ApplyScale(2.0, 5.0);
    jointpair_ExpectVector(jointpair_Property<qzvector3d>(scaled, "R0"), {1.0, 0.0, 2.0}, 0.0);
    jointpair_ExpectVector(jointpair_Property<qzvector3d>(scaled, "R1"), {0.0, 0.0, -2.0 * kMax}, 0.0);
    EXPECT_DOUBLE_EQ(jointpair_Property<double>(scaled, "Stroke"), 0.6);
    const char* unscaled[] = {"LimitLengthMin", "LimitLengthMax",  "LimitSpring",     "LimitDamping",
                              "ForceExtended",  "ForceCompressed", "DampingExtended", "DampingCompressed"};
    for (const char* key : unscaled)
    {
        EXPECT_EQ(jointpair_Property<double>(scaled, key), jointpair_Property<double>(reference.joint, key)) << key;
    }
    // Initialise replaces the scaled Stroke by the unscaled limits' difference.
    scaled.Initialise();
    // The limits did not scale, so the stroke is back at 0.1 m and the 0.6 m written by scaling is
    // lost.
    EXPECT_DOUBLE_EQ(scaled.GetStroke(), kMax - kMin);
}

TEST(oleo_pneumatic_damper, WithoutStrokeOnlyItsEndStopsAct)
{
    damper_pair pair({0.0, 0.0, -kMax});
    Configure(pair.joint);
    // Equal limits make the stroke zero, so no compression can be formed as a fraction of it.
    jointpair_Property<double>(pair.joint, "LimitLengthMin") = kMax;
    qztest_logcapture log;
    pair.joint.Initialise();
    EXPECT_EQ(log.Count("WARNING: oleo_pneumatic_damper '' has LimitLengthMax 0.300000 not above LimitLengthMin "
                        "0.300000; only its end stops act\n"),
              1)
        << log.GetText();
    // A gas state other than zero shows that neither the force nor the derivative uses it in this
    // case.
    const double x = 0.5;
    pair.joint.SetStates(0.0, &x);

    const struct
    {
        double length, force;
    } cases[] = {{kMax, 0.0}, {kMax - 0.01, 0.01 * kStop}, {kMax + 0.02, -0.02 * kStop}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        pair.Evaluate({0.0, 0.0, -c.length});
        EXPECT_NEAR(pair.joint.GetForce(), c.force, 1e-9);
        EXPECT_TRUE(jointpair_IsFinite(pair.body1.GetForce()));
        // Preset to 1 so that the zero must really be written by GetDerivatives.
        double dx = 1.0;
        pair.joint.GetDerivatives(0.0, nullptr, &dx);
        EXPECT_EQ(dx, 0.0);
    }
    // The warning belongs to Initialise; the evaluations in the loop add none.
    EXPECT_EQ(log.Count("WARNING"), 1);
}

TEST(oleo_pneumatic_damper, CoincidentPointsZeroForcesOrAMissingBodyGiveNoNumberlessForce)
{
    // Default properties: no stroke, no forces, both points at the origin.
    damper_pair bare({0.0, 0.0, 0.0});
    bare.joint.Initialise();
    // The three positions are coincident points, then Body1 below and above, each with a velocity
    // so that the damping takes part.
    for (const qzvector3d& position : {qzvector3d{}, qzvector3d{0.0, 0.0, -0.5}, qzvector3d{0.0, 0.0, 0.5}})
    {
        bare.Evaluate(position, {0.0, 0.0, 1.0});
        EXPECT_TRUE(jointpair_IsFinite(bare.body0.GetForce()));
        EXPECT_TRUE(jointpair_IsFinite(bare.body1.GetForce()));
    }

    damper_leg zero;
    jointpair_Property<double>(zero.joint, "ForceExtended") = 0.0;
    jointpair_Property<double>(zero.joint, "ForceCompressed") = 0.0;
    // The exact comparison also fails for a NaN, which a ratio of the two zero forces would
    // produce.
    EXPECT_EQ(zero.At(0.25, 0.0), 0.0);

    damper_leg coincident;
    // Compression 0.5 against a state of 0.2 makes the state move, so the zero derivative checked
    // afterwards cannot be left over from a strut at rest.
    coincident.At(0.25, 0.2);
    EXPECT_NE(coincident.joint.GetForce(), 0.0);
    double dx = 0.0;
    coincident.joint.GetDerivatives(0.0, nullptr, &dx);
    EXPECT_NE(dx, 0.0);
    // Half a millimetre apart counts as coincident. This evaluation must replace both the earlier
    // force and the earlier derivative.
    coincident.Evaluate({0.0, 0.0, -0.0005});
    jointpair_ExpectVector(coincident.body1.GetForce(), {}, 0.0);
    coincident.joint.GetDerivatives(0.0, nullptr, &dx);
    EXPECT_EQ(dx, 0.0); // the gas state stays where it is

    damper_pair missing({0.0, 0.0, -kMax});
    Configure(missing.joint);
    jointpair_Property<rigidbody*>(missing.joint, "Body0") = nullptr;
    qztest_logcapture log;
    missing.joint.Initialise();
    missing.Evaluate({0.0, 0.0, -kMin});
    EXPECT_EQ(log.Count("WARNING: oleo_pneumatic_damper '' lacks Body0 or Body1; it applies nothing\n"), 1)
        << log.GetText();
    jointpair_ExpectVector(missing.body1.GetForce(), {}, 0.0);
}

TEST(oleo_pneumatic_damper, DefinitionCarriesAWeightOnTheSettledStrut)
{
    qztest_logcapture log;
    qzmodel_testrun run("<[file][][]\n<[section][dynamics][]\n"
                        "<[fixedbody][][fixedbody]\n<[string8][Name][Ground]>\n>\n"
                        "<[rigidbody][][rigidbody]\n<[string8][Name][Plane]>\n<[float64][Mass][10]>\n"
                        "<[qzvector3d][R0][0 0 0.3]>\n>\n"
                        "<[oleo_pneumatic_damper][][oleo_pneumatic_damper]\n<[string8][Name][Leg]>\n"
                        "<[string8][Body0][Ground]>\n<[string8][Body1][Plane]>\n<[qzvector3d][R1][0 0 0.3]>\n"
                        "<[float64][LimitLengthMin][0.1]>\n<[float64][LimitLengthMax][0.3]>\n"
                        "<[float64][LimitSpring][100000]>\n<[float64][LimitDamping][1000]>\n"
                        "<[float64][ForceExtended][20]>\n<[float64][ForceCompressed][300]>\n"
                        "<[float64][DampingExtended][100]>\n<[float64][DampingCompressed][300]>\n>\n>\n>\n");
    ASSERT_TRUE(run.IsRead());
    EXPECT_EQ(log.Count("WARNING"), 0) << log.GetText();
    oleo_pneumatic_damper* leg = run.Find<oleo_pneumatic_damper>("Leg");
    rigidbody* plane = run.Find<rigidbody>("Plane");
    ASSERT_NE(leg, nullptr);
    ASSERT_NE(plane, nullptr);
    EXPECT_DOUBLE_EQ(leg->GetStroke(), 0.2);
    // The 20 N at full extension cannot hold the weight, so the body sinks. Ten seconds are 40
    // time constants of the gas state, ample for it to catch up with the compression.
    run.Step(0.001, 10000);
    // Settled: the gas force 300 c² + 20 (1 − c²) carries the 98.1 N weight.
    const double c = std::sqrt((10.0 * rigidbody::kGravity - 20.0) / 280.0);
    EXPECT_NEAR(leg->GetCompression(), c, 1e-4);
    EXPECT_NEAR(leg->GetGasState(), c, 1e-4);
    EXPECT_NEAR(plane->GetPosition().z, 0.3 - 0.2 * c, 1e-4);

    EXPECT_EQ(jointpair_MemberNames(oleo_pneumatic_damper::GetType()),
              (std::vector<std::string>{"Body0", "Body1", "R0", "R1", "Stroke", "LimitLengthMin", "LimitLengthMax",
                                        "LimitSpring", "LimitDamping", "ForceExtended", "ForceCompressed",
                                        "DampingExtended", "DampingCompressed"}));
    // The single continuous state is the gas state.
    EXPECT_EQ(leg->GetContinuousStateCount(), 1);
    EXPECT_EQ(leg->GetDiscreteStateSize(), 0);
}
