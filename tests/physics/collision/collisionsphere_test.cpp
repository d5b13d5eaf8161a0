/*
 * The tests check a sphere's contact forces against values worked out by hand: springs and dampers
 * against flat ground, friction, and forces between two spheres. A small rig bundles a body, its
 * sphere, a telemetry hub and an optional upward force that cancels the weight. Single evaluations
 * place the body, gather the ground contacts, clear the accumulators and read the force the sphere
 * leaves there. Longer runs hand body and sphere to a stepper and gather contacts again before
 * each step, because the body has moved since. The ground is a process-wide current world, so a
 * test selects it before its spheres collide with anything.
 */
#include "core/types/qzmemberbase.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/collision/collisionsphere.h"
#include "physics/collision/qzcollision_pairhulls.h"
#include "physics/collision/qzcontactsolver_sphere.h"
#include "physics/collision/qzcontactsolver_testing.h"
#include "physics/signal/telemetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
constexpr double kSphereG = rigidbody::kGravity;

// A solid ball of mass m and radius r whose collision sphere (its own radius) sits at its centre R0.
struct ball
{
    // The same r0 goes to the body as its reference point and to the sphere as its centre, so the
    // two coincide and a position passed to SetMotion is the position of the sphere's centre. The
    // body is initialised before the sphere that refers to it.
    ball(double mass, double radius, double k, double d, const qzvector3d& r0)
    {
        // Inertia of a solid sphere, 2/5 m r². With radius 0 it is zero as well, so such a ball is
        // only evaluated here, never stepped.
        const double i = 0.4 * mass * radius * radius;
        body.SetMass(mass);
        body.SetInertia({{i, 0, 0, 0, i, 0, 0, 0, i}});
        body.SetR0(r0);
        body.Initialise();
        sphere.SetBody(&body);
        sphere.SetShape(k, d, r0, radius);
        // Dynamic friction 0.5, rolling 0 and rotating 0.1; the expected values in the spin and
        // sliding tests are built from these numbers.
        sphere.SetFriction(0.5, 0.0, 0.1);
        sphere.SetTelemetry(&hub);
        sphere.Initialise();
        // The pusher acts only where a test adds it to its stepper; elsewhere the ball keeps its
        // weight.
        weightless.m_Body = &body;
        weightless.m_Force = {0.0, 0.0, kSphereG * mass};
    }

    void SetMotion(const qzvector3d& position, const qzvector3d& velocity, const qzvector3d& spin = {})
    {
        body.SetMotion(position, velocity, body.GetOrientation(), spin);
    }

    // One force evaluation; the accumulators hold the sphere's forces alone.
    void Evaluate()
    {
        sphere.CollideStatic(0.01);
        // Clearing comes just before Compute, so whatever an earlier evaluation left in the
        // accumulators is not counted.
        body.ClearAccumulators();
        sphere.Compute(0.0);
    }

    rigidbody body;
    collisionsphere sphere;
    telemetry hub;
    body_pusher weightless; // cancels the weight, for the closed-form references
};

// The square is added once, through the static initialiser, since adding it on each call would
// double the contacts and change how the load is shared. The world is made current on each call,
// because another test may have selected a different one.
contact_world& FlatGround()
{
    static contact_world world;
    static const bool built = (world.Add(MakeSquare(-200, -200, 200, 200, 0)), true);
    (void)built;
    qzcollision_SetCurrent(&world.world);
    return world;
}

// The frame of the compute step for a set of spheres: contacts cleared, records refreshed and paired, the scenery
// gathered for the coming interval.
void PrepareFrame(collisionsphere& a, collisionsphere& b, double interval)
{
    a.ClearContacts();
    b.ClearContacts();
    // A broken sphere, or one without a body, hands back null here, and the pairing has to accept
    // that.
    qzcontactsolver* ra = nullptr;
    qzcontactsolver* rb = nullptr;
    a.GetContactRecord(&ra);
    b.GetContactRecord(&rb);
    // Pairing follows the clearing, which would otherwise wipe the partners just found, and uses
    // the records refreshed by GetContactRecord.
    qzcollision_PairHulls(ra, rb);
    a.CollideStatic(interval);
    b.CollideStatic(interval);
}
} // namespace

