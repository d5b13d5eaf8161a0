#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Conversions between byte lists and std::vector, so tests can build inputs and compare bytes with the
// standard containers. Tests only.
namespace qztest_bytes
{
inline qzlist<uint8_t> ToList(const std::vector<uint8_t>& bytes)
{
    qzlist<uint8_t> list;
    list.Resize(bytes.size());
    if (!bytes.empty())
    {
        std::memcpy(list.data, bytes.data(), bytes.size());
    }
    return list;
}

inline std::vector<uint8_t> ToVector(const qzlist<uint8_t>& list)
{
    return std::vector<uint8_t>(list.begin(), list.end());
}
} // namespace qztest_bytes
