#pragma once
#include "core/strings/qzstring_u8.h"

#include <cstdint>

// One digital input of an input device, as the controllers read it.
struct qzsysinputdevice_button
{
    int32_t direction_marker = 0; // 1 for a direction of a hat or direction pad
    uint8_t pressed = 0;          // 1 while pressed
    int32_t source_id = 0;        // sticks: 10…25 hat directions, 25 + n button n; 0 for controllers
    qzstring_u8 name;             // "Pov 0 Up", "Button A", "Button 3", …
    uint64_t name_hash = 0;       // qzstringhash of name
    qzstring_u8 short_name;       // "P0u", "A", "B3", …
};
