#include "sim/views/qzview_master_around_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A model turned about the vertical by psi from facing +x (east).
qzquaterniond HeadingQuaternion(double psi)
{
    return qzquaterniond{std::cos(psi / 2.0), 0.0, 0.0, std::sin(psi / 2.0)};
}
} // namespace

TEST(qzview_master_around_model, KeysScaleTheDistanceAndStepTheSpeedsWithinLimits)
{
    struct key_case
    {
        int32_t key;
        int presses;
        double distanceFactor;
        double rotationSpeed;
        double bobSpeed;
    };

    const key_case cases[] = {
        {256, 1, 0.9, 0.0, 0.0},    {256, 20, 0.5, 0.0, 0.0},  {257, 1, 1.1, 0.0, 0.0},    {257, 40, 10.0, 0.0, 0.0},
        {258, 2, 1.0, -0.005, 0.0}, {259, 100, 1.0, 0.1, 0.0}, {261, 3, 1.0, 0.0, 0.0075}, {262, 100, 1.0, 0.0, -0.1},
    };
    for (const key_case& c : cases)
    {
        SCOPED_TRACE(c.key);
        qzview_master_around_model view;
        for (int i = 0; i < c.presses; ++i)
        {
            EXPECT_TRUE(view.HandleKey(c.key, 0, 0, 0));
        }
        EXPECT_NEAR(view.GetDistanceFactor(), c.distanceFactor, 1e-12);
        EXPECT_NEAR(view.GetRotationSpeed(), c.rotationSpeed, 1e-12);
        EXPECT_NEAR(view.GetBobSpeed(), c.bobSpeed, 1e-12);
    }
    qzview_master_around_model view;
    const int32_t others[] = {'W', 'R', 260, 263, 0};
    for (int32_t key : others)
    {
        EXPECT_FALSE(view.HandleKey(key, 0, 0, 0));
    }
}

TEST(qzview_master_around_model, CirclesTheModelAndLooksAtIt)
{
    qzview_master_around_model view;
    view.SetModel({qzvector3d{10.0, 0.0, 100.0}, {}, {}, 2.0});
    view.Update(1.0, 0.0, nullptr);
    EXPECT_NEAR(view.position.y, -4.0, 1e-12); // twice the size, on the −y side
    EXPECT_NEAR(view.direction.y, 1.0, 1e-12);

    view.HandleKey(259, 0, 0, 0); // a quarter turn takes 100 s at 0.0025 turns per second
    view.Update(1.0, 100.0, nullptr);
    EXPECT_NEAR(view.position.x, 10.0 + 4.0, 1e-9);
    EXPECT_NEAR(view.direction.x, -1.0, 1e-9);
    view.Click(0.5, 0.5);
    EXPECT_DOUBLE_EQ(view.GetDirection().y, -1.0);
    EXPECT_EQ(view.GetRotationSpeed(), 0.0);
}

TEST(qzview_master_around_model, StaysAboveTheGround)
{
    qzview_master_around_model view;
    view.SetModel({qzvector3d{0.0, 0.0, 1.0}, {}, {}, 1.0});
    view.Step(0.0, 1.0); // lower the camera
    view.Activate(0);
    view.Update(1.0, 0.0, [](double, double, double, bool) { return 0.8; });
    EXPECT_DOUBLE_EQ(view.position.z, 0.9);
}

// The direction from the model to the camera turns with the model's heading, and the camera looks back along it;
// the bob lifts the camera without tilting its line of sight, so the model rises and sinks in the picture.
TEST(qzview_master_around_model, LooksAlongItsDirectionInTheModelsHeadingFrameWhileBobbing)
{
    const double kPi = 3.14159265358979323846;

    const struct
    {
        const char* name;
        double heading;
        qzvector3d forward; // the camera's, for the default direction (0, -1, 0) of the heading frame
    } cases[] = {
        {"east", 0.0, {0.0, 1.0, 0.0}},
        {"north", 0.5 * kPi, {-1.0, 0.0, 0.0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzview_master_around_model view;
        const qzvector3d model{10.0, 20.0, 100.0};
        view.SetModel({model, {}, HeadingQuaternion(c.heading), 2.0});
        view.Update(1.0, 0.0, nullptr);
        EXPECT_NEAR(view.direction.x, c.forward.x, 1e-12);
        EXPECT_NEAR(view.direction.y, c.forward.y, 1e-12);
        EXPECT_NEAR(view.direction.z, 0.0, 1e-12);

        view.HandleKey(261, 0, 0, 0); // bob at 0.0025 cycles per second: 20 s take the phase to pi / 10, the top
        view.Update(1.0, 20.0, nullptr);
        EXPECT_NEAR(view.position.x, model.x - 4.0 * c.forward.x, 1e-9);
        EXPECT_NEAR(view.position.y, model.y - 4.0 * c.forward.y, 1e-9);
        EXPECT_NEAR(view.position.z, model.z + 4.0 * 0.3, 1e-9);
        EXPECT_NEAR(view.direction.x, c.forward.x, 1e-9);
        EXPECT_NEAR(view.direction.y, c.forward.y, 1e-9);
        EXPECT_NEAR(view.direction.z, 0.0, 1e-9);
    }
}
