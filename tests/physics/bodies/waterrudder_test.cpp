/*
 * Checks the water force a flat plate applies to a rigid body, comparing force and torque with
 * values worked out by hand. A small rig joins one body to one rudder; each evaluation sets the
 * body's motion, empties its accumulators and calls Compute, so the results are read back from the
 * body, not the rudder. Setup order matters: the body is initialised before the rudder, which
 * converts its point and normal into the body's frame. Further tests cover scaling, property
 * registration and a rudder with no body.
 */
#include "core/numerics/qzmatrix3d.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/waterrudder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr double kWaterRho = 1027.0;

void ExpectRudderVector(const qzvector3d& v, const qzvector3d& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

struct rudder_rig
{
    rudder_rig(double area, const qzvector3d& r0, const qzvector3d& y0)
    {
        body.Initialise();
        rudder.SetBody(&body);
        rudder.SetPlate(area, r0, y0);
        rudder.Initialise();
    }

    void Evaluate(const qzvector3d& position, const qzvector3d& velocity, const qzvector3d& spin = {})
    {
        body.SetMotion(position, velocity, {}, spin);
        // Without this, a second Evaluate on the same rig would add its force to the first one's.
        body.ClearAccumulators();
        rudder.Compute(0.0);
    }

    // The rudder keeps a pointer to this body, so the body is declared first and destroyed last.
    rigidbody body;
    waterrudder rudder;
};
} // namespace

TEST(waterrudder, PlateForceIsNormalAndGrowsWithTheFlowAngle)
{
    struct flow_case
    {
        const char* name;
        qzvector3d position;
        qzvector3d velocity;
        qzvector3d force;
    };

    const double a = 0.01;
    // Makes the 45 degree velocity 2 m/s long, so V² = 4 and s = r, giving 1027 × 0.01 × 4 ×
    // 0.7071 ≈ 29.05 N against the normal.
    const double r = std::sqrt(0.5);
    const flow_case cases[] = {
        // F = -ρ A V² s n with s = n · v̂: the turned flow and the drag add up to a force along the normal.
        {"45 degrees", {0, 0, -1}, {2 * r, 2 * r, 0}, {0.0, -kWaterRho * a * 4.0 * r, 0.0}},
        {"straight on", {0, 0, -1}, {0, -3, 0}, {0.0, kWaterRho * a * 9.0, 0.0}},
        {"along the plate", {0, 0, -1}, {3, 0, 1}, {}},
        {"at rest", {0, 0, -1}, {}, {}},
        {"at height 0", {0, 0, 0}, {0, 2, 0}, {}},
        {"above", {0, 0, 0.5}, {0, 2, 0}, {}},
    };
    for (const flow_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rudder_rig rig(a, {}, {0, 1, 0});
        rig.Evaluate(c.position, c.velocity);
        ExpectRudderVector(rig.body.GetForce(), c.force);
        // The plate sits at the body's origin, so its force has no lever arm.
        ExpectRudderVector(rig.body.GetTorque(), {});
    }
}

TEST(waterrudder, ActsAtR0AndUsesItsHeight)
{
    // The body sits above the water; only its point 1 m down dips in.
    rudder_rig rig(0.02, {0.5, 0.0, -1.0}, {0, 1, 0});
    rig.Evaluate({0.0, 0.0, 0.5}, {0.0, 1.0, 0.0});
    const qzvector3d force = {0.0, -kWaterRho * 0.02, 0.0};
    ExpectRudderVector(rig.body.GetForce(), force);
    // The arm is R0, so 20.54 N along -y gives a torque of (-20.54, 0, -10.27).
    ExpectRudderVector(rig.body.GetTorque(), qzbodymath_Cross({0.5, 0.0, -1.0}, force));
    // Spinning about z moves the point across the plate too.
    rig.Evaluate({0.0, 0.0, 0.5}, {}, {0.0, 0.0, 2.0});
    // ω × r = (0, 0, 2) × (0.5, 0, -1) = (0, 1, 0), the same 1 m/s as before, hence the same
    // force.
    ExpectRudderVector(rig.body.GetForce(), {0.0, -kWaterRho * 0.02, 0.0});
}

TEST(waterrudder, InitialiseTakesPointAndNormalIntoTheBodyFrame)
{
    rigidbody body;
    body.SetR0({1.0, 0.0, 0.0});
    body.SetB0(qzmatrix3d::FromAxisAngle(std::acos(-1.0) / 2.0, {0.0, 0.0, 1.0})); // body x along model y
    body.Initialise();
    waterrudder rudder;
    rudder.SetBody(&body);
    rudder.SetPlate(0.01, {1.0, 0.0, -1.0}, {0.0, 1.0, 0.0});
    rudder.Initialise();
    // At the load pose the world and model frames agree: the model's normal (0, 1, 0) still acts along y.
    body.SetMotion(body.GetR0(), {0.0, 1.0, 0.0}, body.GetInitialOrientation(), {});
    body.ClearAccumulators();
    rudder.Compute(0.0);
    ExpectRudderVector(body.GetForce(), {0.0, -kWaterRho * 0.01, 0.0}, 1e-9);
    // The arm runs from the body's R0 to the plate's: (1, 0, -1) - (1, 0, 0) = (0, 0, -1).
    ExpectRudderVector(body.GetTorque(), qzbodymath_Cross({0.0, 0.0, -1.0}, body.GetForce()), 1e-9);
}

TEST(waterrudder, ScaleGrowsPointAndArea)
{
    waterrudder rudder;
    rudder.SetPlate(0.01, {1.0, 0.0, -0.5}, {0, 1, 0});
    rudder.ApplyScale(2.0, 3.0);
    // Area grows with the square of the length factor, 0.01 × 2²; the second factor, 3, affects
    // neither area nor point.
    EXPECT_DOUBLE_EQ(rudder.GetArea(), 0.04);
    ExpectRudderVector(rudder.GetR0(), {2.0, 0.0, -1.0});
}

TEST(waterrudder, PropertiesRegisterAndNoBodyDoesNothing)
{
    waterrudder rudder;
    for (const char* name : {"K", "D", "Area", "X0", "Y0", "Z0", "R0", "Body"})
    {
        SCOPED_TRACE(name);
        EXPECT_NE(rudder.GetObjectType().FindProperty(name, std::strlen(name)), nullptr);
    }
    // With no body set, both calls must simply return; finishing the test is the check.
    rudder.Initialise();
    rudder.Compute(0.0);
}
