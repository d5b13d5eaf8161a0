#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/types/qzmemberbase.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/bodies/wheelhull.h"
#include "physics/collision/qzcontactsolver_sphere.h"
#include "physics/collision/qzcontactsolver_testing.h"
#include "physics/collision/qzground.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzdebugdraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr double kWheelG = rigidbody::kGravity;

// The shared ground map with one dip depth everywhere (green component), through a loader of our own.
uint8_t g_Green = 0;

bool UniformLoader(const char*, qzground_image& image)
{
    image.width = 256;
    image.height = 256;
    image.components = 4;
    image.pixels = qzlist<uint8_t>(uint64_t(256) * 256 * 4);
    for (uint64_t i = 0; i < uint64_t(256) * 256; ++i)
    {
        image.pixels[4 * i + 1] = g_Green;
    }
    return true;
}

void UseUniformGround(uint8_t green)
{
    g_Green = green;
    const qzground::ImageLoader previous = qzground::GetImageLoader();
    qzground::SetImageLoader(&UniformLoader);
    qzground::Get().Reload();
    qzground::SetImageLoader(previous);
}

// A plane through the origin tilted by angle about y, falling along +x, of the given surface kind.
std::vector<qzcollision_worldtriangle> Plane(double angle, int32_t kind, double half = 200.0)
{
    // Shifted along y so that the diagonal between its two triangles passes beside the origin.
    const double t = std::tan(angle);
    const double y0 = -half + 1.0;
    const double y1 = half + 1.0;
    const qzvector3d a = {-half, y0, half * t};
    const qzvector3d b = {half, y0, -half * t};
    const qzvector3d c = {half, y1, -half * t};
    const qzvector3d d = {-half, y1, half * t};
    return {{a, b, c, kind}, {a, c, d, kind}};
}

qzvector3d Sum(const qzvector3d& a, const qzvector3d& b)
{
    return qzbodymath_Add(a, b);
}

qzvector3d Times(const qzvector3d& a, double s)
{
    return qzbodymath_Scale(a, s);
}

double WheelNorm(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}