TEST(collisionsphere, RegistersItsPropertiesInOrder)
{
    const qztype& type = collisionsphere::GetType();
    // The comparison is by index, so adding, removing or reordering a registered property fails
    // the test.
    const char* keys[] = {
        "K", "D", "Body", "R0", "Radius", "DynamicFriction", "RollingFriction", "RotatingFriction", "MaxIntersection"};
    ASSERT_EQ(type.GetMembers().GetCount(), std::size(keys));
    for (uint64_t i = 0; i < std::size(keys); ++i)
    {
        EXPECT_EQ(std::string(type.GetMembers()[i]->GetName().text, type.GetMembers()[i]->GetName().length), keys[i]);
    }
    // The length 15 counts the characters of the name without the terminating zero.
    qztyped_pointer made = qzuniverse::GetType().CreateByName("collisionsphere", 15);
    ASSERT_NE(made.object, nullptr);
    collisionsphere* sphere = static_cast<collisionsphere*>(static_cast<qzuniverse*>(made.object));
    EXPECT_NE(sphere->GetSphereRecord(), nullptr);
    EXPECT_EQ(sphere->GetContinuousStateCount(), 0);
    // The test owns the object the factory made and must delete it.
    delete sphere;
}

TEST(collisionsphere, RestingSphereCarriesTheWeightAtDepthWeightOverK)
{
    FlatGround();
    // K 1000, D 0, 2 kg: the weight 19.62 N is carried at 19.62 mm.
    ball b(2.0, 0.5, 1000.0, 0.0, {0, 0, 0.5});
    const double depth = 2.0 * kSphereG / 1000.0;
    b.SetMotion({3, -2, 0.5 - depth}, {});
    b.Evaluate();
    const qzcontactlist& list = b.sphere.GetSphereRecord()->GetStaticList();
    ASSERT_EQ(list.GetCount(), 1u);
    // Depth in the contact list is signed: negative means the sphere is in the ground.
    EXPECT_NEAR(list[0].depth, -depth, 1e-6);
    EXPECT_NEAR(b.body.GetForce().z, 2.0 * kSphereG, 1e-3);
    EXPECT_NEAR(b.body.GetForce().x, 0.0, 1e-12);
    EXPECT_NEAR(b.body.GetTorque().y, 0.0, 1e-9);
    EXPECT_TRUE(b.hub.GetContactSeen());
    EXPECT_NEAR(b.hub.GetContactPoint().z, 0.0, 1e-6); // the ground point, world coordinates
    EXPECT_NEAR(b.hub.GetContactPoint().x, 3.0, 1e-6);

    // Left to itself with damping it settles at that depth.
    ball settling(2.0, 0.5, 1000.0, 60.0, {0, 0, 0.6});
    body_stepper stepper;
    stepper.Add(&settling.body);
    stepper.Add(&settling.sphere);
    stepper.Prepare();
    for (int i = 0; i < 3000; ++i)
    {
        settling.sphere.CollideStatic(0.001);
        stepper.Step(0.001);
    }
    EXPECT_NEAR(settling.body.GetPosition().z, 0.5 - depth, 1e-5);
}

// What a pop detector reads: the flag follows the record's contacts of the last evaluation.
TEST(collisionsphere, ContactFlagIsSetWhileTheRecordHoldsAContact)
{
    FlatGround();
    const std::pair<double, bool> cases[] = {{0.49, true}, {0.51, false}};
    for (const auto& [height, touching] : cases)
    {
        SCOPED_TRACE(height);
        ball b(1.0, 0.5, 1000.0, 0.0, {0, 0, 0.5});
        EXPECT_FALSE(b.sphere.GetContactFlag());
        b.SetMotion({3, -2, height}, {});
        b.Evaluate();
        EXPECT_EQ(b.sphere.GetContactFlag(), touching);
        // Clearing the record is enough to drop the flag, although the ball has not moved out of
        // the ground.
        b.sphere.ClearContacts();
        EXPECT_FALSE(b.sphere.GetContactFlag());
    }
}

