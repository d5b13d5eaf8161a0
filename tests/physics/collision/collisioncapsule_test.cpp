#include "core/types/qzmemberbase.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/collisioncapsule.h"
#include "physics/collision/collisionsphere.h"
#include "physics/collision/qzcollision_pairhulls.h"
#include "physics/collision/qzcontactsolver_capsule.h"
#include "physics/collision/qzcontactsolver_testing.h"
#include "physics/signal/telemetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
// A 1 kg body whose capsule lies along x from -1 to 1 at its centre, radius 0.1, over flat ground.
struct capsule_rig
{
    capsule_rig(double k, double d)
    {
        world.Add(MakeSquare(-200, -200, 200, 200, 0));
        body.SetMass(1.0);
        body.Initialise();
        capsule.SetBody(&body);
        capsule.SetShape(k, d, {-1, 0, 0}, {1, 0, 0}, 0.1);
        capsule.SetTelemetry(&hub);
        capsule.Initialise();
    }

    void Evaluate(const qzvector3d& position, const qzvector3d& velocity, const qzvector3d& spin = {})
    {
        body.SetMotion(position, velocity, body.GetOrientation(), spin);
        capsule.CollideStatic(0.01);
        body.ClearAccumulators();
        capsule.Compute(0.0);
    }

    contact_world world;
    rigidbody body;
    collisioncapsule capsule;
    telemetry hub;
};
} // namespace

TEST(collisioncapsule, RegistersItsPropertiesInOrder)
{
    const qztype& type = collisioncapsule::GetType();
    const char* keys[] = {"K", "D", "Body", "R0", "R1", "Radius"};
    ASSERT_EQ(type.GetMembers().GetCount(), std::size(keys));
    for (uint64_t i = 0; i < std::size(keys); ++i)
    {
        EXPECT_EQ(std::string(type.GetMembers()[i]->GetName().text, type.GetMembers()[i]->GetName().length), keys[i]);
    }
    qztyped_pointer made = qzuniverse::GetType().CreateByName("collisioncapsule", 16);
    ASSERT_NE(made.object, nullptr);
    collisioncapsule* capsule = static_cast<collisioncapsule*>(static_cast<qzuniverse*>(made.object));
    EXPECT_NE(capsule->GetCapsuleRecord(), nullptr);
    delete capsule;
}