void ExpectWheelNear(const qzvector3d& a, const qzvector3d& b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// One wheel of radius 0.5 m and K 1000 N/m at the centre of a resting 1 kg body, for single evaluations.
struct single_wheel
{
    static constexpr double kRadius = 0.5;
    static constexpr double kK = 1000.0;

    // The wheel's bottom stands compression below the origin of the ground.
    explicit single_wheel(double compression, const qzvector3d& y0 = {0.0, 1.0, 0.0})
    {
        const qzvector3d centre = {0.0, 0.0, kRadius - compression};
        body.SetR0(centre);
        body.Initialise();
        wheel.SetName(qzstring::ConstructFromChars(5, "Wheel"));
        wheel.SetBody(&body);
        wheel.SetShape(kK, 0.0, kRadius, centre);
        wheel.SetAxes({1.0, 0.0, 0.0}, y0, {0.0, 0.0, 1.0});
        wheel.SetTelemetry(&hub);
        wheel.Initialise();
    }

    // One force evaluation from the given states; the body's accumulators hold the wheel's force alone.
    qzvector3d Evaluate()
    {
        wheel.CollideStatic(0.01);
        body.ClearAccumulators();
        wheel.Compute(0.0);
        return body.GetForce();
    }

    void SetStates(double angle, double spin, const qzvector3d& anchor)
    {
        const double y[5] = {angle, spin, anchor.x, anchor.y, anchor.z};
        wheel.SetStates(0.0, y);
    }

    rigidbody body;
    telemetry hub;
    wheelhull wheel;
};

// The three-wheel test vehicle: 10 kg, centre of mass 0.3 m up, nose wheel 0.8 m ahead and main wheels
// 0.2 m behind and 0.4 m to either side, so the nose carries 1/5 of the weight and each main wheel 2/5.
struct tricycle
{
    static constexpr double kMass = 10.0;
    static constexpr double kRadius = 0.1;
    static constexpr double kK = 5000.0;
    static constexpr double kD = 150.0;
    static constexpr double kStep = 0.0005; // s
    static constexpr int kSubSteps = 20;    // a frame of 10 ms
    static constexpr double kShares[3] = {0.2, 0.4, 0.4};

    tricycle(double rolling, double lateral, double brakeCoefficient, double slope = 0.0, double brake = -1.0)
    {
        world.Add(Plane(slope, 32));
        body.SetMass(kMass);
        body.SetInertiaLength({1.0, 0.8, 0.3});
        body.SetR0({0.0, 0.0, 0.3});
        body.Initialise();
        const qzvector3d centres[3] = {{0.8, 0.0, kRadius}, {-0.2, 0.4, kRadius}, {-0.2, -0.4, kRadius}};
        stepper.Add(&body);
        for (int i = 0; i < 3; ++i)
        {
            wheels[i].SetBody(&body);
            wheels[i].SetShape(kK, kD, kRadius, centres[i]);
            wheels[i].SetFriction(rolling, lateral, brakeCoefficient, 0.1);
            if (brake >= 0.0)
            {
                wheels[i].GetBrakeControl().function = [brake] { return brake; };
            }
            wheels[i].Initialise();
            stepper.Add(&wheels[i]);
        }
        if (slope != 0.0)
        {
            // Turned about the origin, where the plane passes, so the wheels rest on it.
            const qzmatrix3d turn = qzmatrix3d::FromAxisAngle(slope, {0.0, 1.0, 0.0});
            body.Place({}, turn);
            for (wheelhull& wheel : wheels)
            {
                wheel.Place({}, turn);
            }
        }
        stepper.Prepare();
    }

    void Run(double seconds)
    {
        const int frames = int(std::lround(seconds / (kStep * kSubSteps)));
        for (int frame = 0; frame < frames; ++frame)
        {
            for (wheelhull& wheel : wheels)
            {
                wheel.CollideStatic(kStep * kSubSteps);
            }
            stepper.Step(kStep, kSubSteps);
        }
    }

    // Along the slope, downhill positive.
    double Speed() const { return qzbodymath_Dot(body.GetVelocity(), body.GetAxisX()); }

    contact_world world;
    rigidbody body;
    wheelhull wheels[3];
    body_stepper stepper;
};
} // namespace

TEST(wheelhull, RegistersItsPropertiesInOrderWithTheirDefaults)
{
    const qztype& type = wheelhull::GetType();
    const char* keys[] = {"K",
                          "D",
                          "Radius",
                          "CorneringFactor",
                          "Body",
                          "R0",
                          "X0",
                          "Y0",
                          "Z0",
                          "BrakeControl",
                          "RollingFrictionCoefficient",
                          "LateralFrictionCoefficient",
                          "BrakeCoefficient",
                          "Load",
                          "Speed"};
    ASSERT_EQ(type.GetMembers().GetCount(), std::size(keys));
    for (uint64_t i = 0; i < std::size(keys); ++i)
    {
        EXPECT_EQ(std::string(type.GetMembers()[i]->GetName().text, type.GetMembers()[i]->GetName().length), keys[i]);
    }
    EXPECT_TRUE(type.IsDerivedFrom(qzuniverse::GetType()));

    qztyped_pointer made = qzuniverse::GetType().CreateByName("wheelhull", 9);
    ASSERT_NE(made.object, nullptr);
    wheelhull* wheel = static_cast<wheelhull*>(static_cast<qzuniverse*>(made.object));
    // The loader's automatic hulls know the class by its name.
    EXPECT_EQ(qzuniverse_As<qzmodel_class::wheelhull>(wheel), wheel);
    EXPECT_EQ(wheel->GetRadius(), 0.5);
    EXPECT_EQ(wheel->GetBody(), nullptr);
    EXPECT_EQ(wheel->GetContinuousStateCount(), 5);
    EXPECT_EQ(wheel->GetDiscreteStateSize(), 0);
    EXPECT_NE(wheel->GetSphereRecord(), nullptr);
    // It never offers its contact record to the pairing between models.
    qzcontactsolver* record = nullptr;
    EXPECT_FALSE(wheel->GetContactRecord(&record));
    int32_t kinds[5] = {};
    wheel->DescribeStates(kinds);
    const int32_t expected[5] = {0x20001, 0x20000, 0x30000, 0x30000, 0x30000};
    EXPECT_TRUE(std::equal(std::begin(kinds), std::end(kinds), std::begin(expected)));
    const double* ground = wheel->GetGround();
    EXPECT_EQ(ground[2], 1.0);
    delete wheel;
}

