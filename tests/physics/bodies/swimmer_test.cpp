/*
 * Checks the swimmer's waves, buoyancy, drag, waterline and messages against values worked out by
 * hand. The usual route is to build a small hull_mesh, switch the water on with a scenery_water
 * guard, hand the mesh to a float_rig and call Evaluate, which places the body, clears its
 * accumulators and runs one Compute. The body's own Compute is not run there, so GetForce and
 * GetTorque hold just what the swimmer added. The water is static state of qzsimenvironment shared
 * between tests, so a dry test relies on earlier guards having gone out of scope. The last test
 * turns the drag force back into a wet area and compares it with a separate polygon clip.
 */
#include "core/types/qzmemberbase.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/bodies/swimmer.h"
#include "physics/collision/qzcontact.h"
#include "physics/collision/qzcontactsolver_testing.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzxglgeometry_base.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace
{
constexpr double kRho = 1027.0;
constexpr double kSwimmerG = 9.81;
constexpr double kSwimmerPi = 3.14159265358979323846;

// The scenery's water while the guard lives.
struct scenery_water
{
    // The setting is global, so a guard must be alive whenever Compute should find scenery water;
    // whether the rig is built before or after it does not matter.
    explicit scenery_water(double level) { qzsimenvironment::SetSceneryWater(true, level); }

    // Switches the water off instead of restoring an earlier level, so guards must not be nested:
    // the inner one would leave the outer scope dry.
    ~scenery_water() { qzsimenvironment::SetSceneryWater(false, 0.0); }
};

struct hull_mesh
{
    // Corner positions in the body's frame, in metres.
    qzlist<qzvector3f> points;
    // Three entries per triangle, each an index into points.
    qzlist<uint32_t> indices;

    // Appends triangle (a, b, c), wound so that its normal points away from the centre (convex hulls only).
    void AddOutward(uint32_t a, uint32_t b, uint32_t c, const qzvector3d& centre)
    {
        const qzvector3f& pa = points[a];
        const qzvector3f& pb = points[b];
        const qzvector3f& pc = points[c];
        // The cross product of the two edges from a; its length does not matter here, only its
        // side.
        const qzvector3d n =
            qzbodymath_Cross({pb.x - pa.x, pb.y - pa.y, pb.z - pa.z}, {pc.x - pa.x, pc.y - pa.y, pc.z - pa.z});
        const qzvector3d out = {pa.x - centre.x, pa.y - centre.y, pa.z - centre.z};
        // With the centre inside a convex hull, the vector from the centre to any corner of a face
        // lies on that face's outer side, so a negative dot product means the normal points
        // inwards. In the cube of half size 0.5, triangle (0, 2, 6) has the normal (1, 0, 0) and
        // out = (-0.5, -0.5, -0.5), a product of -0.5, and is stored as (0, 6, 2).
        const bool flip = qzbodymath_Dot(n, out) < 0.0;
        indices.PushBack(a);
        // Swapping b and c reverses the winding and keeps a first. Pressure acts along the normal,
        // so a face wound the wrong way would be pushed outwards and spoil the lift.
        indices.PushBack(flip ? c : b);
        indices.PushBack(flip ? b : c);
    }
};

// A closed box of the half sizes around the centre: 8 points, 12 outward triangles.
hull_mesh MakeBox(const qzvector3d& centre, const qzvector3d& half)
{
    hull_mesh mesh;
    for (uint32_t i = 0; i < 8; ++i)
    {
        // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Point 5 (binary
        // 101) is therefore at +x, -y, +z.
        mesh.points.PushBack({static_cast<float>(centre.x + ((i & 1) != 0 ? half.x : -half.x)),
                              static_cast<float>(centre.y + ((i & 2) != 0 ? half.y : -half.y)),
                              static_cast<float>(centre.z + ((i & 4) != 0 ? half.z : -half.z))});
    }
    // The faces -x, +x, -y, +y, -z, +z. The corners of a row follow one another around the face,
    // so cutting along the diagonal q[0]–q[2] gives two triangles that cover it without overlap.
    // The rows do not share one winding; AddOutward settles that.
    const uint32_t quads[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& q : quads)
    {
        mesh.AddOutward(q[0], q[1], q[2], centre);
        mesh.AddOutward(q[0], q[2], q[3], centre);
    }
    return mesh;
}

// A closed octahedron of the radius around the origin: volume 4 r³ / 3.
hull_mesh MakeOctahedron(double r)
{
    hull_mesh mesh;
    const float f = static_cast<float>(r);
    // Points come in opposite pairs: 0 and 1 on x, 2 and 3 on y, 4 and 5 on z. The loops below
    // depend on this order.
    for (const qzvector3f& p : {qzvector3f{f, 0, 0}, qzvector3f{-f, 0, 0}, qzvector3f{0, f, 0}, qzvector3f{0, -f, 0},
                                qzvector3f{0, 0, f}, qzvector3f{0, 0, -f}})
    {
        mesh.points.PushBack(p);
    }
    // One point from each pair spans one octant's face, so 2 · 2 · 2 choices give the 8 triangles.
    for (uint32_t x : {0u, 1u})
    {
        for (uint32_t y : {2u, 3u})
        {
            for (uint32_t z : {4u, 5u})
            {
                mesh.AddOutward(x, y, z, {});
            }
        }
    }
    return mesh;
}

// One body at the model origin (unturned at load) with a swimmer on it.
struct float_rig
{
    // Takes the mesh by value because its lists are moved on into the hull; a caller that moves
    // its own mesh in cannot use that mesh again. The body is initialised before the hull that
    // hangs on it.
    explicit float_rig(hull_mesh mesh, double mass = 1.0)
    {
        body.SetMass(mass);
        body.Initialise();
        hull.SetName("Hull");
        hull.SetHull(&body, std::move(mesh.points), std::move(mesh.indices));
        hull.Initialise();
    }

    // One force evaluation from clear accumulators with the body at that pose.
    void Evaluate(const qzvector3d& position, double t = 0.0, const qzvector3d& velocity = {},
                  const qzquaterniond& q = {}, const qzvector3d& spin = {})
    {
        body.SetMotion(position, velocity, q, spin);
        // Without this the forces of successive evaluations would add up, and the tests that call
        // Evaluate several times on one rig would compare sums.
        body.ClearAccumulators();
        hull.Compute(t);
    }

    rigidbody body;
    swimmer hull;
};

qzquaterniond SwimmerTurn(double angle, const qzvector3d& axis)
{
    // Half angles, w first. The axis must have length 1, or the result is not a unit quaternion.
    return {std::cos(0.5 * angle), std::sin(0.5 * angle) * axis.x, std::sin(0.5 * angle) * axis.y,
            std::sin(0.5 * angle) * axis.z};
}

// The waterline message of one write, or an empty vector when none was written.
std::vector<float> WaterlineFloats(const qzmessagepump& pump, uint32_t id, int32_t& pointCount)
{
    std::vector<float> floats;
    // -1 stands for "no message written", which a caller can tell apart from a message with 0
    // points.
    pointCount = -1;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record)
        {
            // Records carry just the low 24 bits of an id, so the wanted id is masked before
            // comparing. A payload under 12 bytes could not hold the three header integers.
            if (record.GetID() != (id & 0xFFFFFFu) || record.size < 12)
            {
                return;
            }
            EXPECT_TRUE(record.IsLocalOnly());
            int32_t header[3];
            // The payload starts at a byte offset into the pump's buffer, so it is copied out
            // rather than read through a cast pointer that might be misaligned.
            std::memcpy(header, pump.GetData() + record.GetPayloadOffset(), sizeof(header));
            EXPECT_EQ(header[1], 1);
            EXPECT_EQ(header[2], 1);
            pointCount = header[0];
            floats.resize(static_cast<size_t>(3 * header[0]));
            // 12 bytes for each point of three floats, after the 12 header bytes: 9 points make 27
            // floats and 108 bytes.
            std::memcpy(floats.data(), pump.GetData() + record.GetPayloadOffset() + 12, 12 * floats.size() / 3);
        });
    return floats;
}

