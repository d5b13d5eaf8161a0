#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

// One water contact of a model's frame, from its contact messages: an outline (kind 1) or single points (kind 2)
// on the water surface, kept until the water splash draws it. Records and their point lists are reused from frame
// to frame. Owned by the scene model's state; render thread.
struct qzsplashcontact
{
    static constexpr int32_t kOutline = 1;
    static constexpr int32_t kPoints = 2;

    struct point
    {
        float x = 0.0f; // m, world
        float y = 0.0f; // m, world
        float v = 0.0f; // the point's mark value
    };

    int32_t kind = 0;
    float strength = 0.0f; // stored, not read by the splash
    uint8_t pending = 0;   // 1 from arrival until drawn
    qzlist<point> points;
};