TEST(collisionsphere, TwoStaticContactsEachTakeHalfTheWeight)
{
    FlatGround();
    // Over the square's diagonal (y = x) both triangles touch at the same depth; beside it one does.
    const std::pair<qzvector3d, uint64_t> cases[] = {{{1, 1, 0.49}, 2u}, {{3, -2, 0.49}, 1u}};
    for (const auto& [position, contacts] : cases)
    {
        SCOPED_TRACE(contacts);
        ball b(1.0, 0.5, 1000.0, 0.0, {0, 0, 0.5});
        b.SetMotion(position, {});
        b.Evaluate();
        EXPECT_EQ(b.sphere.GetSphereRecord()->GetStaticList().GetCount(), contacts);
        // The total is 10 N in both cases. If each of the two contacts on the diagonal carried the
        // full spring force, the ball would get 20 N there.
        EXPECT_NEAR(b.body.GetForce().z, 1000.0 * 0.01, 1e-4);
    }
}

TEST(collisionsphere, SpinFrictionGrowsWithSpinToATenthOfRotatingFrictionTimesSpringForceAndRadius)
{
    FlatGround();
    const double k = 1000.0;
    const double radius = 0.5;
    const double c = 0.02;
    // Worked out: 0.1 × 0.1 × 1000 × 0.5 × 0.02 = 0.1 N m.
    const double limit = 0.1 * 0.1 * k * radius * c; // RotatingFriction 0.1
    // The expected torque is -limit × w / (|w| + 0.1): zero at rest, half the limit at 0.1 rad/s,
    // and almost all of it at 1000 rad/s. It opposes the spin and has no jump at zero.
    const std::pair<double, double> cases[] = {
        {0.0, 0.0}, {0.1, -limit / 2}, {-0.1, limit / 2}, {1000.0, -limit * 1000.0 / 1000.1}};
    for (const auto& [spin, torque] : cases)
    {
        SCOPED_TRACE(spin);
        ball b(1.0, radius, k, 0.0, {0, 0, radius});
        b.SetMotion({3, -2, radius - c}, {}, {0, 0, spin});
        b.Evaluate();
        EXPECT_NEAR(b.body.GetTorque().z, torque, 1e-6); // the ground is tested in single precision
        EXPECT_NEAR(b.body.GetForce().x, 0.0, 1e-9);     // a spin about the normal does not slide
    }
}

TEST(collisionsphere, RadiusZeroNeverTouches)
{
    FlatGround();
    ball b(1.0, 0.0, 1000.0, 10.0, {0, 0, 0});
    b.SetMotion({3, -2, -0.01}, {0, 0, -1}); // its centre below the ground
    b.Evaluate();
    EXPECT_EQ(b.sphere.GetSphereRecord()->GetActiveListCount(), 0u);
    EXPECT_EQ(b.body.GetForce().z, 0.0);
    // The second ball sits at exactly the same point, so even coinciding centres must not make a
    // pair when the radii are zero.
    ball other(1.0, 0.0, 1000.0, 10.0, {0, 0, 0});
    other.SetMotion({3, -2, -0.01}, {});
    PrepareFrame(b.sphere, other.sphere, 0.01);
    EXPECT_EQ(b.sphere.GetSphereRecord()->GetPartnerCount(), 0);
}

TEST(collisionsphere, BreaksBeyondMaxIntersectionAndStaysInertUntilPlaced)
{
    FlatGround();

    const struct
    {
        double limit;
        double depth;
        // A sphere breaks when its depth exceeds the limit: 0.02 against 0.01 does, 0.005 does
        // not, and the two large limits are far above the depth used.
        bool breaks;
    } cases[] = {{0.01, 0.02, true}, {0.01, 0.005, false}, {100000.0, 0.02, false}, {99999.0, 0.02, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.limit);
        ball b(1.0, 0.5, 1000.0, 0.0, {0, 0, 0.5});
        b.sphere.SetMaxIntersection(c.limit);
        b.SetMotion({3, -2, 0.5 - c.depth}, {});
        b.Evaluate();
        EXPECT_EQ(b.sphere.IsBroken(), c.breaks);
        // The evaluation that breaks the sphere already gives no force, while an unbroken one must
        // push.
        EXPECT_EQ(b.body.GetForce().z == 0.0, c.breaks);
        if (!c.breaks)
        {
            continue;
        }
        // Lifted out of the ground it still touches nothing, and hands no record to the pairing.
        b.SetMotion({3, -2, 0.5 - 0.001}, {});
        b.Evaluate();
        EXPECT_EQ(b.body.GetForce().z, 0.0);
        // The pointer starts out non-null, so the null checked below must have been written by
        // GetContactRecord, which still returns true.
        qzcontactsolver* record = &*b.sphere.GetSphereRecord();
        EXPECT_TRUE(b.sphere.GetContactRecord(&record));
        EXPECT_EQ(record, nullptr);
        ball other(1.0, 0.5, 1000.0, 0.0, {0, 0, 0.5});
        other.SetMotion({3, -2, 1.0}, {});
        PrepareFrame(other.sphere, b.sphere, 0.01);
        EXPECT_EQ(other.sphere.GetSphereRecord()->GetPartnerCount(), 0);
        // Placed again, it works.
        b.sphere.Place({}, {});
        EXPECT_FALSE(b.sphere.IsBroken());
        b.Evaluate();
        // Place did not move the body, which is still 0.001 m deep: 1000 × 0.001 = 1 N.
        EXPECT_NEAR(b.body.GetForce().z, 1.0, 1e-4);
    }
}

