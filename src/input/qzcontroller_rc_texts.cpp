/*
 * Supplies the localised words shown for controllers. Fixed words live in static entries, and the
 * functions hand out an entry's current text by reference. Mode, stick and layout names go from a
 * number through a pointer table, with numbers outside the table caught before it is read. Axis
 * names are looked up by string instead, and Numbered is the one function that builds a new
 * string. The position in a table is derived from the number the caller passes, so the order of
 * each table is part of its meaning.
 */
#include "input/qzcontroller_rc_texts.h"

#include "core/strings/qzlocalizedtext.h"

#include <charconv>

namespace
{
constexpr const char* kTextsContext = "qzcontroller_rc";

QZ_LOCALIZED_TEXT(s_ChannelText, kTextsContext, "ChannelText", "Channel");
QZ_LOCALIZED_TEXT(s_ButtonText, kTextsContext, "ButtonText", "Button");
QZ_LOCALIZED_TEXT(s_PovText, kTextsContext, "POVText", "POV");
QZ_LOCALIZED_TEXT(s_SwitchText, kTextsContext, "SwitchText", "Switch");
QZ_LOCALIZED_TEXT(s_KeyText, kTextsContext, "KeyText", "Key");
QZ_LOCALIZED_TEXT(s_AutomaticText, kTextsContext, "AutomaticText", "Automatic");
QZ_LOCALIZED_TEXT(s_OffText, kTextsContext, "OffText", "RC N/A");
QZ_LOCALIZED_TEXT(s_UnassignedText, kTextsContext, "UnassignedText", "unassigned");
QZ_LOCALIZED_TEXT(s_StandardConfigText, kTextsContext, "StandardConfigText", "Standard");
QZ_LOCALIZED_TEXT(s_MouseText, kTextsContext, "ML_Mouse", "Mouse");
QZ_LOCALIZED_TEXT(s_MyRadioText, kTextsContext, "MyRadioText", "My Radio");
QZ_LOCALIZED_TEXT(s_MyGamepadText, kTextsContext, "MyGPText", "My GamePadlink");
QZ_LOCALIZED_TEXT(s_MyJoystickText, kTextsContext, "MyJoyText", "My Joystick");
QZ_LOCALIZED_TEXT(s_MyOtherText, kTextsContext, "MyOtherText", "Unknown");
QZ_LOCALIZED_TEXT(s_MyStandardText, kTextsContext, "MyStandardText", "Standard");

// The key "none" is shared by this entry and those below it, so a key does not identify one text.
// Even context, key and English text together can coincide: s_StickLow3 and s_StickLow4 are both
// "L".
QZ_LOCALIZED_TEXT(s_SliderText, kTextsContext, "none", "Slider");
QZ_LOCALIZED_TEXT(s_XAxisText, kTextsContext, "none", "X Axis");
QZ_LOCALIZED_TEXT(s_YAxisText, kTextsContext, "none", "Y Axis");
QZ_LOCALIZED_TEXT(s_ZAxisText, kTextsContext, "none", "Z Axis");
QZ_LOCALIZED_TEXT(s_XRotationText, kTextsContext, "none", "X Rotation");
QZ_LOCALIZED_TEXT(s_YRotationText, kTextsContext, "none", "Y Rotation");
QZ_LOCALIZED_TEXT(s_ZRotationText, kTextsContext, "none", "Z Rotation");

QZ_LOCALIZED_TEXT(s_Digital0, kTextsContext, "none", "Toggle On/Off");
QZ_LOCALIZED_TEXT(s_Digital1, kTextsContext, "none", "Toggle 3-way");
QZ_LOCALIZED_TEXT(s_Digital2, kTextsContext, "none", "Hold = On");
QZ_LOCALIZED_TEXT(s_Digital3, kTextsContext, "none", "Step -/+");
QZ_LOCALIZED_TEXT(s_Digital4, kTextsContext, "none", "Move -/+");
QZ_LOCALIZED_TEXT(s_Digital5, kTextsContext, "none", "Virtual Analog");
QZ_LOCALIZED_TEXT(s_Analog0, kTextsContext, "none", "Standard");
QZ_LOCALIZED_TEXT(s_Analog1, kTextsContext, "none", "Upper Half");
QZ_LOCALIZED_TEXT(s_Analog2, kTextsContext, "none", "Lower Half");
QZ_LOCALIZED_TEXT(s_Analog3, kTextsContext, "none", "Move");
QZ_LOCALIZED_TEXT(s_Stick1, kTextsContext, "none", "Throttle");
QZ_LOCALIZED_TEXT(s_Stick2, kTextsContext, "none", "Elevator");
QZ_LOCALIZED_TEXT(s_Stick3, kTextsContext, "none", "Turn");
QZ_LOCALIZED_TEXT(s_Stick4, kTextsContext, "none", "Roll");
QZ_LOCALIZED_TEXT(s_StickLow1, kTextsContext, "none", "-");
QZ_LOCALIZED_TEXT(s_StickLow2, kTextsContext, "none", "Up");
QZ_LOCALIZED_TEXT(s_StickLow3, kTextsContext, "none", "L");
QZ_LOCALIZED_TEXT(s_StickLow4, kTextsContext, "none", "L");
QZ_LOCALIZED_TEXT(s_StickHigh1, kTextsContext, "none", "+");
QZ_LOCALIZED_TEXT(s_StickHigh2, kTextsContext, "none", "Dn");
QZ_LOCALIZED_TEXT(s_StickHigh3, kTextsContext, "none", "R");
QZ_LOCALIZED_TEXT(s_StickHigh4, kTextsContext, "none", "R");

QZ_LOCALIZED_TEXT(s_Mode0, kTextsContext, "none", "Custom");
QZ_LOCALIZED_TEXT(s_Mode1, kTextsContext, "none", "Mode 1");
QZ_LOCALIZED_TEXT(s_Mode2, kTextsContext, "none", "Mode 2");
QZ_LOCALIZED_TEXT(s_Mode3, kTextsContext, "none", "Mode 3");
QZ_LOCALIZED_TEXT(s_Mode4, kTextsContext, "none", "Mode 4");
QZ_LOCALIZED_TEXT(s_Mode5, kTextsContext, "none", "Mode 1 INV");
QZ_LOCALIZED_TEXT(s_Mode6, kTextsContext, "none", "Mode 2 INV");
QZ_LOCALIZED_TEXT(s_Mode7, kTextsContext, "none", "Mode 3 INV");
QZ_LOCALIZED_TEXT(s_Mode8, kTextsContext, "none", "Mode 4 INV");

// One row of AxisName's lookup. It points at the entry and not at its text, so the text is read at
// the time of the call.
struct axisname
{
    qzstring plain;
    const qzlocalizedtext* shown;
};

// These tables hold addresses of entries, so a text that changes later is seen without touching
// the table. The index is the mode number: 4 gives "Move -/+".
const qzlocalizedtext* const kDigitalNames[] = {&s_Digital0, &s_Digital1, &s_Digital2,
                                                &s_Digital3, &s_Digital4, &s_Digital5};
const qzlocalizedtext* const kAnalogNames[] = {&s_Analog0, &s_Analog1, &s_Analog2, &s_Analog3};
// Index 0 belongs to stick 1, so the functions below subtract one; both label tables use the same
// order.
const qzlocalizedtext* const kStickNames[] = {&s_Stick1, &s_Stick2, &s_Stick3, &s_Stick4};
const qzlocalizedtext* const kStickLowLabels[] = {&s_StickLow1, &s_StickLow2, &s_StickLow3, &s_StickLow4};
const qzlocalizedtext* const kStickHighLabels[] = {&s_StickHigh1, &s_StickHigh2, &s_StickHigh3, &s_StickHigh4};
// Must follow the row order of stick_mode_axis and stick_mode_sign: index 6 is "Mode 2 INV", and
// row 6 there is mode 2 with the throttle sign at -1.
const qzlocalizedtext* const kStickModeNames[] = {&s_Mode0, &s_Mode1, &s_Mode2, &s_Mode3, &s_Mode4,
                                                  &s_Mode5, &s_Mode6, &s_Mode7, &s_Mode8};
// The order differs from that of the declarations above: layout 1 is "My Joystick" and layout 2
// the gamepad.
const qzlocalizedtext* const kLayoutNames[] = {&s_MyRadioText, &s_MyJoystickText, &s_MyGamepadText, &s_MyStandardText};

// N is deduced from the array, so the range check follows a table that grows. With the four stick
// names, index 3 is the last to reach the table; -1 and 4 both give the empty string.
template <size_t N> const qzstring& TextOf(const qzlocalizedtext* const (&table)[N], int32_t index)
{
    // Static so that the returned reference outlives the call. Each table size N has its own copy,
    // so callers should test for an empty text and not for an address.
    static const qzstring kEmpty;
    return index >= 0 && size_t(index) < N ? table[index]->GetText() : kEmpty;
}
} // namespace

