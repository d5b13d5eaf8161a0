/*
 * Checks the arithmetic behind the guide line, circle and height label without rendering anything.
 * Static helpers are called directly for the facing transform, label height, height text and fade.
 * The guides themselves are built from the shipped file into a scene with no renderer, then
 * updated with the model's position, its radius and the camera. Build needs the data folder as the
 * working folder, and a missing file must leave the guides empty but usable.
 */
#include "extras/qzvisual_guidelines.h"
#include "extras/qzvisual_landmarks.h"
#include "scene/objects/qzscene_object_extras.h"
#include "scene/qzscene.h"
#include "support/qztest_flatground.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace
{
qzvector3d Column(const qzmatrix4d& m, int column)
{
    // The matrix is stored column by column, so column c begins at element 4c and the translation
    // sits in elements 12 to 14.
    return {m.m[4 * column], m.m[4 * column + 1], m.m[4 * column + 2]};
}

double Dot(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The shipped data folder as the working folder, as in the program.
class data_folder
{
public:
    data_folder()
        : m_Before(std::filesystem::current_path())
    {
        std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
    }

    // Puts the old folder back however the test ends; MissingFileGivesNoObjects relies on the data
    // folder not being left in place.
    ~data_folder() { std::filesystem::current_path(m_Before); }

    data_folder(const data_folder&) = delete;
    data_folder& operator=(const data_folder&) = delete;

private:
    std::filesystem::path m_Before;
};
} // namespace

TEST(qzvisual_guidelines, VerticalLineTurnsOrthonormallyToFaceTheCamera)
{
    const qzvector3d model{10.0, 20.0, 30.0};
    // The cameras stand below, above and to several sides of the model. None is straight above or
    // below it, where the direction across the ground would have no length to divide by.
    const qzvector3d cameras[] = {{0.0, 0.0, 1.7}, {50.0, 20.0, 1.7}, {10.0, -80.0, 100.0}, {-3.0, 45.0, 0.0}};
    for (const qzvector3d& camera : cameras)
    {
        SCOPED_TRACE(camera.x + camera.y);
        const qzmatrix4d m = qzvisual_guidelines::FacingTransform(model, camera);
        const qzvector3d x = Column(m, 0);
        const qzvector3d y = Column(m, 1);
        const qzvector3d z = Column(m, 2);
        EXPECT_NEAR(Dot(x, x), 1.0, 1e-12);
        EXPECT_NEAR(Dot(y, y), 1.0, 1e-12);
        EXPECT_NEAR(Dot(z, z), 1.0, 1e-12);
        EXPECT_NEAR(Dot(x, y), 0.0, 1e-12);
        EXPECT_NEAR(Dot(x, z), 0.0, 1e-12);
        EXPECT_NEAR(Dot(y, z), 0.0, 1e-12);
        // The strip's face normal (-y) points at the camera across the ground.
        qzvector3d toCamera{camera.x - model.x, camera.y - model.y, 0.0};
        const double length = std::sqrt(Dot(toCamera, toCamera));
        // Both vectors have length 1 after the division, so a product of 1 means they point the
        // same way.
        EXPECT_NEAR(-Dot(y, toCamera) / length, 1.0, 1e-12);
        EXPECT_EQ(m.m[12], model.x);
        EXPECT_EQ(m.m[14], model.z);
    }
}

TEST(qzvisual_guidelines, LabelStandsBetweenTheModelAndTheGround)
{
    // The arguments are the model's height, its radius and the ground's height. In the first case
    // half a radius below the model would be 29, and the lower 24 is taken. In the last, 5 - 10 =
    // -5 is raised to the ground at 4.
    EXPECT_DOUBLE_EQ(qzvisual_guidelines::LabelHeight(30.0, 2.0, 0.0), 24.0); // 0.8 of the height
    EXPECT_DOUBLE_EQ(qzvisual_guidelines::LabelHeight(1.0, 0.4, 0.0), 0.8);   // half a radius below the model
    EXPECT_DOUBLE_EQ(qzvisual_guidelines::LabelHeight(5.0, 20.0, 4.0), 4.0);  // never under the ground
}

TEST(qzvisual_guidelines, CircleLiesOnWaterDeeperThanTheGround)
{
    const data_folder data;
    qztest_flatground ground(0.0);
    ground.SetWater(2.5);
    qzscene scene{nullptr};
    // The scene has no renderer state, so creating meshes is replaced by a function that does
    // nothing.
    scene.create_meshes = [](qzxglgeometry&) {};
    qzvisual_guidelines guides;
    guides.Build(scene);
    ASSERT_NE(guides.GetCircle(), nullptr);
    ASSERT_NE(guides.GetVertical(), nullptr);
    guides.Update({5.0, 6.0, 20.0}, 1.0, {0.0, -50.0, 1.7});
    // The circle takes the water's 2.5 m, not the ground's 0. That number is exact in float, so
    // the cast leaves it unchanged.
    EXPECT_DOUBLE_EQ(guides.GetCircle()->transform.m[14], double(2.5f));
    EXPECT_EQ(guides.GetCircle()->transform.m[12], 5.0);
    // Unlike the circle, the vertical line is anchored at the model's own height.
    EXPECT_EQ(guides.GetVertical()->transform.m[14], 20.0);
    guides.Clear();
    EXPECT_EQ(guides.GetObjectCount(), 0u);
    EXPECT_EQ(guides.GetCircle(), nullptr);
}

TEST(qzvisual_guidelines, MissingFileGivesNoObjects)
{
    qzscene scene{nullptr};
    qzvisual_guidelines guides;
    guides.Build(scene); // the working folder holds no guideline file
    EXPECT_EQ(guides.GetObjectCount(), 0u);
    EXPECT_EQ(guides.GetVertical(), nullptr);
    // With nothing built, the update has to get by without a line, circle or label.
    guides.Update({0.0, 0.0, 10.0}, 1.0, {0.0, -10.0, 1.7});
}

TEST(qzvisual_landmarks, HeightTextsInMetresAndFeet)
{
    struct textcase
    {
        double height; // m
        bool imperial;
        const char* text;
    };

    // Low heights in metres keep one decimal, even when it is zero, while 7.6 rounds to a whole 8.
    // For feet, 3.2 / 0.3048 = 10.499, which gives 10.
    const textcase cases[] = {{3.2, false, "3.2m"}, {7.6, false, "8m"}, {3.2, true, "10ft"}, {5.0, false, "5.0m"}};
    for (const textcase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const qzstring_u8 text = qzvisual_landmarks::FormatHeight(c.height, c.imperial);
        EXPECT_EQ(std::string(text.GetData(), text.GetLength()), c.text);
    }
}

TEST(qzvisual_landmarks, FadesOutBeyondFifteenHundredMetres)
{
    // Full strength just short of 1500 m, little more than a quarter 100 m beyond it, and nothing
    // at 2100 m, where the result must not go negative.
    const std::pair<double, double> cases[] = {{1499.0, 1.0}, {1600.0, 0.2667}, {2100.0, 0.0}};
    for (const auto& [distance, fade] : cases)
    {
        SCOPED_TRACE(distance);
        EXPECT_NEAR(qzvisual_landmarks::Fade(distance), fade, 1e-4);
    }
}

TEST(qzvisual_landmarks, LowModelsLabelIsFaintAndBuffersTakeTurns)
{
    qzvisual_landmarks label;
    EXPECT_EQ(label.GetBufferIndex(), 0);
    // A height of 0.4 m gives a scale of 0.4, while the 10 m used below gives the full 1.0.
    label.SetLabel({0.0, 0.0, 0.3}, 0.4, false);
    EXPECT_DOUBLE_EQ(label.GetScale(), 0.4);
    std::vector<int32_t> turns{label.GetBufferIndex()};
    for (int i = 0; i < 3; ++i)
    {
        label.SetLabel({0.0, 0.0, 8.0}, 10.0, false);
        turns.push_back(label.GetBufferIndex());
    }
    // Each SetLabel moves on to the next of four buffers, so the fourth call wraps round to 0.
    EXPECT_EQ(turns, (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_DOUBLE_EQ(label.GetScale(), 1.0);
}
