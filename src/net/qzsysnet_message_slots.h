#pragma once
#include "core/memory/qzlist.h"
#include "net/qzsysnet_message.h"

#include <cstdint>

// A fixed pool of message records allocated once, zero-filled by the system so that records never touched
// cost no resident memory, with the list of records in use in the order they were taken. A record whose type
// byte is 0 is free. Network thread only.
class qzsysnet_message_slots
{
public:
    explicit qzsysnet_message_slots(uint32_t count);
    ~qzsysnet_message_slots();
    qzsysnet_message_slots(const qzsysnet_message_slots&) = delete;
    qzsysnet_message_slots& operator=(const qzsysnet_message_slots&) = delete;

    // The free record of lowest index, appended to the in-use list; null when all are in use or the pool could
    // not be allocated. The caller fills it at once, so that its type byte marks it taken.
    qzsysnet_message* TakeFree();
    // Clears the record (free again) and drops it from the in-use list, keeping the order of the others.
    void Release(qzsysnet_message* record);
    // Drops every record the caller has cleared (type 0) from the in-use list in one pass, keeping the order of
    // the others: many records freed at once cost one pass, not one list search each.
    void CompactFreed();
    // Every record free, the in-use list empty.
    void ReleaseAll();

    uint32_t GetCapacity() const { return m_Count; }

    qzsysnet_message* GetRecord(uint32_t index) { return m_Records + index; }

    qzlist<qzsysnet_message*>& GetInUse() { return m_InUse; }

    const qzlist<qzsysnet_message*>& GetInUse() const { return m_InUse; }

private:
    qzsysnet_message* m_Records = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_FirstMaybeFree = 0; // no record below it is free: the scan starts here
    qzlist<qzsysnet_message*> m_InUse;
};
