/*
 * Builds the general settings page, whose controls read the shared settings holder through getters
 * and write to it through setters. The speed and restart delay sliders work in knob positions from
 * 0 to 1, so pairs of functions convert between positions and stored values, and the Show methods
 * keep the texts beside them in step. The language selector works in indices into m_LanguageCodes,
 * which ListLanguages fills in the same order as the displayed names. The back arrow and OnBack
 * both end in one check that compares the language with the one found on entry, then either goes
 * back or asks the application to restart.
 */
#include "menu/menu_settings_general.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "menu/menu_settings.h"
#include "menu/menu_settings_option.h"
#include "menu/menu_settings_rowtable.h"
#include "menu/paint_label.h"
#include "menu/paint_selector.h"
#include "menu/paint_slider.h"
#include "menu/paint_toggle.h"
#include "shell/module_config.h"
#include "shell/qzapplication.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzsettings_sim.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <new>
#include <utility>

namespace
{
// The page's texts belong to the settings hub's source file, where the language files look for them.
constexpr char kGeneralTextSource[] = "src/menu/menu_settings.cpp";
constexpr char kGeneralTextContext[] = "menu_settings";

qzlocalizedtext s_GeneralTextTitle(kGeneralTextSource, kGeneralTextContext, "TextGeneralTitle", u"General settings");
qzlocalizedtext s_GeneralTextSound(kGeneralTextSource, kGeneralTextContext, "TextSound", u"Sound");
qzlocalizedtext s_GeneralTextSpeed(kGeneralTextSource, kGeneralTextContext, "TextSimulationSpeedFactor",
                                   u"Simulation speed");
qzlocalizedtext s_GeneralTextCrashTime1(kGeneralTextSource, kGeneralTextContext, "TextMiscCrashTime1", u"Restart time");
qzlocalizedtext s_GeneralTextCrashTime2(kGeneralTextSource, kGeneralTextContext, "TextMiscCrashTime2", u"after crash");
qzlocalizedtext s_GeneralTextInstant(kGeneralTextSource, kGeneralTextContext, "TextMiscCrashTimeInstant", u"instant");
qzlocalizedtext s_GeneralTextInfinite(kGeneralTextSource, kGeneralTextContext, "TextMiscCrashTimeInfinite",
                                      u"infinite");
qzlocalizedtext s_GeneralTextReliability(kGeneralTextSource, kGeneralTextContext, "TextTransmitterReliability",
                                         u"Transmitter reliability");
qzlocalizedtext s_GeneralTextLanguage(kGeneralTextSource, kGeneralTextContext, "TextLanguage", u"Language");
qzlocalizedtext s_GeneralTextUnits(kGeneralTextSource, kGeneralTextContext, "TextUnits", u"Units");
qzlocalizedtext s_GeneralTextUnitsUS(kGeneralTextSource, kGeneralTextContext, "TextUnitsUS", u"US");
qzlocalizedtext s_GeneralTextUnitsMetric(kGeneralTextSource, kGeneralTextContext, "TextUnitsMetric", u"metric");

constexpr char kGeneralModule[] = "menu_settings_general";
// Has to match the row numbers given to rows.Add in the constructor, 0 to 5.
constexpr int32_t kGeneralRows = 6;
// Labels start at 0 and controls end at 0.24 + 0.3 = 0.54, so an offset of 0.23 leaves 0.23 on the
// right of a width of 1.
constexpr float kGeneralOffsetX = 0.23f;
constexpr float kGeneralControlX = 0.24f;
constexpr float kGeneralControlWidth = 0.3f;
constexpr float kGeneralControlHeight = 0.05f;
constexpr float kGeneralValueX = 0.39f; // centred over a slider at 0.24, 0.3 wide
// Half of the control height, so a label's middle lines up with the middle of its control.
constexpr float kGeneralLabelY = 0.025f;
constexpr float kGeneralHalfLine = 0.0125f; // two-line labels sit this far above and below the band's centre
constexpr float kGeneralTextSize = 0.025f;
constexpr uint32_t kGeneralCentred = 17; // DrawText: centred both ways
// Delays the slider spans by seconds; outside them it shows "instant" or "infinite".
constexpr double kGeneralShortestDelay = 1.0;
constexpr double kGeneralLongestDelay = 120.0;

// English has to stay the first pair, because ListLanguages takes entry 0 as the language that is
// offered even without a file. The order of the others does not affect the selector, which follows
// the folder listing.
qzlist<menu_settings_language> MakeLanguageTable()
{
    const char16_t* const pairs[][2] = {
        {u"en", u"english"},  {u"de", u"deutsch"},    {u"fr", u"fran\u00e7ais"}, {u"es", u"espa\u00f1ol"},
        {u"it", u"italiano"}, {u"nl", u"nederlands"}, {u"dk", u"dansk"},         {u"cz", u"\u010desk\u00fd"},
        {u"ru", u"russian"},  {u"pl", u"polish"},     {u"cn", u"chinese"},
    };
    qzlist<menu_settings_language> table;
    table.Reserve(std::size(pairs));
    for (const auto& pair : pairs)
    {
        table.PushBack(menu_settings_language{qzstring::ConstructFromUtf16(UINT64_MAX, pair[0]),
                                              qzstring::ConstructFromUtf16(UINT64_MAX, pair[1])});
    }
    return table;
}

// Each byte one unit, so that any stored value compares unit for byte with what the page saw.
qzstring WidenBytes(const qzstring_u8& bytes)
{
    qzstring text;
    for (uint64_t i = 0; i < bytes.GetLength(); ++i)
    {
        text.AppendChar8(bytes.GetData()[i]);
    }
    return text;
}

// Compares a text made by WidenBytes with raw bytes, without decoding either, so even a stored
// value that is not valid UTF-8 equals itself.
bool SameBytes(const qzstring& units, const qzstring_u8& bytes)
{
    if (units.GetLength() != bytes.GetLength())
    {
        return false;
    }
    for (uint64_t i = 0; i < bytes.GetLength(); ++i)
    {
        // The step through uint8_t matters where char is signed: byte 0xE9 would otherwise widen
        // to 0xFFE9 and never match the unit 0x00E9.
        if (units[i] != char16_t(uint8_t(bytes.GetData()[i])))
        {
            return false;
        }
    }
    return true;
}

// Returns null when the allocation fails, which is why the Show methods test their label before
// writing to it.
paint_label* MakeGeneralLabel(float x, float y, const qzstring& text, uint32_t alignment)
{
    auto* label = new (std::nothrow) paint_label(y, text);
    if (label != nullptr)
    {
        label->SetPosition(x, y);
        label->m_TextSize = kGeneralTextSize;
        label->m_Alignment = alignment;
    }
    return label;
}

// Alignment 16 puts the text's left edge at x and its middle at y, so the row labels share one
// left edge at 0.
paint_label* MakeRowLabel(const qzstring& text, float y = kGeneralLabelY)
{
    return MakeGeneralLabel(0.0f, y, text, 16);
}

paint_slider* MakeGeneralSlider(const qzstring& left, const qzstring& right, paint_slider::Getter getter,
                                paint_slider::Setter setter)
{
    return new (std::nothrow) paint_slider(kGeneralControlWidth, kGeneralControlHeight, left, right, qzstring(),
                                           qzstring(), std::move(getter), std::move(setter));
}
} // namespace

