/*
 * Hands events between threads through one locked list that keeps the order of posting; the reader
 * swaps it out whole.
 */
#include "shell/qzsyswin_eventlist.h"

void qzsyswin_eventlist::Post(const qzsyswin_event& event)
{
    std::lock_guard lock(m_Mutex);
    m_Pending.PushBack(event);
}

void qzsyswin_eventlist::PostReplacing(const qzsyswin_event& event)
{
    std::lock_guard lock(m_Mutex);
    // Runs backwards, since a removal shifts only entries already looked at.
    for (uint64_t i = m_Pending.count; i-- > 0;)
    {
        if (m_Pending[i].kind == event.kind)
        {
            m_Pending.RemoveAt(i);
        }
    }
    m_Pending.PushBack(event);
}

void qzsyswin_eventlist::TakeAll(list& processing)
{
    // Left-over entries are dropped here, before the lock, so the swap leaves nothing pending.
    processing.Clear();
    std::lock_guard lock(m_Mutex);
    m_Pending.Swap(processing);
}

uint64_t qzsyswin_eventlist::CountPending(int32_t kind) const
{
    std::lock_guard lock(m_Mutex);
    uint64_t found = 0;
    for (uint64_t i = 0; i < m_Pending.count; ++i)
    {
        found += m_Pending[i].kind == kind ? 1 : 0;
    }
    return found;
}

void qzsyswin_eventlist::Clear()
{
    std::lock_guard lock(m_Mutex);
    m_Pending.Clear();
}
