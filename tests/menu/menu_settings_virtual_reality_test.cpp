/*
 * Checks the page for headset settings: how slider positions turn into stored factors and shown
 * numbers, how stored factors turn back into knob positions, and how rows, help lines and colour
 * codes are laid out and drawn. Most slider tests call the setter directly and then compare the
 * settings with the text beside the slider, which have to change together. One test goes through
 * the registry and opens the page from the hub, which offers its button when the settings say that
 * a headset runs.
 */
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "menu/menu_painter.h"
#include "menu/menu_settings.h"
#include "menu/menu_settings_virtual_reality.h"
#include "menu/paint_button.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_event.h"
#include "menu/paint_label.h"
#include "menu/paint_slider.h"
#include "menu/paint_testing.h"
#include "menu/paint_toggle.h"
#include "menu/qzpaint_vertex.h"
#include "shell/module_config.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/qzsettings_sim.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{
// Keeps the byte length in the conversion, so texts can be compared and searched as std::string.
std::string VrText(const qzstring& text)
{
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    return std::string(bytes.GetData(), bytes.GetLength());
}

// The shell's painter is the fixture's while a test runs; the settings live in a temporary folder.
class menu_settings_virtual_reality_Fixture : public paint_drawfixture
{
protected:
    // The painter comes from the base class, which is complete before this body runs.
    menu_settings_virtual_reality_Fixture() { menu_painter = painter.get(); }

    // Resets the global before the base class destroys the painter.
    ~menu_settings_virtual_reality_Fixture() override { menu_painter = nullptr; }

    // Sets one field chosen by the pointer to member and leaves the others as they are.
    void Store(double qzsettings_sim::*key, double value)
    {
        settings.Write([=](qzsettings_sim& values) { values.*key = value; });
    }

    // A template because the tests read both numbers and a flag. The value is copied out inside
    // the callback, so it stays usable after Read returns.
    template <typename T> T Stored(T qzsettings_sim::*key)
    {
        T value = T();
        settings.Read([&](const qzsettings_sim& values) { value = values.*key; });
        return value;
    }

    // The settings below use this folder's path, so the order of the two members matters.
    qztest_tempfolder configFolder{"menu_settings_vr_config"};
    module_config settings{qzstring::ConstructFromChars(4096, (configFolder.GetPath().string() + "/").c_str()),
                           "base.mcf"};
};
} // namespace

TEST_F(menu_settings_virtual_reality_Fixture, ScaleSnapsToNaturalAroundTheMiddleAndSpansMinusOneToOne)
{
    // A position p from 0 to 1 becomes 2p - 1: 0.75 gives 0.5. The positions 0.495 and 0.505 would
    // give -0.01 and 0.01, but both are close enough to the middle to become exactly 0. Positions
    // outside the range end at -1 or 1.
    const struct
    {
        double position;
        double stored;
        const char* shown;
    } cases[] = {{0.5, 0.0, "0.00"}, {0.505, 0.0, "0.00"}, {0.495, 0.0, "0.00"},  {0.0, -1.0, "-1.00"},
                 {1.0, 1.0, "1.00"}, {0.75, 0.5, "0.50"},  {-3.0, -1.0, "-1.00"}, {7.0, 1.0, "1.00"}};

    // One page serves all cases, so each call also has to replace the value and the text that the
    // case before it left.
    menu_settings_virtual_reality page(0.5625f, &settings);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        page.GetScaleSlider()->m_Setter(c.position);
        // Exact on purpose: a snapped value must be a true zero and an end exactly -1 or 1.
        EXPECT_EQ(Stored(&qzsettings_sim::vr_scale_factor), c.stored);
        // The text is read without drawing a frame, so the setter itself has to renew it.
        EXPECT_EQ(VrText(page.GetScaleText()->m_Text), c.shown);
    }
}

