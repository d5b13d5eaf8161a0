#include "qzguiviewwindow_dialtesting.h"
#include "sim/gui/qzguiviewwindow_vario.h"
#include "sim/settings/config_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace
{
double VarioDegrees(float radians)
{
    return double(radians) * 180.0 / std::numbers::pi;
}

class variofixture : public dialfixture
{
protected:
    void SetUp() override
    {
        dialfixture::SetUp();
        window = Show(new qzguiviewwindow_vario(&pilots[0], &painter));
        window->ApplyUnits(false); // the first refresh
    }

    qzguiviewwindow_vario* window = nullptr;
};

using qzguiviewwindow_vario_drawing = variofixture;
} // namespace

TEST(qzguiviewwindow_vario, NeedleIsLinearToOneUnitThenAddsFortyDegreesPerFactorFour)
{
    qzguiviewwindow_vario window(nullptr, nullptr);

    const struct
    {
        bool us;
        double climb; // m/s
        double degrees;
    } rows[] = {
        {false, 0.5, 20.0},     {false, 1.0, 40.0},   {false, 4.0, 80.0},
        {false, 16.0, 120.0},   {false, -1.0, -40.0}, {false, -4.0, -80.0},
        {false, -16.0, -120.0}, {true, 1.016, 40.0},  {true, 4.0 * 1.016, 80.0},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.climb);
        window.ApplyUnits(row.us);
        EXPECT_NEAR(VarioDegrees(window.NeedleAngle(row.climb)), row.degrees, 1e-3);
    }
}

TEST(qzguiviewwindow_vario, ArcTurnsGreenForClimbAndRedForSink)
{
    const struct
    {
        float angle;
        float rgba[4];
    } rows[] = {
        {0.0f, {1.0f, 1.0f, 1.0f, 1.0f}},
        {2.3561945f, {0.0f, 1.0f, 0.0f, 1.0f}},
        {-2.3561945f, {1.0f, 0.0f, 0.0f, 1.0f}},
        {1.1780972f, {0.5f, 1.0f, 0.5f, 1.0f}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.angle);
        float rgba[4];
        qzguiviewwindow_vario::ArcColour(row.angle, rgba);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(rgba[i], row.rgba[i], 1e-6);
        }
    }
}

TEST(qzguiviewwindow_vario, ClimbTextHasASignAndOneDecimalButNeverMinusZero)
{
    const struct
    {
        double value;
        const char* text;
    } rows[] = {
        {0.005, "+0.0"}, {0.001, "+0.0"}, {-0.001, "+0.0"}, {-0.049, "+0.0"},
        {1.26, "+1.3"},  {-2.0, "-2.0"},  {-0.06, "-0.1"},  {std::numeric_limits<double>::quiet_NaN(), "+0.0"},
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ(qzguiviewwindow_vario::FormatClimb(row.value), row.text) << row.value;
    }
}

TEST_F(qzguiviewwindow_vario_drawing, ZeroClimbShowsPlusZeroAndATwoTenthDegreeArc)
{
    aircraft->state.vario = 0.0;
    window->DrawContents();
    EXPECT_EQ(window->GetShown().climb_text.substr(0, 4), "+0.0");
    EXPECT_NEAR(VarioDegrees(window->GetShown().arc_angle), 0.2, 1e-3);
    const auto arc = painter.Of("FillRingSegment");
    ASSERT_EQ(arc.size(), 1u);
    EXPECT_NEAR(arc[0].args[5] - arc[0].args[4], window->GetShown().arc_angle, 1e-6);
    EXPECT_FLOAT_EQ(arc[0].args[5], 3.14159265f);
    // A slight sink reads the same.
    aircraft->state.vario = -0.04;
    window->DrawContents();
    EXPECT_EQ(window->GetShown().climb_text.substr(0, 4), "+0.0");
}

TEST_F(qzguiviewwindow_vario_drawing, ClimbsBeyondTheScaleStopAtItsEnd)
{
    const double climbs[] = {30.0, 200.0, std::numeric_limits<double>::infinity()};
    for (const double climb : climbs)
    {
        aircraft->state.vario = climb;
        aircraft->state.velocity = {0.0, 0.0, climb};
        window->DrawContents();
        EXPECT_NEAR(VarioDegrees(window->GetShown().needle_angle), std::isfinite(climb) ? 135.0 : 0.2, 1e-3) << climb;
    }
    aircraft->state.vario = -50.0;
    aircraft->state.velocity = {0.0, 0.0, -50.0};
    window->DrawContents();
    EXPECT_NEAR(VarioDegrees(window->GetShown().arc_angle), -135.0, 1e-3);
    EXPECT_NEAR(VarioDegrees(window->GetShown().needle_angle), -135.0, 1e-3);
}

