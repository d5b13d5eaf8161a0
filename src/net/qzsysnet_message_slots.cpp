/*
 * Hands out records from a fixed array and takes them back. The type byte tells free from taken,
 * the in-use list keeps the order of taking, and m_FirstMaybeFree shortens the search; each
 * release path lowers that index when needed.
 */
#include "net/qzsysnet_message_slots.h"

#include "core/memory/qzmemory.h"
#include "net/qzsysnet_message.h"

#include <new>

qzsysnet_message_slots::qzsysnet_message_slots(uint32_t count)
{
    // Zeroed memory is a pool of fresh records: the records are trivially copyable and all zero when fresh, so
    // no constructor runs and no page is touched before a record is used.
    static_assert(std::is_trivially_copyable_v<qzsysnet_message>);
    m_Records = static_cast<qzsysnet_message*>(qzmemory_Allocate(uint64_t(count) * sizeof(qzsysnet_message), true));
    // A failed allocation gives a pool of 0 records, so TakeFree returns null.
    m_Count = m_Records != nullptr ? count : 0;
}

qzsysnet_message_slots::~qzsysnet_message_slots()
{
    qzmemory_Free(m_Records);
}

qzsysnet_message* qzsysnet_message_slots::TakeFree()
{
    for (uint32_t i = m_FirstMaybeFree; i < m_Count; ++i)
    {
        if (m_Records[i].GetType() == 0)
        {
            m_FirstMaybeFree = i + 1;
            m_InUse.PushBack(m_Records + i);
            return m_Records + i;
        }
    }
    // A full pool is not scanned again until a release lowers the index.
    m_FirstMaybeFree = m_Count;
    return nullptr;
}

void qzsysnet_message_slots::Release(qzsysnet_message* record)
{
    const uint64_t at = m_InUse.IndexOf(record);
    // A record that is not in the list is left alone, so a second Release does nothing.
    if (at >= m_InUse.GetCount())
    {
        return;
    }
    m_InUse.RemoveAt(at);
    record->Clear();
    const uint32_t index = uint32_t(record - m_Records);
    if (index < m_FirstMaybeFree)
    {
        m_FirstMaybeFree = index;
    }
}

// Run this after clearing records and before the next TakeFree: a cleared record is still listed,
// and taking it again could list it twice.
void qzsysnet_message_slots::CompactFreed()
{
    uint64_t kept = 0;
    for (uint64_t i = 0; i < m_InUse.GetCount(); ++i)
    {
        qzsysnet_message* record = m_InUse[i];
        if (record->GetType() != 0)
        {
            // kept never passes i, so only entries already read are overwritten.
            m_InUse[kept++] = record;
            continue;
        }
        const uint32_t index = uint32_t(record - m_Records);
        if (index < m_FirstMaybeFree)
        {
            m_FirstMaybeFree = index;
        }
    }
    m_InUse.Resize(kept);
}

void qzsysnet_message_slots::ReleaseAll()
{
    for (qzsysnet_message* record : m_InUse)
    {
        record->Clear();
    }
    m_InUse.Clear();
    m_FirstMaybeFree = 0;
}