TEST(wheelhull, EdgeCasesOfOneEvaluation)
{
    // The shared map at full depth, so a rough surface lowers the ground by a quarter of its roughness.
    UseUniformGround(255);
    enum class phase
    {
        air,
        first,
        holding,
        released,
    };

    struct edge_case
    {
        const char* label;
        int32_t surface;
        double slope;                 // rad
        double compression;           // m, of the bottom point below the undipped ground
        double brake;                 // < 0: unconnected
        std::optional<double> anchor; // m along fwd from the dipped contact point; none: first contact
        qzvector3d y0;
        phase expectedPhase;
        double normal;       // N, expected spring force
        double longitudinal; // N, expected along fwd
    };

    const qzvector3d y0 = {0.0, 1.0, 0.0};
    // clang-format off
    const edge_case cases[] = {
        {"in the air, brake clamped",   32, 0.0, -0.1,  7.0, 0.0,     y0, phase::air,      0.0,  0.0},
        {"water kind 33 ignored",       33, 0.0, 0.02,  -1., 0.0,     y0, phase::air,      0.0,  0.0},
        {"first contact",               32, 0.0, 0.02,  -1., {},      y0, phase::first,    20.0, 0.0},
        {"holding inside the limit",    32, 0.0, 0.02,  -1., -0.0005, y0, phase::holding,  20.0, -0.5},
        {"rolling limit N c",           32, 0.0, 0.02,  -1., -0.003,  y0, phase::holding,  20.0, -0.8},
        {"brake raises the limit",      32, 0.0, 0.02,  0.5, -0.003,  y0, phase::holding,  20.0, -3.0},
        {"friction circle caps brake",  32, 0.0, 0.02,  1.0, -0.05,   y0, phase::holding,  20.0, -20.0},
        {"released anchor",             32, 0.0, 0.02,  -1., 0.25,    y0, phase::released, 20.0, 0.0},
        {"slope hold below the limit",  32, 0.3, 0.02,  -1., 0.0004,  y0, phase::holding,  20.0, 0.4},
        {"slope beyond the limit",      32, 0.3, 0.02,  -1., 0.003,   y0, phase::holding,  20.0, 0.04 * 20.0},
        {"plain surface: no dip",       32, 0.0, 0.02,  0.5, -0.05,   y0, phase::holding,  20.0, -0.54 * 20.0},
        {"damage surface: no dip",      40, 0.0, 0.02,  0.5, -0.05,   y0, phase::holding,  20.0, -0.54 * 20.0},
        {"grass dips 0.0125 m",         35, 0.0, 0.02,  -1., -0.003,  y0, phase::holding,  7.5,  -7.5 * (0.025 + 0.04)},
        {"hard surface dips 0.00025 m", 34, 0.0, 0.02,  -1., -0.003,  y0, phase::holding,  19.75,
                                                                                             -19.75 * (0.0005 + 0.04)},
        {"dirt dips 0.05 m: no load",   37, 0.0, 0.02,  -1., -0.003,  y0, phase::holding,  0.0,  0.0},
        {"high bits of the kind",       32 + 64 + 3, 0.0, 0.02, -1., -0.003, y0, phase::holding, 7.5,
                                                                                             -7.5 * (0.025 + 0.04)},
        {"Y0 without effect",           32, 0.0, 0.02,  -1., -0.003,  {0.3, -2.0, 0.7}, phase::holding, 20.0, -0.8},
    };
    // clang-format on
    for (const edge_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        contact_world world;
        world.Add(Plane(c.slope, c.surface, 5.0));
        // The collision world keeps float32 vertices: a tilted plane's points are good to about 1e-7 m.
        const double tolerance = c.slope != 0.0 ? 1e-6 : 1e-12;
        single_wheel rig(c.compression / std::cos(c.slope), c.y0);
        if (c.brake >= 0.0)
        {
            const double brake = c.brake;
            rig.wheel.GetBrakeControl().function = [brake] { return brake; };
        }
        const double roughness[] = {0.0, 0.0, 0.001, 0.05, 0.1, 0.2, 0.2, 0.2, 0.0};
        const uint32_t low = uint32_t(c.surface) & 31u;
        const double dip = (low < 9 ? roughness[low] : 0.0) * 0.25;
        const qzvector3d n = {std::sin(c.slope), 0.0, std::cos(c.slope)};
        const qzvector3d fwd = {std::cos(c.slope), 0.0, -std::sin(c.slope)};
        const qzvector3d lat = qzbodymath_Cross(n, fwd);
        const qzvector3d bottom = {0.0, 0.0, -c.compression / std::cos(c.slope)};
        const qzvector3d dipped = {0.0, 0.0, -dip};
        const double spin = 2.0;

        if (c.anchor.has_value())
        {
            rig.Evaluate(); // the first contact makes the anchor valid
            rig.SetStates(0.0, spin, Sum(dipped, Times(fwd, *c.anchor)));
        }
        else
        {
            rig.SetStates(0.0, spin, {0.3, 0.2, 0.1});
        }
        rig.hub.SetStates(0.0, std::vector<double>(8, 0.0).data()); // clears the contact-seen flag
        const qzvector3d anchorBefore = rig.wheel.GetAnchor();
        const qzvector3d force = rig.Evaluate();
        const double* ground = rig.wheel.GetGround();
        const double b = c.brake < 0.0 ? 0.0 : std::min(c.brake, 1.0);

        if (c.expectedPhase == phase::air)
        {
            ExpectWheelNear(force, {}, 0.0);
            EXPECT_EQ(rig.wheel.GetLoad(), 0.0);
            EXPECT_EQ(ground[0], 0.0);
            EXPECT_EQ(ground[1], 0.0);
            EXPECT_EQ(ground[2], 1.0);
            EXPECT_EQ(ground[3], 0.0);
            EXPECT_FALSE(rig.wheel.IsAnchorValid());
            EXPECT_FALSE(rig.hub.GetContactSeen());
            // The spin decays at (1 + 100 b) per second; the anchor trails the bottom point.
            EXPECT_DOUBLE_EQ(rig.wheel.GetSpinAcceleration(), -(1.0 + 100.0 * b) * spin);
            ExpectWheelNear(rig.wheel.GetAnchorDrive(), qzbodymath_Subtract(bottom, anchorBefore), 1e-12);
            continue;
        }
        // Contact: the record and the telemetry carry the undipped hit.
        EXPECT_NEAR(ground[0], n.x, 1e-6);
        EXPECT_NEAR(ground[2], n.z, 1e-6);
        EXPECT_NEAR(ground[3], 0.0, tolerance);
        EXPECT_TRUE(rig.hub.GetContactSeen());
        ExpectWheelNear(rig.hub.GetContactPoint(), {}, tolerance);
        EXPECT_TRUE(rig.wheel.IsAnchorValid());

        double longitudinal = c.longitudinal;
        double lateral = 0.0;
        if (c.expectedPhase == phase::first)
        {
            // The anchor sits exactly at the contact point: normal force, no friction.
            ExpectWheelNear(rig.wheel.GetAnchor(), dipped, 1e-12);
            longitudinal = 0.0;
        }
        const qzvector3d expected = Sum(Times(n, c.normal), Sum(Times(fwd, longitudinal), Times(lat, lateral)));
        ExpectWheelNear(force, expected, 1e-6 + single_wheel::kK * tolerance);
        // Load is the whole force, friction included.
        EXPECT_NEAR(rig.wheel.GetLoad(), WheelNorm(expected), 1e-6 + single_wheel::kK * tolerance);
        EXPECT_NEAR(rig.wheel.GetLoad(), std::hypot(c.normal, longitudinal), 1e-6 + single_wheel::kK * tolerance);

        if (c.expectedPhase == phase::released)
        {
            // Pulled back towards the contact point at its full distance.
            ExpectWheelNear(rig.wheel.GetAnchorDrive(), qzbodymath_Subtract(dipped, rig.wheel.GetAnchor()), 1e-12);
            EXPECT_DOUBLE_EQ(rig.wheel.GetSpinAcceleration(), -spin);
        }
        if (c.expectedPhase == phase::holding)
        {
            // A resting wheel: the spin relaxes towards 0 at 100 per second.
            EXPECT_NEAR(rig.wheel.GetSpinAcceleration(), -100.0 * spin, 1e-9);
            // Inside the limits the anchor drive has no tangential part: the anchor stays (static friction).
            const double stretch = *c.anchor * single_wheel::kK;
            const bool limited = std::fabs(std::fabs(stretch) - std::fabs(longitudinal)) > 1e-9;
            const double tangential = qzbodymath_Dot(rig.wheel.GetAnchorDrive(), fwd);
            if (limited)
            {
                // Beyond a limit it slides to where the spring force equals that limit.
                EXPECT_NEAR(tangential, (longitudinal - stretch) / single_wheel::kK, tolerance);
            }
            else
            {
                EXPECT_NEAR(tangential, 0.0, tolerance);
            }
        }
    }
}

