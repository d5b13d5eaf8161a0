/*
 * Puts a thin blade mesh at chosen heights over ground or water and checks that a strike is
 * reported to the telemetry and to the damage callback without any vertical load on the body. The
 * rig joins geometry, body, blade and telemetry; EvaluateAt moves the body, lets the blade gather
 * its vertices and then runs Compute. Further tests pair the blade with a sphere, shift the body
 * origin and run a blade that has no geometry. The collision world and the scenery water are set
 * through global calls, so the tests have to put them back.
 */
#include "core/types/qzmemberbase.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/collisionblade.h"
#include "physics/collision/collisionsphere.h"
#include "physics/collision/qzcollision_pairhulls.h"
#include "physics/collision/qzcontactsolver_mesh.h"
#include "physics/collision/qzcontactsolver_testing.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzxglgeometry_base.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A flat blade, 0.4 x 0.04 x 0.01 m, around the model origin: eight corners, twelve triangles.
void FillBlade(qzxglmesh& mesh)
{
    // Bits 0, 1 and 2 of the index choose the sign of x, y and z: corner 5 is binary 101 and lies
    // at (0.2, −0.02, 0.005).
    for (uint32_t i = 0; i < 8; ++i)
    {
        mesh.point_list.PushBack(
            {(i & 1) != 0 ? 0.2f : -0.2f, (i & 2) != 0 ? 0.02f : -0.02f, (i & 4) != 0 ? 0.005f : -0.005f});
    }
    // Two triangles a side, wound counter-clockwise as seen from outside. For 0, 2, 3 the edges
    // run along +y and +x+y, and their cross product points to −z, out of the bottom. Keep this
    // winding when changing the list.
    for (const uint32_t index :
         {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5})
    {
        mesh.face_indices_list.PushBack(index);
    }
}

struct collision_blade_rig
{
    collision_blade_rig()
    {
        // The mesh is filled before the blade is given the geometry and initialised.
        FillBlade(geometry.mesh_collision);
        body.SetMass(0.05);
        body.SetInertiaLength({0.4, 0.04, 0.01});
        body.Initialise();
        blade.SetBody(&body);
        blade.SetGeometry(&geometry);
        blade.SetTelemetry(&hub);
        blade.Initialise();
        blade.AfterLoading();
    }

    void Connect()
    {
        // The callback captures this rig by address, so the rig must neither move nor end while
        // the blade can still call it.
        blade.GetDamageOnCrash().function = [this](double value)
        {
            ++damages;
            damage = value;
        };
    }

    // One evaluation at height z of the blade's centre, its vertices gathered at the same place.
    void EvaluateAt(double z)
    {
        body.SetMotion({1, 2, z}, {0, 0, -1}, body.GetInitialOrientation(), {0, 0, 100});
        // The vertices are gathered after SetMotion, so that they belong to the new place, and
        // before Compute, which judges the strike.
        blade.CollideStatic(0.01);
        body.ClearAccumulators();
        blade.Compute(0.0);
    }

    qzxglgeometry_base geometry;
    rigidbody body;
    collisionblade blade;
    telemetry hub;
    int damages = 0;
    // Starts at 1 because a strike reports 0; a start at 0 could not show whether the value was
    // ever delivered.
    double damage = 1.0;
};

// Switches the scenery water off again when the scope ends, also when a failed ASSERT returns
// early, so that later tests do not inherit it.
struct blade_water
{
    explicit blade_water(double level) { qzsimenvironment::SetSceneryWater(true, level); }

    ~blade_water() { qzsimenvironment::SetSceneryWater(false, 0.0); }
};
} // namespace

TEST(collisionblade, RegistersItsPropertiesInOrder)
{
    const qztype& type = collisionblade::GetType();
    const char* keys[] = {"Body", "Geometry", "DamageOnCrash"};
    // The count is asserted first, so the loop below cannot index past the end of the member list.
    ASSERT_EQ(type.GetMembers().GetCount(), std::size(keys));
    for (uint64_t i = 0; i < std::size(keys); ++i)
    {
        EXPECT_EQ(std::string(type.GetMembers()[i]->GetName().text, type.GetMembers()[i]->GetName().length), keys[i]);
    }
    qztyped_pointer made = qzuniverse::GetType().CreateByName("collisionblade", 14);
    ASSERT_NE(made.object, nullptr);
    delete static_cast<qzuniverse*>(made.object);
}

