#pragma once
#include "core/memory/qzfunction.h"

#include <cstdint>

// A blocking parallel loop with a static split: equal chunks on up to workers − 1 started
// threads, the caller running the last chunk and the remainder. One thread per chunk is created
// and joined per call, so it suits a few long items (scenery tiles), not many short ones.
class qzsysthread_parallel_for
{
public:
    // Runs body(i) exactly once for every i in [0, count) and returns when all have finished.
    // workers 0 means one per processor. The body must be safe for concurrent calls with
    // different indices; each started thread runs its own copy.
    static void DoWork(uint64_t count, uint32_t workers, qzfunction<void(uint64_t)> body);

    // The processor count the operating system reports, at least 1.
    static uint32_t GetProcessorCount();
};
