/*
 * Checks the air force on one rotor blade, which is evaluated at seven stations along the span and
 * goes both to the blade's body and to the rotor head's sums. Most tests use a rig whose rotor and
 * frame stand still, where the answer can be worked out by hand; the last two use a spinning test
 * stand. In the rig, motion and states are set first, and one evaluation then clears the sums
 * before the blade adds to them. The default airfoil is one shared object, so a change to its
 * coefficients can be seen outside the test that made it.
 */
#include "core/memory/qzmemory.h"
#include "physics/aero/airfoil.h"
#include "physics/aero/bladeforce.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/aero/rotorhead.h"
#include "physics/aero/rotorstand_testing.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/power/qzpowertrain_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace
{
constexpr double kBladePi = std::numbers::pi;

double BladeNorm(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}

// One blade of the default 0.5 m and 0.04 m² on its own body at 100 m, under a head whose rotor and frame stand
// still and level: no inflow, pitch from the collective alone.
struct blade_rig
{
    // The order counts: the bodies are placed and initialised before the head refers to them, and
    // the head before the blade force does. Both are given addresses of the rig's own members,
    // among them m_Collective, so a rig must not be copied or moved.
    explicit blade_rig(double collective = 0.0)
        : m_Collective(collective)
    {
        qzatmosphere::FillTables();
        for (rigidbody* body : {&frame, &rotor, &blade, &flybar})
        {
            body->SetR0({0.0, 0.0, 100.0});
            body->Initialise();
        }
        head.SetBodies(&rotor, &frame, nullptr);
        qzpowertrain_SetInput(head, "CollectiveControl", &m_Collective);
        head.Initialise();
        force.SetReferences(&blade, &head, &bladeforce::GetDefaultAirfoil(), &flybar);
        force.Initialise();
    }

    // One evaluation: the head's sums and the bodies' sums cleared, then the blade's Compute.
    void Evaluate()
    {
        // Writing back the states just read leaves them unchanged; the call is made for its
        // clearing of the sums. Without it, elementCount would grow beyond 7 on a second
        // evaluation.
        double y[rotorhead::kStateCount];
        head.GetStates(y);
        head.SetStates(0.0, y);
        blade.ClearAccumulators();
        flybar.ClearAccumulators();
        force.Compute(0.0);
    }

    rigidbody frame;
    rigidbody rotor;
    rigidbody blade;
    rigidbody flybar;
    rotorhead head;
    bladeforce force;
    double m_Collective = 0.0;
};

// C_T of blade-element momentum theory for uniform inflow (rotor texts): C_T = (σa/2)(θ(1 − x0³)/3 − λ(1 − x0²)/2)
// with λ = √(C_T/2), solved by fixed-point iteration.
double ClosedFormThrustCoefficient(double solidity, double liftSlope, double pitch, double rootShare)
{
    // The start value only has to be positive, as it goes under a root: 0.001 gives an inflow of
    // √0.0005 ≈ 0.0224. An iterate below zero would turn the result into NaN, so the pitch term
    // must outweigh the inflow term.
    double ct = 0.001;
    for (int i = 0; i < 200; ++i)
    {
        const double inflow = std::sqrt(ct / 2.0);
        ct = solidity * liftSlope / 2.0 *
             (pitch * (1.0 - std::pow(rootShare, 3.0)) / 3.0 - inflow * (1.0 - rootShare * rootShare) / 2.0);
    }
    return ct;
}
} // namespace

