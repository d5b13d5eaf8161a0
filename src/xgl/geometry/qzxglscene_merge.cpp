/*
 * Merges placed geometries into one new scene geometry in world space, and deletes listed
 * geometries from the scene. MergeGeometries leaves its sources alive and appends them to merged,
 * a list of the kind that RemoveGeometries takes.
 */
#include "core/memory/qzmemory.h"
#include "xgl/geometry/qzxgl_mergegeometries.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <algorithm>
#include <vector>

qzxglgeometry_base* qzxglscene::MergeGeometries(const qzxgl_placedgeometry* placed, uint64_t count,
                                                qzlist<qzxglgeometry_base*>& merged, const qzstring_u8& name)
{
    qzlist<qzxglgeometry_base*> sources;
    qzxglgeometry* combined = qzxgl_MergePlacedGeometries(placed, count, nullptr, sources, name);
    if (combined == nullptr)
    {
        return nullptr;
    }
    // Scenery tiles are drawn and collided in world space.
    combined->Transform(combined->matrix);
    // Reset only after Transform has used it; if the old placement stayed, it would be applied a
    // second time.
    combined->matrix = qzmatrix4d();
    combined->UpdateBounds(true);
    for (qzxglgeometry_base* geometry : sources)
    {
        merged.PushBack(geometry);
    }
    geometries.PushBack(combined);
    return combined;
}

void qzxglscene::RemoveGeometries(const qzlist<qzxglgeometry_base*>& remove)
{
    std::vector<const qzxglgeometry_base*> sorted(remove.begin(), remove.end());
    std::sort(sorted.begin(), sorted.end());
    // Survivors slide down in their old order: [A, B, C] without B becomes [A, C] with kept = 2.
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
    geometries.Resize(kept);
}
