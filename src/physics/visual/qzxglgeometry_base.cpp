#include "physics/visual/qzxglgeometry_base.h"

#include "core/numerics/qzvector3d.h"

void qzxglgeometry_base::DeclareMembers(qztype&)
{
    // The file's keys belong to the full geometry record of the mesh library.
}

QZ_REGISTER_TYPE(qzxglgeometry_base);

void qzxglgeometry_base::Transform(const qzmatrix4d& transform)
{
    mesh_collision.Transform(transform);
}

bool qzxglgeometry_base::GetBoundingBox(qzvector3d& minimum, qzvector3d& maximum)
{
    mesh_collision.GetBoundingBox(minimum, maximum);
    return mesh_collision.IsBoxComputed();
}

qzxglmesh qzxglgeometry_base::CreateMeshFromPatchList()
{
    return qzxglmesh();
}