// Filled during static initialisation, so static initialisers in other source files cannot count
// on finding it ready.
const qzlist<menu_settings_language> menu_settings_language_table = MakeLanguageTable();

// The base class is told not to make a back arrow, because its own would go straight back and skip
// the language check. The callbacks below capture this, so the controls must not outlive the page.
menu_settings_general::menu_settings_general(float height, module_config* settings)
    : menu_screen(height, s_GeneralTextTitle.GetText(), false, true)
    , m_Settings(settings)
{
    AddBackButton(
        [this](const void*, const void*)
        {
            CheckLanguageAndGoBack();
            return true;
        });

    using option = menu_settings_option;
    menu_settings_rowtable rows(*this);

    rows.Add(0, MakeRowLabel(s_GeneralTextSound.GetText()));
    rows.Add(0, new (std::nothrow) paint_toggle(
                    kGeneralControlX, kGeneralControlWidth, kGeneralControlHeight, menu_settings::TextOff(),
                    menu_settings::TextOn(),
                    option::Getter<bool>(m_Settings, [](const qzsettings_sim& s) { return s.sound_on; }),
                    option::Setter<bool>(m_Settings, [](qzsettings_sim& s, bool on) { s.sound_on = on; })));

    rows.Add(1, MakeRowLabel(s_GeneralTextSpeed.GetText()));
    // The label has to exist before ShowSpeed runs, since ShowSpeed does nothing on a null label.
    // The member is kept so that the slider can rewrite the text later.
    m_SpeedText = MakeGeneralLabel(kGeneralValueX, kGeneralLabelY, qzstring(), kGeneralCentred);
    rows.Add(1, m_SpeedText);
    double speed = 1.0;
    if (m_Settings != nullptr)
    {
        m_Settings->Read([&speed](const qzsettings_sim& s) { speed = s.simulation_speed; });
    }
    ShowSpeed(speed);
    // The setter converts the knob position twice with the same function, once for the stored
    // speed and once for the text, so the two agree.
    rows.Add(1, MakeGeneralSlider(qzstring(), qzstring(),
                                  option::Getter<double>(m_Settings, [](const qzsettings_sim& s)
                                                         { return SpeedToPosition(s.simulation_speed); }),
                                  option::Setter<double>(
                                      m_Settings,
                                      [](qzsettings_sim& s, double v) { s.simulation_speed = PositionToSpeed(v); },
                                      option::kMarkChanged, [this](double v) { ShowSpeed(PositionToSpeed(v)); })));

    // The two halves of the label sit at 0.0375 and 0.0125, a distance of 0.025, which equals the
    // text size.
    rows.Add(2, MakeRowLabel(s_GeneralTextCrashTime1.GetText(), kGeneralLabelY + kGeneralHalfLine));
    rows.Add(2, MakeRowLabel(s_GeneralTextCrashTime2.GetText(), kGeneralLabelY - kGeneralHalfLine));
    m_RestartDelayText = MakeGeneralLabel(kGeneralValueX, kGeneralLabelY, qzstring(), kGeneralCentred);
    rows.Add(2, m_RestartDelayText);
    // Without a settings holder the delay stays 0, which shows as "instant".
    double delay = 0.0;
    if (m_Settings != nullptr)
    {
        m_Settings->Read([&delay](const qzsettings_sim& s) { delay = s.crash_restart_delay; });
    }
    ShowRestartDelay(delay);
    rows.Add(2, MakeGeneralSlider(
                    qzstring(), qzstring(),
                    option::Getter<double>(m_Settings, [](const qzsettings_sim& s)
                                           { return PositionOfDelay(s.crash_restart_delay); }),
                    option::Setter<double>(
                        m_Settings, [](qzsettings_sim& s, double v) { s.crash_restart_delay = DelayOfPosition(v); },
                        option::kMarkChanged, [this](double v) { ShowRestartDelay(DelayOfPosition(v)); })));

    rows.Add(3, MakeRowLabel(s_GeneralTextReliability.GetText()));
    // A stored value outside 0..1 reaches the slider as it is; the slider keeps its knob on the row.
    rows.Add(
        3, MakeGeneralSlider(
               menu_settings::TextLow(), menu_settings::TextHigh(),
               option::Getter<double>(m_Settings, [](const qzsettings_sim& s) { return s.transmitter_reliability; }),
               option::Setter<double>(m_Settings, [](qzsettings_sim& s, double v) { s.transmitter_reliability = v; })));

    qzstring_u8 language;
    if (m_Settings != nullptr)
    {
        m_Settings->Read([&language](const qzsettings_sim& s) { language = s.language; });
    }
    // Taken before the selector exists, so it is the language the page was opened with. Without a
    // settings holder it is empty, and so is the value read on leaving, which means no restart.
    m_LanguageOnEntry = WidenBytes(language);
    // Fills m_LanguageCodes as well as returning the names. The selector hands back positions in
    // names, so neither list may be sorted or filtered without the other.
    const qzlist<qzstring> names = ListLanguages(qzstring("language/"), m_LanguageCodes);
    rows.Add(4, MakeRowLabel(s_GeneralTextLanguage.GetText()));
    rows.Add(4, new (std::nothrow) paint_selector(
                    kGeneralControlX, kGeneralControlWidth, kGeneralControlHeight, names,
                    [this]() { return LanguageIndex(); },
                    // The language alone asks for no save: leaving the page restarts, and the restart saves.
                    option::Setter<int32_t>(
                        m_Settings,
                        [this](qzsettings_sim& s, int32_t index)
                        {
                            // LanguageIndex reports one past the end for a language that is not
                            // listed. Such an index, or a negative one, leaves the stored language
                            // as it was.
                            if (index >= 0 && uint64_t(index) < m_LanguageCodes.GetCount())
                            {
                                s.language = m_LanguageCodes[uint64_t(index)];
                            }
                        },
                        option::kLeaveMark)));

    rows.Add(5, MakeRowLabel(s_GeneralTextUnits.GetText()));
    // The toggle's "on" side is metric, stored as 0, and US is stored as 1. Any other stored value
    // shows as US.
    rows.Add(5,
             new (std::nothrow) paint_toggle(
                 kGeneralControlX, kGeneralControlWidth, kGeneralControlHeight, s_GeneralTextUnitsUS.GetText(),
                 s_GeneralTextUnitsMetric.GetText(),
                 option::Getter<bool>(m_Settings, [](const qzsettings_sim& s) { return s.units == 0; }),
                 option::Setter<bool>(m_Settings, [](qzsettings_sim& s, bool metric) { s.units = metric ? 0 : 1; })));

    // Comes after the last Add, once the table has all the rows it is to lay out.
    rows.Place(kGeneralRows, kGeneralOffsetX, menu_settings_rowtable::kContentTop * GetScreenHeight());
}

