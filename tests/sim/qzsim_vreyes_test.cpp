/*
 * Checks the cameras that BuildEyeCamera derives from a viewer position, a look direction, a head
 * pose and one view window per eye. Camera 0 covers both eyes from the head position, while 1 and
 * 2 are the left and right eye. The tests start from the same symmetric inputs and change only the
 * fields they are about, so expected values can be worked out by hand. EyeShiftFactor and
 * ComputeEnlargement are also tested directly, as plain functions of their numbers.
 */
#include "sim/qzsim_vreyes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
qzsim_vreyes::inputs MakeVrEyeInputs()
{
    qzsim_vreyes::inputs in;
    in.position = qzvector3d{10.0, 20.0, 1.7};
    in.look = qzvector3d{0.0, 1.0, 0.0};
    // Symmetric: the left eye sees further left, the right eye as far right.
    const double left[4] = {-1.2, 0.8, -1.0, 1.1};
    // The order is left, right, then the two vertical limits. The horizontal centres are (-1.2 +
    // 0.8) / 2 = -0.2 and (-0.8 + 1.2) / 2 = 0.2, which makes the eyes mirror images.
    const double right[4] = {-0.8, 1.2, -1.0, 1.1};
    std::copy(left, left + 4, in.windows[0]);
    std::copy(right, right + 4, in.windows[1]);
    // A positive offset moves the eye to the left: with +y ahead, 0.032 puts the left eye at x =
    // 10 - 0.032.
    in.eye_offsets[0] = 0.032;
    in.eye_offsets[1] = -0.032;
    return in;
}
} // namespace

TEST(qzsim_vreyes, SymmetricTangentsGiveMirroredEyes)
{
    const qzsim_vreyes::inputs in = MakeVrEyeInputs();
    const qzcamera left = qzsim_vreyes::BuildEyeCamera(in, 1);
    const qzcamera right = qzsim_vreyes::BuildEyeCamera(in, 2);
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            // Only the horizontal off-centre term changes sign between the eyes.
            const double sign = row == 0 && column == 2 ? -1.0 : 1.0;
            EXPECT_NEAR(left.projection.Get(row, column), sign * right.projection.Get(row, column), 1e-12)
                << row << "," << column;
        }
    }
    // Without this, the mirror check above would also pass if the off-centre term were zero in
    // both eyes.
    EXPECT_NE(left.projection.Get(0, 2), 0.0);
    // Both look along the look direction with z up; the left eye stands to the left (−x when facing +y).
    EXPECT_NEAR(left.direction.y, 1.0, 1e-12);
    EXPECT_NEAR(left.up.z, 1.0, 1e-12);
    EXPECT_NEAR(left.position.x, 10.0 - 0.032, 1e-12);
    EXPECT_NEAR(right.position.x, 10.0 + 0.032, 1e-12);
}

TEST(qzsim_vreyes, EyeZeroSpansBothEyesAtTheHead)
{
    const qzsim_vreyes::inputs in = MakeVrEyeInputs();
    const qzcamera mirror = qzsim_vreyes::BuildEyeCamera(in, 0);
    // The window spans the outermost limits of both eyes: 1.2 - (-1.2) = 2.4 wide around 0, and
    // 1.1 - (-1.0) = 2.1 high around 0.05.
    EXPECT_NEAR(mirror.window_width, 2.4, 1e-12);
    EXPECT_NEAR(mirror.window_center_x, 0.0, 1e-12);
    EXPECT_NEAR(mirror.window_height, 2.1, 1e-12);
    EXPECT_NEAR(mirror.window_center_y, 0.05, 1e-12);
    EXPECT_NEAR(mirror.position.x, 10.0, 1e-12);
    EXPECT_NEAR(mirror.position.y, 20.0, 1e-12);
}

