/*
 * Builds the six-row quality page and keeps the preset, the detail rows and the stored settings in
 * step. Each selector reads and writes the settings holder through its own getter and setter. A
 * choice in the preset row goes through SetPreset, which stores it and has ApplyPreset push the
 * level through the detail selectors' setters. The constructor must build the rows, apply the
 * preset and only then record the values, because CheckAndGoBack compares with that record to
 * choose between going back and a restart.
 */
#include "menu/menu_settings_graphics_quality.h"

#include "core/memory/qzlist.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "menu/menu_settings_option.h"
#include "menu/menu_settings_rowtable.h"
#include "menu/paint_choice.h"
#include "menu/paint_control.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_group.h"
#include "menu/paint_label.h"
#include "renderer/qzrenderer.h"
#include "shell/module_config.h"
#include "shell/qzapplication.h"
#include "shell/qzsettings_sim.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <utility>

namespace
{
// The graphics settings' source file: the language files know these texts under it.
constexpr char kQualityTextSource[] = "src/menu/menu_settings_graphics.cpp";
constexpr char kQualityContext[] = "menu_settings_graphics";

qzlocalizedtext s_TextGraphicsTitle(kQualityTextSource, kQualityContext, "TextGraphicsTitle",
                                    u"Graphic quality settings");
qzlocalizedtext s_TextGraphicsQuality(kQualityTextSource, kQualityContext, "TextGraphicsQuality", u"Graphics quality");
qzlocalizedtext s_TextGraphicsQualityTextureGeneral(kQualityTextSource, kQualityContext,
                                                    "TextGraphicsQualityTextureGeneral", u"Texture quality");
qzlocalizedtext s_TextGraphicsQualityShadow(kQualityTextSource, kQualityContext, "TextGraphicsQualityShadow",
                                            u"Shadow quality");
qzlocalizedtext s_TextGraphicsBuildingDensity(kQualityTextSource, kQualityContext, "TextGraphicsBuildingDensity",
                                              u"Object density");
qzlocalizedtext s_TextGraphicsTreeDensity(kQualityTextSource, kQualityContext, "TextGraphicsTreeDensity",
                                          u"Tree density");
qzlocalizedtext s_TextGraphicsWaterQuality(kQualityTextSource, kQualityContext, "TextGraphicsWaterQuality",
                                           u"Water quality");
qzlocalizedtext s_TextGraphicsOff(kQualityTextSource, kQualityContext, "TextGraphicsOff", u"off");
qzlocalizedtext s_TextGraphicsQualityLow(kQualityTextSource, kQualityContext, "TextGraphicsQualityLow", u"low");
qzlocalizedtext s_TextGraphicsQualityMedium(kQualityTextSource, kQualityContext, "TextGraphicsQualityMedium",
                                            u"medium");
qzlocalizedtext s_TextGraphicsQualityHigh(kQualityTextSource, kQualityContext, "TextGraphicsQualityHigh", u"high");
qzlocalizedtext s_TextGraphicsQualityUltra(kQualityTextSource, kQualityContext, "TextGraphicsQualityUltra", u"ultra");
qzlocalizedtext s_TextGraphicsQualityInsane(kQualityTextSource, kQualityContext, "TextGraphicsQualityInsane",
                                            u"insane");
qzlocalizedtext s_TextGraphicsQualityCustom(kQualityTextSource, kQualityContext, "TextGraphicsQualityCustom",
                                            u"custom");

constexpr char kQualityModule[] = "menu_settings_graphics_quality";
// One more than the highest row number given to rows.Add in BuildControls. Place divides the
// content height by it, so a new row needs it raised.
constexpr int32_t kQualityRows = 6;
constexpr float kQualityOffsetX = 0.125f;
constexpr float kQualityLabelY = 0.025f; // a label's middle on its band's centre
constexpr float kQualityChoiceX = 0.3f;
constexpr float kQualityChoiceWidth = 0.45f;
// The row table centres controls by half of this height, its own constant 0.025; the two have to
// change together.
constexpr float kQualityChoiceHeight = 0.05f;
// The top stored level and also the last preset index; kCustom, 4, follows directly after it.
constexpr int32_t kQualityHighest = 3;
constexpr int32_t kTreeOptions = 5; // off, then the four qualities

// A quality outside 0 to 3, which only a hand-edited base.mcf holds, counts as the lowest.
int32_t QualityLevel(int32_t value)
{
    // An excessive value falls to 0 and is not cut to the top: 3 stays 3, but 7 and -1 both give
    // 0.
    return value >= 0 && value <= kQualityHighest ? value : 0;
}

// The order of the texts fixes the option indices, and the setters store those indices as levels.
// Pointers are passed because an initializer list cannot hold references.
qzlist<qzstring> QualityOptions(std::initializer_list<const qzlocalizedtext*> texts)
{
    qzlist<qzstring> options;
    for (const qzlocalizedtext* text : texts)
    {
        options.PushBack(qzstring::ConstructCopy(text->GetText()));
    }
    return options;
}

qzlist<qzstring> FourQualities()
{
    return QualityOptions({&s_TextGraphicsQualityLow, &s_TextGraphicsQualityMedium, &s_TextGraphicsQualityHigh,
                           &s_TextGraphicsQualityUltra});
}

// A failed allocation gives null, which rows.Add logs and skips, so callers need no check of their
// own.
paint_label* MakeQualityLabel(const qzlocalizedtext& text)
{
    return new (std::nothrow) paint_label(kQualityLabelY, text.GetText());
}

paint_choice* MakeQualityChoice(const qzlist<qzstring>& options, paint_choice::Getter getter,
                                paint_choice::Setter setter)
{
    // The x is relative to the page's column and y is 0, as Place adds the offset and the row's
    // height: 0.3 becomes 0.425 here.
    return new (std::nothrow) paint_choice(kQualityChoiceX, 0.0f, kQualityChoiceWidth, kQualityChoiceHeight, options,
                                           std::move(getter), std::move(setter));
}

// The key is a pointer to a member, so one function serves the integer levels and the boolean
// switches alike. Without a settings holder the result is T(), that is 0 or false.
template <typename T> T ReadQualityValue(module_config* settings, T qzsettings_sim::*key)
{
    T value = T();
    if (settings != nullptr)
    {
        settings->Read([&value, key](const qzsettings_sim& values) { value = values.*key; });
    }
    return value;
}

// T is deduced from both the key and the value, so their types must agree exactly: a bool field
// takes index != 0, not the index itself.
template <typename T> void StoreQualityValue(module_config* settings, T qzsettings_sim::*key, T value)
{
    if (settings != nullptr)
    {
        settings->Write([key, value](qzsettings_sim& values) { values.*key = value; });
    }
}

// One of the four-option details: shown as its level, stored as chosen.
paint_choice* MakeLevelChoice(module_config* settings, int32_t qzsettings_sim::*key)
{
    // A stored 9 is shown as "low" but stays 9 in the settings until the setter runs, either by a
    // choice or by ApplyPreset. The index needs no check on the way in, since the four options
    // give 0 to 3.
    return MakeQualityChoice(FourQualities(),
                             menu_settings_option::Getter<int32_t>(settings, [key](const qzsettings_sim& values)
                                                                   { return QualityLevel(values.*key); }),
                             [settings, key](int32_t index) { StoreQualityValue(settings, key, index); });
}
} // namespace

