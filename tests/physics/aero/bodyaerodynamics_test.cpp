/*
 * Checks the drag of an ellipsoid-like body, given by three half axes and six coefficients, that
 * acts at an aerodynamic centre against the motion through the wind. Initialise derives the
 * projected areas and fills in missing coefficients, so the setters have to come before it;
 * evaluation then works on each body axis separately. The tests follow that path from the derived
 * values through a hand-calculated force and torque to a fall through a complete model. The drag
 * uses a fixed air factor instead of the density, so height makes no difference.
 */
#include "physics/aero/aircraft.h"
#include "physics/aero/bodyaerodynamics.h"
#include "physics/aero/qzaeroflow_testing.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmodel_run_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace
{
constexpr double kBodyAeroPi = std::numbers::pi;

// The tolerance is absolute and applies to each component. A tolerance of 0 demands equal values,
// though −0.0 still passes for 0.0.
void ExpectBodyAeroVector(const qzvector3d& v, const qzvector3d& expected, double tolerance)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// Initialise comes last because it computes the areas and fills empty coefficients from what has
// been set. The body may be null, which the test for a missing body relies on.
void RigBodyAero(bodyaerodynamics& aero, rigidbody* body, const qzvector3d& halfAxes, const std::array<double, 6>& cws)
{
    aero.SetBody(body);
    aero.SetHalfAxes(halfAxes.x, halfAxes.y, halfAxes.z);
    for (int32_t i = 0; i < 6; ++i)
    {
        aero.SetCWs(i, cws[static_cast<size_t>(i)]);
    }
    aero.Initialise();
}
} // namespace

TEST(bodyaerodynamics, DerivesTheProjectedAreasAndFillsMissingEntries)
{
    struct fill_case
    {
        const char* name;
        qzvector3d halfAxes;
        std::array<double, 6> cws;
        qzvector3d areas; // Ax, Ay, Az
        std::array<double, 6> filled;
    };

    // clang-format off
    const fill_case cases[] = {
        {"a slender body with one coefficient", {1.0, 0.5, 0.5}, {0.8, 0, 0, 0, 0, 0},
         {kBodyAeroPi * 0.25, kBodyAeroPi * 0.5, kBodyAeroPi * 0.5}, {0.8, 0.8, 0.8, 0.8, 0.8, 0.8}},
        {"side and top given", {2.0, 1.0, 0.5}, {0.3, 0.9, 1.2, 0, 0, 0},
         {kBodyAeroPi * 0.5, kBodyAeroPi, kBodyAeroPi * 2.0}, {0.3, 0.9, 1.2, 0.3, 0.9, 1.2}},
        {"only the side given", {2.0, 1.0, 0.5}, {0.3, 0.9, 0, 0, 0, 0},
         {kBodyAeroPi * 0.5, kBodyAeroPi, kBodyAeroPi * 2.0}, {0.3, 0.9, 0.3, 0.3, 0.9, 0.3}},
        {"all six given stay", {1.0, 1.0, 1.0}, {1, 2, 3, 4, 5, 6}, {kBodyAeroPi, kBodyAeroPi, kBodyAeroPi}, {1, 2, 3, 4, 5, 6}},
        {"no length: side and top take the front", {0.0, 0.5, 0.2}, {0, 0.7, 0, 0, 0, 0},
         {kBodyAeroPi * 0.1, kBodyAeroPi * 0.1, kBodyAeroPi * 0.1}, {0, 0.7, 0, 0, 0.7, 0}},
    };
    // clang-format on
    for (const fill_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rigidbody body;
        aero_PlaceBody(body, {});
        bodyaerodynamics aero;
        aero.ApplyScale(3.0, 27.0); // not scaled with the model
        RigBodyAero(aero, &body, c.halfAxes, c.cws);
        EXPECT_NEAR(aero.GetAreaX(), c.areas.x, 1e-15);
        EXPECT_NEAR(aero.GetAreaY(), c.areas.y, 1e-15);
        EXPECT_NEAR(aero.GetAreaZ(), c.areas.z, 1e-15);
        for (int32_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(aero.GetCWs(i), c.filled[static_cast<size_t>(i)]) << "entry " << i + 1;
        }
        EXPECT_EQ(aero.GetAirFactor(), 0.66);
    }
}

