#include "graphics/math/graphics_valuemath.h"

#include "physics/visual/qzgraphics.h"

#include <cmath>
#include <cstring>
#include <limits>

bool graphics_valuemath_TakePayload(const qzgraphics_message& message, uint32_t id, void* out, uint32_t bytes)
{
    if (message.id == 0 || message.id != id)
    {
        return false;
    }
    if (message.payload != nullptr && message.size >= bytes)
    {
        std::memcpy(out, message.payload, bytes);
    }
    return true;
}

int32_t graphics_valuemath_TruncateToInt32(double value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    // Both bounds are exact doubles; everything strictly between them truncates into the range.
    if (value >= 2147483648.0)
    {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -2147483649.0)
    {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

int64_t graphics_valuemath_TruncateToInt64(double value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    // 2^63 is exact; below −2^63 the nearest double above is already −2^63 itself, which converts.
    if (value >= 9223372036854775808.0)
    {
        return std::numeric_limits<int64_t>::max();
    }
    if (value < -9223372036854775808.0)
    {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}
