#pragma once
#include "core/qzstring_u8.h"
#include "core/qztype.h"
#include "physics/qzxglmesh.h"

// One named mesh of a model's geometry scene, as far as the model record and the simulation need it: references
// in a definition name geometries by this name, and hulls and swimmers read its collision mesh. Owned by the
// geometry scene; loading thread, read by the compute thread while no load runs.
// TODO: patches and the bounding box join once the geometry loader exists; until then scenes are filled only by
// tests, and nothing reads more than the name and the collision mesh.
class qzxglgeometry
{
public:
    // Registered so that components can hold typed references to geometries; the members are the file's.
    QZ_DECLARE_TYPE(qzxglgeometry, void, "qzxglgeometry") { static_cast<void>(type); }

    const qzstring_u8& GetName() const { return m_Name; }

    void SetName(const qzstring_u8& name) { m_Name = name; }

    // Bakes a transform (p' = M p) into the collision points; the mesh's cached bounds become not computed.
    void TransformCollisionMesh(const qzmatrix4d& matrix) { mesh_collision.Transform(matrix); }

    qzxglmesh mesh_collision; // may be empty; built from the patches on demand by the mesh library

private:
    qzstring_u8 m_Name; // 8-bit, as the geometry file stores it
};
