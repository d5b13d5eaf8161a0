#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "menu/menu_screen.h"

#include <cstdint>

class module_config;
class paint_label;
class qzprogrammodule;

// One language the page knows by name: the two letters of its file "language/main_<code>.txt" (not a standard
// tag: Danish is "dk", Czech "cz", Chinese "cn") and the name the selector shows.
struct menu_settings_language
{
    qzstring code;
    qzstring name;
};

// The eleven languages known by name, English first; built before main, destroyed at exit.
extern const qzlist<menu_settings_language> menu_settings_language_table;

// The general settings page: sound, simulation speed, restart delay after a crash, transmitter reliability,
// language and units, each written to the settings record as its control changes. A new language needs a
// restart within the process, which leaving the page asks for instead of going back. Made by the hub's factory
// for "menu_settings_general", deleted when left; does not save (the hub and the shell do). Render thread.
class menu_settings_general : public menu_screen
{
public:
    // The simulation speeds the slider spans.
    static constexpr double kSlowest = 0.3;
    static constexpr double kFastest = 3.0;
    // s: the slider's right end, stored in place of "never".
    static constexpr double kNeverRestart = 2592000.0;

    // height: H; settings: the shell's holder (null: every control reads defaults and writes nothing). The
    // languages are listed from "language/" under the working folder.
    menu_settings_general(float height, module_config* settings);
    ~menu_settings_general() override;

    // The hub's factory; null when the page cannot be allocated.
    static qzprogrammodule* Create(float height, module_config* settings);

    // The back arrow, Escape and the back operation: back when the language is the one shown on entry, else a
    // restart within the process (unless the program is quitting) and no navigation.
    void CheckLanguageAndGoBack();
    void OnBack() override;
    // The row 1 value text: the speed with one decimal.
    void ShowSpeed(double speed);
    // The row 2 value text for a delay in seconds: "instant" below 1, "infinite" above 120, else whole seconds.
    void ShowRestartDelay(double delay);

    // The sliders' mappings between a position (0 to 1) and the stored value. Delay and position are not exact
    // inverses: positions 0.005 to 0.995 span 1 to 120 s, and 120 s reads back as 1.
    static double SpeedToPosition(double speed);
    static double PositionToSpeed(double position);
    static double PositionOfDelay(double delay);
    static double DelayOfPosition(double position);

    // "english" first, then one entry per other "main_??.txt" in folder in byte order (English's own file adds no
    // second entry), each named from the table or by its code; codes gets the entries' codes.
    static qzlist<qzstring> ListLanguages(const qzstring& folder, qzlist<qzstring_u8>& codes);

    paint_label* GetSpeedText() const { return m_SpeedText; }

    paint_label* GetRestartDelayText() const { return m_RestartDelayText; }

    const qzlist<qzstring_u8>& GetLanguageCodes() const { return m_LanguageCodes; }

private:
    // The row 4 getter: the code's place in the list, the list's length when it is not there.
    int32_t LanguageIndex() const;

    module_config* m_Settings = nullptr;       // not owned
    paint_label* m_SpeedText = nullptr;        // owned by the tree
    qzstring m_LanguageOnEntry;                // each byte of `language` widened
    qzlist<qzstring_u8> m_LanguageCodes;       // one per selector entry, in its order
    paint_label* m_RestartDelayText = nullptr; // owned by the tree
};