TEST(wheelhull, RollingSidewaysDriftsTheAnchorWithTheLateralForce)
{
    UseUniformGround(0);
    contact_world world;
    world.Add(Plane(0.0, 32));
    // Rolling forwards then backwards with the anchor stretched back (beyond the rolling limit) and to the side.
    for (const double speed : {3.0, -3.0})
    {
        SCOPED_TRACE(speed);
        single_wheel rig(0.02);
        rig.body.SetVelocity({speed, 0.0, 0.0}, {});
        rig.Evaluate();
        const double along = speed > 0.0 ? -0.003 : 0.003;
        rig.SetStates(0.0, 0.0, {along, 0.004, 0.0});
        const qzvector3d force = rig.Evaluate();
        const double normal = 20.0;
        const double fLat = single_wheel::kK * 0.004;            // 4 N, inside the circle of 20 N
        const double fLon = std::copysign(normal * 0.04, along); // the rolling limit, 0.8 N
        const double drift = 0.1 * fLat / normal * along * (speed > 0 ? 1.0 : -1.0);
        EXPECT_NEAR(force.x, fLon, 1e-9);
        EXPECT_NEAR(force.y, fLat, 1e-9);
        const qzvector3d drive = rig.wheel.GetAnchorDrive();
        EXPECT_NEAR(drive.y, fLat / single_wheel::kK + drift - 0.004, 1e-12);
        EXPECT_NEAR(drive.x, fLon / single_wheel::kK - along, 1e-12);
        // Rolling spins the wheel up towards −v / Radius.
        EXPECT_NEAR(rig.wheel.GetSpinAcceleration(), 100.0 * (-speed / single_wheel::kRadius), 1e-9);
    }
}

