/*
 * Checks the rotor head against closed-form momentum theory, hand-worked mixing and coupling
 * numbers, its snapshots and its messages. Most tests build a head_rig, pose the frame and rotor,
 * load the head's states, fill its sums and then evaluate. The order matters: loading states
 * clears the sums, so blade forces and other sums go in afterwards and before the derivatives are
 * taken. Evaluation has two halves, Compute for torques, damage, particles and ground distance,
 * and Derive for state rates. Tests over time hand the head to a body_stepper instead.
 */
#include "core/memory/qzlist.h"
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzrandom.h"
#include "core/strings/qzstring_u8.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/aero/rotorhead.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/collision/qzcontactsolver_testing.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/model/qzmodel_run_testing.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/signal/telemetry.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr double kRotorHeadPi = std::numbers::pi;
// Serves two purposes: as a fill value it exposes a derivative the head failed to write, and as a
// control signal it checks that an input that is not a number counts as zero.
constexpr double kRotorNaN = std::numeric_limits<double>::quiet_NaN();

using derivatives = std::array<double, rotorhead::kStateCount>;

qzquaterniond RotorTurn(double angle, const qzvector3d& axis)
{
    return qzquaterniond::FromMatrix3d(qzmatrix3d::FromAxisAngle(angle, axis));
}

double RotorNorm(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}

