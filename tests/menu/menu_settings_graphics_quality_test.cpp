/*
 * Drives the graphics quality page through its real controls and checks the settings record it
 * leaves behind. A test usually stores a known set of values, builds the page on the same settings
 * object, taps options and reads the record back to compare. The values must be stored before the
 * page is built, because building it in preset mode rewrites them and the values of entry are
 * taken then. The tests about leaving run the page inside a module registry instead, step whole
 * frames and look at the current module and the application's exit request. The last test needs no
 * page and looks through the list of localized texts.
 */
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "menu/menu_painter.h"
#include "menu/menu_settings.h"
#include "menu/menu_settings_graphics_quality.h"
#include "menu/paint_backbutton.h"
#include "menu/paint_choice.h"
#include "menu/paint_control.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_event.h"
#include "menu/paint_group.h"
#include "menu/paint_label.h"
#include "menu/paint_pointer.h"
#include "menu/paint_testing.h"
#include "shell/module_config.h"
#include "shell/qzapplication.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/qzsettings_sim.h"
#include "support/qztest_application.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace
{
// Turns a shell string into a std::string, so that expectations compare by content and failures
// print readable text. The bytes are copied with their explicit length before the temporary UTF-8
// string goes out of scope.
std::string QualityText(const qzstring& text)
{
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    return std::string(bytes.GetData(), bytes.GetLength());
}

// The eight values the page compares, and the custom flag.
struct stored_quality
{
    // The defaults equal PresetValues(1, false): level 1 throughout, normal map size, trees on.
    int32_t quality = 1;
    bool custom = false;
    int32_t texture = 1;
    int32_t shadow = 1;
    int32_t map_resolution = 1;
    int32_t obj_density = 1;
    bool trees = true;
    int32_t tree = 1;
    int32_t water = 1;

    // Memberwise, so the custom flag counts here, although a change of that flag alone does not
    // make the page ask for a restart. A test comparing whole records therefore also pins the
    // mode.
    bool operator==(const stored_quality&) const = default;
};

// Failures name the values, not the record's bytes.
void PrintTo(const stored_quality& q, std::ostream* out)
{
    *out << "{quality " << q.quality << (q.custom ? " custom" : "") << ", texture " << q.texture << ", shadow "
         << q.shadow << ", map " << q.map_resolution << ", density " << q.obj_density << ", trees "
         << (q.trees ? "on" : "off") << ", tree " << q.tree << ", water " << q.water << "}";
}

// A detail of every preset level as the preset writes it: the level, map resolution 1, trees on.
stored_quality PresetValues(int32_t level, bool custom)
{
    // Positional, so the order must follow the struct's fields. Level 2 gives quality, texture,
    // shadow, density, tree and water 2, while map resolution stays 1 and trees stay on.
    return stored_quality{level, custom, level, level, 1, level, true, level, level};
}

// The shell's painter and application are the fixture's while a test runs; the settings live in a temporary
// folder.
class menu_settings_graphics_quality_Fixture : public paint_drawfixture
{
protected:
    // The painter belongs to the base fixture, which is constructed first, so it already exists
    // here. The global must be set before a test body builds a page.
    menu_settings_graphics_quality_Fixture() { menu_painter = painter.get(); }

    // Runs before the base fixture destroys its painter, so the global is not left pointing at a
    // dead object between tests.
    ~menu_settings_graphics_quality_Fixture() override { menu_painter = nullptr; }

    // Replaces all nine fields in one write, so nothing from an earlier pass of a loop survives
    // into the next case.
    void Store(const stored_quality& q)
    {
        settings.Write(
            [&q](qzsettings_sim& values)
            {
                values.graphics_quality = q.quality;
                values.graphics_use_custom_settings = q.custom;
                values.graphics_quality_texture = q.texture;
                values.graphics_quality_shadow = q.shadow;
                values.graphics_quality_map_resolution = q.map_resolution;
                values.graphics_quality_obj_density = q.obj_density;
                values.graphics_trees_enabled = q.trees;
                values.graphics_quality_tree = q.tree;
                values.graphics_quality_water = q.water;
            });
    }

    stored_quality Stored()
    {
        stored_quality q;
        settings.Read(
            [&q](const qzsettings_sim& values)
            {
                // Also positional: the order here has to match both the struct and Store, or two
                // integer fields would silently trade places.
                q = {values.graphics_quality,
                     values.graphics_use_custom_settings,
                     values.graphics_quality_texture,
                     values.graphics_quality_shadow,
                     values.graphics_quality_map_resolution,
                     values.graphics_quality_obj_density,
                     values.graphics_trees_enabled,
                     values.graphics_quality_tree,
                     values.graphics_quality_water};
            });
        return q;
    }

    // A tap on the middle of a choice's segment, routed as the screen routes it.
    static void TapOption(menu_settings_graphics_quality& page, const paint_choice& choice, int32_t option)
    {
        paint_pointer pointer;
        // Half an option is added to hit the middle of the segment. With m_X0 0.425, width 0.45
        // and five options, option 2 is pressed at 0.425 + 2.5 * 0.45 / 5 = 0.65. The press and
        // the current position are the same, so the pointer has not moved between them.
        pointer.press_x = pointer.x =
            choice.m_X0 + (float(option) + 0.5f) * choice.m_Width / float(choice.m_OptionCount);
        pointer.press_y = pointer.y = choice.m_Y0 + choice.m_Height / 2.0f;
        page.GetTree().Tap(pointer);
    }

    // The hub's factories in a registry, the page opened from a plain hub.
    menu_settings_graphics_quality* OpenThroughTheHub(qzprogrammodule_registry& registry)
    {
        // A bare module stands in for the hub under its real name. It is made current first, so
        // that leaving the page has a module to go back to, and a frame is run after each change
        // of module.
        registry.RegisterModule("menu_settings", [] { return new qzprogrammodule(); });
        menu_settings::RegisterPages(registry, &settings);
        registry.Request("menu_settings");
        Step(registry);
        registry.Open("menu_settings_graphics_quality");
        Step(registry);
        // Null when the current module is not the quality page, so callers assert on the result
        // before using it. The registry must outlive the use of the pointer.
        return dynamic_cast<menu_settings_graphics_quality*>(registry.GetCurrent());
    }

    // One frame of 16 ms in an 800 by 450 window; 0.5625 is 450 / 800, the same height the
    // directly built pages are given.
    static void Step(qzprogrammodule_registry& registry) { registry.Run(0.0, 0.016, 800, 450, 0.5625f); }

    std::filesystem::path BaseFile() const { return configFolder.GetPath() / "base.mcf"; }

    qztest_application application;
    // Declared before the settings because their initializer reads the folder's path, and members
    // are initialized in this order. Destruction runs the other way, so the settings go before the
    // folder.
    qztest_tempfolder configFolder{"menu_settings_quality_config"};
    module_config settings{qzstring::ConstructFromChars(4096, (configFolder.GetPath().string() + "/").c_str()),
                           "base.mcf"};
};
} // namespace

