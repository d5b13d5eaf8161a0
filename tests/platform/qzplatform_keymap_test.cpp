/*
 * Checks the key translation in both directions and the decoding of typed UTF-8 text. Names of
 * system keys are turned into the program's codes, codes are turned into system keys and back, and
 * text counts as a character only when it is exactly one valid code point. A result of 0 stands
 * for a key without a code or for text that is not one character.
 */
#include "platform/qzplatform_keymap.h"

#include <gtest/gtest.h>

#include <utility>

// Letters and digits have their ASCII values but punctuation does not: "[" gives 309, while 91,
// its ASCII value, belongs to Left GUI.
TEST(qzplatform_keymap, KeysTheSystemNamesGiveTheProgramsCodes)
{
    // clang-format off
    const std::pair<const char*, int32_t> cases[] = {
        {"Backspace", 264}, {"Tab", 263}, {"Return", 269}, {"Keypad Enter", 269},
        {"Left Shift", 512}, {"Right Shift", 512}, {"Left Ctrl", 1024}, {"Right Ctrl", 1024},
        {"Left Alt", 2048}, {"Right Alt", 2048}, {"Escape", 260}, {"Space", 303},
        {"PageUp", 261}, {"PageDown", 262}, {"End", 268}, {"Home", 267},
        {"Up", 256}, {"Down", 257}, {"Left", 258}, {"Right", 259}, {"Insert", 265}, {"Delete", 266},
        {"Keypad 0", 283}, {"Keypad 5", 288}, {"Keypad 9", 292}, {"Keypad *", 295}, {"Keypad +", 293},
        {"Keypad -", 294}, {"Keypad .", 297}, {"Keypad /", 296},
        {"F1", 271}, {"F10", 280}, {"F12", 282},
        {";", 304}, {"=", 301}, {"-", 302}, {".", 306}, {"/", 307}, {"`", 308},
        {"[", 309}, {"\\", 311}, {"]", 310}, {"'", 312}, {",", 305},
        {"A", 65}, {"Z", 90}, {"0", 48}, {"9", 57},
        {"Left GUI", 91}, {"Right GUI", 92},
        {"CapsLock", 0}, {"F13", 0},
    };
    // clang-format on
    for (const auto& [name, code] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(qzplatform_keymap::ToKeyCodeByName(name), code);
    }
}

// The round trip starts from the code because several keys share one: 512 may come back as either
// Shift key, and both give 512 again.
TEST(qzplatform_keymap, EveryCodeMapsBackToAKeyOfThatCode)
{
    for (int32_t code = 1; code < 4096; ++code)
    {
        int32_t keycode = 0;
        int32_t scancode = 0;
        // Codes without a key are passed over; only those that give one must return.
        if (qzplatform_keymap::FromKeyCode(code, keycode, scancode))
        {
            SCOPED_TRACE(code);
            EXPECT_EQ(qzplatform_keymap::ToKeyCode(keycode, scancode), code);
        }
    }
    int32_t keycode = 0;
    int32_t scancode = 0;
    EXPECT_FALSE(qzplatform_keymap::FromKeyCode(298, keycode, scancode)); // a mouse button, not a key
    EXPECT_FALSE(qzplatform_keymap::FromKeyCode(0, keycode, scancode));
}

TEST(qzplatform_keymap, OnlyTextOfOneCodePointIsACharacter)
{
    // The euro sign's bytes carry 0x2, 0x02 and 0x2C, which join to 0x20AC. Plain bit joining
    // would also turn C0 AF into 0x2F and F4 90 80 80 into 0x110000, so the decoder has to check
    // the ranges as well.
    const std::pair<const char*, int32_t> cases[] = {
        {"a", 97},
        {"\xC3\xA9", 0xE9},            // é
        {"\xE2\x82\xAC", 0x20AC},      // €
        {"\xF0\x9F\x98\x80", 0x1F600}, // an emoji
        {"ab", 0},                     // two characters
        {"e\xCC\x81", 0},              // e and a combining accent
        {"", 0},
        {"\xC3", 0},             // cut short
        {"\xC0\xAF", 0},         // overlong
        {"\xED\xA0\x80", 0},     // a surrogate
        {"\xF4\x90\x80\x80", 0}, // past U+10FFFF
        {"\x80", 0},             // a continuation byte first
    };
    for (const auto& [text, character] : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(qzplatform_keymap::DecodeOneCharacter(text), character);
    }
    EXPECT_EQ(qzplatform_keymap::DecodeOneCharacter(nullptr), 0);
}
