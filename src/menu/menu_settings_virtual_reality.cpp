/*
 * Builds a settings page of three rows, two sliders with a value text each and one toggle, above
 * six help lines fixed to the screen's bottom. The constructor fills the rows and places them
 * last, once all are added. Each control reads the settings through a getter. A slider move goes
 * to SetScale or SetRenderScale, which turn the position from 0 to 1 into the real value, snap it,
 * rewrite the value text and store it; the toggle writes its flag directly.
 */
#include "menu/menu_settings_virtual_reality.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "menu/menu_settings.h"
#include "menu/menu_settings_option.h"
#include "menu/menu_settings_rowtable.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_label.h"
#include "menu/paint_slider.h"
#include "menu/paint_toggle.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// The hub's source file: the language files know these texts under it.
constexpr char kVrTextSource[] = "src/menu/menu_settings.cpp";

qzlocalizedtext s_TextVRTitle(kVrTextSource, "menu_settings", "TextVRTitle", u"Settings for Virtual Reality devices");
qzlocalizedtext s_TextVRScale(kVrTextSource, "menu_settings", "TextVRScale", u"Scale factor");
qzlocalizedtext s_TextVRScaleSmaller(kVrTextSource, "menu_settings", "TextVRScaleSmaller", u"smaller");
qzlocalizedtext s_TextVRScaleLarger(kVrTextSource, "menu_settings", "TextVRScaleLarger", u"larger");
qzlocalizedtext s_TextVRRenderScale(kVrTextSource, "menu_settings", "TextVRRenderScale", u"Render scale factor");
qzlocalizedtext s_TextVRRenderScaleSmaller(kVrTextSource, "menu_settings", "TextVRRenderScaleSmaller", u"smaller");
qzlocalizedtext s_TextVRRenderScaleLarger(kVrTextSource, "menu_settings", "TextVRRenderScaleLarger", u"larger");
qzlocalizedtext s_TextVRNativeView1(kVrTextSource, "menu_settings", "TextVRNativeView1", u"Show native view");
qzlocalizedtext s_TextVRNativeView2(kVrTextSource, "menu_settings", "TextVRNativeView2", u"on main monitor");
// The help lines, top to bottom; "#g" to "#!" is drawn green.
qzlocalizedtext s_TextVRScaleInfo1(
    kVrTextSource, "menu_settings", "TextVRScaleInfo1",
    u"#gScale factor#!: You may increase or decrease the actual scale of your view when using VR. It is");
// Goes on with the sentence begun in the text before it. Each help line is a separate text, so a
// translation has to be split over the pair as well.
qzlocalizedtext s_TextVRScaleInfo2(
    kVrTextSource, "menu_settings", "TextVRScaleInfo2",
    u"recommended to leave this factor at zero, as this gives you the most realistic VR experience.");
qzlocalizedtext s_TextVRRenderScaleInfo1(
    kVrTextSource, "menu_settings", "TextVRRenderScaleInfo1",
    u"#gRender scale factor#!: A higher render scale factor might increase the visual quality, but");
qzlocalizedtext s_TextVRRenderScaleInfo2(
    kVrTextSource, "menu_settings", "TextVRRenderScaleInfo2",
    u"has a strong impact on the performance. Its strongly recommended to leave this factor at 1!");
qzlocalizedtext s_TextVRModelEnlargementInfo1(
    kVrTextSource, "menu_settings", "TextVRModelEnlargementInfo1",
    u"#gModel enlargment#!: The model enlargement factor artifically magnifies the model if far away.");
qzlocalizedtext s_TextVRModelEnlargementInfo2(
    kVrTextSource, "menu_settings", "TextVRModelEnlargementInfo2",
    u"This is used to improve the visibility, but causes the model to appear slower in the distance!");

// Has to match the row numbers given to rows.Add, 0 to 2.
constexpr int32_t kVrRows = 3;
constexpr float kVrOffsetX = 0.23f;
constexpr float kVrLabelY = 0.025f;      // a label's middle on its band's centre
constexpr float kVrSecondLine = 0.0125f; // two-line labels: half a text height above and below it
constexpr float kVrControlX = 0.24f;
constexpr float kVrControlWidth = 0.3f;
constexpr float kVrControlHeight = 0.05f;
// kVrControlX plus half of kVrControlWidth, 0.24 + 0.15 = 0.39; a change to either has to be
// carried over here.
constexpr float kVrValueX = 0.39f;    // centred over the slider
constexpr uint32_t kVrCentred = 17;   // DrawText: centred both ways
constexpr uint32_t kVrLeftBottom = 0; // DrawText: left edge and lower edge at the point
constexpr float kVrHelpX = 0.05f;
// The heights in kVrHelpY are worked out from this size: 1.1 * 0.025 = 0.0275 within a pair,
// 0.0275 + 0.0125 = 0.04 between pairs. They are written out as numbers, so they do not follow a
// change made here.
constexpr float kVrHelpTextSize = 0.025f;
// The help lines stand on the screen's bottom, whatever H: 6.5 line heights up, then 1.1 text heights a line and
// half a text height more between the pairs, as float32 has them.
constexpr float kVrHelpY[menu_settings_virtual_reality::kHelpLines] = {0.195f,      0.1675f,      0.1275f,
                                                                       0.09999999f, 0.059999991f, 0.032499991f};
