/*
 * Tests the thrust engines: turbine in detail, jet_engine where its throttle differs, and
 * rocketengine for its type data. A bench joins an engine to a rigid body; a test sets properties
 * and binds inputs, calls Start with a spool fraction, and either evaluates the thrust once or
 * builds a group with Group and steps it. The engine carries three states in the order shaft
 * angle, shaft speed and spool. The thrust depends on the spool, while the shaft is moved by
 * coupled parts alone, and several tests check that the two stay apart.
 */
#include "core/memory/qzmemory.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/power/jet_engine.h"
#include "physics/power/qzthrustengine_testing.h"
#include "physics/power/turbine.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace
{
constexpr double kTurbineSubStep = 0.000175; // s, the group-0 sub-step
using turbine_bench = qzthrust_bench<turbine>;

// A quarter turn counter-clockwise seen from +z: x becomes y and y becomes −x. It gives the
// expected vectors without using the matrix code under test.
qzvector3d Rotated90AboutZ(const qzvector3d& v)
{
    return {-v.y, v.x, v.z};
}

// Knocks a body with a force for a number of evaluations, as a hard landing does.
class qzthrust_impact : public qzuniverse
{
public:
    qzthrust_impact(rigidbody& body, double force, int32_t evaluations)
        : m_Body(body)
        , m_Force(force)
        , m_Left(evaluations)
    {
    }

    void Compute(double) override
    {
        if (m_Left > 0)
        {
            m_Body.AddForce({0.0, 0.0, m_Force});
            --m_Left;
        }
    }

private:
    rigidbody& m_Body;
    double m_Force = 0.0; // N, world up
    int32_t m_Left = 0;
};
} // namespace

TEST(turbine, ThrustFollowsTheSpoolSquaredAndTheAxialSpeed)
{
    // The rows follow 100 N × spool² × (1 − v / 300). Half spool at 30 m/s gives 100 × 0.25 × 0.9
    // = 22.5 N, and −150 m/s gives a factor of 1.5.
    const struct
    {
        const char* what;
        double spool;
        double axialSpeed; // m/s along the thrust axis
        double thrust;     // N
    } cases[] = {
        {"full spool at rest", 1.0, 0.0, 100.0},         {"idle spool: 4 %", 0.2, 0.0, 4.0},
        {"150 m/s halves it", 1.0, 150.0, 50.0},         {"300 m/s zeroes it", 1.0, 300.0, 0.0},
        {"backwards raises it", 1.0, -150.0, 150.0},     {"spooled down", 0.0, 0.0, 0.0},
        {"half spool at 30 m/s", 0.5, 30.0, 25.0 * 0.9},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        turbine_bench b;
        b.Start(c.spool);
        b.body.SetVelocity({c.axialSpeed, 7.0, -3.0}, {}); // the cross-axis speed does not count
        const qzvector3d force = b.Thrust();
        EXPECT_NEAR(force.x, c.thrust, 1e-12);
        EXPECT_NEAR(force.y, 0.0, 1e-12);
        EXPECT_NEAR(force.z, 0.0, 1e-12);
        // The body takes it whole, beside its weight.
        EXPECT_NEAR(b.body.GetForce().x, c.thrust, 1e-12);
        // The bench's default body has a mass of 1 kg, so its weight equals kGravity in number.
        EXPECT_NEAR(b.body.GetForce().z, -rigidbody::kGravity, 1e-12);
    }
}

