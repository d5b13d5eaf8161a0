#include "physics/model/qzidpool.h"

#include <cassert>
#include <limits>

qzidpool::qzidpool(int32_t count, int32_t base)
{
    assert(count >= 1 && base >= 0);
    m_UpperBound = base + count;
    m_FreeIds.Reserve(static_cast<uint64_t>(count));
    for (int32_t id = m_UpperBound; id > base; --id)
    {
        m_FreeIds.PushBack(id);
    }
}

int32_t qzidpool::GetID()
{
    if (m_FreeIds.IsEmpty())
    {
        // Doubling past the int32 range would wrap into negative ids, which ReleaseID would then drop.
        if (m_UpperBound > std::numeric_limits<int32_t>::max() / 2)
        {
            return 0;
        }
        const int32_t newBound = 2 * m_UpperBound;
        for (int32_t id = newBound; id > m_UpperBound; --id)
        {
            m_FreeIds.PushBack(id);
        }
        m_UpperBound = newBound;
    }
    const int32_t id = m_FreeIds.Back();
    m_FreeIds.PopBack();
    return id;
}

void qzidpool::ReleaseID(int32_t id)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (id <= 0 || id > m_UpperBound)
    {
        return;
    }
#ifndef NDEBUG
    // A second release of one id would later hand it to two holders at once.
    for (const int32_t freeId : m_FreeIds)
    {
        assert(freeId != id && "id released twice");
    }
#endif
    m_FreeIds.PushBack(id);
}