TEST(bodyaerodynamics, DragsEachBodyAxisAtTheCentreThroughTheWind)
{
    // Turned 90° about z: body x is world y, body y is world −x. The centre is given in body axes directly.
    const qzmatrix3d turned = qzmatrix3d::FromAxisAngle(kBodyAeroPi / 2.0, {0.0, 0.0, 1.0});
    rigidbody body;
    aero_PlaceBody(body, {0.0, 0.0, 3000.0}, {4.0, 10.0, -1.0}, {0.0, 0.0, 0.5}, turned);
    aircraft air;
    bodyaerodynamics aero;
    aero.SetAirData(&air);
    aero.SetAerodynamicCenter({2.0, 0.0, 0.0});
    RigBodyAero(aero, &body, {1.0, 0.5, 0.25}, {0.1, 0.6, 0.9, 0, 0, 0});
    aero_wind wind({1.0, 2.0, 0.0});

    const qzvector3d r = {0.0, 2.0, 0.0}; // body x, in the world
    // u = v + ω × r − w = (4, 10, −1) + (−1, 0, 0) − (1, 2, 0)
    const qzvector3d u = {2.0, 8.0, -1.0};
    // The factor multiplies the full speed, √69 ≈ 8.31, and not the speed along one axis. The drag
    // along an axis therefore also depends on the flow across it.
    const double v = 0.66 * std::sqrt(qzbodymath_Dot(u, u)); // no density: the same at any height
    // Along the turned axes u is 8, −2 and −1, as body x is world y and body y is world −x. Each
    // part is that component times its coefficient, the scaled speed and the projected area, for x
    // π · 0.5 · 0.25 = π · 0.125.
    const double px = 8.0 * 0.1 * v * kBodyAeroPi * 0.125;
    const double py = -2.0 * 0.6 * v * kBodyAeroPi * 0.25;
    const double pz = -1.0 * 0.9 * v * kBodyAeroPi * 0.5;
    const qzvector3d f = {py, -px, -pz}; // −(px e1 + py e2 + pz e3), e1 = y, e2 = −x
    const aero_load load = aero_Compute(body, aero, 2.5);
    ExpectBodyAeroVector(load.force, f, 1e-12);
    ExpectBodyAeroVector(load.torque, qzbodymath_Cross(r, f), 1e-12);
    // One evaluation asks for the wind once, at the aerodynamic centre rather than at the body's
    // origin, and under the aircraft's object ID.
    ASSERT_EQ(wind.m_Positions.size(), 1u);
    ExpectBodyAeroVector(wind.m_Positions[0], {0.0, 2.0, 3000.0}, 1e-12);
    EXPECT_EQ(wind.m_Flags, 0u);
    EXPECT_EQ(wind.m_ObjectID, air.GetObjectID());
    EXPECT_EQ(wind.m_Tolerance, 0.001);
}

TEST(bodyaerodynamics, ZeroHalfAxesOrCoefficientsGiveNoForce)
{
    struct zero_case
    {
        const char* name;
        qzvector3d halfAxes;
        std::array<double, 6> cws;
    };

    // With b = c = 0, all three areas are products containing a zero, even though a is 1. The body
    // moves, spins and has an offset centre, so any leftover area or coefficient would show as
    // force or torque.
    const zero_case cases[] = {
        {"no half axes", {0.0, 0.0, 0.0}, {0.5, 0.5, 0.5, 0, 0, 0}},
        {"a point along x", {1.0, 0.0, 0.0}, {0.5, 0, 0, 0, 0, 0}},
        {"no coefficients", {1.0, 0.5, 0.5}, {0, 0, 0, 0, 0, 0}},
    };
    for (const zero_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rigidbody body;
        aero_PlaceBody(body, {}, {12.0, -3.0, 5.0}, {0.3, 0.2, 0.1});
        bodyaerodynamics aero;
        aero.SetAerodynamicCenter({0.5, 0.1, 0.0});
        RigBodyAero(aero, &body, c.halfAxes, c.cws);
        const aero_load load = aero_Compute(body, aero);
        // The tolerance is 0 because a product with an exact zero leaves no rounding error to
        // allow for.
        ExpectBodyAeroVector(load.force, {}, 0.0);
        ExpectBodyAeroVector(load.torque, {}, 0.0);
    }
}

