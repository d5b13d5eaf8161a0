/*
 * Checks the page with the two view sliders, from the stored numbers through the drawn rows to the
 * values that a drag writes back. Tests store values first, build the page on the same settings,
 * send pointer events through the control tree and then read the settings again. Values out of
 * range or not finite are included because the page has to show them and replace them at the first
 * movement. The remaining tests cover the layout, the way back to the hub and the owner of the
 * texts.
 */
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "menu/menu_painter.h"
#include "menu/menu_settings.h"
#include "menu/menu_settings_view.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_label.h"
#include "menu/paint_pointer.h"
#include "menu/paint_slider.h"
#include "menu/paint_testing.h"
#include "shell/module_config.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/qzsettings_sim.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{
// Copies by length into a std::string, so that a failed comparison prints readable text.
std::string ViewText(const qzstring& text)
{
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    return std::string(bytes.GetData(), bytes.GetLength());
}

// The shell's painter is the fixture's while a test runs; the settings live in a temporary folder.
class menu_settings_view_Fixture : public paint_drawfixture
{
protected:
    // Members are initialized before this body, so the settings are ready and the base class's
    // painter exists when the global is set.
    menu_settings_view_Fixture() { menu_painter = painter.get(); }

    // Clears the global while the painter is still alive, since the base class is destroyed after
    // this body.
    ~menu_settings_view_Fixture() override { menu_painter = nullptr; }

    // Writes both values in one go; the tests call it before they build the page.
    void Store(double autozoom, double dependence)
    {
        settings.Write(
            [=](qzsettings_sim& values)
            {
                values.view_fixed_autozoom = autozoom;
                values.view_fixed_height_dependence = dependence;
            });
    }

    // The pointer to member picks the field, so one helper serves both sliders. The value is
    // copied out inside the callback.
    double Stored(double qzsettings_sim::*key)
    {
        double value = 0.0;
        settings.Read([&](const qzsettings_sim& values) { value = values.*key; });
        return value;
    }

    // A drag that starts on the slider's middle and moves by dx, routed as the screen routes it.
    static void Drag(menu_settings_view& page, const paint_slider& slider, float dx)
    {
        paint_pointer pointer;
        pointer.sequence = 7;
        // Press and current position start out equal, so the drag begins with no movement of its
        // own.
        pointer.press_x = pointer.x = slider.m_X0 + slider.m_Width / 2.0f;
        pointer.press_y = pointer.y = slider.m_Y0 + slider.m_Height / 2.0f;
        page.GetTree().DragStart(pointer);
        // The position and the step have to change together, because the record carries both.
        pointer.x += dx;
        pointer.dx = dx;
        page.GetTree().DragMove(pointer);
        page.GetTree().DragEnd(pointer);
    }

    // Has to stay above the settings, which take their path from it during initialization.
    qztest_tempfolder configFolder{"menu_settings_view_config"};
    module_config settings{qzstring::ConstructFromChars(4096, (configFolder.GetPath().string() + "/").c_str()),
                           "base.mcf"};
};
} // namespace

TEST_F(menu_settings_view_Fixture, StoredValuesOutsideTheRangeShowAsStoredAndTheFirstMovementLimitsThem)
{
    Store(1.7, -0.4);
    menu_settings_view page(0.5625f, &settings);
    paint_slider& zoom = *page.GetAutoZoomSlider();
    paint_slider& dependence = *page.GetHeightDependenceSlider();
    // The getter hands out the stored number without limiting it, so opening the page alone
    // doesn't alter a value.
    EXPECT_DOUBLE_EQ(zoom.m_Getter(), 1.7);
    EXPECT_DOUBLE_EQ(dependence.m_Getter(), -0.4);

    // A tenth of the knob's travel from the ends the sliders' values start at.
    Drag(page, zoom, -0.1f * (zoom.m_Width - zoom.m_Height));
    // The same in the other direction: -0.4 is limited to 0 and rises to 0.1.
    Drag(page, dependence, 0.1f * (dependence.m_Width - dependence.m_Height));
    EXPECT_NEAR(Stored(&qzsettings_sim::view_fixed_autozoom), 0.9, 1e-6);
    EXPECT_NEAR(Stored(&qzsettings_sim::view_fixed_height_dependence), 0.1, 1e-6);
    EXPECT_TRUE(settings.IsChanged());
}

TEST_F(menu_settings_view_Fixture, EndsStoreExactlyZeroAndOne)
{
    Store(0.3, 0.75);
    menu_settings_view page(0.5625f, &settings);
    for (paint_slider* slider : {page.GetAutoZoomSlider(), page.GetHeightDependenceSlider()})
    {
        // A distance of 2 is eight times the travel, so the knob runs into its end from any
        // starting value.
        Drag(page, *slider, -2.0f);
        // Compared without a tolerance: rounding in the position must not leave a value just
        // beside the end.
        EXPECT_EQ(slider->m_Getter(), 0.0);
        Drag(page, *slider, 2.0f);
        EXPECT_EQ(slider->m_Getter(), 1.0);
    }
    // The first slider still holds 1 after the second one was dragged, so neither drag overwrites
    // the other's field.
    EXPECT_EQ(Stored(&qzsettings_sim::view_fixed_autozoom), 1.0);
    EXPECT_EQ(Stored(&qzsettings_sim::view_fixed_height_dependence), 1.0);
}

