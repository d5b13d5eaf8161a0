/*
 * Merges several geometries into one, so that patches with the same draw state become a single
 * patch. Both entry points sort the source patches into groups, build one patch per group and
 * create the merged geometry before they touch the owning lists, because the groups point into the
 * sources' patches. The first merges the geometries of a node after applying their own matrices to
 * them; the second takes placement records, works relative to a common centre and also builds a
 * joint collision mesh.
 */
#include "xgl/geometry/qzxgl_mergegeometries.h"

#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzminiball.h"
#include "core/numerics/qzvector3d.h"
#include "physics/visual/qzxglmesh.h"
#include "xgl/geometry/qzxgl_mergepatches.h"
#include "xgl/geometry/qzxgl_placedgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/geometry/qzxglscene.h"

#include <cmath>
#include <deque>
#include <iterator>
#include <unordered_set>

namespace
{
// Per axis: a scale of 1.0005 counts as 1, a scale of 1.002 does not.
constexpr double kScaleTolerance = 0.001;

bool HasStrip(const qzxglpatch& patch)
{
    return !patch.strip_index_list.IsEmpty();
}

// One draw state: material, vertex layout and kind of indices. Unlinked patches (no material pointer on either
// side) compare their material numbers instead.
bool SameDrawState(qzxglpatch& a, qzxglpatch& b)
{
    // If just one side has a material pointer the patches differ, even when their material numbers
    // agree.
    const bool sameMaterial =
        a.material != nullptr || b.material != nullptr ? a.material == b.material : a.material_id == b.material_id;
    return sameMaterial && a.vf_size == b.vf_size && HasStrip(a) == HasStrip(b) &&
           a.GetVertexFormat().IsSameLayout(b.GetVertexFormat());
}

// Groups live in a deque: a group keeps its first entries inside itself and must not move.
using group_list = std::deque<qzxgl_patchgroup>;

qzxglpatch* FirstPatch(const qzxgl_patchgroup& group)
{
    // The group must hold at least one entry. Both callers that create a group fill it at once,
    // and its first patch then stands for the whole group in comparisons.
    return const_cast<qzxglpatch*>(group.data[0].patch);
}

// Builds one patch per group, named after the group's first patch; groups that end without vertices are left out.
void BuildPatches(const group_list& groups, qzlist<qzxglpatch>& patches)
{
    patches.Reserve(groups.size());
    for (const qzxgl_patchgroup& group : groups)
    {
        qzxglpatch merged;
        qzxgl_MergePatches(merged, FirstPatch(group)->name, group);
        if (merged.GetVertexCount() != 0)
        {
            patches.PushBack(std::move(merged));
        }
    }
}

bool IsUnitScale(const qzvector3d& scale)
{
    return std::fabs(scale.x - 1.0) <= kScaleTolerance && std::fabs(scale.y - 1.0) <= kScaleTolerance &&
           std::fabs(scale.z - 1.0) <= kScaleTolerance;
}
} // namespace

qzxglgeometry* qzxgl_MergeNodeGeometries(const qzlist<qzxglgeometry*>& sources, qzlist<qzxglgeometry*>& result,
                                         qzlist<qzxglgeometry_base*>& sceneList)
{
    if (sources.IsEmpty())
    {
        return nullptr;
    }
    group_list groups;
    for (qzxglgeometry* source : sources)
    {
        // Changes the source's vertices in place. The matrix is thereby already applied, which is
        // why the group entries below carry an identity matrix and a scale of 1.
        source->Transform(source->matrix);
        for (qzxglpatch& patch : source->patch_list)
        {
            auto group = groups.begin();
            while (group != groups.end() && !SameDrawState(*FirstPatch(*group), patch))
            {
                ++group;
            }
            if (group == groups.end())
            {
                groups.emplace_back();
                group = std::prev(groups.end());
            }
            group->PushBack({&patch, qzmatrix4d(), qzvector3d{1.0, 1.0, 1.0}});
        }
    }

    qzlist<qzxglpatch> patches;
    BuildPatches(groups, patches);
    // Named after the first source: "wall" gives "wall0".
    qzstring_u8 name = sources.data[0]->GetName();
    name.Append(qzstring_u8("0"));
    qzxglgeometry* merged = qzmemory_Create<qzxglgeometry>(name, qzmatrix4d(), patches);
    if (merged == nullptr)
    {
        // The lists are still unchanged here, but the sources have already been transformed.
        return nullptr;
    }
    result.PushBack(merged);
    qzlist<qzxglgeometry_base*> remove;
    remove.Reserve(sources.count);
    for (qzxglgeometry* source : sources)
    {
        remove.PushBack(source);
    }
    // Removal waits until the merged patches exist, since the groups refer to patches owned by the
    // sources.
    qzxglscene::RemoveGeometries(sceneList, remove);
    sceneList.PushBack(merged);
    return merged;
}