TEST(turbine, VectoringTurnsTheThrustWithoutChangingItsSize)
{
    turbine_bench b;
    b.Property("VectorYAmount") = 1.0;
    double command = 1.0;
    b.Bind("VectorYControl", &command);
    b.Start(1.0);
    const qzvector3d force = b.Thrust();
    EXPECT_NEAR(qzthrust_Length(force), 100.0, 1e-12);
    // Amount 1 times command 1 adds as much of the side axis as there is of the thrust axis, hence
    // 45°.
    EXPECT_NEAR(std::atan2(force.y, force.x), std::numbers::pi / 4.0, 1e-12);

    // Any deflection keeps a unit direction, so the magnitude stays the spool's.
    std::mt19937 random(165);
    std::uniform_real_distribution<double> spread(-3.0, 3.0);
    double commandZ = 0.0;
    // Bound after Start: the inputs are read at each evaluation, so the new values set in the loop
    // take effect at once.
    b.Bind("VectorZControl", &commandZ);
    for (int i = 0; i < 200; ++i)
    {
        b.Property("VectorYAmount") = spread(random);
        b.Property("VectorZAmount") = spread(random);
        command = spread(random);
        commandZ = spread(random);
        EXPECT_NEAR(qzthrust_Length(b.Thrust()), 100.0, 1e-9);
    }
}

