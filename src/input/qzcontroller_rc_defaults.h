#pragma once
#include "input/qzconfiginfo_rc.h"

#include <cstdint>

// The constant default tables of function slots that a new controller starts from, one per layout part.
// Each table is 128 rows: its listed rows, then blank rows ("N/A", which no function is named) that do
// nothing. Built on first use and read-only afterwards; controllers copy rows, never refer to them.
class qzcontroller_rc_defaults
{
public:
    static constexpr int32_t kRows = 128;

    enum class table : int32_t
    {
        keys = 0,         // keyboard keys for switches and auxiliaries; every controller first
        rc,               // RC transmitter sticks
        gamepad_sticks,   // as rc, throttle and collective incremental
        gamepad_buttons,  // switches on the first four buttons
        joystick_buttons, // the same rows for joysticks
        usb_controller,   // the USB game controller
        joystick_xy,      // elevator/aileron on "Y"/"X"
        joystick_slider,  // throttle and collective on "Slider 0"
        joystick_z,       // the same on "Z"
        joystick_rz,      // rudder and tail rotor on "Rz"
        joystick_no_rz,   // rudder and tail rotor on keys Q and E
        keyboard_mouse,   // the keyboard/mouse controller
        count,
    };

    // The table's 128 rows; null for a value outside the enumeration.
    static const qzconfiginfo_rc* Get(table which);
};
