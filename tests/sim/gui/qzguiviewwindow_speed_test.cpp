/*
 * Tests the airspeed needle in two ways: as a plain conversion from display value to angle, and as
 * fill calls recorded by the fixture's painter. The drawing tests set the aircraft's state, call
 * DrawContents and then read the recorded turn, the tracking flag and the maximum. The maximum
 * lives in the window between frames, so the order of the frames within a test matters.
 */
#include "qzguiviewwindow_dialtesting.h"
#include "sim/gui/qzguiviewwindow_speed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
double Degrees(float radians)
{
    return double(radians) * 180.0 / std::numbers::pi;
}

// Opens a fresh speed window for each test on the base fixture's first pilot and recording
// painter. The base's SetUp must run before the window is made.
class speedfixture : public dialfixture
{
protected:
    void SetUp() override
    {
        dialfixture::SetUp();
        window = Show(new qzguiviewwindow_speed(&pilots[0], &painter));
    }

    // The turn of the white needle of the last frame.
    float WhiteTurn() const { return painter.Of("FillRect").back().turn; }

    qzguiviewwindow_speed* window = nullptr;
};

using qzguiviewwindow_speed_drawing = speedfixture;
} // namespace

TEST(qzguiviewwindow_speed, NeedleAngleFollowsTheDialOfEachUnitSystem)
{
    // The conversion needs neither a pilot nor a painter, so both may be null here.
    qzguiviewwindow_speed window(nullptr, nullptr);

    const struct
    {
        bool us;
        double display;
        double degrees;
    } rows[] =
        {
            {false, 0.0, 330.0},   {false, 50.0, 280.0}, {false, 100.0, 230.0},
            {false, 200.0, 190.0}, {false, 500.0, 70.0}, {true, 0.0, 330.0},
            {true, 50.0, 230.0},   {true, 100.0, 190.0}, {false, -10.0, 330.0}, // no higher than at rest
        };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.display);
        window.ApplyUnits(row.us);
        EXPECT_NEAR(Degrees(window.NeedleAngle(row.display)), row.degrees, 1e-3);
    }
    // No lower limit.
    window.ApplyUnits(false);
    // From 200 to 500 km/h the needle turns 0.4° per km/h. At that rate 2000 would come to -530°;
    // the test asks only that the angle is not held at zero.
    EXPECT_LT(Degrees(window.NeedleAngle(2000.0)), 0.0);
}

TEST_F(qzguiviewwindow_speed_drawing, NeedleShowsTheAirspeedInDisplayUnits)
{
    aircraft->state.velocity = {30.0, 0.0, -40.0}; // 50 m/s = 180 km/h
    window->DrawContents();
    EXPECT_NEAR(dial_AngleDifference(WhiteTurn(), window->NeedleAngle(180.0)), 0.0, 1e-5);
}

TEST_F(qzguiviewwindow_speed_drawing, MaximumStartsAboveTheFramingRadiusAndIgnoresCrashes)
{
    aircraft->state.velocity = {20.0, 0.0, 0.0};
    // The aircraft already flies at 20 m/s, but this position must not start the tracking, so the
    // maximum stays 0.
    At(0.5, 0.0);
    window->DrawContents();
    EXPECT_FALSE(window->IsTracking());
    EXPECT_DOUBLE_EQ(window->GetMaximumSpeed(), 0.0);
    At(1.5, 1.0);
    window->DrawContents();
    EXPECT_TRUE(window->IsTracking());
    EXPECT_DOUBLE_EQ(window->GetMaximumSpeed(), 20.0);
    // Faster while crashed: no new maximum.
    aircraft->state.status = 1;
    aircraft->state.velocity = {60.0, 0.0, 0.0};
    window->DrawContents();
    EXPECT_DOUBLE_EQ(window->GetMaximumSpeed(), 20.0);
    aircraft->state.status = 0;
    // Slower than the maximum and no longer crashed: the stored 20 must not fall.
    aircraft->state.velocity = {10.0, 0.0, 0.0};
    window->DrawContents();
    EXPECT_DOUBLE_EQ(window->GetMaximumSpeed(), 20.0);
    // The faint needle stands at the maximum, under the white one.
    const auto fills = painter.Of("FillRect");
    // The white needle is the last fill and the faint one the fill before it. 72 is the maximum of
    // 20 m/s in km/h.
    EXPECT_NEAR(dial_AngleDifference(fills[fills.size() - 2].turn, window->NeedleAngle(72.0)), 0.0, 1e-5);
    EXPECT_FLOAT_EQ(fills[fills.size() - 2].color[3], 0.2f);
}

TEST_F(qzguiviewwindow_speed_drawing, HeldInTheLauncherStopsTrackingAndReopeningKeepsIt)
{
    At(2.0, 0.0);
    aircraft->state.velocity = {15.0, 0.0, 0.0};
    window->DrawContents();
    ASSERT_TRUE(window->IsTracking());
    // Closing must not clear the maximum, which is kept in the window object.
    window->Close();
    window->Open();
    EXPECT_TRUE(window->IsTracking());
    EXPECT_DOUBLE_EQ(window->GetMaximumSpeed(), 15.0);
    // Attached with the launch not started counts as held. The flag stays set below, so
    // launch_started alone ends the hold, and the new maximum of 5 shows that the old 15 was
    // dropped.
    aircraft->launcher_attached = 1;
    window->DrawContents();
    EXPECT_FALSE(window->IsTracking());
    aircraft->launch_started = 1; // released: flying again, a new maximum from 0
    aircraft->state.velocity = {5.0, 0.0, 0.0};
    window->DrawContents();
    EXPECT_TRUE(window->IsTracking());
    EXPECT_DOUBLE_EQ(window->GetMaximumSpeed(), 5.0);
}

TEST_F(qzguiviewwindow_speed_drawing, BrokenVelocitiesKeepTheNeedleFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each breaks differently: NaN spreads through any sum, 1e300 squared overflows a double to
    // infinity, and 1e30 squared is 1e60, finite as a double but too large for a float.
    const qzvector3d velocities[] = {{nan, 0.0, 0.0}, {1e300, 1e300, 0.0}, {1e30, 0.0, 0.0}};
    At(5.0, 0.0);
    for (const qzvector3d& v : velocities)
    {
        // Emptied so that a turn recorded for the previous velocity cannot satisfy the check.
        painter.calls.clear();
        aircraft->state.velocity = v;
        window->DrawContents();
        EXPECT_TRUE(std::isfinite(WhiteTurn()));
    }
}

TEST_F(qzguiviewwindow_speed_drawing, UsUnitsTakeTheUsScale)
{
    window->ApplyUnits(true);
    EXPECT_TRUE(window->IsUsingUsUnits());
    // 50 knots in metres per second, about 25.7.
    aircraft->state.velocity = {50.0 / 1.9438445, 0.0, 0.0};
    window->DrawContents();
    EXPECT_NEAR(dial_AngleDifference(WhiteTurn(), window->NeedleAngle(50.0)), 0.0, 1e-5);
    // Pins the scale itself: 50 stands at 230° in US units but at 280° in metric ones, which the
    // comparison above would not tell apart.
    EXPECT_NEAR(Degrees(window->NeedleAngle(50.0)), 230.0, 1e-3);
}