TEST_F(menu_settings_graphics_quality_Fixture, PresetsWriteTheirLevelsIntoEveryDetail)
{
    // Map resolution 3 and trees off match no preset, so at each level the page has to rewrite at
    // least these two. The custom flag is on, which keeps a page from rewriting them merely by
    // opening.
    const stored_quality odd{0, true, 3, 2, 3, 0, false, 2, 3};
    for (int32_t level = 0; level <= 3; ++level)
    {
        SCOPED_TRACE(level);
        // Opening with the preset, and choosing it on a page opened in custom mode.
        stored_quality opened = odd;
        opened.quality = level;
        opened.custom = false;
        Store(opened);
        {
            menu_settings_graphics_quality page(0.5625f, &settings);
            EXPECT_EQ(Stored(), PresetValues(level, false));
            const std::vector<paint_choice*>& details = page.GetDetailControls();
            ASSERT_EQ(details.size(), 5u);
            for (const paint_choice* detail : details)
            {
                // The tree selector has one more option in front, trees off, so its index is
                // shifted by one: level 2 shows as index 3 there and as index 2 on the other four.
                EXPECT_EQ(detail->m_Index, detail == page.GetTreeSelector() ? level + 1 : level);
            }
            EXPECT_EQ(page.GetPresetSelector()->m_Index, level);
        }
        Store(odd);
        menu_settings_graphics_quality page(0.5625f, &settings);
        TapOption(page, *page.GetPresetSelector(), level);
        EXPECT_EQ(Stored(), PresetValues(level, false));
    }
}

