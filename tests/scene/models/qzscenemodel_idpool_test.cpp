/*
 * Checks which numbers the pool hands out: 1 upwards, a returned ID before a fresh one, and -1
 * with a log line once 255 are live.
 */
#include "scene/models/qzscenemodel_idpool.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <vector>

TEST(qzscenemodel_idpool, HandsOutLowestFirstAndDoubles)
{
    qzscenemodel_idpool pool;
    for (int32_t expected = 1; expected <= 40; ++expected)
    {
        ASSERT_EQ(pool.Take(), expected); // 33 onwards after the pool doubled
    }
}

TEST(qzscenemodel_idpool, AReturnedIdIsHandedOutNext)
{
    qzscenemodel_idpool pool;
    for (int32_t i = 0; i < 5; ++i)
    {
        pool.Take();
    }
    pool.Give(3);
    EXPECT_EQ(pool.Take(), 3);
    EXPECT_EQ(pool.Take(), 6);
    // None of these is a live ID: 0 and -1 lie below the first, 300 above the last. Giving them
    // back must leave the pool as it was, so 7 follows 6.
    for (int32_t never : {0, -1, 300})
    {
        pool.Give(never);
    }
    EXPECT_EQ(pool.Take(), 7);
}

// Routing keeps 8 bits of an ID: a 256th live model would receive model 1's messages.
TEST(qzscenemodel_idpool, RefusesA256thLiveId)
{
    qzscenemodel_idpool pool;
    for (int32_t expected = 1; expected <= 255; ++expected)
    {
        ASSERT_EQ(pool.Take(), expected);
    }
    qztest_logcapture log;
    EXPECT_EQ(pool.Take(), -1);
    EXPECT_EQ(pool.Take(), -1);
    EXPECT_EQ(log.Count("(no scene-model ID left: 255 scene models are in use)\n"), 2);
    pool.Give(200);
    EXPECT_EQ(pool.Take(), 200);
    EXPECT_EQ(pool.Take(), -1);
}
