/*
 * Checks the load an airbrake puts on a rigid body, and how the brake clamps its control, scales,
 * draws itself and registers its properties. The load tests build a brake_fixture, set a
 * deployment through Command and run aero_Compute, which returns force and torque and leaves the
 * clamped deployment in the telemetry hub if one is attached. Expected forces use the air density
 * at the origin, because the fixture places its body there. The drawing test works on the shared
 * qzdebugdraw object, so it has to switch that off again when done.
 */
#include "physics/aero/airbrake.h"
#include "physics/aero/qzaeroflow_testing.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzdebugdraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// A tolerance of 0.0 demands exact equality per component, though −0 still matches +0; a NaN
// component fails at any tolerance.
void ExpectBrakeVector(const qzvector3d& v, const qzvector3d& expected, double tolerance)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// A brake of Cd 1.2 and 0.5 m² a metre behind the centre of mass, plate normal along the model's x.
struct brake_fixture
{
    explicit brake_fixture(const qzvector3d& velocity, const qzvector3d& normal = {1.0, 0.0, 0.0})
    {
        aero_PlaceBody(body, {0.0, 0.0, 0.0}, velocity);
        brake.SetBody(&body);
        brake.SetR0({-1.0, 0.0, 0.0});
        brake.SetX0(normal);
        brake.SetCd(1.2);
        brake.SetArea(0.5);
        brake.Initialise();
    }

    void Command(double value)
    {
        command = value;
        // The lambda captures this and reads the member on each call, so the fixture must stay at
        // its address while the control is in use.
        brake.GetControl().function = [this] { return command; };
    }

    rigidbody body;
    airbrake brake;
    double command = 0.0;
};
} // namespace

TEST(airbrake, FlowAlongThePlateGivesNoForceWhateverTheDeployment)
{
    for (const double d : {0.0, 0.5, 1.0})
    {
        SCOPED_TRACE(d);
        // The normal component is exactly zero here, so the products vanish without rounding and
        // the checks can use a tolerance of 0.0.
        brake_fixture f({0.0, 12.0, -3.0}); // no component along the normal x
        f.Command(d);
        const aero_load load = aero_Compute(f.body, f.brake);
        ExpectBrakeVector(load.force, {}, 0.0);
        ExpectBrakeVector(load.torque, {}, 0.0);
    }
}

TEST(airbrake, PlateDragScalesTheWholeFlowByItsNormalComponentAndDeployment)
{
    // Oblique flow on an unnormalised normal: F = −½ ρ Cd |u·n| d A u, n taken as given.
    brake_fixture f({10.0, 5.0, 0.0}, {2.0, 0.0, 0.0});
    f.Command(0.25);
    const double rho = qzatmosphere_GetDensity({0.0, 0.0, 0.0});
    // The factor 20 is u·n = 10 · 2 + 5 · 0. Normalising the normal would give 10 and halve the
    // force.
    const qzvector3d force = qzbodymath_Scale({10.0, 5.0, 0.0}, -0.5 * rho * 1.2 * 20.0 * 0.25 * 0.5);
    const aero_load load = aero_Compute(f.body, f.brake);
    ExpectBrakeVector(load.force, force, 1e-12);
    // The body keeps the model's axes, so the lever arm is R0 itself and the torque is R0 × F.
    ExpectBrakeVector(load.torque, qzbodymath_Cross({-1.0, 0.0, 0.0}, force), 1e-12);
}

