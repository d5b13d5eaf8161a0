#include "core/types/qzmemberbase.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/collision/collisionhull.h"
#include "physics/collision/collisionsphere.h"
#include "physics/collision/qzcollision_pairhulls.h"
#include "physics/collision/qzcontactsolver_mesh.h"
#include "physics/collision/qzcontactsolver_testing.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzxglgeometry_base.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr double kHullG = 9.81;
constexpr double kHullPi = 3.14159265358979323846;
const qzvector3d kHalf = {0.5, 0.3, 0.2}; // m, half sizes of the test box

// The eight corners and twelve triangles of a box around the centre.
void FillBox(qzxglmesh& mesh, const qzvector3d& centre, const qzvector3d& half)
{
    for (uint32_t i = 0; i < 8; ++i)
    {
        mesh.point_list.PushBack({float(centre.x + ((i & 1) != 0 ? half.x : -half.x)),
                                  float(centre.y + ((i & 2) != 0 ? half.y : -half.y)),
                                  float(centre.z + ((i & 4) != 0 ? half.z : -half.z))});
    }
    for (const uint32_t index :
         {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5})
    {
        mesh.face_indices_list.PushBack(index);
    }
}

// A geometry as a mesh file without a collision mesh gives it: only drawn patches.
class patch_geometry : public qzxglgeometry_base
{
public:
    qzxglmesh CreateMeshFromPatchList() override
    {
        ++calls;
        qzxglmesh mesh;
        FillBox(mesh, {}, kHalf);
        return mesh;
    }

    int calls = 0;
};

// The scenery's water while the guard lives.
struct hull_water
{
    explicit hull_water(double level) { qzsimenvironment::SetSceneryWater(true, level); }

    ~hull_water() { qzsimenvironment::SetSceneryWater(false, 0.0); }
};

// A solid box body of mass m carrying a box hull of its own size; its reference point sits r0 from the box centre.
struct hull_rig
{
    hull_rig(double mass, double k, double d, const qzvector3d& r0 = {})
    {
        FillBox(geometry.mesh_collision, {}, kHalf);
        body.SetMass(mass);
        body.SetInertiaLength(qzbodymath_Scale(kHalf, 2.0));
        body.SetR0(r0);
        body.Initialise();
        hull.SetBody(&body);
        hull.SetGeometry(&geometry);
        hull.SetContactConstants(k, d);
        hull.SetTelemetry(&hub);
        hull.Initialise();
        hull.AfterLoading();
        bottom = -kHalf.z - r0.z;
    }

    // One force evaluation with the box bottom depth below the ground plane z = 0, the box turned by rotation about
    // its reference point. The vertices are gathered with the bottom just touching, as the step before would.
    void EvaluateAt(double x, double depth, const qzvector3d& velocity = {})
    {
        body.SetMotion({x, 0.0, 0.001 - bottom}, {}, body.GetInitialOrientation(), {});
        hull.CollideStatic(0.01);
        body.SetMotion({x, 0.0, -depth - bottom}, velocity, body.GetInitialOrientation(), {});
        body.ClearAccumulators();
        hull.Compute(0.0);
    }

    uint64_t StaticContacts() const { return hull.GetMeshRecord()->GetStaticList().GetCount(); }

    qzxglgeometry_base geometry;
    rigidbody body;
    collisionhull hull;
    telemetry hub;
    double bottom = 0.0; // m, the box bottom in the body frame
};

// Steps a rig the way the harness does: gather for the step, then integrate.
void StepFor(hull_rig& rig, double seconds, double h)
{
    body_stepper stepper;
    stepper.Add(&rig.body);
    stepper.Add(&rig.hull);
    stepper.Prepare();
    const int steps = int(std::lround(seconds / h));
    for (int i = 0; i < steps; ++i)
    {
        rig.hull.CollideStatic(h);
        stepper.Step(h);
    }
}

