#pragma once
#include <cstdint>

// 32-bit identifier of a message of the message pump; 0 until the model loader assigns one.
struct qzmessagepumpid
{
    uint32_t id = 0;
};