// Around the slider's middle the view keeps its natural scale.
constexpr float kVrScaleSnap = 0.016f;
// Render scales 1, 1.5 and 2 catch the slider this close.
constexpr float kVrRenderSnap = 0.02f;
constexpr double kVrRenderLowest = 0.5;
constexpr double kVrRenderHighest = 3.0;
constexpr int32_t kVrDecimals = 2;

// NaN, which only a hand-edited base.mcf holds, becomes the low end.
double VrLimited(double value, double low, double high)
{
    // Any comparison with NaN is false, so NaN takes the low branch; std::min(value, high) by
    // itself would return it. With limits 0 and 1, 1.7 gives 1 and -0.2 gives 0.
    return value > low ? std::min(value, high) : low;
}

paint_label* MakeVrLabel(float y, const qzstring& text)
{
    return new (std::nothrow) paint_label(y, text);
}

paint_label* MakeVrValueText(double value)
{
    // Starts with the value as stored, not limited to the slider's range: a render scale of 3 in
    // the settings reads as 3 while the slider stands at its end.
    paint_label* label =
        new (std::nothrow) paint_label(kVrLabelY, menu_settings_option::FormatValue(value, kVrDecimals));
    if (label != nullptr)
    {
        label->SetPosition(kVrValueX, kVrLabelY);
        label->m_Alignment = kVrCentred;
    }
    return label;
}

double ReadVrValue(module_config* settings, double qzsettings_sim::*key, double fallback)
{
    double value = fallback;
    if (settings != nullptr)
    {
        // The lambda fills the local by reference, so the return below depends on Read running it
        // before it comes back.
        settings->Read([&value, key](const qzsettings_sim& values) { value = values.*key; });
    }
    return value;
}

void StoreVrValue(module_config* settings, double qzsettings_sim::*key, double value)
{
    // Without settings the value is dropped, though the text over the slider has already changed.
    if (settings != nullptr)
    {
        settings->Write([key, value](qzsettings_sim& values) { values.*key = value; });
    }
}
} // namespace