menu_settings_graphics_quality::menu_settings_graphics_quality(float height, module_config* settings)
    : menu_screen(height, s_TextGraphicsTitle.GetText(), false, true)
    , m_Settings(settings)
{
    AddBackButton(
        [this](const void*, const void*)
        {
            CheckAndGoBack();
            return true;
        });
    BuildControls();
    // Opening with a preset brings the details to it before they are recorded: leaving at once needs no restart.
    const int32_t level = ReadLevel();
    if (!ReadCustom())
    {
        // BuildControls has applied the preset already, but before the water row joined the detail
        // controls. This second pass is the one that reaches all five.
        ApplyPreset(level);
    }
    // Has to come last: recorded earlier, the page's own preset writes would look like a change by
    // the user and cause a restart.
    m_Recorded = ReadValues();
}

menu_settings_graphics_quality::~menu_settings_graphics_quality()
{
    if (m_Settings != nullptr)
    {
        m_Settings->Save();
    }
}

qzprogrammodule* menu_settings_graphics_quality::Create(float height, module_config* settings)
{
    return new (std::nothrow) menu_settings_graphics_quality(height, settings);
}

void menu_settings_graphics_quality::BuildControls()
{
    // Must be known before the shadow row is built. Without a renderer it stays 0, which is below
    // kInsaneMemory, so the row gets four options.
    if (const qzrenderer* renderer = qzrenderer::GetCurrent(); renderer != nullptr)
    {
        m_VideoMemory = renderer->GetVideoMemoryMiB();
    }
    module_config* settings = m_Settings;
    // Owns the added controls until Place hands them to the tree; on the way, the members and the
    // detail list only point to them.
    menu_settings_rowtable rows(*this);

    rows.Add(0, MakeQualityLabel(s_TextGraphicsQuality));
    // The custom flag outranks the stored level: with the flag set and graphics_quality 2 the row
    // shows index 4, and the 2 is kept. This setter needs the page itself, as a choice here
    // changes the other rows too.
    m_PresetSelector = MakeQualityChoice(
        QualityOptions({&s_TextGraphicsQualityLow, &s_TextGraphicsQualityMedium, &s_TextGraphicsQualityHigh,
                        &s_TextGraphicsQualityUltra, &s_TextGraphicsQualityCustom}),
        menu_settings_option::Getter<int32_t>(
            settings, [](const qzsettings_sim& values)
            { return values.graphics_use_custom_settings ? kCustom : QualityLevel(values.graphics_quality); }),
        [this](int32_t index) { SetPreset(index); });
    rows.Add(0, m_PresetSelector);

    // The detail rows' labels hang under the group, which dims them together under a preset.
    auto* group = new (std::nothrow) paint_group(0.0f, 0.0f, 0.0f, 0.0f);
    // Appended at once and not through the row table, because Place looks the group up in the tree
    // to hang its members there. If the tree refuses it, m_Group is null and ApplyPreset does
    // nothing.
    m_Group = GetTree().Append(group) != nullptr ? group : nullptr;

    rows.Add(1, MakeQualityLabel(s_TextGraphicsQualityTextureGeneral), m_Group);
    paint_choice* texture = MakeLevelChoice(settings, &qzsettings_sim::graphics_quality_texture);
    // The selector hangs under the root, not the group, so ApplyPreset sets its state one by one
    // through m_DetailControls.
    rows.Add(1, texture);
    AddDetailControl(texture);

    rows.Add(2, MakeQualityLabel(s_TextGraphicsQualityShadow), m_Group);
    paint_choice* shadow = nullptr;
    if (m_VideoMemory < kInsaneMemory)
    {
        shadow = MakeQualityChoice(
            FourQualities(),
            menu_settings_option::Getter<int32_t>(settings, [](const qzsettings_sim& values)
                                                  { return QualityLevel(values.graphics_quality_shadow); }),
            [settings](int32_t index)
            {
                // Any choice brings the map back to 1. Otherwise a larger map already in the
                // settings would outlast it, with no option in this row to show it.
                StoreQualityValue(settings, &qzsettings_sim::graphics_quality_map_resolution, 1);
                StoreQualityValue(settings, &qzsettings_sim::graphics_quality_shadow, index);
            });
    }
    else
    {
        // "insane" is the ultra shadows with a larger map; with less than 8000 MB the map stays one size smaller,
        // and the row shows "ultra" again.
        const int32_t insaneMap = m_VideoMemory >= kLargestMapMemory ? 3 : 2;
        shadow = MakeQualityChoice(
            QualityOptions({&s_TextGraphicsQualityLow, &s_TextGraphicsQualityMedium, &s_TextGraphicsQualityHigh,
                            &s_TextGraphicsQualityUltra, &s_TextGraphicsQualityInsane}),
            menu_settings_option::Getter<int32_t>(settings,
                                                  [](const qzsettings_sim& values) {
                                                      // The map size alone decides on "insane". With 8000
                                                      // MB, index 4 stores shadow 3 and map 3 and reads
                                                      // back as 4; index 2 stores shadow 2 and map 1 and
                                                      // reads back as 2.
                                                      return values.graphics_quality_map_resolution == 3
                                                                 ? 4
                                                                 : QualityLevel(values.graphics_quality_shadow);
                                                  }),
            [settings, insaneMap](int32_t index)
            {
                const bool insane = index == 4;
                // There is no stored shadow level 4: "insane" is kept as level 3, and only the map
                // resolution tells it from "ultra".
                StoreQualityValue(settings, &qzsettings_sim::graphics_quality_shadow, insane ? kQualityHighest : index);
                StoreQualityValue(settings, &qzsettings_sim::graphics_quality_map_resolution, insane ? insaneMap : 1);
            });
    }
    rows.Add(2, shadow);
    AddDetailControl(shadow);

    rows.Add(3, MakeQualityLabel(s_TextGraphicsBuildingDensity), m_Group);
    paint_choice* density = MakeLevelChoice(settings, &qzsettings_sim::graphics_quality_obj_density);
    rows.Add(3, density);
    AddDetailControl(density);

    rows.Add(4, MakeQualityLabel(s_TextGraphicsTreeDensity), m_Group);
    m_TreeSelector = MakeQualityChoice(
        QualityOptions({&s_TextGraphicsOff, &s_TextGraphicsQualityLow, &s_TextGraphicsQualityMedium,
                        &s_TextGraphicsQualityHigh, &s_TextGraphicsQualityUltra}),
        menu_settings_option::Getter<int32_t>(settings,
                                              [](const qzsettings_sim& values)
                                              {
                                                  // One row covers two settings, the switch and the
                                                  // level, so "off" takes index 0 and the levels move
                                                  // up by one.
                                                  if (!values.graphics_trees_enabled)
                                                  {
                                                      return 0;
                                                  }
                                                  const int32_t tree = values.graphics_quality_tree;
                                                  // Level 2 gives index 3, "high"; a level out of
                                                  // range gives 1, "low", the same answer as
                                                  // QualityLevel plus one.
                                                  return tree >= 0 && tree <= kQualityHighest ? tree + 1 : 1;
                                              }),
        [settings](int32_t index)
        {
            StoreQualityValue(settings, &qzsettings_sim::graphics_trees_enabled, index != 0);
            // Choosing "off" leaves the stored tree level alone; only the switch changes. Index 3
            // turns trees on and stores level 2.
            if (index != 0)
            {
                StoreQualityValue(settings, &qzsettings_sim::graphics_quality_tree, index - 1);
            }
        });
    // Unlike the other selectors this one goes under the group, and it is in the detail list as
    // well.
    rows.Add(4, m_TreeSelector, m_Group);
    AddDetailControl(m_TreeSelector);

    // The preset stored again (a level out of range becomes 0) and applied to the four details built so far.
    if (m_PresetSelector != nullptr)
    {
        // Calling the setter runs SetPreset and through it ApplyPreset, just as a choice by the
        // user would. In custom mode it passes 4, which leaves the detail values as they are.
        m_PresetSelector->m_Setter(std::min(ReadCustom() ? kCustom : ReadLevel(), kCustom));
        // The index is set by hand from the getter, so that the row shows what is really stored;
        // without a settings holder that is 0.
        m_PresetSelector->m_Index = m_PresetSelector->m_Getter();
    }

    rows.Add(5, MakeQualityLabel(s_TextGraphicsWaterQuality), m_Group);
    paint_choice* water = MakeLevelChoice(settings, &qzsettings_sim::graphics_quality_water);
    rows.Add(5, water);
    AddDetailControl(water);

    // The focus goes to the first focusable control in tree order: the group comes first, so the tree selector.
    rows.Place(kQualityRows, kQualityOffsetX, menu_settings_rowtable::kContentTop * GetScreenHeight());
}

