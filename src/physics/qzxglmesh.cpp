/*
 * Handles a collision mesh's points and triangle indices and caches its bounding sphere and box.
 * Faces can arrive in three lists; NormalizeFaceLists folds them into face_indices_list, the only
 * one HasValidIndices checks, so it goes first. Bounds are computed on first request and reused
 * until ResetBounds marks them as not computed. Transform does this itself; code that edits
 * point_list directly has to call it.
 */
#include "physics/qzxglmesh.h"

#include "core/qzmatrix4d.h"
#include "core/qzminiball.h"

#include <algorithm>
#include <utility>

void qzxface::DeclareMembers(qztype&)
{
    // The index array is declared with the list members of the mesh file.
}

QZ_REGISTER_TYPE(qzxface);

void qzxglmesh::DeclareMembers(qztype&)
{
    // A collision mesh has list keys only; they are declared with the list members of the mesh file.
}

QZ_REGISTER_TYPE(qzxglmesh);

void qzxglmesh::Swap(qzxglmesh& other) noexcept
{
    point_list.Swap(other.point_list);
    face_indices_list.Swap(other.face_indices_list);
    face_list.Swap(other.face_list);
    face_index_list.Swap(other.face_index_list);
    // The cached bounds travel with the points they were computed from.
    std::swap(m_SphereCentre, other.m_SphereCentre);
    std::swap(m_SphereRadius, other.m_SphereRadius);
    std::swap(m_BoxMin, other.m_BoxMin);
    std::swap(m_BoxMax, other.m_BoxMax);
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
    // Two faces become six consecutive indices. If face_index_list is filled as well, it is
    // handled last and replaces this result.
    if (!face_list.IsEmpty())
    {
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
        face_indices_list = face_index_list;
        face_index_list.FreeAll();
    }
}

bool qzxglmesh::HasValidIndices() const
{
    // Seven indices would leave a partial triangle. An empty list passes both tests.
    if (face_indices_list.count % 3 != 0)
    {
        return false;
    }
    return std::all_of(face_indices_list.begin(), face_indices_list.end(),
                       [this](std::uint32_t index) { return index < point_list.count; });
}

bool qzxglmesh::IsBoxComputed() const
{
    // Equality counts as computed, because a single point or a flat mesh has a box without extent
    // on some axis.
    return m_BoxMax.x >= m_BoxMin.x && m_BoxMax.y >= m_BoxMin.y && m_BoxMax.z >= m_BoxMin.z;
}

void qzxglmesh::ResetBounds()
{
    m_SphereCentre = qzvector3d{};
    m_SphereRadius = -1.0;
    // An inverted box fails IsBoxComputed.
    m_BoxMin = qzvector3d{kLargest, kLargest, kLargest};
    m_BoxMax = qzvector3d{-kLargest, -kLargest, -kLargest};
}

void qzxglmesh::GetBoundingSphere(qzvector3d& centre, double& radius)
{
    if (!IsSphereComputed() && !point_list.IsEmpty())
    {
        // The solver is large (inline node storage); the heap keeps it off the compute thread's stack.
        auto* solver = new qzminiball;
        solver->Compute(point_list.data, point_list.count);
        m_SphereCentre = solver->GetCentre();
        m_SphereRadius = solver->GetRadius();
        delete solver;
    }
    centre = m_SphereCentre;
    // The -1 of a sphere not computed, as for a mesh without points, reaches the caller as 0.
    radius = std::max(m_SphereRadius, 0.0);
}

void qzxglmesh::GetBoundingBox(qzvector3d& minimum, qzvector3d& maximum)
{
    if (!IsBoxComputed() && !point_list.IsEmpty())
    {
        // Starting inverted lets the first point set both corners.
        m_BoxMin = qzvector3d{kLargest, kLargest, kLargest};
        m_BoxMax = qzvector3d{-kLargest, -kLargest, -kLargest};
        for (const qzvector3f& p : point_list)
        {
            m_BoxMin.x = std::min(m_BoxMin.x, static_cast<double>(p.x));
            m_BoxMin.y = std::min(m_BoxMin.y, static_cast<double>(p.y));
            m_BoxMin.z = std::min(m_BoxMin.z, static_cast<double>(p.z));
            m_BoxMax.x = std::max(m_BoxMax.x, static_cast<double>(p.x));
            m_BoxMax.y = std::max(m_BoxMax.y, static_cast<double>(p.y));
            m_BoxMax.z = std::max(m_BoxMax.z, static_cast<double>(p.z));
        }
    }
    // Without points, a reset box is returned still inverted, minimum above maximum.
    minimum = m_BoxMin;
    maximum = m_BoxMax;
}

void qzxglmesh::Transform(const qzmatrix4d& matrix)
{
    const double* m = matrix.m;
    for (qzvector3f& p : point_list)
    {
        // Copied first, since p.x is overwritten before the y and z rows use it.
        const double x = p.x;
        const double y = p.y;
        const double z = p.z;
        // Column-major, with the translation in m[12] to m[14]: an identity matrix with m[12] = 5
        // moves (1, 2, 3) to (6, 2, 3). The bottom row is not read, so there is no perspective
        // divide.
        p.x = static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]);
        p.y = static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]);
        p.z = static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14]);
    }
    ResetBounds();
}