menu_settings_general::~menu_settings_general() = default;

// Fits the create member of menu_settings::page, so the hub's table can point at it. Null when the
// page cannot be allocated.
qzprogrammodule* menu_settings_general::Create(float height, module_config* settings)
{
    return new (std::nothrow) menu_settings_general(height, settings);
}

// Compares the setting as it is now with the one found on entry. A pilot who picks another
// language and then returns to the first one goes back without a restart.
void menu_settings_general::CheckLanguageAndGoBack()
{
    qzstring_u8 language;
    if (m_Settings != nullptr)
    {
        m_Settings->Read([&language](const qzsettings_sim& s) { language = s.language; });
    }
    if (SameBytes(m_LanguageOnEntry, language))
    {
        // The base class is named explicitly: a plain OnBack() would call this class's override,
        // which calls this method again without end.
        menu_screen::OnBack();
        return;
    }
    qzapplication* application = qzapplication::GetInstance();
    if (application == nullptr)
    {
        // Nothing could restart: the pilot is not kept on the page, and the language waits for the next start.
        qzsysdebug::Debug(true, kGeneralModule, "(no application to restart for language '%s')\n", language);
        menu_screen::OnBack();
        return;
    }
    // The shell restarts with the new language's texts and opens the main menu; going back here would build a
    // screen that the restart throws away.
    application->RequestExit(qzapplication::kRestart);
}

