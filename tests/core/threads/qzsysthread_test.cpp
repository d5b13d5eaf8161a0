/*
 * These tests check StopAndJoin on a holder without a thread and on one whose thread polls the
 * stop flag. The polling function sets its ended flag only after it has seen stop, so that flag
 * shows the thread really finished.
 */
#include "core/threads/qzsysthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace
{
void PollUntilStopped(qzsysthread* holder, std::atomic<bool>* ended)
{
    while (!holder->stop.load())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    *ended = true;
}
} // namespace

TEST(qzsysthread, StopAndJoinWithoutAThreadReturnsAtOnce)
{
    qzsysthread holder;
    EXPECT_TRUE(holder.StopAndJoin());
    EXPECT_TRUE(holder.stop.load());
    EXPECT_FALSE(holder.thread.joinable());
}

TEST(qzsysthread, StopAndJoinEndsAPollingThread)
{
    qzsysthread holder;
    std::atomic<bool> ended = false;
    // Cleared before the thread starts, since the loop would end at its first check if stop were
    // already set.
    holder.stop = false;
    holder.thread = std::thread(PollUntilStopped, &holder, &ended);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(ended.load());
    EXPECT_TRUE(holder.StopAndJoin());
    EXPECT_TRUE(ended.load());
    EXPECT_FALSE(holder.thread.joinable());
    // A repeated call finds nothing to join and still succeeds.
    EXPECT_TRUE(holder.StopAndJoin());
}
