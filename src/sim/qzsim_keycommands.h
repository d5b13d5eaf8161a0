#pragma once
#include "core/strings/qzlocalizedtext.h"

#include <cstdint>
#include <memory>

class qzsimkeyaction;
class qzsimplayer;

// One key command: a default key code, the text the key menu shows and what the key does. An entry without an
// action is a category heading. Key code: bits 0-8 the key (a character's code below 0x100, 0x100 + n the
// special key n), bits 9-11 the modifiers Shift, Ctrl, Alt; 0 no key.
struct qzsim_keycommand
{
    struct action_deleter
    {
        void operator()(qzsimkeyaction* action) const;
    };

    qzsim_keycommand(int32_t keyCode, const char16_t* defaultText, qzsimkeyaction* keyAction);

    int32_t key = 0;
    qzlocalizedtext text;
    std::unique_ptr<qzsimkeyaction, action_deleter> action; // null: a heading
};

// The flight module's key-command table and the commands that are the simulator's own. The table is built
// before the program entry and lives for the run; the keyboard callback and the key menu read it on the render
// thread, the key menu writes key codes into it. The commands run at the command step of the next frame.
namespace qzsim
{
constexpr int32_t kKeyCommandCount = 81;
constexpr int32_t kKeyCodeMask = 0x1ff;
constexpr int32_t kModifierShift = 0x200;
constexpr int32_t kModifierCtrl = 0x400;
constexpr int32_t kModifierAlt = 0x800;
constexpr int32_t kModifierMask = kModifierShift | kModifierCtrl | kModifierAlt;

qzsim_keycommand* GetKeyCommands(); // kKeyCommandCount entries, in the key menu's order

// The matching rule: walks the table for the first entry with an action for key and modifiers and invokes it
// (posting its command). A pilot action ignores Ctrl, which addresses pilot 1 unless the entry's own key has
// Ctrl or Alt; a key for a pilot slot not in use does nothing. False when no entry took the key.
bool RunKeyCommand(int32_t key, int32_t modifiers);

// The commands, as the key table and the menus call them.
void TogglePause();
void ToggleSound();
void ToggleMusic();
void CycleSplitscreen();
// Mouse steering ends; the first open window is cancelled; else the flight module is left (with VR the pause
// toggles instead).
void EscapeAction();
// Passes step to the pilot's active view's zoom and stores the view's new zoom in the settings' view list.
void ZoomStep(qzsimplayer& pilot, double step);
} // namespace qzsim