// Compares each component separately, so a failure names the axis. A tolerance of 0.0 demands
// exact equality.
void ExpectRotorVector(const qzvector3d& actual, const qzvector3d& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A rotor head over a frame and a rotor body that keep the pose and motion the test gives them (they are never
// stepped), 100 m up in still air by default, with no blades: the test fills the sums itself.
struct head_rig
{
    // Matches the head's default Radius, which the rig leaves untouched. At 1 m the radius drops
    // out of many expected values below.
    static constexpr double kRadius = 1.0;

    explicit head_rig(const qzvector3d& position = {0.0, 0.0, 100.0}, bool withTelemetry = true)
    {
        // Comes first because the hover speed and the head's induced target both depend on the
        // density at the frame.
        qzatmosphere::FillTables();
        for (rigidbody* body : {&frame, &rotor, &paddle})
        {
            body->SetR0(position);
            body->Initialise();
        }
        head.SetName(qzstring::ConstructFromChars(4, "Head"));
        // The paddle body is initialised but left out here, so flybar tilt adds nothing until a
        // test attaches it with another SetBodies call.
        head.SetBodies(&rotor, &frame, nullptr);
        if (withTelemetry)
        {
            head.SetTelemetry(&hub);
        }
        // Runs after SetBodies because Initialise checks for the rotor and frame, warning and
        // leaving the head inert when one is absent.
        head.Initialise();
    }

    // Frame and rotor at position, the frame turned by frameTurn and moving at velocity, the rotor turned further
    // by rotorAngle about the shaft and spinning at spin relative to the frame.
    void Pose(const qzvector3d& position, const qzquaterniond& frameTurn, const qzvector3d& velocity = {},
              double rotorAngle = 0.0, double spin = 0.0)
    {
        // The frame is placed first because its shaft and axes are read back for the rotor. Its
        // angular velocity is zero, so the rotor's world spin is also its spin relative to the
        // frame.
        frame.SetMotion(position, velocity, frameTurn, {});
        const qzvector3d shaft = frame.GetAxisZ();
        // The extra turn multiplies the frame's axes from the left because the shaft is given in
        // world axes. The rotor therefore stays on the shaft however the frame is tilted.
        const qzquaterniond rotorTurn = qzquaterniond::FromMatrix3d(
            qzbodymath_Multiply(qzmatrix3d::FromAxisAngle(rotorAngle, shaft), frame.GetAxes()));
        rotor.SetMotion(position, velocity, rotorTurn, qzbodymath_Scale(shaft, spin));
    }

    // Besides loading the states this empties the head's sums, so a force added earlier is lost.
    void SetStates(const derivatives& y) { head.SetStates(0.0, y.data()); }

    derivatives GetStates()
    {
        derivatives y{};
        head.GetStates(y.data());
        return y;
    }

    // The states with v_i set, the rest as the head holds them; the sums are cleared.
    void SetInducedVelocity(double inducedVelocity)
    {
        // Reading the present states back first keeps both plane normals at valid unit vectors.
        // Starting from an all-zero array would wipe them out.
        derivatives y = GetStates();
        y[3] = inducedVelocity;
        SetStates(y);
    }

    derivatives Derive(double t = 0.0)
    {
        derivatives dy{};
        // A slot the head leaves unwritten stays NaN and fails whichever comparison reads it,
        // where a zero fill could pass for a correct rate.
        dy.fill(kRotorNaN);
        head.GetDerivatives(t, nullptr, dy.data());
        return dy;
    }

    // The target induced velocity over v_h for thrust T along the shaft at axial air speed x·v_h.
    double TargetRatio(double thrust, double x)
    {
        // The absolute value keeps the square root real for reverse thrust. The sign of the thrust
        // returns through the force added below.
        const double hover = Hover(std::fabs(thrust));
        // Still air lets the frame's own motion supply the axial flow: x = 1 climbs along the
        // shaft at v_h, x = -3 descends at three times v_h.
        Pose(frame.GetPosition(), frame.GetOrientation(), qzbodymath_Scale(frame.GetAxisZ(), x * hover));
        // With v_i at zero the rate 10 · (target − v_i) becomes ten times the target, which the
        // check below relies on. It must precede AddBladeForce, since it clears the sums.
        SetInducedVelocity(0.0);
        head.AddBladeForce(qzbodymath_Scale(frame.GetAxisZ(), thrust));
        const derivatives dy = Derive();
        EXPECT_EQ(dy[3], 10.0 * head.GetInducedTarget());
        return head.GetInducedTarget() / hover;
    }

    // v_h = √(T / (2ρπR²)) with the density of the atmosphere table at the frame.
    double Hover(double thrust) const
    {
        // Needs a thrust of zero or more. 20 N on the 1 m disc at 100 m gives about 1.6 m/s.
        return std::sqrt(thrust /
                         (2.0 * qzatmosphere_GetDensity(frame.GetPosition()) * kRotorHeadPi * kRadius * kRadius));
    }

    rigidbody frame;
    rigidbody rotor;
    rigidbody paddle;
    // Declared before the head that points to it, so it is destroyed after the head.
    telemetry hub;
    rotorhead head;
};

// Adds a fixed thrust along the frame's shaft to the head's sums in every evaluation, as blades would.
class thrust_feeder : public qzuniverse
{
public:
    thrust_feeder(rotorhead& head, double thrust)
        : m_Head(head)
        , m_Thrust(thrust)
    {
    }

    // The head's sums are emptied whenever states are loaded, so the thrust has to be added again
    // in each evaluation. Reading the shaft from the frame keeps the force aligned if the frame
    // tilts.
    void Compute(double) override { m_Head.AddBladeForce(qzbodymath_Scale(m_Head.GetFrame()->GetAxisZ(), m_Thrust)); }

private:
    // Held by reference, so the head must outlive the feeder.
    rotorhead& m_Head;
    double m_Thrust = 0.0; // N
};

// The inflow speed along the shaft at a point one radius from the hub along the in-plane motion, over the
// speed at the same point without advance: 1 + f·Kx.
double AdvanceFactor(head_rig& rig)
{
    // Must not be zero, because it is divided by its own length to get the direction of motion. It
    // must also lie in the disc plane for the point to sit at the tip.
    const qzvector3d w = rig.frame.GetVelocity();
    const qzvector3d point =
        qzbodymath_Add(rig.frame.GetPosition(), qzbodymath_Scale(w, head_rig::kRadius / RotorNorm(w)));
    // Projecting on the shaft drops the in-plane part of the inflow. The caller must have set v_i
    // = 1 and run Compute in free air: then f = 1.2 gives 1.1 · (1 + 1.2 · 0.25) = 1.43 m/s, which
    // the return line turns back into 1.2.
    const double speed = qzbodymath_Dot(rig.head.GetInflow(point), rig.frame.GetAxisZ());
    // |r| / R = 1, g / R = 2, v_i = 1.
    return (speed / (2.0 * 0.55) - 1.0) / 0.25;
}

// Standard atmosphere below 11 km (ICAO): ρ = ρ0 (1 − L·h/T0)^(g/(R·L) − 1).
double StandardDensity(double altitude)
{
    // Computed independently of the atmosphere table, so the hover test checks the table too. At
    // 1000 m the base is 0.97744 and the exponent 4.2559, giving about 1.112 kg/m³.
    return 1.225 * std::pow(1.0 - 0.0065 * altitude / 288.15, 9.80665 / (287.05287 * 0.0065) - 1.0);
}
} // namespace

TEST(rotorhead, RegistersItsPropertiesStatesAndCategory)
{
    const char* keys[] = {"Rotor",
                          "Frame",
                          "Paddle",
                          "Radius",
                          "CollectiveControl",
                          "CyclicPitchControl",
                          "CyclicRollControl",
                          "TailControl",
                          "CyclicPitchInput",
                          "CyclicRollInput",
                          "SwashplateRotation",
                          "CollectiveTravel",
                          "CyclicTravel",
                          "CyclicFriction",
                          "CyclicPaddle",
                          "CyclicDirect",
                          "GetWash",
                          "GetPosition",
                          "GetRadius",
                          "RotationDirection",
                          "Kx",
                          "RotorOffset"};
    const qztype& type = rotorhead::GetType();
    // An ASSERT, because the loop below indexes the list up to 21. The order of registration is
    // part of what is checked.
    ASSERT_EQ(type.GetMembers().GetCount(), 22u);
    for (uint32_t i = 0; i < 22; ++i)
    {
        EXPECT_EQ(std::string(type.GetMembers()[i]->GetName().text, type.GetMembers()[i]->GetName().length), keys[i]);
    }
    // Pairs a position in the keys above with the expected low 16 bits of that member's flags, so
    // adding or moving a property shifts these indices as well.
    const std::pair<uint32_t, uint32_t> codes[] = {{10, 0x94}, {11, 0x97}, {12, 0x97}, {13, 0}, {14, 0xF4}, {15, 0xF4}};
    for (const auto& [index, code] : codes)
    {
        EXPECT_EQ(type.GetMembers()[index]->GetFlags() & 0xFFFFu, code) << keys[index];
    }
    EXPECT_EQ(type.GetCategory(), 32u);

    // Creates the head by its type name, as a loader would; 9 is the length of the name. The test
    // owns the object and deletes it at the end.
    qztyped_pointer made = qzuniverse::GetType().CreateByName("rotorhead", 9);
    ASSERT_NE(made.object, nullptr);
    rotorhead* head = static_cast<rotorhead*>(made.object);
    EXPECT_NE(qzuniverse_As<qzmodel_class::rotorhead>(head), nullptr);
    EXPECT_EQ(head->GetContinuousStateCount(), 15);
    EXPECT_EQ(head->GetDiscreteStateSize(), 1);
    EXPECT_NE(head->GetContactRecord(), nullptr);
    EXPECT_EQ(*qzpowertrain_Property<double>(*head, "Radius"), 1.0);
    EXPECT_EQ(*qzpowertrain_Property<double>(*head, "CyclicFriction"), 0.015);
    EXPECT_EQ(*qzpowertrain_Property<double>(*head, "RotationDirection"), -1.0);
    EXPECT_EQ(*qzpowertrain_Property<double>(*head, "Kx"), 0.25);
    double y[15];
    head->GetStates(y);
    // The ones at 2 and 14 are the z components of the disc and flybar normals, so both planes
    // start level. The remaining states start at zero.
    const double initial[15] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_EQ(y[i], initial[i]) << i;
    }
    // Starts at a value other than the expected 0, so the check fails if SaveDiscreteState writes
    // nothing.
    uint8_t damaged = 7;
    head->SaveDiscreteState(&damaged);
    EXPECT_EQ(damaged, 0);
    delete head;
}

