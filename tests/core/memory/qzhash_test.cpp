#include "core/memory/qzhash.h"

#include <gtest/gtest.h>

// Published FNV-1a 64 values (the FNV authors' test suite): "" and "a", "foobar" as little-endian bytes.
TEST(qzhash, Fnv1a64MatchesPublishedVectors)
{
    EXPECT_EQ(qzhash_Fnv1a64(0, 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(qzhash_Fnv1a64('a', 1), 0xaf63dc4c8601ec8cull);
    const uint64_t foobar = 0x7261626f6f66ull; // "foobar", first character in the lowest byte
    EXPECT_EQ(qzhash_Fnv1a64(foobar, 6), 0x85944171f73967e8ull);
    EXPECT_EQ(qzhash_Fnv1a64(foobar, 12), qzhash_Fnv1a64(foobar, 8)) << "at most 8 bytes";
}

TEST(qzhash, CombineFoldsIntoTheSeed)
{
    EXPECT_EQ(qzhash_Combine(0, 5), 5 + 0x9e3779b9ull);
    const uint64_t seed = 0x123456789abcdef0ull;
    EXPECT_EQ(qzhash_Combine(seed, 7), seed ^ (7 + 0x9e3779b9ull + (seed << 6) + (seed >> 2)));
}
