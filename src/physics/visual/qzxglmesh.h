#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/types/qztype.h"
#include "physics/visual/qzxglbounds.h"

#include <cstdint>

struct qzmatrix4d;

// One triangle of the older face-record form of a collision mesh (three point indices).
struct qzxface
{
    QZ_DECLARE_TYPE(qzxface, void, "qzxface");

    std::uint32_t face[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
};

// Collision mesh of a geometry as the simulation sees it: float32 points and index triples with cached bounds.
// Kept with the physics records so the simulation runs headless; welding and patch handling belong to the
// mesh library above. Owned by its geometry (or a component); loading or compute thread, never both at once.
class qzxglmesh
{
public:
    QZ_DECLARE_TYPE(qzxglmesh, void, "qzxglmesh");

    // Exchanges the complete contents, bounds included, so each mesh keeps bounds that describe its points.
    void Swap(qzxglmesh& other) noexcept;

    // True when the mesh has points and at least one index (callers treat anything else as no mesh).
    bool HasFaces() const { return point_list.count != 0 && face_indices_list.count != 0; }

    // Frees the four arrays, the older index list first; the cached bounds stay as they are.
    void Clear();

    // Folds the older triangle lists into face_indices_list (the older index list wins when both are set).
    void NormalizeFaceLists();

    // Replaces every point p by M p (computed in float64) and marks the bounds not computed.
    void Transform(const qzmatrix4d& matrix);

    // True when every index names an existing point and the index count is a multiple of three.
    bool HasValidIndices() const;

    // Computed on first request; an empty mesh gives centre 0 and radius 0.
    void GetBoundingSphere(qzvector3d& centre, double& radius);
    // Computed on first request; an empty mesh gives the inverted (not valid) box.
    void GetBoundingBox(qzvector3d& minimum, qzvector3d& maximum);
    void ResetBounds();

    bool IsBoxComputed() const { return m_Bounds.IsBoxComputed(); }

    bool IsSphereComputed() const { return m_Bounds.IsSphereComputed(); }

    // Appends the source's points moved by M (computed in float64) and its indices shifted past this mesh's
    // points; the bounds become not computed. The source may be this mesh.
    void AppendTransformed(const qzxglmesh& source, const qzmatrix4d& matrix);

    qzlist<qzvector3f> point_list;
    qzlist<std::uint32_t> face_indices_list; // three per triangle
    qzlist<qzxface> face_list;               // older form, normally empty after loading
    qzlist<std::uint32_t> face_index_list;   // older form, normally empty after loading

private:
    qzxglbounds m_Bounds;
};
