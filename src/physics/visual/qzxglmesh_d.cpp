/*
 * Builds a float64 copy of a collision mesh and appends further placed meshes to it. The
 * constructor takes over the source's bounds, while each append drops them, so GetBounds describes
 * the points only until the first append.
 */
#include "physics/visual/qzxglmesh_d.h"

#include "core/numerics/qzmatrix4d.h"
#include "physics/visual/qzxglmesh.h"

qzxglmesh_d::qzxglmesh_d(qzxglmesh& source)
{
    point_list.Reserve(source.point_list.count);
    for (const qzvector3f& p : source.point_list)
    {
        point_list.PushBack(qzvector3d{p.x, p.y, p.z});
    }
    face_indices_list.Assign(source.face_indices_list);
    // These calls may compute and cache the bounds inside the source, which is why it is taken as
    // non-const.
    source.GetBoundingSphere(m_Bounds.sphere_centre, m_Bounds.sphere_radius);
    source.GetBoundingBox(m_Bounds.box_min, m_Bounds.box_max);
}

void qzxglmesh_d::AppendTransformed(const qzxglmesh_d& source, const qzmatrix4d& transform)
{
    // Counts first: the source may be this mesh.
    const uint64_t base = point_list.count;
    const uint64_t points = source.point_list.count;
    const uint64_t indices = source.face_indices_list.count;
    const double* m = transform.m;
    point_list.Reserve(base + points);
    for (uint64_t i = 0; i < points; ++i)
    {
        // Copied by value, since the source may be the list being appended to.
        const qzvector3d p = source.point_list.data[i];
        point_list.PushBack(qzvector3d{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                                       m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                                       m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]});
    }
    face_indices_list.Reserve(face_indices_list.count + indices);
    for (uint64_t i = 0; i < indices; ++i)
    {
        // With 100 points already present, source index 3 becomes 103.
        face_indices_list.PushBack(uint32_t(source.face_indices_list.data[i] + base));
    }
    m_Bounds.Reset();
}

void qzxglmesh_d::Clear()
{
    face_indices_list.FreeAll();
    point_list.FreeAll();
}
