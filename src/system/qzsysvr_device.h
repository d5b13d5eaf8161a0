#pragma once
#include "system/qzsysvr_pose.h"

#include <cstdint>

// One tracked hand controller as the back ends report it, in tracking space. Kept in the VR system's device list
// and brought up to date by the back end's UpdateDevices; render thread.
class qzsysvr_device
{
public:
    // Button bits.
    enum : uint32_t
    {
        kTriggerLeft = 0x2,
        kTriggerRight = 0x4,
        kGripLeft = 0x8,
        kGripRight = 0x10,
        kStickClickLeft = 0x20,
        kStickClickRight = 0x40,
        kMenu = 0x80,
        kButtonA = 0x100,
        kButtonB = 0x200,
        kStickLeft = 0x400,  // x < −0.8
        kStickRight = 0x800, // x > 0.8
        kStickUp = 0x1000,   // y > 0.8
        kStickDown = 0x2000, // y < −0.8
        kButtonY = 0x4000,
        kTouchpadTouched = 0x80000,
    };

    // Takes a new sample into this record: the stick travel first adds the movement between the previous and
    // the current sample while both had the touchpad touched (so it trails the samples by one update), then the
    // current sample becomes the previous one and the sample's hand flag, pose, buttons, stick and finger values
    // replace the current ones. The id, the vibration and the travel stay.
    void Update(const qzsysvr_device& sample);

    uint64_t id = 0; // 1000 + the runtime's hand or device index
    uint8_t left_hand = 0;
    qzsysvr_pose pose;
    uint32_t buttons = 0;
    double stick_x = 0.0; // −1..1
    double stick_y = 0.0; // −1..1
    double grip = 0.0;    // 0..1
    double trigger = 0.0; // 0..1
    double index_curl = 0.0;
    double thumb_down = 0.0;
    double vibration = 0.0; // 0..1; up to 0.01 is off
    qzsysvr_pose previous_pose;
    uint32_t previous_buttons = 0;
    double previous_stick_x = 0.0;
    double previous_stick_y = 0.0;
    double stick_travel_x = 0.0;
    double stick_travel_y = 0.0;
};