TEST(qzsim_vreyes, EyeShiftFollowsSizeAndScale)
{
    struct shift_case
    {
        double size;
        double scale;
        double factor;
    };

    // The rows fit size * (1 - scale / 2): size 2 with scale 0.5 gives 2 * 0.75 = 1.5. Scale 7
    // gives the same 0.5 as scale 1, so a large scale cannot bring the eyes together or swap them.
    const shift_case cases[] = {
        {1.0, 0.0, 1.0}, {2.0, 0.0, 2.0}, {1.0, 1.0, 0.5}, {1.0, -1.0, 1.5}, {2.0, 0.5, 1.5}, {1.0, 7.0, 0.5},
    };
    for (const shift_case& c : cases)
    {
        EXPECT_DOUBLE_EQ(qzsim_vreyes::EyeShiftFactor(c.size, c.scale), c.factor) << c.size << " " << c.scale;
        qzsim_vreyes::inputs in = MakeVrEyeInputs();
        in.size_factor = c.size;
        in.scale_factor = c.scale;
        const qzcamera left = qzsim_vreyes::BuildEyeCamera(in, 1);
        const qzcamera right = qzsim_vreyes::BuildEyeCamera(in, 2);
        EXPECT_NEAR(right.position.x - left.position.x, 0.064 * c.factor, 1e-12) << c.size << " " << c.scale;
    }
}

TEST(qzsim_vreyes, HeadPoseTurnsTheEyesAndMovesThemOutsidePhotoSpheres)
{
    qzsim_vreyes::inputs in = MakeVrEyeInputs();
    // The head turned 90 degrees to the left (its forward is the pilot's left) and 0.5 m forward.
    in.head.rotation[0][0] = 0.0;
    // Row 0 holds the new forward in the old (forward, left) axes, here (0, 1); row 1 holds the
    // new left, (-1, 0), which is the old backward.
    in.head.rotation[0][1] = 1.0;
    in.head.rotation[1][0] = -1.0;
    in.head.rotation[1][1] = 0.0;
    in.head.position[0] = 0.5;
    const qzcamera turned = qzsim_vreyes::BuildEyeCamera(in, 0);
    EXPECT_NEAR(turned.direction.x, -1.0, 1e-12); // facing +y, the left is −x
    EXPECT_NEAR(turned.position.y, 20.5, 1e-12);
    // Inside a photo sphere the head's rotation still applies but its 0.5 m movement is dropped,
    // so y returns from 20.5 to 20.
    in.photo = true;
    const qzcamera sphere = qzsim_vreyes::BuildEyeCamera(in, 0);
    EXPECT_NEAR(sphere.direction.x, -1.0, 1e-12);
    EXPECT_NEAR(sphere.position.y, 20.0, 1e-12);
}

TEST(qzsim_vreyes, EnlargementFollowsItsFormula)
{
    struct enlargement_case
    {
        double enlargement;
        double distance;
        double radius;
    };

    const enlargement_case cases[] = {{0.333, 10.0, 1.0}, {0.333, 100.0, 1.0}, {1.0, 250.0, 0.8}, {0.5, 0.0, 2.0}};
    for (const enlargement_case& c : cases)
    {
        const double s = c.enlargement * c.distance * 0.04 / c.radius;
        const double t = s + 1.0 / (1.0 + s);
        EXPECT_DOUBLE_EQ(qzsim_vreyes::ComputeEnlargement(c.enlargement, c.distance, c.radius), t / (1.0 + 0.125 * t));
    }
    // A known point: enlargement 0.5, 100 m, radius 1: s = 2, t = 7/3, k = (7/3) / (1 + 7/24) = 56/31.
    EXPECT_NEAR(qzsim_vreyes::ComputeEnlargement(0.5, 100.0, 1.0), 56.0 / 31.0, 1e-12);
    // The formula would give about 0.89 here. Results below 1 are allowed in the table above
    // (distance 0 gives 1 / 1.125), so it is the tiny enlargement that is answered with exactly 1.
    EXPECT_EQ(qzsim_vreyes::ComputeEnlargement(0.01, 100.0, 1.0), 1.0);
    // A zero radius would divide by zero in s, so it too must yield 1.
    EXPECT_EQ(qzsim_vreyes::ComputeEnlargement(0.5, 100.0, 0.0), 1.0);
}
