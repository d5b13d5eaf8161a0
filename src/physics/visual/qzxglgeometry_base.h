#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"
#include "physics/visual/qzxglmesh.h"

struct qzvector3d;

// What the simulation reads of a geometry of a mesh file: its name (definitions select geometries by it), its
// placement and its collision mesh. The mesh library derives the full geometry with its patches from this, so
// the simulation stays free of drawing records. Owned by its scene; loading thread, read by the compute thread
// while no load runs.
class qzxglgeometry_base
{
public:
    // Registered so that components can hold typed references to geometries.
    QZ_DECLARE_TYPE(qzxglgeometry_base, void, "qzxglgeometry_base");

    qzxglgeometry_base() = default;
    qzxglgeometry_base(const qzxglgeometry_base&) = delete;
    qzxglgeometry_base& operator=(const qzxglgeometry_base&) = delete;
    virtual ~qzxglgeometry_base() = default;

    const qzstring_u8& GetName() const { return name; }

    void SetName(const qzstring_u8& newName) { name = newName; }

    // Bakes a transform (p' = M p) into the geometry; here only the collision points, whose cached bounds
    // become not computed. The matrix member is left as it is.
    virtual void Transform(const qzmatrix4d& transform);
    // The geometry's box in its own space; here the collision mesh's. False when the box is empty.
    virtual bool GetBoundingBox(qzvector3d& minimum, qzvector3d& maximum);
    // A collision mesh built from the drawn patches; a geometry without patches gives an empty mesh.
    virtual qzxglmesh CreateMeshFromPatchList();

    // Bakes a transform into the collision points alone (scaling a swimmer's hull).
    void TransformCollisionMesh(const qzmatrix4d& transform) { mesh_collision.Transform(transform); }

    qzstring_u8 name;         // 8-bit, as the geometry file stores it
    qzmatrix4d matrix;        // placement in the file's space; identity by default
    qzxglmesh mesh_collision; // may be empty
};
