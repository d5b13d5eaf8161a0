#pragma once
#include "net/qzsysnet_message.h"

#include <cstdint>

// A growable array of message records stored by value, in insertion order: the event queue and the outgoing
// queue of a network object. Growth to 1.5 × capacity + 4 records. Not synchronised: the owner's mutex guards it.
class qzsysnet_message_queue
{
public:
    qzsysnet_message_queue() = default;
    ~qzsysnet_message_queue();
    qzsysnet_message_queue(const qzsysnet_message_queue&) = delete;
    qzsysnet_message_queue& operator=(const qzsysnet_message_queue&) = delete;

    // Copies the header, the valid payload bytes and the bookkeeping. False when memory ran out.
    bool Push(const qzsysnet_message& record);

    void Clear() { m_Count = 0; } // storage kept

    // Drops the first count records (all when count exceeds the count); the rest keep their order.
    void RemoveFirst(uint64_t count);

    void FreeAll();
    // Exchanges contents with another queue, so that a reader can drain in one step under the mutex.
    void Swap(qzsysnet_message_queue& other);

    uint64_t GetCount() const { return m_Count; }

    uint64_t GetCapacity() const { return m_Capacity; }

    qzsysnet_message& operator[](uint64_t index) { return m_Records[index]; }

    const qzsysnet_message& operator[](uint64_t index) const { return m_Records[index]; }

private:
    qzsysnet_message* m_Records = nullptr;
    uint64_t m_Count = 0;
    uint64_t m_Capacity = 0;
};
