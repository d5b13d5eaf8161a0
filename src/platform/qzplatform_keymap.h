#pragma once
#include <cstdint>

// The window system's keys (SDL key and scan codes, as plain numbers) in the program's key codes: special keys
// 256 to 312, modifiers 512 (shift), 1024 (ctrl) and 2048 (alt), letters and digits their upper-case
// characters. Used by the video layer's event translation; any thread.
class qzplatform_keymap
{
public:
    // 0 for a key the program has no code for. Punctuation goes by the key's position (scancode), so that
    // a binding stays on the same key whatever the layout prints on it.
    static int32_t ToKeyCode(int32_t keycode, int32_t scancode);
    // The key and scan code that give keyCode; false for a code no key gives.
    static bool FromKeyCode(int32_t keyCode, int32_t& keycode, int32_t& scancode);
    // The code of the key the window system calls name (its key and scan code looked up by that name), for
    // checking the table against the system's own names.
    static int32_t ToKeyCodeByName(const char* name);
    // The code point of UTF-8 text holding exactly one well-formed code point, else 0.
    static int32_t DecodeOneCharacter(const char* text);
};
