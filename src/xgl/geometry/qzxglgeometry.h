#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"
#include "physics/visual/qzxglbounds.h"
#include "physics/visual/qzxglgeometry_base.h"
#include "xgl/geometry/qzxglpatch.h"

#include <cstdint>

// A named geometry of a mesh file: its patches, placement and collision mesh. One allocation each, owned by its
// scene; loading thread, then read by the drawing and compute threads.
class qzxglgeometry : public qzxglgeometry_base
{
public:
    QZ_DECLARE_TYPE(qzxglgeometry, qzxglgeometry_base, "qzxglgeometry");

    qzxglgeometry() = default;
    // Takes the patches over (the source list is left empty).
    qzxglgeometry(const qzstring_u8& geometryName, const qzmatrix4d& placement, qzlist<qzxglpatch>& patches);

    // Bounds of every patch position in the geometry's own space (its matrix is not applied; the collision mesh
    // takes no part), each cached until Transform or UpdateBounds(true). False, with the empty box, without
    // positions.
    bool GetBoundingBox(qzvector3d& minimum, qzvector3d& maximum) override;
    // Radius 0 at the origin without positions.
    void GetBoundingSphere(qzvector3d& centre, double& radius);
    // The box of the patch positions moved by M; never cached. False when empty.
    bool GetTransformedBoundingBox(const qzmatrix4d& transform, qzvector3d& minimum, qzvector3d& maximum) const;
    // With reset, marks the geometry's bounds not computed first; then computes box, sphere and every patch's
    // bounds (the patches' caches are not reset).
    void UpdateBounds(bool reset);
    // Bakes M into the collision mesh and every patch (normals by its rotation part) and resets the geometry's
    // bounds; within 1e-7 of the identity nothing happens. The matrix member is left as it is.
    void Transform(const qzmatrix4d& transform) override;
    // The patches' positions and triangles, welded; an empty mesh and an error line when some patch has no
    // vertices, no positions or no triangles.
    qzxglmesh CreateMeshFromPatchList() override;

    int32_t id = -1; // target of references' ref_id within the file
    qzstring_u8 tag;
    qzlist<qzxglpatch> patch_list;

private:
    qzxglbounds m_Bounds;
};