void menu_settings_general::OnBack()
{
    CheckLanguageAndGoBack();
}

void menu_settings_general::ShowSpeed(double speed)
{
    if (m_SpeedText == nullptr)
    {
        return;
    }
    // The stored speed as the simulation uses it, even outside the slider's span (the flight window sets it too);
    // a damaged value shows nothing rather than "nan".
    m_SpeedText->m_Text = std::isfinite(speed) ? menu_settings_option::FormatValue(speed, 1) : qzstring();
}

// Exactly 1 and exactly 120 still show as seconds; only values beyond them get a word.
void menu_settings_general::ShowRestartDelay(double delay)
{
    if (m_RestartDelayText == nullptr)
    {
        return;
    }
    if (delay > kGeneralLongestDelay)
    {
        m_RestartDelayText->m_Text = s_GeneralTextInfinite.GetText();
        return;
    }
    // Written as a negated comparison so that a NaN, for which each comparison is false, also
    // shows "instant" and is never formatted as a number.
    if (!(delay >= kGeneralShortestDelay))
    {
        m_RestartDelayText->m_Text = s_GeneralTextInstant.GetText();
        return;
    }
    qzstring text = menu_settings_option::FormatValue(delay, 0);
    text.AppendChars(1, "s");
    m_RestartDelayText->m_Text = std::move(text);
}

// Turns a stored speed into a knob position. Speeds outside the span are pinned to the ends, and a
// NaN lands at 0 because it fails both comparisons.
double menu_settings_general::SpeedToPosition(double speed)
{
    if (speed > kFastest)
    {
        return 1.0;
    }
    // The factor is 1 / 2.7, so a speed 1.35 above kSlowest gives 0.5 and one 2.7 above it gives
    // 1.
    return speed >= kSlowest ? (speed - kSlowest) * 0.37037037037037035 : 0.0;
}

