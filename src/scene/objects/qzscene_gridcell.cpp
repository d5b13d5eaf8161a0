/*
 * Stores the objects of one grid cell in an array that starts inside the cell and moves to the
 * heap when it outgrows that room. m_Entries points at whichever storage is in use, and comparing
 * it with m_Inline decides whether there is a block to free. The order of entries is not kept
 * across removals.
 */
#include "scene/objects/qzscene_gridcell.h"

#include "core/memory/qzmemory.h"

qzscene_gridcell::~qzscene_gridcell()
{
    FreeHeap();
}

// Leaves m_Count alone, so a caller must set it before entries are read again.
void qzscene_gridcell::FreeHeap()
{
    if (m_Entries != m_Inline)
    {
        qzmemory_Free(m_Entries);
    }
    m_Entries = m_Inline;
    m_Capacity = kInlineEntries;
}

void qzscene_gridcell::AddObject(int32_t kindList, qzscene_object* object)
{
    if (m_Count == m_Capacity)
    {
        const uint64_t capacity = m_Capacity * 3 / 2 + 4;
        auto* heap = static_cast<qzscene_cellentry*>(
            qzmemory_AllocateBuffer(qzmemory_SaturatedSize(capacity, sizeof(qzscene_cellentry))));
        for (uint64_t i = 0; i < m_Count; ++i)
        {
            heap[i] = m_Entries[i];
        }
        if (m_Entries != m_Inline)
        {
            qzmemory_Free(m_Entries);
        }
        m_Entries = heap;
        m_Capacity = capacity;
    }
    m_Entries[m_Count++] = qzscene_cellentry{kindList, object};
}

bool qzscene_gridcell::RemoveObject(const qzscene_object* object)
{
    for (uint64_t i = 0; i < m_Count; ++i)
    {
        if (m_Entries[i].object == object)
        {
            // Only the first match goes; an object added twice needs two calls. For the last entry
            // this is a copy onto itself.
            m_Entries[i] = m_Entries[m_Count - 1];
            --m_Count;
            return true;
        }
    }
    return false;
}

void qzscene_gridcell::MoveFrom(qzscene_gridcell& source)
{
    // Without this, FreeHeap would release the very entries about to be taken.
    if (&source == this)
    {
        return;
    }
    FreeHeap();
    centre = source.centre;
    radius = source.radius;
    corners = source.corners;
    // An inline array is part of the source cell and cannot change hands, so its entries are
    // copied; they fit, as both arrays hold kInlineEntries.
    if (source.m_Entries == source.m_Inline)
    {
        for (uint64_t i = 0; i < source.m_Count; ++i)
        {
            m_Inline[i] = source.m_Inline[i];
        }
    }
    else
    {
        m_Entries = source.m_Entries;
        m_Capacity = source.m_Capacity;
        source.m_Entries = source.m_Inline;
        source.m_Capacity = kInlineEntries;
    }
    m_Count = source.m_Count;
    source.m_Count = 0;
}

void qzscene_gridcell::Clear()
{
    FreeHeap();
    m_Count = 0;
    centre = qzvector3d();
    radius = -1.0;
    corners.count = 0;
}

qzscene_cellrecord::qzscene_cellrecord(int32_t kindList, qzscene_object* cellObject,
                                       const qzscene_corners& objectCorners)
    : kind_list(kindList)
    , object(cellObject)
    , corners(objectCorners)
{
}
