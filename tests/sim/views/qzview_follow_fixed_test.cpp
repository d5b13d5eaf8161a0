/*
 * Compares a camera fixed to a model's body frame with the same pose computed independently
 * through glm. The model's attitude, the view angles and an offset behind and above the model
 * combine into position, direction and up during Update. Further tests move the offset with Step
 * and Dolly and check its limits, which depend on the model's size and on the current distance,
 * and a last one checks the clearance over the ground.
 */
#include "sim/views/qzview_follow_fixed.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kFollowPi = 3.141592653589793;

// Some attitude: a climbing, banked turn.
const glm::dquat kModelAttitude =
    glm::normalize(glm::angleAxis(0.7, glm::dvec3(0.0, 0.0, 1.0)) * glm::angleAxis(-0.3, glm::dvec3(0.0, 1.0, 0.0)) *
                   glm::angleAxis(0.2, glm::dvec3(1.0, 0.0, 0.0)));

// Both types are filled in the order w, x, y, z here; swapping w to the end would give a different
// rotation.
qzquaterniond AttitudeFromGlm(const glm::dquat& q)
{
    return qzquaterniond{q.w, q.x, q.y, q.z};
}

void ExpectFollowNear(const qzvector3d& actual, const glm::dvec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}
} // namespace

TEST(qzview_follow_fixed, WithoutAnglesLooksAlongTheModelFromTheOffsetPoint)
{
    qzview_follow_fixed view(qzview::kZoomMinimum, qzview::kZoomMaximum);
    view.SetTarget(qzvector3d{10.0, 20.0, 30.0}, {}, AttitudeFromGlm(kModelAttitude), 1.0);
    view.Update(1.0, 0.016, nullptr);
    // The default offset is 2 m behind and 0.3 m above the model in its own axes, so the attitude
    // has to rotate it before it is added to the model's position.
    ExpectFollowNear(view.position, glm::dvec3(10.0, 20.0, 30.0) + kModelAttitude * glm::dvec3(-2.0, 0.0, 0.3));
    ExpectFollowNear(view.direction, kModelAttitude * glm::dvec3(1.0, 0.0, 0.0));
    ExpectFollowNear(view.up, kModelAttitude * glm::dvec3(0.0, 0.0, 1.0));
}

TEST(qzview_follow_fixed, ViewAnglesTurnAboutTheModelsOwnAxes)
{
    struct angle_case
    {
        double a, b, c;
    };

    // The first three cases turn about one axis at a time, so a wrong sign or axis shows up alone;
    // the last one mixes all three and depends on the order of the turns.
    const angle_case cases[] = {{0.0, 0.5, 0.0}, {0.25, 0.0, 0.0}, {0.0, 0.0, 0.5}, {0.1, -0.3, 0.2}};
    for (const angle_case& angles : cases)
    {
        SCOPED_TRACE(testing::Message() << angles.a << " " << angles.b << " " << angles.c);
        qzview_follow_fixed view(qzview::kZoomMinimum, qzview::kZoomMaximum);
        view.SetAngles(angles.b, angles.a);
        view.SetRoll(angles.c);
        view.SetTarget(qzvector3d{0.0, 0.0, 100.0}, {}, AttitudeFromGlm(kModelAttitude), 1.0);
        view.Update(1.0, 0.016, nullptr);
        // Multiplying on the right makes each turn act about axes already moved by those before
        // it: b about the vertical axis, then a about the lateral one, then c about the line of
        // sight. An angle of 1 is half a turn, and a and b count against the mathematical sense.
        const glm::dquat turned = kModelAttitude * glm::angleAxis(-kFollowPi * angles.b, glm::dvec3(0.0, 0.0, 1.0)) *
                                  glm::angleAxis(-kFollowPi * angles.a, glm::dvec3(0.0, 1.0, 0.0)) *
                                  glm::angleAxis(kFollowPi * angles.c, glm::dvec3(1.0, 0.0, 0.0));
        ExpectFollowNear(view.direction, turned * glm::dvec3(1.0, 0.0, 0.0));
        ExpectFollowNear(view.up, turned * glm::dvec3(0.0, 0.0, 1.0));
        // The offset turns along with the view angles, so the eye swings around the model instead
        // of pivoting on the spot.
        ExpectFollowNear(view.position, glm::dvec3(0.0, 0.0, 100.0) + turned * glm::dvec3(-2.0, 0.0, 0.3));
    }
}

TEST(qzview_follow_fixed, QuarterTurnOfBLooksToTheRight)
{
    qzview_follow_fixed view(qzview::kZoomMinimum, qzview::kZoomMaximum);
    view.SetAngles(0.5, 0.0);
    view.SetTarget(qzvector3d{}, {}, qzquaterniond{}, 1.0);
    view.Update(1.0, 0.016, nullptr);
    // An angle of 0.5 turns by -pi / 2 about the vertical, which takes +x to -y, the model's
    // right.
    ExpectFollowNear(view.direction, glm::dvec3(0.0, -1.0, 0.0));
}

TEST(qzview_follow_fixed, DollyAndStepKeepTheOffsetWithinItsBox)
{
    qzview_follow_fixed view(qzview::kZoomMinimum, qzview::kZoomMaximum);
    view.SetTarget(qzvector3d{}, {}, qzquaterniond{}, 2.0);
    view.Step(5.0, 5.0); // right and down as far as allowed
    // Sideways the limit is half a size, so a model of size 2 allows 1 m; right is negative y.
    EXPECT_DOUBLE_EQ(view.GetOffset().y, -1.0);
    // The offset starts 2 m behind the model, so the lowest height is 2 / 4 = 0.5.
    EXPECT_DOUBLE_EQ(view.GetOffset().z, 0.5); // a quarter of the distance
    view.Dolly(10.0);                          // out to three sizes: the resting camera keeps resting
    // Three sizes of 2 m give 6 m, and the lowest height grows with it to 6 / 4 = 1.5.
    EXPECT_DOUBLE_EQ(view.GetOffset().x, -6.0);
    EXPECT_DOUBLE_EQ(view.GetOffset().z, 1.5);
    view.Step(0.0, -10.0);
    // The upper limit for the height is one size, 2 m.
    EXPECT_DOUBLE_EQ(view.GetOffset().z, 2.0);
    view.Dolly(-10.0); // in to one size; a raised camera keeps its height
    EXPECT_DOUBLE_EQ(view.GetOffset().x, -2.0);
    EXPECT_DOUBLE_EQ(view.GetOffset().z, 2.0);
}

TEST(qzview_follow_fixed, GroundKeepsTheEyeATenthAbove)
{
    qzview_follow_fixed view(qzview::kZoomMinimum, qzview::kZoomMaximum);
    view.SetTarget(qzvector3d{}, {}, qzquaterniond{}, 1.0);
    // This ground returns the height it is asked at, so the result shows where the query starts:
    // 0.1 above the eye's 0.3, and the clearance of 0.1 comes on top of that 0.4.
    view.Update(1.0, 0.016, [](double, double, double z, bool) { return z; });
    EXPECT_DOUBLE_EQ(view.position.z, 0.4 + 0.1);
}
