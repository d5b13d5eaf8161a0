#pragma once
#include <cstdint>

// A pointer as the routers hand it to a control: the tracker's fields that controls read, with the origin set to
// the absolute lower-left corner of the control it is offered to (0 in the tracker). Menu units, y up.
struct paint_pointer
{
    uint32_t sequence = 0; // a new one per press
    float press_x = 0.0f;
    float press_y = 0.0f;
    float x = 0.0f; // current position
    float y = 0.0f;
    float dx = 0.0f; // the last movement
    float dy = 0.0f;
    float origin_x = 0.0f;
    float origin_y = 0.0f;
};
