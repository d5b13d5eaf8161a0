/*
 * Collects draw entries and sorts pointers to them, not the entries themselves. Callers append to
 * the entry list; the first sort then builds the index, and each sort reorders it through one of
 * the comparisons. The index holds addresses of entries, so the two are emptied, freed and handed
 * over together.
 */
#include "scene/draw/qzscene_drawlist.h"

#include "scene/objects/qzscene_object.h"
#include "xgl/geometry/qzxglpatch.h"

#include <cstdint>

void qzscene_drawlist::Clear()
{
    entries.Clear();
    // An index left filled would point at dropped entries, and its non-zero count would make
    // BuildIndex return early.
    index.Clear();
}

void qzscene_drawlist::FreeAll()
{
    entries.FreeAll();
    index.FreeAll();
    scratch.FreeAll();
}

void qzscene_drawlist::MoveTo(qzscene_drawlist& target)
{
    // Freed before the swaps, so that what this list gets back in exchange is empty.
    target.FreeAll();
    target.entries.Swap(entries);
    target.index.Swap(index);
    target.scratch.Swap(scratch);
}

void qzscene_drawlist::BuildIndex()
{
    // Entries appended once the index is filled stay out of it until the list is emptied.
    if (index.count != 0)
    {
        return;
    }
    const uint64_t slots = entries.count > kMinIndexSlots ? entries.count : kMinIndexSlots;
    if (index.capacity < slots)
    {
        index.Reserve(slots);
    }
    for (qzscene_drawentry& entry : entries)
    {
        index.PushBack(&entry);
    }
}

void qzscene_drawlist::GrowScratch()
{
    // Sized by the index's capacity, not its count, to spare resizes as the index fills: 1500
    // pointers in 2000 slots give 2000 scratch slots.
    if (scratch.count < index.count)
    {
        scratch.Resize(index.capacity, nullptr);
    }
}

void qzscene_drawlist::SortByDepth()
{
    BuildIndex();
    MergeSort(CompareDepth);
}

void qzscene_drawlist::SortByShader(int32_t passIndex)
{
    BuildIndex();
    MergeSort([passIndex](const qzscene_drawentry* left, const qzscene_drawentry* right)
              { return CompareShader(passIndex, left, right); });
}

void qzscene_drawlist::SortByDepthPassKey()
{
    BuildIndex();
    if (index.count > 1)
    {
        qzlist<qzscene_drawentry*>::QuickSort(index, 0, int64_t(index.count) - 1,
                                              [](const qzscene_drawentry* left, const qzscene_drawentry* right)
                                              {
                                                  // Compared, not subtracted: keys far apart would overflow.
                                                  const int32_t a = GetPassKey(left, 2);
                                                  const int32_t b = GetPassKey(right, 2);
                                                  return a < b ? -1 : (a > b ? 1 : 0);
                                              });
    }
}

int32_t qzscene_drawlist::GetPassKey(const qzscene_drawentry* entry, int32_t passIndex)
{
    // Keys compare as signed numbers, so 0x80000000 and above turn negative and sort first. The
    // pass index is not checked here and must be 0 to 4.
    return entry->pass_keys != nullptr ? int32_t(entry->pass_keys[passIndex]) : 0;
}

uint64_t qzscene_drawlist::GetMeshKey(const qzxglpatch* patch)
{
    if (patch == nullptr)
    {
        return 0;
    }
    // Patches of one shared mesh data draw from one buffer; a patch without any stands for itself.
    const void* mesh = patch->mesh_data != nullptr ? static_cast<const void*>(patch->mesh_data.get()) : patch;
    return uint64_t(reinterpret_cast<uintptr_t>(mesh));
}

bool qzscene_drawlist::CompareDepth(const qzscene_drawentry* left, const qzscene_drawentry* right)
{
    // Equality takes the left head, which keeps the merge stable: depths 5, 9, 5 become 9, 5, 5
    // with the first 5 still ahead.
    return left->depth >= right->depth;
}

bool qzscene_drawlist::CompareShader(int32_t passIndex, const qzscene_drawentry* left, const qzscene_drawentry* right)
{
    if (left->patch == nullptr || right->patch == nullptr)
    {
        return false;
    }
    const int32_t a = GetPassKey(left, passIndex);
    const int32_t b = GetPassKey(right, passIndex);
    if (a != b)
    {
        return a < b;
    }
    return GetMeshKey(left->patch) <= GetMeshKey(right->patch);
}

bool qzscene_drawlist::CompareGroupShader(int32_t passIndex, const qzscene_drawentry* left,
                                          const qzscene_drawentry* right)
{
    // The group outranks the keys: group 1 with key 9 goes before group 2 with key 3.
    if (left->sort_group != right->sort_group)
    {
        return left->sort_group < right->sort_group;
    }
    const int32_t a = GetPassKey(left, passIndex);
    const int32_t b = GetPassKey(right, passIndex);
    if (a != b)
    {
        return a < b;
    }
    return GetMeshKey(left->patch) <= GetMeshKey(right->patch);
}

// With an own-model entry on the left and another on the right both tests fail, so the right one
// goes first. Both entries need an object.
bool qzscene_drawlist::CompareOwnModel(const qzscene_drawentry* left, const qzscene_drawentry* right)
{
    // Answering true for ties keeps the list's order; only an own-model entry before another entry moves.
    return !left->object->IsOwnModel() || right->object->IsOwnModel();
}
