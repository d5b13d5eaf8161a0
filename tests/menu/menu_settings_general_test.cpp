/*
 * Checks the general settings page: what each row shows for a stored value, what it stores when
 * used, and what leaving the page does. Most tests follow one path: Set writes a value, a page is
 * built on the same settings, a control is moved by raised events, and Values reads the result
 * back. Controls are found by walking the tree's top level, so their order there decides which is
 * which. The language row stands apart: it is stored without marking the settings changed, and
 * leaving with another language than on entry requests a restart.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysfile_utf8.h"
#include "menu/menu_painter.h"
#include "menu/menu_screen.h"
#include "menu/menu_settings.h"
#include "menu/menu_settings_general.h"
#include "menu/paint_backbutton.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_event.h"
#include "menu/paint_label.h"
#include "menu/paint_pointer.h"
#include "menu/paint_selector.h"
#include "menu/paint_slider.h"
#include "menu/paint_testing.h"
#include "menu/paint_toggle.h"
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
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr float kGeneralWideH = 0.5625f; // 800 x 450

// Goes through one byte per unit, which suits the page's texts; the language names hold larger
// units and are encoded as UTF-8 instead.
std::string GeneralText(const qzstring& text)
{
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    return std::string(bytes.GetData(), bytes.GetLength());
}

// Lists the root's direct children of type T in tree order. Controls inside a group are not found,
// and classes derived from T are.
template <typename T> std::vector<T*> GeneralControls(menu_screen& screen)
{
    std::vector<T*> out;
    for (paint_node* node = screen.GetTree().GetRoot()->first_child; node != nullptr; node = node->next)
    {
        if (auto* control = dynamic_cast<T*>(node->data))
        {
            out.push_back(control);
        }
    }
    return out;
}

// A drag far enough to take a slider to either end.
void DragToEnd(paint_slider& slider, bool right)
{
    // DragStart comes first, with no movement yet, so that the slider has a starting point for the
    // DragMove that follows.
    paint_pointer pointer;
    slider.Raise(paint_event::DragStart, &pointer);
    // The rows are 0.3 wide, so a move of 2 overshoots from wherever the knob is and leaves the
    // slider to stop at its end.
    pointer.dx = right ? 2.0f : -2.0f;
    slider.Raise(paint_event::DragMove, &pointer);
}

// A tap at a share of the control's width from its left edge.
void TapAt(paint_control_tinted& control, float share)
{
    paint_pointer pointer;
    // For a row at 0.47 and 0.3 wide, a share of 0.99 gives x = 0.47 + 0.297 = 0.767.
    pointer.origin_x = control.m_X0;
    pointer.x = control.m_X0 + share * control.m_Width;
    // Pressed and released at the same x. No y is set, because the event is raised on the control
    // itself and no search by position takes place.
    pointer.press_x = pointer.x;
    control.Raise(paint_event::Tap, &pointer);
}

// The page on the fixture's painter, with the settings in a temporary folder and "language/" in the working folder
// that the drawing fixture made; the application object answers the restart request.
class menu_settings_general_Fixture : public paint_drawfixture
{
protected:
    menu_settings_general_Fixture() { menu_painter = painter.get(); }

    // The base class destroys the painter after this body, so the global is cleared first.
    ~menu_settings_general_Fixture() override { menu_painter = nullptr; }

    // The page's controls by kind, in row order.
    struct page_controls
    {
        // Holds plain pointers into the page's tree, so the page must outlive this object.
        explicit page_controls(menu_settings_general& page)
            : toggles(GeneralControls<paint_toggle>(page))
            , sliders(GeneralControls<paint_slider>(page))
            , selectors(GeneralControls<paint_selector>(page))
        {
        }

        // The accessors use at(), so a missing row throws and fails the test instead of reading
        // past the end.
        paint_toggle& Sound() const { return *toggles.at(0); }

        paint_slider& Speed() const { return *sliders.at(0); }

        paint_slider& Delay() const { return *sliders.at(1); }

        paint_slider& Reliability() const { return *sliders.at(2); }

        paint_selector& Language() const { return *selectors.at(0); }

        // Units is the sixth row but only the second toggle: the index counts controls of one
        // kind, not rows.
        paint_toggle& Units() const { return *toggles.at(1); }

        std::vector<paint_toggle*> toggles;
        std::vector<paint_slider*> sliders;
        std::vector<paint_selector*> selectors;
    };

    template <typename F> void Set(F&& write) { settings.Write(write); }

    // Returns a copy taken inside the callback, so later changes to the settings do not alter it.
    qzsettings_sim Values()
    {
        qzsettings_sim copy;
        settings.Read([&copy](const qzsettings_sim& values) { copy = values; });
        return copy;
    }

    void AddLanguageFiles(const std::vector<std::string>& names)
    {
        // The path is relative and relies on the working folder the base fixture made.
        std::filesystem::create_directories("language");
        for (const std::string& name : names)
        {
            // One byte of content is enough, as these tests depend on the files' names alone.
            qztest_tempfolder::Write("language/" + name, {'x'});
        }
    }

    // A registry on the hub with the page opened from it.
    menu_settings_general* OpenPage(qzprogrammodule_registry& registry)
    {
        // An empty module stands under the hub's name, which is all that going back needs.
        registry.RegisterModule("menu_settings", [] { return new qzprogrammodule(); });
        menu_settings::RegisterPages(registry, &settings);
        registry.Request("menu_settings");
        // The hub has to be current before the page is opened, or the page would have nothing to
        // go back to.
        Step(registry);
        registry.Open("menu_settings_general");
        Step(registry);
        // Null if some other module is current; the caller has to check.
        return dynamic_cast<menu_settings_general*>(registry.GetCurrent());
    }

    static void Step(qzprogrammodule_registry& registry) { registry.Run(0.0, 0.016, 800, 450, kGeneralWideH); }

    qztest_application application;
    // Declared before the settings because their constructor needs its path. Members are destroyed
    // in reverse order, so the folder also outlasts the settings.
    qztest_tempfolder configFolder{"menu_settings_general_config"};
    module_config settings{qzstring::ConstructFromChars(4096, (configFolder.GetPath().string() + "/").c_str()),
                           "base.mcf"};
};
} // namespace

TEST_F(menu_settings_general_Fixture, SpeedSliderSpansPointThreeToThreeAndShowsOneDecimal)
{
    // The stored speed shows from the start, also one the flight window set beyond the slider's span.
    const std::pair<double, const char*> opened[] = {{1.0, "1.0"}, {2.4, "2.4"}, {0.3, "0.3"}, {5.0, "5.0"}};
    for (const auto& [speed, text] : opened)
    {
        SCOPED_TRACE(speed);
        Set([speed = speed](qzsettings_sim& s) { s.simulation_speed = speed; });
        // Each speed gets a new page, because this part checks the text as the constructor leaves
        // it. The 5.0 is shown as stored, not cut to 3.0.
        menu_settings_general page(kGeneralWideH, &settings);
        EXPECT_EQ(GeneralText(page.GetSpeedText()->m_Text), text);
    }

    menu_settings_general page(kGeneralWideH, &settings);
    const page_controls controls(page);
    DragToEnd(controls.Speed(), false);
    // Compared exactly: the ends of the slider must store the limits themselves, without rounding
    // error.
    EXPECT_EQ(Values().simulation_speed, 0.3);
    EXPECT_EQ(GeneralText(page.GetSpeedText()->m_Text), "0.3");
    DragToEnd(controls.Speed(), true);
    EXPECT_EQ(Values().simulation_speed, 3.0);
    EXPECT_EQ(GeneralText(page.GetSpeedText()->m_Text), "3.0");
    // The setter maps positions 0.01 to 0.99 onto 0.3 to 3.0, a factor of 2.7 / 0.98 = 2.7551.
    // Position 0.5 gives 0.49 * 2.7551 + 0.3 = 1.65, which is shown as 1.7.
    controls.Speed().m_Setter(0.5);
    EXPECT_EQ(Values().simulation_speed, 1.6500000000000001);
    EXPECT_EQ(GeneralText(page.GetSpeedText()->m_Text), "1.7");

    // Speeds beyond the span put the knob at the nearer end; reading the position does not change
    // what is stored.
    const std::pair<double, double> readings[] = {{3.5, 1.0}, {0.2, 0.0}, {3.0, 1.0}, {0.3, 0.0}};
    for (const auto& [speed, position] : readings)
    {
        SCOPED_TRACE(speed);
        Set([speed = speed](qzsettings_sim& s) { s.simulation_speed = speed; });
        // The page was built before these values were written, so the getter must read the
        // settings at each call and keep no copy.
        EXPECT_DOUBLE_EQ(controls.Speed().m_Getter(), position);
    }
}

TEST_F(menu_settings_general_Fixture, AClickOnTheSpeedTrackSetsTheSpeedUnderThePointer)
{
    // Shares of the track's width, clicked through the page's own routing: the knob's middle (0.025 in from either
    // end of a row 0.3 wide) lands under the pointer.
    struct click
    {
        float share;
        double speed;
        const char* text;
    };

    // The knob's middle travels 0.25 of the 0.3 width. A share of 0.25 is 0.075 along the row, so
    // the position is (0.075 - 0.025) / 0.25 = 0.2. Shares 0.98 and 0.02 fall outside the travel
    // and give the ends.
    const click clicks[] = {
        {0.25f, 0.19 * 2.7551020408163267 + 0.3, "0.8"}, // position 0.2
        {0.7f, 0.73 * 2.7551020408163267 + 0.3, "2.3"},  // position 0.74
        {0.98f, 3.0, "3.0"},
        {0.02f, 0.3, "0.3"},
    };
    for (const click& c : clicks)
    {
        SCOPED_TRACE(c.share);
        // Back to 1.0, a value none of the clicks gives, so a click without effect is noticed.
        Set([](qzsettings_sim& s) { s.simulation_speed = 1.0; });
        menu_settings_general page(kGeneralWideH, &settings);
        const page_controls controls(page);
        const paint_slider& speed = controls.Speed();
        paint_pointer pointer;
        pointer.x = pointer.press_x = speed.m_X0 + c.share * speed.m_Width;
        // The tree looks for the control under the pointer, so y matters here, unlike in TapAt.
        pointer.y = pointer.press_y = speed.m_Y0 + speed.m_Height / 2.0f;
        // Saving clears the changed mark, so the mark checked at the end can only come from the
        // tap.
        ASSERT_TRUE(settings.Save());
        page.GetTree().Tap(pointer);
        // The pointer's coordinates are floats, so the speed matches the double arithmetic only to
        // about 1e-5.
        EXPECT_NEAR(Values().simulation_speed, c.speed, 1e-5);
        EXPECT_EQ(GeneralText(page.GetSpeedText()->m_Text), c.text);
        EXPECT_TRUE(settings.IsChanged());
    }
}

TEST_F(menu_settings_general_Fixture, DelaySliderEndsAreInstantAndInfiniteAndTheTextShowsWholeSeconds)
{
    // Below 1 s the text is "instant" and above 120 s it is "infinite"; 0.5 and 120.5 lie just
    // past those limits.
    const std::pair<double, const char*> opened[] = {
        {45.0, "45s"}, {45.4, "45s"}, {0.5, "instant"}, {120.0, "120s"}, {120.5, "infinite"}};
    for (const auto& [delay, text] : opened)
    {
        SCOPED_TRACE(delay);
        Set([delay = delay](qzsettings_sim& s) { s.crash_restart_delay = delay; });
        menu_settings_general page(kGeneralWideH, &settings);
        EXPECT_EQ(GeneralText(page.GetRestartDelayText()->m_Text), text);
    }

    menu_settings_general page(kGeneralWideH, &settings);
    const page_controls controls(page);
    DragToEnd(controls.Delay(), false);
    EXPECT_EQ(Values().crash_restart_delay, 0.0);
    EXPECT_EQ(GeneralText(page.GetRestartDelayText()->m_Text), "instant");
    DragToEnd(controls.Delay(), true);
    // Infinite is stored as a large finite number of seconds, so code that reads the setting meets
    // an ordinary value.
    EXPECT_EQ(Values().crash_restart_delay, 2592000.0);
    EXPECT_EQ(GeneralText(page.GetRestartDelayText()->m_Text), "infinite");

    // Not exact inverses: the getter spans 1 to 120 s over 0.005 to 1, the setter over 0.005 to 0.995.
    EXPECT_DOUBLE_EQ(menu_settings_general::PositionOfDelay(1.0), 0.005);
    // The position read back for 120 s is therefore above the setter's 0.995: passing it to the
    // setter would give infinite and not 120 s.
    EXPECT_DOUBLE_EQ(menu_settings_general::PositionOfDelay(120.0), 1.0);
    EXPECT_EQ(menu_settings_general::PositionOfDelay(0.99), 0.0);
    EXPECT_DOUBLE_EQ(menu_settings_general::DelayOfPosition(0.005), 1.0);
    // The factor is 119 s over a span of 0.99, or 120.202 s per unit: 0.99 * 120.202 + 1 = 120.
    EXPECT_DOUBLE_EQ(menu_settings_general::DelayOfPosition(0.995), 120.0);
    EXPECT_EQ(menu_settings_general::DelayOfPosition(0.996), 2592000.0);
    // A position below 0.005 means instant, and this holds for negative ones as well.
    EXPECT_EQ(menu_settings_general::DelayOfPosition(-0.1), 0.0);
    controls.Delay().m_Setter(0.25);
    // 0.245 is the position 0.25 less the start at 0.005. The result is 30.45 s, shown as whole
    // seconds.
    EXPECT_DOUBLE_EQ(Values().crash_restart_delay, 0.245 * 120.20202020202021 + 1.0);
    EXPECT_EQ(GeneralText(page.GetRestartDelayText()->m_Text), "30s");
}

TEST_F(menu_settings_general_Fixture, LanguagesListEnglishOnceFirstThenTheFolderInByteOrder)
{
    qztest_tempfolder folder("menu_settings_general_languages");
    // Written out of order so that the sorting has to come from the listing. A one-letter code,
    // another prefix and another extension must all be left out.
    for (const char* name : {"main_xx.txt", "main_en.txt", "main_de.txt", "main_q.txt", "other_fr.txt", "main_fr.bin"})
    {
        qztest_tempfolder::Write(folder.File(name), {'x'});
    }
    std::filesystem::create_directories(folder.GetPath() / "main_it.txt"); // a folder, not a file

    struct listing
    {
        const char* name;
        std::string folder;
        std::vector<std::string> names;
        std::vector<std::string> codes;
    };

    // An existing file whose path is used as a folder in the last case; the listing must treat it
    // like a missing one.
    const std::string file = folder.File("main_en.txt");
    // English is listed even with no folder, and only once when main_en.txt exists. The code xx
    // has no name in the table, so it is shown as the code itself.
    const listing cases[] = {
        {"three files", folder.GetPath().string() + "/", {"english", "deutsch", "xx"}, {"en", "de", "xx"}},
        {"missing folder", folder.File("absent/"), {"english"}, {"en"}},
        {"a file in place of the folder", file + "/", {"english"}, {"en"}},
    };
    for (const listing& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Filled by the call in step with the returned names: entry i of both lists belongs to the
        // same language.
        qzlist<qzstring_u8> codes;
        const qzlist<qzstring> names =
            menu_settings_general::ListLanguages(qzstring::ConstructFromChars(4096, c.folder.c_str()), codes);
        std::vector<std::string> shown;
        for (const qzstring& name : names)
        {
            shown.push_back(GeneralText(name));
        }
        std::vector<std::string> listed;
        for (const qzstring_u8& code : codes)
        {
            listed.emplace_back(code.GetData(), code.GetLength());
        }
        EXPECT_EQ(shown, c.names);
        EXPECT_EQ(listed, c.codes);
    }
}

TEST_F(menu_settings_general_Fixture, LanguageTableNamesElevenCodesOfTheLanguageFiles)
{
    // Two names are split into adjacent literals because a hex escape takes in every hex digit
    // that follows: the a of "ais" and the e after \x8d would otherwise become part of it.
    const std::map<std::string, std::string> expected = {{"en", "english"},
                                                         {"de", "deutsch"},
                                                         {"fr", "fran\xc3\xa7"
                                                                "ais"},
                                                         {"es", "espa\xc3\xb1ol"},
                                                         {"it", "italiano"},
                                                         {"nl", "nederlands"},
                                                         {"dk", "dansk"},
                                                         {"cz", "\xc4\x8d"
                                                                "esk\xc3\xbd"},
                                                         {"ru", "russian"},
                                                         {"pl", "polish"},
                                                         {"cn", "chinese"}};
    // The count is checked apart from the map, which would silently merge two entries with the
    // same code.
    ASSERT_EQ(menu_settings_language_table.GetCount(), 11u);
    // The map sorts by code and loses the table's order, so the first entry is checked here.
    EXPECT_EQ(GeneralText(menu_settings_language_table[0].code), "en");
    std::map<std::string, std::string> table;
    for (const menu_settings_language& language : menu_settings_language_table)
    {
        // UTF-8 for the comparison: the names hold units above 0xFF.
        qzlist<uint8_t> bytes;
        qzstring_EncodeUtf8(language.name, bytes);
        table[GeneralText(language.code)] = std::string(bytes.begin(), bytes.end());
    }
    EXPECT_EQ(table, expected);
}

TEST_F(menu_settings_general_Fixture, SelectorShowsTheConfiguredLanguageOrItsLastEntry)
{
    AddLanguageFiles({"main_de.txt", "main_en.txt", "main_xx.txt"});
    // The list is en, de, xx with indices 0, 1, 2. For fr there is no file, so although the table
    // names it the selector falls to the last entry, 2.
    const std::pair<const char*, int32_t> shown[] = {{"en", 0}, {"de", 1}, {"xx", 2}, {"fr", 2}, {"", 2}};
    for (const auto& [language, index] : shown)
    {
        SCOPED_TRACE(language);
        Set([language = language](qzsettings_sim& s) { s.language = qzstring_u8::ConstructFromCString(language); });
        menu_settings_general page(kGeneralWideH, &settings);
        const page_controls controls(page);
        EXPECT_EQ(controls.Language().m_Options.GetCount(), 3u);
        EXPECT_EQ(controls.Language().m_Index, index);
    }
}

TEST_F(menu_settings_general_Fixture, LeavingRestartsOnlyForALanguageOtherThanTheOneShownOnEntry)
{
    // English needs no file to be listed, so this one file gives the selector two entries to move
    // between.
    AddLanguageFiles({"main_de.txt"});

    struct leaving
    {
        const char* name;
        std::vector<float> taps; // shares of the selector's width: near 0 the left arrow, near 1 the right
        // The exit request in force before leaving. One that is already kQuit must survive and not
        // become a restart.
        int32_t exitBefore;
        bool back;
        int32_t exitAfter;
    };

    // The second case changes the language and changes it back: only the language at the moment of
    // leaving counts, not whether the row was touched.
    const leaving cases[] = {
        {"untouched", {}, qzapplication::kRun, true, qzapplication::kRun},
        {"there and back", {0.99f, 0.01f}, qzapplication::kRun, true, qzapplication::kRun},
        {"another language", {0.99f}, qzapplication::kRun, false, qzapplication::kRestart},
        {"another language while quitting", {0.99f}, qzapplication::kQuit, false, qzapplication::kQuit},
    };
    for (const leaving& c : cases)
    {
        // The arrow and Escape must lead to the same outcome, so each case runs once with either.
        for (const bool arrow : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (arrow ? " by the arrow" : " by Escape"));
            // Settings and application outlive each pass, so both are put back here; the last pass
            // may have left another language or a restart request.
            Set([](qzsettings_sim& s) { s.language = "en"; });
            application.Get().m_ExitRequest = c.exitBefore;
            qzprogrammodule_registry registry;
            menu_settings_general* page = OpenPage(registry);
            ASSERT_NE(page, nullptr);
            const page_controls controls(*page);
            for (const float share : c.taps)
            {
                TapAt(controls.Language(), share);
            }
            if (arrow)
            {
                page->GetBackButton()->Raise(paint_event::Tap);
            }
            else
            {
                registry.PostEscape();
            }
            Step(registry);
            // With a restart or a quit pending the page stays current, and the registry does not
            // return to the hub.
            EXPECT_EQ(registry.GetCurrentName(),
                      qzstring_u8::ConstructFromCString(c.back ? "menu_settings" : "menu_settings_general"));
            EXPECT_EQ(application.Get().GetExitRequest(), c.exitAfter);
        }
    }
}

TEST_F(menu_settings_general_Fixture, EverySetterMarksTheSettingsChangedButTheLanguages)
{
    // Gives the selector a second entry; with English alone the tap on its right arrow would have
    // nowhere to go.
    AddLanguageFiles({"main_de.txt"});
    menu_settings_general page(kGeneralWideH, &settings);
    const page_controls controls(page);

    struct setter
    {
        const char* name;
        std::function<void()> change;
        bool marks;
    };

    const setter cases[] = {
        {"sound", [&] { TapAt(controls.Sound(), 0.1f); }, true},
        {"speed", [&] { DragToEnd(controls.Speed(), true); }, true},
        {"delay", [&] { DragToEnd(controls.Delay(), true); }, true},
        {"reliability", [&] { DragToEnd(controls.Reliability(), false); }, true},
        {"language", [&] { TapAt(controls.Language(), 0.99f); }, false},
        {"units", [&] { TapAt(controls.Units(), 0.1f); }, true},
    };
    for (const setter& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the mark left by the case before. It is an assertion because, if saving failed,
        // an old mark would make the later cases pass for nothing.
        ASSERT_TRUE(settings.Save());
        c.change();
        EXPECT_EQ(settings.IsChanged(), c.marks);
    }
    // The language is written to the settings even though it does not mark them changed.
    EXPECT_EQ(Values().language, qzstring_u8("de"));
    EXPECT_FALSE(Values().sound_on);
}

TEST_F(menu_settings_general_Fixture, UnitsShowMetricOnlyForZeroAndStoreZeroOrOne)
{
    // Any value but 0 shows as US, including 2 and -1, yet a tap never stores anything but 0 or 1.
    const std::pair<int32_t, float> shown[] = {{0, 1.0f}, {1, 0.0f}, {2, 0.0f}, {-1, 0.0f}};
    for (const auto& [units, value] : shown)
    {
        SCOPED_TRACE(units);
        Set([units = units](qzsettings_sim& s) { s.units = units; });
        menu_settings_general page(kGeneralWideH, &settings);
        const page_controls controls(page);
        EXPECT_EQ(controls.Units().m_Value, value);
        EXPECT_EQ(GeneralText(controls.Units().m_OffText), "US");
        EXPECT_EQ(GeneralText(controls.Units().m_OnText), "metric");
        // The right part of the toggle is metric, stored as 0, and the left part is US, stored as
        // 1: the numbers run opposite to the toggle's own value.
        TapAt(controls.Units(), 0.9f);
        EXPECT_EQ(Values().units, 0);
        TapAt(controls.Units(), 0.1f);
        EXPECT_EQ(Values().units, 1);
    }
}

TEST_F(menu_settings_general_Fixture, ReliabilityOutsideZeroToOneReachesTheSliderAndNewValuesStayInside)
{
    for (const double stored : {1.7, -0.5, 0.25})
    {
        SCOPED_TRACE(stored);
        Set([stored](qzsettings_sim& s) { s.transmitter_reliability = stored; });
        menu_settings_general page(kGeneralWideH, &settings);
        const page_controls controls(page);
        // The getter hands on the stored value unclamped, so 1.7 and -0.5 reach the slider as they
        // are.
        EXPECT_EQ(controls.Reliability().m_Getter(), stored);
        EXPECT_EQ(GeneralText(controls.Reliability().m_TextA), "low");
        EXPECT_EQ(GeneralText(controls.Reliability().m_TextB), "high");
        // Drags 1.7 to the right and the other two to the left, so the values out of range are
        // pushed further out and must still end at exactly 1 or 0.
        DragToEnd(controls.Reliability(), stored > 0.5);
        EXPECT_EQ(Values().transmitter_reliability, stored > 0.5 ? 1.0 : 0.0);
    }
}

TEST_F(menu_settings_general_Fixture, SixRowsBelowTheTitleWithTheSoundToggleFocused)
{
    const float h = kGeneralWideH;
    menu_settings_general page(h, &settings);
    const page_controls controls(page);
    EXPECT_EQ(GeneralText(page.GetTitle()), "General settings");
    ASSERT_NE(page.GetBackButton(), nullptr);
    EXPECT_EQ(page.GetTree().GetFocus(), &controls.Sound());

    // The title bar and its margin take 0.08 + 0.015 of the height, and the remaining 0.905 is
    // shared by six rows. Here the pitch is 0.5090625 / 6 = 0.0848.
    const float pitch = 0.905f * h / 6.0f;
    // Centres a control 0.05 high in its row, with row 0 at the top and y falling as the row
    // grows. Row 0 starts at 0.5091 - 0.0424 - 0.025 = 0.4416.
    const auto optionY = [&](int row) { return 0.905f * h - pitch / 2.0f - 0.025f - float(row) * pitch; };
    const paint_control_tinted* options[] = {&controls.Sound(),       &controls.Speed(),    &controls.Delay(),
                                             &controls.Reliability(), &controls.Language(), &controls.Units()};
    for (int row = 0; row < 6; ++row)
    {
        SCOPED_TRACE(row);
        EXPECT_NEAR(options[row]->m_X0, 0.47f, 1e-6f);
        EXPECT_NEAR(options[row]->m_Y0, optionY(row), 1e-6f);
        EXPECT_NEAR(options[row]->m_Width, 0.3f, 1e-6f);
        EXPECT_NEAR(options[row]->m_Height, 0.05f, 1e-6f);
    }

    struct label_place
    {
        std::string text;
        float x, y;
        uint32_t alignment;
    };

    // Half a control's height, which takes a label from the control's lower edge to its middle.
    const float centre = 0.025f;
    // In tree order. The value texts sit at 0.62 = 0.47 + 0.3 / 2, the middle of their sliders,
    // and "1.0" and "3s" are what untouched settings show. The two lines on restart time are moved
    // 0.0125 up and down, half the text size, so they stand one text size apart.
    const std::vector<label_place> expected = {
        {"Sound", 0.23f, optionY(0) + centre, 16},
        {"Simulation speed", 0.23f, optionY(1) + centre, 16},
        {"1.0", 0.62f, optionY(1) + centre, 17},
        {"Restart time", 0.23f, optionY(2) + centre + 0.0125f, 16},
        {"after crash", 0.23f, optionY(2) + centre - 0.0125f, 16},
        {"3s", 0.62f, optionY(2) + centre, 17},
        {"Transmitter reliability", 0.23f, optionY(3) + centre, 16},
        {"Language", 0.23f, optionY(4) + centre, 16},
        {"Units", 0.23f, optionY(5) + centre, 16},
    };
    const std::vector<paint_label*> labels = GeneralControls<paint_label>(page);
    // Stops the test on a different count, as the loop indexes the expected list by the label's
    // number.
    ASSERT_EQ(labels.size(), expected.size());
    for (size_t i = 0; i < labels.size(); ++i)
    {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(GeneralText(labels[i]->m_Text), expected[i].text);
        EXPECT_NEAR(labels[i]->m_X0, expected[i].x, 1e-6f);
        EXPECT_NEAR(labels[i]->m_Y0, expected[i].y, 1e-6f);
        EXPECT_EQ(labels[i]->m_TextSize, 0.025f);
        EXPECT_EQ(labels[i]->m_Alignment, expected[i].alignment);
    }
    EXPECT_EQ(GeneralText(controls.Sound().m_OffText), "off");
    EXPECT_EQ(GeneralText(controls.Sound().m_OnText), "on");
}

// Needs no page: it searches the global list of localized texts and picks those whose context is
// menu_settings.
TEST(menu_settings_general, TextsAreTheSettingsHubsWithTheirDefaults)
{
    std::map<std::string, std::string> found;
    for (const qzlocalizedtext* text : qzlocalizedtext::GetList())
    {
        if (GeneralText(text->GetContext()) == "menu_settings")
        {
            found[GeneralText(text->GetKey())] = GeneralText(text->GetDefaultText());
            EXPECT_EQ(GeneralText(text->GetSourceFile()), "menu_settings.cpp");
        }
    }
    // Only these keys are checked, so the same context may hold further texts for other pages.
    const std::pair<const char*, const char*> expected[] = {
        {"TextGeneralTitle", "General settings"},
        {"TextSound", "Sound"},
        {"TextSimulationSpeedFactor", "Simulation speed"},
        {"TextMiscCrashTime1", "Restart time"},
        {"TextMiscCrashTime2", "after crash"},
        {"TextMiscCrashTimeInstant", "instant"},
        {"TextMiscCrashTimeInfinite", "infinite"},
        {"TextTransmitterReliability", "Transmitter reliability"},
        {"TextLanguage", "Language"},
        {"TextUnits", "Units"},
        {"TextUnitsUS", "US"},
        {"TextUnitsMetric", "metric"},
    };
    for (const auto& [key, text] : expected)
    {
        // For a key that was not found, the map's operator[] adds an empty string, so the test
        // reports a mismatch with the key's name.
        EXPECT_EQ(found[key], text) << key;
    }
}
