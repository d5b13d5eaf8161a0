/*
 * Keeps message records by value in one array that grows when a push finds it full. Records move
 * by CopyTo, which skips the unused payload area, so bytes behind a record's valid payload are
 * undefined.
 */
#include "net/qzsysnet_message_queue.h"

#include "core/memory/qzmemory.h"
#include "net/qzsysnet_message.h"

#include <cstring>
#include <utility>

qzsysnet_message_queue::~qzsysnet_message_queue()
{
    FreeAll();
}

bool qzsysnet_message_queue::Push(const qzsysnet_message& record)
{
    if (m_Count == m_Capacity)
    {
        // Capacity runs 0, 4, 10, 19; the + 4 gets an empty queue started. The old array is
        // released only after the copy, so a failed allocation leaves the queue intact.
        const uint64_t capacity = m_Capacity * 3 / 2 + 4;
        auto* grown = static_cast<qzsysnet_message*>(qzmemory_Allocate(capacity * sizeof(qzsysnet_message), false));
        if (grown == nullptr)
        {
            return false;
        }
        // Records are trivially copyable; only the valid part of each moves (CopyTo).
        for (uint64_t i = 0; i < m_Count; ++i)
        {
            m_Records[i].CopyTo(grown[i]);
        }
        qzmemory_Free(m_Records);
        m_Records = grown;
        m_Capacity = capacity;
    }
    record.CopyTo(m_Records[m_Count]);
    ++m_Count;
    return true;
}

void qzsysnet_message_queue::RemoveFirst(uint64_t count)
{
    if (count >= m_Count)
    {
        m_Count = 0;
        return;
    }
    // Ascending order matters: each target has already been moved or dropped. Removing 2 of 5
    // copies 2 to 0, 3 to 1 and 4 to 2.
    for (uint64_t i = count; i < m_Count; ++i)
    {
        m_Records[i].CopyTo(m_Records[i - count]);
    }
    m_Count -= count;
}

void qzsysnet_message_queue::FreeAll()
{
    qzmemory_Free(m_Records);
    m_Records = nullptr;
    m_Count = 0;
    m_Capacity = 0;
}

void qzsysnet_message_queue::Swap(qzsysnet_message_queue& other)
{
    std::swap(m_Records, other.m_Records);
    std::swap(m_Count, other.m_Count);
    std::swap(m_Capacity, other.m_Capacity);
}
