/*
 * Checks a controller with five bounded states (heading error, lagged pitch and roll rates, pitch
 * and roll attitude errors) against numbers worked by hand. A bench reads the controller and a
 * rigid body from definition text and ties the four inputs to plain doubles. The tests set the
 * body's rotation, put states in place, run Compute and then read derivatives or outputs; the body
 * itself is never integrated. One test steps the controller through time to check the accumulated
 * rotation. Debug-draw rows live in a shared instance, so the test that counts them clears them
 * first.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel_run_testing.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/signal/flybarless.h"
#include "physics/signal/signalblock_testing.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzdebugdraw.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double kFblNaN = std::numeric_limits<double>::quiet_NaN();
using fbl_states = std::array<double, flybarless::kStateCount>;

// A body and the controller read from definition text, its four inputs bound to the fixture's values; the body
// moves only when set by hand.
struct fbl_bench
{
    // Without a body the controller refers to a name the text does not define. B is still read
    // either way, so only the controller's own reference stays unresolved.
    explicit fbl_bench(bool withBody = true)
        : run(Definition(withBody))
    {
        unit = run.Find<flybarless>("F");
        body = run.Find<rigidbody>("B");
        if (unit != nullptr)
        {
            // The inputs keep the addresses of these members, so a test can assign pitch or tail
            // later without binding again. A copied bench would still read the members of the
            // original.
            qzpowertrain_SetInput(*unit, "InputCyclicPitch", &pitch);
            qzpowertrain_SetInput(*unit, "InputCyclicRoll", &roll);
            qzpowertrain_SetInput(*unit, "InputCollective", &collective);
            qzpowertrain_SetInput(*unit, "InputTailRotor", &tail);
        }
    }

    static std::string Definition(bool withBody)
    {
        std::string text = "<[file][][]\n<[section][dynamics][]\n";
        text += "<[rigidbody][][rigidbody]\n<[string8][Name][B]>\n<[float64][Mass][1]>\n>\n";
        text += "<[flybarless][][flybarless]\n<[string8][Name][F]>\n";
        text += withBody ? "<[string8][Body][B]>\n" : "<[string8][Body][Nobody]>\n";
        // The three closing brackets end the controller, the section and the file; further
        // controller members have to be appended before them.
        return text + ">\n>\n>\n";
    }

    void Spin(const qzvector3d& omega)
    {
        // Identity axes make the world components of omega equal the body's own rates: x is roll
        // p, y is pitch q and z is yaw r.
        body->SetMotion({0.0, 0.0, 10.0}, {}, qzquaterniond::FromMatrix3d(qzmatrix3d{{1, 0, 0, 0, 1, 0, 0, 0, 1}}),
                        omega);
    }

    // The values pass through the controller's state bounds, so test values must lie within ±0.5
    // for the heading and ±0.9 for the rest to arrive unchanged.
    void Set(const fbl_states& y) { unit->SetStates(0.0, y.data()); }

    // Reads the states back after bounding, refreshes the controller with Compute and only then
    // asks for derivatives. Nothing is integrated, so the states stay as Set left them.
    fbl_states Rates()
    {
        fbl_states y = {};
        fbl_states dy = {};
        unit->GetStates(y.data());
        unit->Compute(0.0);
        unit->GetDerivatives(0.0, y.data(), dy.data());
        return dy;
    }

    qzmodel_testrun run;
    flybarless* unit = nullptr;
    rigidbody* body = nullptr;
    double pitch = 0.0;
    double roll = 0.0;
    double collective = 1.0; // the pitch error's soft limit out of play unless a test sets it
    double tail = 0.0;
};

// Clearing on entry makes the row count start at 0. Clearing in the destructor also covers a
// failed ASSERT, which returns from the test early, so no rows leak into later tests.
struct debug_rows_cleared
{
    debug_rows_cleared() { qzdebugdraw::Get().ClearRows(); }

    ~debug_rows_cleared() { qzdebugdraw::Get().ClearRows(); }
};
} // namespace

TEST(flybarless, TypeRecordMembersAndStates)
{
    const std::vector<std::string> expected = {"Z0",
                                               "Kd",
                                               "Body",
                                               "InputCyclicPitch",
                                               "InputCyclicRoll",
                                               "InputCollective",
                                               "InputTailRotor",
                                               "OutputCyclicPitch",
                                               "OutputCyclicRoll",
                                               "OutputCollective",
                                               "OutputTailRotor",
                                               "CyclicRate",
                                               "Gain",
                                               "Sensor",
                                               "PirouetteSpeed"};
    EXPECT_EQ(MemberNames(flybarless::GetType()), expected);
    EXPECT_EQ(flybarless::GetType().GetCategory(), 32u);
    flybarless unit;
    // The filler 7 differs from the expected kind, so an entry that DescribeStates leaves
    // unwritten fails the check.
    std::array<int32_t, 5> kinds = {7, 7, 7, 7, 7};
    unit.DescribeStates(kinds.data());
    for (const int32_t kind : kinds)
    {
        EXPECT_EQ(kind, 0x20000);
    }
    EXPECT_EQ(unit.GetContinuousStateCount(), 5);
    EXPECT_EQ(unit.GetDiscreteStateSize(), 0);
    // θ bounded to ±0.5, the other four to ±0.9; not a number to the lower bound.
    const fbl_states wild = {0.8, -2.0, 0.95, kFblNaN, 0.3};
    unit.SetStates(0.0, wild.data());
    const fbl_states bounded = {0.5, -0.9, 0.9, -0.9, 0.3};
    for (int32_t i = 0; i < flybarless::kStateCount; ++i)
    {
        EXPECT_EQ(unit.GetState(i), bounded[size_t(i)]) << i;
    }
}

// Only the part of a stick beyond its band counts. The roll band is lopsided, -0.03 to 0.02:
// -0.035 gives 4·(-0.005) = -0.02 and 0.025 gives 4·0.005 = 0.02. Pitch has ±0.02, and the tail's
// 0.03 gives 10·0.01 = 0.1 on the heading. An input that is not a number counts as centred here.
TEST(flybarless, DeadBands)
{
    struct Case
    {
        const char* what;
        double pitch, roll, tail;
        fbl_states rates; // dθ, dq̃, dp̃, dA_q, dA_p at rest
    };

    // clang-format off
    const Case cases[] = {
        {"roll -0.025 inside",  0.0,    -0.025, 0.0,   {0.0, 0.0, 0.0, 0.0,   0.0}},
        {"roll -0.035 outside", 0.0,    -0.035, 0.0,   {0.0, 0.0, 0.0, 0.0,  -0.02}},
        {"roll +0.025 outside", 0.0,     0.025, 0.0,   {0.0, 0.0, 0.0, 0.0,   0.02}},
        {"pitch -0.025",        -0.025,  0.0,   0.0,   {0.0, 0.0, 0.0, -0.02, 0.0}},
        {"pitch +0.015",        0.015,   0.0,   0.0,   {0.0, 0.0, 0.0, 0.0,   0.0}},
        {"tail +0.03",          0.0,     0.0,   0.03,  {0.1, 0.0, 0.0, 0.0,   0.0}},
        {"tail -0.015",         0.0,     0.0,  -0.015, {0.0, 0.0, 0.0, 0.0,   0.0}},
        {"not a number",        kFblNaN, kFblNaN, kFblNaN, {0.0, 0.0, 0.0, 0.0, 0.0}},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh bench per case keeps states and inputs from carrying over.
        fbl_bench b;
        ASSERT_NE(b.unit, nullptr);
        b.Spin({});
        b.pitch = c.pitch;
        b.roll = c.roll;
        b.tail = c.tail;
        const fbl_states rates = b.Rates();
        for (size_t i = 0; i < rates.size(); ++i)
        {
            EXPECT_NEAR(rates[i], c.rates[i], 1e-15) << i;
        }
    }
}

// At yaw rate r the held errors turn into each other (A_q loses A_p·r, A_p gains A_q·r); at r = 0 they stay.
TEST(flybarless, YawRateRotatesTheAttitudeErrors)
{
    for (const double r : {0.0, 1.5, -3.0})
    {
        SCOPED_TRACE(r);
        fbl_bench b;
        b.Spin({0.0, 0.0, r});
        // Both errors lie inside their soft limits (2.0 for pitch at collective 1, 0.2 for roll),
        // so the derivatives hold the rotation alone. For r = 1.5 they are -0.075 and 0.15.
        b.Set({0.0, 0.0, 0.0, 0.1, 0.05});
        const fbl_states rates = b.Rates();
        EXPECT_NEAR(rates[flybarless::kPitchAttitude], -0.05 * r, 1e-15);
        EXPECT_NEAR(rates[flybarless::kRollAttitude], 0.1 * r, 1e-15);
        EXPECT_NEAR(rates[flybarless::kHeading], r, 1e-15);
    }
    // Body rates about its own axes: pitch and roll rates enter their errors and their lags.
    fbl_bench b;
    b.Spin({0.2, -0.4, 0.0});
    b.Set({0.0, 0.1, 0.3, 0.0, 0.0});
    const fbl_states rates = b.Rates();
    // The attitude errors integrate the negated body rates, so q = -0.4 raises the pitch error at
    // 0.4.
    EXPECT_NEAR(rates[flybarless::kPitchAttitude], 0.4, 1e-15);
    EXPECT_NEAR(rates[flybarless::kRollAttitude], -0.2, 1e-15);
    // The lagged rates chase the measured ones with a time constant of 0.1 s: the pitch lag moves
    // at 10·(-0.5) = -5 and the roll lag at 10·(-0.1) = -1.
    EXPECT_NEAR(rates[flybarless::kPitchLagged], 10.0 * (-0.4 - 0.1), 1e-14);
    EXPECT_NEAR(rates[flybarless::kRollLagged], 10.0 * (0.2 - 0.3), 1e-14);
}

// Beyond its limit an error is pulled back at 2.5 times the excess. The pitch limit is twice the
// collective's magnitude, so 0.3 allows 0.6 and an error of 0.7 returns at -0.25. The roll limit
// is 0.2 whatever the collective: -0.6 exceeds it by 0.4 and returns at 1.0.
TEST(flybarless, SoftLimitsPullTheErrorsBack)
{
    struct Case
    {
        const char* what;
        bool collectiveConnected;
        double collective, pitchError, rollError, pitchRate, rollRate;
    };

    // clang-format off
    const Case cases[] = {
        {"pitch inside 0.6",         true,  0.3,  0.5,  0.0,  0.0,   0.0},
        {"pitch beyond +0.6",        true,  0.3,  0.7,  0.0, -0.25,  0.0},
        {"pitch beyond -0.6",        true, -0.3, -0.8,  0.0,  0.5,   0.0},
        {"collective 0: limit 0",    true,  0.0,  0.1,  0.0, -0.25,  0.0},
        {"unconnected: limit 0",     false, 0.0, -0.2,  0.0,  0.5,   0.0},
        {"roll beyond 0.2",          true,  0.3,  0.0,  0.3,  0.0,  -0.25},
        {"roll beyond -0.2, any c",  true,  1.0,  0.0, -0.6,  0.0,   1.0},
        {"roll inside",              true,  0.0,  0.0,  0.15, 0.0,   0.0},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fbl_bench b;
        b.collective = c.collective;
        // The bench has already bound the collective, so the unconnected case overwrites that
        // input in place with a default one. FindProperty takes the length of the name, 15
        // characters here.
        if (!c.collectiveConnected)
        {
            *static_cast<qzgetinput<double>*>(
                flybarless::GetType().FindProperty("InputCollective", 15)->GetAddress(b.unit)) = {};
        }
        b.Spin({});
        b.Set({0.0, 0.0, 0.0, c.pitchError, c.rollError});
        const fbl_states rates = b.Rates();
        EXPECT_NEAR(rates[flybarless::kPitchAttitude], c.pitchRate, 1e-15);
        EXPECT_NEAR(rates[flybarless::kRollAttitude], c.rollRate, 1e-15);
    }
}

TEST(flybarless, Outputs)
{
    fbl_bench b;
    b.Spin({0.2, -0.4, 0.3}); // p, q, r on level axes
    b.Set({0.1, 0.0, 0.0, 0.05, -0.02});
    b.pitch = 0.2;
    b.roll = -0.1;
    b.tail = 0.01;
    *qzpowertrain_Property<double>(*b.unit, "Sensor") = 0.0;
    // The outputs use the body rates directly, not the lagged states, which are 0 here. They also
    // take the raw sticks: the tail's 0.01 lies inside the dead band yet still adds 2·10·0.01 =
    // 0.2.
    b.unit->Compute(0.0);
    // Gain·(0.375·CyclicRate·input − 0.25·rate + 4·error) and the tail's 2·(PirouetteSpeed·input + r) + θ + 0.1.
    EXPECT_NEAR(b.unit->GetOutputCyclicPitch(), 0.375 * 4.0 * 0.2 + 0.25 * 0.4 + 4.0 * 0.05, 1e-15);
    EXPECT_NEAR(b.unit->GetOutputCyclicRoll(), -0.375 * 4.0 * 0.1 - 0.25 * 0.2 - 4.0 * 0.02, 1e-15);
    EXPECT_NEAR(b.unit->GetOutputTailRotor(), 2.0 * (0.1 + 0.3) + 0.1 + 0.1, 1e-15);
    *qzpowertrain_Property<double>(*b.unit, "Gain") = 0.5;
    // Gain and the inputs are read when an output is asked for, so the change from 0.6 to 0.3
    // shows without another Compute.
    EXPECT_NEAR(b.unit->GetOutputCyclicPitch(), 0.5 * (0.375 * 4.0 * 0.2 + 0.25 * 0.4 + 4.0 * 0.05), 1e-15);
    b.pitch = 1.0;
    *qzpowertrain_Property<double>(*b.unit, "Gain") = 1.0;
    // The unbounded sum would be 1.5 + 0.1 + 0.2 = 1.8, cut to 1; the tail below would come to
    // -19.2, cut to -1.
    EXPECT_EQ(b.unit->GetOutputCyclicPitch(), 1.0);
    b.tail = -1.0;
    EXPECT_EQ(b.unit->GetOutputTailRotor(), -1.0);
    // The collective passes straight through, with neither dead band nor bounds.
    for (const double c : {0.3, 1.7, -3.0, 0.0})
    {
        b.collective = c;
        EXPECT_EQ(b.unit->GetOutputCollective(), c);
    }
}

TEST(flybarless, PostsThePitchErrorInEveryCompute)
{
    debug_rows_cleared scope;
    fbl_bench b;
    b.Spin({});
    // 0.125 is exact in binary, so the posted value can be compared for equality.
    b.Set({0.0, 0.0, 0.0, 0.125, 0.0});
    b.unit->Compute(0.0);
    b.unit->Compute(0.1);
    qzdebugdraw& draw = qzdebugdraw::Get();
    // Two calls leave two rows: posting appends and does not replace. The ASSERT stops the test
    // before GetRow could ask for a row that is not there.
    ASSERT_EQ(draw.GetRowCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        const qzdebugdraw_row& row = draw.GetRow(i);
        EXPECT_TRUE(row.label == qzstring("FBL pitch"));
        EXPECT_EQ(row.value, 0.125);
        EXPECT_EQ(row.unit.GetLength(), 0u);
    }
}

// With a constant yaw rate, centred sticks and the soft limits out of play, an attitude error keeps its magnitude
// and turns at the yaw rate: (A_q, A_p) after t is the start turned by r·t.
TEST(flybarless, PirouetteCompensationTurnsTheErrorWithTheYaw)
{
    const double h = 0.000175;
    for (const double r : {2.0, -5.0})
    {
        SCOPED_TRACE(r);
        fbl_bench b;
        b.Spin({0.0, 0.0, r});
        const double q0 = 0.12;
        // At magnitude 0.15 the roll error stays under its 0.2 soft limit at whatever angle the
        // vector reaches; a larger start would be pulled back and lose length.
        const double p0 = -0.09; // magnitude 0.15
        b.Set({0.0, 0.0, 0.0, q0, p0});
        qzpowertrain_group group;
        // Only the controller joins the group, so the body keeps the yaw rate set by hand.
        group.Add(*b.unit);
        const int32_t steps = 5000;
        group.Step(h, steps);
        // The run lasts 0.875 s, turning the error by 1.75 rad at r = 2 and by -4.375 rad at r =
        // -5.
        const double angle = r * h * steps;
        const double q = b.unit->GetState(flybarless::kPitchAttitude);
        const double p = b.unit->GetState(flybarless::kRollAttitude);
        // Explicit sub-steps of a rotation each lengthen the vector by sqrt(1 + (r·h)²); no more than that.
        const double drift = 0.15 * steps * (r * h) * (r * h);
        // One sub-step adds about half of (r·h)² to the relative length, so the tolerance is
        // roughly twice the expected growth: about 9.2e-5 at r = 2 and 5.7e-4 at r = -5.
        EXPECT_NEAR(q, q0 * std::cos(angle) - p0 * std::sin(angle), drift);
        EXPECT_NEAR(p, q0 * std::sin(angle) + p0 * std::cos(angle), drift);
        EXPECT_NEAR(std::hypot(q, p), 0.15, drift);
    }
}

TEST(flybarless, WithoutBodyItWarnsOnceAndSensesNoRotation)
{
    // The capture has to exist before the bench, because the warning is logged while the bench is
    // being built.
    qztest_logcapture log;
    fbl_bench b(false);
    ASSERT_NE(b.unit, nullptr);
    EXPECT_EQ(log.Count("WARNING: flybarless 'F' has no Body; "), 1) << log.GetText();
    EXPECT_EQ(log.Count("has no Body"), 1) << log.GetText();
    const qzvector3d rates = b.unit->GetBodyRates();
    EXPECT_EQ(rates.x, 0.0);
    EXPECT_EQ(rates.y, 0.0);
    EXPECT_EQ(rates.z, 0.0);
    b.pitch = 0.1;
    const fbl_states dy = b.Rates();
    // The stick still drives the pitch error without a body: 0.1 less the 0.02 band, times 4, is
    // 0.32.
    EXPECT_NEAR(dy[flybarless::kPitchAttitude], 4.0 * 0.08, 1e-15);
}
