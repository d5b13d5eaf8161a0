/*
 * Translates between SDL's key and scan codes and the program's key codes, and decodes text that
 * holds a single UTF-8 character. One constant table serves both directions for special keys,
 * modifiers and punctuation; letters and digits are worked out by arithmetic after the table has
 * found no match. The functions keep no state of their own, and the table is searched from the
 * top, so the order of its rows matters where several keys share a code.
 */
#include "platform/qzplatform_keymap.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace
{
// One key with both its SDL codes and its program code. Translating to a program code compares
// just one of the SDL codes, chosen by by_scancode; translating back hands out both.
struct key_entry
{
    SDL_Keycode keycode;
    SDL_Scancode scancode;
    int32_t code;
    bool by_scancode; // punctuation: matched by position
};

// clang-format off
constexpr key_entry kTable[] = {
    {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 264, false},
    {SDLK_TAB, SDL_SCANCODE_TAB, 263, false},
    {SDLK_RETURN, SDL_SCANCODE_RETURN, 269, false},
    {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 269, false},
    {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 512, false},
    {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 512, false},
    {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 1024, false},
    {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 1024, false},
    {SDLK_LALT, SDL_SCANCODE_LALT, 2048, false},
    {SDLK_RALT, SDL_SCANCODE_RALT, 2048, false},
    {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 260, false},
    {SDLK_SPACE, SDL_SCANCODE_SPACE, 303, false},
    {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 261, false},
    {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 262, false},
    {SDLK_END, SDL_SCANCODE_END, 268, false},
    {SDLK_HOME, SDL_SCANCODE_HOME, 267, false},
    {SDLK_UP, SDL_SCANCODE_UP, 256, false},
    {SDLK_DOWN, SDL_SCANCODE_DOWN, 257, false},
    {SDLK_LEFT, SDL_SCANCODE_LEFT, 258, false},
    {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 259, false},
    {SDLK_INSERT, SDL_SCANCODE_INSERT, 265, false},
    {SDLK_DELETE, SDL_SCANCODE_DELETE, 266, false},
    {SDLK_KP_0, SDL_SCANCODE_KP_0, 283, false},
    {SDLK_KP_1, SDL_SCANCODE_KP_1, 284, false},
    {SDLK_KP_2, SDL_SCANCODE_KP_2, 285, false},
    {SDLK_KP_3, SDL_SCANCODE_KP_3, 286, false},
    {SDLK_KP_4, SDL_SCANCODE_KP_4, 287, false},
    {SDLK_KP_5, SDL_SCANCODE_KP_5, 288, false},
    {SDLK_KP_6, SDL_SCANCODE_KP_6, 289, false},
    {SDLK_KP_7, SDL_SCANCODE_KP_7, 290, false},
    {SDLK_KP_8, SDL_SCANCODE_KP_8, 291, false},
    {SDLK_KP_9, SDL_SCANCODE_KP_9, 292, false},
    {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 295, false},
    {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 293, false},
    {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 294, false},
    {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 297, false},
    {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 296, false},
    {SDLK_KP_COMMA, SDL_SCANCODE_KP_COMMA, 305, false},
    {SDLK_F1, SDL_SCANCODE_F1, 271, false},
    {SDLK_F2, SDL_SCANCODE_F2, 272, false},
    {SDLK_F3, SDL_SCANCODE_F3, 273, false},
    {SDLK_F4, SDL_SCANCODE_F4, 274, false},
    {SDLK_F5, SDL_SCANCODE_F5, 275, false},
    {SDLK_F6, SDL_SCANCODE_F6, 276, false},
    {SDLK_F7, SDL_SCANCODE_F7, 277, false},
    {SDLK_F8, SDL_SCANCODE_F8, 278, false},
    {SDLK_F9, SDL_SCANCODE_F9, 279, false},
    {SDLK_F10, SDL_SCANCODE_F10, 280, false},
    {SDLK_F11, SDL_SCANCODE_F11, 281, false},
    {SDLK_F12, SDL_SCANCODE_F12, 282, false},
    // The system keys keep the numbers the program has always used for them, so they can be held off.
    {SDLK_LGUI, SDL_SCANCODE_LGUI, 91, false},
    {SDLK_RGUI, SDL_SCANCODE_RGUI, 92, false},
    {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 304, true},
    {SDLK_EQUALS, SDL_SCANCODE_EQUALS, 301, true},
    {SDLK_MINUS, SDL_SCANCODE_MINUS, 302, true},
    {SDLK_PERIOD, SDL_SCANCODE_PERIOD, 306, true},
    {SDLK_SLASH, SDL_SCANCODE_SLASH, 307, true},
    {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 308, true},
    {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 309, true},
    {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 311, true},
    {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 310, true},
    {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 312, true},
    {SDLK_COMMA, SDL_SCANCODE_COMMA, 305, true},
};
// clang-format on
} // namespace

