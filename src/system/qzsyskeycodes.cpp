/*
 * Turns key codes into text for showing or storing: a code's low bits pick a key, its high bits
 * the modifiers. Two tables run in step, fixed identifiers and localised display texts, both
 * indexed by the key minus kKeyFirstSpecial. A code is tested as a special key first, then as no
 * key, and last as a character, the one case in which the modifier bits add a prefix.
 */
#include "system/qzsyskeycodes.h"

#include "core/strings/qzlocalizedtext.h"

namespace
{
QZ_LOCALIZED_TEXT(s_NoKeyText, "qzsyskeycodes", "NoKeyText", "None");
QZ_LOCALIZED_TEXT(s_ShiftText, "qzsyskeycodes", "ShiftText", "Shift");
QZ_LOCALIZED_TEXT(s_ControlText, "qzsyskeycodes", "ControlText", "Ctrl");
QZ_LOCALIZED_TEXT(s_AltText, "qzsyskeycodes", "AltText", "Alt");
QZ_LOCALIZED_TEXT(s_ShiftControlText, "qzsyskeycodes", "ShiftControlText", "S-Ctrl");
QZ_LOCALIZED_TEXT(s_ShiftAltText, "qzsyskeycodes", "ShiftAltText", "S-Alt");
QZ_LOCALIZED_TEXT(s_ControlAltText, "qzsyskeycodes", "ControlAltText", "C-Alt");
QZ_LOCALIZED_TEXT(s_ShiftControlAltText, "qzsyskeycodes", "ShiftControlAltText", "S-Ctrl-Alt");
QZ_LOCALIZED_TEXT(s_KeyInEnglish, "qzsyskeycodes", "KeyInEnglish", "Key");

// 312 - 256 + 1 = 57 entries. Both tables below are indexed with it, so a new special key needs an
// entry at the same place in each of them.
constexpr int32_t kSpecialCount = kKeyLastSpecial - kKeyFirstSpecial + 1;

// clang-format off
const char* const kIdentifiers[kSpecialCount] = {
    "UP", "DOWN", "LEFT", "RIGHT", "ESCAPE", "PAGEUP", "PAGEDOWN", "TAB", "BACKSPACE", "INSERT", "DELETE", "HOME",
    "END", "RETURN", "BACKTAB",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "NUMPAD0", "NUMPAD1", "NUMPAD2", "NUMPAD3", "NUMPAD4", "NUMPAD5", "NUMPAD6", "NUMPAD7", "NUMPAD8", "NUMPAD9",
    "NUMPAD+", "NUMPAD-", "NUMPAD*", "NUMPAD/", "NUMPAD.",
    "MOUSEXB1", "MOUSEXB2", "MOUSEXB3",
    "PLUS", "MINUS", "SPACE", "SEMICOLON", "COMMA", "PERIOD", "SLASH", "ACCENT", "LEFTBRACKET", "RIGHTBRACKET",
    "BACKSLASH", "APOSTROPHE",
};

// Display texts in key order; the language file tells them apart by their English text. Empty: the identifier.
#define QZ_KEY_TEXT(Text) qzlocalizedtext(__FILE__, "qzsyskeycodes", "none", u"" Text)
qzlocalizedtext s_DisplayTexts[kSpecialCount] = {
    QZ_KEY_TEXT("Up"), QZ_KEY_TEXT("Down"), QZ_KEY_TEXT("Left"), QZ_KEY_TEXT("Right"), QZ_KEY_TEXT("Esc"),
    QZ_KEY_TEXT("PgUp"), QZ_KEY_TEXT("PgDown"), QZ_KEY_TEXT("Tab"), QZ_KEY_TEXT("Bckspc"), QZ_KEY_TEXT("Insert"),
    QZ_KEY_TEXT("Delete"), QZ_KEY_TEXT("Home"), QZ_KEY_TEXT("End"), QZ_KEY_TEXT("Return"), QZ_KEY_TEXT("BckTab"),
    QZ_KEY_TEXT("F1"), QZ_KEY_TEXT("F2"), QZ_KEY_TEXT("F3"), QZ_KEY_TEXT("F4"), QZ_KEY_TEXT("F5"), QZ_KEY_TEXT("F6"),
    QZ_KEY_TEXT("F7"), QZ_KEY_TEXT("F8"), QZ_KEY_TEXT("F9"), QZ_KEY_TEXT("F10"), QZ_KEY_TEXT("F11"),
    QZ_KEY_TEXT("F12"),
    QZ_KEY_TEXT("Num 0"), QZ_KEY_TEXT("Num 1"), QZ_KEY_TEXT("Num 2"), QZ_KEY_TEXT("Num 3"), QZ_KEY_TEXT("Num 4"),
    QZ_KEY_TEXT("Num 5"), QZ_KEY_TEXT("Num 6"), QZ_KEY_TEXT("Num 7"), QZ_KEY_TEXT("Num 8"), QZ_KEY_TEXT("Num 9"),
    QZ_KEY_TEXT("Num +"), QZ_KEY_TEXT("Num -"), QZ_KEY_TEXT("Num *"), QZ_KEY_TEXT("Num /"), QZ_KEY_TEXT("Num ."),
    QZ_KEY_TEXT("Mouse XB1"), QZ_KEY_TEXT("Mouse XB2"), QZ_KEY_TEXT("Mouse XB3"),
    QZ_KEY_TEXT("+"), QZ_KEY_TEXT("-"), QZ_KEY_TEXT("Space"),
    QZ_KEY_TEXT(""), QZ_KEY_TEXT(""), QZ_KEY_TEXT(""), QZ_KEY_TEXT(""), QZ_KEY_TEXT(""), QZ_KEY_TEXT(""),
    QZ_KEY_TEXT(""), QZ_KEY_TEXT(""), QZ_KEY_TEXT(""),
};
#undef QZ_KEY_TEXT

// clang-format on

const qzlocalizedtext* Prefix(int32_t code)
{
    // Masking drops the key bits, so the cases see only combinations of the three flags. Code
    // 0x641 gives 0x600, Shift with Ctrl, and its key 0x41 is 'A': in English "S-Ctrl-A".
    switch (code & (kKeyShift | kKeyControl | kKeyAlt))
    {
    case kKeyShift:
        return &s_ShiftText;
    case kKeyControl:
        return &s_ControlText;
    case kKeyShift | kKeyControl:
        return &s_ShiftControlText;
    case kKeyAlt:
        return &s_AltText;
    case kKeyShift | kKeyAlt:
        return &s_ShiftAltText;
    case kKeyControl | kKeyAlt:
        return &s_ControlAltText;
    case kKeyShift | kKeyControl | kKeyAlt:
        return &s_ShiftControlAltText;
    // No modifier held: null tells the caller to add neither a prefix nor the dash.
    default:
        return nullptr;
    }
}
} // namespace