TEST_F(menu_settings_virtual_reality_Fixture, RenderScaleSnapsToOneOneAndAHalfAndTwo)
{
    // A position p becomes 1 + p, and within 0.02 of the positions 0, 0.5 and 1 it snaps. So 0.02
    // is stored as 1 while 0.03 gives 1.03, and 0.48 is stored as 1.5 while 0.47 gives 1.47.
    const struct
    {
        double position;
        float stored; // the slider's float precision
        const char* shown;
    } cases[] = {{0.0, 1.0f, "1.00"},          {0.01, 1.0f, "1.00"}, {0.02, 1.0f, "1.00"},  {0.48, 1.5f, "1.50"},
                 {0.5, 1.5f, "1.50"},          {0.52, 1.5f, "1.50"}, {0.98, 2.0f, "2.00"},  {1.0, 2.0f, "2.00"},
                 {0.03, 1.0f + 0.03f, "1.03"}, {0.3, 1.3f, "1.30"},  {0.47, 1.47f, "1.47"}, {0.53, 1.53f, "1.53"},
                 {0.97, 1.97f, "1.97"},        {-1.0, 1.0f, "1.00"}};

    menu_settings_virtual_reality page(0.5625f, &settings);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        page.GetRenderScaleSlider()->m_Setter(c.position);
        // Narrowed before the comparison, since the expected numbers are floats and a double would
        // differ from them in its last digits.
        EXPECT_FLOAT_EQ(float(Stored(&qzsettings_sim::vr_render_scale_factor)), c.stored);
        EXPECT_EQ(VrText(page.GetRenderScaleText()->m_Text), c.shown);
    }
}

TEST_F(menu_settings_virtual_reality_Fixture, StoredValuesOpenAsTextsAndKnobPositions)
{
    // Texts show the stored number as it is, while knobs stay between 0 and 1. A scale of 0.25
    // puts its knob at (0.25 + 1) / 2 = 0.625; a render scale of 3 would be at 2 and is held at 1,
    // and one of 0.5 is held at 0.
    const struct
    {
        double scale;
        double render;
        const char* scaleShown;
        const char* renderShown;
        float scaleKnob;
        float renderKnob;
    } cases[] = {
        {0.25, 1.0, "0.25", "1.00", 0.625f, 0.0f},
        {0.0, 0.5, "0.00", "0.50", 0.5f, 0.0f},
        {-1.0, 3.0, "-1.00", "3.00", 0.0f, 1.0f},
        {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), "nan", "inf", 0.0f, 1.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scaleShown);
        // Both factors are stored before the page is built, because its texts and knobs are
        // compared without any movement.
        Store(&qzsettings_sim::vr_scale_factor, c.scale);
        Store(&qzsettings_sim::vr_render_scale_factor, c.render);
        menu_settings_virtual_reality page(0.5625f, &settings);
        EXPECT_EQ(VrText(page.GetScaleText()->m_Text), c.scaleShown);
        EXPECT_EQ(VrText(page.GetRenderScaleText()->m_Text), c.renderShown);
        // The knob is already in place after construction, before the first frame is drawn.
        EXPECT_EQ(page.GetScaleSlider()->m_Value, c.scaleKnob);
        EXPECT_EQ(page.GetRenderScaleSlider()->m_Value, c.renderKnob);
        // The getter returns a position on the slider and not the stored factor, so it is limited
        // in the same way as the knob.
        EXPECT_FLOAT_EQ(float(page.GetScaleSlider()->m_Getter()), c.scaleKnob);
        EXPECT_FLOAT_EQ(float(page.GetRenderScaleSlider()->m_Getter()), c.renderKnob);
        // Even values only base.mcf can hold are drawn, and the first movement stores a valid value.
        page.GetTree().UpdateAndDraw(0.0, 0.016);
        // Handing the knob's own position to the setter acts like a movement of no distance. For
        // the NaN this is position 0, which stores -1; for the infinity it is position 1, which
        // stores 2.
        page.GetScaleSlider()->m_Setter(page.GetScaleSlider()->m_Value);
        page.GetRenderScaleSlider()->m_Setter(page.GetRenderScaleSlider()->m_Value);
        EXPECT_TRUE(std::isfinite(Stored(&qzsettings_sim::vr_scale_factor)));
        EXPECT_TRUE(std::isfinite(Stored(&qzsettings_sim::vr_render_scale_factor)));
    }
}