bool HasRecord(const qzmessagepump& pump, uint32_t id)
{
    bool found = false;
    // The callback has no way to end the walk, so the result is kept with "or"; a plain assignment
    // would report only on the last record.
    pump.ForEachRecord([&](const qzmessagepump_record& record)
                       { found = found || record.GetID() == (id & 0xFFFFFFu); });
    return found;
}
} // namespace

TEST(swimmer, WaveTableFollowsItsFourSines)
{
    // Entry 512 is a quarter turn: 0.003 sin(58.5π) + 0.002 sin(26.5π) + 0.001 (sin(15.5π) + sin(36π)).
    EXPECT_NEAR(swimmer::GetWaveHeight(512), 0.004, 1e-12);
    EXPECT_EQ(swimmer::GetWaveHeight(0), 0.0);
    const double a = 2.0 * kSwimmerPi / 2048.0;
    // Covers the first step, two inner entries and the last entry, 2047, one before the table
    // wraps.
    for (uint32_t k : {1u, 77u, 1023u, 2047u})
    {
        SCOPED_TRACE(k);
        const double expected = 0.003 * std::sin(117 * k * a) + 0.002 * std::sin(53 * k * a) +
                                0.001 * (std::sin(31 * k * a) + std::sin(72 * k * a));
        EXPECT_NEAR(swimmer::GetWaveHeight(k), expected, 1e-12);
    }
}

TEST(swimmer, WaveRepeatsAlongYAndStaysInTheTableForNegativePhases)
{
    // Phase 10 y + 5 t over 2048 entries: a period of 204.8 m, and a second moves it by 0.5 m, also below zero.
    for (double y : {-0.35, -1000.05, 3.21, 0.0})
    {
        SCOPED_TRACE(y);
        // 204.8 m · 10 is 2048 phase units, exactly one trip round the table.
        EXPECT_NEAR(swimmer::GetWaveOffset(y, 0.0), swimmer::GetWaveOffset(y + 204.8, 0.0), 1e-9);
        // A time of -3 s shifts the phase by -15, the same as moving 1.5 m towards -y.
        EXPECT_NEAR(swimmer::GetWaveOffset(y, -3.0), swimmer::GetWaveOffset(y - 1.5, 0.0), 1e-9);
        // The four amplitudes sum to 0.003 + 0.002 + 0.001 + 0.001 = 0.007 m, and interpolating
        // between entries cannot exceed them.
        EXPECT_LT(std::fabs(swimmer::GetWaveOffset(y, 0.0)), 0.0071);
    }
    // Halfway between entries 0 and 1, also when reached from below zero (phase -2047.5 = 0.5 - 2048).
    const double half = 0.5 * swimmer::GetWaveHeight(1);
    // Phase 10 · 0.05 = 0.5. Entry 0 is 0, so linear interpolation gives half of entry 1.
    EXPECT_NEAR(swimmer::GetWaveOffset(0.05, 0.0), half, 1e-15);
    EXPECT_NEAR(swimmer::GetWaveOffset(-204.75, 0.0), half, 1e-12);
    // A phase that is not a number cannot select an entry; the answer must be exactly 0 so that it
    // does not spread into the heights.
    EXPECT_EQ(swimmer::GetWaveOffset(std::nan(""), 0.0), 0.0);
}