const qzstring& qzcontroller_rc_texts::Channel()
{
    return s_ChannelText.GetText();
}

const qzstring& qzcontroller_rc_texts::Button()
{
    return s_ButtonText.GetText();
}

const qzstring& qzcontroller_rc_texts::Pov()
{
    return s_PovText.GetText();
}

const qzstring& qzcontroller_rc_texts::Switch()
{
    return s_SwitchText.GetText();
}

const qzstring& qzcontroller_rc_texts::Key()
{
    return s_KeyText.GetText();
}

const qzstring& qzcontroller_rc_texts::Automatic()
{
    return s_AutomaticText.GetText();
}

const qzstring& qzcontroller_rc_texts::Off()
{
    return s_OffText.GetText();
}

const qzstring& qzcontroller_rc_texts::Unassigned()
{
    return s_UnassignedText.GetText();
}

const qzstring& qzcontroller_rc_texts::Standard()
{
    return s_StandardConfigText.GetText();
}

const qzstring& qzcontroller_rc_texts::Mouse()
{
    return s_MouseText.GetText();
}

// Compares plain with the rows one after another, and the whole name has to match: "Slider 0" is
// found, "Slider 1" is not. The pointer refers to the entry's own text, so the caller must check
// it for null and must not free it.
const qzstring* qzcontroller_rc_texts::AxisName(const qzstring& plain)
{
    // Static, so the plain strings are built once, on the first call.
    static const axisname kAxisNames[] = {
        {"Slider 0", &s_SliderText}, {"X", &s_XAxisText},      {"Y", &s_YAxisText},      {"Z", &s_ZAxisText},
        {"Rx", &s_XRotationText},    {"Ry", &s_YRotationText}, {"Rz", &s_ZRotationText},
    };
    for (const axisname& a : kAxisNames)
    {
        if (a.plain == plain)
        {
            return &a.shown->GetText();
        }
    }
    return nullptr;
}