TEST_F(menu_settings_graphics_quality_Fixture, APresetDimsTheDetailsAndCustomFreesThemWithTheirValues)
{
    Store(PresetValues(2, false));
    menu_settings_graphics_quality page(0.5625f, &settings);
    const std::vector<paint_choice*>& details = page.GetDetailControls();
    // The group and its selectors are checked together, since the dimming has to reach both the
    // labels' parent and the controls that take taps.
    const auto states = [&](uint32_t state)
    {
        EXPECT_EQ(page.GetGroup()->m_State, state);
        for (const paint_choice* detail : details)
        {
            EXPECT_EQ(detail->m_State, state);
        }
    };
    states(paint_control::kDisabled);
    // Option 0 differs from the stored level 2 on each detail, and means trees off on the tree
    // selector, so a tap that got through a disabled control would show in the record.
    for (const paint_choice* detail : details)
    {
        TapOption(page, *detail, 0);
    }
    EXPECT_EQ(Stored(), PresetValues(2, false));

    // Going to custom changes the flag alone: quality and the details keep the 2 the preset gave
    // them.
    TapOption(page, *page.GetPresetSelector(), menu_settings_graphics_quality::kCustom);
    states(paint_control::kEnabled);
    EXPECT_EQ(Stored(), PresetValues(2, true));
    TapOption(page, *details[0], 0);
    // Option 0 of the tree selector clears the trees flag but leaves the tree quality at 2, which
    // is why only trees is changed in the expected record.
    TapOption(page, *page.GetTreeSelector(), 0);
    stored_quality custom = PresetValues(2, true);
    custom.texture = 0;
    custom.trees = false;
    EXPECT_EQ(Stored(), custom);

    TapOption(page, *page.GetPresetSelector(), 1);
    states(paint_control::kDisabled);
    EXPECT_EQ(Stored(), PresetValues(1, false));
}

TEST_F(menu_settings_graphics_quality_Fixture, VideoMemoryDecidesTheShadowOptionsAndTheInsaneMap)
{
    // The values sit on both sides of the two limits. From 4000 MB there is a fifth option, stored
    // as shadow 3 with map 2; from 8000 MB the same option stores map 3. Only the latter is shown
    // as the fifth option again, while map 2 comes back as index 3.
    const struct
    {
        uint32_t memory; // MB
        uint64_t options;
        int32_t map;     // stored by the last option
        int32_t reshown; // that option as the page shows it when opened again
    } cases[] = {{0, 4, 1, 3}, {3999, 4, 1, 3}, {4000, 5, 2, 3}, {7999, 5, 2, 3}, {8000, 5, 3, 4}, {12000, 5, 3, 4}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.memory);
        // Set before the page is built, since the number of options is checked straight after
        // construction.
        renderer.SetVideoMemoryMiB(c.memory);
        // Custom mode, because in preset mode the shadow selector is disabled and would ignore the
        // taps.
        Store(PresetValues(1, true));
        {
            menu_settings_graphics_quality page(0.5625f, &settings);
            paint_choice& shadow = *page.GetDetailControls()[1];
            ASSERT_EQ(shadow.m_OptionCount, c.options);
            if (c.options == 5)
            {
                EXPECT_EQ(QualityText(shadow.m_Options[4]), "insane");
            }
            TapOption(page, shadow, int32_t(c.options) - 1);
            EXPECT_EQ(Stored().shadow, 3);
            EXPECT_EQ(Stored().map_resolution, c.map);
            // Any other option brings the map back to its normal size.
            TapOption(page, shadow, 0);
            EXPECT_EQ(Stored().map_resolution, 1);
            // The last option is chosen again because the tap before it reset the map, and the
            // page opened next has to find that option's values in the record.
            TapOption(page, shadow, int32_t(c.options) - 1);
        }
        menu_settings_graphics_quality page(0.5625f, &settings);
        EXPECT_EQ(page.GetDetailControls()[1]->m_Index, c.reshown);
    }
}