TEST_F(qzguiviewwindow_vario_drawing, NeedleTurnsClockwiseForClimbAndTextsComeShadowFirst)
{
    aircraft->state.velocity = {0.0, 0.0, 4.0};
    window->DrawContents();
    const auto needle = painter.Of("FillTriangle");
    ASSERT_EQ(needle.size(), 1u);
    EXPECT_NEAR(needle[0].turn, -window->NeedleAngle(4.005), 1e-6);
    const auto texts = painter.Of("DrawText");
    ASSERT_EQ(texts.size(), 2u + 12u);
    EXPECT_EQ(texts[0].color[0], 0.0f); // black shadow
    EXPECT_EQ(texts[0].text, texts[1].text);
    EXPECT_EQ(texts.back().text.substr(texts.back().text.size() - 2), " s");
}

TEST_F(qzguiviewwindow_vario_drawing, TimerStartsAboveTheFramingRadiusAndTheLauncherStopsIt)
{
    At(0.5, 10.0);
    window->DrawContents();
    EXPECT_FALSE(window->IsTimerRunning());
    At(1.5, 12.0);
    window->DrawContents();
    EXPECT_TRUE(window->IsTimerRunning());
    At(30.0, 20.0);
    window->DrawContents();
    EXPECT_DOUBLE_EQ(window->GetFlightTime(), 8.0);
    EXPECT_DOUBLE_EQ(window->GetValueModel(qzguiviewwindow::kHeightChange).GetValue(), 28.5);
    // Closed and opened again: the timer runs on.
    window->Close();
    window->Open();
    At(30.0, 25.0);
    window->DrawContents();
    EXPECT_DOUBLE_EQ(window->GetFlightTime(), 13.0);
    // Held in the launcher: stopped.
    aircraft->launcher_attached = 1;
    window->DrawContents();
    EXPECT_FALSE(window->IsTimerRunning());
    EXPECT_DOUBLE_EQ(window->GetValueModel(qzguiviewwindow::kHeightChange).GetValue(), 0.0);
}

TEST_F(qzguiviewwindow_vario_drawing, ResetClearsTheTimer)
{
    At(5.0, 1.0);
    window->DrawContents();
    At(5.0, 4.0);
    window->DrawContents();
    ASSERT_DOUBLE_EQ(window->GetFlightTime(), 3.0);
    window->ClearFlightTimer();
    EXPECT_FALSE(window->IsTimerRunning());
    EXPECT_DOUBLE_EQ(window->GetFlightTime(), 0.0);
}

TEST_F(qzguiviewwindow_vario_drawing, ClickOnTheSoundButtonFlipsTheSwitch)
{
    pilots[0].GetConfig().vario_sound = true;
    window->SetSoundSwitch(true);
    window->GetSoundButton()->SendEvent(5, nullptr); // the button's click
    EXPECT_FALSE(pilots[0].GetConfig().vario_sound);
    EXPECT_FALSE(window->GetSoundButton()->IsOn());
    window->GetSoundButton()->SendEvent(5, nullptr); // the button's click
    EXPECT_TRUE(pilots[0].GetConfig().vario_sound);
}

TEST_F(qzguiviewwindow_vario_drawing, UsUnitsReRangeTheClimbRateModel)
{
    window->ApplyUnits(true);
    const qzguirange<double>& climb = window->GetValueModel(qzguiviewwindow::kClimbRate);
    EXPECT_DOUBLE_EQ(climb.GetMinimum(), -1000.0);
    EXPECT_DOUBLE_EQ(climb.GetMaximum(), 1000.0);
    EXPECT_EQ(climb.GetDecimals(), 0);
    EXPECT_FALSE(climb.GetTrim());
    EXPECT_FLOAT_EQ(window->GetValueBias(), 0.00025f);
    window->ApplyUnits(false);
    EXPECT_DOUBLE_EQ(climb.GetMaximum(), 100000.0);
    EXPECT_EQ(climb.GetDecimals(), 1);
    EXPECT_FLOAT_EQ(window->GetValueBias(), 0.005f);
}

TEST_F(qzguiviewwindow_vario_drawing, LiftMarkerFollowsTheVerticalWind)
{
    window->DrawContents();
    EXPECT_FLOAT_EQ(window->GetShown().marker_angle, window->NeedleAngle(0.005));
    dialsteadywind wind;
    wind.wind = {3.0, 0.0, 1.0};
    qzwindinterface::SetCurrent(&wind);
    window->DrawContents();
    EXPECT_FLOAT_EQ(window->GetShown().marker_angle, window->NeedleAngle(1.005));
    const auto marker = painter.Of("FillCircle");
    EXPECT_EQ(marker.back().color[2], 1.0f);
}
