#pragma once
#include "core/strings/qzstring_u8.h"

#include <cstdint>

// One analog input of an input device, as the controllers read it.
struct qzsysinputdevice_axis
{
    double value = 0.0;     // −1…1 for sticks and pads (triggers up to 0.9921875), 0…2 for USB channels
    int32_t source_id = 0;  // the stick's axis slot 0…9; 0 for controllers and USB channels
    qzstring_u8 name;       // "X", "Slider 0", "Left Thumb X", …
    uint64_t name_hash = 0; // qzstringhash of name, set when the record is made
    qzstring_u8 short_name; // "X", "S0", "ThLx", …
    int32_t flags = 0;      // 1 the "Min Trigger" axis, 2 the "Diff Trigger" axis, else 0
};