const qzstring& qzcontroller_rc_texts::DigitalMode(int32_t mode)
{
    return TextOf(kDigitalNames, mode);
}

const qzstring& qzcontroller_rc_texts::AnalogMode(int32_t mode)
{
    return TextOf(kAnalogNames, mode);
}

// Stick 0 becomes index -1 and gives the empty text, 1 gives "Throttle", and 5 becomes index 4 and
// is empty again.
const qzstring& qzcontroller_rc_texts::Stick(int32_t stick)
{
    return TextOf(kStickNames, stick - 1);
}

// For stick 2 the low label is "Up" and the high one "Dn", the same pair as in the Elevator row of
// the function table.
const qzstring& qzcontroller_rc_texts::StickLabel(int32_t stick, bool high)
{
    return high ? TextOf(kStickHighLabels, stick - 1) : TextOf(kStickLowLabels, stick - 1);
}

const qzstring& qzcontroller_rc_texts::Layout(int32_t layout)
{
    // An unknown number gives a visible word here, so TextOf with its empty fallback does not fit.
    // The literal 4 must stay equal to the number of entries in kLayoutNames.
    return layout >= 0 && layout < 4 ? kLayoutNames[layout]->GetText() : s_MyOtherText.GetText();
}

const qzstring& qzcontroller_rc_texts::StickMode(int32_t mode)
{
    return TextOf(kStickModeNames, mode);
}

qzstring qzcontroller_rc_texts::Numbered(const qzstring& word, int64_t number)
{
    // Large enough for every int64_t: the longest, -9223372036854775808, takes 20 characters, so
    // to_chars cannot run out of room and its error code needs no check.
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof(digits), number);
    // A copy, so the shared text behind a reference such as Channel() stays unchanged.
    qzstring text = word;
    text.AppendChar(u' ');
    // to_chars writes no terminating zero, so the length comes from end.ptr: for 42 it is 2.
    text.AppendChars(uint64_t(end.ptr - digits), digits);
    return text;
}