TEST(rotorhead, MomentumBranchesMatchActuatorDiscTheory)
{
    head_rig rig;
    // Golden values of the three branches and the fit between them (x = V_a / v_h).
    const std::pair<double, double> golden[] = {
        {0.0, 1.0}, {1.0, 0.618034}, {-3.0, 0.381966}, {-1.0, 1.618034024}, {-2.0, 0.941644095}};
    for (const auto& [x, ratio] : golden)
    {
        SCOPED_TRACE(x);
        // For x = 1 the normal branch gives −0.5 + √1.25 = 0.618; for x = −3 the windmill branch
        // gives 1.5 − √1.25 = 0.382.
        EXPECT_NEAR(rig.TargetRatio(20.0, x), ratio, 1e-6);
    }
    // The double 1.4 gives 1.618034 here, 2.4e-8 lower. The tolerance of 2e-9 is tight enough to
    // tell the two constants apart, which the 1e-6 above is not.
    EXPECT_NEAR(rig.TargetRatio(20.0, -1.0), 1.618034024, 2e-9); // the fit's single-precision 1.4
    EXPECT_NEAR(rig.TargetRatio(20.0, -2.0), 0.941644095, 2e-9);

    // The actuator disc: v(v + x) = 1 in the normal working state, −1 in the windmill-brake state.
    for (const double x : {-0.999, -0.5, 0.0, 0.3, 1.0, 4.0, 25.0})
    {
        SCOPED_TRACE(x);
        const double v = rig.TargetRatio(20.0, x);
        // The list stops at −0.999 because x = −1 already belongs to the fit, which is about
        // 3.5e-8 off the exact root and would fail this tolerance. For x = 1 the product is 0.618
        // · 1.618 = 1.
        EXPECT_NEAR(v * (v + x), 1.0, 1e-12);
        EXPECT_NEAR(rig.TargetRatio(-20.0, -x), -v, 1e-12); // reverse thrust mirrors the branch
    }
    // Starts just beyond −2 because the fit still holds at −2 itself: it gives 0.9416 there, where
    // the windmill formula would give 1.
    for (const double x : {-2.001, -3.0, -6.0, -40.0})
    {
        SCOPED_TRACE(x);
        const double v = rig.TargetRatio(20.0, x);
        EXPECT_NEAR(v * (v + x), -1.0, 1e-12);
        EXPECT_NEAR(rig.TargetRatio(-20.0, -x), -v, 1e-12);
    }
    // Reverse thrust takes the fit with the double 1.4.
    EXPECT_NEAR(rig.TargetRatio(-20.0, 1.0), -1.618034, 2e-9);
    // Thrust and axial speed both change sign, so relative to the thrust this is the x = −2 case.
    // The result differs from the forward value by 9.5e-8, well beyond the tolerance.
    EXPECT_NEAR(rig.TargetRatio(-20.0, 2.0), -0.941644, 2e-9);
}

TEST(rotorhead, SmallThrustDrivesNoInflowAndItDecaysInATenthOfASecond)
{
    head_rig rig;
    // Both signs of 0.001 N still count as no thrust, so the dead band includes its limits.
    for (const double thrust : {0.001, -0.001, 0.0})
    {
        SCOPED_TRACE(thrust);
        rig.SetInducedVelocity(2.0);
        rig.head.AddBladeForce({0.0, 0.0, thrust});
        const derivatives dy = rig.Derive();
        EXPECT_EQ(rig.head.GetInducedTarget(), 0.0);
        // The target is zero, so the rate is 10 · (0 − 2) = −20 m/s².
        EXPECT_EQ(dy[3], -20.0);
    }
    // Starts the decay from 2 m/s with empty sums. No blades join the stepper, so the target stays
    // zero throughout.
    rig.SetInducedVelocity(2.0);
    body_stepper stepper;
    stepper.Add(&rig.head);
    stepper.Prepare();
    // 1000 steps of 0.1 ms make 0.1 s, one time constant at the rate of 10 per second, so v_i
    // falls to 2/e, about 0.736 m/s.
    stepper.Step(0.0001, 1000);
    EXPECT_NEAR(rig.head.GetInducedVelocity(), 2.0 * std::exp(-1.0), 1e-3); // Euler's own error is 5e-4
}

TEST(rotorhead, HoverInducedVelocitySettlesAtTheMomentumValue)
{
    // 1000 m up, where the standard atmosphere gives 1.1117 kg/m³.
    head_rig rig({0.0, 0.0, 1000.0});
    const double thrust = 15.0;
    thrust_feeder blades(rig.head, thrust);
    body_stepper stepper;
    stepper.Add(&rig.head);
    stepper.Add(&blades);
    stepper.Prepare();
    // Three seconds are thirty time constants, so what remains of the start from zero is far below
    // the tolerance. The remaining margin covers the table against the formula.
    stepper.Step(0.001, 3000);
    // The radius is 1 m and drops out. 15 N at about 1.112 kg/m³ gives roughly 1.47 m/s.
    const double ideal = std::sqrt(thrust / (2.0 * StandardDensity(1000.0) * kRotorHeadPi));
    EXPECT_NEAR(rig.head.GetInducedVelocity(), ideal, 1e-4 * ideal);
    ExpectRotorVector(rig.head.GetWash(), {0.0, 0.0, rig.head.GetInducedVelocity()}, 1e-15);
}

