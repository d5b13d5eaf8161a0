/*
 * Exercises a pool of integer ids that hands out the id after its base first and doubles its upper
 * bound when it runs dry. Released ids come back last in, first out, before ids that were not yet
 * handed out.
 */
#include "physics/model/qzidpool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace
{
// GetID is called with the pool's own mutex held, so the lock is taken around the call.
int32_t Take(qzidpool& pool)
{
    std::lock_guard<std::mutex> lock(pool.GetMutex());
    return pool.GetID();
}
} // namespace

TEST(qzidpool, HandsOutAscendingAndRefillsAboveADoublingBound)
{
    qzidpool pool(2, 0);
    EXPECT_EQ(pool.GetUpperBound(), 2);

    // clang-format off
    const struct
    {
        int32_t id;
        int32_t boundAfter;
    } expected[] = {{1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {6, 8}, {7, 8}, {8, 8}, {9, 16}};

    // clang-format on
    for (const auto& step : expected)
    {
        SCOPED_TRACE(step.id);
        EXPECT_EQ(Take(pool), step.id);
        EXPECT_EQ(pool.GetUpperBound(), step.boundAfter);
    }
}

TEST(qzidpool, HandsOutTheLastReleasedIdFirst)
{
    qzidpool pool(8, 10);
    const int32_t first = Take(pool);
    const int32_t second = Take(pool);
    const int32_t third = Take(pool);
    EXPECT_EQ(first, 11);
    EXPECT_EQ(third, 13);
    pool.ReleaseID(second);
    EXPECT_EQ(Take(pool), second);
    pool.ReleaseID(first);
    pool.ReleaseID(third);
    EXPECT_EQ(Take(pool), third);
    EXPECT_EQ(Take(pool), first);
    EXPECT_EQ(Take(pool), 14); // then the ids never handed out, in order
}

TEST(qzidpool, IgnoresReleasesOutsideItsRange)
{
    qzidpool pool(4, 0);
    EXPECT_EQ(Take(pool), 1);
    const uint64_t freeBefore = pool.GetFreeCount();
    // Zero, negatives and ids above the bound must leave the free list as it was; otherwise a
    // later GetID could hand them out.
    for (const int32_t id : {0, -5, pool.GetUpperBound() + 1, INT32_MIN})
    {
        SCOPED_TRACE(id);
        pool.ReleaseID(id);
        EXPECT_EQ(pool.GetFreeCount(), freeBefore);
    }
    EXPECT_EQ(Take(pool), 2);
}

TEST(qzidpool, ComponentPoolShapeHandsOut4129AfterItsFirst4096)
{
    qzidpool pool(4096, 32);
    for (int32_t expected = 33; expected <= 4128; ++expected)
    {
        ASSERT_EQ(Take(pool), expected);
    }
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    EXPECT_EQ(Take(pool), 4129);
    // The bound includes the base: (32 + 4096) * 2 = 8256.
    EXPECT_EQ(pool.GetUpperBound(), 8256);
    EXPECT_EQ(Take(pool), 4130);
}

TEST(qzidpool, ReleasingAFreeIdTripsTheDebugCheck)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qzidpool pool(4, 0);
    const int32_t id = Take(pool);
    pool.ReleaseID(id);
    // Where debug checks are compiled out, this macro just runs the statement and expects no
    // death.
    EXPECT_DEBUG_DEATH(pool.ReleaseID(id), "released twice");
}
