/*
 * Tests the climb-rate window in three ways: its calculations on a bare window, its drawing
 * through a painter that records each call, and its layout on real screen sizes. A drawing test
 * writes the aircraft's state, calls DrawContents, then compares the window's shown values with
 * the recorded calls. ApplyUnits comes before any reading, since it sets the unit of the scale and
 * a small bias added to the climb. That bias is why a dial at rest stands at 0.2 degrees and not
 * at 0: 0.005 of a unit times 40 degrees.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzguiarea.h"
#include "gui/base/qzguilayoutcheck.h"
#include "qzguiviewwindow_dialtesting.h"
#include "sim/gui/qzguiviewwindow_vario.h"
#include "sim/settings/config_player.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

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

// The vario as the program opens it: the GUI started in the data folder (skins) with the GUI fonts' glyph tables
// (the title bar's height), the window added to the screen at no position, opened into the slot it takes and laid
// out as the frame's GUI pass lays it out.
class qzguiviewwindow_vario_layout : public dialfixture
{
protected:
    void SetUp() override
    {
        // The working folder belongs to the whole process, so it is saved before the change and
        // put back in TearDown; otherwise later tests would resolve their relative paths in data.
        m_Before = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
        dialfixture::SetUp();
        // Without a GL context a font loads only into a pixel list; its glyph widths are what layout reads.
        qzlist<uint8_t> pixels;
        // A failed ASSERT in SetUp makes the test body be skipped while TearDown still runs, so
        // the folder is restored even when a font is missing.
        ASSERT_TRUE(qzgui_Fonts[0]->Load(qzstring_path("texture/font.tff"), 0, &pixels));
        ASSERT_TRUE(qzgui_Fonts[1]->Load(qzstring_path("texture/fontbig.tff"), 0, &pixels));
    }

    void TearDown() override
    {
        dialfixture::TearDown();
        std::filesystem::current_path(m_Before);
    }

    qzguiviewwindow_vario* OpenOn(int32_t width, int32_t height)
    {
        // The screen rectangle and the viewport get the same size before the window exists, so
        // that opening and layout both work against this screen and not the one of the previous
        // round.
        qzgui_SetScreenRect(0, 0, width, height);
        qzgui_Viewport.width = width;
        qzgui_Viewport.height = height;
        auto* window = new qzguiviewwindow_vario(&pilots[0], &painter);
        qztest_gui::Root().AddFreeChild(window, 0, {});
        window->ApplyUnits(false);
        window->Open();
        for (int pass = 0; pass < 3; ++pass)
        {
            qztest_gui::Root().Relayout();
        }
        return window;
    }

    // Turns the layout faults into readable text, so that a failed expectation can print what is
    // wrong instead of just a count. The list is empty when the check finds nothing.
    static std::vector<std::string> Faults(const qzguiviewwindow_vario& window)
    {
        std::vector<std::string> found;
        for (const qzguilayoutfault& fault :
             qzguilayoutcheck::CheckWindow(window, qztest_gui::Root().GetAbsoluteRect(), qzgui_MenuStripHeight()))
        {
            found.push_back(fault.type + ": " + fault.what);
        }
        return found;
    }

private:
    std::filesystem::path m_Before;
};
} // namespace

// Up to one unit the angle is 40 degrees times the climb; beyond it, 40 * (1 + log4(climb)), with
// the sign kept for sink. So 16 m/s gives 40 * (1 + 2) = 120. In US units one unit is 1.016 m/s,
// so 4.064 m/s is four units and gives 80.
TEST(qzguiviewwindow_vario, NeedleIsLinearToOneUnitThenAddsFortyDegreesPerFactorFour)
{
    // Neither a pilot nor a painter is needed here, because the test only sets units and computes
    // angles, without drawing.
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

// The colour fades linearly from white at 0 to the pure colour at 2.356 radians, which is 135
// degrees, the end of the scale. Climb takes away red and blue, sink takes away green and blue.
// Halfway, at 1.178, the fading parts are 1 - 1.178 / 2.356 = 0.5.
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
    // Only the first four characters are compared, because more text follows the number.
    EXPECT_EQ(window->GetShown().climb_text.substr(0, 4), "+0.0");
    EXPECT_NEAR(VarioDegrees(window->GetShown().arc_angle), 0.2, 1e-3);
    const auto arc = painter.Of("FillRingSegment");
    ASSERT_EQ(arc.size(), 1u);
    // The segment's fifth and sixth arguments are its start and end angles. The end stays at pi
    // and the start moves, so their difference is the arc's angle.
    EXPECT_NEAR(arc[0].args[5] - arc[0].args[4], window->GetShown().arc_angle, 1e-6);
    EXPECT_FLOAT_EQ(arc[0].args[5], 3.14159265f);
    // A slight sink reads the same.
    aircraft->state.vario = -0.04;
    // With the bias the value is -0.04 + 0.005 = -0.035, which still rounds to zero, so no minus
    // may appear.
    window->DrawContents();
    EXPECT_EQ(window->GetShown().climb_text.substr(0, 4), "+0.0");
}

// Without a limit 30 m/s would stand at about 138 degrees and 200 m/s at about 193; both stop at
// 135. An infinite climb does not go to the end of the scale but counts as no climb, which leaves
// the 0.2 degrees of the bias.
TEST_F(qzguiviewwindow_vario_drawing, ClimbsBeyondTheScaleStopAtItsEnd)
{
    const double climbs[] = {30.0, 200.0, std::numeric_limits<double>::infinity()};
    for (const double climb : climbs)
    {
        aircraft->state.vario = climb;
        // The needle follows the vertical velocity, a separate input from state.vario, so both are
        // set to the same climb.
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
    // The painter's turn has the opposite sign to the needle angle, so a climb gives a negative
    // turn. The 4.005 is the velocity of 4 plus the metric bias of 0.005.
    EXPECT_NEAR(needle[0].turn, -window->NeedleAngle(4.005), 1e-6);
    const auto texts = painter.Of("DrawText");
    // The shadow has to be recorded before the text it belongs to, or the black copy would cover
    // it; the first two calls therefore carry the same words.
    ASSERT_EQ(texts.size(), 2u + 12u);
    EXPECT_EQ(texts[0].color[0], 0.0f); // black shadow
    EXPECT_EQ(texts[0].text, texts[1].text);
    EXPECT_EQ(texts.back().text.substr(texts.back().text.size() - 2), " s");
}

// At takes the height first and the time second. The timer is still off at height 0.5 and starts
// at 1.5, and that moment becomes the zero point for both the flight time and the height change.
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
    // Counted from the start at time 12 and height 1.5: 20 - 12 = 8 seconds and 30 - 1.5 = 28.5 of
    // height.
    EXPECT_DOUBLE_EQ(window->GetFlightTime(), 8.0);
    EXPECT_DOUBLE_EQ(window->GetValueModel(qzguiviewwindow::kHeightChange).GetValue(), 28.5);
    // Closed and opened again: the timer runs on.
    window->Close();
    window->Open();
    At(30.0, 25.0);
    window->DrawContents();
    // Still measured from time 12, so 25 - 12 = 13; closing the window must not move the starting
    // point.
    EXPECT_DOUBLE_EQ(window->GetFlightTime(), 13.0);
    // Held in the launcher: stopped.
    aircraft->launcher_attached = 1;
    window->DrawContents();
    EXPECT_FALSE(window->IsTimerRunning());
    EXPECT_DOUBLE_EQ(window->GetValueModel(qzguiviewwindow::kHeightChange).GetValue(), 0.0);
}

// At height 5 the timer starts with the first drawing, at time 1, so the second drawing gives 4 -
// 1 = 3. Clearing both stops the timer and zeroes the time, with no further drawing needed.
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
    // The setting and the button are brought to the same state first, so that each click can be
    // checked to flip the two together.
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
    // The reference is taken once and read again after the second ApplyUnits, so changing units
    // must alter this same model and not put a new one in its place.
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
    // In still air the marker rests at the bias alone, like the needle.
    window->DrawContents();
    EXPECT_FLOAT_EQ(window->GetShown().marker_angle, window->NeedleAngle(0.005));
    dialsteadywind wind;
    // Only the vertical part counts: the 3.0 across is ignored, and 1.0 plus the bias gives 1.005,
    // just past the linear part of the scale.
    wind.wind = {3.0, 0.0, 1.0};
    qzwindinterface::SetCurrent(&wind);
    window->DrawContents();
    EXPECT_FLOAT_EQ(window->GetShown().marker_angle, window->NeedleAngle(1.005));
    const auto marker = painter.Of("FillCircle");
    // The last recorded circle is taken, so a marker from the earlier drawing cannot be mistaken
    // for this one.
    EXPECT_EQ(marker.back().color[2], 1.0f);
}

// On each screen the window opens inside the screen, the layout check finds nothing, and the dial as drawn (the
// painter's base transform, in GUI pixels) lies in the content beside the tone button, never under it.
TEST_F(qzguiviewwindow_vario_layout, OpensWholeOnEveryScreenWithTheToneButtonOffTheDial)
{
    const struct
    {
        int32_t width, height;
    } screens[] = {{1280, 720}, {1280, 1024}, {1920, 1080}};

    for (const auto& screen : screens)
    {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        qzguiviewwindow_vario* window = OpenOn(screen.width, screen.height);
        EXPECT_TRUE(Faults(*window).empty()) << testing::PrintToString(Faults(*window));

        // Calls recorded before this point are dropped, so that exactly one base transform is
        // left, the one of this drawing.
        painter.calls.clear();
        window->DrawContents();
        const auto base = painter.Of("SetBaseTransform");
        ASSERT_EQ(base.size(), 1u);
        // All four arguments are fractions of the screen's width, the vertical ones too: on a 1280
        // x 720 screen 0.25 means 320 pixels down, not 180. The array is ordered left, top, width,
        // height.
        const float pixel = float(screen.width);
        const float dial[4] = {base[0].args[2] * pixel, base[0].args[3] * pixel, base[0].args[0] * pixel,
                               base[0].args[1] * pixel};
        EXPECT_NEAR(dial[2], dial[3], 0.01f) << "a round dial";
        EXPECT_GE(dial[2], 240.0f);
        const qzguiarea content = window->GetContentArea()->GetAbsoluteRect();
        EXPECT_GE(dial[0], float(content.x) - 0.01f);
        EXPECT_GE(dial[1], float(content.y) - 0.01f);
        EXPECT_LE(dial[0] + dial[2], float(content.x + content.width) + 0.01f);
        EXPECT_LE(dial[1] + dial[3], float(content.y + content.height) + 0.01f);
        const qzguiarea button = window->GetSoundButton()->GetAbsoluteRect();
        // Checks that the button really has its size; a button without extent could pass the test
        // below without proving anything.
        ASSERT_EQ(button.width, 32);
        // Two rectangles are apart when one lies wholly left, right, above or below the other.
        // Touching edges count as apart: a dial ending at 340 allows a button starting at 340.
        const bool apart = float(button.x) >= dial[0] + dial[2] || float(button.x + button.width) <= dial[0] ||
                           float(button.y) >= dial[1] + dial[3] || float(button.y + button.height) <= dial[1];
        EXPECT_TRUE(apart) << "button at " << button.x << "," << button.y << ", dial at " << dial[0] << "," << dial[1]
                           << " " << dial[2];
        // The window is closed and deleted in each round, so the next screen size is tested with a
        // new one.
        window->Close();
        delete window;
    }
}