// Modifiers are lost for special keys and for key 0: Shift with Up (0x300) gives the same text as
// Up alone (0x100), and Shift without a key (0x200) gives the "None" text.
qzstring qzsyskeycodes_GetKeyText(int32_t code, bool display)
{
    const int32_t key = code & kKeyMask;
    qzstring text;
    // Keys 313 to 511 fit the mask but have no table entry; this range check keeps them out of the
    // arrays, and they end as a zero unit below.
    if (key >= kKeyFirstSpecial && key <= kKeyLastSpecial)
    {
        const qzstring& shown = s_DisplayTexts[key - kKeyFirstSpecial].GetText();
        if (display && shown.GetLength() > 0)
        {
            text.Assign(shown);
        }
        else
        {
            // Reached without display, or when the display text has no length, so a special key
            // still shows something.
            text.AppendChars(64, kIdentifiers[key - kKeyFirstSpecial]);
        }
        return text;
    }
    if (key == 0)
    {
        text.Assign(s_NoKeyText.GetText());
        return text;
    }
    // The dash belongs to the prefix, so a plain character stands alone.
    if (const qzlocalizedtext* prefix = Prefix(code))
    {
        text.Assign(prefix->GetText());
        text.AppendChar(u'-');
    }
    // Keys that are not printable keep their place as a zero unit, so the text still shows a key was set.
    text.AppendChar(key >= 32 && key <= 127 ? char16_t(key) : u'\0');
    return text;
}
