#pragma once
#include "menu/paint_pointer.h"

#include <cstdint>

// Two pointers held together as the routers hand them to a control: the tracker's pair with the origin set to the
// absolute lower-left corner of the control it is offered to (0 otherwise). Menu units, y up.
struct paint_pair
{
    uint32_t sequence = 0;       // a new one per pair
    float start_offset_x = 0.0f; // first minus second pointer when the pair began
    float start_offset_y = 0.0f;
    float scale_step = 1.0f;    // of the last change
    float rotation_step = 0.0f; // rad, of the last change
    float motion_x = 0.0f;      // mean movement of the two pointers in the last change
    float motion_y = 0.0f;
    float centre_x = 0.0f;
    float centre_y = 0.0f;
    float origin_x = 0.0f;
    float origin_y = 0.0f;
    paint_pointer first; // the two pointers as the tracker had them, origin 0; the earlier one first
    paint_pointer second;
};