TEST(turbine, ZeroDirectionGivesNoThrust)
{
    const struct
    {
        const char* what;
        qzvector3d x0;
        qzvector3d y0;
        // In the second row the full deflection adds (−1, 0, 0) to (1, 0, 0), which leaves a
        // direction of length 0 that cannot be normalised.
        double amount; // VectorYAmount, with a command of 1
    } cases[] = {{"zero axis", {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, 0.0},
                 {"deflection cancels the axis", {1.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}, 1.0},
                 {"NaN axis", {std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0}, {0.0, 1.0, 0.0}, 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        turbine_bench b;
        b.Vector("X0") = c.x0;
        b.Vector("Y0") = c.y0;
        b.Property("VectorYAmount") = c.amount;
        double command = 1.0;
        b.Bind("VectorYControl", &command);
        b.Start(1.0);
        const qzvector3d force = b.Thrust();
        // An exact comparison also catches not-a-number, which is not equal to 0.
        EXPECT_EQ(qzthrust_Length(force), 0.0);
        EXPECT_EQ(qzthrust_Length(b.body.GetTorque()), 0.0);
        EXPECT_EQ(b.body.GetForce().x, 0.0);
        // The body must still get its weight unchanged, so a bad axis does not spoil its force
        // sum.
        EXPECT_EQ(b.body.GetForce().z, -rigidbody::kGravity);
    }
}

TEST(turbine, AppliesTheMomentOfItsOffset)
{
    // Body reference at (0.2, 0, 0.1) in the model, engine at (-0.5, 0.3, 0.2) pushing along model x. At the design
    // pose the world is the model frame, whatever the body's own axes (B0); turned 90° about z in the world, r and
    // F turn with the body. The torque is r × F.
    const struct
    {
        const char* what;
        bool bodyAxesTurned; // B0: the body's x along the model's y
        bool placedTurned;   // the body then turned 90° about the world z
    } cases[] = {{"design pose", false, false},
                 {"body axes turned in the model", true, false},
                 {"placed turned", false, true},
                 {"both", true, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        turbine_bench b;
        b.body.SetR0({0.2, 0.0, 0.1});
        if (c.bodyAxesTurned)
        {
            b.body.SetB0(qzmatrix3d::FromAxisAngle(std::numbers::pi / 2.0, {0.0, 0.0, 1.0}));
        }
        // The lever arm is the engine's R0 minus the body's: (−0.5, 0.3, 0.2) − (0.2, 0, 0.1) =
        // (−0.7, 0.3, 0.1).
        b.Vector("R0") = {-0.5, 0.3, 0.2};
        b.Start(1.0);
        // Placed after Start, so the engine has taken its design pose before the body turns away
        // from it. The world position does not matter, since the torque acts about the body's
        // reference.
        if (c.placedTurned)
        {
            b.body.Place({}, qzmatrix3d::FromAxisAngle(std::numbers::pi / 2.0, {0.0, 0.0, 1.0}));
        }
        const qzvector3d force = b.Thrust();
        qzvector3d r = {-0.7, 0.3, 0.1};
        qzvector3d f = {100.0, 0.0, 0.0};
        if (c.placedTurned)
        {
            r = Rotated90AboutZ(r);
            f = Rotated90AboutZ(f);
        }
        // Unturned this is (0, 10, −30) N·m; placed turned it is (−10, 0, −30), the same vector
        // rotated with the body. Turning B0 alone changes neither.
        const qzvector3d expected = {r.y * f.z - r.z * f.y, r.z * f.x - r.x * f.z, r.x * f.y - r.y * f.x};
        EXPECT_NEAR(force.x, f.x, 1e-12);
        EXPECT_NEAR(force.y, f.y, 1e-12);
        EXPECT_NEAR(force.z, f.z, 1e-12);
        const qzvector3d& torque = b.body.GetTorque();
        EXPECT_NEAR(torque.x, expected.x, 1e-12);
        EXPECT_NEAR(torque.y, expected.y, 1e-12);
        EXPECT_NEAR(torque.z, expected.z, 1e-12);
    }
}

TEST(turbine, SpoolsToItsTargetFraction)
{
    const struct
    {
        const char* what;
        bool jet;
        bool bound;
        double command;
        // Target = 0.2 + 0.8 × demand, with an IdleFraction of 0.2. The turbine maps a throttle of
        // −1 to 1 onto a demand of 0 to 1, so 0 gives 0.6; jet_engine takes 0 to 1 directly, so
        // 0.5 gives 0.6.
        double target;
    } cases[] = {
        {"turbine, throttle unbound: half", false, false, 0.0, 0.6},
        {"turbine, throttle -1: idle", false, true, -1.0, 0.2},
        {"turbine, throttle 1: full", false, true, 1.0, 1.0},
        {"jet_engine, throttle unbound: idle", true, false, 0.0, 0.2},
        {"jet_engine, throttle 0.5", true, true, 0.5, 0.6},
        {"jet_engine, throttle -1 clamps to idle", true, true, -1.0, 0.2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        double command = c.command;
        double spool = 0.0;
        // A heavy body held still: the test is about the spool alone.
        const auto run = [&](auto& b)
        {
            if (c.bound)
            {
                b.Bind("ThrottleControl", &command);
            }
            b.Start(0.0);
            b.body.SetHeld(true);
            b.Group();
            // The full way from 0 to 1 takes little more than 4 s at this inertia, so 10 s leave
            // the spool settled within the tolerance.
            b.group.Step(0.001, 10000); // 10 s at RotationInertia 4
            spool = b.engine.GetSpool();
        };
        if (c.jet)
        {
            qzthrust_bench<jet_engine> b(1000.0);
            run(b);
        }
        else
        {
            turbine_bench b(1000.0);
            run(b);
        }
        EXPECT_NEAR(spool, c.target, 1e-6);
    }
}

TEST(turbine, SpoolMovesAtOneOverItsInertiaFarAndWithATwoPercentTimeConstantNear)
{
    turbine_bench b;
    double command = 1.0;
    b.Bind("ThrottleControl", &command);
    b.Property("RotationInertia") = 2.5;
    b.Start(0.0);
    b.body.SetHeld(true);
    b.Group();
    // Far: the time from s = 0.2 to 0.6 gives the mean rate.
    std::vector<double> times;
    std::vector<double> spools;
    const double h = 0.0001;
    // 6 s in all. The spool is within 1e-5 of its target after about 3.1 s, so both ranges
    // measured below are covered.
    for (int i = 0; i < 60000; ++i)
    {
        b.group.Step(h, 1);
        times.push_back(b.group.GetTime());
        spools.push_back(b.engine.GetSpool());
    }
    const auto timeAt = [&](double s)
    {
        size_t i = 0;
        while (i < spools.size() && spools[i] < s)
        {
            ++i;
        }
        return times[i];
    };
    // The rate is error / (error + 0.02) / inertia, a little below 1 / 2.5 even far from the
    // target. From 0.2 to 0.6 it averages about 0.387 instead of 0.4, inside the 5 % allowed.
    const double farRate = 0.4 / (timeAt(0.6) - timeAt(0.2));
    EXPECT_NEAR(farRate, 1.0 / 2.5, 0.05 / 2.5);
    // Near: the error 1 − s decays as exp(−t/τ); a straight-line fit of ln(error) between 1e-3 and 1e-5.
    double sumT = 0.0;
    double sumL = 0.0;
    double sumTT = 0.0;
    double sumTL = 0.0;
    int n = 0;
    for (size_t i = 0; i < spools.size(); ++i)
    {
        const double error = 1.0 - spools[i];
        // Below 1e-3 the law is practically linear in the error. The lower bound keeps out the
        // tail, where rounding would disturb the logarithm.
        if (error < 1e-3 && error > 1e-5)
        {
            const double l = std::log(error);
            sumT += times[i];
            sumL += l;
            sumTT += times[i] * times[i];
            sumTL += times[i] * l;
            ++n;
        }
    }
    // Guards the fit: with too few samples the denominator of the slope could be 0.
    ASSERT_GT(n, 10);
    // Least-squares slope of ln(error) over time. It equals −1/τ, and τ should be 0.02 × 2.5 =
    // 0.05 s.
    const double slope = (n * sumTL - sumT * sumL) / (n * sumTT - sumT * sumT);
    EXPECT_NEAR(-1.0 / slope, 0.02 * 2.5, 0.03 * 0.02 * 2.5);
}

TEST(turbine, CrashImpactRunsTheSpoolDownByEEveryHundredthOfASecond)
{
    turbine_bench b;
    double command = 1.0;
    b.Bind("ThrottleControl", &command);
    b.Start(1.0);
    qzthrust_impact impact(b.body, 2500.0, 1); // 2500 m/s² on the 1 kg body for one sub-step
    b.Group();
    b.group.Step(0.0001, 10);
    EXPECT_EQ(b.engine.GetSpool(), 1.0); // at its target: still
    // Joins the group only after the spool has been seen to hold its value, so the drop that
    // follows can come from the impact alone.
    b.group.Add(impact);
    b.group.Step(0.0001, 1);
    // The rest of the test is pointless unless the body has recorded a peak above the crash limit,
    // so it stops here.
    ASSERT_GT(b.body.GetPeakAccelerationSquared(), qzthrustengine::kCrashAcceleration2);
    for (int i = 0; i < 3; ++i)
    {
        const double before = b.engine.GetSpool();
        b.group.Step(0.0001, 100); // 0.01 s
        // Compares each interval with its own start, so the first sub-step of the impact does not
        // shift the result.
        EXPECT_NEAR(b.engine.GetSpool() / before, std::exp(-1.0), 0.01 * std::exp(-1.0));
    }
    // The throttle cannot bring it back: the record stays until the model is reset.
    b.group.Step(0.001, 1000);
    // The throttle still asks for full speed during this second, so a spool that recovered would
    // show up here.
    EXPECT_LT(b.engine.GetSpool(), 1e-6);
}

TEST(turbine, PublishesItsSpoolInPercentAsRotationSpeed)
{
    turbine_bench b;
    b.Start(0.6);
    qzgetinput<double> reading;
    ASSERT_TRUE(qzpowertrain_BindInput(reading, b.engine, "GetRotationSpeed"));
    EXPECT_NEAR(reading.Get(), 60.0, 1e-12);
    // Whatever the shaft does.
    const double y[3] = {3.0, 1234.0, 0.6};
    b.engine.SetStates(0.0, y);
    EXPECT_NEAR(reading.Get(), 60.0, 1e-12);
    EXPECT_EQ(b.engine.GetShaftSpeed(), 1234.0);
    // Initialise spools it down; the shaft keeps its angle and speed.
    b.engine.Initialise();
    EXPECT_EQ(reading.Get(), 0.0);
    EXPECT_EQ(b.engine.GetShaftAngle(), 3.0);
    EXPECT_EQ(b.engine.GetShaftSpeed(), 1234.0);
}

TEST(turbine, AcceleratesAFreeBodyFromRestAtThrustOverMass)
{
    // Newton's second law along the axis: gravity acts across it.
    turbine_bench b(2.5);
    double command = 1.0; // target 1 at s = 1: the spool holds
    b.Bind("ThrottleControl", &command);
    b.Property("MaximumThrust") = 40.0;
    b.Start(1.0);
    b.Group();
    // Only 1.4 ms, which gives about 0.022 m/s. The loss of thrust with axial speed, v / 300, then
    // stays far below the 0.1 % tolerance.
    b.group.Step(kTurbineSubStep, 8);
    const double t = 8 * kTurbineSubStep;
    const double acceleration = b.body.GetVelocity().x / t;
    EXPECT_NEAR(acceleration, 40.0 / 2.5, 0.001 * 40.0 / 2.5);
    EXPECT_NEAR(b.body.GetVelocity().y, 0.0, 1e-15);
}

TEST(turbine, CarriesAShaftThatCoupledPartsDrive)
{
    turbine_bench b;
    b.Start(0.0);
    b.body.SetHeld(true);
    b.Group();
    // Nothing coupled: no inertia, so the shaft stays put and finite.
    b.group.Step(kTurbineSubStep, 100);
    // Without inertia the acceleration would be 0 / 0. The exact comparison also rejects
    // not-a-number.
    EXPECT_EQ(b.engine.GetShaftSpeed(), 0.0);
    EXPECT_EQ(b.engine.GetShaftAngle(), 0.0);
    // A part adding 2 N·m and 0.5 kg·m²: 4 rad/s² from rest.
    qzpowertrain_testengine part(2.0, 0.5);
    // The part passes its torque and inertia to the shaft through these two bindings, so both must
    // succeed before the group is stepped.
    ASSERT_TRUE(qzpowertrain_BindOutput(part.m_AddTorque, b.engine, "AddTorque"));
    ASSERT_TRUE(qzpowertrain_BindOutput(part.m_AddInertia, b.engine, "AddInertia"));
    b.group.Add(part);
    b.group.Step(0.001, 1000);
    EXPECT_NEAR(b.engine.GetShaftSpeed(), 4.0, 1e-9);
    // ½ × 4 × 1² = 2 rad. The angle gets a wider tolerance than the speed, because a first-order
    // step of 1 ms alone would be off by 0.002.
    EXPECT_NEAR(b.engine.GetShaftAngle(), 2.0, 0.01);
}

TEST(turbine, WritesAngleSpeedAndSpoolFraction)
{
    turbine_bench b;
    b.Start();
    // Three different values, so that records written in the wrong order cannot pass.
    const double y[3] = {1.5, 42.0, 0.35};
    b.engine.SetStates(0.0, y);
    qzpowertrain_testnames names;
    b.engine.RegisterMessageNames(names);
    ASSERT_EQ(names.m_Names.size(), 3u);
    EXPECT_TRUE(names.m_Names[0] == qzstring("Jet.RotationAngle"));
    EXPECT_TRUE(names.m_Names[1] == qzstring("Jet.RotationSpeed"));
    EXPECT_TRUE(names.m_Names[2] == qzstring("Jet.Percentage"));
    qzmessagepump pump;
    b.engine.WriteMessages(pump);
    std::vector<double> values;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record)
        {
            EXPECT_TRUE(record.IsInterpolated());
            EXPECT_EQ(record.GetType(), 2u);
            double value = 0.0;
            std::memcpy(&value, pump.GetData() + record.GetPayloadOffset(), sizeof(value));
            values.push_back(value);
        });
    EXPECT_EQ(values, std::vector<double>({1.5, 42.0, 0.35}));
}

TEST(turbine, HalfScaleDividesTheThrustByEight)
{
    turbine_bench b;
    b.engine.ApplyScale(0.5, 1.0);
    // Thrust goes with the cube of the scale: 100 × 0.5³ = 12.5.
    EXPECT_DOUBLE_EQ(b.Property("MaximumThrust"), 12.5);
    b.Start(1.0);
    EXPECT_NEAR(b.Thrust().x, 12.5, 1e-12);
    b.engine.ApplyScale(2.0, 3.0);
    // Scalings add up on the current value, and the second argument multiplies directly: 12.5 × 2³
    // × 3 = 300.
    EXPECT_DOUBLE_EQ(b.Property("MaximumThrust"), 300.0);
    EXPECT_EQ(b.Vector("R0").x, 0.0); // the point of application keeps the definition's
}

TEST(turbine, WithoutABodyItAppliesNothingAndSaysSoOnce)
{
    // Built without the bench, which would supply a body.
    turbine engine;
    engine.SetName("Jet");
    qztest_logcapture log;
    engine.Initialise();
    EXPECT_EQ(log.Count("WARNING: turbine 'Jet' has no Body; it produces no thrust"), 1) << log.GetText();
    engine.Compute(0.0);
    EXPECT_EQ(qzthrust_Length(engine.GetForce()), 0.0);
    double y[3] = {};
    double dy[3] = {};
    engine.GetStates(y);
    engine.GetDerivatives(0.0, y, dy);
    // Spool 0 and a target of 0.6 give 0.6 / (0.6 + 0.02), divided by the inertia of 4: about
    // 0.242 per second.
    EXPECT_NEAR(dy[2], (0.6 / 0.62) / 4.0, 1e-12); // the spool still follows the throttle
    // Counted again at the end, so neither Compute nor GetDerivatives may repeat the warning.
    EXPECT_EQ(log.Count("WARNING"), 1);
}

TEST(turbine, ZeroRotationInertiaHoldsTheSpoolAndSaysSo)
{
    turbine_bench b;
    b.Property("RotationInertia") = 0.0;
    // Set up before Start, during which the warning is written.
    qztest_logcapture log;
    b.Start(0.3);
    EXPECT_EQ(log.Count("WARNING: turbine 'Jet' has RotationInertia="), 1) << log.GetText();
    // Dividing by an inertia of 0 would give an infinite rate; the spool stays at 0.3 instead.
    EXPECT_EQ(b.SpoolRate(), 0.0);
}

TEST(turbine, IsCreatedByNameWithThreeStatesAndCounted)
{
    for (const char* name : {"turbine", "jet_engine", "rocketengine"})
    {
        SCOPED_TRACE(name);
        qztyped_pointer made = qzuniverse::GetType().CreateByName(name, std::strlen(name));
        ASSERT_NE(made.object, nullptr);
        EXPECT_EQ(made.type->GetCategory(), 32u);
        auto* engine = static_cast<qzthrustengine*>(made.object);
        EXPECT_EQ(engine->GetContinuousStateCount(), 3);
        EXPECT_EQ(engine->GetDiscreteStateSize(), 0);
        int32_t kinds[3] = {};
        engine->DescribeStates(kinds);
        EXPECT_EQ(kinds[0], (2 << 16) | 1);
        EXPECT_EQ(kinds[1], 2 << 16);
        EXPECT_EQ(kinds[2], 2 << 16);
        qzmodel_summary summary;
        engine->AccumulateSummary(summary);
        EXPECT_EQ(summary.engineCount, 1);
        EXPECT_EQ(*qzpowertrain_Property<double>(*engine, "MaximumThrust"), 100.0);
        EXPECT_EQ(*qzpowertrain_Property<double>(*engine, "IdleFraction"), 0.2);
        const bool rocket = std::strcmp(name, "rocketengine") == 0;
        // The comparison with rocket covers both directions: the property must be missing on
        // rocketengine and present on the other two. 15 and 16 are the lengths of the names.
        EXPECT_EQ(engine->GetObjectType().FindProperty("RotationInertia", 15) == nullptr, rocket);
        EXPECT_EQ(engine->GetObjectType().FindProperty("GetRotationSpeed", 16) == nullptr, rocket);
        qzmemory_Destroy(engine);
    }
}
