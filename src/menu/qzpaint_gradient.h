#pragma once
#include <cstdint>

// One colour stop of a gradient: RGBA (0 to 1) and its position along the axis (0 at the start, 1 at the end).
struct qzpaint_colorstop
{
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float position = 0.0f;
};

// A linear gradient of up to four stops along an axis. Painters keep one texture band per distinct set of stops,
// found by the key, so styles with equal stops share a band whatever their axis.
struct qzpaint_gradient
{
    static constexpr uint64_t kMaxStops = 4;
    static constexpr int32_t kBandWidth = 8;    // texels
    static constexpr int32_t kBandHeight = 256; // one row per parameter step of 1/255
    static constexpr uint64_t kBandBytes = uint64_t(kBandWidth) * kBandHeight * 4;

    // Appends a stop while fewer than four exist; always enables the gradient and recomputes the key.
    void AddColorStop(float position, const float color[4]);
    // The hash of the stops' colours and positions; 0.0, -0.0 and NaN hash alike.
    uint64_t ComputeKey() const;
    // The band the painter uploads, RGBA8: row j holds, eight times, the colour at parameter j / 255, each channel
    // truncated to a byte. Stops are expected in increasing position.
    void BuildBand(uint8_t out[kBandBytes]) const;

    uint64_t stop_count = 0;
    qzpaint_colorstop stops[kMaxStops];
    uint8_t enabled = 0;
    float start[2] = {0.0f, 0.0f};       // the axis start, in transformed coordinates
    float direction[2] = {0.002f, 0.0f}; // the axis divided by its squared length
    float texture_column = 0.0f;         // set by the painter when the style is selected
    uint64_t key = 0;
};
