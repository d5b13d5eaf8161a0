#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>

// The controller's localised texts (context "qzcontroller_rc"): assignment words, channel and axis names,
// mode names. Current texts, so a loaded language shows; read on the render thread.
class qzcontroller_rc_texts
{
public:
    static const qzstring& Channel();    // "Channel"
    static const qzstring& Button();     // "Button"
    static const qzstring& Pov();        // "POV"
    static const qzstring& Switch();     // "Switch"
    static const qzstring& Key();        // "Key"
    static const qzstring& Automatic();  // "Automatic"
    static const qzstring& Off();        // "RC N/A"
    static const qzstring& Unassigned(); // "unassigned"
    static const qzstring& Standard();   // "Standard", the first configuration's name
    static const qzstring& Mouse();      // "Mouse", the keyboard layout's device name
    // A joystick's plain axis name ("Rz") shown as its text ("Z Rotation"); null for other names.
    static const qzstring* AxisName(const qzstring& plain);
    // Empty outside the range of each table.
    static const qzstring& DigitalMode(int32_t mode); // 0..5
    static const qzstring& AnalogMode(int32_t mode);  // 0..3
    static const qzstring& Stick(int32_t stick);      // 1..4: "Throttle", "Elevator", "Turn", "Roll"
    static const qzstring& StickLabel(int32_t stick, bool high);
    static const qzstring& Layout(int32_t layout);  // "My Radio", ...; "Unknown" outside 0..3
    static const qzstring& StickMode(int32_t mode); // 0 "Custom", 1 "Mode 1" .. 8 "Mode 4 INV"
    // word, a blank and a decimal number: "Channel 3".
    static qzstring Numbered(const qzstring& word, int64_t number);
};
