#pragma once
#include <cstdint>

struct qzgraphics_message;

// True when the message carries id (0 names no message). Its first `bytes` bytes are copied into out, unless the
// payload is shorter, when out is left alone: records of remote models reach the nodes from the network too.
bool graphics_valuemath_TakePayload(const qzgraphics_message& message, uint32_t id, void* out, uint32_t bytes);

// Truncation toward zero into the integer's range. A value beyond the range gives the range's nearest end and NaN
// gives 0, where a plain conversion would be undefined.
int32_t graphics_valuemath_TruncateToInt32(double value);
int64_t graphics_valuemath_TruncateToInt64(double value);