TEST_F(menu_settings_graphics_quality_Fixture, LeavingGoesBackWhenTheEightValuesAreThoseOfEntry)
{
    // Each case ends with the eight values equal to those recorded at entry, by a different way:
    // no change, a change of the custom flag only, a change that is undone, and a stored 9 that is
    // read as 0.
    const struct
    {
        const char* what;
        stored_quality entry;
        std::function<void(menu_settings_graphics_quality&)> change;
    } cases[] = {
        // The preset rewrote textures 3 and trees off before the values were recorded.
        {"nothing after a rewrite", {1, false, 3, 1, 1, 1, false, 1, 1}, [](menu_settings_graphics_quality&) {}},
        {"custom without a change", PresetValues(1, false),
         [](menu_settings_graphics_quality& page) { TapOption(page, *page.GetPresetSelector(), 4); }},
        {"ultra and high again", PresetValues(2, false),
         [](menu_settings_graphics_quality& page)
         {
             TapOption(page, *page.GetPresetSelector(), 3);
             TapOption(page, *page.GetPresetSelector(), 2);
         }},
        {"a detail out of range counts as low", PresetValues(0, true),
         [this](menu_settings_graphics_quality&)
         { settings.Write([](qzsettings_sim& values) { values.graphics_quality_texture = 9; }); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Stored before the page opens, as the values of entry are recorded on opening; the change
        // comes after, so it is what leaving compares.
        Store(c.entry);
        qzprogrammodule_registry registry;
        menu_settings_graphics_quality* page = OpenThroughTheHub(registry);
        ASSERT_NE(page, nullptr);
        c.change(*page);
        registry.PostEscape();
        Step(registry);
        EXPECT_EQ(registry.GetCurrentName(), qzstring_u8("menu_settings"));
        EXPECT_EQ(application.Get().GetExitRequest(), qzapplication::kRun);
    }
}

TEST_F(menu_settings_graphics_quality_Fixture, AnyOfTheEightValuesChangedAsksForARestartAndStays)
{
    // Entry is level 1 with trees on, so each case moves exactly one value away from it: a 1
    // becomes 2, or trees go off. They are written straight into the settings, past the controls,
    // which shows that leaving compares the record and not the selectors.
    const struct
    {
        const char* what;
        std::function<void(qzsettings_sim&)> change;
    } cases[] = {
        {"quality", [](qzsettings_sim& v) { v.graphics_quality = 2; }},
        {"texture", [](qzsettings_sim& v) { v.graphics_quality_texture = 2; }},
        {"shadow", [](qzsettings_sim& v) { v.graphics_quality_shadow = 2; }},
        {"map resolution", [](qzsettings_sim& v) { v.graphics_quality_map_resolution = 2; }},
        {"object density", [](qzsettings_sim& v) { v.graphics_quality_obj_density = 2; }},
        {"trees", [](qzsettings_sim& v) { v.graphics_trees_enabled = false; }},
        {"tree quality", [](qzsettings_sim& v) { v.graphics_quality_tree = 2; }},
        {"water", [](qzsettings_sim& v) { v.graphics_quality_water = 2; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The application is shared by all passes, and the previous one ended with a quit request,
        // so the request is put back to running first.
        application.Get().m_ExitRequest.store(qzapplication::kRun);
        Store(PresetValues(1, true));
        qzprogrammodule_registry registry;
        menu_settings_graphics_quality* page = OpenThroughTheHub(registry);
        ASSERT_NE(page, nullptr);
        settings.Write(c.change);
        registry.PostEscape();
        Step(registry);
        EXPECT_EQ(application.Get().GetExitRequest(), qzapplication::kRestart);
        // The page stays current while the restart is asked for, which also keeps the pointer
        // usable for the back arrow below.
        EXPECT_EQ(registry.GetCurrent(), page);
        // The back arrow asks the same; a quit already asked for stays a quit.
        application.Get().m_ExitRequest.store(qzapplication::kQuit);
        page->GetBackButton()->Raise(paint_event::Tap);
        EXPECT_EQ(application.Get().GetExitRequest(), qzapplication::kQuit);
        EXPECT_EQ(registry.GetCurrent(), page);
    }
}

TEST_F(menu_settings_graphics_quality_Fixture, StoredValuesOutOfRangeShowAsLowUntilAPresetRewritesThem)
{
    stored_quality stored = PresetValues(2, false);
    // In preset mode an unknown level falls back to 0, and opening the page then writes preset 0
    // over the whole record, the details' 2s included.
    stored.quality = 7;
    Store(stored);
    {
        menu_settings_graphics_quality page(0.5625f, &settings);
        EXPECT_EQ(page.GetPresetSelector()->m_Index, 0);
        EXPECT_EQ(Stored(), PresetValues(0, false));
    }

    // In custom mode opening only changes what is shown: tree 9 appears as low, which is index 1
    // after the off option, and texture 17 as index 0, while the record keeps 9 and 17 until a
    // preset is tapped.
    stored = PresetValues(2, true);
    stored.tree = 9;
    stored.texture = 17;
    Store(stored);
    menu_settings_graphics_quality page(0.5625f, &settings);
    EXPECT_EQ(page.GetTreeSelector()->m_Index, 1);
    EXPECT_EQ(page.GetDetailControls()[0]->m_Index, 0);
    EXPECT_EQ(Stored(), stored);
    TapOption(page, *page.GetPresetSelector(), 1);
    EXPECT_EQ(Stored(), PresetValues(1, false));
}

TEST_F(menu_settings_graphics_quality_Fixture, RowsFocusAndTheSaveOnLeaving)
{
    for (const bool custom : {false, true})
    {
        SCOPED_TRACE(custom);
        // A file left by the previous pass would satisfy the check at the end. Removing a file
        // that does not exist is not an error, so the first pass may start without one.
        std::filesystem::remove(BaseFile());
        Store(PresetValues(1, custom));
        {
            const float h = 0.5625f;
            menu_settings_graphics_quality page(h, &settings);
            EXPECT_EQ(QualityText(page.GetTitle()), "Graphic quality settings");
            ASSERT_NE(page.GetBackButton(), nullptr);
            // The focus stays on the tree selector, dimmed or not, frame after frame.
            EXPECT_EQ(page.GetTree().GetFocus(), page.GetTreeSelector());
            page.GetTree().UpdateAndDraw(0.0, 0.016);
            page.GetTree().UpdateAndDraw(0.0, 0.016);
            EXPECT_EQ(page.GetTree().GetFocus(), page.GetTreeSelector());

            // Six rows share the height below 0.905 * h, one for the preset and five for the
            // details. The pitch is 0.5090625 / 6 = 0.08484, and each selector is centred in its
            // row by taking off half a pitch and half its own height of 0.05. The first lies at y
            // 0.4416 and the last at 0.0174.
            const float pitch = 0.905f * h / 6.0f;
            std::vector<const paint_choice*> selectors = {page.GetPresetSelector()};
            selectors.insert(selectors.end(), page.GetDetailControls().begin(), page.GetDetailControls().end());
            for (size_t i = 0; i < selectors.size(); ++i)
            {
                SCOPED_TRACE(i);
                EXPECT_FLOAT_EQ(selectors[i]->m_X0, 0.425f);
                EXPECT_NEAR(selectors[i]->m_Y0, 0.905f * h - pitch / 2.0f - 0.025f - float(i) * pitch, 1e-6f);
                EXPECT_FLOAT_EQ(selectors[i]->m_Width, 0.45f);
                EXPECT_FLOAT_EQ(selectors[i]->m_Height, 0.05f);
            }
            // Under the group: the five detail labels and the tree selector.
            std::vector<std::string> grouped;
            // Walks the group's direct children in tree order, so the list below pins the order as
            // well as the contents. The four selectors other than the tree's must not appear here.
            paint_node* group = page.GetTree().FindNode(page.GetGroup());
            ASSERT_NE(group, nullptr);
            for (paint_node* node = group->first_child; node != nullptr; node = node->next)
            {
                const auto* label = dynamic_cast<const paint_label*>(node->data);
                grouped.push_back(label != nullptr ? QualityText(label->m_Text) : "tree selector");
                if (label != nullptr)
                {
                    EXPECT_FLOAT_EQ(label->m_X0, 0.125f);
                }
            }
            EXPECT_EQ(grouped, (std::vector<std::string>{"Texture quality", "Shadow quality", "Object density",
                                                         "Tree density", "tree selector", "Water quality"}));
            // The loop names any child that is not a label "tree selector", so the fifth child is
            // also compared by pointer to make sure it is that very control.
            EXPECT_EQ(group->first_child->next->next->next->next->data, page.GetTreeSelector());
        }
        // Written whatever changed.
        EXPECT_TRUE(std::filesystem::exists(BaseFile()));
    }
}

// Uses no fixture, as the text list is reached through a static function and neither painter nor
// settings are involved.
TEST(menu_settings_graphics_quality, TextsAreTheGraphicsSettingsFilesEntries)
{
    // Only entries of the graphics settings context are gathered, and each must name that page's
    // source file. Being a set, it counts a key as 0 or 1, so the check below is for presence;
    // further keys in the context are allowed.
    std::set<std::string> keys;
    for (const qzlocalizedtext* text : qzlocalizedtext::GetList())
    {
        if (QualityText(text->GetContext()) == "menu_settings_graphics")
        {
            EXPECT_EQ(QualityText(text->GetSourceFile()), "menu_settings_graphics.cpp");
            keys.insert(QualityText(text->GetKey()));
        }
    }
    for (const char* key :
         {"TextGraphicsTitle", "TextGraphicsQuality", "TextGraphicsQualityTextureGeneral", "TextGraphicsQualityShadow",
          "TextGraphicsBuildingDensity", "TextGraphicsTreeDensity", "TextGraphicsWaterQuality", "TextGraphicsOff",
          "TextGraphicsQualityLow", "TextGraphicsQualityMedium", "TextGraphicsQualityHigh", "TextGraphicsQualityUltra",
          "TextGraphicsQualityInsane", "TextGraphicsQualityCustom"})
    {
        EXPECT_EQ(keys.count(key), 1u) << key;
    }
}