TEST(rotorhead, ForwardFlightReducesTheTargetAndSetsTheAdvanceFactor)
{
    head_rig rig;
    const double hover = rig.Hover(20.0);
    rig.Pose(rig.frame.GetPosition(), {}, {2.0 * hover, 0.0, 0.0});
    rig.head.AddBladeForce({0.0, 0.0, 20.0});
    rig.Derive();
    // At an in-plane speed V = 2 v_h the expected target is v_h² / V, half the hover value.
    EXPECT_NEAR(rig.head.GetInducedTarget(), hover / 2.0, 1e-14);

    struct scenario
    {
        double speed;   // m/s in the disc plane
        double spin;    // rad/s, Ω_r
        double tilt;    // rad, shaft pitch
        double advance; // f
    };

    // μ = speed / (Ω_r R): 10μ up to 0.12, 0.144/μ above; no advance until the rotor turns faster than 0.1 rad/s.
    const scenario cases[] = {{12.0, 100.0, 0.0, 1.2}, {12.0 * (1.0 + 1e-9), 100.0, 0.0, 1.2},
                              {6.0, 100.0, 0.3, 0.6},  {24.0, 100.0, 0.3, 0.6},
                              {0.012, 0.1, 0.0, 0.0},  {0.012, 0.1001, 0.0, 1.2 * 0.1 / 0.1001},
                              {30.0, 0.05, 0.3, 0.0}};
    // The first two cases straddle μ = 0.12, where both laws give 1.2, so the factor has no jump.
    // μ = 0.06 and μ = 0.24 both give 0.6. At exactly 0.1 rad/s μ is also 0.12, yet the factor
    // must still be zero.
    for (const scenario& c : cases)
    {
        SCOPED_TRACE(c.speed);
        head_rig r;
        // Turned first, then moving along its own X axis.
        r.Pose(r.frame.GetPosition(), RotorTurn(c.tilt, {0.0, 1.0, 0.0}));
        // Posed a second time because the X axis is known only once the tilt is applied. Moving
        // along it keeps the velocity in the disc plane, as AdvanceFactor needs.
        r.Pose(r.frame.GetPosition(), r.frame.GetOrientation(), qzbodymath_Scale(r.frame.GetAxisX(), c.speed), 0.0,
               c.spin);
        // One metre per second is the v_i that AdvanceFactor divides out.
        r.SetInducedVelocity(1.0);
        r.Derive();
        EXPECT_NEAR(r.head.GetRelativeSpeed(), c.spin, 1e-12);
        r.head.Compute(0.0); // free air: g = 2R
        EXPECT_NEAR(AdvanceFactor(r), c.advance, 1e-8);
        // The in-plane motion itself comes back scaled by −0.7272.
        const qzvector3d inflow = r.head.GetInflow(r.frame.GetPosition());
        // At the hub the radial distance is zero, so the induced part vanishes and the motion term
        // stands alone.
        ExpectRotorVector(inflow, qzbodymath_Scale(r.frame.GetVelocity(), -0.7272), 1e-12);
    }
}

TEST(rotorhead, SwashplateMixesCollectiveCyclicAndFlybar)
{
    struct scenario
    {
        double phase; // SwashplateRotation
        double collective, pitch, roll;
        // At zero phase the pitch at azimuth (x, y) is 0.1 · collective − 0.05 · (roll · x + pitch
        // · y). For 0.5, 0.4 and −0.2 this gives 0.05 + 0.01 = 0.06 at +X and 0.05 − 0.02 = 0.03
        // at +Y.
        double expected[4]; // blade pitch at the azimuths +X, +Y, −X, −Y of the frame
    };

    const double h = kRotorHeadPi / 2.0;
    // CyclicDirect · CyclicTravel = 0.05 rad per unit cyclic, CollectiveTravel 0.1.
    const scenario cases[] = {
        {0.0, 1.0, 0.0, 0.0, {0.1, 0.1, 0.1, 0.1}},      {0.0, -0.5, 0.0, 0.0, {-0.05, -0.05, -0.05, -0.05}},
        {0.0, 0.0, 1.0, 0.0, {0.0, -0.05, 0.0, 0.05}},   {0.0, 0.0, 0.0, 1.0, {-0.05, 0.0, 0.05, 0.0}},
        {h, 0.0, 1.0, 0.0, {-0.05, 0.0, 0.05, 0.0}},     {h, 0.0, 0.0, 1.0, {0.0, 0.05, 0.0, -0.05}},
        {0.0, 0.5, 0.4, -0.2, {0.06, 0.03, 0.04, 0.07}}, {0.0, kRotorNaN, kRotorNaN, 1.0, {-0.05, 0.0, 0.05, 0.0}},
    };
    const double azimuths[4][2] = {{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}};
    // A quarter turn of phase moves pitch onto the X axis with the same sign and roll onto the Y
    // axis with the opposite sign. The NaN case must match pure roll, so one bad signal does not
    // spoil the others.
    for (const scenario& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.phase << " " << c.collective << " " << c.pitch << " " << c.roll);
        head_rig rig;
        *qzpowertrain_Property<double>(rig.head, "SwashplateRotation") = c.phase;
        qzpowertrain_SetInput(rig.head, "CollectiveControl", &c.collective);
        qzpowertrain_SetInput(rig.head, "CyclicPitchControl", &c.pitch);
        qzpowertrain_SetInput(rig.head, "CyclicRollControl", &c.roll);
        for (const double turn : {0.0, 1.1})
        {
            // The frame's own heading does not matter; the blade's azimuth is read in the frame.
            rig.Pose(rig.frame.GetPosition(), RotorTurn(turn, {0.0, 0.0, 1.0}));
            for (int i = 0; i < 4; ++i)
            {
                // Rotor and frame coincide in this loop, so the same pair of numbers names the
                // azimuth in either set of axes. The check after the loop separates them.
                EXPECT_NEAR(rig.head.GetBladePitch(azimuths[i][0], azimuths[i][1]), c.expected[i], 1e-15);
            }
        }
        // With the rotor a quarter turn ahead, blade +X_R stands at +Y of the frame.
        rig.Pose(rig.frame.GetPosition(), {}, {}, h);
        EXPECT_NEAR(rig.head.GetBladePitch(1.0, 0.0), c.expected[1], 1e-15);
    }
}

TEST(rotorhead, FlybarTiltFeedsTheBladesOnlyWithAPaddle)
{
    head_rig rig;
    const double none = 0.0;
    // Removes the collective part, so what is measured is the flybar's share alone.
    qzpowertrain_SetInput(rig.head, "CollectiveControl", &none);
    // The flybar rolled by 30° about X_R: Z_R · Y_P = 0.5, so blade pitch −0.5 · 0.4 · a2.
    rig.paddle.SetMotion(rig.frame.GetPosition(), {}, RotorTurn(kRotorHeadPi / 6.0, {1.0, 0.0, 0.0}), {});
    const double expected[4] = {0.0, -0.2, 0.0, 0.2};
    const double azimuths[4][2] = {{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}};
    for (int i = 0; i < 4; ++i)
    {
        // The paddle is already tilted but not attached, so the pitch must be exactly zero.
        EXPECT_EQ(rig.head.GetBladePitch(azimuths[i][0], azimuths[i][1]), 0.0);
    }
    // Attaching the flybar takes effect without another Initialise. At +Y the pitch becomes −0.5 ·
    // 0.4 = −0.2, and along X it stays zero.
    rig.head.SetBodies(&rig.rotor, &rig.frame, &rig.paddle);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(rig.head.GetBladePitch(azimuths[i][0], azimuths[i][1]), expected[i], 1e-15);
    }
}

