/*
 * Checks the force and torque a sail puts on its rigid body against vectors worked out by hand.
 * The force tests place a body, attach a sail and let aero_Compute return the load. The sail's
 * flow u is the velocity of its own point plus a constant (0, 8, 0), so a body at rest sees |u|² =
 * 64 and the scenery's wind changes nothing. The other tests cover scaling, a sail with no body
 * and the registered properties.
 */
#include "physics/aero/qzaeroflow_testing.h"
#include "physics/aero/sail.h"
#include "physics/bodies/rigidbody_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void ExpectSailVector(const qzvector3d& v, const qzvector3d& expected, double tolerance)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// A sail of area at the body's centre of mass, normal y0 in model coordinates.
void RigSail(sail& s, rigidbody& body, const qzvector3d& y0, double area)
{
    s.SetBody(&body);
    // Sharing the body's R0 leaves no lever arm, which is why the tests that use this helper
    // expect zero torque.
    s.SetR0(body.GetR0());
    s.SetAxes({1.0, 0.0, 0.0}, y0, {0.0, 0.0, 1.0});
    s.SetArea(area);
    s.Initialise();
}
} // namespace

TEST(sail, FeelsTheFixedWindWhateverTheScenerysWind)
{
    struct sail_case
    {
        const char* name;
        qzvector3d y0;
        qzvector3d force; // per ρ · Area · |u|²
    };

    // Makes (h, h, 0) a unit vector. With û = (0, 1, 0) this gives M = h and n − M û = (h, 0, 0),
    // so the lift is −2 h² = −1 along x.
    const double h = std::sqrt(0.5);
    // clang-format off
    const sail_case cases[] = {
        {"normal along the wind: drag only, 1 + 0.002", {0.0, 1.0, 0.0}, {0.0, -1.002, 0.0}},
        {"normal against the wind: the same",           {0.0, -1.0, 0.0}, {0.0, -1.002, 0.0}},
        {"edge-on: the sail's own drag only",           {1.0, 0.0, 0.0}, {0.0, -0.002, 0.0}},
        // M = √½: lift −2 M (n − M û) = (−1, 0, 0), drag −(½ + 0.002) û.
        {"45° to the wind",                             {h, h, 0.0},     {-1.0, -0.502, 0.0}},
    };
    // clang-format on
    aero_wind wind({20.0, -3.0, 1.0}); // never asked
    for (const sail_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rigidbody body;
        aero_PlaceBody(body, {0.0, 0.0, 0.0});
        sail s;
        RigSail(s, body, c.y0, 1.5);
        const double scale = qzatmosphere_GetDensity(body.GetPosition()) * 1.5 * 64.0;
        const aero_load load = aero_Compute(body, s);
        ExpectSailVector(load.force, qzbodymath_Scale(c.force, scale), 1e-12);
        ExpectSailVector(load.torque, {}, 1e-12);
    }
    // The wind object records the positions it is asked about, so an empty list shows that the
    // sail took its flow from elsewhere.
    EXPECT_TRUE(wind.m_Positions.empty());
}

TEST(sail, NormalForceCoefficientMatchesTheFlatPlateAtRightAngles)
{
    // Flat plate normal to the flow, two-dimensional: Cn ≈ 2.0 (Hoerner, Fluid-Dynamic Drag, ch. 3).
    rigidbody body;
    aero_PlaceBody(body, {0.0, 0.0, 0.0});
    sail s;
    RigSail(s, body, {0.0, 1.0, 0.0}, 0.8);
    const aero_load load = aero_Compute(body, s);
    const double q = 0.5 * qzatmosphere_GetDensity(body.GetPosition()) * 64.0;
    // At M = 1 the force is 1.002 ρ Area |u|², and dividing by ½ ρ Area |u|² doubles the factor to
    // 2.004.
    const double coefficient = std::sqrt(qzbodymath_Dot(load.force, load.force)) / (q * 0.8);
    EXPECT_NEAR(coefficient, 2.004, 1e-12);
    EXPECT_NEAR(coefficient, 2.0, 0.05);
}

