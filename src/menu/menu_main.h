#pragma once
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring.h"
#include "menu/menu_screen.h"

#include <cstdint>

class module_config;
class paint_button;
class paint_label;
class qzprogrammodule_registry;

// The first screen of the program: the logos, the buttons to the settings, About, the update check, the key
// shortcuts and the flight, the headset entry, and the exit question whose words depend on how often the pilot
// crashed. Escape asks the exit question instead of going back. Made by the "menu_main" factory, deleted when left;
// render thread.
class menu_main : public menu_screen
{
public:
    // Whether a headset is connected; asked once, while the menu is built.
    using headset_query = qzfunction<bool()>;

    // The module name the exit question is registered and opened under.
    static constexpr char kExitDialogName[] = "menu_common_yes_no_exit";

    // height: H; settings: the shell's (null: VR counts as off); centreKeyText: the display text of the key that
    // centres the headset view, for the hint shown while VR runs; headsetPresent: empty means no headset.
    menu_main(float height, module_config* settings, const qzstring& centreKeyText,
              headset_query headsetPresent = headset_query());

    // Escape and the back operation ask the exit question.
    void OnBack() override;
    // Draws the controls with the fade, which grows to full over a quarter of a second; no title bar.
    void Frame(const qzprogrammodule_frame& frame) override;

    // Registers the exit question anew, so that it is built with the crash count of this moment, and opens it.
    void OpenExitDialog();
    // The exit question's factory: the texts for the crash count, H within the menus' range.
    static qzprogrammodule* CreateExitDialog(qzprogrammodule_registry& registry, uint64_t crashCount);
    // Yes: the main menu's entry, stacked when the question opened, is dropped and the program quits.
    static void OnExitAnswer(qzprogrammodule_registry& registry, bool answer);
    // The headset button: the shell restarts in the process with the VR switch, unless it is quitting.
    static void RestartInVr();

    float GetFade() const { return m_Fade; }

    paint_button* GetStartButton() const { return m_Start; }

    paint_button* GetHeadsetButton() const { return m_Headset; }

    paint_label* GetHeadsetHint() const { return m_Hint; }

private:
    paint_button* AddButton(const qzstring& text, const char* icon, float x, float y, float width, float height,
                            float textSize, qzfunction<void()> action);

    module_config* m_Settings = nullptr; // not owned
    float m_Fade = 0.0f;                 // 0 transparent to 1 complete
    paint_button* m_Start = nullptr;     // owned by the tree
    paint_button* m_Headset = nullptr;   // null when no headset is offered
    paint_label* m_Hint = nullptr;       // null unless VR runs
};
