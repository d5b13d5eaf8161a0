#pragma once
#include "core/types/qztype.h"

#include <cstdint>

// The screen rectangle of one info window of a pilot; -1 everywhere when no position was stored.
class window_position
{
public:
    QZ_DECLARE_TYPE(window_position, void, "window_position");

    static qztype& GetType() { return qztype::Get<window_position>(); }

    int32_t x1 = -1; // pixels
    int32_t y1 = -1;
    int32_t x2 = -1;
    int32_t y2 = -1;
};
