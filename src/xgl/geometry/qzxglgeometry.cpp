/*
 * Answers questions about a geometry's extent, moves its vertices and builds a collision mesh, all
 * from the positions stored in its patches. The box and sphere are computed on first request and
 * kept in m_Bounds, so code that changes positions has to reset that cache, as Transform does. The
 * mesh is made by gathering the positions and triangles of the patches into one list and welding
 * it.
 */
#include "xgl/geometry/qzxglgeometry.h"

#include "core/numerics/qzminiball.h"
#include "core/numerics/qzvector3f.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "xgl/geometry/qzxgl_weldvertices.h"

#include <algorithm>

namespace
{
template <typename Visit> void ForEachPositionOf(const qzxglpatch& patch, Visit&& visit)
{
    // A layout without positions gives a negative offset; the count then becomes 0 and the pointer
    // arithmetic below is not reached.
    const int32_t offset = patch.GetVectorOffset(qzxglpatch::kKindPosition);
    const uint64_t count = offset < 0 ? 0 : patch.GetVertexCount();
    for (uint64_t v = 0; v < count; ++v)
    {
        // vf_size counts floats, not bytes: with vf_size 8 and offset 0, vertex 2 begins at float
        // 16.
        const float* p = patch.vertices.data + v * uint64_t(patch.vf_size) + uint64_t(offset);
        visit(double(p[0]), double(p[1]), double(p[2]));
    }
}

template <typename Visit> void ForEachPosition(const qzlist<qzxglpatch>& patches, Visit&& visit)
{
    for (const qzxglpatch& patch : patches)
    {
        // Passed as an lvalue rather than forwarded, because the same visitor is used again for
        // the next patch.
        ForEachPositionOf(patch, visit);
    }
}
} // namespace

void qzxglgeometry::DeclareMembers(qztype& type)
{
    using C = qzxglgeometry;
    type.AddMember(qzmember_Declare("id", &C::id));
    type.AddMember(qzmember_Declare("name", &C::name));
    type.AddMember(qzmember_Declare("tag", &C::tag));
    type.AddMember(qzmember_Declare("matrix", &C::matrix));
    type.AddMember(qzmember_Declare("mesh_collision", &C::mesh_collision));
    type.AddMember(qzmember_Declare("patch_list", &C::patch_list));
}

QZ_REGISTER_TYPE(qzxglgeometry);

qzxglgeometry::qzxglgeometry(const qzstring_u8& geometryName, const qzmatrix4d& placement, qzlist<qzxglpatch>& patches)
{
    name = geometryName;
    matrix = placement;
    patch_list.Swap(patches);
}

bool qzxglgeometry::GetBoundingBox(qzvector3d& minimum, qzvector3d& maximum)
{
    // Without positions the box never counts as computed, so such a geometry is scanned again on
    // each call.
    if (!m_Bounds.IsBoxComputed())
    {
        m_Bounds.ResetBox();
        ForEachPosition(patch_list, [this](double x, double y, double z) { m_Bounds.ExtendBox(x, y, z); });
    }
    minimum = m_Bounds.box_min;
    maximum = m_Bounds.box_max;
    return m_Bounds.IsBoxComputed();
}

void qzxglgeometry::GetBoundingSphere(qzvector3d& centre, double& radius)
{
    if (!m_Bounds.IsSphereComputed())
    {
        qzlist<qzvector3d> positions;
        for (const qzxglpatch& patch : patch_list)
        {
            patch.AppendPositions(positions);
        }
        // The solver is large (inline node storage); the heap keeps it off the caller's stack.
        qzminiball* ball = qzmemory_Create<qzminiball>();
        // Without memory for the solver the stored sphere stays as it was, and the next call tries
        // again.
        if (ball != nullptr)
        {
            ball->Compute(positions.data, positions.count);
            m_Bounds.sphere_centre = ball->GetCentre();
            m_Bounds.sphere_radius = ball->GetRadius();
        }
        qzmemory_Destroy(ball);
    }
    centre = m_Bounds.sphere_centre;
    // The clamp keeps a negative stored radius from reaching the caller.
    radius = std::max(m_Bounds.sphere_radius, 0.0);
}

