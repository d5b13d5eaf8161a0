/*
 * Checks that a bodysystem moves several joined rigid bodies as one. The bodies are initialised
 * first, then added as members, and the system's own Initialise combines their mass, centre and
 * inertia. From then on the system holds the states: SetStates places the members, forces are
 * applied to the members, and GetDerivatives gathers them about the common centre. Most cases use
 * pair_system, whose numbers can be worked by hand; the last one steps a system beside a single
 * body of equal mass and inertia and compares their motion.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/strings/qzstring.h"
#include "physics/bodies/bodysystem.h"
#include "physics/bodies/qzturnmatrix_testing.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel_summary.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double kG = rigidbody::kGravity;
constexpr double kI = rigidbody::kDefaultInertia;

void ExpectSystemVector(const qzvector3d& v, const qzvector3d& expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// Two 1 kg bodies of the default inertia at (0, 0, 0) and (2, 0, 0), joined.
struct pair_system
{
    pair_system()
    {
        b.SetR0({2.0, 0.0, 0.0});
        a.Initialise();
        b.Initialise();
        system.AddMember(&a);
        system.AddMember(&b);
        // Runs after both members are placed and added, since it combines their masses and
        // positions as they stand.
        system.Initialise();
        stepper.Add(&system);
        stepper.Add(&pusher);
        stepper.Prepare();
    }

    // One derivative evaluation at the system's current state, as the integrator makes it.
    std::vector<double> Derivatives()
    {
        // The 14 states are position (0–2), velocity (3–5), orientation quaternion (6–9) and its
        // rate (10–13), so dy[3..5] is the acceleration and dy[11..13] the vector part of q̈.
        std::vector<double> y(14);
        std::vector<double> dy(14);
        system.GetStates(y.data());
        // The members must stand where y puts them before the pusher acts on one of them, and the
        // derivatives come last because they need the force it added.
        system.SetStates(0.0, y.data());
        pusher.Compute(0.0);
        system.GetDerivatives(0.0, y.data(), dy.data());
        return dy;
    }

    // The bodies are declared before the system and the stepper that hold pointers to them, so
    // they are destroyed after both.
    rigidbody a;
    rigidbody b;
    bodysystem system;
    body_pusher pusher;
    body_stepper stepper;
};

// A constant world force at a point fixed in the body.
class body_fixedpusher : public qzuniverse
{
public:
    // The point turns with the body while the force keeps its world direction, so the torque
    // changes as the body rotates. BodyToWorldVector only rotates, which makes the argument an
    // offset from the body's centre.
    void Compute(double) override { m_Body->AddForceAtPoint(m_Force, m_Body->BodyToWorldVector(m_Point)); }

    // Not owned. It has to be set before the first Compute, which uses it directly.
    rigidbody* m_Body = nullptr;
    qzvector3d m_Force; // N, world
    qzvector3d m_Point; // m, body frame
};
} // namespace

TEST(bodysystem, CombinesMassCentreAndInertia)
{
    pair_system s;
    ExpectSystemVector(s.system.GetPosition(), {1.0, 0.0, 0.0});
    EXPECT_DOUBLE_EQ(s.system.GetMass(), 2.0);
    EXPECT_DOUBLE_EQ(s.system.GetInverseMass(), 0.5);
    // Each 1 kg member lies 1 m from the common centre along x. The parallel-axis rule adds 1 · 1²
    // per member to yy and zz, 2.0 in total, and nothing to xx.
    const double expected[9] = {2 * kI, 0.0, 0.0, 0.0, 2 * kI + 2.0, 0.0, 0.0, 0.0, 2 * kI + 2.0};
    for (int k = 0; k < 9; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(s.system.GetInertia().m[k], expected[k], 1e-15);
    }
    EXPECT_TRUE(s.a.IsInBodySystem());
    EXPECT_TRUE(s.b.IsInBodySystem());
    ExpectSystemVector(s.system.GetMemberOffset(1), {1.0, 0.0, 0.0});
    EXPECT_EQ(s.system.GetContinuousStateCount(), 14);
    EXPECT_EQ(s.system.GetDiscreteStateSize(), 0);
}

TEST(bodysystem, MemberForceAcceleratesAndTurnsTheSystem)
{
    struct push_case
    {
        const char* name;
        qzvector3d force;
        qzvector3d offset;       // from member b's centre
        qzvector3d acceleration; // m/s²
        qzvector3d torque;       // N m about the system centre
    };

    // Member b's centre is at r = (1, 0, 0) from the system's, and the offset adds to that. In the
    // second case r = (1, 0, 1) and r × (0, 4, 0) = (−4, 0, 4), while 4 N on 2 kg gives 2 m/s². In
    // the third, the force runs through the common centre and turns nothing.
    const push_case cases[] = {
        {"up at the far member", {0.0, 0.0, 10.0}, {}, {0.0, 0.0, 5.0 - kG}, {0.0, -10.0, 0.0}},
        {"sideways above it", {0.0, 4.0, 0.0}, {0.0, 0.0, 1.0}, {0.0, 2.0, -kG}, {-4.0, 0.0, 4.0}},
        {"along the line", {6.0, 0.0, 0.0}, {}, {3.0, 0.0, -kG}, {}},
    };
    for (const push_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        pair_system s;
        s.pusher.m_Body = &s.b;
        s.pusher.m_Force = c.force;
        s.pusher.m_Offset = c.offset;
        const std::vector<double> dy = s.Derivatives();
        ExpectSystemVector({dy[3], dy[4], dy[5]}, c.acceleration);
        ExpectSystemVector(s.system.GetTorque(), c.torque);
        // At rest and unturned, q̈ = ½ (0, α) with α = I⁻¹ τ.
        const double iyy = 2 * kI + 2.0;
        ExpectSystemVector({2.0 * dy[11], 2.0 * dy[12], 2.0 * dy[13]},
                           {c.torque.x / (2 * kI), c.torque.y / iyy, c.torque.z / iyy}, 1e-9);
    }
}

TEST(bodysystem, SetStatesDrivesTheMembers)
{
    pair_system s;
    s.a.SetHeld(true); // no effect on a member
    const qzmatrix3d turn = TurnMatrix(0.7, {0.0, 0.0, 1.0});
    s.system.Place({0.0, 0.0, 5.0}, turn);
    const qzvector3d velocity = {0.5, 0.0, 0.0};
    const qzvector3d omega = {0.0, 0.0, 2.0};
    s.system.SetVelocity(velocity, omega);
    // Called for its side effect: SetStates inside it writes the system's motion into the members.
    // The returned derivatives are not needed.
    s.Derivatives();
    // Place turns the whole assembly about the model origin and then shifts it, so the centre that
    // began at (1, 0, 0) lands at turn · (1, 0, 0) + (0, 0, 5).
    const qzvector3d centre = qzbodymath_Add(qzbodymath_Multiply(turn, qzvector3d{1.0, 0.0, 0.0}), {0.0, 0.0, 5.0});
    ExpectSystemVector(s.system.GetPosition(), centre);
    const qzvector3d r = qzbodymath_Multiply(turn, qzvector3d{1.0, 0.0, 0.0});
    // The members sit at +r and −r from the centre, so the ω × offset part of their velocities has
    // opposite signs.
    for (const auto& [member, offset] : {std::pair{&s.b, r}, std::pair{&s.a, qzbodymath_Scale(r, -1.0)}})
    {
        ExpectSystemVector(member->GetPosition(), qzbodymath_Add(centre, offset));
        ExpectSystemVector(member->GetVelocity(), qzbodymath_Add(velocity, qzbodymath_Cross(omega, offset)));
        ExpectSystemVector(member->GetAngularVelocity(), omega);
        for (int k = 0; k < 9; ++k)
        {
            EXPECT_NEAR(member->GetAxes().m[k], turn.m[k], 1e-12);
        }
        // The members must carry no weight of their own, or gravity would count twice.
        ExpectSystemVector(member->GetForce(), {}, 0.0);
        ExpectSystemVector(member->GetTorque(), {}, 0.0);
    }
    // The weight acts once, on the system.
    ExpectSystemVector(s.system.GetForce(), {0.0, 0.0, -2.0 * kG});
    // 2 kg at 0.5 m/s.
    ExpectSystemVector(s.system.GetLinearMomentum(), {1.0, 0.0, 0.0});
}

TEST(bodysystem, PlaceKeepsTheVelocitiesThatABodyTurns)
{
    pair_system s;
    rigidbody free;
    free.Initialise();
    const qzvector3d velocity = {1.0, 0.0, 0.0};
    const qzvector3d omega = {0.0, 0.0, 3.0};
    s.system.SetVelocity(velocity, omega);
    free.SetVelocity(velocity, omega);
    const qzmatrix3d turn = TurnMatrix(0.5 * 3.14159265358979323846, {0.0, 1.0, 0.0});
    s.system.Place({1.0, 2.0, 3.0}, turn);
    free.Place({1.0, 2.0, 3.0}, turn);
    ExpectSystemVector(s.system.GetVelocity(), velocity);
    ExpectSystemVector(s.system.GetAngularVelocity(), omega);
    // The quarter turn about y takes the centre (1, 0, 0) to (0, 0, −1), and the shift by (1, 2,
    // 3) brings it to (1, 2, 2).
    ExpectSystemVector(s.system.GetPosition(), {1.0, 2.0, 2.0});
    // A single body's Place turns its velocity too, here from (1, 0, 0) to (0, 0, −1), whereas the
    // system above keeps (1, 0, 0). Code that places either kind must allow for the difference.
    ExpectSystemVector(free.GetVelocity(), qzbodymath_Multiply(turn, velocity));
}

TEST(bodysystem, RefusesMoreThan32MembersAndRepeats)
{
    qztest_logcapture log;
    bodysystem system;
    system.SetName(qzstring("Frame"));
    // Each body is allocated on its own, so its address stays the same as the vector grows; the
    // systems receive raw pointers.
    std::vector<std::unique_ptr<rigidbody>> bodies;
    for (int i = 0; i < bodysystem::kMaxMembers + 1; ++i)
    {
        bodies.push_back(std::make_unique<rigidbody>());
        bodies.back()->SetR0({static_cast<double>(i), 0.0, 0.0});
        bodies.back()->Initialise();
    }
    for (int i = 0; i < bodysystem::kMaxMembers; ++i)
    {
        EXPECT_TRUE(system.AddMember(bodies[static_cast<size_t>(i)].get()));
    }
    EXPECT_FALSE(system.AddMember(bodies.back().get()));
    EXPECT_EQ(system.GetMemberCount(), bodysystem::kMaxMembers);
    EXPECT_EQ(log.Count("(body system 'Frame' holds 32 bodies already"), 1);
    bodysystem other;
    // Being refused by the full system leaves the body free to join another one.
    EXPECT_TRUE(other.AddMember(bodies.back().get()));
    EXPECT_FALSE(other.AddMember(bodies.back().get()));
    EXPECT_FALSE(other.AddMember(nullptr));
    system.Initialise();
    // Asked only after the first system's Initialise, the step by which it has claimed its
    // members.
    EXPECT_FALSE(other.AddMember(bodies.front().get())); // taken over by the first system
    EXPECT_DOUBLE_EQ(system.GetMass(), 32.0);
    // The bodies stand at x = 0 to 31 with equal masses, so the centre is their mean, 31 / 2 =
    // 15.5.
    ExpectSystemVector(system.GetPosition(), {15.5, 0.0, 0.0});
}

TEST(bodysystem, WritesItsMembersMessagesInOrder)
{
    pair_system s;
    body_messagenames names;
    s.a.SetName(qzstring("Wing"));
    s.b.SetName(qzstring("Tail"));
    // The order of registration fixes the numbers: three messages for a, 1024 to 1026, then three
    // for b, 1027 to 1029.
    s.a.RegisterMessageNames(names);
    s.b.RegisterMessageNames(names);
    s.stepper.Step(0.001);
    qzmessagepump pump;
    s.system.WriteMessages(pump);
    std::vector<uint32_t> ids;
    // The message number is in the low 16 bits; the mask drops whatever else the ID carries.
    pump.ForEachRecord([&](const qzmessagepump_record& record) { ids.push_back(record.GetID() & 0xFFFFu); });
    const std::vector<uint32_t> expected = {1024, 1025, 1026, 1027, 1028, 1029};
    EXPECT_EQ(ids, expected);
    // The members are out of the model's list: the system reports them, once.
    qzmodel_summary summary;
    s.system.AccumulateSummary(summary);
    EXPECT_DOUBLE_EQ(summary.totalMass, 2.0);
    ExpectSystemVector(summary.moment, {2.0, 0.0, 0.0});
    qzmodel_summary own;
    s.a.AccumulateSummary(own);
    s.b.AccumulateSummary(own);
    EXPECT_EQ(summary.totalMass, own.totalMass);
    ExpectSystemVector(summary.moment, own.moment);
}

// A system of two bodies and a single body of the system's mass and inertia, pushed by the same forces at the
// same material points, move alike.
TEST(bodysystem, MovesLikeTheEquivalentRigidBody)
{
    rigidbody a;
    rigidbody b;
    // Unequal masses, inertias and axes leave no symmetry that could hide a mistake in combining
    // the members.
    a.SetMass(1.5);
    a.SetInertiaLength({0.4, 0.2, 0.1});
    a.SetB0(TurnMatrix(0.3, {1.0, 1.0, 0.0}));
    b.SetMass(0.7);
    b.SetInertiaLength({0.1, 0.3, 0.2});
    b.SetR0({0.8, -0.3, 0.2});
    b.SetB0(TurnMatrix(-0.9, {0.0, 1.0, 2.0}));
    a.Initialise();
    b.Initialise();
    bodysystem system;
    system.AddMember(&a);
    system.AddMember(&b);
    system.Initialise();

    // Built only after the system's Initialise, because it copies the combined mass, inertia and
    // centre from there.
    rigidbody single;
    single.SetMass(system.GetMass());
    single.SetInertia(system.GetInertia());
    single.SetR0(system.GetPosition());
    single.Initialise();

    // The same material points: one on each member, given in the member's frame and in the single body's.
    body_fixedpusher onA;
    body_fixedpusher onB;
    body_fixedpusher singleA;
    body_fixedpusher singleB;
    onA.m_Body = &a;
    onA.m_Force = {3.0, 0.0, 20.0};
    onA.m_Point = {0.2, 0.1, 0.0};
    onB.m_Body = &b;
    onB.m_Force = {0.0, -5.0, 8.0};
    onB.m_Point = {0.0, 0.1, -0.1};
    for (auto [own, copy] : {std::pair{&onA, &singleA}, std::pair{&onB, &singleB}})
    {
        copy->m_Body = &single;
        copy->m_Force = own->m_Force;
        // The single body starts unturned at the system's centre, so a world offset from that
        // centre is also the point in its own frame.
        copy->m_Point = qzbodymath_Subtract(own->m_Body->BodyToWorldPoint(own->m_Point), system.GetPosition());
    }
    const qzvector3d velocity = {2.0, 0.0, 4.0};
    const qzvector3d omega = {1.0, -3.0, 2.0};
    // With spin and an uneven inertia, gyroscopic terms enter the motion; a start from rest would
    // barely exercise them.
    system.SetVelocity(velocity, omega);
    single.SetVelocity(velocity, omega);

    body_stepper merged;
    // Only the system is stepped. Its members a and b are driven through it and must not be
    // integrated a second time.
    merged.Add(&system);
    merged.Add(&onA);
    merged.Add(&onB);
    merged.Prepare();
    body_stepper alone;
    alone.Add(&single);
    alone.Add(&singleA);
    alone.Add(&singleB);
    alone.Prepare();
    // 1000 steps of 0.001 cover one second, long enough for a small difference in force or inertia
    // to build up past the tolerances.
    for (int i = 0; i < 1000; ++i)
    {
        merged.Step(0.001);
        alone.Step(0.001);
    }
    ExpectSystemVector(system.GetPosition(), single.GetPosition(), 1e-9);
    ExpectSystemVector(system.GetVelocity(), single.GetVelocity(), 1e-9);
    ExpectSystemVector(system.GetAngularVelocity(), single.GetAngularVelocity(), 1e-9);
    const qzquaterniond& q = system.GetOrientation();
    const qzquaterniond& r = single.GetOrientation();
    // q and −q describe the same rotation, so the absolute value of their dot product is compared
    // with 1, not the components one by one.
    EXPECT_NEAR(std::abs(q.w * r.w + q.x * r.x + q.y * r.y + q.z * r.z), 1.0, 1e-12);
    // The member sits where the single body carries the same point.
    ExpectSystemVector(b.GetPosition(), single.BodyToWorldPoint(qzbodymath_Subtract(b.GetR0(), single.GetR0())), 1e-9);
}