menu_settings_virtual_reality::menu_settings_virtual_reality(float height, module_config* settings)
    : menu_screen(height, s_TextVRTitle.GetText(), true, true)
    , m_Settings(settings)
{
    menu_settings_rowtable rows(*this);

    rows.Add(0, MakeVrLabel(kVrLabelY, s_TextVRScale.GetText()));
    m_ScaleText = MakeVrValueText(ReadVrValue(m_Settings, &qzsettings_sim::vr_scale_factor, 0.0));
    rows.Add(0, m_ScaleText);
    // The getter is the inverse of SetScale: a stored -1, 0 or 1 puts the slider at 0, 0.5 or 1,
    // and values beyond are held at the nearer end. The callback captures this, so the slider must
    // not call it once the page is gone.
    m_ScaleSlider = new (std::nothrow) paint_slider(
        kVrControlWidth, kVrControlHeight, s_TextVRScaleSmaller.GetText(), s_TextVRScaleLarger.GetText(), qzstring(),
        qzstring(),
        menu_settings_option::Getter<double>(m_Settings, [](const qzsettings_sim& values)
                                             { return VrLimited((values.vr_scale_factor + 1.0) * 0.5, 0.0, 1.0); }),
        [this](double position) { SetScale(position); });
    rows.Add(0, m_ScaleSlider);

    rows.Add(1, MakeVrLabel(kVrLabelY, s_TextVRRenderScale.GetText()));
    m_RenderScaleText = MakeVrValueText(ReadVrValue(m_Settings, &qzsettings_sim::vr_render_scale_factor, 1.0));
    rows.Add(1, m_RenderScaleText);
    // The position is the stored factor less 1, so 1.5 stands at 0.5. Factors below 1 show at the
    // low end and those above 2 at the high end; showing them there does not change the setting.
    m_RenderScaleSlider = new (std::nothrow) paint_slider(
        kVrControlWidth, kVrControlHeight, s_TextVRRenderScaleSmaller.GetText(), s_TextVRRenderScaleLarger.GetText(),
        qzstring(), qzstring(),
        menu_settings_option::Getter<double>(m_Settings, [](const qzsettings_sim& values)
                                             { return VrLimited(values.vr_render_scale_factor - 1.0, 0.0, 1.0); }),
        [this](double position) { SetRenderScale(position); });
    rows.Add(1, m_RenderScaleSlider);

    // Heights 0.0375 and 0.0125: the two halves lie evenly around 0.025, where a one-line label
    // stands.
    rows.Add(2, MakeVrLabel(kVrLabelY + kVrSecondLine, s_TextVRNativeView1.GetText()));
    rows.Add(2, MakeVrLabel(kVrLabelY - kVrSecondLine, s_TextVRNativeView2.GetText()));
    m_NativeView = new (std::nothrow)
        paint_toggle(kVrControlX, kVrControlWidth, kVrControlHeight, menu_settings::TextNo(), menu_settings::TextYes(),
                     menu_settings_option::Getter<bool>(m_Settings, [](const qzsettings_sim& values)
                                                        { return values.vr_render_native_view_on_screen; }),
                     menu_settings_option::Setter<bool>(m_Settings, [](qzsettings_sim& values, bool on)
                                                        { values.vr_render_native_view_on_screen = on; }));
    rows.Add(2, m_NativeView);

    // The help lines keep their place at the bottom; only the rows above them follow H.
    const qzlocalizedtext* help[kHelpLines] = {&s_TextVRScaleInfo1,
                                               &s_TextVRScaleInfo2,
                                               &s_TextVRRenderScaleInfo1,
                                               &s_TextVRRenderScaleInfo2,
                                               &s_TextVRModelEnlargementInfo1,
                                               &s_TextVRModelEnlargementInfo2};
    for (uint32_t i = 0; i < kHelpLines; ++i)
    {
        paint_label* line = MakeVrLabel(kVrHelpY[i], help[i]->GetText());
        // A line that could not be made leaves its entry null, and the others still appear.
        if (line == nullptr)
        {
            continue;
        }
        line->SetPosition(kVrHelpX, kVrHelpY[i]);
        line->m_TextSize = kVrHelpTextSize;
        line->m_Alignment = kVrLeftBottom;
        m_HelpLines[i] = GetTree().Append(line) != nullptr ? line : nullptr;
    }

    // The content's top grows with H while the help room stays at 0.25, so a flatter screen leaves
    // the rows less height.
    rows.Place(kVrRows, kVrOffsetX, menu_settings_rowtable::kContentTop * GetScreenHeight() - kHelpRoom);
}

qzprogrammodule* menu_settings_virtual_reality::Create(float height, module_config* settings)
{
    return new (std::nothrow) menu_settings_virtual_reality(height, settings);
}

void menu_settings_virtual_reality::SetScale(double position)
{
    // In the slider's own float precision, so that a band's edges belong to it as the slider reports them.
    float scale = 2.0f * float(VrLimited(position, 0.0, 1.0)) - 1.0f;
    // Position 0.505 gives a scale of 0.01, within 0.016, and becomes 0, so the natural scale can
    // be hit by hand; 0.75 gives 0.5 and passes unchanged.
    if (std::fabs(scale) <= kVrScaleSnap)
    {
        scale = 0.0f;
    }
    if (m_ScaleText != nullptr)
    {
        m_ScaleText->m_Text = menu_settings_option::FormatValue(scale, kVrDecimals);
    }
    // The setting gets the snapped value that the text shows, but without the text's rounding to
    // two decimals.
    StoreVrValue(m_Settings, &qzsettings_sim::vr_scale_factor, VrLimited(scale, -1.0, 1.0));
}

void menu_settings_virtual_reality::SetRenderScale(double position)
{
    // Float precision as for the scale: 0.48 and 0.98 from the slider still catch 1.5 and 2.
    const float along = float(VrLimited(position, 0.0, 1.0));
    // The low end snaps here: position 0.01 gives exactly 1, while 0.3 gives 1.3.
    float scale = std::fabs(along) > kVrRenderSnap ? along + 1.0f : 1.0f;
    // The bands around 1, 1.5 and 2 do not overlap, so at most one snap applies and their order
    // does not matter: position 0.49 gives 1.49 and is stored as 1.5, 0.99 gives 1.99 and is
    // stored as 2.
    if (std::fabs(scale - 2.0f) <= kVrRenderSnap)
    {
        scale = 2.0f;
    }
    if (std::fabs(scale - 1.5f) <= kVrRenderSnap)
    {
        scale = 1.5f;
    }
    if (m_RenderScaleText != nullptr)
    {
        m_RenderScaleText->m_Text = menu_settings_option::FormatValue(scale, kVrDecimals);
    }
    StoreVrValue(m_Settings, &qzsettings_sim::vr_render_scale_factor,
                 VrLimited(scale, kVrRenderLowest, kVrRenderHighest));
}
