#pragma once
#include "core/numerics/qzvector3d.h"
#include "scene/qzscene_bounds.h"

#include <cstdint>

class qzscene_object;

// One object of a cell, with the kind list it culls for.
struct qzscene_cellentry
{
    int32_t kind_list = 0;
    qzscene_object* object = nullptr;
};

// One cell of the scene's grid of static objects: the objects touching it, the box of their corners and a sphere
// around that box, so culling can reject the whole cell first. The first 512 entries live inside the cell (the
// grid of a scenery rarely needs more); beyond that the list moves to the heap. Owned by the scene; render thread.
class qzscene_gridcell
{
public:
    static constexpr uint64_t kInlineEntries = 512;

    qzscene_gridcell() = default;                       // radius -1, no corners, no entries
    qzscene_gridcell(const qzscene_gridcell&) = delete; // entries may point into the cell itself
    qzscene_gridcell& operator=(const qzscene_gridcell&) = delete;
    ~qzscene_gridcell();

    // Appends; a full list grows to capacity × 3 / 2 + 4 entries (the inline 512 move to a heap block of 772).
    void AddObject(int32_t kindList, qzscene_object* object);
    // Removes the object's entry, the last entry moved into the gap; false when absent.
    bool RemoveObject(const qzscene_object* object);
    // Takes the source's sphere, corners and entries: inline entries are copied, heap storage is taken over. The
    // source is left empty with its inline room; this cell's own heap storage is freed first.
    void MoveFrom(qzscene_gridcell& source);
    // Back to the constructed state, heap storage freed.
    void Clear();

    uint64_t GetEntryCount() const { return m_Count; }

    uint64_t GetCapacity() const { return m_Capacity; }

    bool IsInline() const { return m_Entries == m_Inline; }

    const qzscene_cellentry& GetEntry(uint64_t index) const { return m_Entries[index]; }

    qzvector3d centre;
    double radius = -1.0;    // m; twice the enclosing radius of the corners, -1 while empty
    qzscene_corners corners; // of the content box, in the order of TransformBoxCorners

private:
    void FreeHeap();

    qzscene_cellentry* m_Entries = m_Inline;
    uint64_t m_Count = 0;
    uint64_t m_Capacity = kInlineEntries;
    qzscene_cellentry m_Inline[kInlineEntries];
};

// One object of the grid build: its corners and the box around them, found once and tested against every cell.
struct qzscene_cellrecord
{
    qzscene_cellrecord() = default;
    // Box centre and half extents start at 0; the grid build computes them.
    qzscene_cellrecord(int32_t kindList, qzscene_object* cellObject, const qzscene_corners& objectCorners);

    int32_t kind_list = 0;
    qzscene_object* object = nullptr;
    qzscene_corners corners;
    qzvector3d box_centre;
    qzvector3d half_extents;
};