TEST(rotorhead, CrashAboveTheLimitDamagesAndTheFlagLivesInSnapshots)
{
    head_rig rig;
    qzlist<qzuniverse*> components;
    components.PushBack(&rig.head);
    qzuniverse_state before(components);
    // Taken while the head is intact, so restoring it later must bring the undamaged flag back.
    ASSERT_TRUE(before.Capture(0.0, components));

    rig.frame.SetAcceleration({1962.0, 0.0, 0.0});
    // 1962² fits a double exactly, so the next check sits on the limit itself and shows that
    // reaching it does no damage.
    ASSERT_EQ(rig.frame.GetPeakAccelerationSquared(), 3849444.0);
    rig.head.Compute(0.0);
    EXPECT_FALSE(rig.head.IsDamaged());
    EXPECT_FALSE(rig.hub.GetCrash());

    // The next double above 1962. Its square is about 9e-10 larger, which still shows at this
    // magnitude, so the smallest possible excess must trip the damage.
    rig.frame.SetAcceleration({std::nextafter(1962.0, 2000.0), 0.0, 0.0});
    rig.head.Compute(0.0);
    EXPECT_TRUE(rig.head.IsDamaged());
    EXPECT_TRUE(rig.hub.GetCrash());
    qzuniverse_state after(components);
    ASSERT_TRUE(after.Capture(1.0, components));

    // Broken: the inputs no longer reach the blades; zero collective and full cyclic on both axes.
    const double full = 1.0;
    qzpowertrain_SetInput(rig.head, "CollectiveControl", &full);
    // An intact head would give +0.1 from full collective. Here each axis contributes 0.1, twice
    // the 0.05 that a full cyclic input reaches through the swashplate.
    EXPECT_NEAR(rig.head.GetBladePitch(1.0, 0.0), -0.1, 1e-15);
    EXPECT_NEAR(rig.head.GetBladePitch(0.0, 1.0), -0.1, 1e-15);
    EXPECT_NEAR(rig.head.GetBladePitch(-1.0, 0.0), 0.1, 1e-15);

    // Initialise must not repair the head; the flag is cleared below by restoring the earlier
    // snapshot.
    rig.head.Initialise();
    EXPECT_TRUE(rig.head.IsDamaged());
    ASSERT_TRUE(before.Restore(components));
    EXPECT_FALSE(rig.head.IsDamaged());
    // The collective input is still connected, so the restored head answers it again with 1.0 ·
    // 0.1.
    EXPECT_NEAR(rig.head.GetBladePitch(1.0, 0.0), 0.1, 1e-15);
    ASSERT_TRUE(after.Restore(components));
    EXPECT_TRUE(rig.head.IsDamaged());
}

TEST(rotorhead, DownwashParticlesFallUnderTheDiscAndStopAtTheListLimit)
{
    // Fixes the random sequence, so each run draws the same particles.
    qzrandom_generator.Seed(160);
    head_rig rig({3.0, -2.0, 5.0});
    rig.SetInducedVelocity(4.0);
    for (int i = 0; i < 1000; ++i)
    {
        rig.head.Compute(0.0);
    }
    // A thousand evaluations are enough to fill the list, and the count must then stay at the
    // limit instead of growing. The ASSERT guards the loop below.
    ASSERT_EQ(rig.hub.GetParticleCount(), telemetry::kMaxParticles);
    for (uint32_t i = 0; i < rig.hub.GetParticleCount(); ++i)
    {
        const qzvector3d p = rig.hub.GetParticle(i);
        // Straight down in still air: within the disc under the hub, weaker than (Q − S) / (h / R + 1) ≤ 1/24.
        EXPECT_LT(std::hypot(p.x - 3.0, p.y + 2.0), head_rig::kRadius);
        EXPECT_GE(p.z, 0.0);
        // The particle's z holds its strength, not a height. The hub is 5 m up with a 1 m radius,
        // so the bound is 0.25 / (5 + 1).
        EXPECT_LE(p.z, 0.25 / 6.0);
    }

    // No downwash, an upside-down shaft or no telemetry: no points.
    head_rig up;
    // Each of these three rigs breaks one condition and should therefore emit nothing. A negative
    // v_i sends the flow up through the disc.
    up.SetInducedVelocity(-4.0);
    head_rig inverted;
    inverted.Pose(inverted.frame.GetPosition(), RotorTurn(kRotorHeadPi, {1.0, 0.0, 0.0}));
    inverted.SetInducedVelocity(4.0);
    // The rig still owns a hub, but the head is never given it, so this also checks that Compute
    // runs with no telemetry set.
    head_rig alone({0.0, 0.0, 5.0}, false);
    alone.SetInducedVelocity(4.0);
    for (int i = 0; i < 100; ++i)
    {
        up.head.Compute(0.0);
        inverted.head.Compute(0.0);
        alone.head.Compute(0.0);
    }
    EXPECT_EQ(up.hub.GetParticleCount(), 0u);
    EXPECT_EQ(inverted.hub.GetParticleCount(), 0u);
    EXPECT_EQ(alone.hub.GetParticleCount(), 0u);
}

TEST(rotorhead, ScalesRadiusAsALengthAndFrictionAsATorque)
{
    rotorhead head;
    head.ApplyScale(4.0, 1.0);
    EXPECT_EQ(head.GetRadius(), 4.0);
    // The factor 512 is 4 to the power 4.5, with the second argument at 1.
    EXPECT_DOUBLE_EQ(*qzpowertrain_Property<double>(head, "CyclicFriction"), 0.015 * 512.0);
    // Scales accumulate. A length factor of 0.25 undoes the earlier 4, so the radius returns to 1
    // and the friction keeps just the factor 3 from the second argument.
    head.ApplyScale(0.25, 3.0);
    EXPECT_DOUBLE_EQ(head.GetRadius(), 1.0);
    EXPECT_DOUBLE_EQ(*qzpowertrain_Property<double>(head, "CyclicFriction"), 0.015 * 3.0);
    // The travel is an angle, so neither scale changes it.
    EXPECT_EQ(*qzpowertrain_Property<double>(head, "CyclicTravel"), 0.1);
}