// A plane through the origin falling towards +x at the angle (rad), 400 m across.
std::vector<qzcollision_worldtriangle> Slope(double angle)
{
    const double t = std::tan(angle);
    const auto p = [t](double x, double y) { return qzvector3d{x, y, -x * t}; };
    return {{p(-200, -200), p(200, -200), p(200, 200), 32}, {p(-200, -200), p(200, 200), p(-200, 200), 32}};
}
} // namespace

TEST(collisionhull, RegistersItsPropertiesInOrder)
{
    const qztype& type = collisionhull::GetType();
    const char* keys[] = {"Body",  "Geometry",      "K", "D", "StaticFrictionCoefficient", "KineticFrictionCoefficient",
                          "Blade", "CrashOnContact"};
    ASSERT_EQ(type.GetMembers().GetCount(), std::size(keys));
    for (uint64_t i = 0; i < std::size(keys); ++i)
    {
        EXPECT_EQ(std::string(type.GetMembers()[i]->GetName().text, type.GetMembers()[i]->GetName().length), keys[i]);
    }
    qztyped_pointer made = qzuniverse::GetType().CreateByName("collisionhull", 13);
    ASSERT_NE(made.object, nullptr);
    delete static_cast<qzuniverse*>(made.object);
}

TEST(collisionhull, EdgeCases)
{
    contact_world ground;
    ground.Add(MakeSquare(-200, -200, 200, 200, 0));
    contact_world water;
    water.Add(WithSurface(MakeSquare(-200, -200, 200, 200, 0), 33));

    const double k = 10000.0;

    const struct
    {
        const char* what;
        contact_world* world;
        double k;
        qzvector3d r0;    // m, reference point from the box centre
        double depth;     // m, of the box bottom
        qzvector3d speed; // m/s
        bool blade;
        double shift; // m along x after a first evaluation at rest
        uint64_t contacts;
        qzvector3d force; // N, world
    } cases[] = {
        {"resting 5 cm deep", &ground, k, {}, 0.05, {}, false, 0.0, 4, {0, 0, 4 * k * 0.05}},
        {"resting 19 cm deep", &ground, k, {}, 0.19, {}, false, 0.0, 4, {0, 0, 4 * k * 0.19}},
        {"20 cm deep and more: nothing", &ground, k, {}, 0.2005, {}, false, 0.0, 0, {}},
        {"centre below the contact plane", &ground, k, {0, 0, -0.6}, 0.05, {}, false, 0.0, 4, {}},
        {"water never pushes", &water, k, {}, 0.05, {}, false, 0.0, 4, {}},
        {"blade at 1.9 m/s", &ground, 0.0, {}, 0.05, {1.9, 0, 0}, true, 0.0, 4, {}},
        {"blade at 2.1 m/s", &ground, 0.0, {}, 0.05, {2.1, 0, 0}, true, 0.0, 4, {4 * -10 * 10 * 2.1, 0, 0}},
        // Two anchors, 0.1 K each, hold the body pushed 5 cm aside; at 11 cm they let go.
        {"held after 5 cm", &ground, k, {}, 0.05, {}, false, 0.05, 4, {-2 * 0.1 * k * 0.05, 0, 4 * k * 0.05}},
        {"let go after 11 cm", &ground, k, {}, 0.05, {}, false, 0.11, 4, {0, 0, 4 * k * 0.05}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        qzcollision_SetCurrent(&c.world->world);
        hull_rig rig(10.0, c.k, 0.0, c.r0);
        rig.hull.SetBlade(c.blade);
        if (c.shift != 0.0)
        {
            rig.EvaluateAt(0.0, c.depth);
            EXPECT_TRUE(rig.hull.GetAnchor(0).active && rig.hull.GetAnchor(1).active);
        }
        rig.EvaluateAt(c.shift, c.depth, c.speed);
        EXPECT_EQ(rig.StaticContacts(), c.contacts);
        EXPECT_NEAR(rig.body.GetForce().x, c.force.x, 1e-3);
        EXPECT_NEAR(rig.body.GetForce().y, c.force.y, 1e-3);
        EXPECT_NEAR(rig.body.GetForce().z, c.force.z, 0.05); // the ground is tested in single precision
        EXPECT_EQ(rig.hub.GetContactSeen(), c.contacts != 0);
        if (c.shift > 0.1)
        {
            EXPECT_FALSE(rig.hull.GetAnchor(0).active || rig.hull.GetAnchor(1).active);
        }
    }
    qzcollision_SetCurrent(nullptr);
}

TEST(collisionhull, BladeDipsIntoWaterAndIsDamped)
{
    hull_water level(0.0);
    hull_rig rig(2.0, 0.0, 0.0);
    rig.hull.SetBlade(true);
    const double inertia = 2.0 / 12.0 * (2 * (0.6 * 0.6 + 0.4 * 0.4 + 1.0 * 1.0));
    for (const double z : {0.19, 0.21})
    {
        SCOPED_TRACE(z);
        rig.body.SetMotion({0, 0, z}, {1, 0, -1}, rig.body.GetInitialOrientation(), {0, 0, 3});
        rig.body.ClearAccumulators();
        rig.hull.Compute(0.0);
        const bool dips = z < kHalf.z;
        EXPECT_NEAR(rig.body.GetForce().x, dips ? -10 * 2.0 * 1.0 : 0.0, 1e-9);
        EXPECT_NEAR(rig.body.GetForce().z, dips ? 10 * 2.0 * 1.0 : 0.0, 1e-9);
        EXPECT_NEAR(rig.body.GetTorque().z, dips ? -10 * inertia * 3.0 : 0.0, 1e-9);
    }
}

// Outside reference: statics. The vertex forces carry m g and the body does not creep.
TEST(collisionhull, BoxRestsOnFlatGroundCarryingItsWeight)
{
    contact_world ground;
    ground.Add(MakeSquare(-200, -200, 200, 200, 0));
    const double m = 2.0;
    const double k = 20000.0;
    hull_rig rig(m, k, 200.0);
    const double rest = m * kHullG / (4 * k);
    rig.body.SetMotion({3, -2, kHalf.z - rest}, {}, rig.body.GetInitialOrientation(), {});
    StepFor(rig, 10.0, 2.5e-4);
    EXPECT_NEAR(rig.body.GetPosition().x, 3.0, 1e-3);
    EXPECT_NEAR(rig.body.GetPosition().y, -2.0, 1e-3);
    EXPECT_NEAR(rig.body.GetPosition().z, kHalf.z - rest, 1e-4);
    EXPECT_LT(qzbodymath_Dot(rig.body.GetVelocity(), rig.body.GetVelocity()), 1e-6);
    rig.body.ClearAccumulators();
    rig.hull.Compute(0.0);
    EXPECT_NEAR(rig.body.GetForce().z, m * kHullG, 0.01 * m * kHullG);
}

// Outside reference: Coulomb friction on an incline. Held below the static limit; above it the box slides with
// a = g (sin θ - μk cos θ).
TEST(collisionhull, HoldsOnAGentleSlopeAndSlidesOnASteepOne)
{
    const double m = 2.0;
    const double k = 20000.0;
    for (const double degrees : {10.0, 50.0})
    {
        SCOPED_TRACE(degrees);
        const double angle = degrees * kHullPi / 180.0;
        contact_world slope;
        slope.Add(Slope(angle));
        hull_rig rig(m, k, 200.0);
        rig.hull.SetFriction(0.3, 0.4);
        const double rest = m * kHullG * std::cos(angle) / (4 * k);
        const qzvector3d normal = {std::sin(angle), 0.0, std::cos(angle)};
        const qzvector3d start = qzbodymath_Scale(normal, kHalf.z - rest);
        const qzquaterniond tilt = qzquaterniond::FromMatrix3d(qzmatrix3d::FromAxisAngle(angle, {0, 1, 0}));
        rig.body.SetMotion(start, {}, tilt, {});
        if (degrees < 45.0)
        {
            StepFor(rig, 10.0, 2.5e-4);
            const qzvector3d moved = qzbodymath_Subtract(rig.body.GetPosition(), start);
            EXPECT_LT(std::sqrt(qzbodymath_Dot(moved, moved)), 0.1);
            EXPECT_TRUE(rig.hull.GetAnchor(0).active);
            continue;
        }
        const double expected = kHullG * (std::sin(angle) - 0.4 * std::cos(angle));
        StepFor(rig, 0.5, 2.5e-4);
        const double v0 = std::hypot(rig.body.GetVelocity().x, rig.body.GetVelocity().z);
        StepFor(rig, 1.0, 2.5e-4);
        const double v1 = std::hypot(rig.body.GetVelocity().x, rig.body.GetVelocity().z);
        EXPECT_NEAR(v1 - v0, expected, 0.05 * expected);
        EXPECT_FALSE(rig.hull.GetAnchor(0).active || rig.hull.GetAnchor(1).active);
        EXPECT_GT(rig.body.GetVelocity().x, 0.0); // down the slope
    }
}

TEST(collisionhull, SetsTheCrashFlagOnContact)
{
    contact_world ground;
    ground.Add(MakeSquare(-200, -200, 200, 200, 0));
    for (const bool crash : {false, true})
    {
        hull_rig rig(1.0, 1000.0, 0.0);
        rig.hull.SetCrashOnContact(crash);
        rig.EvaluateAt(0.0, 0.3); // deeper than the tolerance: no contact
        EXPECT_FALSE(rig.hub.GetCrash());
        rig.EvaluateAt(0.0, 0.01);
        EXPECT_EQ(rig.hub.GetCrash(), crash);
        EXPECT_TRUE(rig.hub.GetContactSeen());
        EXPECT_NEAR(rig.hub.GetContactPoint().z, -0.01, 1e-6); // the touching vertex, world coordinates
    }
}

TEST(collisionhull, MeetingAnotherModelsSphereAddsNoForceOfItsOwn)
{
    contact_world ground;
    ground.Add(MakeSquare(-200, -200, 200, 200, 0));
    hull_rig rig(10.0, 10000.0, 0.0);
    rig.EvaluateAt(0.0, 0.05);
    const qzvector3d alone = rig.body.GetForce();

    rigidbody ball;
    ball.SetMass(1.0);
    ball.SetInertia({{0.1, 0, 0, 0, 0.1, 0, 0, 0, 0.1}});
    ball.Initialise();
    collisionsphere sphere;
    sphere.SetBody(&ball);
    sphere.SetShape(1000.0, 0.0, {}, 0.2);
    sphere.Initialise();
    ball.SetMotion({0.6, 0.0, 0.0}, {}, ball.GetInitialOrientation(), {}); // 0.1 m into the box's side

    rig.hull.ClearContacts();
    sphere.ClearContacts();
    qzcontactsolver* hullRecord = nullptr;
    qzcontactsolver* sphereRecord = nullptr;
    ASSERT_TRUE(rig.hull.GetContactRecord(&hullRecord));
    sphere.GetContactRecord(&sphereRecord);
    qzcollision_PairHulls(hullRecord, sphereRecord);
    ASSERT_EQ(hullRecord->GetPartnerCount(), 1);
    rig.EvaluateAt(0.0, 0.05);
    EXPECT_NEAR(rig.body.GetForce().x, alone.x, 1e-9);
    EXPECT_NEAR(rig.body.GetForce().z, alone.z, 1e-9);

    // The sphere pushes both bodies apart.
    ball.ClearAccumulators();
    rig.body.ClearAccumulators();
    sphere.Compute(0.0);
    EXPECT_GT(ball.GetForce().x, 0.0);
    EXPECT_NEAR(rig.body.GetForce().x, -ball.GetForce().x, 1e-9);
}

TEST(collisionhull, ScalesStiffnessAndDamping)
{
    hull_rig rig(1.0, 100.0, 10.0);
    rig.hull.ApplyScale(4.0, 2.0);
    qzcontactsolver* record = nullptr;
    ASSERT_TRUE(rig.hull.GetContactRecord(&record));
    EXPECT_DOUBLE_EQ(record->GetK(), 100.0 * 16.0 * 2.0);
    EXPECT_DOUBLE_EQ(record->GetD(), 10.0 * 32.0 * 2.0);
    EXPECT_EQ(record->GetBody(), &rig.body);
}

TEST(collisionhull, BoxAndVerticesFollowTheBodyFrame)
{
    // Reference point 0.3 m behind the box centre: vertices, box centre and the shifted origin all follow.
    hull_rig rig(1.0, 100.0, 0.0, {-0.3, 0, 0});
    EXPECT_NEAR(rig.hull.GetBladeBox().centre.x, 0.3, 1e-12);
    EXPECT_NEAR(rig.hull.GetBladeBox().half[0].x, kHalf.x, 1e-6);
    EXPECT_NEAR(rig.hull.GetBladeBox().half[2].z, kHalf.z, 1e-6);
    rig.hull.Initialise(); // again, as after an edit: the box does not move twice
    EXPECT_NEAR(rig.hull.GetBladeBox().centre.x, 0.3, 1e-12);
    const double before = rig.hull.GetMeshRecord()->GetVertices()[0].x;
    EXPECT_NEAR(before, -kHalf.x + 0.3, 1e-6);
    rigidbody other;
    rig.hull.ShiftBodyOrigin({0.1, 0, 0}, &other); // another body: nothing
    EXPECT_EQ(rig.hull.GetMeshRecord()->GetVertices()[0].x, before);
    rig.hull.ShiftBodyOrigin({0.1, 0, 0}, &rig.body);
    EXPECT_NEAR(rig.hull.GetMeshRecord()->GetVertices()[0].x, before + 0.1, 1e-12);
}

TEST(collisionhull, EmptyCollisionMeshComesFromThePatches)
{
    patch_geometry geometry;
    rigidbody body;
    body.Initialise();
    collisionhull hull;
    hull.SetBody(&body);
    hull.SetGeometry(&geometry);
    hull.AfterLoading();
    EXPECT_EQ(geometry.calls, 1);
    ASSERT_NE(hull.GetMeshRecord(), nullptr);
    EXPECT_EQ(hull.GetMeshRecord()->GetTriangles().GetCount(), 12u);
    EXPECT_TRUE(geometry.mesh_collision.HasFaces());
}

TEST(collisionhull, BadInput)
{
    contact_world ground;
    ground.Add(MakeSquare(-200, -200, 200, 200, 0));

    // Without Geometry: silent and inert.
    {
        qztest_logcapture log;
        rigidbody body;
        body.SetMass(1.0);
        body.Initialise();
        collisionhull hull;
        hull.SetBody(&body);
        hull.SetContactConstants(1000.0, 10.0);
        hull.Initialise();
        hull.AfterLoading();
        body.SetMotion({0, 0, -0.05}, {}, body.GetInitialOrientation(), {});
        hull.CollideStatic(0.01);
        body.ClearAccumulators();
        hull.Compute(0.0);
        qzcontactsolver* record = nullptr;
        EXPECT_FALSE(hull.GetContactRecord(&record));
        EXPECT_EQ(record, nullptr);
        EXPECT_EQ(body.GetForce().z, 0.0);
        EXPECT_EQ(log.GetText(), "");
    }

    // Indices beyond the points: one line naming the mesh, those triangles skipped.
    {
        qztest_logcapture log;
        hull_rig rig(1.0, 1000.0, 0.0);
        rig.geometry.SetName(qzstring_u8::ConstructFromCString("wingtip"));
        rig.geometry.mesh_collision.face_indices_list.PushBack(0);
        rig.geometry.mesh_collision.face_indices_list.PushBack(1);
        rig.geometry.mesh_collision.face_indices_list.PushBack(99);
        rig.hull.AfterLoading();
        EXPECT_EQ(rig.hull.GetMeshRecord()->GetTriangles().GetCount(), 12u);
        EXPECT_NE(log.GetText().find("wingtip"), std::string::npos);
        rig.EvaluateAt(0.0, 0.01);
        EXPECT_NEAR(rig.body.GetForce().z, 4 * 1000.0 * 0.01, 1e-3);
    }
}