bool qzxglgeometry::GetTransformedBoundingBox(const qzmatrix4d& transform, qzvector3d& minimum,
                                              qzvector3d& maximum) const
{
    qzxglbounds bounds;
    const double* m = transform.m;
    ForEachPosition(patch_list,
                    [&bounds, m](double x, double y, double z)
                    {
                        // Column-major with the translation in m[12] to m[14]: a pure shift of 10
                        // along x takes (1, 2, 3) to (11, 2, 3). Moving each position, not the
                        // corners of the cached box, keeps the result tight under rotation.
                        bounds.ExtendBox(m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                                         m[2] * x + m[6] * y + m[10] * z + m[14]);
                    });
    minimum = bounds.box_min;
    maximum = bounds.box_max;
    return bounds.IsBoxComputed();
}

void qzxglgeometry::UpdateBounds(bool reset)
{
    if (reset)
    {
        m_Bounds.Reset();
    }
    // The results are thrown away, which is why a can serve as two outputs; the calls matter for
    // the caches they fill. Filling them here spares later readers the write to m_Bounds that a
    // getter makes on a miss.
    qzvector3d a;
    qzvector3d b;
    double r = 0.0;
    GetBoundingBox(a, b);
    GetBoundingSphere(a, r);
    for (qzxglpatch& patch : patch_list)
    {
        patch.GetBounds(a, r, a, b);
    }
}

void qzxglgeometry::Transform(const qzmatrix4d& transform)
{
    if (transform.IsIdentity())
    {
        return;
    }
    // The cached box and sphere describe the old positions. The identity case returns earlier and
    // so keeps them.
    m_Bounds.Reset();
    if (mesh_collision.HasFaces())
    {
        mesh_collision.Transform(transform);
    }
    for (qzxglpatch& patch : patch_list)
    {
        patch.TransformVertices(transform, 0, patch.GetVertexCount());
    }
}

qzxglmesh qzxglgeometry::CreateMeshFromPatchList()
{
    qzxglmesh mesh;
    uint64_t vertexTotal = 0;
    uint64_t indexTotal = 0;
    for (const qzxglpatch& patch : patch_list)
    {
        const bool hasTriangles = !patch.index_list.IsEmpty() || !patch.strip_index_list.IsEmpty();
        // One unusable patch rejects the whole geometry. The check runs before anything is
        // gathered, so the mesh returned is still empty.
        if (patch.GetVertexCount() == 0 || !hasTriangles || patch.GetVectorOffset(qzxglpatch::kKindPosition) < 0)
        {
            qzsysdebug::Debug(true, "qzxgl", "(error creating mesh from patch list for '%s')\n", name);
            return mesh;
        }
        vertexTotal += patch.GetVertexCount();
        indexTotal += 3 * patch.GetTriangleCount();
    }
    qzlist<qzvector3f> points;
    qzlist<uint32_t> indices;
    points.Reserve(vertexTotal);
    indices.Reserve(indexTotal);
    uint64_t base = 0;
    for (const qzxglpatch& patch : patch_list)
    {
        ForEachPositionOf(patch,
                          [&points](double x, double y, double z) {
                              points.PushBack(qzvector3f{float(x), float(y), float(z)});
                          });
        // Each patch counts its indices from its own first vertex: after patches of 4 and 6
        // vertices, the third is shifted by 10. This relies on each patch having added exactly
        // GetVertexCount points, which the position check above ensures.
        patch.AppendTriangles(indices, uint32_t(base));
        base += patch.GetVertexCount();
    }
    // One call for all patches also welds the seams between them. A failed weld leaves both lists
    // unchanged.
    qzxgl_WeldVertices(points, indices, mesh.point_list, mesh.face_indices_list);
    return mesh;
}