TEST(collisionblade, StrikesTheGroundAndWaterWithoutForce)
{
    contact_world ground;
    ground.Add(MakeSquare(-200, -200, 200, 200, 0));

    // The blade is 0.01 m thick, so its lower corners lie 0.005 m below the centre: z = 0.004 puts
    // them 1 mm under the ground, z = 0.05 leaves them 45 mm above it. At −0.2 they are too deep
    // to count as a ground strike, whereas in water −0.5 still does.
    const struct
    {
        const char* what;
        bool water;     // scenery water at level 0
        double z;       // m, blade centre
        bool connected; // DamageOnCrash
        bool strikes;
    } cases[] = {
        {"above the ground", false, 0.05, true, false},      {"on the ground", false, 0.004, true, true},
        {"through the tolerance", false, -0.2, true, false}, {"in water", true, -0.5, true, true},
        {"in water, unconnected", true, -0.5, false, true},  {"above water", true, 0.05, true, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.water)
        {
            qzsimenvironment::SetSceneryWater(true, 0.0);
        }
        // Water cases run without a collision world, so a strike there can come from the water
        // alone. The table ends with a water case, so the last value set is null and not the
        // address of the local ground.
        qzcollision_SetCurrent(c.water ? nullptr : &ground.world);
        collision_blade_rig rig;
        if (c.connected)
        {
            rig.Connect();
        }
        rig.EvaluateAt(c.z);
        // Reset before the checks, since the water setting outlives the rig and the next case may
        // need dry ground.
        qzsimenvironment::SetSceneryWater(false, 0.0);
        // The strike is reported whether or not the damage callback is connected.
        EXPECT_EQ(rig.hub.GetSecondCrash(), c.strikes);
        EXPECT_EQ(rig.damages, c.connected && c.strikes ? 1 : 0);
        EXPECT_EQ(rig.damage, c.connected && c.strikes ? 0.0 : 1.0);
        EXPECT_EQ(rig.body.GetForce().z, 0.0);
        EXPECT_EQ(rig.body.GetTorque().z, 0.0);
        // A blade strike sets the second crash flag and leaves the main one alone.
        EXPECT_FALSE(rig.hub.GetCrash());
    }
}

TEST(collisionblade, RecordCarriesNoStiffnessSoASphereFeelsNothing)
{
    collision_blade_rig rig;
    qzcontactsolver* record = nullptr;
    ASSERT_TRUE(rig.blade.GetContactRecord(&record));
    ASSERT_EQ(record, rig.blade.GetMeshRecord());
    EXPECT_EQ(record->GetK(), 0.0);
    EXPECT_EQ(record->GetD(), 0.0);

    rigidbody ball;
    ball.SetMass(1.0);
    ball.SetInertia({{0.1, 0, 0, 0, 0.1, 0, 0, 0, 0.1}});
    ball.Initialise();
    collisionsphere sphere;
    sphere.SetBody(&ball);
    sphere.SetShape(1000.0, 10.0, {}, 0.1);
    sphere.Initialise();
    // The sphere's centre is 0.05 m beyond the blade's end at x = 0.2 and moves towards it.
    ball.SetMotion({0.25, 0.0, 0.0}, {-1, 0, 0}, ball.GetInitialOrientation(), {});
    qzcontactsolver* sphereRecord = nullptr;
    sphere.GetContactRecord(&sphereRecord);
    qzcollision_PairHulls(record, sphereRecord);
    // Proves that the two did meet; without it the zero force below could just mean a miss.
    ASSERT_EQ(sphereRecord->GetPartnerCount(), 1);
    ball.ClearAccumulators();
    sphere.Compute(0.0);
    EXPECT_EQ(ball.GetForce().x, 0.0);
    // A meeting with another model is no strike.
    rig.Connect();
    rig.blade.Compute(0.0);
    EXPECT_EQ(rig.damages, 0);
}

TEST(collisionblade, BoxFollowsTheBodyFrame)
{
    collision_blade_rig rig;
    // Half of the 0.4 m length. The mesh holds floats, hence the wider tolerance than in the shift
    // check, which compares against a value read from the same record.
    EXPECT_NEAR(rig.blade.GetBladeBox().half[0].x, 0.2, 1e-6);
    EXPECT_NEAR(rig.blade.GetBladeBox().half[2].z, 0.005, 1e-6);
    const double before = rig.blade.GetMeshRecord()->GetVertices()[0].x;
    rig.blade.ShiftBodyOrigin({0.1, 0, 0}, &rig.body);
    EXPECT_NEAR(rig.blade.GetMeshRecord()->GetVertices()[0].x, before + 0.1, 1e-12);
}

TEST(collisionblade, WithoutGeometryLogsOnceAndStaysInert)
{
    qztest_logcapture log;
    // Water is there to be struck, so the missing strike has to come from the missing geometry.
    blade_water water(10.0);
    rigidbody body;
    body.SetMass(1.0);
    body.Initialise();
    collisionblade blade;
    blade.SetName(qzstring::ConstructFromChars(10, "prop_blade"));
    blade.SetBody(&body);
    telemetry hub;
    blade.SetTelemetry(&hub);
    blade.Initialise();
    blade.AfterLoading();
    blade.CollideStatic(0.01);
    blade.Compute(0.0);
    qzcontactsolver* record = nullptr;
    EXPECT_FALSE(blade.GetContactRecord(&record));
    EXPECT_FALSE(hub.GetSecondCrash());
    const std::string text = log.GetText();
    EXPECT_NE(text.find("collisionblade 'prop_blade' has no geometry"), std::string::npos);
    // First and last position agree when the phrase occurs once; the check above rules out that
    // both are npos.
    EXPECT_EQ(text.find("has no geometry"), text.rfind("has no geometry"));
}
