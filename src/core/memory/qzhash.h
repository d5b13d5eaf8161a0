#pragma once
#include "core/strings/qzstringhash.h"

#include <cstdint>

// The hash of composite keys: FNV-1a 64 of each part's bytes (least significant first, no closing byte),
// folded into a seed that starts at 0. Welded vertices, faces and texture sets key their tables with it, so the
// rule must not change. Plain functions; any thread.

// FNV-1a 64 over the low byteCount bytes of value (at most 8), least significant byte first.
constexpr uint64_t qzhash_Fnv1a64(uint64_t value, uint32_t byteCount)
{
    uint64_t h = qzstringhash::kOffsetBasis;
    for (uint32_t i = 0; i < byteCount && i < 8; ++i)
    {
        h ^= (value >> (8 * i)) & 0xffu;
        h *= qzstringhash::kPrime;
    }
    return h;
}

// One combine step: seed XOR (h + 0x9e3779b9 + (seed << 6) + (seed >> 2)), in 64-bit unsigned arithmetic.
constexpr uint64_t qzhash_Combine(uint64_t seed, uint64_t h)
{
    return seed ^ (h + 0x9e3779b9ull + (seed << 6) + (seed >> 2));
}