TEST(swimmer, HalfSubmergedCubeCarriesTheWeightOfHalfACubicMetreOfWater)
{
    scenery_water water(0.0);
    float_rig rig(MakeBox({}, {0.5, 0.5, 0.5}));
    // The cube's centre is on the surface, so 0.5 m³ is under water: 1027 · 9.81 · 0.5 ≈ 5037 N.
    rig.Evaluate({0.0, 0.0, 0.0});
    // The waves move the corners by a few millimetres; a 1 m² waterplane turns that into about 1 %.
    EXPECT_NEAR(rig.body.GetForce().z, kRho * kSwimmerG * 0.5, 0.015 * kRho * kSwimmerG * 0.5);
    // The waves vary along y only, so the two x faces meet the same water and their pressures
    // cancel.
    EXPECT_NEAR(rig.body.GetForce().x, 0.0, 1e-9);
    EXPECT_TRUE(rig.hull.IsInWater());
    EXPECT_EQ(rig.hull.GetWaterLevel(), 0.0);
}

TEST(swimmer, SubmergedClosedMeshesFeelRhoGTimesTheirVolume)
{
    struct volume_case
    {
        const char* name;
        hull_mesh mesh;
        double volume;    // m³
        double tolerance; // relative
    };

    // Volumes use full edges, twice the half sizes given to MakeBox. The octahedron gets 1 %
    // because its corners lie at different y and so under different wave heights.
    volume_case cases[] = {
        // Top and bottom see the same waves, so the box's lift is exact.
        {"box", MakeBox({}, {0.5, 0.25, 0.125}), 1.0 * 0.5 * 0.25, 1e-9},
        {"octahedron", MakeOctahedron(0.5), 4.0 / 3.0 * 0.125, 0.01},
    };
    scenery_water water(2.0);
    for (volume_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built once per case, outside the depth loop, because the mesh is moved out of the case
        // here.
        float_rig rig(std::move(c.mesh));
        for (double depth : {1.0, 7.5})
        {
            // The level is 2, so the centre lies exactly depth metres below it. No hull reaches
            // more than 0.5 m up from its centre, so even at depth 1.0 the waves of at most 7 mm
            // leave it covered. The lift must be the same at both depths.
            rig.Evaluate({3.0, -1.25, 2.0 - depth}, 0.4);
            const double expected = kRho * kSwimmerG * c.volume;
            EXPECT_NEAR(rig.body.GetForce().z, expected, c.tolerance * expected);
            EXPECT_NEAR(rig.body.GetForce().x, 0.0, 0.01 * expected);
            EXPECT_NEAR(rig.body.GetForce().y, 0.0, 0.01 * expected);
            // No triangle crosses the surface, so no waterline may be recorded.
            EXPECT_TRUE(rig.hull.GetWaterlineSegments().IsEmpty());
        }
    }
}

TEST(swimmer, FloatingBoxSettlesAtTheArchimedesDraft)
{
    scenery_water water(0.0);
    const double mass = 600.0;
    hull_mesh mesh = MakeBox({}, {1.0, 1.0, 0.25});
    rigidbody body;
    body.SetMass(mass);
    // Full edge lengths of the box, set before Initialise, which is why this test builds its body
    // by hand instead of using float_rig.
    body.SetInertiaLength({2.0, 2.0, 0.5});
    body.Initialise();
    swimmer hull;
    hull.SetHull(&body, std::move(mesh.points), std::move(mesh.indices));
    hull.Initialise();
    body.SetMotion({0.0, 0.0, 0.25}, {}, {}, {}); // bottom on the water
    body_stepper stepper;
    stepper.Add(&body);
    stepper.Add(&hull);
    stepper.Prepare();
    // 600 / (1027 · 4) ≈ 0.146 m, with 4 m² as the area of the 2 m by 2 m waterplane.
    const double draft = mass / (kRho * 4.0); // the displaced water weighs what the box weighs
    double sum = 0.0;
    int samples = 0;
    for (int step = 0; step < 30000; ++step)
    {
        stepper.Step(0.001);
        // The first 25 s let the drag damp the drop from the starting height; the last 5 s are
        // averaged so that the bobbing on the waves cancels out.
        if (step >= 25000)
        {
            sum += body.GetPosition().z;
            ++samples;
        }
    }
    const double meanCentre = sum / samples;
    // The bottom lies 0.25 m below the centre, so 0.25 minus the mean centre height is the draft;
    // the centre should settle near 0.104 m.
    EXPECT_NEAR(0.25 - meanCentre, draft, 0.003);
    // It floats level: the waves rock it by well under a degree.
    EXPECT_GT(body.GetAxisZ().z, std::cos(1.0 * kSwimmerPi / 180.0));
}

