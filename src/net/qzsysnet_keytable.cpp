/*
 * Maps a key of address, port and id to a 32-bit value in one open-addressed array. Lookup,
 * insertion and removal all start at the key's home entry and step forward, wrapping by mask,
 * until they meet the key or an empty entry. Insertion leaves at least half the array empty, and
 * removal closes the gap it makes, so an empty entry proves that a key is absent. The array does
 * not grow.
 */
#include "net/qzsysnet_keytable.h"

#include "core/memory/qzmemory.h"

#include <cstring>

qzsysnet_keytable::qzsysnet_keytable(uint32_t maxEntries)
{
    uint32_t capacity = 8;
    // A power of two lets the mask replace a modulo; 100 entries give 256.
    while (capacity < 2 * uint64_t(maxEntries))
    {
        capacity *= 2;
    }
    m_Entries = static_cast<Entry*>(qzmemory_Allocate(uint64_t(capacity) * sizeof(Entry), true));
    m_Mask = m_Entries != nullptr ? capacity - 1 : 0;
}

qzsysnet_keytable::~qzsysnet_keytable()
{
    qzmemory_Free(m_Entries);
}

uint32_t qzsysnet_keytable::Home(const qzsysnet_slotkey& key) const
{
    // splitmix64's finaliser over the three fields: ids run in sequence and addresses share their high bytes.
    uint64_t h = (uint64_t(key.address) << 32 | uint32_t(key.port)) ^ (uint64_t(key.id) * 0x9E3779B97F4A7C15ull);
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 31;
    return uint32_t(h) & m_Mask;
}

// The pointer leads into the array and holds only until the next Remove or Clear.
int32_t* qzsysnet_keytable::Find(const qzsysnet_slotkey& key)
{
    if (m_Entries == nullptr)
    {
        return nullptr;
    }
    for (uint32_t at = Home(key);; at = (at + 1) & m_Mask)
    {
        Entry& entry = m_Entries[at];
        if (entry.used == 0)
        {
            return nullptr;
        }
        if (entry.key == key)
        {
            return &entry.value;
        }
    }
}

bool qzsysnet_keytable::Insert(const qzsysnet_slotkey& key, int32_t value)
{
    // At most half full, so every probe ends at an empty entry.
    if (m_Entries == nullptr || m_Count + 1 > (m_Mask + 1) / 2)
    {
        return false;
    }
    for (uint32_t at = Home(key);; at = (at + 1) & m_Mask)
    {
        Entry& entry = m_Entries[at];
        if (entry.used == 0)
        {
            entry.key = key;
            entry.value = value;
            entry.used = 1;
            ++m_Count;
            return true;
        }
        // A duplicate keeps its old value.
        if (entry.key == key)
        {
            return false;
        }
    }
}

void qzsysnet_keytable::Remove(const qzsysnet_slotkey& key)
{
    if (m_Entries == nullptr)
    {
        return;
    }
    uint32_t hole = Home(key);
    while (true)
    {
        if (m_Entries[hole].used == 0)
        {
            return;
        }
        if (m_Entries[hole].key == key)
        {
            break;
        }
        hole = (hole + 1) & m_Mask;
    }
    // Backward shift: move up every later entry of the run whose home does not lie between the hole and it.
    for (uint32_t at = (hole + 1) & m_Mask; m_Entries[at].used != 0; at = (at + 1) & m_Mask)
    {
        const uint32_t home = Home(m_Entries[at].key);
        const uint32_t fromHome = (at - home) & m_Mask;
        const uint32_t fromHole = (at - hole) & m_Mask;
        // With the hole at 3, an entry at 5 whose home is 4 stays (1 < 2); one whose home is 3
        // moves (2 >= 2).
        if (fromHome >= fromHole)
        {
            m_Entries[hole] = m_Entries[at];
            hole = at;
        }
    }
    m_Entries[hole] = Entry{};
    --m_Count;
}

void qzsysnet_keytable::Clear()
{
    if (m_Entries != nullptr)
    {
        std::memset(static_cast<void*>(m_Entries), 0, (uint64_t(m_Mask) + 1) * sizeof(Entry));
    }
    m_Count = 0;
}
