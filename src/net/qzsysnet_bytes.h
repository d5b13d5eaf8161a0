#pragma once
#include <cstdint>
#include <cstring>

class qzstring;

// Little-endian field access for the wire records: every multi-byte field is written and read byte by byte, so
// the records never depend on the host's layout or alignment. Any thread.
inline void qzsysnet_PutUInt32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

inline uint32_t qzsysnet_GetUInt32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

inline void qzsysnet_PutInt32(uint8_t* at, int32_t value)
{
    qzsysnet_PutUInt32(at, uint32_t(value));
}

inline int32_t qzsysnet_GetInt32(const uint8_t* at)
{
    return int32_t(qzsysnet_GetUInt32(at));
}

inline void qzsysnet_PutFloat32(uint8_t* at, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    qzsysnet_PutUInt32(at, bits);
}

inline float qzsysnet_GetFloat32(const uint8_t* at)
{
    const uint32_t bits = qzsysnet_GetUInt32(at);
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

inline void qzsysnet_PutFloat64(uint8_t* at, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    qzsysnet_PutUInt32(at, uint32_t(bits));
    qzsysnet_PutUInt32(at + 4, uint32_t(bits >> 32));
}

inline double qzsysnet_GetFloat64(const uint8_t* at)
{
    const uint64_t bits = uint64_t(qzsysnet_GetUInt32(at)) | uint64_t(qzsysnet_GetUInt32(at + 4)) << 32;
    double value = 0.0;
    std::memcpy(&value, &bits, 8);
    return value;
}

// Writes at most maxCount units of text into a zeroed field of width bytes (maxCount < width, so a zero always
// follows); each unit outside lowest..255 becomes '?'. The rest of the field is zero.
void qzsysnet_PutText(uint8_t* field, uint32_t width, uint32_t maxCount, const qzstring& text, char16_t lowest);

// The text of a fixed field: stops at the first zero byte or at the field's end, whichever comes first, so a
// field without a terminator yields at most width characters. Bytes become code points 0..255.
qzstring qzsysnet_GetText(const uint8_t* field, uint32_t width);
