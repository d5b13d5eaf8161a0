/*
 * Checks a drag force that acts at one point of a rigid body and equals −½·ρ·|u|·Kd·u, where u is
 * the velocity of that point relative to the air. Each load test places a body, configures the
 * drag, calls Initialise and reads the load from aero_Compute; the falling test instead steps body
 * and drag together until the speed settles. Expected forces are built from
 * qzatmosphere_GetDensity, not from a fixed density.
 */
#include "physics/aero/aerodrag.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzaeroflow_testing.h"
#include "physics/bodies/rigidbody_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The tolerance is absolute and applies to each component; 0.0 demands exact equality.
void ExpectVector(const qzvector3d& v, const qzvector3d& expected, double tolerance)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}
} // namespace

TEST(aerodrag, FallsAtTheQuadraticTerminalVelocityOfItsHeight)
{
    const double heights[] = {300.0, 5300.0};
    for (const double start : heights)
    {
        SCOPED_TRACE(start);
        rigidbody body;
        aero_PlaceBody(body, {0.0, 0.0, start});
        aerodrag drag;
        drag.SetBody(&body);
        drag.SetR0({0.0, 0.0, start}); // at the centre of mass
        drag.SetKd(0.05);
        drag.Initialise();
        body_stepper stepper;
        stepper.Add(&body);
        stepper.Add(&drag);
        stepper.Prepare();
        for (int i = 0; i < 12000; ++i) // 12 s, above four time constants v/g
        {
            stepper.Step(0.001);
        }
        // Density is read where the fall ended, since the body has sunk into thicker air. At
        // terminal speed ½·ρ·Kd·v² equals m·g, which gives the root below. After four time
        // constants tanh(4) ≈ 0.9993, well inside the 0.005 allowed.
        const double rho = qzatmosphere_GetDensity(body.GetPosition());
        const double terminal = std::sqrt(2.0 * body.GetMass() * rigidbody::kGravity / (rho * 0.05));
        EXPECT_NEAR(-body.GetVelocity().z / terminal, 1.0, 0.005);
        EXPECT_NEAR(body.GetVelocity().x, 0.0, 1e-12);
    }
}

TEST(aerodrag, ScalesWithTheDensityOfTheStandardAtmosphere)
{
    rigidbody low;
    aero_PlaceBody(low, {0.0, 0.0, 0.0}, {10.0, 0.0, 0.0});
    rigidbody high;
    aero_PlaceBody(high, {0.0, 0.0, 5000.0}, {10.0, 0.0, 0.0});
    aerodrag lowDrag;
    lowDrag.SetBody(&low);
    lowDrag.SetKd(0.2);
    lowDrag.SetR0(low.GetR0());
    lowDrag.Initialise();
    aerodrag highDrag;
    highDrag.SetBody(&high);
    highDrag.SetKd(0.2);
    highDrag.SetR0(high.GetR0());
    highDrag.Initialise();

    const aero_load atSea = aero_Compute(low, lowDrag);
    const double rho0 = qzatmosphere_GetDensity({0.0, 0.0, 0.0});
    // With ρ0 near 1.225 this is about −12.25 N; one factor 10 is the speed, the other the
    // velocity component.
    ExpectVector(atSea.force, {-0.5 * rho0 * 10.0 * 0.2 * 10.0, 0.0, 0.0}, 1e-12);
    EXPECT_NEAR(rho0, 1.2250, 5e-4);
    // Speed and Kd match the sea-level case, so the force ratio reduces to the density ratio,
    // about 0.601.
    const aero_load atAltitude = aero_Compute(high, highDrag);
    // ISA density ratio at 5000 m.
    EXPECT_NEAR(atAltitude.force.x / atSea.force.x, 0.7361 / 1.2250, 1e-3);
}

TEST(aerodrag, ZeroDragAreaGivesNoForce)
{
    rigidbody body;
    aero_PlaceBody(body, {0.0, 0.0, 10.0}, {30.0, -4.0, 2.0}, {1.0, 2.0, 3.0});
    // Kd is left at its default, which has to be zero for this test to hold.
    aerodrag drag;
    drag.SetBody(&body);
    drag.SetR0({1.0, 0.5, 10.0});
    drag.Initialise();
    const aero_load load = aero_Compute(body, drag);
    ExpectVector(load.force, {}, 0.0);
    ExpectVector(load.torque, {}, 0.0);
}

