#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "physics/bodies/pointmass.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/signal/balance_indicator.h"
#include "physics/signal/instrument_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The ball put at position with velocity, its force reset to its weight, as a sub-step starts.
void PutBall(pointmass& ball, const qzvector3d& position, const qzvector3d& velocity = {})
{
    const double y[6] = {position.x, position.y, position.z, velocity.x, velocity.y, velocity.z};
    ball.SetStates(0.0, y);
}

// An indicator at the body's reference point with its ball, stepped with the ball while the test moves the body.
struct SlipBall
{
    SlipBall()
    {
        instrument_PrepareBody(body);
        indicator.SetName("Slip");
        indicator.SetBody(&body);
        indicator.Initialise();
        ball = qzuniverse_As<pointmass>(indicator.CreateDependent());
        stepper.Add(&indicator);
        stepper.Add(ball);
        stepper.Prepare();
    }

    ~SlipBall() { qzmemory_Destroy(ball); }

    rigidbody body;
    balance_indicator indicator;
    pointmass* ball = nullptr;
    body_stepper stepper;
};
} // namespace

TEST(balance_indicator, DeclaresItsMembersInOrder)
{
    instrument_ExpectMembers(balance_indicator::GetType(), {{"Body", 0x10000, "pointer"},
                                                            {"Output", 0x8000000, "float64()"},
                                                            {"R0", 0x10, "vector3_float64"},
                                                            {"X0", 0, "vector3_float64"},
                                                            {"Y0", 0, "vector3_float64"},
                                                            {"Z0", 0, "vector3_float64"},
                                                            {"Radius", 0x10, "float64"},
                                                            {"Limit", 0x10, "float64"},
                                                            {"Damping", 0, "float64"}});
}

TEST(balance_indicator, MakesItsBallOnceAtItsRestPoint)
{
    SlipBall s;
    ASSERT_NE(s.ball, nullptr);
    EXPECT_EQ(s.ball->GetName(), qzstring("SlipBall"));
    EXPECT_EQ(s.ball->GetMass(), 0.01);
    EXPECT_EQ(s.ball->GetPosition().z, 0.0);
    EXPECT_EQ(s.indicator.CreateDependent(), nullptr);
    balance_indicator loose;
    EXPECT_EQ(loose.CreateDependent(), nullptr);
}

TEST(balance_indicator, KeepsItsBallAcrossLoadingWritingAndResets)
{
    instrument_ExpectDependentLifecycle<pointmass>("balance_indicator", "Slip", "Ball", 0.01, {0.3, 0.1, 0.2});
}

TEST(balance_indicator, CentresAtRestAndRestsAtAStopWhenBanked)
{
    // Level, and banked 30° either way: the ball runs to the low side's stop and stays near ∓1.
    const struct
    {
        double roll; // about the nose, left wing up positive
        double output;
        double tolerance;
    } cases[] = {{0.0, 0.0, 1e-6}, {0.5, -1.0, 0.01}, {-0.5, 1.0, 0.01}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.roll);
        SlipBall s;
        s.body.SetMotion({}, {}, qzquaterniond::FromMatrix3d(qzmatrix3d::FromAxisAngle(c.roll, {1, 0, 0})), {});
        s.stepper.Step(0.0002, 15000);
        EXPECT_NEAR(s.indicator.GetOutput(), c.output, c.tolerance);
        EXPECT_EQ(instrument_Read(s.indicator, "Output"), s.indicator.GetOutput());
    }
}

TEST(balance_indicator, StopsActOnlyWhileTheBallHangsBelowThePivot)
{
    // The pivot is 0.1 m above the rest point; the ball 0.02 m to the Y side, once below and once above the pivot.
    SlipBall s;
    const double side = 0.02;
    const double drop = std::sqrt(0.01 - side * side);
    PutBall(*s.ball, {0.0, side, 0.1 - drop});
    s.indicator.Compute(0.0);
    const double below = s.ball->GetForce().y;
    EXPECT_NEAR(s.indicator.GetOutput(), 2.0, 1e-12);
    PutBall(*s.ball, {0.0, side, 0.1 + drop});
    s.indicator.Compute(0.0);
    const double above = s.ball->GetForce().y;
    EXPECT_NEAR(s.indicator.GetOutput(), 2.0, 1e-12);
    EXPECT_NEAR(below - above, -4000.0 * (side - 0.01), 1e-9);

    // On the pivot itself the rod has no direction: the force stays finite.
    PutBall(*s.ball, {0.0, 0.0, 0.1});
    s.indicator.Compute(0.0);
    EXPECT_TRUE(std::isfinite(s.ball->GetForce().x) && std::isfinite(s.ball->GetForce().z));
    EXPECT_EQ(s.indicator.GetOutput(), 0.0);

    // A Limit of 0 (a damaged definition) has no scale: the output is 0, not a division by zero.
    *static_cast<double*>(balance_indicator::GetType().FindProperty("Limit", 5)->GetAddress(&s.indicator)) = 0.0;
    PutBall(*s.ball, {0.0, side, 0.1 - drop});
    s.indicator.Compute(0.0);
    EXPECT_EQ(s.indicator.GetOutput(), 0.0);
    EXPECT_TRUE(std::isfinite(s.ball->GetForce().y));
}

TEST(balance_indicator, CentresInACoordinatedTurnAndSlidesOutOfASkid)
{
    // A level circle to the left at v = 20 m/s and ω = 0.5 rad/s: the coordinated bank is atan(v·ω/g).
    const double v = 20.0;
    const double w = 0.5;
    const double radius = v / w;

    const struct
    {
        double bank;
        double output;
        double tolerance;
    } cases[] = {{std::atan(v * w / 9.81), 0.0, 0.05}, {0.0, -1.0, 0.05}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bank);
        SlipBall s;
        const auto move = [&](double t)
        {
            const double heading = w * t;
            qzmatrix3d axes;
            qzmatrix3d::Multiply(qzmatrix3d::FromAxisAngle(heading, {0, 0, 1}), axes,
                                 qzmatrix3d::FromAxisAngle(-c.bank, {1, 0, 0}));
            s.body.SetMotion({radius * std::sin(heading), radius * (1.0 - std::cos(heading)), 100.0},
                             {v * std::cos(heading), v * std::sin(heading), 0.0}, qzquaterniond::FromMatrix3d(axes),
                             {0.0, 0.0, w});
        };
        // The ball starts at its rest point, moving with the body.
        move(0.0);
        PutBall(*s.ball, s.body.GetPosition(), s.body.GetVelocity());
        const double h = 0.0002;
        for (int i = 0; i < 15000; ++i)
        {
            move(i * h);
            s.stepper.Step(h);
        }
        EXPECT_NEAR(s.indicator.GetOutput(), c.output, c.tolerance); // −1: toward the outside of the turn
    }
}

TEST(balance_indicator, WithoutBodyOrBallIsInert)
{
    qztest_logcapture log;
    balance_indicator loose;
    loose.SetName("Slip");
    loose.Initialise();
    EXPECT_EQ(log.Count("WARNING: balance_indicator 'Slip' has no Body; it reads 0\n"), 1) << log.GetText();
    loose.Compute(0.0);
    EXPECT_EQ(loose.GetOutput(), 0.0);

    rigidbody body;
    instrument_PrepareBody(body);
    balance_indicator bare;
    bare.SetBody(&body);
    bare.Initialise();
    bare.Compute(0.0);
    EXPECT_EQ(bare.GetOutput(), 0.0);
}