double menu_settings_general::PositionToSpeed(double position)
{
    // The last hundredth at each end of the slider counts as the end itself, so the extreme speeds
    // can be reached without placing the knob exactly.
    if (position >= 0.99)
    {
        return kFastest;
    }
    // The factor is 2.7 / 0.98, which spreads a span of 2.7 over the positions from 0.01 to 0.99.
    // The middle, 0.5, gives 0.49 * 2.7551 = 1.35 above kSlowest.
    return position >= 0.01 ? (position - 0.01) * 2.7551020408163267 + kSlowest : kSlowest;
}

double menu_settings_general::PositionOfDelay(double delay)
{
    if (delay > kGeneralLongestDelay)
    {
        return 1.0;
    }
    // The factor is 0.995 / 119, so 1 second gives 0.005 and 120 seconds give 1. The added 0.005
    // keeps a delay of 1 second apart from "instant" at 0, since DelayOfPosition starts counting
    // seconds at exactly that position.
    return delay >= kGeneralShortestDelay ? (delay - kGeneralShortestDelay) * 0.008361344537815125 + 0.005 : 0.0;
}

double menu_settings_general::DelayOfPosition(double position)
{
    // Also catches a NaN position, which becomes an instant restart.
    if (!(position >= 0.005))
    {
        return 0.0;
    }
    // kNeverRestart has to be greater than kGeneralLongestDelay, or ShowRestartDelay would not
    // show "infinite" and PositionOfDelay would not put the knob at the far end.
    if (position > 0.995)
    {
        return kNeverRestart;
    }
    // The factor is 119 / 0.99, so 0.005 gives 1 second, 0.5 gives 0.495 * 120.202 + 1 = 60.5 and
    // 0.995 gives 120.
    return (position - 0.005) * 120.20202020202021 + kGeneralShortestDelay;
}

// Returns the display names and fills codes to match: both lists grow together, so codes[i]
// belongs to the i-th name. Whatever codes held before is dropped.
qzlist<qzstring> menu_settings_general::ListLanguages(const qzstring& folder, qzlist<qzstring_u8>& codes)
{
    codes.Clear();
    qzlist<qzstring> names;
    const menu_settings_language& english = menu_settings_language_table[0];
    codes.PushBack(qzstring_u8::ConstructFromString(english.code));
    names.PushBack(english.name);

    // A missing or unreadable folder lists nothing: English alone remains.
    qzlist<qzstring_u8> files;
    qzsysfile_ListFiles(files, folder, qzstring("main_??.txt"), false, true);
    for (const qzstring_u8& file : files)
    {
        // The code is the last two characters of the listed name, "de" from "main_de", which
        // relies on the listing leaving off ".txt". A name shorter than two characters gives an
        // empty code.
        const uint64_t length = file.GetLength();
        const qzstring_u8 code =
            length >= 2 ? qzstring_u8::ConstructFromChars(2, file.GetData() + length - 2) : qzstring_u8();
        const qzstring wide = WidenBytes(code);
        if (wide == english.code)
        {
            continue; // listed first already, file or not
        }
        // A language with a file but no table entry is still offered, under its bare code:
        // "main_sv" would appear as "sv". The pointer refers to wide or to the static table, and
        // both last until the name is added below.
        const qzstring* name = &wide;
        for (const menu_settings_language& known : menu_settings_language_table)
        {
            if (known.code == wide)
            {
                name = &known.name;
                break;
            }
        }
        codes.PushBack(code);
        names.PushBack(*name);
    }
    return names;
}

// Reads the setting anew on each call, so the selector follows a change made elsewhere.
int32_t menu_settings_general::LanguageIndex() const
{
    qzstring_u8 language;
    if (m_Settings != nullptr)
    {
        m_Settings->Read([&language](const qzsettings_sim& s) { language = s.language; });
    }
    for (uint64_t i = 0; i < m_LanguageCodes.GetCount(); ++i)
    {
        if (m_LanguageCodes[i].GetLength() == language.GetLength() && m_LanguageCodes[i] == language)
        {
            return int32_t(i);
        }
    }
    // No match gives the number of codes, one past the last valid index, so an unlisted language
    // is not passed off as English at index 0.
    return int32_t(m_LanguageCodes.GetCount());
}