TEST(swimmer, LevelSymmetricHullHasNoPitchOrYawMoment)
{
    scenery_water water(0.0);
    float_rig rig(MakeBox({}, {1.0, 0.5, 0.25}));
    // At all three heights the surface cuts the sides: the top stays at least 0.05 m above the
    // level and the bottom at least 0.15 m below it.
    for (double z : {0.1, 0.0, -0.2})
    {
        SCOPED_TRACE(z);
        rig.Evaluate({0.0, 0.0, z}, 0.3);
        // The weight of water filling the whole 1 m³ box times its bounding radius, a yardstick
        // that makes the tolerances relative.
        const double scale = kRho * kSwimmerG * 1.0 * rig.hull.GetBoundingRadius();
        // The hull is symmetric in x and the waves do not change along x, so the pitch and yaw
        // parts cancel to rounding.
        EXPECT_NEAR(rig.body.GetTorque().y, 0.0, 1e-9 * scale);
        EXPECT_NEAR(rig.body.GetTorque().z, 0.0, 1e-9 * scale);
        // Only the waves' slope across the hull leaves a small roll moment.
        EXPECT_LT(std::fabs(rig.body.GetTorque().x), 0.02 * scale);
    }
}

TEST(swimmer, OffsetFloatLiftsWithTheMomentOfItsBuoyancy)
{
    // A float beside or ahead of the centre of mass: the lift acts through the float, so the moment is the
    // lever arm times the lift.
    scenery_water water(0.0);
    for (const qzvector3d& offset : {qzvector3d{0.0, 1.0, 0.0}, qzvector3d{0.0, -0.75, 0.0}, qzvector3d{1.5, 0.0, 0.0}})
    {
        for (double z : {0.0, -1.0})
        {
            SCOPED_TRACE(offset.x + 10 * offset.y + 100 * z);
            float_rig rig(MakeBox(offset, {0.5, 0.25, 0.125}));
            rig.Evaluate({0.0, 0.0, z}, 0.2);
            // For the offset (0, 1, 0) and a lift F this is (F, 0, 0); for (1.5, 0, 0) it is (0,
            // -1.5 F, 0). A vertical lift has no moment about z, so only x and y are compared.
            const qzvector3d expected = qzbodymath_Cross(offset, rig.body.GetForce());
            // Afloat, the waves change the wet sides' areas by some per cent, and the moment weighs them with the
            // square of their distance; submerged, only the rounding is left.
            const double tolerance = (z == 0.0 ? 0.05 : 1e-6) * std::fabs(rig.body.GetForce().z);
            EXPECT_NEAR(rig.body.GetTorque().x, expected.x, tolerance);
            EXPECT_NEAR(rig.body.GetTorque().y, expected.y, tolerance);
        }
    }
}

TEST(swimmer, HeeledHullIsTurnedBackUpright)
{
    scenery_water water(0.0);
    float_rig rig(MakeBox({}, {1.0, 0.5, 0.1}));
    for (double angle : {0.1, -0.1})
    {
        SCOPED_TRACE(angle);
        rig.Evaluate({0.0, 0.0, 0.0}, 0.0, {}, SwimmerTurn(angle, {1.0, 0.0, 0.0}));
        // The product is negative only when the torque's sign is opposite to the heel's, so one
        // check serves both directions. The hull is wide and flat, which makes the restoring
        // moment outweigh that of the waves.
        EXPECT_LT(rig.body.GetTorque().x * angle, 0.0);
        rig.Evaluate({0.0, 0.0, 0.0}, 0.0, {}, SwimmerTurn(angle, {0.0, 1.0, 0.0}));
        EXPECT_LT(rig.body.GetTorque().y * angle, 0.0);
    }
}

TEST(swimmer, DragOpposesTheMotion)
{
    scenery_water water(0.0);
    float_rig rig(MakeBox({}, {0.5, 0.5, 0.5}));
    rig.Evaluate({});
    // The buoyancy at the same pose and time. Subtracting it leaves the part of the force that
    // depends on velocity.
    const qzvector3d atRest = rig.body.GetForce();
    for (const qzvector3d& v : {qzvector3d{2, 0, 0}, qzvector3d{0, -1, 0}, qzvector3d{1, 1, 0}, qzvector3d{0, 0, -0.5},
                                qzvector3d{-0.3, 0.2, 0.7}})
    {
        SCOPED_TRACE(v.x + 10 * v.y + 100 * v.z);
        rig.Evaluate({}, 0.0, v);
        const qzvector3d drag = qzbodymath_Subtract(rig.body.GetForce(), atRest);
        // Only the sign along v is fixed: on a box the drag need not be exactly parallel to the
        // motion, but it must take energy out.
        EXPECT_LT(qzbodymath_Dot(drag, v), 0.0);
    }
    // At 2 m/s along x: the wet half of the front face meets ρ v² per m², the wet bottom and side halves
    // (2 m²) the tangential friction ½ · 0.0027 ρ v².
    rig.Evaluate({}, 0.0, {2, 0, 0});
    // 1027 · (2 + 0.0108) ≈ 2065 N against the motion. The rear face contributes nothing, and
    // 0.0027 is the swimmer's default DynamicFriction, so changing that default changes this value
    // too.
    const double expected = -kRho * (4.0 * 0.5 + 0.5 * 0.0027 * 4.0 * 2.0);
    EXPECT_NEAR(rig.body.GetForce().x, expected, 0.02 * std::fabs(expected));
}

