#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>
#include <mutex>

// Pool of small positive ids handed out last in, first out. The component pool, the scene's object and
// model numbers and the message layer each own one. Any thread: GetID expects the caller to hold
// GetMutex() around the call (so a caller can pair it with its own bookkeeping), ReleaseID locks itself.
class qzidpool
{
public:
    // Covers base + 1 .. base + count, handed out in ascending order until the first release.
    qzidpool(int32_t count, int32_t base);
    qzidpool(const qzidpool&) = delete;
    qzidpool& operator=(const qzidpool&) = delete;

    // The caller holds GetMutex(). When every id is in use the pool grows by a block directly above the
    // upper bound, which doubles. 0 only when the id range would pass 2^31 − 1.
    int32_t GetID();
    // Ids outside 1 .. upper bound are ignored. Must not be called while holding GetMutex() (not recursive).
    void ReleaseID(int32_t id);

    std::mutex& GetMutex() { return m_Mutex; }

    // Queries for tests and statistics; the caller holds GetMutex() when other threads use the pool.
    int32_t GetUpperBound() const { return m_UpperBound; }

    uint64_t GetFreeCount() const { return m_FreeIds.GetCount(); }

private:
    int32_t m_UpperBound = 0;
    qzlist<int32_t> m_FreeIds; // the last entry is handed out next
    std::mutex m_Mutex;        // guards m_FreeIds and m_UpperBound
};