TEST(collisionsphere, PairForcesActOnBothBodiesEqualAndOpposite)
{
    FlatGround();

    // High above the ground, overlapping by 0.1 m along x, closing at 1 m/s; partner stiffness 3000 and 0.
    const struct
    {
        double k_b;
        double d_b;
        // Expected stiffness and damping of the pair, combined like springs in series: 1000 × 3000
        // / (1000 + 3000) = 750 and 10 × 30 / (10 + 30) = 7.5. A zero on one side makes the
        // combined value zero.
        double k;
        double d;
    } cases[] = {{3000.0, 30.0, 750.0, 7.5}, {0.0, 30.0, 0.0, 7.5}, {3000.0, 0.0, 750.0, 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.k_b);
        ball a(1.0, 0.5, 1000.0, 10.0, {0, 0, 0});
        ball b(2.0, 0.5, c.k_b, c.d_b, {0, 0, 0});
        a.SetMotion({0, 0, 50}, {0.5, 0, 0});
        b.SetMotion({0.9, 0, 50}, {-0.5, 0, 0});
        PrepareFrame(a.sphere, b.sphere, 0.01);
        a.body.ClearAccumulators();
        b.body.ClearAccumulators();
        a.sphere.Compute(0.0);
        // Overlap 0.1 m: spring K_e × 0.1 and damper D_e × 1 m/s push a back along -x, b along +x.
        EXPECT_NEAR(a.body.GetForce().x, -(c.k * 0.1 + c.d * 1.0), 1e-9);
        EXPECT_EQ(b.body.GetForce().x, -a.body.GetForce().x);
        EXPECT_TRUE(std::isfinite(a.body.GetForce().x));
        // b resolves its own list the same way: both bodies see twice the force.
        b.sphere.Compute(0.0);
        // In the first case one list gives 750 × 0.1 + 7.5 × 1 = 82.5 N, so both together give 165
        // N. The accumulators are deliberately not cleared in between.
        EXPECT_NEAR(b.body.GetForce().x, 2.0 * (c.k * 0.1 + c.d * 1.0), 1e-9);
        EXPECT_NEAR(a.body.GetForce().x + b.body.GetForce().x, 0.0, 1e-12);
        EXPECT_NEAR(a.body.GetTorque().y + b.body.GetTorque().y, 0.0, 1e-12);
    }
}

