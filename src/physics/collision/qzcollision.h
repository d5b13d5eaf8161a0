#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/collision/qzcollision_object.h"
#include "physics/collision/qzcollision_quadtree.h"
#include "physics/collision/qzcollision_sceneentry.h"
#include "physics/model/qzinlinelist.h"

#include <cmath>
#include <cstdint>
#include <string_view>

class qzstring_u8;
class qzxglmesh_d;
struct qzcollision_triangle;
struct qzmatrix4d;

// Ground height under a point: all 0 when nothing was found.
struct qzcollision_heightresult
{
    double height = 0.0;      // m
    int32_t found = 0;        // 1 when a surface was found
    int32_t surface_kind = 0; // that surface's kind (qzcollision_GetSurfaceKind): tells water from land
};

// One static object near a swept sphere and its triangles that the sphere may touch.
struct qzcollision_nearobject
{
    static constexpr uint64_t kMaxTriangles = 128;

    const qzcollision_object* object = nullptr;
    const qzcollision_triangle* triangles[kMaxTriangles] = {};
    uint64_t triangle_count = 0;
};

// The near static objects of a contact record, written by qzcollision::CollectObjects. Entries beyond count
// keep stale data.
struct qzcollision_nearstatic
{
    static constexpr uint64_t kMaxObjects = 8;

    uint64_t count = 0;
    qzcollision_nearobject entries[kMaxObjects];
};

// The static collision world of the loaded scenery: a list of objects it does not own and a quadtree over their
// world boxes. Built and changed (AddObject, Update, RemoveObject, enabled flags) only while no query runs.
// GetHeight keeps its state on the caller's stack and may run on any number of threads at once.
// CollectObjects uses process-wide working storage and runs on the compute thread only. TouchesSphere writes only
// the objects' proximity marks, so it may overlap CollectObjects but not another TouchesSphere.
class qzcollision
{
public:
    static constexpr int kObjectWalkStack = 64;
    static constexpr int kTriangleWalkStack = 32;
    static constexpr int kMaxHeightCandidates = 32;

    qzcollision();
    qzcollision(const qzcollision&) = delete;
    qzcollision& operator=(const qzcollision&) = delete;

    // Deletes the slot's object, then builds one object of the triangles of the collidable entries (names without
    // "_nocollision"), 20 per leaf, with the statistics line. A geometry without collision mesh gets one from its
    // patches after an error line. False, with the slot empty, when nothing was collidable or the tree came out
    // empty. The caller adds the object to a world.
    static bool Build(qzcollision_object*& slot, const qzlist<qzcollision_sceneentry>& entries, const qzstring_u8& name,
                      const qzvector3d& minCell);

    // A new object of the mesh's triangles moved by transform (p' = M p), surface kind 32, 200 per leaf; owned by
    // the caller. Null, after the empty-quadtree warning, when the tree comes out empty (as for an empty mesh).
    static qzcollision_object* BuildFromMesh(const qzxglmesh_d& mesh, const qzmatrix4d& transform,
                                             const qzstring_u8& name, const qzvector3d& minCell);

    // The object takes part in the queries after the next Update. The owner keeps it.
    void AddObject(qzcollision_object* object);

    // Rebuilds the object tree over the current list when an object was added or removed since the last call.
    void Update(const qzvector3d& minCell);

    // Takes the slot's object out of the list and the object tree, deletes it and empties the slot. An empty
    // slot does nothing.
    void RemoveObject(qzcollision_object*& slot);

    // Height of the highest front-facing surface below the point (strictly), along a vertical segment down to
    // -1000 m; with fromAbove the segment starts at 10000 m and the point's own height does not matter.
    // Disabled objects count as well. At most 32 candidate objects are examined.
    qzcollision_heightresult GetHeight(const qzvector3d& point, bool fromAbove) const;

    // The objects (at most 8) and their triangles (at most 128 each) that a sphere of radius swept from start
    // to end may touch. Compute thread only.
    void CollectObjects(const qzvector3d& start, const qzvector3d& end, double radius, qzcollision_nearstatic& out);

    // Whether any enabled object has a triangle within radius in front of the point.
    bool TouchesSphere(const qzvector3d& point, double radius);

    bool NeedsUpdate() const { return m_Rebuild; }

    const qzinlinelist<qzcollision_object*, 128>& GetObjectList() const { return m_Objects; }

    const qzcollision_quadtree& GetObjectTree() const { return m_Tree; }

private:
    qzinlinelist<qzcollision_object*, 128> m_Objects;
    bool m_Rebuild = false; // the list changed since the object tree was built
    qzcollision_quadtree m_Tree;
};

// Fills triangles with the world triangles of the collidable entries, in entry order, each with the surface kind
// of its geometry's name; returns their number. Gives geometries without collision mesh one from their patches.
uint64_t qzcollision_GatherSceneTriangles(const qzlist<qzcollision_sceneentry>& entries,
                                          qzlist<qzcollision_worldtriangle>& triangles);

// Surface kind from a lowercased object name (bit 5 always set): the first rule whose text occurs anywhere in
// the name decides; 32 when none does.
int32_t qzcollision_GetSurfaceKind(std::string_view lowercasedName);

// Adds the triangles of one leaf of the object's tree that a sphere of radius swept from start to end (local
// frame) may touch to the buffer, each triangle once. True when the buffer is full (128 triangles).
bool qzcollision_CollectLeafTriangles(const qzcollision_object& object, const qzcollision_quadtree_node& leaf,
                                      const qzvector3d& localStart, const qzvector3d& localEnd, double radius,
                                      qzcollision_nearobject& buffer);

// True when a component is NaN or infinite. Inline: the contact tests ask it for every point they take.
inline bool qzvector3d_IsInvalid(const qzvector3d& v)
{
    return !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z);
}
