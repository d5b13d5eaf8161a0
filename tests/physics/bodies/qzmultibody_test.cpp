/*
 * Tests a tree of rigid bodies joined by hinges and sliders, whose joint coordinates and root
 * motion are integrated together as one state vector. A rig collects bodies and joints, Build
 * makes the chain from them, and Step advances it; initial rates, springs and root velocities are
 * set before Build. Some tests read a single derivative evaluation, while others run for seconds
 * and compare with periods, rest positions, energy or momentum. The tolerances of the long runs
 * follow from the integrator: the joint states take explicit Euler steps whose error is
 * proportional to the step, so the strictest conservation checks use a Runge-Kutta step instead.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/strings/qzstring.h"
#include "physics/bodies/jointmulti.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/qzmultibody.h"
#include "physics/bodies/qzmultibody_testing.h"
#include "physics/bodies/qzturnmatrix_testing.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/visual/qzdebugdraw.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
constexpr double kMultibodyG = rigidbody::kGravity;
constexpr double kMultibodyPi = std::numbers::pi;

void ExpectMultibodyVector(const qzvector3d& v, const qzvector3d& expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

void ExpectMatrix(const qzmatrix3d& m, const qzmatrix3d& expected, double tolerance = 1e-12)
{
    for (int k = 0; k < 9; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(m.m[k], expected.m[k], tolerance);
    }
}

// One derivative evaluation of the components at their current states, as the integrator makes it.
std::vector<double> Derivatives(qzuniverse& chain, std::vector<qzuniverse*> producers = {})
{
    const auto n = static_cast<size_t>(chain.GetContinuousStateCount());
    std::vector<double> y(n);
    std::vector<double> dy(n);
    chain.GetStates(y.data());
    // Writing the states back places the members according to them before anything is computed.
    // The producers then add their forces after the chain's Compute and before GetDerivatives,
    // which has to see those forces when it solves for the accelerations.
    chain.SetStates(0.0, y.data());
    chain.Compute(0.0);
    for (qzuniverse* producer : producers)
    {
        producer->Compute(0.0);
    }
    chain.GetDerivatives(0.0, y.data(), dy.data());
    return dy;
}

// The same for a free body.
std::vector<double> Derivatives(rigidbody& body, qzuniverse& producer)
{
    std::vector<double> y(rigidbody::kStateCount);
    std::vector<double> dy(rigidbody::kStateCount);
    body.GetStates(y.data());
    body.SetStates(0.0, y.data());
    // The force has to be on the body before its derivatives are read, in the same order as for
    // the chain.
    producer.Compute(0.0);
    body.GetDerivatives(0.0, y.data(), dy.data());
    return dy;
}

// A held 1 kg root at the origin with one member of mass 2 kg hanging 0.5 m below it on a joint at the root's
// centre: a hinge about y or a slider along the axis given.
struct pendulum
{
    static constexpr double kMass = 2.0;
    static constexpr double kLength = 0.5;
    static constexpr double kIyy = 0.04;

    pendulum(int32_t type, const qzvector3d& axis, bool held = true)
    {
        rig.AddBody(1.0, {0.01, 0.01, 0.01}, {});
        rig.AddBody(kMass, {0.03, kIyy, 0.02}, {0.0, 0.0, -kLength});
        rig.AddJoint(0, 1, type, axis, {});
        heldRoot = held;
    }

    // Building is kept apart from the constructor so that a test can first set the joint's initial
    // velocity, spring or damper.
    qzmultibody& Build() { return rig.Build(heldRoot); }

    multibody_rig rig;
    bool heldRoot = true;
};

// Times of the upward zero crossings of the joint coordinate, linearly interpolated between steps.
std::vector<double> UpwardCrossings(multibody_rig& rig, double h, int32_t steps)
{
    std::vector<double> crossings;
    double previous = rig.GetChain().GetCoordinate(1);
    for (int32_t k = 1; k <= steps; ++k)
    {
        rig.Step(h);
        const double q = rig.GetChain().GetCoordinate(1);
        // The strict test on the previous value keeps a start at exactly zero from counting, and
        // it also keeps the divisor below from being zero. The crossing lies at the fraction
        // previous / (previous − q) of the step: from −1 to 3 that is −1 / −4, a quarter of the
        // way.
        if (previous < 0.0 && q >= 0.0)
        {
            crossings.push_back(h * (k - 1 + previous / (previous - q)));
        }
        previous = q;
    }
    return crossings;
}

// Momenta about the common centre of mass (world) and the centre's velocity.
qzvector3d ChainMomentum(multibody_rig& rig, size_t count, qzvector3d& centreVelocity)
{
    double mass = 0.0;
    qzvector3d centre;
    qzvector3d linear;
    for (size_t b = 0; b < count; ++b)
    {
        const rigidbody& body = rig.GetBody(b);
        mass += body.GetMass();
        centre = qzbodymath_Add(centre, qzbodymath_Scale(body.GetPosition(), body.GetMass()));
        linear = qzbodymath_Add(linear, qzbodymath_Scale(body.GetVelocity(), body.GetMass()));
    }
    // The centre and its velocity need the sums over all bodies, so the angular part takes a
    // second pass. The total mass must not be zero.
    centre = qzbodymath_Scale(centre, 1.0 / mass);
    centreVelocity = qzbodymath_Scale(linear, 1.0 / mass);
    qzvector3d angular;
    for (size_t b = 0; b < count; ++b)
    {
        const rigidbody& body = rig.GetBody(b);
        const qzvector3d r = qzbodymath_Subtract(body.GetPosition(), centre);
        const qzvector3d v = qzbodymath_Subtract(body.GetVelocity(), centreVelocity);
        // The inertia is given in the body's own axes, so the angular velocity is taken into them,
        // multiplied, and the result turned back to the world before it is added to the orbital
        // part r × m v.
        const qzvector3d spin = body.BodyToWorldVector(
            qzbodymath_Multiply(body.GetInertia(), body.WorldToBodyVector(body.GetAngularVelocity())));
        angular =
            qzbodymath_Add(angular, qzbodymath_Add(qzbodymath_Scale(qzbodymath_Cross(r, v), body.GetMass()), spin));
    }
    return angular;
}

} // namespace

TEST(qzmultibody, SizesAndDescribesItsStates)
{
    pendulum p(jointmulti::kHinge, {0.0, 1.0, 0.0});
    qzmultibody& chain = p.Build();
    EXPECT_EQ(&chain.GetObjectType(), &qzuniverse::GetType()); // no type name of its own
    // Two states for each body, including an unused pair for the root, are followed by the root's
    // fourteen. With two bodies the coordinates are at 0 and 1, the rates at 2 and 3, and the
    // root's states start at 4. Tests below index the derivatives by this layout.
    EXPECT_EQ(chain.GetContinuousStateCount(), 2 * 2 + 14);
    EXPECT_EQ(chain.GetDiscreteStateSize(), 0);
    std::vector<int32_t> kinds(18);
    chain.DescribeStates(kinds.data());
    const std::vector<int32_t> expected = {0x20000, 0x20000, 0x20000, 0x20000, 0x30003, 0x30003,
                                           0x30003, 0x40000, 0x40000, 0x40000, 0x90004, 0x90004,
                                           0x90004, 0x90004, 0x90000, 0x90000, 0x90000, 0x90000};
    EXPECT_EQ(kinds, expected);
    EXPECT_TRUE(p.rig.GetBody(0).IsInBodySystem());
    EXPECT_TRUE(p.rig.GetBody(1).IsInBodySystem());
    // The chain numbers a joint by its child body, so the rig's joint 0, which carries body 1, is
    // the chain's joint 1.
    EXPECT_EQ(chain.GetJoint(1), &p.rig.GetJoint(0));
    EXPECT_EQ(p.rig.GetJoint(0).GetChain(), &chain);
    EXPECT_EQ(p.rig.GetJoint(0).GetChainIndex(), 1u);
    // Nothing is allocated once the chain stands (the first step makes the process-wide debug-draw recorder).
    p.rig.Step(0.001);
    const int64_t before = qzmemory_GetAllocationCount();
    for (int k = 0; k < 10; ++k)
    {
        p.rig.Step(0.001);
    }
    EXPECT_EQ(qzmemory_GetAllocationCount(), before);
    // The states read back unchanged.
    std::vector<double> y(18);
    std::vector<double> again(18);
    chain.GetStates(y.data());
    chain.SetStates(0.0, y.data());
    chain.GetStates(again.data());
    // The comparison is exact: a round trip through SetStates may not alter even the last bit, as
    // a renormalised quaternion might.
    EXPECT_EQ(y, again);
}

TEST(qzmultibody, OneBodyChainMovesLikeAFreeBody)
{
    struct free_case
    {
        const char* name;
        qzvector3d force;  // N, world
        qzvector3d offset; // m, world, from the centre
        qzvector3d omega;  // rad/s, world
        qzmatrix3d b0;
    };

    const free_case cases[] = {
        {"at rest, unturned", {}, {}, {}, qzmatrix3d{}},
        {"pushed off centre", {3.0, -1.0, 20.0}, {0.2, 0.1, -0.3}, {}, TurnMatrix(0.4, {1.0, 2.0, 0.5})},
        {"spinning and pushed", {0.0, 5.0, 0.0}, {0.0, 0.0, 0.4}, {1.5, -2.0, 4.0}, TurnMatrix(1.1, {0.0, 1.0, 1.0})},
    };
    for (const free_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rigidbody reference;
        rigidbody member;
        // Both bodies get the same load pose, mass and velocity; the one difference is that the
        // second is driven by the chain. Its derivatives must then equal those of the free body.
        for (rigidbody* body : {&reference, &member})
        {
            body->SetMass(1.7);
            body->SetInertia({{0.05, 0.0, 0.0, 0.0, 0.08, 0.0, 0.0, 0.0, 0.11}});
            body->SetR0({1.0, 2.0, 3.0});
            body->SetB0(c.b0);
            body->Initialise();
            body->SetVelocity({0.5, -0.2, 1.0}, c.omega);
        }
        qzmultibody chain(&member, 1);
        // No rig is used here, so the test has to start the joints itself before evaluating.
        chain.StartJoints();
        body_pusher onReference;
        onReference.m_Body = &reference;
        onReference.m_Force = c.force;
        onReference.m_Offset = c.offset;
        body_pusher onMember;
        onMember.m_Body = &member;
        onMember.m_Force = c.force;
        onMember.m_Offset = c.offset;
        const std::vector<double> expected = Derivatives(reference, onReference);
        const std::vector<double> dy = Derivatives(chain, {&onMember});
        ASSERT_EQ(dy.size(), 16u);
        EXPECT_EQ(dy[0], 0.0);
        EXPECT_EQ(dy[1], 0.0);
        for (size_t k = 0; k < expected.size(); ++k)
        {
            SCOPED_TRACE(k);
            // The first two slots are the root's unused joint pair, so the free body's states
            // begin at 2.
            EXPECT_NEAR(dy[2 + k], expected[k], 1e-10);
        }
        ExpectMultibodyVector(chain.GetRootAcceleration(), reference.GetAcceleration());
        ExpectMultibodyVector(member.GetAcceleration(), reference.GetAcceleration());
        EXPECT_NEAR(member.GetPeakAccelerationSquared(), reference.GetPeakAccelerationSquared(), 1e-9);
    }
}

TEST(qzmultibody, HingePendulumSwingsWithTheCompoundPendulumPeriod)
{
    pendulum p(jointmulti::kHinge, {0.0, 1.0, 0.0});
    // The parallel-axis theorem gives 0.04 + 2 × 0.5² = 0.54 kg m² about the hinge. With g near
    // 9.81 m/s² the frequency is about 4.26 rad/s and the period about 1.47 s, so the 6 s run
    // holds just the four upward crossings asked for below.
    const double pivotInertia = pendulum::kIyy + pendulum::kMass * pendulum::kLength * pendulum::kLength;
    const double omega = std::sqrt(pendulum::kMass * kMultibodyG * pendulum::kLength / pivotInertia);
    p.rig.GetJoint(0).SetInitialVelocity(0.02 * omega); // 0.02 rad amplitude
    p.Build();
    const double h = 0.001;
    const std::vector<double> crossings = UpwardCrossings(p.rig, h, 6000);
    ASSERT_GE(crossings.size(), 4u);
    const double period = (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
    // A finite swing lengthens the period by about amplitude² / 16, here 0.0004 / 16 = 2.5e-5 of
    // it, which is well inside the tolerance of one part in a thousand. A much larger initial
    // velocity would need the exact formula.
    EXPECT_NEAR(period, 2.0 * kMultibodyPi / omega, 1e-3 * 2.0 * kMultibodyPi / omega);
    // The held root stays where it was.
    ExpectMultibodyVector(p.rig.GetBody(0).GetPosition(), {});
    // The member hangs on the hinge: the joint point (the origin) stays 0.5 m from its centre.
    const qzvector3d r = p.rig.GetBody(1).GetPosition();
    EXPECT_NEAR(std::sqrt(qzbodymath_Dot(r, r)), pendulum::kLength, 1e-9);
    EXPECT_NEAR(r.y, 0.0, 1e-12);
}

TEST(qzmultibody, DoublePendulumWithoutDampingKeepsItsEnergy)
{
    // The equations keep the energy; the joint states' explicit Euler steps add a drift in proportion to the
    // step, so halving the step halves it.
    double drift[2] = {};
    double lowest = 0.0;
    const double steps[2] = {0.0002, 0.0001};
    // The scale of the exchange between kinetic and potential energy over the run.
    const double scale = (1.5 + 0.8) * kMultibodyG * 0.6;
    for (int run = 0; run < 2; ++run)
    {
        multibody_rig rig;
        rig.AddBody(1.0, {0.01, 0.01, 0.01}, {});
        rig.AddBody(1.5, {0.02, 0.03, 0.015}, {0.3, 0.0, 0.0});
        rig.AddBody(0.8, {0.01, 0.012, 0.004}, {0.6, 0.0, -0.25});
        rig.AddJoint(0, 1, jointmulti::kHinge, {0.0, 1.0, 0.0}, {}).SetInitialVelocity(1.0);
        // Not parallel to the first hinge, so the motion is fully three-dimensional.
        rig.AddJoint(1, 2, jointmulti::kHinge, {0.0, 1.0, 0.3}, {0.6, 0.0, 0.0}).SetInitialVelocity(-2.0);
        rig.Build(true);
        const double start = rig.GetEnergy();
        // Rounding is needed because the quotient may fall just below a whole number, where a
        // plain cast would lose a step. The runs take 15000 and 30000 steps and so cover the same
        // 3 s.
        const int count = static_cast<int>(std::lround(3.0 / steps[run])); // 3 s
        for (int k = 0; k < count; ++k)
        {
            rig.Step(steps[run]);
            lowest = std::min(lowest, rig.GetChain().GetBody(2)->GetPosition().z);
        }
        drift[run] = rig.GetEnergy() - start;
    }
    EXPECT_LT(std::fabs(drift[1]), 0.01 * scale);
    // An error of first order in the step gives a ratio of 2, and one of second order would give
    // 4. A ratio near 1 would mean a loss that does not depend on the step, and so an error in the
    // equations themselves.
    EXPECT_NEAR(drift[0] / drift[1], 2.0, 0.3);
    EXPECT_LT(lowest, -0.5); // it did swing down
}

TEST(qzmultibody, FreeChainKeepsItsAngularMomentumWhileItsCentreFalls)
{
    // Uniform gravity pulls the centre of mass down at g and exerts no torque about it, whatever the joints do.
    multibody_rig rig;
    rig.AddBody(1.2, {0.02, 0.03, 0.04}, {});
    rig.AddBody(0.7, {0.01, 0.02, 0.01}, {0.4, 0.0, 0.0});
    rig.AddBody(0.5, {0.005, 0.01, 0.01}, {0.0, 0.3, 0.1});
    rig.AddBody(0.3, {0.002, 0.002, 0.003}, {0.4, 0.0, -0.3});
    rig.AddJoint(0, 1, jointmulti::kHinge, {0.0, 0.0, 1.0}, {0.2, 0.0, 0.0}).SetInitialVelocity(2.0);
    rig.AddJoint(0, 2, jointmulti::kSliding, {0.0, 1.0, 0.0}, {0.0, 0.1, 0.0}).SetInitialVelocity(-0.5);
    rig.AddJoint(1, 3, jointmulti::kHinge, {1.0, 0.0, 0.5}, {0.4, 0.0, -0.1}).SetInitialVelocity(3.0);
    // The velocity is set before Build because the chain starts from the root's motion at that
    // time.
    rig.GetBody(0).SetVelocity({0.3, 0.0, 1.0}, {0.5, -1.0, 0.2});
    qzmultibody& chain = rig.Build();
    qzvector3d startVelocity;
    const qzvector3d start = ChainMomentum(rig, 4, startVelocity);
    const double h = 0.0001;
    for (int k = 0; k < 5000; ++k) // 0.5 s
    {
        rig.Step(h);
    }
    qzvector3d endVelocity;
    const qzvector3d end = ChainMomentum(rig, 4, endVelocity);
    const double size = std::sqrt(qzbodymath_Dot(start, start));
    // The tolerance below is a share of this size, so the momentum must be clearly different from
    // zero for the comparison to mean something.
    ASSERT_GT(size, 0.1);
    ExpectMultibodyVector(end, start, 0.01 * size);
    // Within the first-order drift of the joint states' explicit steps (it halves with the step).
    ExpectMultibodyVector(endVelocity, qzbodymath_Add(startVelocity, {0.0, 0.0, -kMultibodyG * 0.5}), 2e-4);
    EXPECT_GT(std::fabs(chain.GetCoordinate(3)), 0.5); // the joints did move
    // The velocities written for the members are the rates of their positions and attitudes.
    std::vector<qzvector3d> positions;
    std::vector<qzvector3d> velocities;
    std::vector<qzmatrix3d> axes;
    std::vector<qzvector3d> spins;
    for (size_t b = 0; b < 4; ++b)
    {
        positions.push_back(rig.GetBody(b).GetPosition());
        velocities.push_back(rig.GetBody(b).GetVelocity());
        axes.push_back(rig.GetBody(b).GetAxes());
        spins.push_back(rig.GetBody(b).GetAngularVelocity());
    }
    const double dt = 1e-6;
    rig.Step(dt);
    for (size_t b = 0; b < 4; ++b)
    {
        SCOPED_TRACE(b);
        const rigidbody& body = rig.GetBody(b);
        // A difference quotient over the step approximates the velocity in its middle, hence the
        // mean of the velocities before and after. The step of 1e-6 s is short enough for that and
        // still long enough for rounding in the positions to stay far below the tolerance.
        const qzvector3d mean = qzbodymath_Scale(qzbodymath_Add(velocities[b], body.GetVelocity()), 0.5);
        ExpectMultibodyVector(qzbodymath_Scale(qzbodymath_Subtract(body.GetPosition(), positions[b]), 1.0 / dt), mean,
                              1e-4);
        // Each axis turns at ω × axis.
        for (int column = 0; column < 3; ++column)
        {
            const qzvector3d before = qzbodymath_Column(axes[b], column);
            const qzvector3d rate =
                qzbodymath_Scale(qzbodymath_Subtract(qzbodymath_Column(body.GetAxes(), column), before), 1.0 / dt);
            ExpectMultibodyVector(rate, qzbodymath_Cross(spins[b], before), 1e-4);
        }
    }
}

TEST(qzmultibody, SliderUnderGravityAcceleratesAtGTimesSine)
{
    const double angles[] = {0.0, 30.0, 60.0, 90.0}; // degrees of the slide above the horizontal
    for (double degrees : angles)
    {
        SCOPED_TRACE(degrees);
        const double angle = degrees * kMultibodyPi / 180.0;
        pendulum p(jointmulti::kSliding, {std::cos(angle), 0.0, std::sin(angle)});
        qzmultibody& chain = p.Build();
        const std::vector<double> dy = Derivatives(chain);
        // Slot 3 is the rate of joint 1, so its derivative is the joint's acceleration. Gravity
        // along the axis (cos, 0, sin) is −g sin: at 30 degrees half of g, and at 0 nothing.
        EXPECT_NEAR(dy[3], -kMultibodyG * std::sin(angle), 1e-12);
        const double h = 0.001;
        for (int k = 0; k < 1000; ++k)
        {
            p.rig.Step(h);
        }
        // Joint states take plain explicit Euler steps: q after n steps is a h² n (n − 1) / 2.
        EXPECT_NEAR(chain.GetCoordinate(1), -0.5 * kMultibodyG * std::sin(angle) * 0.999, 1e-9);
        // The member slides without turning and keeps to the slide.
        const qzquaterniond q = p.rig.GetBody(1).GetOrientation();
        // q and −q describe the same attitude, so the sign of w is left out of the comparison.
        EXPECT_NEAR(std::fabs(q.w), 1.0, 1e-12);
        const qzvector3d r = p.rig.GetBody(1).GetPosition();
        EXPECT_NEAR(r.x, chain.GetCoordinate(1) * std::cos(angle), 1e-12);
        EXPECT_NEAR(r.z, -pendulum::kLength + chain.GetCoordinate(1) * std::sin(angle), 1e-12);
    }
}

TEST(qzmultibody, SpringAndDamperSettleAtTheirRestPosition)
{
    struct drive_case
    {
        const char* name;
        int32_t type;
        qzvector3d axis;
        double kp;
        double kd;
        double zero;
        double settled; // where gravity and spring balance
    };

    // The spring has to carry the member's weight: with g near 9.81 m/s² that is 2 × 9.81 / 400,
    // or about 0.049 m. The vertical slider therefore rests near 0.051 and not at its zero
    // position of 0.1. The other cases move across gravity or turn about the vertical, where
    // weight has no effect.
    const double sag = pendulum::kMass * kMultibodyG / 400.0;
    const drive_case cases[] = {
        {"hinge about the vertical", jointmulti::kHinge, {0.0, 0.0, 1.0}, 4.0, 3.0, 0.5, 0.5},
        {"horizontal slider", jointmulti::kSliding, {1.0, 0.0, 0.0}, 400.0, 30.0, 0.2, 0.2},
        {"vertical slider sags by m g / Kp", jointmulti::kSliding, {0.0, 0.0, 1.0}, 400.0, 30.0, 0.1, 0.1 - sag},
        {"a Type of 7 is a hinge", 7, {0.0, 0.0, 1.0}, 4.0, 3.0, -0.4, -0.4},
    };
    for (const drive_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        pendulum p(c.type, c.axis);
        jointmulti& joint = p.rig.GetJoint(0);
        joint.SetKp(c.kp);
        joint.SetKd(c.kd);
        joint.SetZeroPosition(c.zero);
        qzmultibody& chain = p.Build();
        // The run has to be this long for the hinges. With 0.02 kg m², Kp = 4 and a linear damper
        // of 3, the slow part decays at about 1.35 per second, so 10 s leaves roughly 0.5 ×
        // e^−13.5, or 7e-7 rad, just within the tolerance.
        for (int k = 0; k < 20000; ++k) // 10 s
        {
            p.rig.Step(0.0005);
        }
        EXPECT_NEAR(chain.GetCoordinate(1), c.settled, 1e-6);
        EXPECT_NEAR(chain.GetRate(1), 0.0, 1e-6);
    }
}

TEST(qzmultibody, UndampedHingeKeepsItsRateOrOscillatesOnItsSpring)
{
    // About the vertical gravity does no work; the member's inertia about the hinge line is Izz + m l².
    multibody_rig rig;
    rig.AddBody(1.0, {0.01, 0.01, 0.01}, {});
    rig.AddBody(2.0, {0.03, 0.04, 0.02}, {0.5, 0.0, 0.0});
    rig.AddJoint(0, 1, jointmulti::kHinge, {0.0, 0.0, 1.0}, {}).SetInitialVelocity(3.0);
    qzmultibody& chain = rig.Build(true);
    for (int k = 0; k < 2000; ++k)
    {
        rig.Step(0.001);
    }
    EXPECT_NEAR(chain.GetRate(1), 3.0, 1e-12);
    // With no torque the rate stays at 3 rad/s, and 2000 steps of 0.001 s turn the joint by 6 rad.
    // Nothing wraps the coordinate at a full turn.
    EXPECT_NEAR(chain.GetCoordinate(1), 6.0, 1e-9);

    multibody_rig spring;
    spring.AddBody(1.0, {0.01, 0.01, 0.01}, {});
    spring.AddBody(2.0, {0.03, 0.04, 0.02}, {0.5, 0.0, 0.0});
    jointmulti& joint = spring.AddJoint(0, 1, jointmulti::kHinge, {0.0, 0.0, 1.0}, {});
    const double kp = 5.0;
    joint.SetKp(kp);
    joint.SetZeroPosition(-0.3); // it starts 0.3 rad off and swings about −0.3
    spring.Build(true);
    // The inertia about the hinge is 0.02 + 2 × 0.5² = 0.52 kg m², so ω is about 3.1 rad/s and the
    // period about 2.03 s. The 5 s run thus holds two upward crossings, the fewest that give a
    // period.
    const double omega = std::sqrt(kp / (0.02 + 2.0 * 0.25));
    double lowest = 0.0;
    // Starting below the whole swing makes the maximum come from the motion itself.
    double highest = -1.0;
    std::vector<double> crossings;
    double previous = 0.3;
    // Joint states take explicit Euler steps, whose swing grows by (ω h)² / 2 a step: a short step keeps that
    // below 0.5 % over the run.
    const double h = 0.0002;
    for (int k = 1; k <= 25000; ++k)
    {
        spring.Step(h);
        const double q = spring.GetChain().GetCoordinate(1);
        lowest = std::min(lowest, q);
        highest = std::max(highest, q);
        // The swing is about −0.3, so the crossings are sought in the distance from there and not
        // in the coordinate itself.
        const double offset = q + 0.3;
        if (previous < 0.0 && offset >= 0.0)
        {
            crossings.push_back(h * (k - 1 + previous / (previous - offset)));
        }
        previous = offset;
    }
    EXPECT_NEAR(lowest, -0.6, 3e-3);
    EXPECT_NEAR(highest, 0.0, 3e-3);
    ASSERT_GE(crossings.size(), 2u);
    const double period = (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
    EXPECT_NEAR(period, 2.0 * kMultibodyPi / omega, 1e-3 * 2.0 * kMultibodyPi / omega);
}

TEST(qzmultibody, MembersStartAtTheirLoadPoseWhateverTheirOrientations)
{
    // A parent and a child loaded at different angles: at q = 0 each keeps its load orientation and centre.
    for (int32_t type : {jointmulti::kHinge, jointmulti::kSliding})
    {
        SCOPED_TRACE(type);
        multibody_rig rig;
        const qzmatrix3d parentB0 = TurnMatrix(0.8, {1.0, 0.0, 1.0});
        const qzmatrix3d childB0 = TurnMatrix(-1.2, {0.0, 1.0, 0.4});
        rig.AddBody(1.0, {0.01, 0.02, 0.03}, {0.1, 0.2, 0.3}, parentB0);
        rig.AddBody(0.5, {0.02, 0.01, 0.03}, {0.4, -0.1, 0.0}, childB0);
        rig.AddJoint(0, 1, type, {0.0, 1.0, 1.0}, {0.3, 0.0, 0.1});
        qzmultibody& chain = rig.Build();
        ExpectMatrix(rig.GetBody(1).GetAxes(), childB0);
        ExpectMultibodyVector(rig.GetBody(1).GetPosition(), {0.4, -0.1, 0.0});
        // The joint's own data in the bodies' frames.
        const jointmulti& joint = rig.GetJoint(0);
        // Turned to the world, each offset runs from the body's centre to the joint point: (0.3,
        // 0, 0.1) − (0.1, 0.2, 0.3) = (0.2, −0.2, −0.2) for the parent. The offsets are kept in
        // body axes, so they have to be multiplied by the load orientation first.
        ExpectMultibodyVector(qzbodymath_Multiply(parentB0, joint.GetParentOffset()), {0.2, -0.2, -0.2});
        ExpectMultibodyVector(qzbodymath_Multiply(childB0, joint.GetChildOffset()), {-0.1, 0.1, 0.1});
        ExpectMultibodyVector(qzbodymath_Multiply(childB0, chain.GetAxis(1)), {0.0, std::sqrt(0.5), std::sqrt(0.5)});
        // One free fall step later the pair has not come apart at the joint.
        rig.Step(0.01);
        const qzvector3d fromParent = rig.GetBody(0).BodyToWorldPoint(joint.GetParentOffset());
        const qzvector3d fromChild = rig.GetBody(1).BodyToWorldPoint(joint.GetChildOffset());
        // Both bodies place the joint point for themselves, and the two places must agree. This
        // holds for the slider as well, because bodies that start at rest fall alike and its
        // coordinate stays at zero.
        ExpectMultibodyVector(fromParent, fromChild, 1e-9);
    }
}

TEST(qzmultibody, HeldRootStaysWhileItsJointsMove)
{
    pendulum p(jointmulti::kHinge, {0.0, 1.0, 0.0});
    p.rig.GetJoint(0).SetInitialVelocity(1.0);
    rigidbody& root = p.rig.GetBody(0);
    root.SetVelocity({1.0, 0.0, 0.0}, {0.0, 0.0, 2.0}); // a velocity given while held carries nothing off
    qzmultibody& chain = p.Build();
    const std::vector<double> dy = Derivatives(chain);
    // From slot 4 on come the root's own states. Their derivatives must be exactly zero, including
    // those of the position, in spite of the velocity given above.
    for (size_t k = 4; k < dy.size(); ++k)
    {
        EXPECT_EQ(dy[k], 0.0) << k;
    }
    for (int k = 0; k < 500; ++k)
    {
        p.rig.Step(0.001);
    }
    ExpectMultibodyVector(root.GetPosition(), {});
    EXPECT_NEAR(std::fabs(root.GetOrientation().w), 1.0, 1e-15);
    EXPECT_GT(chain.GetCoordinate(1), 0.1);
    // A pushed root on a stand does not move either.
    body_pusher pusher;
    pusher.m_Body = &root;
    pusher.m_Force = {100.0, 0.0, 0.0};
    const std::vector<double> pushed = Derivatives(chain, {&pusher});
    // Four joint slots and three for the position come first, so this is the root's acceleration
    // along x, the direction of the push.
    EXPECT_EQ(pushed[2 * 2 + 3], 0.0);
}

TEST(qzmultibody, QuaternionsOfMembersNeverFlipSign)
{
    pendulum p(jointmulti::kHinge, {0.0, 0.0, 1.0});
    p.rig.GetJoint(0).SetInitialVelocity(20.0); // several turns about the vertical
    p.Build();
    body_messagenames names;
    p.rig.GetBody(1).SetName(qzstring("Arm"));
    p.rig.GetBody(1).RegisterMessageNames(names);
    qzquaterniond previous = p.rig.GetBody(1).GetOrientation();
    for (int k = 0; k < 3000; ++k)
    {
        p.rig.Step(0.001);
        qzmessagepump pump;
        p.rig.GetChain().WriteMessages(pump);
        const qzquaterniond q = p.rig.GetBody(1).GetOrientation();
        // A step turns the arm by 0.02 rad, which gives a product of cos 0.01, close to 1. A
        // flipped sign would give nearly −1, although the attitude would be the same. The check
        // matters across full turns, where a quaternion rebuilt from the attitude alone can jump
        // to the other sign.
        ASSERT_GT(q.w * previous.w + q.x * previous.x + q.y * previous.y + q.z * previous.z, 0.9) << k;
        previous = q;
    }
    // At 20 rad/s for 3 s the arm should turn by about 60 rad; two full turns are enough to show
    // that the loop passed the critical angles.
    EXPECT_GT(p.rig.GetChain().GetCoordinate(1), 4.0 * kMultibodyPi);
}

TEST(qzmultibody, WritesEveryMembersMessagesAndCountsTheirMass)
{
    pendulum p(jointmulti::kHinge, {0.0, 1.0, 0.0});
    qzmultibody& chain = p.Build();
    body_messagenames names;
    p.rig.GetBody(0).SetName(qzstring("Root"));
    p.rig.GetBody(1).SetName(qzstring("Arm"));
    p.rig.GetBody(0).RegisterMessageNames(names);
    p.rig.GetBody(1).RegisterMessageNames(names);
    qzmessagepump pump;
    chain.WriteMessages(pump);
    std::vector<uint32_t> ids;
    // The comparison uses the low 16 bits of the identifier, so whatever the upper bits hold does
    // not affect it.
    pump.ForEachRecord([&](const qzmessagepump_record& record) { ids.push_back(record.GetID() & 0xFFFFu); });
    const std::vector<uint32_t> expected = {1024, 1025, 1026, 1027, 1028, 1029};
    EXPECT_EQ(ids, expected);
    // The bodies are out of the model's list: the chain reports them, once.
    qzmodel_summary summary;
    chain.AccumulateSummary(summary);
    EXPECT_DOUBLE_EQ(summary.totalMass, 3.0);
    // The root lies at the origin and adds nothing, so the moment is the arm's 2 kg × −0.5 m = −1
    // along z.
    ExpectMultibodyVector(summary.moment, {0.0, 0.0, -1.0});
    qzmodel_summary own;
    p.rig.GetBody(0).AccumulateSummary(own);
    p.rig.GetBody(1).AccumulateSummary(own);
    EXPECT_EQ(summary.totalMass, own.totalMass);
    ExpectMultibodyVector(summary.moment, own.moment);
}

TEST(qzmultibody, RefusesBadChainsAndJoints)
{
    rigidbody root;
    root.Initialise();
    qztest_logcapture log;
    EXPECT_EQ(qzmultibody::Create(nullptr, 2), nullptr);
    EXPECT_EQ(qzmultibody::Create(&root, 0), nullptr);
    // Create accepts 1 to 32 bodies and refuses anything outside that, while the constructor
    // further down cuts 40 to 32.
    EXPECT_EQ(qzmultibody::Create(&root, 33), nullptr);
    body_pusher notABody;
    EXPECT_EQ(qzmultibody::Create(&notABody, 2), nullptr);
    qzmultibody* made = qzmultibody::Create(&root, 32);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetContinuousStateCount(), 2 * 32 + 14);
    delete made;

    qzmultibody chain(&root, 3);
    const qzvector3d axis = {0.0, 1.0, 0.0};
    // Index 0 is the root, which has no joint above it, and 3 is past the end of a chain of three.
    EXPECT_FALSE(chain.SetJoint(0, 2, 0, axis, {}, {}, 0.0, 0.0, 0.0, 0.0));
    EXPECT_FALSE(chain.SetJoint(3, 2, 0, axis, {}, {}, 0.0, 0.0, 0.0, 0.0));
    EXPECT_FALSE(chain.SetJoint(1, 2, 1, axis, {}, {}, 0.0, 0.0, 0.0, 0.0)); // its own parent
    EXPECT_FALSE(chain.SetJoint(2, 2, -1, axis, {}, {}, 0.0, 0.0, 0.0, 0.0));
    EXPECT_FALSE(chain.AttachJoint(1, 0, nullptr));
    jointmulti stranger; // joins nothing to the root
    EXPECT_FALSE(chain.AttachJoint(1, 0, &stranger));
    EXPECT_TRUE(chain.SetJoint(2, 2, 1, {0.0, 3.0, 4.0}, {}, {}, 0.0, 0.0, 0.0, 0.0));
    ExpectMultibodyVector(chain.GetAxis(2), {0.0, 0.6, 0.8}); // normalised
    EXPECT_TRUE(log.Contains("qzmultibody"));
    qzmultibody clamped(&root, 40);
    EXPECT_EQ(clamped.GetBodyCount(), 32);
    // Bodies that another chain drives already are not taken twice.
    EXPECT_EQ(qzmultibody::Create(&root, 2), nullptr);
    rigidbody member;
    member.Initialise();
    EXPECT_TRUE(chain.SetMember(1, &member, nullptr));
    EXPECT_TRUE(chain.SetMember(1, &member, nullptr)); // again at its own place
    // A body may hold one place in the chain: setting it again at its own place is accepted, but a
    // second place is refused.
    EXPECT_FALSE(chain.SetMember(2, &member, nullptr));
    EXPECT_FALSE(chain.SetMember(2, nullptr, nullptr));
    EXPECT_FALSE(chain.SetMember(3, &root, nullptr));
}

TEST(qzmultibody, SingularInertiaLocksTheJointInsteadOfGivingNaN)
{
    struct singular_case
    {
        const char* name;
        double childMass;
        qzvector3d childInertia;
        qzvector3d axis;
        double rootMass;
        bool rootSingular;
    };

    // In each case the inertia that the joint's force or torque works against is zero: the axis
    // has no length, the slider has no mass to move, or the hinge has nothing to turn. Dividing by
    // it would give infinity or NaN, so the joint is locked with zero acceleration. In the last
    // case the root cannot be solved for either.
    const singular_case cases[] = {
        {"joint without an axis", 2.0, {0.03, 0.04, 0.02}, {}, 1.0, false},
        {"massless slider member", 0.0, {0.03, 0.04, 0.02}, {1.0, 0.0, 0.0}, 1.0, false},
        {"hinge member without inertia about the axis", 0.0, {}, {0.0, 1.0, 0.0}, 1.0, false},
        {"a chain without mass", 0.0, {}, {0.0, 1.0, 0.0}, 0.0, true},
    };
    for (const singular_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qztest_logcapture log;
        multibody_rig rig;
        rig.AddBody(c.rootMass, c.rootSingular ? qzvector3d{} : qzvector3d{0.01, 0.01, 0.01}, {});
        rig.AddBody(c.childMass, c.childInertia, {0.0, 0.0, -0.5});
        // The type follows from the axis: the two cases with a y component are hinges, and the
        // others, with the empty axis among them, are sliders.
        const int32_t type = c.axis.y != 0.0 ? jointmulti::kHinge : jointmulti::kSliding;
        rig.AddJoint(0, 1, type, c.axis, {}).SetInitialVelocity(0.5);
        qzmultibody& chain = rig.Build();
        for (int k = 0; k < 10; ++k)
        {
            rig.Step(0.001);
        }
        EXPECT_TRUE(chain.HasSingularInertia());
        EXPECT_EQ(chain.GetAcceleration(1), 0.0);
        EXPECT_TRUE(std::isfinite(chain.GetCoordinate(1)));
        EXPECT_TRUE(std::isfinite(rig.GetBody(1).GetPosition().z));
        EXPECT_TRUE(std::isfinite(rig.GetBody(0).GetPosition().z));
        if (!c.rootSingular)
        {
            // The locked pair still falls freely.
            EXPECT_NEAR(chain.GetRootAcceleration().z, -kMultibodyG, 1e-9);
        }
        EXPECT_EQ(log.Count("has no inertia about its axis"), 1); // once, not every evaluation
        EXPECT_EQ(log.Contains("the root's articulated inertia is singular"), c.rootSingular);
    }
}

TEST(qzmultibody, DrawsEachMemberAsItsBlueInertiaBox)
{
    pendulum p(jointmulti::kHinge, {0.0, 1.0, 0.0});
    qzmultibody& chain = p.Build();
    qzdebugdraw& draw = qzdebugdraw::Get();
    // The recorder is shared by the whole process, so lines left by earlier tests are cleared
    // first, and the switches are put back after the copy for the tests that follow.
    draw.ClearLines();
    Derivatives(chain); // switched off: nothing drawn
    EXPECT_EQ(draw.GetVertexCount(), 0u);
    draw.SetOn(true);
    draw.SetRecording(true);
    Derivatives(chain);
    qzlist<qzdebugdraw_vertex> vertices;
    ASSERT_TRUE(draw.CopyVertices(vertices));
    draw.SetOn(false);
    draw.SetRecording(false);
    draw.ClearLines();
    ASSERT_EQ(vertices.count, 2u * 12u * 2u); // twelve edges a body
    // The member's box: inertia (0.03, 0.04, 0.02) kg m² of 2 kg gives edges √(6 (Iyy + Izz − Ixx) / m) ...
    double lowest = 1.0;
    for (const qzdebugdraw_vertex& v : vertices)
    {
        EXPECT_EQ(v.r, 0.0f);
        EXPECT_EQ(v.g, 0.0f);
        EXPECT_EQ(v.b, 1.0f);
        lowest = std::min(lowest, static_cast<double>(v.z));
    }
    // ... so the lowest corner lies √(6 × 0.05 / 2) / 2 below its centre at z = −0.5.
    EXPECT_NEAR(lowest, -0.5 - 0.5 * std::sqrt(6.0 * 0.05 / 2.0), 1e-6);
}

namespace
{
// One classical Runge-Kutta step of the chain alone: its fourth-order error keeps the equations' own
// conservation laws visible where the explicit steps of the model's integrator would blur them.
void StepRungeKutta(qzmultibody& chain, double h)
{
    const auto n = static_cast<size_t>(chain.GetContinuousStateCount());
    std::vector<double> y(n);
    std::vector<double> trial(n);
    std::vector<double> k[4] = {std::vector<double>(n), std::vector<double>(n), std::vector<double>(n),
                                std::vector<double>(n)};
    chain.GetStates(y.data());
    const double weights[4] = {0.0, 0.5, 0.5, 1.0};
    for (int stage = 0; stage < 4; ++stage)
    {
        for (size_t j = 0; j < n; ++j)
        {
            // Each stage starts again from y and goes along the slope of the stage before it: half
            // a step twice, then a whole one. The first stage has no earlier slope and is
            // evaluated at y itself.
            trial[j] = y[j] + (stage > 0 ? weights[stage] * h * k[stage - 1][j] : 0.0);
        }
        chain.SetStates(0.0, trial.data());
        chain.Compute(0.0);
        chain.GetDerivatives(0.0, trial.data(), k[stage].data());
    }
    for (size_t j = 0; j < n; ++j)
    {
        y[j] += h / 6.0 * (k[0][j] + 2.0 * k[1][j] + 2.0 * k[2][j] + k[3][j]);
    }
    // The last evaluation left the chain at a trial state, so the combined result has to be
    // written back before the step is ended. The time passed is 0 throughout, as gravity and the
    // joints do not depend on it.
    chain.SetStates(0.0, y.data());
    chain.EndStep();
}

// A branched tree whose members are loaded at assorted angles, with a slider whose line misses both centres
// and hinges tilted off every body axis.
void AddTwistedTree(multibody_rig& rig)
{
    rig.AddBody(1.0, {0.02, 0.03, 0.04}, {0.0, 0.0, 0.0}, TurnMatrix(0.7, {1.0, 2.0, 0.5}));
    rig.AddBody(1.5, {0.02, 0.05, 0.03}, {0.3, 0.1, -0.2}, TurnMatrix(-1.1, {0.3, 0.2, 1.0}));
    rig.AddBody(0.8, {0.01, 0.012, 0.006}, {0.5, -0.2, -0.4}, TurnMatrix(2.0, {0.0, 1.0, 0.4}));
    rig.AddBody(0.6, {0.004, 0.008, 0.007}, {0.1, 0.4, -0.3}, TurnMatrix(0.4, {1.0, -1.0, 0.0}));
    rig.AddBody(0.4, {0.003, 0.002, 0.004}, {0.6, -0.1, -0.7}, TurnMatrix(-0.9, {0.2, 0.9, -0.3}));
    rig.AddJoint(0, 1, jointmulti::kHinge, {0.2, 1.0, 0.1}, {0.1, 0.05, -0.05}).SetInitialVelocity(1.5);
    // The tree runs 0 to 1 to 2 to 4, with 3 on a branch of its own from the root. The slider is
    // the one joint given a spring, and with its rest position at 0.05 it starts out of balance,
    // so energy moves through the spring from the first step.
    jointmulti& slider = rig.AddJoint(1, 2, jointmulti::kSliding, {1.0, 0.3, -0.8}, {0.45, -0.05, -0.3});
    slider.SetInitialVelocity(0.4);
    slider.SetKp(30.0);
    slider.SetZeroPosition(0.05);
    rig.AddJoint(0, 3, jointmulti::kHinge, {1.0, 0.0, 0.4}, {0.05, 0.2, -0.1}).SetInitialVelocity(-2.0);
    rig.AddJoint(2, 4, jointmulti::kHinge, {0.0, 0.6, 1.0}, {0.55, -0.15, -0.55}).SetInitialVelocity(2.5);
}
} // namespace

TEST(qzmultibody, BranchedTreeAtAssortedAnglesKeepsItsEnergy)
{
    multibody_rig rig;
    AddTwistedTree(rig);
    qzmultibody& chain = rig.Build(true);
    const auto energy = [&]
    {
        const double stretch = chain.GetCoordinate(2) - chain.GetZeroPosition(2);
        // The spring's energy is added here because it is exchanged with the motion and the sum is
        // what stays constant. Joint 2 is the slider, and the hinges have no spring to count.
        return rig.GetEnergy() + 0.5 * chain.GetKp(2) * stretch * stretch;
    };
    const double start = energy();
    double travel = 0.0;
    for (int k = 0; k < 2000; ++k) // 2 s
    {
        StepRungeKutta(chain, 0.001);
        travel = std::max(travel, std::fabs(chain.GetCoordinate(4)));
    }
    // The members below the held root weigh 1.5 + 0.8 + 0.6 + 0.4 = 3.3 kg, so the limit is a
    // millionth of the energy of lifting them by 1 m.
    EXPECT_NEAR(energy(), start, 1e-6 * 3.3 * kMultibodyG);
    EXPECT_GT(travel, 1.0);
}

TEST(qzmultibody, FreeBranchedTreeAtAssortedAnglesKeepsItsMomentum)
{
    multibody_rig rig;
    AddTwistedTree(rig);
    rig.GetBody(0).SetVelocity({0.3, -0.2, 1.0}, {0.5, -1.0, 0.7});
    qzmultibody& chain = rig.Build();
    qzvector3d startVelocity;
    const qzvector3d start = ChainMomentum(rig, 5, startVelocity);
    const double duration = 1.0;
    for (int k = 0; k < 1000; ++k)
    {
        StepRungeKutta(chain, duration / 1000.0);
    }
    qzvector3d endVelocity;
    const qzvector3d end = ChainMomentum(rig, 5, endVelocity);
    // The spring and the joints act on two bodies in opposite directions, so they cannot change
    // the total momentum, and the spring needs no term here as it does for the energy.
    ExpectMultibodyVector(end, start, 1e-7);
    ExpectMultibodyVector(endVelocity, qzbodymath_Add(startVelocity, {0.0, 0.0, -kMultibodyG * duration}), 1e-7);
    EXPECT_GT(std::fabs(chain.GetCoordinate(4)), 0.3); // the joints did move
}

TEST(qzmultibody, HingeWithoutAxisKeepsItsMemberRigid)
{
    // Its coordinate runs on at the initial rate, but a joint without an axis has nothing to turn about.
    qztest_logcapture log;
    multibody_rig rig;
    rig.AddBody(1.0, {0.01, 0.01, 0.01}, {});
    rig.AddBody(2.0, {0.03, 0.04, 0.02}, {0.0, 0.0, -0.5});
    rig.AddJoint(0, 1, jointmulti::kHinge, {}, {}).SetInitialVelocity(2.0);
    // The root is held so that the member's pose can be compared with its load pose directly; a
    // free pair would be falling.
    rig.Build(true);
    for (int k = 0; k < 1000; ++k)
    {
        rig.Step(0.001);
    }
    // After 1 s at 2 rad/s the coordinate alone would mean a turn of 2 rad, yet the attitude must
    // still be the unturned one.
    ExpectMatrix(rig.GetBody(1).GetAxes(), qzmatrix3d{}, 1e-9);
    ExpectMultibodyVector(rig.GetBody(1).GetPosition(), {0.0, 0.0, -0.5}, 1e-9);
    EXPECT_TRUE(log.Contains("has no axis"));
}