TEST(wheelhull, DampingActsAlongTheNormalAndIsNotClamped)
{
    UseUniformGround(0);
    contact_world world;
    world.Add(Plane(0.0, 32));
    single_wheel rig(0.001);
    rig.wheel.SetShape(single_wheel::kK, 50.0, single_wheel::kRadius, {0.0, 0.0, single_wheel::kRadius - 0.001});
    rig.wheel.Initialise();
    // Leaving the ground at 1 m/s: the damper pulls harder than the 1 N spring pushes.
    rig.body.SetVelocity({0.0, 0.0, 1.0}, {});
    const qzvector3d force = rig.Evaluate();
    EXPECT_NEAR(force.z, 1.0 - 50.0, 1e-9);
    EXPECT_NEAR(rig.wheel.GetLoad(), 49.0, 1e-9);
}

TEST(wheelhull, RollingDirectionAlongTheNormalGivesTheNormalForceOnly)
{
    contact_world world;
    world.Add(Plane(0.0, 32));
    single_wheel rig(0.02);
    rig.wheel.SetAxes({0.0, 0.0, 1.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0});
    rig.wheel.Initialise();
    rig.Evaluate();
    rig.SetStates(0.0, 0.0, {0.01, 0.01, 0.0});
    const qzvector3d force = rig.Evaluate();
    ExpectWheelNear(force, {0.0, 0.0, 20.0}, 1e-9);
    EXPECT_TRUE(std::isfinite(rig.wheel.GetAnchorDrive().x));
}