TEST(sail, FollowsTheBodyAndTheFlowAtItsCentreOfEffort)
{
    rigidbody body;
    aero_PlaceBody(body, {0.0, 0.0, 500.0});
    sail s;
    s.SetBody(&body);
    s.SetR0({0.0, 0.0, 501.0}); // one metre up the mast
    s.SetArea(2.0);
    s.Initialise();
    // No axes were set on this sail, so this pins the default normal to +y.
    ExpectSailVector(s.GetBodyY(), {0.0, 1.0, 0.0}, 0.0);
    // Turned a quarter about z after Initialise: the normal, stored in body coordinates, turns to −x, and
    // the mast top swings with the roll rate.
    const qzquaterniond quarter = {std::sqrt(0.5), 0.0, 0.0, std::sqrt(0.5)};
    body.SetMotion(body.GetPosition(), {0.0, -3.0, 0.0}, quarter, {1.0, 0.0, 0.0});
    const qzvector3d normal = body.BodyToWorldVector(s.GetBodyY());
    ExpectSailVector(normal, {-1.0, 0.0, 0.0}, 1e-12);
    // u = (0, −3, 0) + (1, 0, 0) × (0, 0, 1) + (0, 8, 0) = (0, 4, 0); n ⊥ u.
    const double rho = qzatmosphere_GetDensity({0.0, 0.0, 500.0});
    // With n ⊥ u only the 0.002 term is left, times ρ, area 2 and |u|² = 16. The density is the
    // one at the body's centre, not at the mast top: the change over that metre would exceed the
    // tolerance.
    const qzvector3d f = {0.0, -0.002 * rho * 2.0 * 16.0, 0.0};
    const aero_load load = aero_Compute(body, s);
    ExpectSailVector(load.force, f, 1e-12);
    ExpectSailVector(load.torque, qzbodymath_Cross({0.0, 0.0, 1.0}, f), 1e-12);
    EXPECT_LT(rho, qzatmosphere_GetDensity({0.0, 0.0, 0.0})); // the density of its height
}

TEST(sail, DriftingWithTheWindFeelsNothing)
{
    rigidbody body;
    // The drift of −8 cancels the fixed flow of +8 exactly. With |u| = 0 the flow has no
    // direction, yet the load must still be zero; a NaN would fail the comparison.
    aero_PlaceBody(body, {0.0, 0.0, 0.0}, {0.0, -8.0, 0.0});
    sail s;
    RigSail(s, body, {0.0, 1.0, 0.0}, 1.0);
    const aero_load load = aero_Compute(body, s);
    ExpectSailVector(load.force, {}, 0.0);
    ExpectSailVector(load.torque, {}, 0.0);
}

TEST(sail, ScalesCentreByLengthAndAreaByItsSquare)
{
    sail s;
    s.SetR0({1.0, -2.0, 0.5});
    s.SetArea(0.3);
    // Only the first factor may act here: the area becomes 0.3 · 2² = 1.2, and the 7.0 must leave
    // both values alone.
    s.ApplyScale(2.0, 7.0);
    ExpectSailVector(s.GetR0(), {2.0, -4.0, 1.0}, 0.0);
    EXPECT_DOUBLE_EQ(s.GetArea(), 1.2);
}

TEST(sail, WithoutABodyIsInertAndSaysSoOnce)
{
    rigidbody body;
    aero_PlaceBody(body, {0.0, 0.0, 0.0}, {5.0, 0.0, 0.0});
    sail s;
    s.SetName(qzstring::ConstructFromChars(4, "Main"));
    s.SetArea(3.0);
    qztest_logcapture log;
    s.Initialise();
    const aero_load load = aero_Compute(body, s);
    ExpectSailVector(load.force, {}, 0.0);
    ExpectSailVector(load.torque, {}, 0.0);
    EXPECT_EQ(log.Count("WARNING"), 1) << log.GetText();
    EXPECT_EQ(log.Count("WARNING: sail 'Main' has no Body; it produces no force\n"), 1) << log.GetText();
}

TEST(sail, ZeroAreaGivesNoForce)
{
    rigidbody body;
    aero_PlaceBody(body, {0.0, 0.0, 0.0}, {3.0, 1.0, 0.0}, {0.0, 0.5, 0.0});
    sail s;
    RigSail(s, body, {0.0, 1.0, 0.0}, 0.0);
    const aero_load load = aero_Compute(body, s);
    ExpectSailVector(load.force, {}, 0.0);
    ExpectSailVector(load.torque, {}, 0.0);
}

TEST(sail, RegistersItsPropertiesWithTheirFlags)
{
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"Body", 0x810004}, {"R0", 0x17}, {"X0", 0x17},
                                                                    {"Y0", 0x17},       {"Z0", 0x17}, {"Area", 0x77}};
    // Comparing whole vectors checks the order of registration as well as the names and flags.
    EXPECT_EQ(aero_Registration(qztype::Get<sail>()), expected);
    sail s;
    EXPECT_EQ(s.GetContinuousStateCount(), 0);
    EXPECT_EQ(s.GetDiscreteStateSize(), 0);
}
