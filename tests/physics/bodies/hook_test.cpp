/*
 * Checks a hook, a point with three axes fixed to a rigid body. Its point and axes are given in
 * model coordinates at load; after Initialise it reports position, velocity and frame from the
 * body's current motion, and passes forces on to the body together with their moment. Without a
 * body it reports no velocity and ignores forces.
 */
#include "core/types/qzmemberbase.h"
#include "physics/bodies/hook.h"
#include "physics/bodies/rigidbody.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
void ExpectNear(const qzvector3d& a, const qzvector3d& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}
} // namespace

TEST(hook, RegistersItsPropertiesInOrder)
{
    const qztype& type = hook::GetType();
    const char* keys[] = {"Body", "X0", "Y0", "Z0", "R0", "ReleaseControl"};
    ASSERT_EQ(type.GetMembers().GetCount(), std::size(keys));
    for (uint64_t i = 0; i < std::size(keys); ++i)
    {
        EXPECT_EQ(std::string(type.GetMembers()[i]->GetName().text, type.GetMembers()[i]->GetName().length), keys[i]);
    }
}

TEST(hook, TellsWhereItIsHowItMovesAndHowItIsTurned)
{
    // Body centre at (0, 0, 1) in model coordinates; the hook 1 m ahead of it, its x axis pointing down.
    rigidbody body;
    body.SetR0({0, 0, 1});
    body.Initialise();
    hook held;
    held.SetBody(&body);
    held.SetShape({1, 0, 1}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    held.Initialise();
    // The body stands at (5, 0, 0) turned a quarter about z (body x along world y), spinning about z at 2 rad/s.
    body.SetMotion({5, 0, 0}, {1, 0, 0}, {std::sqrt(0.5), 0.0, 0.0, std::sqrt(0.5)}, {0, 0, 2});
    // The hook's body point is (1, 0, 1) - (0, 0, 1) = (1, 0, 0); the quarter turn makes it (0, 1,
    // 0), and the body's position is added.
    ExpectNear(held.GetPosition(), {5, 1, 0});
    ExpectNear(held.GetPointVelocity(), {1 - 2, 0, 0}); // (0, 0, 2) x (0, 1, 0) = (-2, 0, 0)
    const qzmatrix3d frame = held.GetFrame();
    ExpectNear({frame.m[0], frame.m[1], frame.m[2]}, {0, 0, -1});
    // Each run of three elements is one hook axis in world coordinates. The second, (0, 1, 0) in
    // the body, is turned to (-1, 0, 0).
    ExpectNear({frame.m[3], frame.m[4], frame.m[5]}, {-1, 0, 0});
    ExpectNear({frame.m[6], frame.m[7], frame.m[8]}, {0, 1, 0});
    body.ClearAccumulators();
    held.AddForce({0, 0, 3});
    ExpectNear(body.GetForce(), {0, 0, 3});
    ExpectNear(body.GetTorque(), {3, 0, 0}); // (0, 1, 0) x (0, 0, 3)
    // A release control with nothing connected reads as 0, so the hook is not released by default.
    EXPECT_EQ(held.GetRelease(), 0.0);
    held.GetReleaseControl().function = [] { return 1.0; };
    EXPECT_EQ(held.GetRelease(), 1.0);
}

TEST(hook, ScalesItsPointButNotItsAxes)
{
    hook held;
    held.SetShape({1, 2, 3}, {0, 0, 2}, {0, 1, 0}, {1, 0, 0});
    held.ApplyScale(2.0, 5.0);
    EXPECT_EQ(held.GetR0().z, 6.0);
    rigidbody body;
    body.Initialise();
    held.SetBody(&body);
    held.Initialise();
    // The x axis keeps its given length of 2: it is neither normalised to 1 nor scaled to 4.
    EXPECT_EQ(held.GetFrame().m[2], 2.0);
}

TEST(hook, WithoutBodyLogsOnceAndPushesNothing)
{
    qztest_logcapture log;
    hook held;
    held.Initialise();
    held.AddForce({1, 2, 3});
    ExpectNear(held.GetPointVelocity(), {});
    EXPECT_NE(log.GetText().find("has no Body"), std::string::npos);
}