TEST(wheelhull, InertWithoutBodyOrSpring)
{
    UseUniformGround(0);
    contact_world world;
    world.Add(Plane(0.0, 32));

    struct inert_case
    {
        const char* label;
        double k;
        bool body;
        double radius;
    };

    const inert_case cases[] = {{"K zero", 0.0, true, 0.5},
                                {"K negative", -5.0, true, 0.5},
                                {"no body", 1000.0, false, 0.5},
                                {"no radius", 1000.0, true, 0.0}};
    for (const inert_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        single_wheel rig(0.02);
        // A working wheel first, spinning with a stretched anchor, then made inert as an edited model would be:
        // nothing of that last evaluation may keep driving its states.
        rig.Evaluate();
        rig.SetStates(0.0, 2.0, {0.01, 0.01, 0.0});
        rig.Evaluate();
        ASSERT_GT(rig.wheel.GetLoad(), 0.0);
        rig.wheel.SetShape(c.k, 0.0, c.radius, {0.0, 0.0, 0.48});
        rig.wheel.SetBody(c.body ? &rig.body : nullptr);
        qzcollision_logcapture log;
        rig.wheel.Initialise();
        EXPECT_TRUE(rig.wheel.IsInert());
        EXPECT_EQ(log.Count("(wheel 'Wheel' needs a Body, K > 0 and Radius > 0"), 1);
        rig.wheel.CollideStatic(0.01);
        const qzvector3d force = rig.Evaluate();
        ExpectWheelNear(force, {}, 0.0);
        EXPECT_EQ(rig.wheel.GetLoad(), 0.0);
        double dy[5] = {1, 1, 1, 1, 1};
        const double y[5] = {};
        rig.wheel.GetDerivatives(0.0, y, dy);
        EXPECT_EQ(dy[0], 2.0); // the angle still follows the spin it has
        for (int i = 1; i < 5; ++i)
        {
            EXPECT_EQ(dy[i], 0.0) << i;
        }
    }
}

