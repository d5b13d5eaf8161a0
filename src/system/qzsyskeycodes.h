#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>

// Key codes: bits 0…8 the key (a character below 256, special keys 256…312, 0 no key), then 0x200 Shift,
// 0x400 Ctrl and 0x800 Alt.
constexpr int32_t kKeyMask = 0x1FF;
constexpr int32_t kKeyShift = 0x200;
constexpr int32_t kKeyControl = 0x400;
constexpr int32_t kKeyAlt = 0x800;
constexpr int32_t kKeyFirstSpecial = 256;
constexpr int32_t kKeyLastSpecial = 312;
// The first special keys, which the views and menus handle by code.
constexpr int32_t kKeyUp = 256;
constexpr int32_t kKeyDown = 257;
constexpr int32_t kKeyLeft = 258;
constexpr int32_t kKeyRight = 259;
constexpr int32_t kKeyEscape = 260;
constexpr int32_t kKeyPageUp = 261;
constexpr int32_t kKeyPageDown = 262;

// The text of a key code: a special key's fixed identifier ("PAGEUP"), or with display set its localised
// display text ("PgUp") when it has one; key 0 the localised "None"; a character key the localised modifier
// prefix with '-' and the character (a zero unit for keys that are not printable). Any thread once the
// language file is loaded.
qzstring qzsyskeycodes_GetKeyText(int32_t code, bool display);