TEST(rotorhead, GroundProbeAlongTheShaftGivesGroundEffect)
{
    contact_world world;
    world.Add(MakeSquare(-50.0, -50.0, 50.0, 50.0, 0.0));

    struct scenario
    {
        double height; // m, frame above the ground
        double tilt;   // rad, shaft roll
        // The distance is measured along the shaft, so a height of 1 m tilted by 30° gives 1 / cos
        // 30° = 1.155 m. It is capped at 2R: 1.9 m at the same tilt would be 2.19 and becomes 2. A
        // hub 0.5 m below the surface reads 0.5.
        double ground; // m, g
    };

    const scenario cases[] = {{0.5, 0.0, 0.5},
                              {1.5, 0.0, 1.5},
                              {1.0, kRotorHeadPi / 6.0, 1.0 / std::cos(kRotorHeadPi / 6.0)},
                              {1.9, kRotorHeadPi / 6.0, 2.0},
                              {3.0, 0.0, 2.0},
                              {-0.5, 0.0, 0.5}};
    double previous = 0.0;
    for (const scenario& c : cases)
    {
        SCOPED_TRACE(c.height);
        head_rig rig({0.0, 0.0, c.height});
        rig.Pose({0.0, 0.0, c.height}, RotorTurn(c.tilt, {1.0, 0.0, 0.0}));
        rig.SetInducedVelocity(2.0);
        // The probe runs before Compute; a head that was never probed reports the free-air
        // distance of 2R.
        rig.head.CollideStatic(0.01);
        rig.head.Compute(0.0);
        EXPECT_NEAR(rig.head.GetGroundDistance(), c.ground, 1e-6); // the scenery holds single precision
        // The inflow at the tip grows with g: (|r|/R)(g/R) v_i 0.55 along the shaft.
        const qzvector3d tip = qzbodymath_Add(rig.frame.GetPosition(), rig.frame.GetAxisX());
        // At the tip |r| / R is 1, so 0.5 m gives 0.55 m/s where free air gives 2.2. Less inflow
        // close to the ground is the ground effect.
        EXPECT_NEAR(qzbodymath_Dot(rig.head.GetInflow(tip), rig.frame.GetAxisZ()), c.ground * 2.0 * 0.55, 1e-6);
        // Leaves out the tilted cases and the one below ground, so the upright heights 0.5, 1.5
        // and 3 must give strictly rising distances.
        if (c.tilt == 0.0 && c.height > 0.0)
        {
            EXPECT_GT(rig.head.GetGroundDistance(), previous);
            previous = rig.head.GetGroundDistance();
        }
    }
}

TEST(rotorhead, CyclicCouplesRotorAndFrameThroughFriction)
{
    const double roll = 0.5;
    const double pitch = -0.3;
    // The third column is |roll| + |pitch|: 0.5 and −0.3 add up to 0.8 and do not cancel. A NaN
    // roll counts as zero and leaves 0.3.
    const double cases[][3] = {{roll, pitch, 0.8}, {0.0, 0.0, 0.0}, {kRotorNaN, pitch, 0.3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[2]);
        head_rig rig;
        qzpowertrain_SetInput(rig.head, "CyclicRollInput", &c[0]);
        qzpowertrain_SetInput(rig.head, "CyclicPitchInput", &c[1]);
        rig.Pose(rig.frame.GetPosition(), RotorTurn(0.2, {0.0, 1.0, 0.0}), {}, 0.0, 100.0);
        // Clears both bodies, so the torques read below come from this one Compute.
        rig.frame.ClearAccumulators();
        rig.rotor.ClearAccumulators();
        rig.head.Compute(0.0);
        // τ = cyclic · ((ω_F − ω_R) · Z_F) · 0.015, taken from the rotor and given to the frame.
        const qzvector3d shaft = rig.frame.GetAxisZ();
        // For 0.8 at 100 rad/s the torque is 0.8 · 100 · 0.015 = 1.2 N·m against the rotor's spin,
        // and the frame receives the opposite. The pair sums to zero.
        ExpectRotorVector(rig.rotor.GetTorque(), qzbodymath_Scale(shaft, -c[2] * 100.0 * 0.015), 1e-12);
        ExpectRotorVector(rig.frame.GetTorque(), qzbodymath_Scale(shaft, c[2] * 100.0 * 0.015), 1e-12);
    }
}

TEST(rotorhead, WithoutBladesOrPaddlesTheStatesStayFinite)
{
    head_rig rig;
    derivatives y = rig.GetStates();
    y[8] = 0.4;
    rig.SetStates(y);
    const derivatives dy = rig.Derive();
    // These are the components of the two normals. Empty sums have no direction to normalise, so
    // the planes must hold still instead of turning into NaN.
    for (const int i : {0, 1, 2, 12, 13, 14})
    {
        EXPECT_EQ(dy[i], 0.0) << i;
    }
    // With no blades the mean coning would be 0 / 0; it must come out as zero.
    EXPECT_EQ(rig.head.GetFlapping().z, 0.0);
    // State 8 relaxes at 50 per second towards the mean element load, which is zero with no
    // elements.
    EXPECT_EQ(dy[8], -50.0 * 0.4);

    body_stepper stepper;
    stepper.Add(&rig.head);
    stepper.Prepare();
    stepper.Step(0.001, 1000);
    // The zero tolerance means the normals may not drift at all over the simulated second.
    ExpectRotorVector(rig.head.GetDiscNormal(), {0.0, 0.0, 1.0}, 0.0);
    ExpectRotorVector(rig.head.GetFlybarNormal(), {0.0, 0.0, 1.0}, 0.0);
    for (const double state : rig.GetStates())
    {
        EXPECT_TRUE(std::isfinite(state));
    }
}