TEST(bodyaerodynamics, FallingAlongItsAxisReachesTheTerminalSpeedThroughTheModel)
{
    // Body x points down (B0's first column); a sphere-like front of half axes 0.2 and 0.1.
    qzmodel_testrun run("<[file][][]\n<[section][dynamics][]\n"
                        "<[rigidbody][][rigidbody]\n<[string8][Name][Pod]>\n<[float64][Mass][0.5]>\n"
                        "<[qzvector3d][R0][0 0 2000]>\n<[matrix3_float64][B0][0 0 -1 0 1 0 1 0 0]>\n>\n"
                        "<[bodyaerodynamics][][bodyaerodynamics]\n<[string8][Name][Drag]>\n"
                        "<[string8][Body][Pod]>\n<[array_float64][HalfAxis][0.4 0.2 0.1]>\n"
                        "<[array_float64][CWs][0.5 0 0 0 0 0]>\n>\n"
                        ">\n>\n");
    ASSERT_TRUE(run.IsRead());
    const rigidbody* pod = run.Find<rigidbody>("Pod");
    const bodyaerodynamics* drag = run.Find<bodyaerodynamics>("Drag");
    ASSERT_NE(pod, nullptr);
    ASSERT_NE(drag, nullptr);
    // The names in the model text must have been resolved to this very body; otherwise the fall
    // below would run without drag.
    ASSERT_EQ(drag->GetBody(), pod);
    // The nine numbers of B0 are read column by column, so the first three, 0 0 −1, are body x.
    ExpectBodyAeroVector(pod->GetAxisX(), {0.0, 0.0, -1.0}, 1e-12);
    // The fall covers a little over 200 m, so the body stays far above zero height from its start
    // at 2000 m.
    run.Step(0.001, 15000); // 15 s, over nine times the time constant v/g ≈ 1.6 s
    // At terminal speed the weight equals the drag, m · g = 0.66 · CW · Ax · v², with Ax = π · 0.2
    // · 0.1. Solved for v this gives about 15.4 m/s.
    const double terminal = std::sqrt(0.5 * rigidbody::kGravity / (0.66 * 0.5 * kBodyAeroPi * 0.02));
    const qzvector3d v = pod->GetVelocity();
    EXPECT_NEAR(-v.z / terminal, 1.0, 0.01);
    EXPECT_NEAR(qzbodymath_Dot(v, pod->GetAxisX()) / terminal, 1.0, 0.01);
}

TEST(bodyaerodynamics, WithoutABodyIsInertAndSaysSoOnce)
{
    rigidbody body;
    aero_PlaceBody(body, {}, {20.0, 0.0, 0.0});
    bodyaerodynamics aero;
    aero.SetName(qzstring::ConstructFromChars(8, "Fuselage"));
    // The capture has to be in place before RigBodyAero, whose Initialise gives the warning.
    // Counting after aero_Compute also shows that evaluation does not repeat it.
    qztest_logcapture log;
    RigBodyAero(aero, nullptr, {1.0, 0.5, 0.5}, {1.0, 0, 0, 0, 0, 0});
    const aero_load load = aero_Compute(body, aero);
    ExpectBodyAeroVector(load.force, {}, 0.0);
    ExpectBodyAeroVector(load.torque, {}, 0.0);
    EXPECT_EQ(log.Count("WARNING"), 1) << log.GetText();
    EXPECT_EQ(log.Count("WARNING: bodyaerodynamics 'Fuselage' has no Body; it produces no force\n"), 1)
        << log.GetText();
}

TEST(bodyaerodynamics, RegistersItsPropertiesWithTheirFlags)
{
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"Body", 0x10000}, {"AerodynamicCenter", 0x0}, {"HalfAxis", 0x0}, {"CWs", 0x0}};
    // The comparison covers order as well as names and flags, so moving a registration also fails
    // here.
    EXPECT_EQ(aero_Registration(qztype::Get<bodyaerodynamics>()), expected);
    bodyaerodynamics aero;
    EXPECT_EQ(aero.GetContinuousStateCount(), 0);
    EXPECT_EQ(aero.GetDiscreteStateSize(), 0);
}
