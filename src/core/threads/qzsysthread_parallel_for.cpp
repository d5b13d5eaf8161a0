/*
 * Splits an index range into contiguous chunks, starts a thread for each chunk but the last, and
 * runs the last one on the calling thread. The caller then waits for the started threads, so no
 * chunk is still running on return.
 */
#include "core/threads/qzsysthread_parallel_for.h"

#include <algorithm>
#include <future>
#include <thread>
#include <utility>
#include <vector>

uint32_t qzsysthread_parallel_for::GetProcessorCount()
{
    const unsigned int count = std::thread::hardware_concurrency();
    // The standard library reports 0 when the count is unknown.
    return count == 0 ? 1 : uint32_t(count);
}

void qzsysthread_parallel_for::DoWork(uint64_t count, uint32_t workers, qzfunction<void(uint64_t)> body)
{
    if (count == 0)
    {
        return;
    }
    if (count == 1)
    {
        body(0);
        return;
    }
    uint64_t w = workers != 0 ? workers : GetProcessorCount();
    if (w < 2)
    {
        w = 1;
    }
    // Capping at count keeps chunk at 1 or more. With count 10 and 4 workers, chunk is 2: the
    // threads take 0-1, 2-3 and 4-5, and the caller takes 6-9.
    const uint64_t t = std::min(w, count);
    const uint64_t chunk = count / t;

    std::vector<std::future<void>> done;
    std::vector<std::thread> threads;
    done.reserve(t - 1);
    threads.reserve(t - 1);
    for (uint64_t k = 0; k + 1 < t; ++k)
    {
        std::packaged_task<void()> task(
            [part = body, first = k * chunk, last = (k + 1) * chunk]() mutable
            {
                for (uint64_t i = first; i < last; ++i)
                {
                    part(i);
                }
            });
        done.push_back(task.get_future());
        threads.emplace_back(std::move(task));
    }
    for (uint64_t i = (t - 1) * chunk; i < count; ++i)
    {
        body(i);
    }
    for (std::future<void>& signal : done)
    {
        signal.wait();
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
}