TEST(collisioncapsule, SpringDamperPerContactWithATenthOfTheDampingAcross)
{
    // Lying level 0.02 m deep: the eight samples along the axis share the load; sinking at 0.1 m/s and sliding at
    // 2 m/s along x, spinning about x (no effect on the contact points' velocity along the axis).
    const struct
    {
        const char* name;
        qzvector3d velocity;
        double force_x;
        double force_z;
    } cases[] = {
        {"at rest", {0, 0, 0}, 0.0, 1000.0 * 0.02},
        {"sinking", {0, 0, -0.1}, 0.0, 1000.0 * 0.02 + 50.0 * 0.1},
        {"sliding", {2, 0, 0}, -0.1 * 50.0 * 2.0, 1000.0 * 0.02},
        {"rising", {0, 0, 1.0}, 0.0, 1000.0 * 0.02 - 50.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        capsule_rig rig(1000.0, 50.0);
        rig.Evaluate({3, -2, 0.08}, c.velocity);
        const qzcontactlist& list = rig.capsule.GetCapsuleRecord()->GetStaticList();
        ASSERT_GT(list.GetCount(), 1u);
        // The ground is tested in single precision.
        EXPECT_NEAR(rig.body.GetForce().x, c.force_x, 1e-3);
        EXPECT_NEAR(rig.body.GetForce().z, c.force_z, 1e-2);
        // Symmetric along the axis: only the drag, 0.08 m below the centre, turns the body.
        EXPECT_NEAR(rig.body.GetTorque().y, -0.08 * c.force_x, 1e-2);
        EXPECT_TRUE(rig.hub.GetContactSeen());
        EXPECT_NEAR(rig.hub.GetContactPoint().z, 0.0, 1e-6);
    }
}

TEST(collisioncapsule, TiltedCapsuleTouchesAtItsLowEndAndTurns)
{
    capsule_rig rig(1000.0, 0.0);
    // Turned 10 degrees about y: the +x end dips; only samples near it touch, pushing up at positive x.
    const double a = 10.0 * M_PI / 180.0;
    const qzquaterniond turn = {std::cos(a / 2), 0.0, std::sin(a / 2), 0.0};
    rig.body.SetMotion({0, -2, std::sin(a) * 1.0 + 0.05}, {}, turn, {});
    rig.capsule.CollideStatic(0.01);
    rig.body.ClearAccumulators();
    rig.capsule.Compute(0.0);
    EXPECT_GT(rig.body.GetForce().z, 0.0);
    EXPECT_LT(rig.body.GetTorque().y, 0.0); // lifting the +x end turns about -y
}

TEST(collisioncapsule, NoContactNoForceAndNoPartners)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    capsule_rig rig(1000.0, 50.0);
    for (const qzvector3d& position : {qzvector3d{3, -2, 0.2}, qzvector3d{nan, -2, 0.05}})
    {
        rig.Evaluate(position, {0, 0, -1});
        EXPECT_EQ(rig.body.GetForce().z, 0.0);
        EXPECT_EQ(rig.capsule.GetCapsuleRecord()->GetActiveListCount(), 0u);
    }
    EXPECT_FALSE(rig.hub.GetContactSeen());
    // Offered to a pairing with an overlapping sphere, the capsule takes no partner and clears only its list.
    rigidbody other;
    other.Initialise();
    collisionsphere sphere;
    sphere.SetBody(&other);
    sphere.SetShape(1000.0, 0.0, {}, 1.0);
    sphere.Initialise();
    rig.body.SetMotion({0, 0, 0}, {}, rig.body.GetOrientation(), {});
    qzcontactsolver* capsuleRecord = nullptr;
    qzcontactsolver* sphereRecord = nullptr;
    EXPECT_TRUE(rig.capsule.GetContactRecord(&capsuleRecord));
    ASSERT_EQ(capsuleRecord, rig.capsule.GetCapsuleRecord());
    sphere.GetContactRecord(&sphereRecord);
    qzcollision_PairHulls(capsuleRecord, sphereRecord);
    EXPECT_EQ(capsuleRecord->GetPartnerCount(), 0);
    EXPECT_EQ(sphereRecord->GetPartnerCount(), 0);
}

TEST(collisioncapsule, InitialiseAndScale)
{
    rigidbody body;
    body.SetR0({0, 0, 1});
    body.Initialise();
    collisioncapsule capsule;
    capsule.SetBody(&body);
    capsule.SetShape(100.0, 10.0, {1, 0, 1}, {1, 0, 3}, 0.2);
    capsule.ApplyScale(4.0, 2.0);
    capsule.Initialise();
    const qzcontactsolver_capsule& record = *capsule.GetCapsuleRecord();
    // Ends in the body frame: (4, 0, 4) and (4, 0, 12) less the body's centre (0, 0, 1).
    EXPECT_EQ(record.GetEndA().z, 3.0);
    EXPECT_EQ(record.GetEndB().z, 11.0);
    EXPECT_EQ(record.GetAxis().z, 1.0);
    EXPECT_EQ(record.GetRadius(), 0.2);
    EXPECT_EQ(record.GetBoundingCentre().z, 7.0);
    EXPECT_EQ(record.GetBoundingRadius(), 0.2);
    qzcontactsolver* out = nullptr;
    EXPECT_TRUE(capsule.GetContactRecord(&out));
    EXPECT_DOUBLE_EQ(out->GetK(), 100.0 * 16.0 * 2.0);
    EXPECT_DOUBLE_EQ(out->GetD(), 10.0 * 32.0 * 2.0);
    // Without a body it stays inert.
    collisioncapsule alone;
    alone.SetShape(100.0, 10.0, {}, {1, 0, 0}, 0.2);
    alone.Initialise();
    alone.CollideStatic(0.01);
    alone.Compute(0.0);
    EXPECT_TRUE(alone.GetContactRecord(&out));
}
