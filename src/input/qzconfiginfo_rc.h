#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

#include <cstdint>

// The slot of one control function in a controller configuration: where the function's value comes from
// (a channel, buttons, keys or nothing) and how it is shaped. A plain record copied by value; the default
// tables hold rows of it and the configuration file stores every field but channel_name.
struct qzconfiginfo_rc
{
    QZ_DECLARE_TYPE(qzconfiginfo_rc, void, "qzconfiginfo_rc");

    // output_channel_mode
    static constexpr int32_t kUnassigned = 0;
    static constexpr int32_t kChannel = 1;
    static constexpr int32_t kButtons = 2;
    static constexpr int32_t kKeys = 4;
    static constexpr int32_t kAutomatic = 5;

    qzconfiginfo_rc() = default;

    explicit qzconfiginfo_rc(int32_t outputChannelMode)
        : output_channel_mode(outputChannelMode)
    {
    }

    void Assign(const qzconfiginfo_rc& other) { *this = other; }

    // The bounds that go with an analog mode: 1 the upper part (0.051..1), 2 the lower part (-1..-0.051),
    // any other the whole channel. The small gap keeps a centred stick out of both parts.
    void SetAnalogBounds(int32_t analogMode);

    qzstring standard_name = "N/A"; // the function the slot was filled for; default rows match on it
    int32_t output_channel_mode = kKeys;
    int32_t analog_mode = 0;   // 0 whole channel, 1 upper half, 2 lower half, 3 incremental ("Move")
    int32_t output_map = -1;   // channel of mode 1
    float lower_bound = -1.0f; // channel value that gives -1
    float upper_bound = 1.0f;  // channel value that gives +1 (shown; the output uses bound_range)
    float bound_range = 2.0f;  // upper_bound - lower_bound
    int32_t digital_mode = 0;  // 0 toggle, 1 3-way, 2 hold, 3 step, 4 move, 5 virtual analog
    int32_t key1 = -1;         // key towards -1; 0 or -1 none
    int32_t key2 = -1;         // key towards +1
    int32_t button1 = -1;      // channel of the low-direction button; -1 none
    int32_t button2 = -1;      // channel of the high-direction button
    float speed = 1.0f;        // per second, of the moving digital modes and the incremental analog mode
    float output_sign = 1.0f;  // 1 or -1, applied to an analog input
    qzstring channel_name;     // device input a default row binds to; resolved into output_map, never stored
};
