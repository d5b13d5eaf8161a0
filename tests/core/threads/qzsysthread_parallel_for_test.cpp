/*
 * These tests check how DoWork spreads a range of indices over threads, that each index runs once,
 * and that the body is gone when the call returns. RunRecorded gathers the evidence for the chunk
 * test by letting each index write its own slot. The other tests count runs with atomics, or watch
 * a captured shared_ptr for copies that are still alive.
 */
#include "core/threads/qzsysthread_parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{
// Runs DoWork and records, per index, the thread that ran it and how often it ran.
struct Recorded
{
    std::vector<std::thread::id> ranOn;
    std::vector<int> runs;
};

Recorded RunRecorded(uint64_t count, uint32_t workers)
{
    Recorded result;
    result.ranOn.resize(count);
    result.runs.resize(count);
    // Copies of the lambda carry this pointer and so share one record. No lock is needed, because
    // each index writes only its own elements and the vectors are sized before the threads start.
    Recorded* out = &result;
    qzsysthread_parallel_for::DoWork(count, workers,
                                     [out](uint64_t i)
                                     {
                                         out->ranOn[i] = std::this_thread::get_id();
                                         ++out->runs[i];
                                     });
    return result;
}
} // namespace

TEST(qzsysthread_parallel_for, SplitsIntoEqualChunksWithTheRemainderOnTheCaller)
{
    struct Case
    {
        uint64_t count;
        uint32_t workers;
        std::vector<int> chunkOf; // per index: the started thread's number, or -1 for the caller
    };

    // With count 10 and 4 workers a chunk is 10 / 4 = 2, so three started threads take indices 0
    // to 5 and the caller takes the remaining four. With more workers than indices, as in 3 and 8,
    // each index gets its own thread and the caller still takes the last.
    const Case cases[] = {
        {10, 4, {0, 0, 1, 1, 2, 2, -1, -1, -1, -1}},
        {3, 8, {0, 1, -1}},
        {7, 2, {0, 0, 0, -1, -1, -1, -1}},
        {5, 1, {-1, -1, -1, -1, -1}},
        {1, 8, {-1}},
    };
    const std::thread::id caller = std::this_thread::get_id();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " workers " << c.workers);
        const Recorded recorded = RunRecorded(c.count, c.workers);
        std::vector<std::thread::id> threadOfChunk;
        for (uint64_t i = 0; i < c.count; ++i)
        {
            EXPECT_EQ(recorded.runs[i], 1) << "index " << i;
            const int chunk = c.chunkOf[i];
            if (chunk < 0)
            {
                EXPECT_EQ(recorded.ranOn[i], caller) << "index " << i;
                continue;
            }
            EXPECT_NE(recorded.ranOn[i], caller) << "index " << i;
            // The first index of a new chunk registers its thread, and later indices of that chunk
            // must match it. This relies on chunk numbers in the table rising from 0 without gaps.
            if (size_t(chunk) == threadOfChunk.size())
            {
                threadOfChunk.push_back(recorded.ranOn[i]);
            }
            EXPECT_EQ(recorded.ranOn[i], threadOfChunk[chunk]) << "index " << i;
        }
        // Threads are joined only at the end of the call, so their ids are all distinct.
        EXPECT_EQ(std::set<std::thread::id>(threadOfChunk.begin(), threadOfChunk.end()).size(), threadOfChunk.size());
    }
}

TEST(qzsysthread_parallel_for, CountZeroRunsNothing)
{
    std::atomic<int> runs = 0;
    qzsysthread_parallel_for::DoWork(0, 4, [&runs](uint64_t) { ++runs; });
    EXPECT_EQ(runs, 0);
}

TEST(qzsysthread_parallel_for, RunsEveryIndexOnceWithOneWorkerPerProcessor)
{
    constexpr uint64_t kCount = 100000;
    // make_unique value-initializes the array, so the counters start at zero.
    auto runs = std::make_unique<std::atomic<uint8_t>[]>(kCount);
    std::atomic<uint8_t>* table = runs.get();
    qzsysthread_parallel_for::DoWork(kCount, 0, [table](uint64_t i) { table[i].fetch_add(1); });
    uint64_t wrong = 0;
    for (uint64_t i = 0; i < kCount; ++i)
    {
        // Deviations are summed so that a failure gives one report instead of up to 100000.
        wrong += table[i].load() != 1;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(qzsysthread_parallel_for, ProcessorCountIsAtLeastOne)
{
    EXPECT_GE(qzsysthread_parallel_for::GetProcessorCount(), 1u);
}

TEST(qzsysthread_parallel_for, DestroysTheBodyAndEveryCopyBeforeReturning)
{
    // A shared_ptr captured by the body counts the copies still alive.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    qzsysthread_parallel_for::DoWork(9, 3, [token](uint64_t) {});
    // With the local reference gone, only a copy of the body that outlived DoWork could keep the
    // token alive.
    token.reset();
    EXPECT_TRUE(watch.expired());
}