TEST(swimmer, CornerExactlyAtTheSurfaceCountsAsDry)
{
    // World y 0 at t 0 is wave phase 0, where the wave is exactly 0.
    scenery_water water(0.0);
    // The lowest corner is put exactly on the surface, then a nanometre below it. A tolerance in
    // the wet test, or counting height 0 as wet, would fail one of the two passes.
    for (double drop : {0.0, 1e-9})
    {
        SCOPED_TRACE(drop);
        hull_mesh mesh;
        // A single triangle standing on its tip. Its corners all have y = 0, so each meets a wave
        // of 0, and only this first one can touch the water.
        mesh.points.PushBack({0.0f, 0.0f, 0.0f});
        mesh.points.PushBack({1.0f, 0.0f, 0.5f});
        mesh.points.PushBack({-1.0f, 0.0f, 0.5f});
        mesh.indices.PushBack(0);
        mesh.indices.PushBack(1);
        mesh.indices.PushBack(2);
        float_rig rig(std::move(mesh));
        rig.Evaluate({0.0, 0.0, -drop});
        EXPECT_EQ(rig.hull.IsInWater(), drop > 0.0);
    }
}

TEST(swimmer, FloatsOnALakeTriangleWithoutSceneryWater)
{
    contact_world world;
    // The square at height 5 made with surface 1 acts as the lake; the same square without it
    // serves as dry ground below.
    world.Add(WithSurface(MakeSquare(-50, -50, 50, 50, 5.0), 1));
    float_rig rig(MakeBox({}, {0.5, 0.5, 0.5}));
    rig.body.SetMotion({0.0, 0.0, 5.1}, {}, {}, {});
    // Looks for the water under the hull, so the body must already be at its place; the level
    // found here is what the following Compute uses.
    rig.hull.CollideStatic(0.02);
    rig.Evaluate({0.0, 0.0, 5.1});
    EXPECT_EQ(rig.hull.GetWaterLevel(), 5.0);
    // The bottom is at 5.1 - 0.5 = 4.6, so 0.4 m of the 1 m² cube is wet: 0.4 m³.
    EXPECT_NEAR(rig.body.GetForce().z, kRho * kSwimmerG * 0.4, 0.02 * kRho * kSwimmerG * 0.4);

    // A dry ground triangle under the hull is not water.
    contact_world ground;
    ground.Add(MakeSquare(-50, -50, 50, 50, 5.0));
    // This second search must also drop the lake level found by the first, or the hull would go on
    // floating at 5.
    rig.hull.CollideStatic(0.02);
    rig.Evaluate({0.0, 0.0, 5.1});
    EXPECT_EQ(rig.body.GetForce().z, 0.0);
    EXPECT_FALSE(rig.hull.IsInWater());
}

TEST(swimmer, NoWaterOrHighAboveItGivesNoForce)
{
    float_rig rig(MakeBox({}, {0.5, 0.5, 0.5}));
    // No guard is alive, so even 3 m below the origin there is nothing to float in.
    rig.Evaluate({0.0, 0.0, -3.0});
    EXPECT_EQ(rig.body.GetForce().z, 0.0);
    EXPECT_FALSE(rig.hull.IsInWater());

    scenery_water water(0.0);
    // The bounding radius is √0.75 ≈ 0.866 m. At 2.0 that sphere is clear of the water; at 0.61 it
    // dips below the surface while the bottom face is still 0.11 m above it, far more than the
    // waves reach, so the result must come from the actual corners.
    for (const qzvector3d& p : {qzvector3d{0, 0, 2.0}, qzvector3d{0, 0, 0.61}})
    {
        rig.Evaluate(p);
        EXPECT_EQ(rig.body.GetForce().z, 0.0);
        EXPECT_FALSE(rig.hull.IsInWater());
    }
}

TEST(swimmer, InWaterFlagFollowsTheLastEvaluation)
{
    // Outlives the guard in the block below, so the same hull sees the water disappear.
    float_rig rig(MakeBox({}, {0.5, 0.5, 0.5}));
    {
        scenery_water water(0.0);
        rig.Evaluate({});
        EXPECT_TRUE(rig.hull.IsInWater());
        // Thrown far out in one step: the early rejection must not leave the flag set.
        rig.Evaluate({0.0, 0.0, 10.0});
        EXPECT_FALSE(rig.hull.IsInWater());
        rig.Evaluate({});
        EXPECT_TRUE(rig.hull.IsInWater());
    }
    // The scenery's water went away.
    rig.Evaluate({});
    EXPECT_FALSE(rig.hull.IsInWater());
}

TEST(swimmer, ReportFlagSetsTheBladeStrikeOnlyInWater)
{
    scenery_water water(0.0);
    for (bool report : {false, true})
    {
        SCOPED_TRACE(report);
        // A new hub for each pass, so a strike set in one pass cannot leak into the next.
        telemetry hub;
        float_rig rig(MakeBox({}, {0.5, 0.5, 0.5}));
        rig.hull.SetTelemetry(&hub);
        rig.hull.SetReportFlag(report);
        // The dry evaluation comes first, while nothing can have set the hub's flag yet.
        rig.Evaluate({0.0, 0.0, 5.0});
        EXPECT_FALSE(hub.GetSecondCrash());
        rig.Evaluate({});
        EXPECT_EQ(hub.GetSecondCrash(), report);
    }
}

