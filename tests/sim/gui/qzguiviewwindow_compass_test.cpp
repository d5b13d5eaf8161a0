/*
 * Checks what the compass dial sends to its painter: the turn of the rose, the size and turn of
 * the wind arrow, and the cases where nothing or an untextured dial is drawn. The fixture puts a
 * compass for the first pilot on show, a test sets the aircraft's orientation or the wind, calls
 * DrawContents and reads the recorded calls. The recording grows with every draw, so tests that
 * draw in a loop empty it first.
 */
#include "gui/base/qzgui_root.h"
#include "qzguiviewwindow_dialtesting.h"
#include "sim/gui/qzguiviewwindow_compass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
class compassfixture : public dialfixture
{
protected:
    void SetUp() override
    {
        dialfixture::SetUp();
        window = Show(new qzguiviewwindow_compass(&pilots[0], &painter));
    }

    // The aircraft turned about the vertical by degrees, the quaternion scaled by scale.
    void Yaw(double degrees, double scale = 1.0)
    {
        // A quaternion holds half the angle, hence 360 and not 180: 30 degrees gives a half angle
        // of 15 and about (0.966, 0, 0, 0.259).
        const double half = degrees * std::numbers::pi / 360.0;
        aircraft->state.orientation = {std::cos(half) * scale, 0.0, 0.0, std::sin(half) * scale};
    }

    // The side of the arrow's square: the last square filled under a turn other than the rose's.
    float ArrowSide() const { return painter.Of("FillRect").back().args[2]; }

    qzguiviewwindow_compass* window = nullptr;
};

using qzguiviewwindow_compass_drawing = compassfixture;
} // namespace

TEST_F(qzguiviewwindow_compass_drawing, RoseTurnsByQuarterTurnLessHeading)
{
    const double yaws[] = {30.0, -75.0, 180.0};
    for (const double yaw : yaws)
    {
        SCOPED_TRACE(yaw);
        // Without this the second pass would find six fills instead of three.
        painter.calls.clear();
        Yaw(yaw);
        window->DrawContents();
        const auto fills = painter.Of("FillRect");
        ASSERT_EQ(fills.size(), 3u);
        // A yaw of -75 degrees expects 165 degrees, and 180 expects -90.
        const double expected =
            std::remainder(std::numbers::pi / 2.0 - yaw * std::numbers::pi / 180.0, 2.0 * std::numbers::pi);
        // The remainder of the difference makes angles that lie a full turn apart compare as
        // equal.
        EXPECT_NEAR(std::remainder(double(fills[0].turn) - expected, 2.0 * std::numbers::pi), 0.0, 1e-5);
        // The aircraft is not turned.
        EXPECT_FLOAT_EQ(fills[1].turn, 0.0f);
    }
}

TEST_F(qzguiviewwindow_compass_drawing, AQuaternionNotNormalisedGivesTheSameHeading)
{
    Yaw(30.0, 3.0);
    window->DrawContents();
    EXPECT_NEAR(painter.Of("FillRect")[0].turn, std::numbers::pi / 2.0 - std::numbers::pi / 6.0, 1e-5);
}

TEST_F(qzguiviewwindow_compass_drawing, WindArrowGrowsWithTheRootOfTheWindSpeed)
{
    dialsteadywind wind;
    qzwindinterface::SetCurrent(&wind);
    // Painter sizes are fractions of the viewport width, so the 256 pixel dial is converted before
    // comparing.
    const float dialWidth = 256.0f / float(qzgui_Viewport.width);

    const struct
    {
        double speed;
        // Half the root of the speed, capped at 1: speed 2 gives 0.707, while 25 would give 2.5
        // and stays at 1.
        double side;
    } rows[] = {{0.0, 0.0}, {1.0, 0.5}, {2.0, std::sqrt(0.5)}, {4.0, 1.0}, {25.0, 1.0}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.speed);
        painter.calls.clear();
        // The vertical part of 3 must not count: at speed 0 the arrow still has no size.
        wind.wind = {0.0, row.speed, 3.0};
        window->DrawContents();
        EXPECT_NEAR(ArrowSide(), row.side * dialWidth * 0.6, 1e-6);
    }
    // Wind towards +y with the aircraft heading +x: the arrow turns a quarter turn.
    EXPECT_NEAR(painter.Of("FillRect").back().turn, std::numbers::pi / 2.0, 1e-5);
}

TEST_F(qzguiviewwindow_compass_drawing, NoWindInterfaceGivesNoArrow)
{
    window->DrawContents();
    EXPECT_FLOAT_EQ(ArrowSide(), 0.0f);
}

TEST_F(qzguiviewwindow_compass_drawing, DrawsNothingWithoutAircraftOrPainter)
{
    pilots[0].SetAircraftId(-1);
    window->DrawContents();
    EXPECT_TRUE(painter.calls.empty());
    // With the aircraft back, the null painter is the one thing left that can stop the drawing.
    pilots[0].SetAircraftId(aircraft->id);
    qzguiviewwindow_compass bare(&pilots[0], nullptr);
    bare.DrawContents(); // nothing to draw with: no crash
    EXPECT_TRUE(painter.calls.empty());
}

TEST_F(qzguiviewwindow_compass_drawing, MissingTexturesDrawPlainAndBalanceTheStates)
{
    window->DrawContents();
    EXPECT_FALSE(painter.Of("FillRect")[0].textured);
    EXPECT_TRUE(painter.turns.empty());
    EXPECT_EQ(painter.calls.back().op, "Execute");
}
