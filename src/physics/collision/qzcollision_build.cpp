/*
 * Turns scenery entries or a single mesh into static collision objects. Build gets its triangles
 * from qzcollision_GatherSceneTriangles, which filters the entries and places their meshes in the
 * world, while BuildFromMesh takes one mesh directly. Both routes go through AppendTriangles and
 * end in BuildFromWorldTriangles, and an object whose tree comes out empty is deleted at once.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_log.h"
#include "physics/collision/qzcollision_object.h"
#include "physics/collision/qzcollision_sceneentry.h"
#include "physics/visual/qzxglgeometry_base.h"
#include "physics/visual/qzxglmesh.h"
#include "physics/visual/qzxglmesh_d.h"

#include <string_view>
#include <type_traits>

namespace
{
// A flat strip still gets a box with volume, so the quadtree can split it.
constexpr double kBoxPadding = 0.01; // m

qzvector3d Widen(const qzvector3f& p)
{
    return {p.x, p.y, p.z};
}

// The triangles of one mesh moved into the world, with one surface kind.
template <typename Point>
void AppendTriangles(const qzlist<Point>& points, const qzlist<uint32_t>& indices, const qzmatrix4d& toWorld,
                     int32_t surfaceKind, qzlist<qzcollision_worldtriangle>& out)
{
    const auto point = [&](uint32_t index)
    {
        // An index past the end of the point list yields a default vector instead of a read beyond
        // the buffer.
        if (index >= points.count)
        {
            return qzvector3d{};
        }
        if constexpr (std::is_same_v<Point, qzvector3f>)
        {
            return qzcollision_quadtree::TransformPoint(toWorld, Widen(points.data[index]));
        }
        else
        {
            return qzcollision_quadtree::TransformPoint(toWorld, points.data[index]);
        }
    };
    // One or two indices left over at the end are dropped: seven indices give two triangles. An
    // empty list never enters the loop.
    for (uint64_t i = 0; i + 2 < indices.count; i += 3)
    {
        out.EmplaceBack(qzcollision_worldtriangle{point(indices.data[i]), point(indices.data[i + 1]),
                                                  point(indices.data[i + 2]), surfaceKind});
    }
}
} // namespace

// Works in two passes: the first filters the entries and counts their triangles, the second writes
// them, so the output is reserved once at its final size. Earlier contents of the output are
// discarded.
uint64_t qzcollision_GatherSceneTriangles(const qzlist<qzcollision_sceneentry>& entries,
                                          qzlist<qzcollision_worldtriangle>& triangles)
{
    struct retained
    {
        const qzcollision_sceneentry* entry;
        int32_t surface_kind;
    };

    qzlist<retained> kept;
    kept.Reserve(entries.count);
    uint64_t total = 0;
    for (uint64_t i = 0; i < entries.count; ++i)
    {
        const qzcollision_sceneentry& entry = entries.data[i];
        qzxglgeometry_base* geometry = entry.geometry;
        if (geometry == nullptr)
        {
            continue;
        }
        qzstring_u8 name = geometry->GetName();
        name.ToLower();
        // The name was lowered first, so the marker matches in whatever case the geometry spells
        // it.
        if (name.FindView("_nocollision") >= 0)
        {
            continue;
        }
        const int32_t surfaceKind = qzcollision_GetSurfaceKind(std::string_view(name.GetData(), name.GetLength()));
        // The mesh made from the patches is swapped into the geometry and stays there, so a later
        // gather finds its faces and need not build them again.
        if (!geometry->mesh_collision.HasFaces())
        {
            qzsysdebug::Debug(true, "qzcollision", "(object '%s' has no mesh!)\n", geometry->GetName());
            qzxglmesh built = geometry->CreateMeshFromPatchList();
            geometry->mesh_collision.Swap(built);
        }
        if (geometry->mesh_collision.face_indices_list.count < 3)
        {
            continue;
        }
        kept.PushBack({&entry, surfaceKind});
        // The integer division agrees with the loop in AppendTriangles, which also ignores
        // leftover indices.
        total += geometry->mesh_collision.face_indices_list.count / 3;
    }

    triangles.Clear();
    triangles.Reserve(total);
    for (uint64_t i = 0; i < kept.count; ++i)
    {
        const qzxglmesh& mesh = kept.data[i].entry->geometry->mesh_collision;
        AppendTriangles(mesh.point_list, mesh.face_indices_list, kept.data[i].entry->matrix, kept.data[i].surface_kind,
                        triangles);
    }
    return triangles.count;
}

bool qzcollision::Build(qzcollision_object*& slot, const qzlist<qzcollision_sceneentry>& entries,
                        const qzstring_u8& name, const qzvector3d& minCell)
{
    // The old object goes before the new one is tried, so after a false return the slot is null
    // and the previous object is gone.
    delete slot;
    slot = nullptr;
    qzlist<qzcollision_worldtriangle> triangles;
    if (qzcollision_GatherSceneTriangles(entries, triangles) == 0)
    {
        return false;
    }
    qzcollision_object* object = new qzcollision_object();
    object->SetName(name);
    if (!object->BuildFromWorldTriangles(triangles.data, triangles.count, 20, minCell, true, kBoxPadding, kBoxPadding))
    {
        delete object;
        return false;
    }
    slot = object;
    return true;
}

// The caller owns the returned object; null means that the tree came out empty. All triangles get
// surface kind 32, and a leaf aims at 200 triangles where Build uses 20.
qzcollision_object* qzcollision::BuildFromMesh(const qzxglmesh_d& mesh, const qzmatrix4d& transform,
                                               const qzstring_u8& name, const qzvector3d& minCell)
{
    qzlist<qzcollision_worldtriangle> triangles;
    triangles.Reserve(mesh.face_indices_list.count / 3);
    AppendTriangles(mesh.point_list, mesh.face_indices_list, transform, 32, triangles);
    qzcollision_object* object = new qzcollision_object();
    object->SetName(name);
    if (!object->BuildFromWorldTriangles(triangles.data, triangles.count, 200, minCell, false, kBoxPadding, 0.0))
    {
        delete object;
        return nullptr;
    }
    return object;
}
