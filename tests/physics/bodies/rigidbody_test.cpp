/*
 * Tests rigidbody and fixedbody against closed-form mechanics, hand-worked vectors and exact
 * expected values. A typical check sets properties, calls Initialise to derive quantities such as
 * the inverse mass, adds the body and any body_pusher to a body_stepper, calls Prepare and then
 * steps. Other checks skip the stepper and pass a state array straight to SetStates, GetStates or
 * GetDerivatives. The helpers up front compare vectors and rotations, build inputs and unpack pump
 * records; the edge-case functions run from one table-driven test. Bodies are local to their
 * checks, while the debug drawer and the memory counters are shared state.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/strings/qzstring.h"
#include "core/types/qzmemberbase.h"
#include "physics/bodies/fixedbody.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/collision/qzcollision_testing.h"
#include "physics/model/qzmessagepump.h"
#include "physics/visual/qzdebugdraw.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A positive magnitude: the expected values below put the minus sign in front, since free fall
// runs along −z.
constexpr double kBodyG = rigidbody::kGravity;

// A tolerance of 0.0 demands exact equality, which the callers use where a value must come through
// untouched rather than merely close.
void ExpectBodyVector(const qzvector3d& v, const qzvector3d& expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// q and −q are the same rotation.
void ExpectSameRotation(const qzquaterniond& q, const qzquaterniond& expected, double tolerance = 1e-12)
{
    // A negative four-dimensional dot product means q lies on the opposite side from expected, so
    // it is negated before comparing. For q = (−1, 0, 0, 0) and expected = (1, 0, 0, 0) the dot
    // product is −1, the sign becomes −1 and w compares as 1. Comparing components without this
    // would reject an equal rotation.
    const double sign = q.w * expected.w + q.x * expected.x + q.y * expected.y + q.z * expected.z < 0.0 ? -1.0 : 1.0;
    EXPECT_NEAR(sign * q.w, expected.w, tolerance);
    EXPECT_NEAR(sign * q.x, expected.x, tolerance);
    EXPECT_NEAR(sign * q.y, expected.y, tolerance);
    EXPECT_NEAR(sign * q.z, expected.z, tolerance);
}

qzmatrix3d Diagonal(double a, double b, double c)
{
    return {{a, 0.0, 0.0, 0.0, b, 0.0, 0.0, 0.0, c}};
}

// The vector must not be zero, because the scale factor divides by its length. FromAxisAngle gets
// its skewed axes through here, so that they arrive with length one.
qzvector3d Unit(qzvector3d v)
{
    return qzbodymath_Scale(v, 1.0 / std::sqrt(qzbodymath_Dot(v, v)));
}

// The records of a pump: id, value type and payload doubles.
struct message
{
    uint32_t id = 0;
    uint32_t type = 0;
    std::vector<double> values;
};

// Copies each payload out of the pump in record order, so the tests can index the result as
// position, velocity, orientation. The payload is read as doubles throughout.
std::vector<message> ReadMessages(const qzmessagepump& pump)
{
    std::vector<message> messages;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record)
        {
            message m;
            m.id = record.GetID();
            m.type = record.GetType();
            // The record size is in bytes and a double takes eight, so a quaternion payload of 32
            // bytes gives four values.
            m.values.resize(record.size / 8);
            std::memcpy(m.values.data(), pump.GetData() + record.GetPayloadOffset(), m.values.size() * 8);
            messages.push_back(m);
        });
    return messages;
}

// Rotational part only, ½ ω · L, with both vectors taken from the body's getters. For moments (1,
// 1, 2) and ω = (0.1, 0, 10), L is (0.1, 0, 20) and the energy is ½ (0.01 + 200) = 100.005. L has
// to be current, so a body whose spin was just set needs a step first.
double KineticEnergy(const rigidbody& body)
{
    return 0.5 * qzbodymath_Dot(body.GetAngularVelocity(), body.GetAngularMomentum());
}

// A body of the given principal moments, at the origin, spinning at omega (body axes = world axes at start).
void SetUpSpinner(rigidbody& body, const qzvector3d& moments, const qzvector3d& omega)
{
    // The inertia goes in before Initialise, which derives the inverse from it. No box lengths are
    // set here, because those would replace these moments.
    body.SetInertia(Diagonal(moments.x, moments.y, moments.z));
    body.Initialise();
    body.SetVelocity({}, omega);
}

// Steps a torque-free spinner and reports whether the spin component along its own axis changed sign.
bool SpinFlips(const qzvector3d& moments, int axis)
{
    // The small spin about the other two axes is the disturbance that an unstable axis amplifies.
    // An exact spin about one principal axis is an equilibrium and would give the instability
    // nothing to grow from. Indexing from the address of x relies on x, y and z lying next to each
    // other in that order.
    qzvector3d omega = {1e-3, 1e-3, 1e-3};
    (&omega.x)[axis] = 10.0;
    rigidbody body;
    SetUpSpinner(body, moments, omega);
    body_stepper stepper;
    stepper.Add(&body);
    stepper.Prepare();
    // Five seconds in all. For moments (1, 2, 3) and 10 rad/s about the middle axis, a disturbance
    // grows at about 10 · √(1 · 1 / 3) ≈ 5.8 per second, so 1e-3 reaches the size of the main spin
    // after roughly 1.6 s and the flip falls well inside the run.
    for (int i = 0; i < 5000; ++i)
    {
        stepper.Step(0.001);
        // The flip shows only in body axes. In the world the angular momentum keeps its direction,
        // and it is the body that turns over around it.
        const qzvector3d bodyOmega = body.WorldToBodyVector(body.GetAngularVelocity());
        if ((&bodyOmega.x)[axis] < 0.0)
        {
            return true;
        }
    }
    return false;
}

// The edge cases, each a self-contained check.
void OneStepFromRest()
{
    rigidbody body;
    body.Initialise();
    body_stepper stepper;
    stepper.Add(&body);
    stepper.Prepare();
    const double h = 0.01;
    stepper.Step(h);
    ExpectBodyVector(body.GetVelocity(), {0.0, 0.0, -kBodyG * h}, 1e-15);
    // The position moves by the full g·h², not ½·g·h², because the step updates the velocity first
    // and then advances the position with the new velocity.
    ExpectBodyVector(body.GetPosition(), {0.0, 0.0, -kBodyG * h * h}, 1e-15);
}

void BoxInertiaReplacesTheProperty()
{
    rigidbody body;
    body.SetMass(2.0);
    body.SetInertia(Diagonal(5.0, 6.0, 7.0));
    body.SetInertiaLength({0.2, 0.1, 0.3});
    body.Initialise();
    // A solid box has moments m/12 times the sum of the squares of the other two sides. With sides
    // 0.2, 0.1 and 0.3 these sums are 0.01 + 0.09 = 0.1, 0.04 + 0.09 = 0.13 and 0.04 + 0.01 =
    // 0.05. The 5, 6 and 7 set above must leave no trace.
    const qzmatrix3d expected = Diagonal(2.0 / 12.0 * 0.1, 2.0 / 12.0 * 0.13, 2.0 / 12.0 * 0.05);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(body.GetInertia().m[i], expected.m[i], 1e-15) << i;
    }
    EXPECT_NEAR(body.GetInverseInertia().Get(1, 1), 12.0 / (2.0 * 0.13), 1e-9);
    EXPECT_EQ(body.GetInverseMass(), 0.5);
}

void ForceAtPointAddsTorque()
{
    rigidbody body;
    const qzvector3d force = {1.0, 2.0, 3.0};
    body.AddForceAtPoint(force, {0.5, -1.0, 2.0});
    ExpectBodyVector(body.GetForce(), force, 0.0);
    ExpectBodyVector(body.GetTorque(), {-7.0, 0.5, 2.0}, 0.0); // r × F
    // A zero offset has no lever arm, so the force doubles while the torque stays as it was. This
    // also shows that calls accumulate rather than overwrite.
    body.AddForceAtPoint(force, {});
    ExpectBodyVector(body.GetForce(), {2.0, 4.0, 6.0}, 0.0);
    ExpectBodyVector(body.GetTorque(), {-7.0, 0.5, 2.0}, 0.0);
}

void HeldBodyStaysAndStillReports()
{
    rigidbody body;
    body.SetR0({1.0, 2.0, 3.0});
    body.Initialise();
    body.SetVelocity({5.0, 0.0, 0.0}, {0.0, 0.0, 3.0});
    // Holding comes after the velocity was set and the pusher applies both a force and a torque,
    // so the zero velocities below show that neither the earlier motion nor the load survives.
    body.SetHeld(true);
    body_pusher pusher;
    pusher.m_Body = &body;
    pusher.m_Force = {100.0, 0.0, 0.0};
    pusher.m_Offset = {0.0, 1.0, 0.0};
    body_stepper stepper;
    stepper.Add(&body);
    stepper.Add(&pusher);
    stepper.Prepare();
    for (int i = 0; i < 10; ++i)
    {
        stepper.Step(0.01);
    }
    ExpectBodyVector(body.GetPosition(), {1.0, 2.0, 3.0}, 0.0);
    ExpectBodyVector(body.GetVelocity(), {}, 0.0);
    ExpectBodyVector(body.GetAngularVelocity(), {}, 0.0);
    ExpectSameRotation(body.GetOrientation(), {1, 0, 0, 0}, 0.0);
    qzmessagepump pump;
    body.WriteMessages(pump);
    // Position, velocity and orientation are still written while the body is held.
    EXPECT_EQ(ReadMessages(pump).size(), 3u);
}

void PlaceTranslatesOnly()
{
    rigidbody body;
    body.SetR0({0.5, 0.0, 0.0});
    body.SetB0(qzmatrix3d::FromAxisAngle(0.4, Unit({1.0, 1.0, 0.0})));
    body.Initialise();
    body_stepper stepper;
    stepper.Add(&body);
    stepper.Prepare();
    stepper.Step(0.01);
    // Gravity during the one step makes the recorded peak non-zero; without this check the reset
    // after Place could pass trivially.
    EXPECT_GT(body.GetPeakAccelerationSquared(), 0.0);
    const qzvector3d before = body.GetPosition();
    const qzquaterniond orientation = body.GetOrientation();
    // A default-constructed matrix is the identity, so only the translation acts. It is added to
    // the current position, which has already fallen a little, and not to R0.
    body.Place({1.0, 2.0, 3.0}, qzmatrix3d());
    ExpectBodyVector(body.GetPosition(), {before.x + 1.0, before.y + 2.0, before.z + 3.0}, 1e-15);
    ExpectSameRotation(body.GetOrientation(), orientation, 1e-15);
    EXPECT_EQ(body.GetPeakAccelerationSquared(), 0.0);
}

void OrientationMessageIsIdentityAtLoad()
{
    // The message gives the rotation relative to the attitude at load, so B0 must cancel out
    // whatever its angle. At 3.1 rad, close to a half turn, the w of B0's own quaternion is only
    // cos(1.55) ≈ 0.02.
    for (double angle : {0.0, 0.3, 2.0, 3.1})
    {
        SCOPED_TRACE(angle);
        rigidbody body;
        body.SetB0(qzmatrix3d::FromAxisAngle(angle, Unit({1.0, -2.0, 0.5})));
        body.Initialise();
        body_messagenames names;
        body.RegisterMessageNames(names);
        qzmessagepump pump;
        body.WriteMessages(pump);
        const std::vector<message> messages = ReadMessages(pump);
        ASSERT_EQ(messages.size(), 3u);
        ASSERT_EQ(messages[2].values.size(), 4u);
        ExpectSameRotation({messages[2].values[0], messages[2].values[1], messages[2].values[2], messages[2].values[3]},
                           {1, 0, 0, 0}, 1e-15);
    }
}

void FixedBodyNeverMoves()
{
    fixedbody body;
    body.SetR0({1.0, 2.0, 3.0});
    body.SetB0(qzmatrix3d::FromAxisAngle(0.8, {0.0, 0.0, 1.0}));
    body.Initialise();
    // The velocity is set on purpose: a fixed body must report zero for it after stepping, as well
    // as ignoring the pusher's load.
    body.SetVelocity({1.0, 2.0, 3.0}, {4.0, 5.0, 6.0});
    const qzquaterniond orientation = body.GetOrientation();
    body_pusher pusher;
    pusher.m_Body = &body;
    pusher.m_Force = {1e4, -1e4, 1e5};
    pusher.m_Offset = {1.0, 1.0, 1.0};
    body_stepper stepper;
    stepper.Add(&body);
    stepper.Add(&pusher);
    stepper.Prepare();
    for (int i = 0; i < 100; ++i)
    {
        stepper.Step(0.01);
    }
    ExpectBodyVector(body.GetPosition(), {1.0, 2.0, 3.0}, 0.0);
    ExpectSameRotation(body.GetOrientation(), orientation, 0.0);
    ExpectBodyVector(body.GetVelocity(), {}, 0.0);
    ExpectBodyVector(body.GetAcceleration(), {}, 0.0);
}

void BodySystemMemberChangesNothing()
{
    rigidbody body;
    body.SetR0({1.0, 2.0, 3.0});
    body.Initialise();
    body.SetInBodySystem(true);
    std::array<double, rigidbody::kStateCount> y;
    // The fill value is a marker that the body would overwrite if it wrote its states. A member of
    // a body system must leave the caller's array alone.
    y.fill(-7.0);
    body.GetStates(y.data());
    for (double v : y)
    {
        EXPECT_EQ(v, -7.0);
    }
    // Every entry is still −7, so a body that took these states would jump to (−7, −7, −7).
    body.SetStates(0.0, y.data());
    ExpectBodyVector(body.GetPosition(), {1.0, 2.0, 3.0}, 0.0);
    ExpectBodyVector(body.GetForce(), {}, 0.0);
    std::array<double, rigidbody::kStateCount> dy;
    // A second marker, different from the state values, so that copying y into dy would also be
    // noticed.
    dy.fill(42.0);
    body.GetDerivatives(0.0, y.data(), dy.data());
    for (double v : dy)
    {
        EXPECT_EQ(v, 42.0);
    }
}
} // namespace

TEST(rigidbody, HandlesItsEdgeCases)
{
    const struct
    {
        const char* name;
        void (*check)();
    } cases[] = {
        {"one step from rest", OneStepFromRest},
        {"box inertia replaces the Inertia property", BoxInertiaReplacesTheProperty},
        {"a force at a point adds r x F", ForceAtPointAddsTorque},
        {"a held body stays and still reports", HeldBodyStaysAndStillReports},
        {"Place by (1, 2, 3) translates only", PlaceTranslatesOnly},
        {"the orientation message is the identity at load", OrientationMessageIsIdentityAtLoad},
        {"a fixed body never moves", FixedBodyNeverMoves},
        {"a body-system member changes nothing", BodySystemMemberChangesNothing},
    };

    // The trace names the failing case. An ASSERT inside a check returns from that check only, so
    // the remaining cases still run.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(rigidbody, FreeFallMatchesTheDiscreteClosedForm)
{
    rigidbody body;
    body.Initialise();
    body_stepper stepper;
    stepper.Add(&body);
    stepper.Prepare();
    const double h = 0.001;
    int steps = 0;
    // The body is not reset between checkpoints: each n continues from the previous one, and the
    // step count carries over.
    for (int n : {1, 10, 100, 1000, 5000})
    {
        SCOPED_TRACE(n);
        while (steps < n)
        {
            stepper.Step(h);
            ++steps;
        }
        // Updating the velocity before the position makes step k move the body by g·h²·k, and the
        // sum over n steps is g·h²·n(n+1)/2. For n = 10 that is 55·g·h², against 50·g·h² for the
        // continuous fall.
        const double discrete = -kBodyG * h * h * n * (n + 1) / 2.0;
        EXPECT_NEAR(body.GetPosition().z, discrete, 1e-12 * std::fabs(discrete));
        EXPECT_NEAR(body.GetVelocity().z, -kBodyG * h * n, 1e-12 * kBodyG * h * n);
        const double t = n * h;
        // The gap to the continuous ½·g·t² is exactly ½·g·h·t, so the bound sits on the expected
        // error, and the factor 1 + 1e-9 only leaves room for rounding.
        EXPECT_LE(std::fabs(body.GetPosition().z + 0.5 * kBodyG * t * t), 0.5 * kBodyG * h * t * (1.0 + 1e-9));
        EXPECT_EQ(body.GetPosition().x, 0.0);
    }
}

TEST(rigidbody, ConstantTorqueSpinsUpUniformly)
{
    // 3 N m about the body z axis, whose moment is 3 kg m²: α = 1 rad/s².
    rigidbody body;
    body.SetInertia(Diagonal(1.0, 2.0, 3.0));
    body.Initialise();
    body_pusher pusher;
    pusher.m_Body = &body;
    pusher.m_Force = {0.0, 1.5, 0.0};
    // The lever arm of 2 m along x and the force of 1.5 N along y give 2 · 1.5 = 3 N m about z.
    pusher.m_Offset = {2.0, 0.0, 0.0};
    body_stepper stepper;
    stepper.Add(&body);
    stepper.Add(&pusher);
    stepper.Prepare();
    const double h = 0.001;
    for (int n = 1; n <= 2000; ++n)
    {
        stepper.Step(h);
    }
    const double t = 2.0;
    ExpectBodyVector(body.GetAngularVelocity(), {0.0, 0.0, t}, 1e-12);
    const qzquaterniond q = body.GetOrientation();
    // After 2 s the angle is near 2 rad, below π, so the half-angle formula needs no unwrapping.
    const double angle = 2.0 * std::atan2(q.z, q.w);
    // Summing ω·h with the updated velocity gives h²·n(n+1)/2 = 2.001 rad instead of 2, an excess
    // of ½·h·t = 0.001, which the tolerance allows for.
    EXPECT_NEAR(angle, 0.5 * t * t, 0.5 * h * t + 1e-6);
    EXPECT_NEAR(q.x, 0.0, 1e-15);
    EXPECT_NEAR(q.y, 0.0, 1e-15);
}

TEST(rigidbody, TorqueFreeSymmetricTopPrecessesAndKeepsItsInvariants)
{
    // 10 s at h = 1 ms, in physics steps of 1, 10 and 100 sub-steps (the attitude is normalised only between
    // physics steps).
    for (int subSteps : {1, 10, 100})
    {
        SCOPED_TRACE(subSteps);
        rigidbody body;
        SetUpSpinner(body, {1.0, 1.0, 2.0}, {0.1, 0.0, 10.0});
        body_stepper stepper;
        stepper.Add(&body);
        stepper.Prepare();
        stepper.Step(0.0); // SetStates derives the angular momentum
        const qzvector3d momentum = body.GetAngularMomentum();
        const double energy = KineticEnergy(body);
        const double momentumSize = std::sqrt(qzbodymath_Dot(momentum, momentum));
        // Body-frame precession of ω about the symmetry axis at (I3 − I1) / I1 · ω3 = 10 rad/s, counted unwrapped
        // (0.1 s holds at most 1 rad of it, so sampling every physics step is enough).
        double precession = 0.0;
        double lastPhase = 0.0;
        const double h = 0.001;
        // The step length h applies to each sub-step, so the counter advances by subSteps and
        // every variant covers the same 10,000 × 1 ms.
        for (int n = 0; n < 10000; n += subSteps)
        {
            stepper.Step(h, subSteps);
            const qzvector3d omega = body.WorldToBodyVector(body.GetAngularVelocity());
            const double phase = std::atan2(omega.y, omega.x);
            // The phase from atan2 jumps by 2π at the ±π boundary; remainder maps each difference
            // back to the nearest equivalent, so a jump from 3.1 to −3.1 counts as about +0.08
            // rad. The total over 10 s is near 100 rad.
            precession += std::remainder(phase - lastPhase, 2.0 * M_PI);
            lastPhase = phase;
        }
        EXPECT_NEAR(precession / 10.0, 10.0, 0.02);
        const qzvector3d drift = qzbodymath_Subtract(body.GetAngularMomentum(), momentum);
        // Both limits are relative, since the torque-free top should keep L as a vector and its
        // energy, but the integrator only approximates this.
        EXPECT_LT(std::sqrt(qzbodymath_Dot(drift, drift)) / momentumSize, 1e-4);
        EXPECT_LT(std::fabs(KineticEnergy(body) - energy) / energy, 1e-4);
    }
}

TEST(rigidbody, SpinAboutTheIntermediateAxisAloneFlips)
{
    const qzvector3d moments = {1.0, 2.0, 3.0};

    const struct
    {
        int axis;
        bool flips;
    } cases[] = {{0, false}, {1, true}, {2, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.axis);
        EXPECT_EQ(SpinFlips(moments, c.axis), c.flips);
    }
}

TEST(rigidbody, PlaceAndItsInverseRestoreTheMotion)
{
    rigidbody body;
    body.SetR0({0.3, -0.2, 1.5});
    body.SetB0(qzmatrix3d::FromAxisAngle(0.9, Unit({0.0, 1.0, 1.0})));
    body.SetInertia(Diagonal(1.0, 2.0, 3.0));
    body.Initialise();
    body.SetVelocity({1.0, -2.0, 0.5}, {0.3, 0.2, -4.0});
    body_stepper stepper;
    stepper.Add(&body);
    stepper.Prepare();
    stepper.Step(0.01);
    const qzvector3d position = body.GetPosition();
    const qzvector3d velocity = body.GetVelocity();
    const qzvector3d angularVelocity = body.GetAngularVelocity();
    const qzquaterniond orientation = body.GetOrientation();
    const qzvector3d axis = Unit({1.0, 2.0, 2.0});
    const qzmatrix3d rotation = qzmatrix3d::FromAxisAngle(1.1, axis);
    const qzmatrix3d inverse = qzmatrix3d::FromAxisAngle(-1.1, axis);
    const qzvector3d translation = {3.0, -4.0, 5.0};
    body.Place(translation, rotation);
    ExpectBodyVector(body.GetPosition(), qzbodymath_Add(qzbodymath_Multiply(rotation, position), translation));
    // Place rotates about the world origin and then translates, x′ = R·x + t. Solving for x gives
    // R⁻¹·x′ − R⁻¹·t, so the undoing translation is −R⁻¹·t and not simply −t.
    body.Place(qzbodymath_Scale(qzbodymath_Multiply(inverse, translation), -1.0), inverse);
    ExpectBodyVector(body.GetPosition(), position);
    ExpectBodyVector(body.GetVelocity(), velocity);
    ExpectBodyVector(body.GetAngularVelocity(), angularVelocity);
    ExpectSameRotation(body.GetOrientation(), orientation);
}

TEST(rigidbody, StepsWithoutAllocating)
{
    rigidbody body;
    body.SetInertiaLength({1.0, 0.2, 0.1});
    body.Initialise();
    std::array<body_pusher, 10> pushers;
    body_stepper stepper;
    stepper.Add(&body);
    for (int i = 0; i < 10; ++i)
    {
        pushers[i].m_Body = &body;
        pushers[i].m_Force = {0.1 * i, 1.0, 9.81 / 10.0};
        pushers[i].m_Offset = {0.1, -0.05 * i, 0.02};
        stepper.Add(&pushers[i]);
    }
    stepper.Prepare();
    // One step is taken before the counters are read, so whatever the first step allocates is not
    // charged to the loop.
    stepper.Step(0.001);
    const int64_t allocations = qzmemory_GetAllocationCount();
    const int64_t frees = qzmemory_GetFreeCount();
    const int64_t liveBytes = qzmemory_GetLiveBytes();
    for (int i = 0; i < 1000; ++i)
    {
        stepper.Step(0.001);
    }
    // Equal live bytes alone would miss memory that is allocated and freed within a step, hence
    // the separate counts.
    EXPECT_EQ(qzmemory_GetAllocationCount(), allocations);
    EXPECT_EQ(qzmemory_GetFreeCount(), frees);
    EXPECT_EQ(qzmemory_GetLiveBytes(), liveBytes);
}

TEST(rigidbody, DescribesItsStatesAsLinkedPairs)
{
    rigidbody body;
    body_stepper stepper;
    stepper.Add(&body);
    stepper.Prepare();
    // The low 16 bits match the distance to the linked entry: entry 0 holds 3 and pairs with entry
    // 3, entry 6 holds 4 and pairs with entry 10. The second entry of a pair holds 0 there.
    const std::vector<int32_t> expected = {3 << 16 | 3, 3 << 16 | 3, 3 << 16 | 3, 4 << 16,     4 << 16,
                                           4 << 16,     9 << 16 | 4, 9 << 16 | 4, 9 << 16 | 4, 9 << 16 | 4,
                                           9 << 16,     9 << 16,     9 << 16,     9 << 16};
    EXPECT_EQ(stepper.GetKinds(), expected);
    EXPECT_EQ(body.GetContinuousStateCount(), 14);
    EXPECT_EQ(body.GetDiscreteStateSize(), 0);
}

TEST(rigidbody, ReportsThePoseOfItsReferencePoint)
{
    rigidbody body;
    body.SetName("Fuselage");
    body.SetR0({1.0, 0.0, 0.0});
    body.Initialise();
    body_messagenames names;
    body.RegisterMessageNames(names);
    ASSERT_EQ(names.m_Names.GetCount(), 3u);
    EXPECT_TRUE(names.m_Names[0] == qzstring("Fuselage.R"));
    EXPECT_TRUE(names.m_Names[1] == qzstring("Fuselage.V"));
    EXPECT_TRUE(names.m_Names[2] == qzstring("Fuselage.Q"));
    // A quarter turn about z carries the centre of mass to (0, 1, 0) and leaves C0 = 0 at the origin.
    body.Place({}, qzmatrix3d::FromAxisAngle(M_PI / 2.0, {0.0, 0.0, 1.0}));
    body.SetVelocity({}, {0.0, 0.0, 1.0});
    qzmessagepump pump;
    body.WriteMessages(pump);
    const std::vector<message> messages = ReadMessages(pump);
    ASSERT_EQ(messages.size(), 3u);
    // The three ids run consecutively, in the same order as the registered names.
    EXPECT_EQ(messages[0].id, (1u << 16) | 1024u);
    EXPECT_EQ(messages[0].type, 4u);
    ExpectBodyVector({messages[0].values[0], messages[0].values[1], messages[0].values[2]}, {});
    EXPECT_EQ(messages[1].id, (1u << 16) | 1025u);
    EXPECT_EQ(messages[1].type, 3u);
    // The reference point sits one metre behind the spin axis's offset: v = −ω × d = (1, 0, 0).
    ExpectBodyVector({messages[1].values[0], messages[1].values[1], messages[1].values[2]}, {1.0, 0.0, 0.0});
    EXPECT_EQ(messages[2].id, (1u << 16) | 1026u);
    EXPECT_EQ(messages[2].type, 6u);
    ExpectSameRotation({messages[2].values[0], messages[2].values[1], messages[2].values[2], messages[2].values[3]},
                       {std::sqrt(0.5), 0.0, 0.0, std::sqrt(0.5)});
}

TEST(rigidbody, ScalesLengthsMassAndInertia)
{
    rigidbody body;
    body.SetR0({1.0, 2.0, 3.0});
    body.SetC0({0.5, 0.0, 0.0});
    body.SetInertiaLength({0.1, 0.2, 0.3});
    body.SetInertia(Diagonal(1.0, 2.0, 3.0));
    body.SetB0(qzmatrix3d::FromAxisAngle(0.5, {1.0, 0.0, 0.0}));
    const qzmatrix3d b0 = body.GetB0();
    body.ApplyScale(2.0, 3.0);
    ExpectBodyVector(body.GetR0(), {2.0, 4.0, 6.0}, 0.0);
    ExpectBodyVector(body.GetC0(), {1.0, 0.0, 0.0}, 0.0);
    ExpectBodyVector(body.GetInertiaLength(), {0.2, 0.4, 0.6}, 0.0);
    // Lengths scale by 2 and density by 3, so the default mass of 1 becomes 3 · 2³ = 24. Inertia
    // is mass times length squared and grows by 3 · 2⁵ = 96.
    EXPECT_EQ(body.GetMass(), 24.0);
    EXPECT_EQ(body.GetInertia().Get(2, 2), 3.0 * 96.0);
    // The inverse mass keeps its old value, because it is derived from the mass in Initialise,
    // which has not run here.
    EXPECT_EQ(body.GetInverseMass(), 1.0);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(body.GetB0().m[i], b0.m[i]);
    }
}

TEST(rigidbody, WarnsOnceAboutBadPropertiesAndUsesThemAsGiven)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    const struct
    {
        const char* name;
        double mass;
        qzvector3d r0;
        int warnings;
    } cases[] = {
        {"GoodBody", 1.0, {1.0, 2.0, 3.0}, 0}, {"ZeroMass", 0.0, {}, 1},
        {"NegativeMass", -2.0, {}, 1},         {"NanMass", nan, {}, 1},
        {"FarAway", 1.0, {inf, 0.0, 0.0}, 1},  {"EverythingWrong", -1.0, {nan, inf, 0.0}, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        rigidbody body;
        body.SetName(qzstring::ConstructFromChars(64, c.name));
        body.SetMass(c.mass);
        body.SetR0(c.r0);
        // The capture starts just before Initialise, where the properties are checked.
        qzcollision_logcapture log;
        body.Initialise();
        // The last case has a bad mass and two bad coordinates but still expects one warning, so
        // the count is per body and not per property. The bad value stays in use, as the infinite
        // inverse of a zero mass shows.
        EXPECT_EQ(log.Count("WARNING: body '" + std::string(c.name) + "'"), c.warnings) << log.GetText();
        if (c.mass == 0.0)
        {
            EXPECT_TRUE(std::isinf(body.GetInverseMass()));
        }
    }
}

TEST(rigidbody, SingularInertiaGivesTheIdentityInverse)
{
    rigidbody body;
    body.SetInertia(Diagonal(0.0, 0.0, 0.0));
    body.Initialise();
    const qzmatrix3d identity;
    for (int i = 0; i < 9; ++i)
    {
        // A default matrix is the identity. An all-zero inertia has no inverse, and the body falls
        // back to this one instead of filling the matrix with infinities or NaN.
        EXPECT_EQ(body.GetInverseInertia().m[i], identity.m[i]);
    }
}

TEST(rigidbody, ZeroQuaternionStateStaysZeroWithoutNaN)
{
    rigidbody body;
    body.Initialise();
    // Entries 6 to 9 hold the quaternion and 10 to 13 its rate. The rate is non-zero while the
    // quaternion is zero, so dividing by the quaternion's length anywhere would turn up as NaN.
    std::array<double, rigidbody::kStateCount> y = {1.0, 2.0, 3.0, 0.0, 0.0, 0.0, 0.0,
                                                    0.0, 0.0, 0.0, 0.1, 0.2, 0.3, 0.4};
    body.SetStates(0.0, y.data());
    body.EndStep();
    const qzquaterniond q = body.GetOrientation();
    EXPECT_EQ(q.w, 0.0);
    EXPECT_EQ(q.x, 0.0);
    EXPECT_EQ(q.y, 0.0);
    EXPECT_EQ(q.z, 0.0);
    const qzvector3d omega = body.GetAngularVelocity();
    EXPECT_FALSE(std::isnan(omega.x) || std::isnan(omega.y) || std::isnan(omega.z));
    std::array<double, rigidbody::kStateCount> dy = {};
    body.GetDerivatives(0.0, y.data(), dy.data());
    for (double v : dy)
    {
        EXPECT_FALSE(std::isnan(v));
    }
}

TEST(rigidbody, ConvertsBetweenModelBodyAndWorldFrames)
{
    // Body x axis along model y: B0 is a quarter turn about z.
    rigidbody body;
    body.SetR0({1.0, 1.0, 0.0});
    body.SetB0(qzmatrix3d::FromAxisAngle(M_PI / 2.0, {0.0, 0.0, 1.0}));
    body.Initialise();
    // Subtracting R0 leaves (0, 2, 0) in model axes, and since body x points along model y this
    // reads (2, 0, 0) in the body.
    ExpectBodyVector(body.ModelToBody({1.0, 3.0, 0.0}), {2.0, 0.0, 0.0});
    ExpectBodyVector(body.ModelToBodyVector({0.0, 1.0, 0.0}), {1.0, 0.0, 0.0});
    ExpectBodyVector(body.GetAxisX(), {0.0, 1.0, 0.0});
    ExpectBodyVector(body.BodyToWorldVector({1.0, 0.0, 0.0}), {0.0, 1.0, 0.0});
    ExpectBodyVector(body.WorldToBodyVector({0.0, 1.0, 0.0}), {1.0, 0.0, 0.0});
    ExpectBodyVector(body.BodyToWorldPoint({2.0, 0.0, 0.0}), {1.0, 3.0, 0.0});
    body.SetVelocity({1.0, 0.0, 0.0}, {0.0, 0.0, 2.0});
    // The argument is an offset from the centre of mass in world axes: ω × r = (0, 0, 2) × (1, 0,
    // 0) = (0, 2, 0), added to the velocity (1, 0, 0). Taken as a body-axis offset it would give
    // (−1, 0, 0).
    ExpectBodyVector(body.GetPointVelocity({1.0, 0.0, 0.0}), {1.0, 2.0, 0.0});
    qzvector3d velocity;
    qzvector3d axisY;
    qzvector3d axisZ;
    body.GetAirDataMotion(velocity, axisY, axisZ);
    ExpectBodyVector(velocity, {1.0, 0.0, 0.0});
    ExpectBodyVector(axisY, {-1.0, 0.0, 0.0});
    ExpectBodyVector(axisZ, {0.0, 0.0, 1.0});
    double mass = 1.0;
    qzvector3d moment = {0.5, 0.0, 0.0};
    // Totals are added to, not replaced: mass 1 + 1 = 2, and the moment grows by mass times
    // position, (0.5, 0, 0) + 1 · (1, 1, 0).
    body.AddToMassTotals(mass, moment);
    EXPECT_EQ(mass, 2.0);
    ExpectBodyVector(moment, {1.5, 1.0, 0.0}, 0.0);
}

TEST(rigidbody, TypeRecordsCreateBodiesByNameWithTheirProperties)
{
    const struct
    {
        const char* name;
        std::vector<std::string> ownProperties;
        std::vector<std::string> inherited;
    } cases[] = {
        {"rigidbody", {"Mass", "InertiaLength", "Inertia", "R0", "B0", "C0"}, {"Name"}},
        {"pointmass", {"Mass", "R0", "C0"}, {"Name"}},
        {"fixedbody", {}, {"Mass", "InertiaLength", "Inertia", "R0", "B0", "C0", "Name"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qztyped_pointer created = qzuniverse::GetType().CreateByName(c.name, std::strlen(c.name));
        ASSERT_NE(created.object, nullptr);
        // The test takes ownership of the created object here, so it is released even if a later
        // ASSERT leaves the function.
        std::unique_ptr<qzuniverse> component(static_cast<qzuniverse*>(created.object));
        const qztype& type = component->GetObjectType();
        EXPECT_EQ(std::string(type.GetName().text, type.GetName().length), c.name);
        EXPECT_TRUE(type.IsDerivedFrom(qzuniverse::GetType()));
        // GetMembers lists only what the type itself declares, in declaration order, whereas
        // FindProperty also reaches base types. That is why fixedbody has no members of its own
        // and yet accepts Mass below.
        ASSERT_EQ(type.GetMembers().GetCount(), c.ownProperties.size());
        for (size_t i = 0; i < c.ownProperties.size(); ++i)
        {
            const qzstring_view& name = type.GetMembers()[i]->GetName();
            EXPECT_EQ(std::string(name.text, name.length), c.ownProperties[i]);
        }
        for (const std::string& inherited : c.inherited)
        {
            EXPECT_NE(type.FindProperty(inherited.c_str(), inherited.size()), nullptr) << inherited;
        }
        // Properties address the object the type record created.
        type.FindProperty("Mass", 4)->FromText(component.get(), qzstring("2.5"));
        qzstring text;
        type.FindProperty("Mass", 4)->ToText(text, component.get());
        EXPECT_TRUE(text == qzstring("2.5")) << c.name;
    }
    EXPECT_TRUE(fixedbody::GetType().IsDerivedFrom(rigidbody::GetType()));
}

TEST(rigidbody, DrawsItsInertiaBoxAlongItsAxesWhileDebugDrawing)
{
    // Body x along model y (a quarter turn about z), so the box edges must turn with the body.
    rigidbody body;
    body.SetR0({1.0, 2.0, 3.0});
    body.SetB0(qzmatrix3d::FromAxisAngle(M_PI / 2.0, {0.0, 0.0, 1.0}));
    body.SetInertiaLength({0.4, 0.2, 0.6});
    body.Initialise();
    std::array<double, rigidbody::kStateCount> y;
    body.GetStates(y.data());
    std::array<double, rigidbody::kStateCount> dy = {};

    qzdebugdraw& draw = qzdebugdraw::Get();
    draw.ClearLines();
    body.GetDerivatives(0.0, y.data(), dy.data()); // switches off: nothing
    EXPECT_EQ(draw.GetVertexCount(), 0u);

    draw.SetOn(true);
    draw.SetRecording(true);
    body.GetDerivatives(0.0, y.data(), dy.data());
    // The drawer is shared, so both switches go off again before the first ASSERT that could leave
    // the test early.
    draw.SetOn(false);
    draw.SetRecording(false);
    qzlist<qzdebugdraw_vertex> vertices;
    ASSERT_TRUE(draw.CopyVertices(vertices));
    draw.ClearLines();
    // A box has 12 edges, and each is stored as its own pair of vertices.
    ASSERT_EQ(vertices.GetCount(), 24u);
    // Half extents in world: body x (0.4) along y, body y (0.2) along −x, body z (0.6) along z.
    for (const qzdebugdraw_vertex& v : vertices)
    {
        EXPECT_EQ(v.r, 0.0f);
        EXPECT_EQ(v.g, 0.0f);
        EXPECT_EQ(v.b, 1.0f);
        EXPECT_EQ(v.a, 1.0f);
        EXPECT_NEAR(std::fabs(v.x - 1.0), 0.1, 1e-6);
        EXPECT_NEAR(std::fabs(v.y - 2.0), 0.2, 1e-6);
        EXPECT_NEAR(std::fabs(v.z - 3.0), 0.3, 1e-6);
    }
    // Each edge runs along exactly one axis with that axis's full length.
    const double lengths[3] = {0.6, 0.2, 0.4}; // along c (body z), b (body y), a (body x)
    for (int e = 0; e < 12; ++e)
    {
        SCOPED_TRACE(e);
        const qzdebugdraw_vertex& a = vertices[2 * e];
        const qzdebugdraw_vertex& b = vertices[2 * e + 1];
        const double d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
        // Edges come in groups of four per axis, so e / 4 selects the length: edges 0 to 3 run
        // along body z, 4 to 7 along y and 8 to 11 along x.
        EXPECT_NEAR(d, lengths[e / 4], 1e-6);
    }
}
