#pragma once
#include "core/strings/qzstring_u8.h"

#include <cstdint>

// What the platform tells about one attached stick before it is opened.
struct qzplatform_joystick_info
{
    int32_t index = -1;           // the platform's device index during this listing
    qzstring_u8 name;             // product name; may hold any bytes
    qzstring_u8 path;             // device node; empty when the platform has none (virtual sticks)
    uint8_t guid[16] = {};        // the platform's device GUID
    uint16_t vendor = 0;          // USB vendor id, 0 when unknown
    uint16_t product = 0;         // USB product id, 0 when unknown
    bool game_controller = false; // the platform maps it to the standard controller layout
    bool gamepad_type = false;    // the platform classes it as a gamepad
};

// One poll of a stick. Raw joystick values are signed 16-bit; controller axes follow the standard layout
// (sticks −32768…32767 with Y growing downwards, triggers 0…32767).
struct qzplatform_joystick_reading
{
    static constexpr int32_t kMaxAxes = 16;
    static constexpr int32_t kMaxHats = 4;
    static constexpr int32_t kMaxButtons = 128;
    static constexpr int32_t kControllerAxes = 6;     // left x, left y, right x, right y, left, right trigger
    static constexpr int32_t kControllerButtons = 15; // a, b, x, y, back, guide, start, sticks, shoulders, pad

    int16_t axes[kMaxAxes] = {};
    uint8_t hats[kMaxHats] = {}; // direction bits, kHatUp…kHatLeft; 0 centred
    uint8_t buttons[kMaxButtons] = {};
    int16_t controller_axes[kControllerAxes] = {};
    uint8_t controller_buttons[kControllerButtons] = {};
};

// Hat direction bits.
constexpr uint8_t kHatUp = 1;
constexpr uint8_t kHatRight = 2;
constexpr uint8_t kHatDown = 4;
constexpr uint8_t kHatLeft = 8;

// Controller button order in controller_buttons.
enum class qzplatform_controller_button : int32_t
{
    a = 0,
    b,
    x,
    y,
    back,
    guide,
    start,
    left_stick,
    right_stick,
    left_shoulder,
    right_shoulder,
    pad_up,
    pad_down,
    pad_left,
    pad_right,
};

// One opened stick. Made by qzplatform_joysticks::Open, owned by its caller; Read runs on the caller's thread.
class qzplatform_joystick_device
{
public:
    virtual ~qzplatform_joystick_device() = default;

    virtual int32_t GetAxisCount() const = 0;
    virtual int32_t GetHatCount() const = 0;
    virtual int32_t GetButtonCount() const = 0;
    // Fresh readings of the platform (it is updated first); false, and reading untouched, once detached.
    virtual bool Read(qzplatform_joystick_reading& reading) = 0;
};