// Relies on the stored custom flag, so a caller that changes the mode has to write the flag first.
// In custom mode the level is ignored and no value is written.
void menu_settings_graphics_quality::ApplyPreset(int32_t level)
{
    if (m_Group == nullptr)
    {
        return;
    }
    if (ReadCustom())
    {
        m_Group->m_State = paint_control::kEnabled;
        for (paint_choice* control : m_DetailControls)
        {
            control->m_State = paint_control::kEnabled;
        }
        return;
    }
    m_Group->m_State = paint_control::kDisabled;
    // Disabling a control does not get in the way here, since its setter is called directly. Each
    // one stores the level in its own setting, and the index is then read back.
    for (paint_choice* control : m_DetailControls)
    {
        control->m_State = paint_control::kDisabled;
        // Converted to a signed number before 1 is subtracted. The limit keeps the level within
        // this control's own options; the shadow row may have five, but a preset reaches index 3
        // at most, never "insane".
        const int32_t last = int32_t(control->m_OptionCount) - 1;
        control->m_Setter(level < 0 ? 0 : std::min(level, last));
        control->m_Index = control->m_Getter();
    }
    // Trees start at "off": a preset's tree quality is one option further on.
    if (m_TreeSelector != nullptr)
    {
        // The loop above has already given the tree row the plain level, one option too low, and
        // this overwrites it. Level 0 went in as "off" and now becomes 1, "low"; level 3 becomes
        // 4, "ultra".
        const int32_t tree = level + 1 < 0 ? 0 : std::min(level + 1, kTreeOptions - 1);
        m_TreeSelector->m_Setter(tree);
        m_TreeSelector->m_Index = m_TreeSelector->m_Getter();
    }
}

