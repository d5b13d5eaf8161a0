/*
 * Checks a body whose motion is not integrated: its pose is read straight from the state vector,
 * while its velocities read as zero and its derivatives are written as zero. The second test
 * drives it through body_stepper and shows that it stays put until Place moves it.
 */
#include "core/numerics/qzmatrix3d.h"
#include "physics/bodies/fixedbody.h"
#include "physics/bodies/rigidbody_testing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

TEST(fixedbody, TakesItsPoseFromTheStatesAsTheyAre)
{
    fixedbody body;
    body.SetMass(3.0);
    body.SetHeld(true);
    body.SetInBodySystem(true); // a fixed body does not look at either flag
    std::array<double, rigidbody::kStateCount> y = {1.0, 2.0, 3.0, 9.0, 9.0, 9.0, 2.0,
                                                    0.0, 0.0, 0.0, 5.0, 5.0, 5.0, 5.0};
    body.SetStates(0.0, y.data());
    EXPECT_EQ(body.GetPosition().z, 3.0);
    EXPECT_EQ(body.GetVelocity().x, 0.0);
    EXPECT_EQ(body.GetAngularVelocity().x, 0.0);
    EXPECT_EQ(body.GetOrientation().w, 2.0); // not normalised
    EXPECT_EQ(body.GetForce().z, -3.0 * rigidbody::kGravity);
    std::array<double, rigidbody::kStateCount> dy;
    // Filled with ones, so the zeros checked below must have been written by GetDerivatives.
    dy.fill(1.0);
    body.GetDerivatives(0.0, y.data(), dy.data());
    for (double v : dy)
    {
        EXPECT_EQ(v, 0.0);
    }
}

TEST(fixedbody, MovesOnlyWithPlace)
{
    fixedbody body;
    body.SetR0({1.0, 0.0, 0.0});
    body.Initialise();
    body_stepper stepper;
    stepper.Add(&body);
    stepper.Prepare();
    stepper.Step(0.01, 10);
    EXPECT_EQ(body.GetPosition().x, 1.0);
    EXPECT_EQ(body.GetPosition().z, 0.0);
    // The load position (1, 0, 0) is turned a quarter about z to (0, 1, 0), then shifted by (0, 0,
    // 5), which gives (0, 1, 5).
    body.Place({0.0, 0.0, 5.0}, qzmatrix3d::FromAxisAngle(M_PI / 2.0, {0.0, 0.0, 1.0}));
    stepper.Step(0.01, 10);
    EXPECT_NEAR(body.GetPosition().x, 0.0, 1e-15);
    EXPECT_NEAR(body.GetPosition().y, 1.0, 1e-15);
    EXPECT_EQ(body.GetPosition().z, 5.0);
    EXPECT_NEAR(body.GetAxisX().y, 1.0, 1e-15);
}