TEST_F(menu_settings_virtual_reality_Fixture, NativeViewToggleWritesTheFlag)
{
    menu_settings_virtual_reality page(0.5625f, &settings);
    paint_toggle& toggle = *page.GetNativeViewToggle();
    EXPECT_EQ(VrText(toggle.m_OffText), "no");
    EXPECT_EQ(VrText(toggle.m_OnText), "yes");
    // A toggle at 0 is off, which is the flag's state in these settings before anything is
    // written.
    EXPECT_EQ(toggle.m_Value, 0.0f);
    settings.Save(); // clears the changed mark
    const double right = 1.0;
    const double factor = 0.0;
    // The values are passed by address, so both locals have to live until the call returns. The 1
    // stands for a push to the right, which turns the toggle on.
    toggle.Raise(paint_event::AxisX, &right, &factor);
    EXPECT_TRUE(Stored(&qzsettings_sim::vr_render_native_view_on_screen));
    EXPECT_TRUE(settings.IsChanged());
}

TEST_F(menu_settings_virtual_reality_Fixture, HelpLinesStayAtTheBottomWhileTheRowsFollowH)
{
    // Listed from the top down and the same for all h. The two lines of a pair are about 0.0275
    // apart and the pairs about 0.04.
    const float helpY[] = {0.195f, 0.1675f, 0.1275f, 0.09999999f, 0.059999991f, 0.032499991f};
    const char* helpStart[] = {"#gScale factor#!", "recommended",    "#gRender scale factor#!",
                               "has a strong",     "#gModel enlarg", "This is used"};
    for (const float h : {0.41666666f, 0.5625f, 1.0f})
    {
        SCOPED_TRACE(h);
        menu_settings_virtual_reality page(h, &settings);
        EXPECT_EQ(VrText(page.GetTitle()), "Settings for Virtual Reality devices");
        EXPECT_EQ(page.GetTree().GetFocus(), page.GetScaleSlider());
        // Both tables hold six entries, so they have to grow together with kHelpLines.
        for (uint32_t i = 0; i < menu_settings_virtual_reality::kHelpLines; ++i)
        {
            SCOPED_TRACE(i);
            const paint_label& line = *page.GetHelpLine(i);
            // Compared exactly, because the position must not depend on h at all.
            EXPECT_EQ(line.m_Y0, helpY[i]);
            EXPECT_EQ(line.m_X0, 0.05f);
            EXPECT_EQ(line.m_TextSize, 0.025f);
            EXPECT_EQ(line.m_Alignment, 0u);
            // Searching backwards from position 0 can match only at the start, so this is a test
            // for a prefix. The colour codes are still part of the stored text.
            EXPECT_EQ(VrText(line.m_Text).rfind(helpStart[i], 0), 0u);
        }
        // Three rows in the content area less ten text heights.
        const float pitch = (0.905f * h - 0.25f) / 3.0f;
        // Rows are counted from the top of the content area, so the space kept free is at the
        // bottom. At h = 1 the first row's control starts at 0.7708, the third at 0.3342.
        const float top = 0.905f * h - pitch / 2.0f - 0.025f;
        EXPECT_NEAR(page.GetScaleSlider()->m_Y0, top, 1e-6f);
        EXPECT_NEAR(page.GetRenderScaleSlider()->m_Y0, top - pitch, 1e-6f);
        EXPECT_NEAR(page.GetNativeViewToggle()->m_Y0, top - 2.0f * pitch, 1e-6f);
        EXPECT_FLOAT_EQ(page.GetScaleSlider()->m_X0, 0.47f);
        EXPECT_FLOAT_EQ(page.GetNativeViewToggle()->m_X0, 0.47f);
        // The number is placed 0.15 right of the slider's left edge and, by the next check, 0.025
        // above its bottom.
        EXPECT_FLOAT_EQ(page.GetScaleText()->m_X0, 0.62f);
        EXPECT_NEAR(page.GetScaleText()->m_Y0, top + 0.025f, 1e-6f);
        EXPECT_EQ(page.GetScaleText()->m_Alignment, 17u);
    }
}