TEST(collisionsphere, NaNPositionGivesNoContactsAndNoForces)
{
    FlatGround();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ball lost(1.0, 0.5, 1000.0, 10.0, {0, 0, 0.5});
    ball other(1.0, 0.5, 1000.0, 10.0, {0, 0, 0.5});
    other.SetMotion({3, -2, 0.4}, {});
    lost.SetMotion({nan, -2, 0.4}, {});
    PrepareFrame(lost.sphere, other.sphere, 0.01);
    lost.Evaluate();
    other.Evaluate();
    // NaN compares unequal to everything, so this also fails if a NaN reaches the accumulator.
    EXPECT_EQ(lost.body.GetForce().x, 0.0);
    EXPECT_EQ(lost.body.GetForce().z, 0.0);
    EXPECT_EQ(lost.sphere.GetSphereRecord()->GetPartnerCount(), 0);
    // The healthy ball must not pick up a NaN from the one it was offered to.
    EXPECT_TRUE(std::isfinite(other.body.GetForce().z));
    EXPECT_TRUE(std::isfinite(other.body.GetForce().x));
    // Lost after the pairing of a frame: its partner list is left alone too.
    lost.SetMotion({3.5, -2, 0.4}, {});
    PrepareFrame(lost.sphere, other.sphere, 0.01);
    // The centres are 0.5 m apart with radii of 0.5 m each, so they pair. Evaluate does not pair
    // again, so the partner found here is still listed when the position turns into NaN.
    EXPECT_EQ(lost.sphere.GetSphereRecord()->GetPartnerCount(), 1);
    lost.SetMotion({nan, -2, 0.4}, {});
    lost.Evaluate();
    EXPECT_EQ(lost.body.GetForce().x, 0.0);
}

TEST(collisionsphere, ScalesPositionStiffnessAndDampingButNotTheRadius)
{
    rigidbody body;
    body.Initialise();
    collisionsphere sphere;
    sphere.SetBody(&body);
    sphere.SetShape(100.0, 10.0, {1, 2, 3}, 0.25);
    sphere.ApplyScale(4.0, 2.0);
    sphere.Initialise();
    qzcontactsolver* record = nullptr;
    EXPECT_TRUE(sphere.GetContactRecord(&record));
    ASSERT_EQ(record, sphere.GetSphereRecord());
    // Stiffness grows with the square of the first factor and linearly with the second: 100 × 4² ×
    // 2 = 3200. Damping takes the first factor to the power 2.5: 10 × 32 × 2 = 640.
    EXPECT_DOUBLE_EQ(record->GetK(), 100.0 * 16.0 * 2.0);
    EXPECT_DOUBLE_EQ(record->GetD(), 10.0 * 32.0 * 2.0);
    EXPECT_EQ(sphere.GetSphereRecord()->GetRadius(), 0.25);
    EXPECT_EQ(sphere.GetCentre().x, 4.0);
    EXPECT_EQ(sphere.GetCentre().z, 12.0);
    EXPECT_EQ(record->GetBoundingRadius(), 0.25);
    EXPECT_EQ(record->GetBody(), &body);
}

TEST(collisionsphere, WithoutBodyIsInert)
{
    collisionsphere sphere;
    sphere.SetShape(100.0, 10.0, {}, 0.5);
    // With no body to read a position from or push on, each of these calls has to return without
    // effect.
    sphere.Initialise();
    sphere.CollideStatic(0.01);
    sphere.Compute(0.0);
    qzcontactsolver* record = nullptr;
    EXPECT_TRUE(sphere.GetContactRecord(&record));
    EXPECT_EQ(record, nullptr);
}

// Outside reference: the linear spring-dashpot contact returns e = exp(-pi zeta / sqrt(1 - zeta²)).
TEST(collisionsphere, DropRestitutionMatchesTheLinearSpringDashpot)
{
    FlatGround();
    for (const double zeta : {0.1, 0.3})
    {
        SCOPED_TRACE(zeta);
        const double m = 1.0;
        const double k = 10000.0;
        // Critical damping is 2 √(10000 × 1) = 200, so the two cases use 20 and 60.
        ball b(m, 0.1, k, zeta * 2.0 * std::sqrt(k * m), {0, 0, 0.1});
        b.SetMotion({3, -2, 0.1005}, {0, 0, -2.0});
        body_stepper stepper;
        stepper.Add(&b.body);
        // The closed form has no gravity in it, so the weight is cancelled.
        stepper.Add(&b.weightless);
        stepper.Add(&b.sphere);
        stepper.Prepare();
        bool touched = false;
        double out = 0.0;
        for (int i = 0; i < 20000 && out == 0.0; ++i)
        {
            b.sphere.CollideStatic(1e-4);
            stepper.Step(1e-4);
            const bool touching = b.body.GetPosition().z < 0.1;
            touched = touched || touching;
            if (touched && !touching)
            {
                // The speed is taken at the first step after the overlap has returned to zero, the
                // moment for which the formula holds; a nonzero value also ends the loop.
                out = b.body.GetVelocity().z;
            }
        }
        // About 0.729 for zeta 0.1 and 0.372 for zeta 0.3.
        const double e = std::exp(-M_PI * zeta / std::sqrt(1.0 - zeta * zeta));
        EXPECT_NEAR(out / 2.0, e, 0.02 * e);
    }
}

