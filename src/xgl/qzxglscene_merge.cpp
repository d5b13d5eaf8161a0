/*
 * Joins placed geometries into one new geometry and deletes listed geometries from the scene.
 * MergeGeometries first sorts the patches of all records into batches that can be drawn together
 * and gathers the collision meshes, then merges each batch into one patch with the placements
 * baked in. The source geometries stay alive and are reported through merged, a list of the kind
 * that RemoveGeometries takes.
 */
#include "core/qzmemory.h"
#include "xgl/qzxgl_mergepatches.h"
#include "xgl/qzxglgeometry.h"
#include "xgl/qzxglpatch.h"
#include "xgl/qzxglscene.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
bool Contains(const qzlist<qzxglgeometry_base*>& list, uint64_t from, const qzxglgeometry_base* geometry)
{
    for (uint64_t i = from; i < list.count; ++i)
    {
        if (list.data[i] == geometry)
        {
            return true;
        }
    }
    return false;
}

// Patches join only when they draw with the same material and lay their vertices out alike.
bool SameBatch(const qzxglpatch& a, const qzxglpatch& b)
{
    // The ids count only when neither patch has a material pointer; a patch with a pointer never
    // joins one without, even if their ids are equal.
    const bool sameMaterial =
        a.material != nullptr || b.material != nullptr ? a.material == b.material : a.material_id == b.material_id;
    return sameMaterial && a.vf_size == b.vf_size && (a.strip_index_list.IsEmpty() == b.strip_index_list.IsEmpty()) &&
           std::memcmp(a.vertex_attrib_size, b.vertex_attrib_size, sizeof(a.vertex_attrib_size)) == 0 &&
           std::memcmp(a.vertex_attrib_offset, b.vertex_attrib_offset, sizeof(a.vertex_attrib_offset)) == 0;
}
} // namespace

qzxglgeometry_base* qzxglscene::MergeGeometries(const qzxgl_placedgeometry* placed, uint64_t count,
                                                qzlist<qzxglgeometry_base*>& merged, const qzstring_u8& name)
{
    // Batches: the first patch of each, and every source of it with the placement baked in.
    struct source
    {
        // Both pointers refer to the caller's data, so the source geometries and the placed array
        // must stay unchanged until the batches are merged.
        const qzxglpatch* patch;
        const qzxgl_placedgeometry* record;
        uint64_t batch;
    };

    qzlist<const qzxglpatch*> firsts;
    qzlist<source> sources;
    qzxglmesh collision;
    // Entries already in merged before this call are left alone and not searched for duplicates.
    const uint64_t firstMerged = merged.count;
    for (uint64_t i = 0; i < count; ++i)
    {
        const qzxgl_placedgeometry& record = placed[i];
        qzxglgeometry_base* geometry = record.geometry;
        if (geometry == nullptr)
        {
            continue;
        }
        const qzxglgeometry* full = dynamic_cast<const qzxglgeometry*>(geometry);
        // A geometry of another class has no patch list here, but still adds its collision mesh
        // below.
        const uint64_t patchCount = full != nullptr ? full->patch_list.count : 0;
        for (uint64_t p = 0; p < patchCount; ++p)
        {
            const qzxglpatch& patch = full->patch_list.data[p];
            uint64_t b = 0;
            while (b < firsts.count && !SameBatch(*firsts.data[b], patch))
            {
                ++b;
            }
            // No batch fits, so this patch opens one and b becomes its index. Materials A, B, A
            // give the batches 0, 1, 0.
            if (b == firsts.count)
            {
                firsts.PushBack(&patch);
            }
            sources.PushBack({&patch, &record, b});
        }
        if (geometry->mesh_collision.HasFaces())
        {
            collision.AppendTransformed(geometry->mesh_collision, record.placement);
        }
        else
        {
            qzxglmesh built = geometry->CreateMeshFromPatchList();
            collision.AppendTransformed(built, record.placement);
        }
        // Instances add their shape but are not reported as merged. A geometry placed twice
        // without the flag is reported once.
        if (!record.instance && !Contains(merged, firstMerged, geometry))
        {
            merged.PushBack(geometry);
        }
    }

    qzlist<qzxglpatch> patches;
    patches.Reserve(firsts.count);
    for (uint64_t b = 0; b < firsts.count; ++b)
    {
        qzxgl_patchgroup group;
        for (const source& s : sources)
        {
            if (s.batch == b)
            {
                group.PushBack({s.patch, s.record->placement, s.record->scale});
            }
        }
        qzxgl_MergePatches(*patches.EmplaceBack(), qzstring_u8(), group);
    }
    // The patches already contain their placements, so the new geometry gets a default matrix. The
    // constructor swaps the patches in and leaves the local list empty.
    qzxglgeometry* combined = qzmemory_Create<qzxglgeometry>(name, qzmatrix4d(), patches);
    if (combined == nullptr)
    {
        return nullptr;
    }
    combined->mesh_collision.Swap(collision);
    geometries.PushBack(combined);
    return combined;
}

void qzxglscene::RemoveGeometries(const qzlist<qzxglgeometry_base*>& remove)
{
    // A sorted copy makes each lookup a binary search. Duplicates in remove do no harm, and
    // pointers that are not in this scene are ignored, not destroyed.
    std::vector<const qzxglgeometry_base*> sorted(remove.begin(), remove.end());
    std::sort(sorted.begin(), sorted.end());
    uint64_t kept = 0;
    for (uint64_t i = 0; i < geometries.count; ++i)
    {
        qzxglgeometry_base* geometry = geometries.data[i];
        if (std::binary_search(sorted.begin(), sorted.end(), geometry))
        {
            qzmemory_Destroy(geometry);
        }
        else
        {
            geometries.data[kept++] = geometry;
        }
    }
    // Cuts off the slots behind the survivors, which still hold old pointers. The pointers in
    // remove to destroyed geometries must not be used after this.
    geometries.Resize(kept);
}
