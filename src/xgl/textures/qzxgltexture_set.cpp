/*
 * Keeps bindings in index order by insertion and hashes their textures lazily: Insert marks the
 * key stale, GetKey recomputes it, Copy carries it along.
 */
#include "xgl/textures/qzxgltexture_set.h"

#include "core/memory/qzhash.h"

#include <cstring>

void qzxgltexture_set::Insert(const binding& entry)
{
    if (m_Count >= kMaxBindings)
    {
        return;
    }
    uint32_t at = 0;
    // Steps past equal indices too: 3 added to 1, 3, 5 lands at position 2.
    while (at < m_Count && m_Bindings[at].index <= entry.index)
    {
        ++at;
    }
    // Back to front, so no binding is overwritten before it moves.
    for (uint32_t i = m_Count; i > at; --i)
    {
        m_Bindings[i] = m_Bindings[i - 1];
    }
    m_Bindings[at] = entry;
    ++m_Count;
    m_Key = kKeyNotComputed;
}

void qzxgltexture_set::Copy(const qzxgltexture_set& from)
{
    m_Count = from.m_Count;
    std::memcpy(m_Bindings, from.m_Bindings, sizeof(m_Bindings));
    m_Key = from.m_Key;
}

uint64_t qzxgltexture_set::GetKey()
{
    if (m_Key != kKeyNotComputed)
    {
        return m_Key;
    }
    uint64_t seed = 0;
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        seed = qzhash_Combine(seed, qzhash_Fnv1a64(reinterpret_cast<uintptr_t>(m_Bindings[i].texture), 8));
    }
    m_Key = seed;
    return m_Key;
}