TEST(wheelhull, StatesMessagesScaleAndPlacement)
{
    single_wheel rig(0.02);
    rig.SetStates(1.5, -4.0, {1.0, 2.0, 3.0});
    double y[5] = {};
    rig.wheel.GetStates(y);
    const double states[5] = {1.5, -4.0, 1.0, 2.0, 3.0};
    EXPECT_TRUE(std::equal(std::begin(y), std::end(y), std::begin(states)));
    EXPECT_DOUBLE_EQ(rig.wheel.GetSpeed(), -4.0 * 0.5);

    // The anchor's rate is 1000 × its drive; the angle follows the spin.
    contact_world world;
    world.Add(Plane(0.0, 32));
    rig.Evaluate();
    double dy[5] = {};
    rig.wheel.GetDerivatives(0.0, y, dy);
    EXPECT_EQ(dy[0], -4.0);
    EXPECT_EQ(dy[1], rig.wheel.GetSpinAcceleration());
    EXPECT_EQ(dy[2], 1000.0 * rig.wheel.GetAnchorDrive().x);
    EXPECT_EQ(dy[4], 1000.0 * rig.wheel.GetAnchorDrive().z);

    body_messagenames names;
    rig.wheel.RegisterMessageNames(names);
    ASSERT_EQ(names.m_Names.GetCount(), 3u);
    qzmessagepump pump;
    rig.wheel.WriteMessages(pump);
    std::vector<qzmessagepump_record> records;
    pump.ForEachRecord([&](const qzmessagepump_record& r) { records.push_back(r); });
    ASSERT_EQ(records.size(), 3u);
    const uint32_t types[3] = {2, 2, 10};
    const uint32_t sizes[3] = {8, 8, 32};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(records[i].GetID(), (1u << 16) | (1024u + i));
        EXPECT_EQ(records[i].GetType(), types[i]);
        EXPECT_EQ(records[i].size, sizes[i]);
        EXPECT_TRUE(records[i].IsInterpolated());
        EXPECT_FALSE(records[i].IsLocalOnly());
    }
    double ground[4] = {};
    std::memcpy(ground, pump.GetData() + records[2].GetPayloadOffset(), sizeof(ground));
    EXPECT_EQ(ground[2], 1.0);
    EXPECT_NEAR(ground[3], 0.0, 1e-12);
    double angle = 0.0;
    std::memcpy(&angle, pump.GetData() + records[0].GetPayloadOffset(), sizeof(angle));
    EXPECT_EQ(angle, 1.5);
    // A full pump takes none of the payloads.
    qzmessagepump full(4);
    rig.wheel.WriteMessages(full);
    EXPECT_EQ(full.GetLength(), 0u);

    // Scale: K by k s², Radius and R0 by s; a doubled wheel with k 1 compresses half as far under twice the
    // radius, so the same body sees a spring of 4000 N/m from a bottom 2 × 0.48 − 1 = −0.04 m deep.
    rig.wheel.ApplyScale(2.0, 1.0);
    EXPECT_EQ(rig.wheel.GetRadius(), 1.0);
    EXPECT_EQ(rig.wheel.GetR0().z, 0.96);
    rig.body.SetR0({0.0, 0.0, 0.96});
    rig.body.Initialise();
    rig.wheel.Initialise();
    const qzvector3d force = rig.Evaluate();
    EXPECT_NEAR(force.z, 4000.0 * 0.04, 1e-9);

    // Place moves the anchor as a body's position moves.
    rig.SetStates(0.0, 0.0, {1.0, 0.0, 0.0});
    rig.wheel.Place({10.0, 0.0, 0.0}, qzmatrix3d::FromAxisAngle(M_PI / 2.0, {0.0, 0.0, 1.0}));
    ExpectWheelNear(rig.wheel.GetAnchor(), {10.0, 1.0, 0.0}, 1e-12);
}

TEST(wheelhull, DrawsItsCircleWhileDebugDrawing)
{
    single_wheel rig(0.02);
    qzdebugdraw& draw = qzdebugdraw::Get();
    draw.ClearLines();
    draw.SetOn(true);
    draw.SetRecording(true);
    double y[5] = {};
    double dy[5] = {};
    rig.wheel.GetDerivatives(0.0, y, dy);
    draw.SetOn(false);
    draw.SetRecording(false);
    qzlist<qzdebugdraw_vertex> vertices;
    ASSERT_TRUE(draw.CopyVertices(vertices));
    draw.ClearLines();
    ASSERT_EQ(vertices.GetCount(), 36u); // 18 segments
    // Cyan, through the wheel centre ± Radius along x and ± half the diameter along z.
    EXPECT_EQ(vertices[0].r, 0.0f);
    EXPECT_EQ(vertices[0].g, 1.0f);
    EXPECT_EQ(vertices[0].b, 1.0f);
    EXPECT_NEAR(vertices[0].x, 0.5, 1e-6);
    EXPECT_NEAR(vertices[0].z, 0.48, 1e-6);
}

