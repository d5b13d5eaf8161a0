#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "physics/visual/qzxglbounds.h"

#include <cstdint>

class qzxglmesh;
struct qzmatrix4d;

// A collision mesh in float64, for geometry that is assembled from many placed pieces (contest courses) and handed
// to the collision tree: points as double triples, index triples, and the bounds of the mesh it came from. Owned by
// its builder; one thread at a time.
class qzxglmesh_d
{
public:
    qzxglmesh_d() = default;
    // Points widened to float64, indices copied; sphere and box are the source's (computed there on demand).
    explicit qzxglmesh_d(qzxglmesh& source);

    // Appends the source's points transformed by M (p' = M p) and its indices shifted past this mesh's points;
    // the bounds become not computed.
    void AppendTransformed(const qzxglmesh_d& source, const qzmatrix4d& transform);

    void Clear();

    const qzxglbounds& GetBounds() const { return m_Bounds; }

    qzlist<qzvector3d> point_list;
    qzlist<uint32_t> face_indices_list; // three per triangle

private:
    qzxglbounds m_Bounds;
};
