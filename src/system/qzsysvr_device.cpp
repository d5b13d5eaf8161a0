/*
 * Moves a device record on by one sample, keeping the one before for comparison.
 */
#include "system/qzsysvr_device.h"

void qzsysvr_device::Update(const qzsysvr_device& sample)
{
    // A touched stick going from 0.2 to 0.5 adds 0.3 to the travel, one update after the 0.5
    // arrived.
    if ((previous_buttons & kTouchpadTouched) != 0 && (buttons & kTouchpadTouched) != 0)
    {
        stick_travel_x += stick_x - previous_stick_x;
        stick_travel_y += stick_y - previous_stick_y;
    }
    previous_pose = pose;
    previous_buttons = buttons;
    previous_stick_x = stick_x;
    previous_stick_y = stick_y;
    left_hand = sample.left_hand;
    pose = sample.pose;
    buttons = sample.buttons;
    stick_x = sample.stick_x;
    stick_y = sample.stick_y;
    grip = sample.grip;
    trigger = sample.trigger;
    index_curl = sample.index_curl;
    thumb_down = sample.thumb_down;
}