TEST(swimmer, MessagesCarryTheEventAndTheClosedWaterline)
{
    scenery_water water(0.0);
    float_rig rig(MakeBox({}, {0.5, 0.5, 0.5}));
    rig.hull.SetModelIndex(3);
    // 65552 is 65536 + 16 and 65557 is 65536 + 21, so model index 3 gives ids in the block
    // starting at 4 · 65536, with the offsets 16 and 21.
    EXPECT_EQ(rig.hull.GetEventID(), (3 << 16) + 65552);
    EXPECT_EQ(rig.hull.GetWaterlineID(), (3 << 16) + 65557);
    // Off the origin in x and y, so the message points below can be recognised as world
    // coordinates.
    rig.Evaluate({0.25, -0.5, 0.1});
    // Each side is two triangles: its waterline runs corner, diagonal crossing, corner.
    EXPECT_EQ(rig.hull.GetWaterlinePoints().count, 8u);
    EXPECT_EQ(rig.hull.GetWaterlineSegments().count, 16u);

    qzmessagepump pump;
    rig.hull.WriteMessages(pump);
    EXPECT_TRUE(HasRecord(pump, static_cast<uint32_t>(rig.hull.GetEventID())));
    int32_t count = 0;
    const std::vector<float> points = WaterlineFloats(pump, static_cast<uint32_t>(rig.hull.GetWaterlineID()), count);
    // The loop closes on its first point.
    ASSERT_EQ(count, 9);
    for (int32_t k = 0; k < count; ++k)
    {
        SCOPED_TRACE(k);
        const float x = points[3 * k] - 0.25f;
        const float y = points[3 * k + 1] + 0.5f;
        // The waterline lies flat at the water level, without the millimetres of wave height used
        // for the forces.
        EXPECT_NEAR(points[3 * k + 2], 0.0f, 1e-6f);
        const bool onSide = std::fabs(std::fabs(x) - 0.5f) < 1e-5f || std::fabs(std::fabs(y) - 0.5f) < 1e-5f;
        EXPECT_TRUE(onSide);
    }
    EXPECT_EQ(points[0], points[3 * 8]);
    // Writing uses the segments up; another waterline message needs a new evaluation first.
    EXPECT_TRUE(rig.hull.GetWaterlineSegments().IsEmpty());
}

TEST(swimmer, WaterlinePointsCloserThanAHundredthOfTheSpanMerge)
{
    scenery_water water(0.0);
    telemetry hub;
    hub.SetSummary(10.0, {}, 100.0); // 1 m merge distance: the 1 m cube's waterline shrinks
    float_rig rig(MakeBox({}, {0.5, 0.5, 0.5}));
    rig.hull.SetTelemetry(&hub);
    rig.Evaluate({});
    qzmessagepump pump;
    rig.hull.WriteMessages(pump);
    int32_t count = 0;
    WaterlineFloats(pump, static_cast<uint32_t>(rig.hull.GetWaterlineID()), count);
    // The points that remain must still make a message, but fewer than the 9 of the unmerged loop.
    EXPECT_GT(count, 0);
    EXPECT_LT(count, 9);
}

TEST(swimmer, NoWaterlineMessageBelowTwoSegmentEntries)
{
    scenery_water water(0.0);
    float_rig rig(MakeBox({}, {0.5, 0.5, 0.5}));
    rig.Evaluate({0.0, 0.0, -5.0}); // deep under: wet, but no waterline
    EXPECT_TRUE(rig.hull.IsInWater());
    qzmessagepump pump;
    rig.hull.WriteMessages(pump);
    EXPECT_TRUE(HasRecord(pump, static_cast<uint32_t>(rig.hull.GetEventID())));
    int32_t count = 0;
    WaterlineFloats(pump, static_cast<uint32_t>(rig.hull.GetWaterlineID()), count);
    // The event alone was written; -1 shows that no waterline record exists, not even an empty
    // one.
    EXPECT_EQ(count, -1);

    rig.Evaluate({0.0, 0.0, 5.0});
    // Drops the records of the submerged pose, so the length below counts only what the dry hull
    // writes.
    pump.Clear();
    rig.hull.WriteMessages(pump);
    EXPECT_EQ(pump.GetLength(), 0u);
}

TEST(swimmer, WaterlineStopsTwoEntriesShortOfItsCapacity)
{
    // Upright sheets in the plane y = 0, half under a flat surface (wave phase 0 at y 0 and t 0). The lists hold
    // two entries per triangle, and nothing more joins once either is within two entries of that.
    struct sheet_case
    {
        const char* name;
        std::vector<uint32_t> indices;
        uint64_t points;
        uint64_t entries;
    };

    // One triangle allows 2 entries, and an empty list is already within two of that, so nothing
    // joins. Two triangles allow 4: the first crossing adds 2 entries, after which the list is
    // again within two of the limit and the second crossing is left out.
    const sheet_case cases[] = {
        {"one triangle", {0, 1, 2}, 0, 0},
        {"square of two", {0, 1, 2, 0, 2, 3}, 2, 2},
    };
    scenery_water water(0.0);
    for (const sheet_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        hull_mesh mesh;
        for (const qzvector3f& p :
             {qzvector3f{-1, 0, -1}, qzvector3f{1, 0, -1}, qzvector3f{1, 0, 1}, qzvector3f{-1, 0, 1}})
        {
            mesh.points.PushBack(p);
        }
        for (uint32_t i : c.indices)
        {
            mesh.indices.PushBack(i);
        }
        float_rig rig(std::move(mesh));
        rig.Evaluate({});
        // The limit affects only the recorded waterline; the hull still counts as wet.
        EXPECT_TRUE(rig.hull.IsInWater());
        EXPECT_EQ(rig.hull.GetWaterlinePoints().count, c.points);
        EXPECT_EQ(rig.hull.GetWaterlineSegments().count, c.entries);
    }
}