qzxglgeometry* qzxgl_MergePlacedGeometries(const qzxgl_placedgeometry* placed, uint64_t count,
                                           qzlist<qzxglgeometry_base*>* owner, qzlist<qzxglgeometry_base*>& scratch,
                                           const qzstring_u8& name)
{
    // Centre: vertices are stored relative to the placements' middle, the merged matrix carries it.
    qzlist<qzvector3d> translations;
    translations.Reserve(count);
    for (uint64_t i = 0; i < count; ++i)
    {
        // Elements 12 to 14 of the matrix hold the translation.
        translations.PushBack({placed[i].placement.m[12], placed[i].placement.m[13], placed[i].placement.m[14]});
    }
    qzvector3d centre;
    {
        qzminiball sphere;
        sphere.Compute(translations.data, translations.count);
        centre = sphere.GetCentre();
    }
    // Two opposite shifts: placements at x = 1000 and 1010 with their centre at 1005 become −5 and
    // 5 in the vertices, and toCentre, as the merged matrix, adds the 1005 back.
    qzmatrix4d toCentre;
    toCentre.m[12] = centre.x;
    toCentre.m[13] = centre.y;
    toCentre.m[14] = centre.z;
    qzmatrix4d fromCentre;
    fromCentre.m[12] = -centre.x;
    fromCentre.m[13] = -centre.y;
    fromCentre.m[14] = -centre.z;

    qzlist<qzmatrix4d> relative; // per record: its placement after the centre is taken out
    relative.Reserve(count);
    group_list groups;
    for (uint64_t i = 0; i < count; ++i)
    {
        // Added before the type test below, so that skipped records have an entry too and
        // relative.data[i] keeps matching placed[i] in the collision pass.
        qzmatrix4d& r = *relative.EmplaceBack();
        qzmatrix4d::Multiply(fromCentre, placed[i].placement, r);
        auto* geometry = dynamic_cast<qzxglgeometry*>(placed[i].geometry);
        // The cast also yields null for a record without a geometry.
        if (geometry == nullptr)
        {
            continue; // a bare geometry only collides
        }
        for (qzxglpatch& patch : geometry->patch_list)
        {
            // A patch with an alpha texture joins just a group that starts with that very patch.
            // One fence placed three times becomes one group of three entries, while two different
            // fences stay apart even with equal draw states; other patches group by draw state.
            const bool alpha = qzxgl_HasAlphaTexture(patch);
            auto group = groups.begin();
            while (group != groups.end() && FirstPatch(*group) != &patch &&
                   (alpha || !SameDrawState(*FirstPatch(*group), patch)))
            {
                ++group;
            }
            if (group == groups.end())
            {
                groups.emplace_back();
                group = std::prev(groups.end());
            }
            group->PushBack({&patch, r, placed[i].scale});
        }
    }

    qzlist<qzxglpatch> patches;
    BuildPatches(groups, patches);
    qzxglgeometry* merged = qzmemory_Create<qzxglgeometry>(name, toCentre, patches);
    // Leaves before the sources' collision meshes, scratch or owner are changed.
    if (merged == nullptr)
    {
        return nullptr;
    }

    // Collision: sources without a mesh get theirs from their patches first, and keep it.
    uint64_t points = 0;
    uint64_t indices = 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        qzxglgeometry_base* geometry = placed[i].geometry;
        if (geometry == nullptr)
        {
            continue;
        }
        // The built mesh is stored in the source, so a geometry placed several times can reuse it
        // in later records. The totals count it once per record, as the append loop below does.
        if (!geometry->mesh_collision.HasFaces())
        {
            qzxglmesh built = geometry->CreateMeshFromPatchList();
            geometry->mesh_collision.Swap(built);
        }
        points += geometry->mesh_collision.point_list.count;
        indices += geometry->mesh_collision.face_indices_list.count;
    }
    qzxglmesh collision;
    collision.point_list.Reserve(points);
    collision.face_indices_list.Reserve(indices);
    for (uint64_t i = 0; i < count; ++i)
    {
        const qzxgl_placedgeometry& record = placed[i];
        if (record.geometry == nullptr)
        {
            continue;
        }
        // A copy, so the scale does not reach the stored matrix. Patches received their scale
        // separately through the group entry; here it has to go into the matrix.
        qzmatrix4d m = relative.data[i];
        if (!IsUnitScale(record.scale))
        {
            qzmatrix4d scale;
            scale.m[0] = record.scale.x;
            scale.m[5] = record.scale.y;
            scale.m[10] = record.scale.z;
            qzmatrix4d::MultiplyInPlace(m, scale);
        }
        collision.AppendTransformed(record.geometry->mesh_collision, m);
    }
    merged->mesh_collision.Swap(collision);

    // On return scratch lists the replaced sources, also when owner is null. Geometries marked as
    // instances are left out and stay in owner, and the set keeps a geometry placed twice from
    // being listed twice.
    scratch.Clear();
    std::unordered_set<const qzxglgeometry_base*> listed;
    for (uint64_t i = 0; i < count; ++i)
    {
        qzxglgeometry_base* geometry = placed[i].geometry;
        if (geometry != nullptr && !placed[i].instance && listed.insert(geometry).second)
        {
            scratch.PushBack(geometry);
        }
    }
    // Without an owner the merged geometry enters no list, and the returned pointer is the
    // caller's one handle to it.
    if (owner != nullptr)
    {
        qzxglscene::RemoveGeometries(*owner, scratch);
        owner->PushBack(merged);
    }
    // Comes last, when both the patches and the collision mesh are in place.
    merged->UpdateBounds(false);
    return merged;
}