int32_t qzplatform_keymap::ToKeyCode(int32_t keycode, int32_t scancode)
{
    for (const key_entry& entry : kTable)
    {
        // A key in the semicolon's place gives 304 even if the layout makes it type another
        // character, since its row compares the scan code. Escape is found by key code, so it
        // follows a layout that moves it.
        if (entry.by_scancode ? entry.scancode == scancode : entry.keycode == keycode)
        {
            return entry.code;
        }
    }
    // Letters follow the layout: whichever key types 'q' gives 'Q' (113 - 97 + 65 = 81). SDL names
    // letter keys by their lower-case character.
    if (keycode >= 'a' && keycode <= 'z')
    {
        return keycode - 'a' + 'A';
    }
    if (keycode >= '0' && keycode <= '9')
    {
        return keycode;
    }
    // Layouts whose letter keys type no Latin letter (or whose digit row types symbols) still give the letter or
    // digit of the key's place.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    {
        return scancode - SDL_SCANCODE_A + 'A';
    }
    // SDL numbers the digit row 1 to 9 and then 0, so 0 cannot share this arithmetic and is
    // handled last. The third key gives '1' + 2 = '3'. A key that matches nothing ends as 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    {
        return scancode - SDL_SCANCODE_1 + '1';
    }
    return scancode == SDL_SCANCODE_0 ? '0' : 0;
}

bool qzplatform_keymap::FromKeyCode(int32_t keyCode, int32_t& keycode, int32_t& scancode)
{
    // Where several keys share a code the first row wins: 512 gives the left shift and 269 the
    // main Return key, not the one on the keypad. Moving rows changes these answers.
    for (const key_entry& entry : kTable)
    {
        if (entry.code == keyCode)
        {
            keycode = entry.keycode;
            scancode = entry.scancode;
            return true;
        }
    }
    if (keyCode >= 'A' && keyCode <= 'Z')
    {
        keycode = keyCode - 'A' + 'a';
        // The scan code is the letter's place on a US keyboard, whatever the present layout: 'C'
        // lies two after SDL_SCANCODE_A.
        scancode = SDL_SCANCODE_A + keyCode - 'A';
        return true;
    }
    if (keyCode >= '0' && keyCode <= '9')
    {
        keycode = keyCode;
        // '7' is SDL_SCANCODE_1 + 6, but '0' comes after '9' in SDL's order and needs its own
        // case.
        scancode = keyCode == '0' ? SDL_SCANCODE_0 : SDL_SCANCODE_1 + keyCode - '1';
        return true;
    }
    return false;
}

int32_t qzplatform_keymap::ToKeyCodeByName(const char* name)
{
    // SDL answers an unknown name with 0 for both codes, which match no row and no range, so the
    // result is 0.
    return ToKeyCode(SDL_GetKeyFromName(name), SDL_GetScancodeFromName(name));
}

// The first byte gives the length and the top bits, and each further byte adds six bits. For the
// bytes C3 A9, C3 leaves 3, then 3 * 64 + 0x29 = 0xE9. The text must end in a zero byte.
int32_t qzplatform_keymap::DecodeOneCharacter(const char* text)
{
    if (text == nullptr || text[0] == 0)
    {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const uint8_t lead = bytes[0];
    int32_t length = 0;
    int32_t value = 0;
    int32_t minimum = 0;
    if (lead < 0x80)
    {
        length = 1;
        value = lead;
    }
    else if ((lead & 0xE0) == 0xC0)
    {
        length = 2;
        value = lead & 0x1F;
        // The smallest value that needs this many bytes. C0 AF would decode to 2F, which fits in
        // one byte, so the final test rejects it.
        minimum = 0x80;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    }
    else
    {
        // Bytes 80 to BF only continue a character, and F8 and above start none.
        return 0;
    }
    for (int32_t i = 1; i < length; ++i)
    {
        // This also catches a text cut short: its ending zero is not a continuation byte, so the
        // loop stops there and does not read past the end.
        if ((bytes[i] & 0xC0) != 0x80)
        {
            return 0;
        }
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters; a second one makes it a text.
    if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF || bytes[length] != 0)
    {
        return 0;
    }
    return value;
}