TEST(airbrake, DeploymentIsClampedAndReachesTheTelemetry)
{
    struct Case
    {
        double command;
        double deployment;
    };

    // Commands above 1 and below 0 stop at the limits, 0.4 passes unchanged, and NaN counts as
    // retracted instead of spreading into the force.
    const Case cases[] = {
        {1.7, 1.0}, {-0.2, 0.0}, {0.4, 0.4}, {std::numeric_limits<double>::quiet_NaN(), 0.0}, {1.0, 1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        brake_fixture f({-8.0, 0.0, 0.0});
        telemetry hub;
        // The hub starts at a value no case expects, so a brake that fails to write its deployment
        // is noticed.
        hub.SetAirbrakeDeployment(0.77);
        f.brake.SetTelemetry(&hub);
        f.Command(c.command);
        const aero_load load = aero_Compute(f.body, f.brake);
        const double rho = qzatmosphere_GetDensity({0.0, 0.0, 0.0});
        EXPECT_EQ(hub.GetAirbrakeDeployment(), c.deployment);
        // The body moves along −x, so the drag points along +x and the expected value is positive.
        EXPECT_NEAR(load.force.x, 0.5 * rho * 1.2 * 8.0 * c.deployment * 0.5 * 8.0, 1e-12);
    }
}

TEST(airbrake, UnconnectedControlCountsAsRetracted)
{
    brake_fixture f({20.0, 0.0, 0.0});
    telemetry hub;
    hub.SetAirbrakeDeployment(0.5);
    f.brake.SetTelemetry(&hub);
    const aero_load load = aero_Compute(f.body, f.brake);
    ExpectBrakeVector(load.force, {}, 0.0);
    EXPECT_EQ(hub.GetAirbrakeDeployment(), 0.0);
    // Without a hub the brake still acts.
    f.brake.SetTelemetry(nullptr);
    f.Command(1.0);
    EXPECT_LT(aero_Compute(f.body, f.brake).force.x, 0.0);
}

TEST(airbrake, ScalesCentreByLengthAndAreaByItsSquareButNotTheNormal)
{
    airbrake brake;
    brake.SetR0({1.0, 2.0, -3.0});
    brake.SetX0({0.0, 0.6, 0.8});
    brake.SetArea(0.25);
    brake.SetCd(1.1);
    // With a length factor of 2 the area becomes 0.25 · 2² = 1.0. The second factor, 3, must show
    // in none of the values read back.
    brake.ApplyScale(2.0, 3.0);
    ExpectBrakeVector(brake.GetR0(), {2.0, 4.0, -6.0}, 0.0);
    ExpectBrakeVector(brake.GetX0(), {0.0, 0.6, 0.8}, 0.0);
    EXPECT_DOUBLE_EQ(brake.GetArea(), 1.0);
    EXPECT_DOUBLE_EQ(brake.GetCd(), 1.1);
}

TEST(airbrake, DrawsItsPlateWhileDebugDrawingIsOn)
{
    qzdebugdraw& draw = qzdebugdraw::Get();
    draw.ClearLines();
    draw.SetOn(true);
    draw.SetRecording(true);
    brake_fixture f({10.0, 0.0, 0.0});
    f.Command(0.5);
    aero_Compute(f.body, f.brake);
    qzlist<qzdebugdraw_vertex> vertices;
    ASSERT_TRUE(draw.CopyVertices(vertices));
    // The shared drawing state is reset before the count is asserted, because a failing ASSERT
    // leaves the test at once.
    draw.SetOn(false);
    draw.SetRecording(false);
    draw.ClearLines();
    ASSERT_EQ(vertices.count, 8u); // four edges
    // Corners at the centre (−1, 0, 0) ± (0, √A/2, 0) ± (0, 0, √A·d/2), coloured cyan.
    const double half = std::sqrt(0.5) / 2.0;
    // With A = 0.5 and d = 0.5 the half extents are about 0.354 in y and 0.177 in z, so only the z
    // side follows the deployment.
    for (const qzdebugdraw_vertex& v : vertices)
    {
        EXPECT_EQ(v.r, 0.0f);
        EXPECT_EQ(v.g, 1.0f);
        EXPECT_EQ(v.b, 1.0f);
        EXPECT_FLOAT_EQ(v.x, -1.0f);
        EXPECT_FLOAT_EQ(std::fabs(v.y), static_cast<float>(half));
        EXPECT_FLOAT_EQ(std::fabs(v.z), static_cast<float>(half * 0.5));
    }
}

TEST(airbrake, RegistersItsPropertiesWithTheirFlags)
{
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"Body", 0x810000}, {"R0", 0x17}, {"X0", 0x7}, {"Cd", 0x7}, {"Area", 0x77}, {"Control", 0x4000000}};
    // The whole list is compared, so a changed order fails just as a changed name or flag does.
    EXPECT_EQ(aero_Registration(qztype::Get<airbrake>()), expected);
}