// Outside reference: a sliding ball decelerates at the sliding friction's limit, 0.1 × DynamicFriction × g.
TEST(collisionsphere, SlidingDeceleratesAtATenthOfDynamicFrictionTimesG)
{
    FlatGround();
    const double m = 1.0;
    const double k = 10000.0;
    const double radius = 0.1;
    ball b(m, radius, k, 2.0 * 0.7 * std::sqrt(k * m), {0, 0, radius});
    // Starting at the resting depth, 9.81 / 10000 = 0.981 mm, avoids a bounce that would vary the
    // normal force and with it the friction. At y = -50 the path stays clear of the square's
    // diagonal.
    b.SetMotion({0, -50, radius - m * kSphereG / k}, {10, 0, 0});
    body_stepper stepper;
    stepper.Add(&b.body);
    stepper.Add(&b.sphere);
    stepper.Prepare();
    // The run lasts exactly 1 s, so the speed lost in m/s equals the mean deceleration in m/s².
    for (int i = 0; i < 10000; ++i)
    {
        b.sphere.CollideStatic(1e-4);
        stepper.Step(1e-4);
    }
    const double expected = 0.1 * 0.5 * kSphereG;
    EXPECT_NEAR(10.0 - b.body.GetVelocity().x, expected, 0.03 * expected);
    // Still sliding: the contact point is not at rest.
    EXPECT_GT(b.body.GetVelocity().x + b.body.GetAngularVelocity().y * -radius, 1.0);
}

// Outside reference: a head-on meeting of two models' spheres keeps the momentum and, undamped, the energy.
TEST(collisionsphere, HeadOnMeetingConservesMomentumAndEnergy)
{
    FlatGround();
    ball a(1.0, 0.5, 100.0, 0.0, {0, 0, 0});
    ball b(3.0, 0.5, 100.0, 0.0, {0, 0, 0});
    // The gap is 0.2 m and closes at 2 m/s, so the balls meet after 0.1 s. At 50 m height the
    // ground plays no part.
    a.SetMotion({-1.2, 0, 50}, {1.5, 0, 0});
    b.SetMotion({0.0, 0, 50}, {-0.5, 0, 0});
    // The momenta cancel, so the total is zero; the energy below is 1.125 + 0.375 = 1.5 J.
    const double momentum = 1.0 * 1.5 - 3.0 * 0.5;
    const double energy = 0.5 * 1.0 * 1.5 * 1.5 + 0.5 * 3.0 * 0.5 * 0.5;
    body_stepper stepper;
    stepper.Add(&a.body);
    stepper.Add(&a.weightless);
    stepper.Add(&a.sphere);
    stepper.Add(&b.body);
    stepper.Add(&b.weightless);
    stepper.Add(&b.sphere);
    stepper.Prepare();
    bool met = false;
    for (int i = 0; i < 15000; ++i)
    {
        // Pairing is repeated for each step, so partners appear when the balls meet and vanish
        // when they part.
        PrepareFrame(b.sphere, a.sphere, 1e-4);
        met = met || a.sphere.GetSphereRecord()->GetPartnerCount() != 0;
        stepper.Step(1e-4);
        // The tolerance is near rounding error because each pair force acts on both bodies within
        // the same evaluation, whatever the step size.
        EXPECT_NEAR(a.body.GetVelocity().x + 3.0 * b.body.GetVelocity().x, momentum, 1e-12);
    }
    // Without a meeting, free flight would conserve both quantities and prove nothing.
    ASSERT_TRUE(met);
    EXPECT_EQ(a.sphere.GetSphereRecord()->GetPartnerCount(), 0); // apart again
    EXPECT_LT(a.body.GetVelocity().x, 0.0);
    const double after =
        0.5 * 1.0 * std::pow(a.body.GetVelocity().x, 2) + 0.5 * 3.0 * std::pow(b.body.GetVelocity().x, 2);
    EXPECT_NEAR(after, energy, 0.01 * energy);
}
