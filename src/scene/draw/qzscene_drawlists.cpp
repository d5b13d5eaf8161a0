/*
 * Sorts the parts collected for a view into lists by kind and blending, and remembers which object
 * IDs were added. A collection starts by emptying the lists and marks, then each added entry marks
 * its object, which IsDrawn reports until the next collection.
 */
#include "scene/draw/qzscene_drawlists.h"

#include <cstring>

void qzscene_drawlists::Init()
{
    Destroy();
    drawn.Resize(kInitialMarks, 0);
}

void qzscene_drawlists::Destroy()
{
    for (kind_lists& kind : kinds)
    {
        kind.opaque.FreeAll();
        kind.blended.FreeAll();
    }
    merged.FreeAll();
    drawn.FreeAll();
}

void qzscene_drawlists::Move(qzscene_drawlists& target)
{
    target.Destroy();
    for (int32_t i = 0; i < qzscene_object::kKindLists; ++i)
    {
        kinds[i].opaque.MoveTo(target.kinds[i].opaque);
        kinds[i].blended.MoveTo(target.kinds[i].blended);
    }
    merged.MoveTo(target.merged);
    target.drawn.Swap(drawn);
}

void qzscene_drawlists::BeginCollection()
{
    for (kind_lists& kind : kinds)
    {
        kind.opaque.Clear();
        kind.blended.Clear();
    }
    // Marks are one byte each, so the count is also the size in bytes.
    if (drawn.count != 0)
    {
        std::memset(drawn.data, 0, drawn.count);
    }
}

void qzscene_drawlists::AddDrawEntry(int32_t kindList, uint8_t blended, qzscene_object* object,
                                     const qzmatrix4d& entryTransform, double depth, qzxglpatch* patch,
                                     const uint32_t* passKeys, int32_t sortGroup)
{
    if (kindList < 0 || kindList >= qzscene_object::kKindLists)
    {
        return;
    }
    qzscene_drawlist& list = blended != 0 ? kinds[kindList].blended : kinds[kindList].opaque;
    qzscene_drawentry* entry = list.entries.EmplaceBack();
    entry->object = object;
    entry->patch = patch;
    entry->pass_keys = passKeys;
    entry->transform = entryTransform;
    entry->depth = depth;
    entry->sort_group = sortGroup;
    // The entry is already in its list here; only the mark is skipped.
    if (object == nullptr || object->id < 0)
    {
        return;
    }
    const uint64_t id = uint64_t(object->id);
    if (id >= drawn.count)
    {
        // ID 1024 with 1024 marks grows them to 2048; ID 0 with none gets 512, where doubling
        // alone would give no room.
        drawn.Resize(2 * id > kMinimumMarks ? 2 * id : kMinimumMarks, 0);
    }
    drawn.data[id] = 1;
}

bool qzscene_drawlists::IsDrawn(int32_t objectId) const
{
    // An ID beyond the marks counts as not drawn, and the range tests come before the read.
    return objectId >= 0 && uint64_t(objectId) < drawn.count && drawn.data[objectId] != 0;
}

bool qzscene_drawlists::IsEmpty() const
{
    for (const kind_lists& kind : kinds)
    {
        // Counts entries, not index pointers, so the answer holds before any sort.
        if (kind.opaque.entries.count != 0 || kind.blended.entries.count != 0)
        {
            return false;
        }
    }
    return true;
}
