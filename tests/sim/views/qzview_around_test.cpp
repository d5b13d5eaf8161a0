/*
 * Exercises a camera that circles a model at a yaw and pitch set by the user. Input moves target
 * angles, SetModel supplies the model's state, and Update turns both into the public position and
 * direction, asking an optional ground callback for the height under the camera. Angles are in
 * radians, and a yaw of pi means behind the model.
 */
#include "sim/views/qzview_around.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kAroundPi = 3.141592653589793;

// Heading psi: a turn about the vertical.
qzquaterniond HeadingTurn(double psi)
{
    // The quaternion is written w first and takes half the angle: a quarter turn gives (cos 45°,
    // 0, 0, sin 45°).
    return qzquaterniond{std::cos(psi / 2.0), 0.0, 0.0, std::sin(psi / 2.0)};
}
} // namespace

TEST(qzview_around, TargetPitchStopsAt85DegreesEitherWay)
{
    const double signs[] = {1.0, -1.0};
    for (double sign : signs)
    {
        SCOPED_TRACE(sign);
        qzview_around view;
        for (int i = 0; i < 30; ++i)
        {
            view.Step(0.0, sign);
        }
        // The comparison is exact because the target rests on the limit itself after 30 full
        // steps, not on a sum of steps near it.
        EXPECT_EQ(view.GetTargetPitch(), sign * qzview_around::kPitchLimit);
        EXPECT_DOUBLE_EQ(qzview_around::kPitchLimit, 85.0 * kAroundPi / 180.0);
    }
}

TEST(qzview_around, TargetYawGrowsWithoutWrapAround)
{
    qzview_around view;
    for (int i = 0; i < 40; ++i)
    {
        view.Step(0.5, 0.0);
    }
    view.Step(1e-5, 0.0); // below the dead band
    // A step of 0.5 adds 10 degrees, so 40 of them add 400 degrees to the starting pi. The tiny
    // last step would add about 3.5e-6 rad, far above the tolerance, if it counted.
    EXPECT_NEAR(view.GetTargetYaw(), kAroundPi + 40.0 * 10.0 * kAroundPi / 180.0, 1e-12);
}

TEST(qzview_around, YawPiPutsTheCameraBehindTheHeading)
{
    qzview_around view;
    view.SetModel({qzvector3d{0.0, 0.0, 50.0}, {}, HeadingTurn(kAroundPi / 2.0), 4.0});
    view.Update(1.0, 1.0, nullptr);
    // Distance (3 × 0.5 + 0.5) × size behind a model heading along +y.
    EXPECT_NEAR(view.position.x, 0.0, 1e-12);
    EXPECT_NEAR(view.position.y, -8.0, 1e-12);
    EXPECT_NEAR(view.position.z, 50.0, 1e-12);
    EXPECT_NEAR(view.direction.y, 1.0, 1e-12);
}

TEST(qzview_around, CameraKeepsClearOfTheGroundUnderIt)
{
    qzview_around view;
    view.SetModel({qzvector3d{0.0, 0.0, 50.0}, {}, {}, 1.0});
    qzvector3d asked;
    bool askedFromAbove = true;
    view.Update(1.0, 1.0,
                [&](double x, double y, double z, bool fromAbove)
                {
                    asked = qzvector3d{x, y, z};
                    askedFromAbove = fromAbove;
                    return 49.9;
                });
    EXPECT_DOUBLE_EQ(asked.x, -2.0);
    EXPECT_DOUBLE_EQ(asked.z, 50.0); // asked at the model's height
    EXPECT_FALSE(askedFromAbove);
    // Ground at 49.9 plus a clearance of 0.2 gives 50.1, so the camera at 50.0 is lifted by 0.1.
    EXPECT_DOUBLE_EQ(view.position.z, 50.1);
    // The camera looks back at the model along the corrected line.
    const double length = std::sqrt(4.0 + 0.01);
    EXPECT_NEAR(view.direction.x, 2.0 / length, 1e-12);
    EXPECT_NEAR(view.direction.z, -0.1 / length, 1e-12);
}

TEST(qzview_around, ClickAndActivateSnapTheAngles)
{
    qzview_around view;
    view.Step(1.0, 1.0);
    view.Activate(0);
    // Without Activate the current angles could still lag behind the targets that Step has just
    // moved.
    EXPECT_EQ(view.GetYaw(), view.GetTargetYaw());
    EXPECT_EQ(view.GetPitch(), view.GetTargetPitch());
    view.Click(0.5, 0.5);
    EXPECT_EQ(view.GetTargetYaw(), kAroundPi);
    EXPECT_EQ(view.GetPitch(), 0.0);
}