TEST(bladeforce, RegistersItsPropertiesAndNarrowsTheDefaultAirfoil)
{
    const qztype& type = bladeforce::GetType();
    const char* keys[] = {"Body", "RotorHead", "BladeArea", "BladeLength", "Airfoil", "Flybar"};
    ASSERT_EQ(type.GetMembers().GetCount(), 6u);
    for (uint32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(std::string(type.GetMembers()[i]->GetName().text, type.GetMembers()[i]->GetName().length), keys[i]);
    }
    // Only the lower 16 bits are compared here; the bits above them are left out of the check.
    EXPECT_EQ(type.GetMembers()[2]->GetFlags() & 0xFFFFu, 0x74u);
    EXPECT_EQ(type.GetMembers()[3]->GetFlags() & 0xFFFFu, 0x14u);
    EXPECT_EQ(type.GetCategory(), 0u);

    airfoil& section = bladeforce::GetDefaultAirfoil();
    // Widens the shared section on purpose. Creating a blade below must bring the range back to
    // 0.1, which would prove nothing if it had been 0.1 already.
    section.SetCoefficient(airfoil_coefficient::AttachedRange, 0.15);
    qztyped_pointer made = qzuniverse::GetType().CreateByName("bladeforce", 10);
    ASSERT_NE(made.object, nullptr);
    bladeforce* blade = static_cast<bladeforce*>(made.object);
    EXPECT_EQ(blade->GetContinuousStateCount(), 8);
    EXPECT_EQ(section.GetCoefficient(airfoil_coefficient::AttachedRange), 0.1);
    EXPECT_EQ(section.GetCoefficient(airfoil_coefficient::StallRange), 0.1);
    EXPECT_TRUE(section.GetName() == qzstring::ConstructFromChars(7, "Default"));
    int32_t kinds[8] = {};
    blade->DescribeStates(kinds);
    for (const int32_t kind : kinds)
    {
        EXPECT_EQ(kind, 2 << 16);
    }
    delete blade;
}

// The factors are rounded to six decimals, not exact sixths: 0.5 · 0.166666 = 0.083333. An exact
// 0.5 / 6 would miss that by about 3.3e-7, far more than the tolerance of 1e-15.
TEST(bladeforce, StationsSitAtSixthsOfTheBladeLength)
{
    bladeforce blade;
    const double expected[] = {-0.249999, -0.166666, -0.083333, 0.0, 0.083333, 0.166666, 0.249999};
    for (int32_t k = 0; k < 7; ++k)
    {
        EXPECT_NEAR(blade.GetStationOffset(k), expected[k], 1e-15) << k;
    }
}

