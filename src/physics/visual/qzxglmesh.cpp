/*
 * Holds the points and index triples of a collision mesh and derives its sphere and box when they
 * are first asked for. Transform and AppendTransformed change the points and therefore drop the
 * cached bounds; code that edits point_list directly has to call ResetBounds itself. Triangles
 * read in an older form must pass through NormalizeFaceLists first, because the index check,
 * HasFaces and appending look at face_indices_list alone.
 */
#include "physics/visual/qzxglmesh.h"

#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzminiball.h"
#include "core/types/qzmember_declare.h"

#include <algorithm>
#include <utility>

void qzxface::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("face", &qzxface::face));
}

QZ_REGISTER_TYPE(qzxface);

void qzxglmesh::DeclareMembers(qztype& type)
{
    using C = qzxglmesh;
    // Points are written "(x y z) ", one group each.
    using point_list = qzmember_list<qzvector3f, decltype(C::point_list)::kGrowthStep, qzmember_text::Grouped>;
    type.AddMember(qzmemory_Create<point_list>("point_list", 0u, qzmember_OffsetOf(&C::point_list)));
    type.AddMember(qzmember_Declare("face_indices_list", &C::face_indices_list));
    type.AddMember(qzmember_Declare("face_list", &C::face_list));
    type.AddMember(qzmember_Declare("face_index_list", &C::face_index_list));
}

QZ_REGISTER_TYPE(qzxglmesh);

void qzxglmesh::Swap(qzxglmesh& other) noexcept
{
    point_list.Swap(other.point_list);
    face_indices_list.Swap(other.face_indices_list);
    face_list.Swap(other.face_list);
    face_index_list.Swap(other.face_index_list);
    std::swap(m_Bounds, other.m_Bounds);
}

void qzxglmesh::Clear()
{
    face_index_list.FreeAll();
    face_list.FreeAll();
    face_indices_list.FreeAll();
    point_list.FreeAll();
}

void qzxglmesh::NormalizeFaceLists()
{
    if (!face_list.IsEmpty())
    {
        // The face records replace whatever indices were there; they are not added to them.
        face_indices_list.Clear();
        face_indices_list.Reserve(face_list.count * 3);
        for (const qzxface& face : face_list)
        {
            face_indices_list.PushBack(face.face[0]);
            face_indices_list.PushBack(face.face[1]);
            face_indices_list.PushBack(face.face[2]);
        }
        face_list.FreeAll();
    }
    if (!face_index_list.IsEmpty())
    {
        // Runs after the face records, so this list overwrites their result when both are present.
        face_indices_list = face_index_list;
        face_index_list.FreeAll();
    }
}

bool qzxglmesh::HasValidIndices() const
{
    if (face_indices_list.count % 3 != 0)
    {
        return false;
    }
    // The comparison is strict: with 8 points the valid indices are 0 to 7. An empty index list
    // passes, so this does not tell whether the mesh has triangles.
    return std::all_of(face_indices_list.begin(), face_indices_list.end(),
                       [this](std::uint32_t index) { return index < point_list.count; });
}

void qzxglmesh::ResetBounds()
{
    m_Bounds.Reset();
}

void qzxglmesh::GetBoundingSphere(qzvector3d& centre, double& radius)
{
    // The cache test comes first, so the solver runs again only after the bounds were reset or
    // while the radius is still not above 0.
    if (!IsSphereComputed() && !point_list.IsEmpty())
    {
        // The solver is large (inline node storage); the heap keeps it off the compute thread's stack.
        auto* solver = new qzminiball;
        solver->Compute(point_list.data, point_list.count);
        m_Bounds.sphere_centre = solver->GetCentre();
        m_Bounds.sphere_radius = solver->GetRadius();
        delete solver;
    }
    centre = m_Bounds.sphere_centre;
    // The not-computed radius is -1; an empty mesh therefore reports 0 instead of a negative size.
    radius = std::max(m_Bounds.sphere_radius, 0.0);
}

void qzxglmesh::GetBoundingBox(qzvector3d& minimum, qzvector3d& maximum)
{
    if (!IsBoxComputed() && !point_list.IsEmpty())
    {
        // Extending needs the inverted box as its start, otherwise old corners would survive in
        // the result.
        m_Bounds.ResetBox();
        for (const qzvector3f& p : point_list)
        {
            m_Bounds.ExtendBox(p.x, p.y, p.z);
        }
    }
    minimum = m_Bounds.box_min;
    maximum = m_Bounds.box_max;
}

void qzxglmesh::Transform(const qzmatrix4d& matrix)
{
    const double* m = matrix.m;
    for (qzvector3f& p : point_list)
    {
        // All three coordinates are copied before p is written, since the y and z rows still need
        // the old x. The matrix is stored by columns, with the translation in m[12] to m[14].
        const double x = p.x;
        const double y = p.y;
        const double z = p.z;
        p.x = static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]);
        p.y = static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]);
        p.z = static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14]);
    }
    ResetBounds();
}

void qzxglmesh::AppendTransformed(const qzxglmesh& source, const qzmatrix4d& matrix)
{
    // Counts first: the source may be this mesh.
    const uint64_t base = point_list.count;
    const uint64_t points = source.point_list.count;
    const uint64_t indices = source.face_indices_list.count;
    const double* m = matrix.m;
    // Room grows by half at least: Reserve sets the capacity exactly, and merges append thousands of small meshes.
    if (base + points > point_list.capacity)
    {
        // With capacity 100 and 101 points needed, this reserves max(101, 158) = 158.
        point_list.Reserve(std::max(base + points, point_list.capacity * 3 / 2 + 8));
    }
    for (uint64_t i = 0; i < points; ++i)
    {
        // Read through the list on each pass: when the source is this mesh, Reserve may have moved
        // the storage.
        const double x = source.point_list.data[i].x;
        const double y = source.point_list.data[i].y;
        const double z = source.point_list.data[i].z;
        point_list.PushBack(qzvector3f{static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]),
                                       static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]),
                                       static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14])});
    }
    if (face_indices_list.count + indices > face_indices_list.capacity)
    {
        face_indices_list.Reserve(std::max(face_indices_list.count + indices, face_indices_list.capacity * 3 / 2 + 8));
    }
    for (uint64_t i = 0; i < indices; ++i)
    {
        // Shifting keeps the triangles on their own points: with 8 points already here, source
        // index 2 becomes 10.
        face_indices_list.PushBack(static_cast<std::uint32_t>(source.face_indices_list.data[i] + base));
    }
    ResetBounds();
}