TEST_F(menu_settings_view_Fixture, NonFiniteStoredValuesDrawAndGiveWayToTheFirstMovement)
{
    // One value that compares with nothing and one beyond every limit, the two kinds that a simple
    // range check can let through.
    Store(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity());
    menu_settings_view page(0.5625f, &settings);
    // Drawn before any drag, so the knob's place has to be worked out from the values as they were
    // stored.
    page.GetTree().UpdateAndDraw(0.0, 0.016);
    EXPECT_FALSE(Batches().empty());
    // Even a drag of length zero stores a value: the NaN becomes 0 and the infinity becomes 1.
    Drag(page, *page.GetAutoZoomSlider(), 0.0f);
    Drag(page, *page.GetHeightDependenceSlider(), 0.0f);
    EXPECT_EQ(Stored(&qzsettings_sim::view_fixed_autozoom), 0.0);
    EXPECT_EQ(Stored(&qzsettings_sim::view_fixed_height_dependence), 1.0);
}

TEST_F(menu_settings_view_Fixture, TwoRowsOfLabelAndSliderUnderTheTitleWithTheFocusOnTheFirstSlider)
{
    for (const float h : {0.41666666f, 1.0f})
    {
        SCOPED_TRACE(h);
        menu_settings_view page(h, &settings);
        EXPECT_EQ(ViewText(page.GetTitle()), "View settings");
        EXPECT_NE(page.GetBackButton(), nullptr);
        EXPECT_EQ(page.GetTree().GetFocus(), page.GetAutoZoomSlider());
        // Two rows share the height 0.905 h, so at h = 1 each gets 0.4525.
        const float pitch = 0.905f * h / 2.0f;

        const struct
        {
            paint_slider* slider;
            const char* label;
            const char* left;
            const char* right;
        } rows[] = {{page.GetAutoZoomSlider(), "Auto zoom", "off", "on"},
                    {page.GetHeightDependenceSlider(), "Height dependence", "none", "strong"}};

        std::vector<const paint_label*> labels;
        // Walks the root's direct children in order. The labels are collected in that order, which
        // is why label r can be compared with row r below.
        for (paint_node* node = page.GetTree().GetRoot()->first_child; node != nullptr; node = node->next)
        {
            if (const auto* label = dynamic_cast<const paint_label*>(node->data))
            {
                labels.push_back(label);
            }
        }
        // Must hold before the loop indexes the labels; it also shows that the page's title isn't
        // one of these children.
        ASSERT_EQ(labels.size(), 2u);
        for (int r = 0; r < 2; ++r)
        {
            SCOPED_TRACE(r);
            // The slider is centred in its row. At h = 1 the first bottom edge is 0.905 - 0.22625
            // - 0.025 = 0.65375 and the second 0.20125.
            const float bottom = 0.905f * h - pitch / 2.0f - 0.025f - float(r) * pitch;
            EXPECT_EQ(ViewText(labels[r]->m_Text), rows[r].label);
            EXPECT_FLOAT_EQ(labels[r]->m_X0, 0.23f);
            // The label is placed at the slider's middle, half of its height of 0.05 above the
            // bottom edge.
            EXPECT_NEAR(labels[r]->m_Y0, bottom + 0.025f, 1e-6f);
            const paint_slider& slider = *rows[r].slider;
            EXPECT_FLOAT_EQ(slider.m_X0, 0.47f);
            EXPECT_NEAR(slider.m_Y0, bottom, 1e-6f);
            EXPECT_FLOAT_EQ(slider.m_Width, 0.3f);
            EXPECT_FLOAT_EQ(slider.m_Height, 0.05f);
            EXPECT_EQ(ViewText(slider.m_TextA), rows[r].left);
            EXPECT_EQ(ViewText(slider.m_TextB), rows[r].right);
            EXPECT_TRUE(slider.m_TextC.IsEmpty());
        }
    }
}

TEST_F(menu_settings_view_Fixture, TheHubMakesThePageAndEscapeGoesBack)
{
    qzprogrammodule_registry registry;
    // A plain module takes the hub's name, so the pages have to come from RegisterPages and not
    // from a hub being built.
    registry.RegisterModule("menu_settings", [] { return new qzprogrammodule(); });
    menu_settings::RegisterPages(registry, &settings);
    registry.Request("menu_settings");
    registry.Run(0.0, 0.016, 800, 450, 0.5625f);
    registry.Open("menu_settings_view");
    registry.Run(0.0, 0.016, 800, 450, 0.5625f);
    // Checks the type, since the right name could also belong to another page's factory.
    ASSERT_NE(dynamic_cast<menu_settings_view*>(registry.GetCurrent()), nullptr);
    registry.PostEscape();
    registry.Run(0.0, 0.016, 800, 450, 0.5625f);
    EXPECT_EQ(registry.GetCurrentName(), qzstring_u8("menu_settings"));
}

TEST(menu_settings_view, TextsAreTheHubsFilesEntries)
{
    std::set<std::string> keys;
    for (const qzlocalizedtext* text : qzlocalizedtext::GetList())
    {
        if (ViewText(text->GetContext()) == "menu_settings")
        {
            // The page's texts are listed under the hub's context and source file, so they are
            // looked up there.
            EXPECT_EQ(ViewText(text->GetSourceFile()), "menu_settings.cpp");
            keys.insert(ViewText(text->GetKey()));
        }
    }
    for (const char* key : {"TextViewTitle", "TextAutoZoom", "TextHeightDependence", "TextNone", "TextStrong"})
    {
        EXPECT_EQ(keys.count(key), 1u) << key;
    }
}
