/*
 * Checks a force that pushes on a rigid body at a fixed body point, with a strength set by a
 * control value. force_rig joins one body and one force; a test changes the control, the pose or
 * the scale, calls Evaluate and reads the result from the body's accumulators. Without a body the
 * force must do nothing but log.
 */
#include "core/types/qzmemberbase.h"
#include "physics/bodies/force.h"
#include "physics/bodies/rigidbody.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace
{
// A level 1 kg body at rest at the origin and a force on it; the accumulators hold the force alone.
struct force_rig
{
    force_rig(const qzvector3d& r0, const qzvector3d& direction)
    {
        body.Initialise();
        push.SetBody(&body);
        push.SetShape(10.0, r0, direction);
        push.Initialise();
    }

    // Compute adds to the body's accumulators, so they are cleared first; otherwise a second
    // Evaluate in the same test would read the sum of both.
    void Evaluate()
    {
        body.ClearAccumulators();
        push.Compute(0.0);
    }

    rigidbody body;
    force push;
};
} // namespace

TEST(force, RegistersItsPropertiesInOrder)
{
    const qztype& type = force::GetType();
    const char* keys[] = {"R0", "X0", "Body", "MaxForce", "Control"};
    ASSERT_EQ(type.GetMembers().GetCount(), std::size(keys));
    for (uint64_t i = 0; i < std::size(keys); ++i)
    {
        EXPECT_EQ(std::string(type.GetMembers()[i]->GetName().text, type.GetMembers()[i]->GetName().length), keys[i]);
    }
    qztyped_pointer made = qzuniverse::GetType().CreateByName("force", 5);
    ASSERT_NE(made.object, nullptr);
    // The object made by name belongs to the caller, so the test deletes it through its base type.
    delete static_cast<qzuniverse*>(made.object);
}

TEST(force, FollowsTheControlFromNoneToFullWithoutReversing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The share of MaxForce is (1 + control) / 2, kept within 0 and 1: 0 gives 5 N of 10 N, 2 is
    // cut to 10 N and -3 to 0 N. No control counts as 0, hence half force, whereas NaN gives no
    // force at all.
    const std::pair<std::optional<double>, double> cases[] = {{std::nullopt, 5.0}, {-1.0, 0.0}, {0.0, 5.0}, {1.0, 10.0},
                                                              {2.0, 10.0},         {-3.0, 0.0}, {nan, 0.0}};
    for (const auto& [control, expected] : cases)
    {
        SCOPED_TRACE(control.has_value() ? std::to_string(*control) : "unconnected");
        force_rig rig({}, {0, 0, 1});
        if (control.has_value())
        {
            const double value = *control;
            rig.push.GetControl().function = [value] { return value; };
        }
        rig.Evaluate();
        EXPECT_EQ(rig.body.GetForce().z, expected);
        EXPECT_EQ(rig.body.GetTorque().x, 0.0);
        EXPECT_EQ(rig.body.GetTorque().y, 0.0);
    }
}

TEST(force, AppliedAheadOfTheCentreTurnsTheBody)
{
    // 1 m ahead along body x, pushing up with half of 10 N: the torque (0, -5, 0) N m.
    force_rig rig({1, 0, 0}, {0, 0, 1});
    rig.Evaluate();
    EXPECT_EQ(rig.body.GetForce().z, 5.0);
    EXPECT_DOUBLE_EQ(rig.body.GetTorque().y, -5.0);
    EXPECT_EQ(rig.body.GetTorque().x, 0.0);
    EXPECT_EQ(rig.body.GetTorque().z, 0.0);
    // Turned a quarter about z the body carries point and direction along: ahead is now world y.
    rig.body.SetMotion({}, {}, {std::sqrt(0.5), 0.0, 0.0, std::sqrt(0.5)}, {});
    rig.Evaluate();
    // The arm is now (0, 1, 0) and the push still (0, 0, 5), so the torque is (5, 0, 0).
    EXPECT_NEAR(rig.body.GetTorque().x, 5.0, 1e-12);
    EXPECT_NEAR(rig.body.GetTorque().y, 0.0, 1e-12);
}

TEST(force, ScalesItsPointAndMaxForceButNotTheDirection)
{
    force_rig rig({1, 0, 0}, {0, 0, 2});
    rig.push.ApplyScale(2.0, 3.0);
    // With length factor s = 2 and second factor k = 3 the force grows by k s³ = 24, from 10 N to
    // 240 N.
    EXPECT_EQ(rig.push.GetMaxForce(), 10.0 * 8.0 * 3.0);
    EXPECT_EQ(rig.push.GetR0().x, 2.0);
    rig.push.Initialise();
    rig.Evaluate();
    // The direction's length 2 scales the force.
    EXPECT_EQ(rig.body.GetForce().z, 0.5 * 240.0 * 2.0);
    // The scaled arm (2, 0, 0) crossed with the full push (0, 0, 240) gives -480 about y.
    EXPECT_EQ(rig.body.GetTorque().y, -2.0 * 240.0);
}

TEST(force, WithoutBodyIsInertWithOneLogLine)
{
    qztest_logcapture log;
    force push;
    push.SetShape(10.0, {}, {0, 0, 1});
    push.Initialise();
    push.Compute(0.0);
    EXPECT_NE(log.GetText().find("has no Body"), std::string::npos);
}