TEST(rotorhead, PlanesFollowTheirSumsAndTheLoadItsMean)
{
    head_rig rig;
    rig.SetStates({0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.1, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0});
    // Fetched after SetStates, which would otherwise wipe the values written here.
    rotorhead_sums& sums = rig.head.GetSums();
    sums.disc = {0.0, 3.0, 4.0};
    sums.flybar = {0.0, -0.6, 0.8};
    sums.bladeCount = 2;
    sums.coning = 0.1;
    sums.elementLoad = 2.8;
    sums.elementCount = 14;
    const derivatives dy = rig.Derive();
    // The disc sum has length 5 and normalises to (0, 0.6, 0.8), so its rates are 100 · (0.6 − 0)
    // = 60 and 100 · (0.8 − 1) = −20; the flybar works likewise. The mean load is 2.8 / 14 = 0.2,
    // so index 8 gets 50 · (0.2 − 0.1) = 5.
    const double expected[] = {0.0, 60.0, -20.0, 0.0, 0.0, 0.0, 0.0, 0.0, 5.0, 0.0, 0.0, 0.4, 0.0, -60.0, -20.0};
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_NEAR(dy[i], expected[i], 1e-12) << i;
    }
    // The mean coning over the blades, 0.1 / 2.
    EXPECT_EQ(rig.head.GetFlapping().z, 0.05);
    // SetStates starts the next evaluation with empty sums.
    rig.SetStates(rig.GetStates());
    EXPECT_EQ(rig.head.GetSums().bladeCount, 0u);
    EXPECT_EQ(RotorNorm(rig.head.GetSums().disc), 0.0);
}

TEST(rotorhead, WithoutRotorOrFrameItIsInertAndWarnsOnce)
{
    // Indexed by missing: 0 leaves out the frame, 1 the rotor and 2 both.
    const char* texts[] = {"WARNING: rotorhead 'Head' has no Frame; ", "WARNING: rotorhead 'Head' has no Rotor; ",
                           "WARNING: rotorhead 'Head' has no Rotor and no Frame; "};
    for (int missing = 0; missing < 3; ++missing)
    {
        SCOPED_TRACE(missing);
        head_rig rig;
        rig.Pose(rig.frame.GetPosition(), RotorTurn(0.4, {0.0, 1.0, 0.0}), {1.0, 0.0, 0.0}, 0.3, 50.0);
        rig.paddle.SetMotion(rig.frame.GetPosition(), {}, RotorTurn(0.5, {1.0, 0.0, 0.0}), {});
        // The rig was built complete, so the bodies are taken away here and Initialise is run
        // again to notice it. The paddle stays attached and tilted to show that an inert head
        // ignores it.
        rig.head.SetBodies(missing == 0 ? &rig.rotor : nullptr, missing == 1 ? &rig.frame : nullptr, &rig.paddle);
        const double collective = 0.5;
        const double cyclic = 1.0;
        qzpowertrain_SetInput(rig.head, "CollectiveControl", &collective);
        qzpowertrain_SetInput(rig.head, "CyclicPitchControl", &cyclic);
        qzpowertrain_SetInput(rig.head, "CyclicRollInput", &cyclic);
        qztest_logcapture log;
        rig.head.Initialise();
        // One warning in total, even when both bodies are absent, and the next check pins down its
        // wording.
        EXPECT_EQ(log.Count("WARNING"), 1) << log.GetText();
        EXPECT_EQ(log.Count(texts[missing]), 1) << log.GetText();
        EXPECT_TRUE(rig.head.IsInert());

        rig.SetInducedVelocity(3.0);
        rig.head.AddBladeForce({0.0, 0.0, 30.0});
        rig.frame.ClearAccumulators();
        rig.rotor.ClearAccumulators();
        for (int i = 0; i < 50; ++i)
        {
            rig.head.Compute(0.0);
        }
        EXPECT_EQ(RotorNorm(rig.frame.GetTorque()), 0.0);
        EXPECT_EQ(RotorNorm(rig.rotor.GetTorque()), 0.0);
        EXPECT_EQ(rig.hub.GetParticleCount(), 0u);
        for (const double d : rig.Derive())
        {
            // Exactly zero, so the 3 m/s of induced velocity does not even decay. Derive starts
            // from NaN, so this also shows that an inert head writes all its slots.
            EXPECT_EQ(d, 0.0);
        }
        EXPECT_EQ(RotorNorm(rig.head.GetInflow(rig.frame.GetPosition())), 0.0);
        // The inputs alone, read in world axes, and no flybar tilt.
        EXPECT_NEAR(rig.head.GetBladePitch(0.0, 1.0), 0.05 - 0.05, 1e-15);
        // Collective 0.5 gives 0.05 and pitch acts along Y, so +X keeps 0.05 while the check above
        // cancels to zero at +Y. The tilt of frame and rotor has no influence.
        EXPECT_NEAR(rig.head.GetBladePitch(1.0, 0.0), 0.05, 1e-15);
        qzmessagepump pump;
        rig.head.WriteMessages(pump);
        int records = 0;
        pump.ForEachRecord([&](const qzmessagepump_record&) { ++records; });
        // An inert head still writes its full set of records.
        EXPECT_EQ(records, 5);
    }
}

