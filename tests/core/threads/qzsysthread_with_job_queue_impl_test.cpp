/*
 * These tests check a job queue served by one worker: posting order, waiting for it to empty,
 * clearing it and destroying it. Jobs leave their numbers in a Journal, whose mutex lets the
 * worker write while the test thread reads. A Gate holds the worker inside a job, so a test can
 * fix what is running and what is still queued before it acts. Opening the gate then lets the
 * worker go on.
 */
#include "core/threads/qzsysthread_with_job_queue_impl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Jobs append their number here; read after WaitUntilEmpty or destruction.
struct Journal
{
    void Add(int value)
    {
        std::lock_guard lock(mutex);
        entries.push_back(value);
    }

    std::vector<int> Read()
    {
        std::lock_guard lock(mutex);
        return entries;
    }

    std::mutex mutex;
    std::vector<int> entries;
};

// A job that waits until the test opens the gate.
struct Gate
{
    // The two flags work in opposite directions: the job sets entered, and the test sets open.
    std::atomic<bool> entered = false;
    std::atomic<bool> open = false;

    void Pass()
    {
        entered = true;
        while (!open)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Once this returns, the gated job has left the queue and is running, and it stays there until
    // open is set.
    void WaitUntilEntered() const
    {
        while (!entered)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};
} // namespace

TEST(qzsysthread_with_job_queue_impl, RunsJobsOneAtATimeInPostingOrder)
{
    Journal journal;
    std::atomic<int> running = 0;
    std::atomic<int> mostAtOnce = 0;
    // Declared after the locals that the jobs capture, so it is destroyed before them and no job
    // can outlive its journal.
    auto queue = std::make_unique<qzsysthread_with_job_queue_impl>();
    for (int i = 0; i < 200; ++i)
    {
        queue->Post(
            [&journal, &running, &mostAtOnce, i]
            {
                // The counter is raised before the append and lowered after it, so a job
                // overlapping another would read 2 here.
                const int now = ++running;
                if (now > mostAtOnce)
                {
                    mostAtOnce = now;
                }
                journal.Add(i);
                --running;
            });
    }
    queue->WaitUntilEmpty();
    const std::vector<int> entries = journal.Read();
    ASSERT_EQ(entries.size(), 200u);
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(entries[i], i);
    }
    EXPECT_EQ(mostAtOnce, 1);
}

TEST(qzsysthread_with_job_queue_impl, JobMayPostFurtherJobs)
{
    Gate gate;
    Journal journal;
    auto queue = std::make_unique<qzsysthread_with_job_queue_impl>();
    qzsysthread_with_job_queue_impl* q = queue.get();
    // The worker waits at the gate until jobs 1 and 2 are both queued, so job 3 can only queue behind 2.
    queue->Post([&gate] { gate.Pass(); });
    queue->Post(
        [q, &journal]
        {
            journal.Add(1);
            q->Post([&journal] { journal.Add(3); });
        });
    queue->Post([&journal] { journal.Add(2); });
    gate.open = true;
    // The wait has to cover job 3 too, although it is posted only while job 1 runs.
    queue->WaitUntilEmpty();
    EXPECT_EQ(journal.Read(), (std::vector<int>{1, 2, 3}));
}

TEST(qzsysthread_with_job_queue_impl, WaitUntilEmptyWaitsForTheRunningJob)
{
    Gate gate;
    std::atomic<bool> finished = false;
    auto queue = std::make_unique<qzsysthread_with_job_queue_impl>();
    queue->Post(
        [&gate, &finished]
        {
            gate.Pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            finished = true;
        });
    // The job must already be running when the wait begins. Its 20 ms sleep gives a wait that
    // looked only at queued jobs time to return too early.
    gate.WaitUntilEntered();
    gate.open = true;
    queue->WaitUntilEmpty();
    EXPECT_TRUE(finished);
}

TEST(qzsysthread_with_job_queue_impl, DestructionRunsPendingJobsFirst)
{
    Gate gate;
    Journal journal;
    auto queue = std::make_unique<qzsysthread_with_job_queue_impl>();
    queue->Post([&gate] { gate.Pass(); });
    for (int i = 0; i < 50; ++i)
    {
        queue->Post([&journal, i] { journal.Add(i); });
    }
    // The worker is still inside the first job here, so all 50 others are pending when the gate
    // opens just before destruction.
    gate.WaitUntilEntered();
    gate.open = true;
    queue.reset();
    EXPECT_EQ(journal.Read().size(), 50u);
}

TEST(qzsysthread_with_job_queue_impl, ClearJobsDropsQueuedJobsUnrun)
{
    Gate gate;
    Journal journal;
    auto queue = std::make_unique<qzsysthread_with_job_queue_impl>();
    queue->Post(
        [&gate, &journal]
        {
            gate.Pass();
            journal.Add(0);
        });
    for (int i = 1; i <= 10; ++i)
    {
        queue->Post([&journal, i] { journal.Add(i); });
    }
    // Without this wait the clearing could also drop job 0, which is meant to be the running one.
    gate.WaitUntilEntered();
    queue->ClearJobs();
    gate.open = true;
    queue->WaitUntilEmpty();
    // The running job finishes; jobs posted after the clearing still run.
    queue->Post([&journal] { journal.Add(99); });
    // Destruction stands in for a wait here, as it runs job 99 before it returns.
    queue.reset();
    EXPECT_EQ(journal.Read(), (std::vector<int>{0, 99}));
}

TEST(qzsysthread_with_job_queue_impl, ClearJobsOnAnIdleQueueKeepsItWorking)
{
    Journal journal;
    auto queue = std::make_unique<qzsysthread_with_job_queue_impl>();
    queue->ClearJobs();
    queue->Post([&journal] { journal.Add(7); });
    queue->WaitUntilEmpty();
    EXPECT_EQ(journal.Read(), (std::vector<int>{7}));
}