TEST_F(menu_settings_virtual_reality_Fixture, WordsBetweenTheColourCodesAreDrawnGreen)
{
    menu_settings_virtual_reality page(0.5625f, &settings);
    // Draws this one label directly, so the vertices taken next hold no other control.
    page.GetHelpLine(0)->Draw(*painter, false);
    const std::vector<qzpaint_vertex> vertices = Take();
    const std::vector<qzpaint_vertex> green = paint_OfColor(vertices, {0, 178, 0, 255});
    const std::vector<qzpaint_vertex> white = paint_OfColor(vertices, {255, 255, 255, 255});
    ASSERT_FALSE(green.empty());
    // The two colours together account for all vertices, so the codes bring in no third colour.
    EXPECT_EQ(green.size() + white.size(), vertices.size());
    // "Scale factor": twelve units of the square font from the line's start.
    const std::array<float, 4> greenBox = paint_Bounds(green);
    EXPECT_NEAR(greenBox[0], 0.05f, 1e-6f);
    // The codes take up no width: the twelve characters reach from 0.05 to 0.05 + 12 x 0.025 =
    // 0.35.
    EXPECT_NEAR(greenBox[2], 0.05f + 12.0f * 0.025f, 1e-5f);
    // The white text begins where the green ends, so switching the colour back leaves no gap
    // either.
    EXPECT_NEAR(paint_Bounds(white)[0], greenBox[2], 1e-5f);
}

TEST_F(menu_settings_virtual_reality_Fixture, TheHubOffersThePageWhileAHeadsetRuns)
{
    // Has to be stored before the registry builds the hub, which would otherwise have four
    // buttons.
    settings.Write([](qzsettings_sim& values) { values.vr_running = true; });
    qzprogrammodule_registry registry;
    registry.RegisterModule("menu_main", [] { return new qzprogrammodule(); });
    registry.RegisterModule("menu_settings", [this] { return new menu_settings(0.5625f, &settings); });
    registry.Request("menu_main");
    registry.Run(0.0, 0.016, 800, 450, 0.5625f);
    registry.Open("menu_settings");
    registry.Run(0.0, 0.016, 800, 450, 0.5625f);
    auto* hub = dynamic_cast<menu_settings*>(registry.GetCurrent());
    ASSERT_NE(hub, nullptr);
    // Stops the test before index 4 is used on a shorter list.
    ASSERT_EQ(hub->GetButtons().size(), 5u);
    // Activating the button asks for the page; the frame after it makes the switch.
    hub->GetButtons()[4]->Raise(paint_event::Activate);
    registry.Run(0.0, 0.016, 800, 450, 0.5625f);
    EXPECT_NE(dynamic_cast<menu_settings_virtual_reality*>(registry.GetCurrent()), nullptr);
    EXPECT_EQ(registry.GetCurrentName(), qzstring_u8("menu_settings_virtual_reality"));
}

TEST(menu_settings_virtual_reality, TextsAreTheHubsFilesEntries)
{
    std::set<std::string> keys;
    for (const qzlocalizedtext* text : qzlocalizedtext::GetList())
    {
        if (VrText(text->GetContext()) == "menu_settings")
        {
            // These texts also belong to the hub's context and have to name its source file.
            EXPECT_EQ(VrText(text->GetSourceFile()), "menu_settings.cpp");
            keys.insert(VrText(text->GetKey()));
        }
    }
    for (const char* key :
         {"TextVRTitle", "TextVRScale", "TextVRScaleSmaller", "TextVRScaleLarger", "TextVRRenderScale",
          "TextVRRenderScaleSmaller", "TextVRRenderScaleLarger", "TextVRNativeView1", "TextVRNativeView2",
          "TextVRScaleInfo1", "TextVRScaleInfo2", "TextVRRenderScaleInfo1", "TextVRRenderScaleInfo2",
          "TextVRModelEnlargementInfo1", "TextVRModelEnlargementInfo2"})
    {
        EXPECT_EQ(keys.count(key), 1u) << key;
    }
}
