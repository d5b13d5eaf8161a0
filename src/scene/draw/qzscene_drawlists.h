#pragma once
#include "core/memory/qzlist.h"
#include "scene/draw/qzscene_drawlist.h"
#include "scene/objects/qzscene_object.h"

#include <cstdint>

// The draw lists of one view: an opaque and a blended list per kind list, the merged list the transparent pass
// fills, and one drawn mark per object ID so that an object in several grid cells adds its entries once per
// collection. Belongs to one view record; render thread.
class qzscene_drawlists
{
public:
    static constexpr uint64_t kInitialMarks = 1024;
    static constexpr uint64_t kMinimumMarks = 512;

    struct kind_lists
    {
        qzscene_drawlist opaque;
        qzscene_drawlist blended;
    };

    qzscene_drawlists() = default;
    qzscene_drawlists(const qzscene_drawlists&) = delete;
    qzscene_drawlists& operator=(const qzscene_drawlists&) = delete;

    ~qzscene_drawlists() { Destroy(); }

    void Init();                          // every list empty, kInitialMarks zero marks
    void Destroy();                       // frees every list and the marks
    void Move(qzscene_drawlists& target); // target's lists are freed first; this record is left empty
    // Empties the entries and indexes of the twenty kind lists and zeroes every mark; storage is kept. The merged
    // list is left to the pass that fills it.
    void BeginCollection();

    // Appends to the kind's blended list when blended is non-zero, else to its opaque one, and marks the
    // object's ID. Marks grow to 2 × ID zero bytes (at least kMinimumMarks) when the ID is beyond them; a
    // negative ID marks nothing, and a kind list outside 0 to 9 adds nothing.
    void AddDrawEntry(int32_t kindList, uint8_t blended, qzscene_object* object, const qzmatrix4d& entryTransform,
                      double depth, qzxglpatch* patch, const uint32_t* passKeys, int32_t sortGroup);
    bool IsDrawn(int32_t objectId) const;
    // True when none of the twenty kind lists holds an entry (the merged list aside).
    bool IsEmpty() const;

    kind_lists kinds[qzscene_object::kKindLists];
    qzscene_drawlist merged;
    qzlist<uint8_t> drawn; // by object ID; 1 = entries added in this collection
};
