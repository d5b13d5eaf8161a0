#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"

#include <cstdint>

class qzscene_object;
class qzxglpatch;

// One drawn part: what to draw, where, and the keys the passes sort by.
struct qzscene_drawentry
{
    qzscene_object* object = nullptr;
    qzxglpatch* patch = nullptr;         // null for objects that draw themselves
    const uint32_t* pass_keys = nullptr; // the patch's five per-pass shader keys; null without a patch
    qzmatrix4d transform;                // the object's transform at culling time
    double depth = 0.0;                  // m along the cull camera's view direction
    int32_t sort_group = 0;              // the object's sort group
};

// The entries of one kind list (opaque or blended) of one view, an index of pointers to them in drawing order,
// and the merge sort's scratch buffer. Sorting moves pointers, never entries; the index stays until the list is
// emptied, so later sorts of a frame reorder the same set. Storage is kept when the list is emptied. Render thread.
class qzscene_drawlist
{
public:
    static constexpr uint64_t kMinIndexSlots = 1024;

    // Counts to zero, storage kept.
    void Clear();
    void FreeAll();
    void MoveTo(qzscene_drawlist& target); // target's lists are freed first; this list is left empty

    // Nothing when the index is built; else one pointer per entry in entry order.
    void BuildIndex();
    // Stable bottom-up merge sort of the index: the left head goes first when compare(left, right) answers true.
    template <typename Compare> void MergeSort(Compare compare);
    void SortByDepth(); // far to near; equal depths in insertion order
    void SortByShader(int32_t passIndex);
    void SortByDepthPassKey(); // ascending pass-2 key; equal keys in no particular order

    // The comparisons of the sorts, usable with MergeSort.
    static bool CompareDepth(const qzscene_drawentry* left, const qzscene_drawentry* right);
    // False when either entry has no patch (so the right head goes first); else by pass key, then mesh key.
    static bool CompareShader(int32_t passIndex, const qzscene_drawentry* left, const qzscene_drawentry* right);
    // By sort group, then pass key, then mesh key (decals).
    static bool CompareGroupShader(int32_t passIndex, const qzscene_drawentry* left, const qzscene_drawentry* right);
    // Entries of the own model after the others, stable otherwise.
    static bool CompareOwnModel(const qzscene_drawentry* left, const qzscene_drawentry* right);
    // The key that groups entries drawing from one renderer mesh; 0 without a patch.
    static uint64_t GetMeshKey(const qzxglpatch* patch);
    static int32_t GetPassKey(const qzscene_drawentry* entry, int32_t passIndex); // 0 without keys

    qzlist<qzscene_drawentry> entries; // in the order they were added
    qzlist<qzscene_drawentry*> index;
    qzlist<qzscene_drawentry*> scratch;

private:
    void GrowScratch();
};

template <typename Compare> void qzscene_drawlist::MergeSort(Compare compare)
{
    GrowScratch();
    const uint64_t n = index.count;
    qzscene_drawentry** items = index.data;
    qzscene_drawentry** buffer = scratch.data;
    for (uint64_t width = 1; width < n; width *= 2)
    {
        for (uint64_t start = 0; start + width < n; start += 2 * width)
        {
            const uint64_t middle = start + width;
            const uint64_t end = middle + width < n ? middle + width : n;
            uint64_t left = start;
            uint64_t right = middle;
            uint64_t out = start;
            while (left < middle && right < end)
            {
                buffer[out++] = compare(items[left], items[right]) ? items[left++] : items[right++];
            }
            while (left < middle)
            {
                buffer[out++] = items[left++];
            }
            while (right < end)
            {
                buffer[out++] = items[right++];
            }
            for (uint64_t i = start; i < end; ++i)
            {
                items[i] = buffer[i];
            }
        }
    }
}
