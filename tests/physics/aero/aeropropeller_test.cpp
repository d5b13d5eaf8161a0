/*
 * Tests a propeller model, first its property handling and fault cases, then its forces against
 * momentum theory and published coefficient ranges. A typical test sets properties, calls
 * Initialise on the rig, writes the shaft speed and reads the load from Evaluate. Where the
 * induced velocity matters, Settle runs before the final Evaluate, since thrust and torque depend
 * on it. Measure packs that order into one call and returns coefficients free of size, speed and
 * density. One test replaces the rig's hand-set speed with a driveshaft and engine to check the
 * torque balance.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_u8.h"
#include "physics/aero/aeropropeller.h"
#include "physics/aero/airfoil.h"
#include "physics/aero/propeller.h"
#include "physics/aero/qzpropeller_testing.h"
#include "physics/model/qzmessagepump.h"
#include "physics/power/driveshaft.h"
#include "physics/signal/telemetry.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr double kPi = std::numbers::pi;

using propeller_rig = qzpropeller_rig<aeropropeller>;

// Records every value pushed through a link of the propeller.
std::vector<double>* RecordOutput(qzuniverse& object, const char* key, std::vector<double>& values)
{
    qzsetoutput<double>* link = qzpropeller_Member<qzsetoutput<double>>(object, key);
    if (link != nullptr)
    {
        // The lambda refers to the caller's vector and does not copy it, so the vector has to live
        // as long as the propeller can still push values.
        qzmember_BindOutput(*link, [&values](double value) { values.push_back(value); });
    }
    return link != nullptr ? &values : nullptr;
}

// Tests compare the result with exactly 0.0; a NaN component makes the root NaN, which equals
// nothing, so such a force fails too.
double VectorLength(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}

// Thrust and power coefficients after the induced velocity settled, at advance ratio j.
struct coefficients
{
    double thrust = 0.0; // C_T = T / (ρ n² D⁴)
    double power = 0.0;  // C_P = P / (ρ n³ D⁵)
};

// The flight speed is derived from j, so a faster shaft also means faster flight: j = 0.2 at 400
// rad/s gives n = 63.66 rev/s and 0.2 · 63.66 · 0.74 = 9.42 m/s. Changing omega alone thus keeps
// the flow angles on the blades.
coefficients Measure(double j, double omega, double altitude, double pitch = 0.37)
{
    // Has to match the propeller's default radius of 0.37, because the rig is not given a
    // diameter; with another radius both coefficients would be scaled wrongly.
    const double diameter = 2.0 * 0.37;
    const double n = omega / (2.0 * kPi);
    propeller_rig r({0.0, 0.0, altitude}, {j * n * diameter, 0.0, 0.0});
    *qzpowertrain_Property<double>(r.prop, "Pitch") = pitch;
    r.speed = omega;
    r.Initialise();
    // Settle comes before the last Evaluate, so that thrust and torque belong to the steady
    // induced velocity and not to its starting value.
    r.Settle();
    r.Evaluate();
    const double rho = r.Density();
    // The air's torque on the shaft is negative in normal running, so the power uses its absolute
    // value.
    return {r.prop.GetThrust() / (rho * n * n * std::pow(diameter, 4.0)),
            std::fabs(r.prop.GetShaftTorque() * omega) / (rho * n * n * n * std::pow(diameter, 5.0))};
}
} // namespace

TEST(aeropropeller, RegistersThirtyTwoPropertiesInOrder)
{
    // The position counts as well as the name: a property inserted in the middle shifts all that
    // follow and fails here.
    const char* keys[] = {"R0",
                          "X0",
                          "Y0",
                          "Z0",
                          "Radius",
                          "Pitch",
                          "Twist",
                          "CutOut",
                          "Inertia",
                          "LateralDragCoefficient",
                          "Body",
                          "Airfoil",
                          "EngineRotationSpeed",
                          "AddTorque",
                          "AddInertia",
                          "PitchControl",
                          "PitchChange",
                          "NumberBlades",
                          "AspectRatio",
                          "Damage",
                          "LateralForceCoefficient",
                          "Folding",
                          "TorqueReduction",
                          "LinearTwist",
                          "VariablePitch",
                          "GetWash",
                          "GetPosition",
                          "GetRadius",
                          "DamageOnCrash",
                          "SideThrust",
                          "DownThrust",
                          "RotationSpeedStall"};
    const qztype& type = aeropropeller::GetType();
    ASSERT_EQ(type.GetMembers().GetCount(), 32u);
    for (uint32_t i = 0; i < 32; ++i)
    {
        EXPECT_EQ(std::string(type.GetMembers()[i]->GetName().text, type.GetMembers()[i]->GetName().length), keys[i]);
    }
    EXPECT_EQ(type.GetCategory(), 32u);
    EXPECT_TRUE(type.IsDerivedFrom(qzuniverse::GetType()));
    // The reduced class is no aeropropeller: a wing's Propeller reference must not accept it.
    EXPECT_FALSE(propeller::GetType().IsDerivedFrom(type));
    qztyped_pointer made = qzuniverse::GetType().CreateByName("aeropropeller", 13);
    ASSERT_NE(made.object, nullptr);
    delete static_cast<qzuniverse*>(made.object);
}

TEST(aeropropeller, DefaultAirfoilHasPropellerDrag)
{
    aeropropeller prop;
    ASSERT_EQ(prop.GetAirfoil(), &aeropropeller::GetDefaultAirfoil());
    EXPECT_EQ(prop.GetAirfoil()->GetCoefficient(airfoil_coefficient::Cd0), 0.04);
    EXPECT_EQ(prop.GetAirfoil()->GetCoefficient(airfoil_coefficient::ClAlpha), 6.28);
}

TEST(aeropropeller, ProducesForceFromTheStallSpeedOn)
{
    propeller_rig r;
    r.Initialise();
    const double start[2] = {2.0, 0.0};
    r.prop.SetStates(0.0, start);
    r.speed = 50.0;
    const qzpropeller_load at = r.Evaluate();
    EXPECT_GT(at.force.x, 0.0);

    // The largest double below 50, which shows that the limit belongs to the working range: 50
    // itself still gives force.
    r.speed = std::nextafter(50.0, 0.0);
    const qzpropeller_load below = r.Evaluate();
    EXPECT_EQ(VectorLength(below.force), 0.0);
    EXPECT_EQ(VectorLength(below.torque), 0.0);
    double dy[2] = {};
    r.prop.GetDerivatives(0.0, start, dy);
    // Below the stall speed the first state decays towards zero: from its start of 2.0, a rate of
    // −200 means (0 − 2.0) · 100 per second.
    EXPECT_EQ(dy[0], -200.0);
    EXPECT_EQ(dy[1], r.speed); // the blades keep turning with the shaft
}

TEST(aeropropeller, UnboundOrNotANumberSpeedGivesNoForce)
{
    propeller_rig r;
    r.Initialise();
    const double values[] = {0.0, -500.0, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (const double value : values)
    {
        SCOPED_TRACE(value);
        r.speed = value;
        const qzpropeller_load load = r.Evaluate();
        EXPECT_EQ(VectorLength(load.force), 0.0);
        EXPECT_EQ(VectorLength(load.torque), 0.0);
    }
    // The angle follows the shaft, so a bad reading must not stay in it once the input recovers.
    double dy[2] = {};
    // The speed is still NaN, the last entry of the list; the angle's rate has to be 0 or the
    // angle would become NaN for good.
    r.prop.GetDerivatives(0.0, nullptr, dy);
    EXPECT_EQ(dy[1], 0.0);
    r.speed = 400.0;
    EXPECT_TRUE(std::isfinite(r.Evaluate().force.x));
    aeropropeller unbound;
    rigidbody body;
    body.Initialise();
    unbound.SetBody(&body);
    unbound.Initialise();
    // Only the change counts, so a force that the body already holds does not disturb the check.
    const qzvector3d before = body.GetForce();
    unbound.Compute(0.0);
    EXPECT_EQ(VectorLength(qzbodymath_Subtract(body.GetForce(), before)), 0.0);
}

TEST(aeropropeller, WithoutBodyLogsAndComputesNothing)
{
    aeropropeller prop;
    double speed = 400.0;
    qzpowertrain_SetInput(prop, "EngineRotationSpeed", &speed);
    std::vector<double> inertia;
    RecordOutput(prop, "AddInertia", inertia);
    qztest_logcapture log;
    prop.Initialise();
    prop.Compute(0.0);
    prop.Compute(0.0);
    // One message for Initialise and two Compute calls together: the lack of a body is reported
    // once, not at each step.
    EXPECT_EQ(log.Count("has no Body"), 1);
    EXPECT_EQ(prop.GetThrust(), 0.0);
    EXPECT_EQ(inertia.size(), 2u); // the shaft still feels the propeller's inertia
    EXPECT_EQ(prop.GetPosition().x, 0.0);
    EXPECT_EQ(prop.GetWash().x, 0.0);
}

TEST(aeropropeller, DamageHonoursFoldingBladesAndReportsTheCrash)
{
    struct scenario
    {
        bool folding;
        double speed;
        bool damaged;
    };

    // Folding blades survive up to and including 20 and break just above it; rigid blades break
    // even at standstill.
    const scenario cases[] = {{true, 20.0, false}, {true, 20.001, true}, {false, 0.0, true}, {false, 20.0, true}};
    for (const scenario& c : cases)
    {
        SCOPED_TRACE(c.speed);
        propeller_rig r;
        telemetry hub;
        r.prop.SetTelemetry(&hub);
        *qzpowertrain_Property<bool>(r.prop, "Folding") = c.folding;
        std::vector<double> passed;
        RecordOutput(r.prop, "DamageOnCrash", passed);
        r.Initialise();
        r.speed = c.speed;
        r.Evaluate();
        // The 7.0 given here is not what DamageOnCrash passes on: the link gets a single 0.0, and
        // nothing if the blades survive.
        r.prop.Damage(7.0);
        EXPECT_EQ(r.prop.IsDamaged(), c.damaged);
        EXPECT_EQ(hub.GetCrash(), c.damaged);
        EXPECT_EQ(passed, c.damaged ? std::vector<double>{0.0} : std::vector<double>{});
    }
}

TEST(aeropropeller, DamagedPropellerIsSilentUntilReset)
{
    propeller_rig r;
    r.Initialise();
    r.speed = 400.0;
    r.prop.Damage(0.0);
    EXPECT_EQ(VectorLength(r.Evaluate().force), 0.0);
    uint8_t saved = 0;
    r.prop.SaveDiscreteState(&saved);
    EXPECT_EQ(saved, 1);
    // The damage is kept in the discrete state as one byte, so writing 0 back repairs the
    // propeller without Initialise.
    const uint8_t repaired = 0;
    r.prop.RestoreDiscreteState(&repaired);
    EXPECT_GT(r.Evaluate().force.x, 0.0);
    r.prop.Damage(0.0);
    r.Initialise(); // Initialise repairs as well
    EXPECT_FALSE(r.prop.IsDamaged());
}

TEST(aeropropeller, ClampsNumberBladesInTheProperty)
{
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 2}, {1, 2}, {2, 2}, {5, 5}, {8, 8}, {9, 8}, {1000, 8}};
    for (const auto& [given, kept] : cases)
    {
        SCOPED_TRACE(given);
        aeropropeller prop;
        *qzpowertrain_Property<uint32_t>(prop, "NumberBlades") = given;
        prop.Initialise();
        // The limits 2 and 8 are written back into the property itself, so a reader sees 2 after
        // setting 0 and 8 after setting 9.
        EXPECT_EQ(*qzpowertrain_Property<uint32_t>(prop, "NumberBlades"), kept);
    }
}

TEST(aeropropeller, AnglesFromTheAxisAndBack)
{
    struct scenario
    {
        qzvector3d axis;
        double side;
        double down;
    };

    const double s = std::sqrt(0.5);
    const scenario cases[] = {
        {{-1.0, 0.0, 0.0}, 0.0, 0.0},       // backward branch
        {{-s, 0.0, s}, 0.0, kPi / 4.0},     // backward and climbing: +asin
        {{s, 0.0, s}, 0.0, -kPi / 4.0},     // forward: −asin
        {{s, s, 0.0}, -kPi / 4.0, 0.0},     // yawed
        {{0.0, 1.0, 0.0}, -kPi / 2.0, 0.0}, // across: the special cases
        {{0.0, -1.0, 0.0}, kPi / 2.0, 0.0},
    };
    for (const scenario& c : cases)
    {
        SCOPED_TRACE(c.axis.x);
        aeropropeller prop;
        *qzpowertrain_Property<qzvector3d>(prop, "X0") = c.axis;
        // Initialise derives the two angles from the axis; PropertiesChanged further down goes the
        // other way and rebuilds the axis from the angles.
        prop.Initialise();
        EXPECT_NEAR(*qzpowertrain_Property<double>(prop, "SideThrust"), c.side, 1e-12);
        EXPECT_NEAR(*qzpowertrain_Property<double>(prop, "DownThrust"), c.down, 1e-12);
        // Leaves out the two sideways axes, whose x is 0; the others have |x| of 1 or 0.707 and
        // must survive the round trip, sign of x included.
        if (std::fabs(c.axis.x) > 0.5)
        {
            prop.PropertiesChanged();
            const qzvector3d rebuilt = *qzpowertrain_Property<qzvector3d>(prop, "X0");
            EXPECT_NEAR(rebuilt.x, c.axis.x, 1e-12);
            EXPECT_NEAR(rebuilt.y, c.axis.y, 1e-12);
            EXPECT_NEAR(rebuilt.z, c.axis.z, 1e-12);
        }
    }
}

TEST(aeropropeller, StraightUpDownThrustLeavesTheAxes)
{
    for (const double down : {kPi / 2.0, -kPi / 2.0})
    {
        aeropropeller prop;
        // Already a unit vector (0.36 + 0.64 = 1). At ±π/2 the axis is left as it stands, hence
        // the exact comparisons below.
        const qzvector3d axis = {0.6, 0.0, 0.8};
        *qzpowertrain_Property<qzvector3d>(prop, "X0") = axis;
        *qzpowertrain_Property<double>(prop, "DownThrust") = down;
        prop.PropertiesChanged();
        const qzvector3d kept = *qzpowertrain_Property<qzvector3d>(prop, "X0");
        EXPECT_EQ(kept.x, axis.x);
        EXPECT_EQ(kept.z, axis.z);
    }
    aeropropeller prop;
    *qzpowertrain_Property<double>(prop, "SideThrust") = kPi / 2.0;
    *qzpowertrain_Property<double>(prop, "DownThrust") = 0.0;
    prop.PropertiesChanged();
    const qzvector3d turned = *qzpowertrain_Property<qzvector3d>(prop, "X0");
    // A quarter turn of SideThrust is an ordinary case: it gives −y, matching the row of the angle
    // test where (0, −1, 0) yields π/2. Y0 has to turn along and stay perpendicular.
    EXPECT_NEAR(turned.y, -1.0, 1e-12);
    const qzvector3d y = *qzpowertrain_Property<qzvector3d>(prop, "Y0");
    EXPECT_NEAR(qzbodymath_Dot(y, turned), 0.0, 1e-12);
}

TEST(aeropropeller, ScalesLengthsAndInertiaOnly)
{
    aeropropeller prop;
    *qzpowertrain_Property<qzvector3d>(prop, "R0") = {1.0, -2.0, 0.5};
    prop.ApplyScale(2.0, 1.0);
    EXPECT_EQ(*qzpowertrain_Property<double>(prop, "Radius"), 0.74);
    EXPECT_EQ(*qzpowertrain_Property<double>(prop, "Pitch"), 0.74);
    EXPECT_EQ(qzpowertrain_Property<qzvector3d>(prop, "R0")->y, -4.0);
    EXPECT_DOUBLE_EQ(*qzpowertrain_Property<double>(prop, "Inertia"), 0.064);
    EXPECT_EQ(*qzpowertrain_Property<double>(prop, "CutOut"), 0.2);
    EXPECT_EQ(*qzpowertrain_Property<double>(prop, "AspectRatio"), 9.0);
    EXPECT_EQ(*qzpowertrain_Property<double>(prop, "Twist"), -0.05);
}

TEST(aeropropeller, ReverseVariablePitchBrakesTheShaftNotTheAirframe)
{
    for (const bool variable : {false, true})
    {
        SCOPED_TRACE(variable);
        propeller_rig r;
        *qzpowertrain_Property<bool>(r.prop, "VariablePitch") = variable;
        *qzpowertrain_Property<bool>(r.prop, "LinearTwist") = true;
        *qzpowertrain_Property<double>(r.prop, "PitchChange") = 0.3;
        // Full negative control turns the blades back by PitchChange until thrust reverses.
        // LinearTwist is set because pitch control has no effect without it.
        const double reverse = -1.0;
        qzpowertrain_SetInput(r.prop, "PitchControl", &reverse);
        std::vector<double> torques;
        RecordOutput(r.prop, "AddTorque", torques);
        r.Initialise();
        r.speed = 300.0;
        const qzpropeller_load load = r.Evaluate();
        ASSERT_LT(r.prop.GetThrust(), 0.0);
        ASSERT_EQ(torques.size(), 1u);
        EXPECT_LT(torques[0], 0.0); // the air still drags the blades
        // The propeller sits at the body's origin, so any torque on the body is the reaction torque.
        if (variable)
        {
            // With variable pitch in reverse the shaft is still braked but the body gets no
            // reaction torque; with fixed pitch the body gets the same torque as the shaft, sign
            // included.
            EXPECT_EQ(VectorLength(load.torque), 0.0);
        }
        else
        {
            EXPECT_NEAR(load.torque.x, torques[0], 1e-9);
        }
    }
}

TEST(aeropropeller, CollectivePitchActsOnlyWithLinearTwist)
{
    double thrust[2][2] = {};
    for (const bool linear : {false, true})
    {
        for (const int control : {0, 1})
        {
            propeller_rig r;
            *qzpowertrain_Property<bool>(r.prop, "LinearTwist") = linear;
            *qzpowertrain_Property<double>(r.prop, "PitchChange") = 0.1;
            const double value = control;
            qzpowertrain_SetInput(r.prop, "PitchControl", &value);
            r.Initialise();
            r.speed = 300.0;
            r.Evaluate();
            thrust[linear][control] = r.prop.GetThrust();
        }
    }
    // Exact equality: without linear twist the control must not enter the calculation at all.
    EXPECT_EQ(thrust[0][0], thrust[0][1]);
    EXPECT_GT(thrust[1][1], thrust[1][0]);
}

TEST(aeropropeller, HoverInducedVelocityMatchesMomentumTheory)
{
    propeller_rig r;
    r.Initialise();
    r.speed = 400.0;
    r.Settle();
    r.Evaluate();
    const double area = kPi * 0.37 * 0.37;
    const double ideal = std::sqrt(r.prop.GetThrust() / (2.0 * r.Density() * area));
    ASSERT_GT(ideal, 0.37 / 2.0);
    EXPECT_NEAR(r.prop.GetInducedVelocity(), ideal, 1e-6 * ideal);
    // In momentum theory the far wake moves at twice the velocity induced at the disc, and GetWash
    // reports the far value.
    EXPECT_NEAR(VectorLength(r.prop.GetWash()), 2.0 * r.prop.GetInducedVelocity(), 1e-12);

    // Figure of merit: ideal induced power over shaft power; below 1 by physics, above 0.2 for a sound rotor.
    const double power = std::fabs(r.prop.GetShaftTorque() * r.speed);
    // T^1.5 / √(2ρA) is thrust times the ideal induced velocity, the least power that can hold
    // this thrust in hover.
    const double merit = std::pow(r.prop.GetThrust(), 1.5) / (std::sqrt(2.0 * r.Density() * area) * power);
    EXPECT_LT(merit, 1.0);
    EXPECT_GT(merit, 0.2);
}

TEST(aeropropeller, AxialFlightStaysBelowFroudeEfficiency)
{
    const double area = kPi * 0.37 * 0.37;
    for (const double v : {2.0, 5.0, 10.0})
    {
        SCOPED_TRACE(v);
        propeller_rig r({0.0, 0.0, 0.0}, {v, 0.0, 0.0});
        r.Initialise();
        r.speed = 400.0;
        r.Settle();
        r.Evaluate();
        const double thrust = r.prop.GetThrust();
        const double power = std::fabs(r.prop.GetShaftTorque() * r.speed);
        ASSERT_GT(thrust, 0.0);
        // The efficiency limit of an ideal disc. If thrust is 3 times ½ρv²A, the root is 2 and the
        // limit 2 / 3. It divides by v², so the speeds start above zero.
        const double froude = 2.0 / (1.0 + std::sqrt(1.0 + thrust / (0.5 * r.Density() * v * v * area)));
        EXPECT_LT(thrust * v / power, froude);
        EXPECT_GE(power, thrust * v); // the shaft gives at least the thrust power
    }
}

TEST(aeropropeller, CoefficientsDependOnAdvanceRatioOnly)
{
    // All three lie below the zero-thrust point near 0.5, so the reference thrust is positive and
    // can serve as a relative tolerance.
    for (const double j : {0.0, 0.2, 0.4})
    {
        SCOPED_TRACE(j);
        const coefficients reference = Measure(j, 400.0, 0.0);
        // Thrust itself grows by 1.75² = 3.06 and power by 1.75³ = 5.36; only the coefficients
        // should stay.
        const coefficients faster = Measure(j, 700.0, 0.0);
        const coefficients higher = Measure(j, 400.0, 3000.0);
        EXPECT_NEAR(faster.thrust, reference.thrust, 1e-6 * reference.thrust);
        EXPECT_NEAR(faster.power, reference.power, 1e-6 * reference.power);
        EXPECT_NEAR(higher.thrust, reference.thrust, 1e-6 * reference.thrust);
        EXPECT_NEAR(higher.power, reference.power, 1e-6 * reference.power);
    }
}

TEST(aeropropeller, ThrustFallsWithAdvanceRatioToZeroNearPitchRatio)
{
    for (const double ratio : {0.5, 0.8})
    {
        SCOPED_TRACE(ratio);
        const double pitch = ratio * 0.74;
        double previous = Measure(0.0, 400.0, 0.0, pitch).thrust;
        double crossing = -1.0;
        for (double j = 0.05; j <= 1.2 * ratio; j += 0.05)
        {
            const double thrust = Measure(j, 400.0, 0.0, pitch).thrust;
            EXPECT_LT(thrust, previous);
            if (previous > 0.0 && thrust <= 0.0)
            {
                // Straight line between the last two samples: 0.004 at j = 0.50 and −0.012 at 0.55
                // give 0.50 + 0.05 · 0.004 / 0.016 = 0.5125.
                crossing = (j - 0.05) + 0.05 * previous / (previous - thrust);
            }
            previous = thrust;
        }
        EXPECT_NEAR(crossing, ratio, 0.1 * ratio);
    }
}

TEST(aeropropeller, StaticCoefficientsLieInTheMeasuredBand)
{
    // Wind-tunnel series of small model propellers of pitch ratio about 0.5: C_T 0.05..0.15, C_P 0.02..0.08.
    const coefficients still = Measure(0.0, 400.0, 0.0);
    // The default pitch 0.37 over the diameter 0.74 is a pitch ratio of 0.5, the one the band is
    // for.
    EXPECT_GT(still.thrust, 0.05);
    EXPECT_LT(still.thrust, 0.15);
    EXPECT_GT(still.power, 0.02);
    EXPECT_LT(still.power, 0.08);
}

TEST(aeropropeller, EngineAndPropellerBalanceOnTheShaft)
{
    propeller_rig r;
    driveshaft shaft;
    qzpowertrain_testengine engine(2.0, 0.001);
    ASSERT_TRUE(qzpowertrain_BindInput(engine.m_RotationSpeed, shaft, "GetRotationSpeed"));
    ASSERT_TRUE(qzpowertrain_BindOutput(engine.m_AddTorque, shaft, "AddTorque"));
    ASSERT_TRUE(qzpowertrain_BindOutput(engine.m_AddInertia, shaft, "AddInertia"));
    // The propeller now reads the shaft's speed instead of the rig's speed field, and its torque
    // and inertia go to the same shaft as the engine's.
    ASSERT_TRUE(qzpowertrain_Connect(r.prop, "EngineRotationSpeed", shaft, "GetRotationSpeed"));
    ASSERT_TRUE(qzpowertrain_Connect(r.prop, "AddTorque", shaft, "AddTorque"));
    ASSERT_TRUE(qzpowertrain_Connect(r.prop, "AddInertia", shaft, "AddInertia"));
    r.Initialise();
    // A speed of 100 is above the stall speed of 50, so the blades take torque from the first step
    // on.
    const double start[2] = {0.0, 100.0};
    shaft.SetStates(0.0, start);

    body_stepper stepper;
    stepper.Add(&shaft);
    stepper.Add(&engine);
    stepper.Add(&r.prop);
    stepper.Prepare();
    // 30000 steps of 1 ms are 30 s, long enough for the shaft to reach its steady speed.
    stepper.Step(0.001, 30000);
    // Steady: the air's torque on the blades takes exactly what the engine gives.
    EXPECT_GT(shaft.GetRotationSpeed(), 100.0);
    EXPECT_NEAR(r.prop.GetShaftTorque(), -2.0, 1e-4);
}

TEST(aeropropeller, ComputeAllocatesNothing)
{
    propeller_rig r({0.0, 0.0, 0.0}, {5.0, 1.0, 0.0}, {0.2, 0.1, 0.0});
    *qzpowertrain_Property<uint32_t>(r.prop, "NumberBlades") = 8;
    r.Initialise();
    r.speed = 400.0;
    // One Compute runs before counting, so buffers that are set up on first use do not show as
    // allocations of the loop.
    r.prop.Compute(0.0);
    const int64_t before = qzmemory_GetAllocationCount();
    for (int i = 0; i < 100; ++i)
    {
        r.prop.Compute(0.0);
    }
    EXPECT_EQ(qzmemory_GetAllocationCount(), before);
}

TEST(aeropropeller, WritesItsThreeMessages)
{
    propeller_rig r;
    r.prop.SetName(qzstring::ConstructFromBytes(qzstring_u8::ConstructFromCString("Prop")));
    qzpowertrain_testnames names;
    r.prop.RegisterMessageNames(names);
    ASSERT_EQ(names.m_Names.size(), 3u);
    r.Initialise();
    r.prop.Damage(0.0);
    r.speed = 12.0;
    r.Evaluate();
    qzmessagepump pump;
    r.prop.WriteMessages(pump);
    std::vector<double> values;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record)
        {
            EXPECT_TRUE(record.IsInterpolated());
            EXPECT_EQ(record.size, 8u);
            double value = 0.0;
            std::memcpy(&value, pump.GetData() + record.GetPayloadOffset(), sizeof(value));
            values.push_back(value);
        });
    // The record order is fixed: the shaft speed 12 comes first, and the closing 1 fits the damage
    // done before Evaluate.
    EXPECT_EQ(values, (std::vector<double>{12.0, 0.0, 1.0}));
}
