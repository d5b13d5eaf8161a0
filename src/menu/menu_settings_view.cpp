/*
 * Builds a page of two sliders, each bound directly to one number in the settings record. The
 * getter hands the stored value to the knob, and a movement goes through the setter, which limits
 * the value and marks the settings changed. The constructor creates each label and slider, gives
 * them to a row table and places them together at the end.
 */
#include "menu/menu_settings_view.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "menu/menu_settings.h"
#include "menu/menu_settings_option.h"
#include "menu/menu_settings_rowtable.h"
#include "menu/paint_label.h"
#include "menu/paint_slider.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"

#include <algorithm>
#include <new>

namespace
{
// The hub's source file: the language files know these texts under it.
constexpr char kViewTextSource[] = "src/menu/menu_settings.cpp";

qzlocalizedtext s_TextViewTitle(kViewTextSource, "menu_settings", "TextViewTitle", u"View settings");
qzlocalizedtext s_TextAutoZoom(kViewTextSource, "menu_settings", "TextAutoZoom", u"Auto zoom");
qzlocalizedtext s_TextHeightDependence(kViewTextSource, "menu_settings", "TextHeightDependence", u"Height dependence");
qzlocalizedtext s_TextNone(kViewTextSource, "menu_settings", "TextNone", u"none");
qzlocalizedtext s_TextStrong(kViewTextSource, "menu_settings", "TextStrong", u"strong");

// Has to match the rows used in the constructor, 0 and 1; Place gives each half of the content
// height.
constexpr int32_t kViewRows = 2;
constexpr float kViewOffsetX = 0.23f;
constexpr float kViewLabelY = 0.025f; // a label's middle on its band's centre
constexpr float kViewSliderWidth = 0.3f;
constexpr float kViewSliderHeight = 0.05f;

// Both values are strengths from 0 to 1; NaN, which only a hand-edited base.mcf holds, becomes 0.
double ViewLimited(double value)
{
    // The comparison comes first because NaN fails it and gives 0, whereas std::min(NaN, 1.0)
    // would return NaN. 1.7 becomes 1 and -0.2 becomes 0.
    return value > 0.0 ? std::min(value, 1.0) : 0.0;
}

using view_key = double qzsettings_sim::*;

// Both lambdas hold the settings pointer and the key by value and nothing of the page. The result
// is null when allocation fails, which rows.Add accepts.
paint_slider* MakeViewSlider(module_config* settings, view_key key, const qzstring& left, const qzstring& right)
{
    // The knob shows the stored value as it is; only a movement brings it into range.
    return new (std::nothrow) paint_slider(
        kViewSliderWidth, kViewSliderHeight, left, right, qzstring(), qzstring(),
        menu_settings_option::Getter<double>(settings, [key](const qzsettings_sim& values) { return values.*key; }),
        menu_settings_option::Setter<double>(settings, [key](qzsettings_sim& values, double value)
                                             { values.*key = ViewLimited(value); }));
}
} // namespace

menu_settings_view::menu_settings_view(float height, module_config* settings)
    : menu_screen(height, s_TextViewTitle.GetText(), true, true)
    , m_Settings(settings)
{
    menu_settings_rowtable rows(*this);
    rows.Add(0, new (std::nothrow) paint_label(kViewLabelY, s_TextAutoZoom.GetText()));
    // The member only points to the slider; the row table owns it until Place.
    m_AutoZoom = MakeViewSlider(m_Settings, &qzsettings_sim::view_fixed_autozoom, menu_settings::TextOff(),
                                menu_settings::TextOn());
    rows.Add(0, m_AutoZoom);
    rows.Add(1, new (std::nothrow) paint_label(kViewLabelY, s_TextHeightDependence.GetText()));
    m_HeightDependence = MakeViewSlider(m_Settings, &qzsettings_sim::view_fixed_height_dependence, s_TextNone.GetText(),
                                        s_TextStrong.GetText());
    rows.Add(1, m_HeightDependence);
    // Must follow the last Add, since it empties the table.
    rows.Place(kViewRows, kViewOffsetX, menu_settings_rowtable::kContentTop * GetScreenHeight());
}

qzprogrammodule* menu_settings_view::Create(float height, module_config* settings)
{
    return new (std::nothrow) menu_settings_view(height, settings);
}