TEST(aerodrag, ActsAtItsPointAgainstTheFlowThroughTheWind)
{
    // A body turned 90° about z: the point is stored in body coordinates and must come back to its place.
    const qzmatrix3d turned = qzmatrix3d::FromAxisAngle(M_PI / 2.0, {0.0, 0.0, 1.0});
    rigidbody body;
    aero_PlaceBody(body, {0.0, 0.0, 0.0}, {10.0, 0.0, 0.0}, {0.0, 0.0, 2.0}, turned);
    aircraft air;
    aerodrag drag;
    drag.SetAirData(&air);
    drag.SetBody(&body);
    drag.SetR0({1.0, 0.0, 0.0});
    drag.SetKd(0.1);
    drag.Initialise();
    // Passed to nothing, yet it supplies the wind and records the queries, so it must exist before
    // aero_Compute runs.
    aero_wind wind({4.0, 0.0, 0.0});

    const qzvector3d r = body.BodyToWorldVector(body.ModelToBody({1.0, 0.0, 0.0}));
    ExpectVector(r, {1.0, 0.0, 0.0}, 1e-12); // the model point stays where it was designed
    // u = v + ω × r − w = (10, 0, 0) + (0, 2, 0) − (4, 0, 0)
    const qzvector3d u = {6.0, 2.0, 0.0};
    const double rho = qzatmosphere_GetDensity({0.0, 0.0, 0.0});
    // |u| = √(6² + 2²) = √40. As r lies on the x axis, the torque r × f is simply (0, 0, f.y).
    const qzvector3d f = qzbodymath_Scale(u, -0.5 * rho * std::sqrt(40.0) * 0.1);
    const aero_load load = aero_Compute(body, drag);
    ExpectVector(load.force, f, 1e-12);
    ExpectVector(load.torque, qzbodymath_Cross(r, f), 1e-12);
    // One load evaluation queries the wind once; the assert stops the test before an empty list is
    // indexed.
    ASSERT_EQ(wind.m_Positions.size(), 1u);
    ExpectVector(wind.m_Positions[0], {1.0, 0.0, 0.0}, 1e-12);
    EXPECT_EQ(wind.m_Flags, 0u);
    EXPECT_EQ(wind.m_ObjectID, air.GetObjectID());
    EXPECT_EQ(wind.m_Tolerance, 0.001);
}

TEST(aerodrag, ScalesPointByLengthAndDragAreaByItsSquare)
{
    aerodrag drag;
    drag.SetR0({1.0, -2.0, 0.5});
    drag.SetKd(0.3);
    // Kd scales as an area, 0.3·2² = 1.2, and the point linearly. The second factor, 7, must
    // affect neither.
    drag.ApplyScale(2.0, 7.0);
    ExpectVector(drag.GetR0(), {2.0, -4.0, 1.0}, 0.0);
    EXPECT_DOUBLE_EQ(drag.GetKd(), 1.2);
}

TEST(aerodrag, WithoutABodyDoesNothing)
{
    rigidbody body; // moving through the air, but not the drag's body
    aero_PlaceBody(body, {0.0, 0.0, 100.0}, {20.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
    aerodrag drag;
    drag.SetR0({1.0, 0.0, 0.0});
    drag.SetKd(1.0);
    qztest_logcapture log;
    drag.Initialise();
    // The evaluation gets a moving body, but the drag was never attached to it, so the load must
    // stay zero.
    const aero_load load = aero_Compute(body, drag);
    ExpectVector(load.force, {}, 0.0);
    ExpectVector(load.torque, {}, 0.0);
    ExpectVector(body.GetVelocity(), {20.0, 0.0, 0.0}, 0.0);
    ExpectVector(drag.GetR0(), {1.0, 0.0, 0.0}, 0.0);
    EXPECT_EQ(drag.GetKd(), 1.0);
    EXPECT_EQ(drag.GetContinuousStateCount(), 0);
    EXPECT_EQ(drag.GetDiscreteStateSize(), 0);
    EXPECT_EQ(log.GetText(), "");
}

TEST(aerodrag, RegistersItsPropertiesWithTheirFlags)
{
    // Comparing vectors also fixes the order of registration, not just names and flags.
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"Body", 0x810000}, {"R0", 0x10}, {"Kd", 0x50}};
    EXPECT_EQ(aero_Registration(qztype::Get<aerodrag>()), expected);
}