// Outside references: a tricycle on flat plain ground against the textbook rolling-resistance law F = C N.
TEST(wheelhull, StaticCompressionIsEachWheelsShareOfTheWeightOverK)
{
    tricycle car(0.04, 1.0, 1.0);
    car.Run(3.0);
    const double weight = tricycle::kMass * kWheelG;
    const qzvector3d bottoms[3] = {{0.8, 0.0, 0.0}, {-0.2, 0.4, 0.0}, {-0.2, -0.4, 0.0}};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const qzvector3d bottom = car.body.BodyToWorldPoint(car.body.ModelToBody(bottoms[i]));
        EXPECT_NEAR(-bottom.z, tricycle::kShares[i] * weight / tricycle::kK,
                    0.01 * tricycle::kShares[i] * weight / tricycle::kK);
        EXPECT_NEAR(car.wheels[i].GetLoad(), tricycle::kShares[i] * weight, 0.01 * tricycle::kShares[i] * weight);
    }
    EXPECT_NEAR(WheelNorm(car.body.GetVelocity()), 0.0, 1e-4);
}

TEST(wheelhull, CoastingAndBrakingDecelerateAtTheCoefficientTimesG)
{
    struct brake_case
    {
        const char* label;
        double rolling;
        double lateral;
        double brakeCoefficient;
        double brake; // < 0: unconnected
        double deceleration;
    };

    const brake_case cases[] = {
        {"coasting", 0.04, 1.0, 1.0, -1.0, 0.04 * kWheelG},
        {"coasting on harder tyres", 0.015, 1.0, 1.0, 0.0, 0.015 * kWheelG},
        {"full brake", 0.04, 1.0, 0.5, 1.0, (0.04 + 0.5) * kWheelG},
        {"full brake capped by the friction circle", 0.04, 0.8, 1.0, 1.0, 0.8 * kWheelG},
    };
    for (const brake_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        tricycle car(c.rolling, c.lateral, c.brakeCoefficient, 0.0, c.brake);
        car.Run(1.0);
        car.body.SetVelocity({10.0, 0.0, 0.0}, {});
        car.Run(0.2);
        const double v0 = car.Speed();
        car.Run(0.8);
        const double v1 = car.Speed();
        ASSERT_GT(v1, 0.5);
        EXPECT_NEAR((v0 - v1) / 0.8, c.deceleration, 0.03 * c.deceleration);
        // Rolling straight: no sideways creep.
        EXPECT_NEAR(car.body.GetVelocity().y, 0.0, 1e-6);
    }
}

TEST(wheelhull, HoldsOnASlopeWhileTheTangentStaysBelowTheRollingCoefficient)
{
    const double rolling = 0.04;
    const double angles[] = {std::atan(0.8 * rolling), std::atan(1.5 * rolling)};
    for (const double angle : angles)
    {
        SCOPED_TRACE(std::tan(angle));
        tricycle car(rolling, 1.0, 1.0, angle);
        ASSERT_LT(car.body.GetAxisX().z, 0.0); // nose downhill
        car.Run(1.0);
        const qzvector3d start = car.body.GetPosition();
        const double v0 = car.Speed();
        car.Run(2.0);
        const double moved = WheelNorm(qzbodymath_Subtract(car.body.GetPosition(), start));
        if (std::tan(angle) < rolling)
        {
            EXPECT_LT(moved, 1e-4);
            EXPECT_LT(std::fabs(car.Speed()), 1e-4);
        }
        else
        {
            const double expected = kWheelG * (std::sin(angle) - rolling * std::cos(angle));
            EXPECT_NEAR((car.Speed() - v0) / 2.0, expected, 0.05 * expected);
        }
    }
}

TEST(wheelhull, AllocatesNothingAfterConstruction)
{
    UseUniformGround(255);
    tricycle car(0.04, 1.0, 1.0, 0.0, 0.3);
    car.world.Add(WithSurface(MakeSquare(-5.0, -5.0, 5.0, 5.0, 0.001), 35)); // a rough patch: the map is read
    qzground::Get();
    car.Run(0.05); // the collision world's working storage grows once
    car.body.SetVelocity({2.0, 0.5, 0.0}, {});
    const int64_t allocations = qzmemory_GetAllocationCount();
    car.Run(0.5);
    EXPECT_EQ(qzmemory_GetAllocationCount(), allocations);
    EXPECT_GT(car.wheels[0].GetLoad(), 0.0);
    UseUniformGround(0);
}
