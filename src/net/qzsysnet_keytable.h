#pragma once
#include <cstdint>

// Key of a receive slot: where a message came from and its id. The per-source counts use id 0.
struct qzsysnet_slotkey
{
    uint32_t address = 0; // IPv4, host order
    int32_t port = 0;
    uint32_t id = 0;

    bool operator==(const qzsysnet_slotkey& other) const = default;
};

// A fixed hash table from slot keys to small integers (slot indexes, counts), beside the receive list, so that
// finding a message's slot costs the same with 10 or 8,000 slots in use. Open addressing with linear probing and
// backward-shift removal; allocated once, zero-filled by the system. Network thread only.
class qzsysnet_keytable
{
public:
    // Room for at least maxEntries keys at no more than half load.
    explicit qzsysnet_keytable(uint32_t maxEntries);
    ~qzsysnet_keytable();
    qzsysnet_keytable(const qzsysnet_keytable&) = delete;
    qzsysnet_keytable& operator=(const qzsysnet_keytable&) = delete;

    int32_t* Find(const qzsysnet_slotkey& key); // null when absent
    // Adds the key with value; false when it is present already or the table is full.
    bool Insert(const qzsysnet_slotkey& key, int32_t value);
    void Remove(const qzsysnet_slotkey& key);
    void Clear();

    uint32_t GetCount() const { return m_Count; }

private:
    struct Entry
    {
        qzsysnet_slotkey key;
        int32_t value;
        uint32_t used; // 0 = empty: a zeroed table is empty
    };

    uint32_t Home(const qzsysnet_slotkey& key) const;

    Entry* m_Entries = nullptr;
    uint32_t m_Mask = 0; // capacity − 1, capacity a power of two
    uint32_t m_Count = 0;
};