void menu_settings_graphics_quality::AddDetailControl(paint_choice* control)
{
    // Null controls are left out here, so the loops over the list can use every entry unchecked.
    if (control != nullptr)
    {
        m_DetailControls.push_back(control);
    }
}

void menu_settings_graphics_quality::SetPreset(int32_t index)
{
    if (index < kCustom)
    {
        // The flag is cleared before ApplyPreset asks for it; if it were still set, the details
        // would be enabled instead of following the preset.
        StoreQualityValue(m_Settings, &qzsettings_sim::graphics_use_custom_settings, false);
        StoreQualityValue(m_Settings, &qzsettings_sim::graphics_quality, index);
    }
    else if (m_Settings != nullptr)
    {
        // Custom alone changes nothing the renderer builds with.
        m_Settings->WriteUnmarked([](qzsettings_sim& values) { values.graphics_use_custom_settings = true; });
    }
    // The level is read back from the settings instead of using index, which is 4 for custom and
    // no level at all.
    ApplyPreset(ReadLevel());
}

void menu_settings_graphics_quality::OnBack()
{
    // Takes the same path as the back button, so neither way out skips the comparison.
    CheckAndGoBack();
}

void menu_settings_graphics_quality::CheckAndGoBack()
{
    // Only the end result counts: going from high to low and back to high is no change. The custom
    // flag is not among the values, so switching to custom alone goes back normally.
    if (ReadValues() == m_Recorded)
    {
        menu_screen::OnBack();
        return;
    }
    // The renderer and the scene take the qualities when they are built: the shell builds them anew and starts
    // again on the main menu. A quit already asked for stays a quit.
    qzsysdebug::Debug(false, kQualityModule, "graphics quality changed: restarting\n");
    // The page does not close itself on this path; it only asks for the exit. With no application
    // instance the call ends here and the page stays open.
    if (qzapplication* application = qzapplication::GetInstance(); application != nullptr)
    {
        application->RequestExit(qzapplication::kRestart);
    }
}