TEST(swimmer, MeshComesFromTheGeometryAndScalesWithIt)
{
    qzxglgeometry_base geometry;
    hull_mesh box = MakeBox({}, {0.5, 0.5, 0.5});
    // Swap hands the box's lists to the geometry without copying; box is left with whatever the
    // geometry held.
    geometry.mesh_collision.point_list.Swap(box.points);
    geometry.mesh_collision.face_indices_list.Swap(box.indices);
    rigidbody body;
    body.Initialise();
    swimmer hull;
    hull.SetBody(&body);
    hull.SetGeometry(&geometry);
    // Must come before Initialise, which builds the hull mesh. The factor 2 turns the half size
    // 0.5 into 1, so the radius is √3 and half the 8 m³ volume, 4 m³, carries the lift below.
    hull.ApplyScale(2.0, 1.0);
    hull.Initialise();
    EXPECT_FALSE(hull.IsInert());
    EXPECT_EQ(hull.GetTriangleCount(), 12u);
    EXPECT_NEAR(hull.GetBoundingRadius(), std::sqrt(3.0), 1e-6);
    EXPECT_TRUE(geometry.mesh_collision.HasFaces()); // the geometry keeps its own mesh

    scenery_water water(0.0);
    body.SetMotion({}, {}, {}, {});
    body.ClearAccumulators();
    hull.Compute(0.0);
    EXPECT_NEAR(body.GetForce().z, kRho * kSwimmerG * 4.0, 0.015 * kRho * kSwimmerG * 4.0);
}

TEST(swimmer, PropertiesRegisterInOrderWithTheirDefaults)
{
    swimmer hull;
    const char* names[] = {"K", "D", "R", "Body", "Geometry", "DynamicFriction"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        EXPECT_NE(hull.GetObjectType().FindProperty(name, std::strlen(name)), nullptr);
    }
    EXPECT_EQ(hull.GetDynamicFriction(), 0.0027);
    EXPECT_FALSE(hull.GetReportFlag());
    qzcontactsolver* record = nullptr;
    // The swimmer takes part in CollideStatic, yet it offers no contact record.
    EXPECT_FALSE(static_cast<qzuniverse&>(hull).GetContactRecord(&record));
}

TEST(swimmer, BadHullsAreLoggedAndLeaveTheSwimmerInert)
{
    struct bad_case
    {
        const char* name;
        bool withBody;
        std::vector<float> vertices;
        std::vector<int32_t> triangles;
        const char* log;
    };

    // The expected texts are matched as parts of the log. In the third case index 3 is one past
    // the last of the three points, 0 to 2.
    const bad_case cases[] = {
        {"empty mesh", true, {}, {}, "(swimmer 'Bad' has no hull mesh)"},
        {"no body", false, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, "(swimmer 'Bad' has no Body)"},
        {"index out of range", true, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 3}, "triangles name points beyond"},
        {"not finite", true, {0, 0, 0, 1, 0, 0, 0, NAN, 0}, {0, 1, 2}, "not finite"},
    };
    scenery_water water(0.0);
    for (const bad_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Must exist before Initialise, which is where these faults are reported.
        qztest_logcapture log;
        rigidbody body;
        body.Initialise();
        swimmer hull;
        hull.SetName("Bad");
        qzlist<float> vertices;
        for (float v : c.vertices)
        {
            vertices.PushBack(v);
        }
        qzlist<int32_t> triangles;
        for (int32_t i : c.triangles)
        {
            triangles.PushBack(i);
        }
        // SetHull accepts all four cases, even the missing body: their numbers form whole triples
        // and no index is negative. The rest is judged in Initialise.
        EXPECT_TRUE(hull.SetHull(c.withBody ? &body : nullptr, vertices, triangles));
        hull.Initialise();
        EXPECT_TRUE(hull.IsInert());
        EXPECT_TRUE(log.Contains(c.log)) << log.GetText();
        // Half a metre under water, where a working hull would push on the body, so a zero force
        // shows that the swimmer stayed inert. The calls must also cope with having no body or no
        // mesh.
        body.SetMotion({0.0, 0.0, -0.5}, {}, {}, {});
        body.ClearAccumulators();
        hull.Compute(0.0);
        hull.CollideStatic(0.1);
        qzmessagepump pump;
        hull.WriteMessages(pump);
        EXPECT_EQ(body.GetForce().z, 0.0);
        EXPECT_EQ(pump.GetLength(), 0u);
    }
}

TEST(swimmer, SetHullRefusesPartialOrNegativeTriples)
{
    rigidbody body;
    swimmer hull;
    qzlist<float> vertices;
    // Eight floats: two whole points and two thirds of a third one.
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
    {
        vertices.PushBack(v);
    }
    qzlist<int32_t> triangles;
    for (int32_t i : {0, 1, 2})
    {
        triangles.PushBack(i);
    }
    qztest_logcapture log;
    EXPECT_FALSE(hull.SetHull(&body, vertices, triangles));
    vertices.PushBack(0.0f);
    // The vertices are whole now, so this refusal is due to the negative index alone.
    triangles[2] = -1;
    EXPECT_FALSE(hull.SetHull(&body, vertices, triangles));
    // Both refusals share one log text, hence a count of 2.
    EXPECT_EQ(log.Count("not whole triples"), 2);
    // A refused call leaves nothing behind, not even the list that was valid.
    EXPECT_TRUE(hull.GetHullMesh().point_list.IsEmpty());
    triangles[2] = 2;
    EXPECT_TRUE(hull.SetHull(&body, vertices, triangles));
    EXPECT_EQ(hull.GetHullMesh().point_list.count, 3u);
}