TEST(rotorhead, WritesItsFiveMessagesForAKnownPose)
{
    head_rig rig;
    body_messagenames names;
    rig.head.RegisterMessageNames(names);
    ASSERT_EQ(names.m_Names.GetCount(), 5u);
    const char* suffixes[] = {"Head.RotationAngle", "Head.RotationSpeed", "Head.Flapping", "Head.FlybarFlapping",
                              "Head.AOA"};
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(names.m_Names[i] == qzstring::ConstructFromChars(64, suffixes[i])) << suffixes[i];
    }
    // The rotor a third of a turn ahead of the frame, turning at 80 rad/s relative to it.
    rig.Pose(rig.frame.GetPosition(), RotorTurn(0.7, {0.0, 0.0, 1.0}), {}, kRotorHeadPi / 3.0, 80.0);
    // These z components bring both normals to unit length: 0.1² + 0.2² = 0.05 and 0.05² + 0.02² =
    // 0.0029.
    const double nz = std::sqrt(1.0 - 0.05);
    const double fz = std::sqrt(1.0 - 0.0029);
    // Disc and flybar normals given in the frame's axes.
    const qzvector3d xF = rig.frame.GetAxisX();
    const qzvector3d yF = rig.frame.GetAxisY();
    const qzvector3d zF = rig.frame.GetAxisZ();
    // The head holds its normals in world axes, so frame components are converted before loading.
    // The messages convert back, and the heading of 0.7 rad must not show in them.
    const auto inFrame = [&](double x, double y, double z) {
        return qzbodymath_Add(qzbodymath_Add(qzbodymath_Scale(xF, x), qzbodymath_Scale(yF, y)),
                              qzbodymath_Scale(zF, z));
    };
    const qzvector3d disc = inFrame(0.1, -0.2, nz);
    const qzvector3d flybar = inFrame(0.05, 0.02, fz);
    rig.SetStates(
        {disc.x, disc.y, disc.z, 0.0, 0.0, 0.0, 0.0, 0.0, 0.2, 0.01, 0.02, 0.1, flybar.x, flybar.y, flybar.z});
    // Set after SetStates, which clears the sums. Two blades sharing 0.3 give the mean coning of
    // 0.15 in the flapping message.
    rig.head.GetSums().coning = 0.3;
    rig.head.GetSums().bladeCount = 2;
    // Runs before WriteMessages, because the mean coning is worked out from the sums here.
    rig.Derive();

    qzmessagepump pump;
    rig.head.WriteMessages(pump);

    struct golden
    {
        qzmessagepump::ValueType type;
        std::vector<double> values;
    };

    const golden expected[] = {
        {qzmessagepump::ValueType::Float64, {-5.0 * kRotorHeadPi / 6.0}},
        {qzmessagepump::ValueType::Float64, {80.0}},
        {qzmessagepump::ValueType::Vector3, {-0.1, 0.2, 0.15}},
        {qzmessagepump::ValueType::Vector3, {-0.05, -0.02, 0.0}},
        // 10 · |(−0.11, 0.18, 0.5)| + 5 · 0.2
        {qzmessagepump::ValueType::Float64, {6.426785420486055}},
    };
    // The flapping vectors carry the normals' x and y with the sign reversed. The last record also
    // subtracts the states 0.01 and 0.02: −0.1 − 0.01 = −0.11 and 0.2 − 0.02 = 0.18. The rotation
    // angle is −(π/3 + π/2).
    uint32_t index = 0;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record)
        {
            // A failed ASSERT leaves just this callback, not the test, yet it still stops a sixth
            // record from reading past the expected table.
            ASSERT_LT(index, 5u);
            SCOPED_TRACE(index);
            EXPECT_EQ(record.GetID(), (1u << 16) | (1024u + index));
            EXPECT_TRUE(record.IsInterpolated());
            EXPECT_FALSE(record.IsLocalOnly());
            EXPECT_EQ(record.GetType(), static_cast<uint32_t>(expected[index].type));
            // Each value is an eight-byte double. Checking the size first keeps the loop below
            // inside the record's payload.
            ASSERT_EQ(record.size, 8u * expected[index].values.size());
            for (size_t k = 0; k < expected[index].values.size(); ++k)
            {
                double value = 0.0;
                // Copied bytewise because the payload is raw bytes with no promise of alignment
                // for a double.
                std::memcpy(&value, pump.GetData() + record.GetPayloadOffset() + 8 * k, sizeof(value));
                EXPECT_NEAR(value, expected[index].values[k], 1e-12) << k;
            }
            ++index;
        });
    // Catches missing records, and also a callback that returned early, since it then skips the
    // increment.
    EXPECT_EQ(index, 5u);
}

TEST(rotorhead, ComputeAndDerivativesAllocateNothing)
{
    contact_world world;
    world.Add(MakeSquare(-50.0, -50.0, 50.0, 50.0, 0.0));
    head_rig rig({0.0, 0.0, 1.0});
    rig.Pose({0.0, 0.0, 1.0}, RotorTurn(0.1, {0.0, 1.0, 0.0}), {3.0, 0.0, -0.5}, 0.2, 120.0);
    rig.SetInducedVelocity(3.0);
    rig.head.CollideStatic(0.01);
    // One full pass runs before the count is taken, so storage set up on first use is not charged
    // to the loop.
    rig.head.Compute(0.0);
    const int64_t before = qzmemory_GetAllocationCount();
    for (int i = 0; i < 100; ++i)
    {
        rig.head.AddBladeForce({0.0, 0.0, 20.0});
        // Telemetry is attached and the downwash is active, so emitting particles falls under the
        // check as well.
        rig.head.Compute(0.0);
        rig.Derive();
    }
    EXPECT_EQ(qzmemory_GetAllocationCount(), before);
}

TEST(rotorhead, LoadsFromADefinitionWithItsBodiesAndInputs)
{
    qztest_logcapture log;
    // The head names its rotor, frame and paddle by the Name of bodies defined earlier in the same
    // section. Its collective is the constant 0.5 written as text.
    qzmodel_testrun run("<[file][][]\n<[section][dynamics][]\n"
                        "<[rigidbody][][rigidbody]\n<[string8][Name][Fuselage]>\n<[float64][Mass][1.5]>\n>\n"
                        "<[rigidbody][][rigidbody]\n<[string8][Name][Hub]>\n<[qzvector3d][R0][0 0 0.3]>\n>\n"
                        "<[rigidbody][][rigidbody]\n<[string8][Name][Flybar]>\n<[qzvector3d][R0][0 0 0.32]>\n>\n"
                        "<[rotorhead][][rotorhead]\n<[string8][Name][Head]>\n<[string8][Rotor][Hub]>\n"
                        "<[string8][Frame][Fuselage]>\n<[string8][Paddle][Flybar]>\n<[float64][Radius][0.6]>\n"
                        "<[string8][CollectiveControl][0.5]>\n>\n"
                        ">\n>\n");
    ASSERT_TRUE(run.IsRead());
    // A reference that failed to resolve would leave the head without a body and log a warning.
    EXPECT_EQ(log.Count("WARNING"), 0) << log.GetText();
    rotorhead* head = run.Find<rotorhead>("Head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetRotor(), run.Find<rigidbody>("Hub"));
    EXPECT_EQ(head->GetFrame(), run.Find<rigidbody>("Fuselage"));
    EXPECT_EQ(head->GetPaddle(), run.Find<rigidbody>("Flybar"));
    EXPECT_EQ(head->GetRadius(), 0.6);
    EXPECT_FALSE(head->IsInert());
    // The constant collective of 0.5 times the default travel of 0.1; no cyclic is connected and
    // the flybar starts level.
    EXPECT_NEAR(head->GetBladePitch(1.0, 0.0), 0.05, 1e-12);
    // Ten steps of a millisecond take the loaded model through the integrator with no blades,
    // where empty sums must not spoil the states.
    run.Step(0.001, 10);
    for (double state : {head->GetInducedVelocity(), head->GetDiscNormal().z, head->GetFlybarNormal().z})
    {
        EXPECT_TRUE(std::isfinite(state));
    }
}