menu_settings_graphics_quality::quality_values menu_settings_graphics_quality::ReadValues() const
{
    // Levels are brought into range before they are compared, so replacing a stored 7 by 0 does
    // not count as a change.
    quality_values values;
    values.quality = ReadLevel();
    values.texture = QualityLevel(ReadQualityValue(m_Settings, &qzsettings_sim::graphics_quality_texture));
    values.shadow = QualityLevel(ReadQualityValue(m_Settings, &qzsettings_sim::graphics_quality_shadow));
    // Recorded separately because "ultra" and "insane" share shadow level 3. With 6000 MB,
    // "insane" stores map 2 in place of 1, which calls for a restart even though the row shows
    // "ultra".
    values.map_resolution =
        QualityLevel(ReadQualityValue(m_Settings, &qzsettings_sim::graphics_quality_map_resolution));
    values.obj_density = QualityLevel(ReadQualityValue(m_Settings, &qzsettings_sim::graphics_quality_obj_density));
    values.trees_enabled = ReadQualityValue(m_Settings, &qzsettings_sim::graphics_trees_enabled);
    values.tree = QualityLevel(ReadQualityValue(m_Settings, &qzsettings_sim::graphics_quality_tree));
    values.water = QualityLevel(ReadQualityValue(m_Settings, &qzsettings_sim::graphics_quality_water));
    return values;
}

int32_t menu_settings_graphics_quality::ReadLevel() const
{
    return QualityLevel(ReadQualityValue(m_Settings, &qzsettings_sim::graphics_quality));
}

bool menu_settings_graphics_quality::ReadCustom() const
{
    // False without a settings holder, so the page then behaves as if a preset were chosen.
    return ReadQualityValue(m_Settings, &qzsettings_sim::graphics_use_custom_settings);
}