namespace
{
// The part of a polygon where the linear height function is below 0, by Sutherland–Hodgman against that plane.
std::vector<std::pair<qzvector3d, double>> ClipBelow(const std::vector<std::pair<qzvector3d, double>>& polygon)
{
    std::vector<std::pair<qzvector3d, double>> out;
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const auto& [p, hp] = polygon[i];
        const auto& [q, hq] = polygon[(i + 1) % polygon.size()];
        if (hp <= 0.0)
        {
            out.push_back(polygon[i]);
        }
        // Strict on both sides, so a corner at height 0 is kept once by the test above and not
        // added again as a crossing.
        if ((hp < 0.0 && hq > 0.0) || (hp > 0.0 && hq < 0.0))
        {
            // The fraction of the way from p to q where the height reaches 0: heights -1 and 3
            // give -1 / -4 = 0.25. The signs differ, so the divisor cannot be 0.
            const double f = hp / (hp - hq);
            out.push_back({{p.x + f * (q.x - p.x), p.y + f * (q.y - p.y), p.z + f * (q.z - p.z)}, 0.0});
        }
    }
    return out;
}

double PolygonArea(const std::vector<std::pair<qzvector3d, double>>& polygon)
{
    qzvector3d sum;
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        // Summed around the closed loop, the cross products add up to twice the area vector
        // wherever the origin lies, provided the polygon is flat. The corners (0,0,0), (1,0,0),
        // (0,1,0) give (0, 0, 1) and the area 0.5.
        sum = qzbodymath_Add(sum, qzbodymath_Cross(polygon[i].first, polygon[(i + 1) % polygon.size()].first));
    }
    return 0.5 * std::sqrt(qzbodymath_Dot(sum, sum));
}
} // namespace

// Outside reference: the submerged share of a triangle is its clip against the (wavy) water plane. The swimmer's
// drag along a velocity in the triangle's plane is ρ × DynamicFriction / 2 × |v|² per submerged square metre, which
// gives the area it clipped.
TEST(swimmer, SubmergedAreaOfRandomTrianglesMatchesAnIndependentClip)
{
    // A fixed seed makes failures repeatable with the same standard library; the distribution's
    // algorithm is left open by the standard, so another library may draw other triangles.
    std::mt19937 random(1729);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    int partial = 0;
    for (int n = 0; n < 400; ++n)
    {
        SCOPED_TRACE(n);
        hull_mesh mesh;
        for (int i = 0; i < 3; ++i)
        {
            mesh.points.PushBack({float(coordinate(random)), float(coordinate(random)), float(coordinate(random))});
        }
        for (uint32_t i : {0u, 1u, 2u})
        {
            mesh.indices.PushBack(i);
        }
        qzvector3d corners[3];
        for (int i = 0; i < 3; ++i)
        {
            // Read back from the stored floats, so the reference clips the same rounded corners as
            // the swimmer.
            corners[i] = {mesh.points[i].x, mesh.points[i].y, mesh.points[i].z};
        }
        const qzvector3d normal =
            qzbodymath_Cross(qzbodymath_Subtract(corners[1], corners[0]), qzbodymath_Subtract(corners[2], corners[0]));
        const double area = 0.5 * std::sqrt(qzbodymath_Dot(normal, normal));
        // Slivers are skipped because both shares are divided by the area, which would magnify
        // rounding errors.
        if (area < 1e-3)
        {
            continue;
        }
        const double level = 0.9 * coordinate(random);
        const double t = 5.0 + 5.0 * coordinate(random);
        const qzvector3d position = {0.0, 3.0 * coordinate(random), 0.0};
        const qzvector3d edge = qzbodymath_Subtract(corners[1], corners[0]);
        // 2 m/s along an edge keeps the motion in the triangle's plane, so it meets friction but
        // no head-on pressure.
        const qzvector3d velocity = qzbodymath_Scale(edge, 2.0 / std::sqrt(qzbodymath_Dot(edge, edge)));

        scenery_water water(level);
        float_rig rig(std::move(mesh));
        rig.Evaluate(position, t, velocity);

        std::vector<std::pair<qzvector3d, double>> triangle;
        for (const qzvector3d& c : corners)
        {
            // The wave offset is added to the corner's height, so a positive one lowers the
            // surface there. It is taken at the corners only and is linear in between, which makes
            // the cut a straight line.
            const double height = c.z + position.z - level + swimmer::GetWaveOffset(c.y + position.y, t);
            triangle.push_back({c, height});
        }
        const double expected = PolygonArea(ClipBelow(triangle)) / area;
        // Buoyancy acts along the normal, at right angles to the velocity, so this projection
        // removes it. Dividing by the speed of 2 leaves the friction force in newtons.
        const double along = qzbodymath_Dot(rig.body.GetForce(), velocity) / 2.0;
        // Solves F = -½ ρ · DynamicFriction · |v|² · A for A, with |v|² = 4; one wet square metre
        // gives about 5.55 N.
        const double clipped = along / (-0.5 * kRho * rig.hull.GetDynamicFriction() * 4.0) / area;
        EXPECT_NEAR(clipped, expected, 1e-9);
        // Counts the triangles that are really cut, so the test cannot pass on wholly wet or
        // wholly dry ones alone.
        partial += expected > 0.0 && expected < 1.0 ? 1 : 0;
    }
    EXPECT_GT(partial, 100); // most cases cut the triangle
}