TEST(bladeforce, ChordwiseFlowAtZeroPitchGivesDragAlongTheChordOnly)
{
    blade_rig rig;
    const double speed = 20.0;
    rig.blade.SetMotion(rig.blade.GetPosition(), {speed, 0.0, 0.0}, {}, {});
    // Full weights select the attached drag from the start, matching the call without memory
    // below, which finds weight 1 at n = 0.
    const double attached[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    rig.force.SetStates(0.0, attached);
    rig.Evaluate();
    const rotorhead_sums& sums = rig.head.GetSums();
    EXPECT_EQ(sums.elementCount, 7u);
    EXPECT_EQ(sums.elementLoad, 0.0); // û · n = 0 at every station
    // Half the density times a seventh of the blade area, hence the 14. Over seven stations at 20
    // m/s this adds up to 0.5 · 0.04 · 400 = 8 times density times Cd.
    const double q = qzatmosphere_GetDensity(rig.blade.GetPosition()) / 14.0 * 0.04;
    const airfoil_coefficients c = bladeforce::GetDefaultAirfoil().GetCoefficients(1.0, 0.0, 11.0, 0.0);
    const qzvector3d expected = {-7.0 * q * c.Cd * speed * speed, 0.0, 0.0};
    EXPECT_NEAR(rig.blade.GetForce().x, expected.x, 1e-12);
    EXPECT_EQ(rig.blade.GetForce().y, 0.0);
    EXPECT_EQ(rig.blade.GetForce().z, 0.0);
    EXPECT_NEAR(rig.head.GetSums().bladeForce.x, expected.x, 1e-12);
    // The station drags balance about the blade's middle.
    EXPECT_NEAR(BladeNorm(rig.blade.GetTorque()), 0.0, 1e-12);
}

TEST(bladeforce, PositivePitchLiftsAlongTheNormalAndLoadsTheHead)
{
    blade_rig rig(1.0); // θ = 0.1 rad
    rig.blade.SetMotion(rig.blade.GetPosition(), {20.0, 0.0, 0.0}, {}, {});
    // The eighth state belongs to none of the seven stations. It gets a value of its own to show
    // that its derivative stays 0.
    const double held[8] = {1, 1, 1, 1, 1, 1, 1, 0.25};
    rig.force.SetStates(0.0, held);
    rig.Evaluate();
    EXPECT_GT(rig.blade.GetForce().z, 0.0);
    EXPECT_LT(rig.blade.GetForce().x, 0.0);
    const rotorhead_sums& sums = rig.head.GetSums();
    // The chord leans by θ: n = (Z − θX)/√(1 + θ²), so the chordwise flow gives (û · n)² = θ²/(1 + θ²).
    EXPECT_NEAR(sums.elementLoad, 7.0 * 0.01 / 1.01, 1e-12);
    EXPECT_EQ(sums.bladeCount, 1u);
    EXPECT_EQ(sums.coning, 0.0); // the span lies in the rotor plane

    EXPECT_NEAR(sums.disc.z, 1.0, 1e-15); // the disc normal has no part along the span
    double dy[8];
    // Each station's flow has |û · n| = 0.1/√1.01 ≈ 0.0995, just inside an AttachedRange of 0.1.
    // The target weight is therefore 1, the same as the state, and nothing changes.
    rig.force.GetDerivatives(0.0, nullptr, dy);
    EXPECT_EQ(dy[7], 0.0);
    for (int k = 0; k < 7; ++k)
    {
        EXPECT_NEAR(dy[k], 0.0, 1e-12) << k; // attached already
    }
}

TEST(bladeforce, AttachedWeightFollowsAFlowStepWithTwoMilliseconds)
{
    blade_rig rig;
    rig.blade.SetMotion(rig.blade.GetPosition(), {20.0, 0.0, 0.0}, {}, {});
    const double start[8] = {0, 0, 0, 0, 0, 0, 0, 0.3};
    rig.force.SetStates(0.0, start);
    // Only the head and the blade force are added, not the bodies, so the blade keeps its 20 m/s
    // and the weights see a constant flow.
    body_stepper stepper;
    stepper.Add(&rig.head);
    stepper.Add(&rig.force);
    stepper.Prepare();
    stepper.Step(0.00001, 200); // 2 ms
    for (int k = 0; k < 7; ++k)
    {
        // After one time constant a first-order lag from 0 towards 1 has reached 1 − 1/e ≈ 0.632.
        EXPECT_NEAR(rig.force.GetWeight(k), 1.0 - std::exp(-1.0), 2e-3) << k;
    }
    EXPECT_EQ(rig.force.GetWeight(7), 0.3);
    stepper.Step(0.00001, 2000);
    EXPECT_NEAR(rig.force.GetWeight(3), 1.0, 1e-4); // e^−11 after 22 ms
    EXPECT_EQ(rig.force.GetWeight(7), 0.3);
}

TEST(bladeforce, TakesItsAzimuthOnTheRotorAtInitialise)
{
    blade_rig rig;
    rig.blade.SetMotion(rig.blade.GetPosition(), {},
                        qzquaterniond::FromMatrix3d(qzmatrix3d::FromAxisAngle(kBladePi / 2.0, {0.0, 0.0, 1.0})), {});
    // The rig has already initialised the force with the blade unturned, so the azimuth has to be
    // taken again after the quarter turn.
    rig.force.Initialise();
    EXPECT_NEAR(rig.force.GetAzimuth1(), -1.0, 1e-15);
    EXPECT_NEAR(rig.force.GetAzimuth2(), 0.0, 1e-15);
}

TEST(bladeforce, ScalesLengthAndAreaOnly)
{
    bladeforce blade;
    // The length doubles from 0.5 to 1.0 and the area grows with the square, 0.04 · 4 = 0.16. The
    // second argument, here the cube of the first, affects neither.
    blade.ApplyScale(2.0, 8.0);
    EXPECT_EQ(*qzpowertrain_Property<double>(blade, "BladeLength"), 1.0);
    EXPECT_EQ(*qzpowertrain_Property<double>(blade, "BladeArea"), 0.16);
}

TEST(bladeforce, WithoutAReferenceItDoesNothingAndWarnsOnce)
{
    const char* names[] = {"Body", "RotorHead", "Airfoil"};
    for (int missing = 0; missing < 3; ++missing)
    {
        SCOPED_TRACE(names[missing]);
        blade_rig rig(1.0);
        // Pitch and airspeed would give a clear force if all references were there, so the zeros
        // below come from the missing one.
        rig.blade.SetMotion(rig.blade.GetPosition(), {20.0, 0.0, 0.0}, {}, {});
        rig.force.SetName(qzstring::ConstructFromChars(5, "Blade"));
        rig.force.SetReferences(missing == 0 ? nullptr : &rig.blade, missing == 1 ? nullptr : &rig.head,
                                missing == 2 ? nullptr : &bladeforce::GetDefaultAirfoil(), &rig.flybar);
        // The capture starts after the rig is built, because the constructor has already
        // initialised the force once. The warning counted is that of the second Initialise, with
        // one reference taken away.
        qztest_logcapture log;
        rig.force.Initialise();
        EXPECT_EQ(log.Count("WARNING"), 1) << log.GetText();
        EXPECT_EQ(log.Count((std::string("WARNING: bladeforce 'Blade' has no ") + names[missing] + "; ").c_str()), 1)
            << log.GetText();
        rig.Evaluate();
        EXPECT_EQ(BladeNorm(rig.blade.GetForce()), 0.0);
        EXPECT_EQ(BladeNorm(rig.flybar.GetTorque()), 0.0);
        EXPECT_EQ(rig.head.GetSums().elementCount, 0u);
        double dy[8];
        rig.force.GetDerivatives(0.0, nullptr, dy);
        for (const double d : dy)
        {
            EXPECT_EQ(d, 0.0);
        }
    }
}

TEST(bladeforce, ComputeAllocatesNothing)
{
    rotorstand stand(150.0, 1.0);
    // A short run first, so that anything allocated once at the start is not counted against the
    // evaluations.
    stand.Run(0.01);
    const int64_t before = qzmemory_GetAllocationCount();
    for (int i = 0; i < 100; ++i)
    {
        stand.Evaluate();
    }
    EXPECT_EQ(qzmemory_GetAllocationCount(), before);
}

// Outside reference: blade-element momentum theory of rotor texts. The head's inflow grows linearly to the tip
// rather than being uniform, hence the 20 % margin.
TEST(bladeforce, TestStandThrustAgreesWithBladeElementMomentumTheory)
{
    const double omega = 150.0;
    rotorstand stand(omega, 1.0); // θ = 0.1 rad
    // At 150 rad/s, 1.5 s is about 36 turns, which gives the inflow time to settle before the load
    // is read.
    stand.Run(1.5);
    const rotorstand_load load = stand.Evaluate();
    const double rho = stand.Density();
    const double area = kBladePi * rotorstand::kRadius * rotorstand::kRadius;
    const double tipSpeed = omega * rotorstand::kRadius;
    const double ct = load.thrust / (rho * area * tipSpeed * tipSpeed);
    // Blade area over disc area for two blades of constant chord: 2cR / (πR²) = 2c / (πR).
    const double solidity = 2.0 * rotorstand::kChord / (kBladePi * rotorstand::kRadius);
    const double liftSlope = bladeforce::GetDefaultAirfoil().GetCoefficient(airfoil_coefficient::ClAlpha);
    const double reference =
        ClosedFormThrustCoefficient(solidity, liftSlope, 0.1, rotorstand::kRoot / rotorstand::kRadius);
    // Momentum theory's induced velocity in hover. Thrust times this velocity is the ideal power,
    // so the figure of merit below has to stay under 1.
    const double ideal = std::sqrt(load.thrust / (2.0 * rho * area));
    const double power = std::fabs(load.torque * omega);
    const double merit = load.thrust * ideal / power;
    std::printf("test stand: C_T %.6f, closed form %.6f (ratio %.3f), v_i %.4f m/s of %.4f, figure of merit %.3f\n", ct,
                reference, ct / reference, stand.head.GetInducedVelocity(), ideal, merit);
    RecordProperty("ThrustCoefficientRatio", std::to_string(ct / reference));
    RecordProperty("FigureOfMerit", std::to_string(merit));
    ASSERT_GT(load.thrust, 0.0);
    EXPECT_NEAR(ct, reference, 0.2 * reference);
    EXPECT_NEAR(stand.head.GetInducedVelocity(), ideal, 0.02 * ideal);
    EXPECT_GT(load.torque, 0.0); // the air drags the clockwise blades back
    EXPECT_LT(merit, 1.0);
    EXPECT_GT(merit, 0.3);
}
