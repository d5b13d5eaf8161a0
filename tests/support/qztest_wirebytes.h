#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// Writes wire fields into a byte vector at given offsets, independently of the code under test, so that tests
// can compare records with bytes laid out from the format's offset tables. Tests only.
namespace qztest_wirebytes
{
inline void PutLE(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width; ++i)
    {
        bytes[offset + i] = uint8_t(value >> (8 * i));
    }
}

inline void PutFloat32(std::vector<uint8_t>& bytes, size_t offset, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutLE(bytes, offset, bits, 4);
}

inline void PutFloat64(std::vector<uint8_t>& bytes, size_t offset, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    PutLE(bytes, offset, bits, 8);
}

inline void PutText(std::vector<uint8_t>& bytes, size_t offset, std::string_view text)
{
    std::memcpy(bytes.data() + offset, text.data(), text.size());
}
} // namespace qztest_wirebytes
