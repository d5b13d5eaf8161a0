/*
 * Turns one geometry into a drawn scene object and a static collision object held by a single
 * record. Place builds both, the drawn one disabled and the collision one outside the world;
 * PlaceOnGround first shapes the geometry to the terrain and then hands it to Place.
 * AddToCollisionWorld, SetVisible and SetSolid bring the two into play separately. Destroy runs
 * before a new placing, on move assignment and at destruction, so it must cope with a record that
 * holds only one of them or neither. The scene or collision world may have changed meanwhile, so
 * Destroy checks the current one before removing anything from it.
 */
#include "extras/qz_scenery_placedobject.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"
#include "physics/collision/qzcollision_object.h"
#include "physics/visual/qzxglmesh.h"
#include "physics/visual/qzxglmesh_d.h"
#include "scene/objects/qzscene_object.h"
#include "scene/objects/qzscene_object_mesh.h"
#include "scene/qzscene.h"
#include "sim/qzsim_placement.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr char kPlacedObjectModule[] = "qz_scenery_placedobject";

// Contest geometry is the scene's own-geometry kind.
constexpr int32_t kContestKindList = 6;

// The finest cells of a contest object's triangle tree, as the scenery's own static object.
constexpr qzvector3d kContestMinCell = {4.0, 4.0, 40.0}; // m

// Ground is searched from this far above a point, so a vertex resting just under a rise still finds it.
constexpr double kSearchLift = 5.0; // m

// A marked position is searched from far above any scenery.
constexpr double kMarkerSearchHeight = 100000.0; // m

// A single NaN or infinite element fails the whole matrix, so Place can refuse it before building
// anything.
bool IsFiniteMatrix(const qzmatrix4d& m)
{
    return std::all_of(std::begin(m.m), std::end(m.m), [](double v) { return std::isfinite(v); });
}

bool IsFiniteVector(const qzvector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFiniteMatrix(const qzmatrix3f& m)
{
    return std::all_of(std::begin(m.m), std::end(m.m), [](float v) { return std::isfinite(v); });
}

// The matrix is stored by columns with the translation in elements 12 to 14: an identity matrix
// with 10 in element 12 takes x = 1 to 11.
qzvector3d ApplyPlacement(const qzmatrix4d& m, double x, double y, double z)
{
    return {m.m[0] * x + m.m[4] * y + m.m[8] * z + m.m[12], m.m[1] * x + m.m[5] * y + m.m[9] * z + m.m[13],
            m.m[2] * x + m.m[6] * y + m.m[10] * z + m.m[14]};
}

// The collision shape of a geometry: its own collision mesh when it has one, else its drawn patches.
qzxglmesh_d CollisionShape(qzxglgeometry& geometry)
{
    if (geometry.mesh_collision.HasFaces())
    {
        return qzxglmesh_d(geometry.mesh_collision);
    }
    qzxglmesh fromPatches = geometry.CreateMeshFromPatchList();
    return qzxglmesh_d(fromPatches);
}

// Whether the scene already holds a contest object of the geometry, whose renderer data the new one shares.
bool SceneHasGeometry(const qzscene& scene, const qzxglgeometry* geometry)
{
    // Geometries are compared by address, so the same model loaded twice counts as two and gets
    // its meshes created for each.
    const qzlist<qzscene_object*>& list = scene.kind_lists[kContestKindList];
    return std::any_of(list.begin(), list.end(), [&](const qzscene_object* o) { return o->geometry == geometry; });
}
} // namespace

qz_scenery_placedobject::qz_scenery_placedobject(qz_scenery_placedobject&& other) noexcept
{
    TakeFrom(other);
}

qz_scenery_placedobject& qz_scenery_placedobject::operator=(qz_scenery_placedobject&& other) noexcept
{
    // Without this test a self-move would destroy the very objects it is about to take.
    if (this != &other)
    {
        Destroy();
        TakeFrom(other);
    }
    return *this;
}

qz_scenery_placedobject::~qz_scenery_placedobject()
{
    Destroy();
}

// Overwrites the handles without releasing them, so the receiver must hold nothing: the move
// constructor starts from the defaults and the assignment calls Destroy first. Blanking the
// source's handles keeps its destructor from removing what has moved.
void qz_scenery_placedobject::TakeFrom(qz_scenery_placedobject& other)
{
    m_Geometry = other.m_Geometry;
    m_Transform = other.m_Transform;
    m_CastsShadow = other.m_CastsShadow;
    m_SceneObjectId = other.m_SceneObjectId;
    m_CollisionObject = other.m_CollisionObject;
    m_Scene = other.m_Scene;
    other.m_SceneObjectId = -1;
    other.m_CollisionObject = nullptr;
    other.m_Scene = nullptr;
}

double qz_scenery_placedobject::GetGroundHeight(const qzvector3d& point, bool fromAbove)
{
    return qzsim::GetGroundHeight(point, fromAbove).height;
}

bool qz_scenery_placedobject::ResolveGroundMarker(qzvector3d& position)
{
    // The marker is strictly below the limit: -10000 is resolved, -9999 is an ordinary height.
    // Written as a negation, the test also leaves a NaN height alone.
    if (!(position.z < kGroundMarker))
    {
        return false;
    }
    position.z = kMarkerSearchHeight;
    position.z = GetGroundHeight(position, true);
    return true;
}

bool qz_scenery_placedobject::Place(qzxglgeometry* geometry, const qzmatrix4d& transform, bool castsShadow)
{
    // Runs before the checks, so a refused call leaves the record without objects instead of with
    // the old ones.
    Destroy();
    if (geometry == nullptr)
    {
        qzsysdebug::Debug(true, kPlacedObjectModule, "(Place refused: null geometry)\n");
        return false;
    }
    if (!IsFiniteMatrix(transform))
    {
        qzsysdebug::Debug(true, kPlacedObjectModule, "(Place refused: transform of geometry '%s' not finite)\n",
                          geometry->GetName());
        return false;
    }
    m_Geometry = geometry;
    m_Transform = transform;
    m_CastsShadow = castsShadow ? 1 : 0;

    const qzxglmesh_d shape = CollisionShape(*geometry);
    // Three indices make one triangle. A shape with less still gets its drawn object below, but
    // SetSolid and AddToCollisionWorld then have nothing to act on.
    if (shape.point_list.count == 0 || shape.face_indices_list.count < 3)
    {
        qzsysdebug::Debug(false, kPlacedObjectModule,
                          "WARNING: geometry '%s' has no triangles, placed without collision\n", geometry->GetName());
    }
    else
    {
        m_CollisionObject = qzcollision::BuildFromMesh(shape, transform, geometry->GetName(), kContestMinCell);
        if (m_CollisionObject != nullptr)
        {
            m_CollisionObject->SetEnabled(false);
        }
    }

    qzscene* scene = qzscene::GetCurrent();
    // Having no scene is no failure: the collision object is kept and the record simply has
    // nothing to show.
    if (scene == nullptr)
    {
        return true;
    }
    // Must be asked before the new object is added, which would otherwise be found itself and
    // leave the geometry without meshes.
    if (!SceneHasGeometry(*scene, geometry))
    {
        scene->CreateMeshes(*geometry);
    }
    // The kind mask here and the list given to AddObject come from the same index and must stay in
    // step.
    qzscene_object_mesh* object =
        new qzscene_object_mesh(geometry, transform, qzscene_object::kKindMasks[kContestKindList], castsShadow,
                                qzscene_object::kPartsByPatch, false);
    object->enabled = 0;
    const int32_t id = scene->AddObject(kContestKindList, object);
    // The scene did not take the object, so it is still ours to delete; after a valid id only the
    // id and the scene are remembered.
    if (id < 0)
    {
        delete object;
        return true;
    }
    m_SceneObjectId = id;
    m_Scene = scene;
    return true;
}

bool qz_scenery_placedobject::PlaceOnGround(qzxglgeometry* geometry, const qzvector3f& groundPosition,
                                            const qzmatrix3f& rotation, const qzvector3f& scale, float heightOffset)
{
    // What the record held goes first: the ground queries count switched-off objects too, and would find it.
    Destroy();
    if (geometry == nullptr)
    {
        qzsysdebug::Debug(true, kPlacedObjectModule, "(PlaceOnGround refused: null geometry)\n");
        return false;
    }
    // The geometry's own matrix is checked as well, since it is multiplied into the placement and
    // from there into the vertices.
    if (!IsFiniteVector(groundPosition) || !IsFiniteMatrix(rotation) || !IsFiniteVector(scale) ||
        !std::isfinite(heightOffset) || !IsFiniteMatrix(geometry->matrix))
    {
        qzsysdebug::Debug(true, kPlacedObjectModule, "(PlaceOnGround refused: geometry '%s' with values not finite)\n",
                          geometry->GetName());
        return false;
    }
    const double ground =
        GetGroundHeight(qzvector3d{groundPosition.x, groundPosition.y, double(groundPosition.z) + kSearchLift}, false);

    qzmatrix3d turn;
    std::copy(std::begin(rotation.m), std::end(rotation.m), std::begin(turn.m));
    qzmatrix4d local;
    qzmatrix4d::MultiplyMatrix3d(turn, geometry->matrix, local);
    // The ground position is added to the geometry's own translation, so a model with an offset
    // origin keeps that offset. The marked height of the position is replaced by the ground found
    // under it.
    local.m[12] += groundPosition.x;
    local.m[13] += groundPosition.y;
    local.m[14] += ground;

    const qzvector3d vertexScale = {scale.x, scale.y, scale.z};
    for (qzxglpatch& patch : geometry->patch_list)
    {
        const int32_t offset = patch.GetVectorOffset(qzxglpatch::kKindPosition);
        if (offset < 0)
        {
            continue;
        }
        const uint64_t vertexCount = patch.GetVertexCount();
        // Scaling comes before draping, because the ground must be sampled where the vertex
        // finally lies. It changes the geometry itself, so a second call on the same geometry
        // scales it again.
        patch.ScalePositions(vertexScale, 0, vertexCount);
        for (uint64_t v = 0; v < vertexCount; ++v)
        {
            // The stride and the offset count floats, not bytes: with a vf_size of 8 and offset 0,
            // vertex 2 starts at float 16.
            float* p = patch.vertices.data + v * uint64_t(patch.vf_size) + uint64_t(offset);
            const qzvector3d world = ApplyPlacement(local, p[0], p[1], double(p[2]) + kSearchLift);
            // Turns a world height back into a local one, which holds for an upright, unscaled z
            // axis. With the pad at 12.0 m and ground at 12.3 m under the vertex, p[2] becomes
            // 0.305 and the vertex lies at 12.305 m. Its former height is lost.
            p[2] = float(GetGroundHeight(world, false) - local.m[14] + kDrapeClearance);
        }
        patch.ResetBounds();
    }
    geometry->UpdateBounds(true);

    qzmatrix4d placed = local;
    // Added only after draping, which would otherwise cancel it: an offset of 0.02 m lifts the
    // whole shape evenly above the terrain.
    placed.m[14] += heightOffset;
    return Place(geometry, placed, false);
}

void qz_scenery_placedobject::Destroy()
{
    if (m_CollisionObject != nullptr)
    {
        qzcollision* world = qzcollision_GetCurrent();
        // Find returns an index below the count only for an object in the list; the current world
        // may never have received this one.
        if (world != nullptr && world->GetObjectList().Find(m_CollisionObject) < world->GetObjectList().count)
        {
            world->RemoveObject(m_CollisionObject);
        }
        else
        {
            // Never added (pads and markers), or its world is gone: nothing to rebuild.
            delete m_CollisionObject;
            m_CollisionObject = nullptr;
        }
    }
    if (m_SceneObjectId >= 0)
    {
        // The remembered scene is only compared, not used, until it proves to be the current one;
        // otherwise the id is just forgotten.
        if (m_Scene != nullptr && qzscene::GetCurrent() == m_Scene)
        {
            m_Scene->RemoveObject(m_SceneObjectId);
        }
        m_SceneObjectId = -1;
        m_Scene = nullptr;
    }
}

bool qz_scenery_placedobject::AddToCollisionWorld()
{
    qzcollision* world = qzcollision_GetCurrent();
    if (world == nullptr || m_CollisionObject == nullptr)
    {
        return false;
    }
    // Happens on repeated calls too, so an object that was already solid must be switched on again
    // with SetSolid. The search below keeps it from being added twice.
    m_CollisionObject->SetEnabled(false);
    if (world->GetObjectList().Find(m_CollisionObject) >= world->GetObjectList().count)
    {
        world->AddObject(m_CollisionObject);
    }
    return true;
}

void qz_scenery_placedobject::SetVisible(bool visible)
{
    // The id has meaning only in the scene that issued it; in another scene it could name a
    // different object.
    if (m_SceneObjectId < 0 || m_Scene == nullptr || qzscene::GetCurrent() != m_Scene)
    {
        return;
    }
    if (qzscene_object* object = m_Scene->FindObject(m_SceneObjectId))
    {
        object->enabled = visible ? 1 : 0;
    }
}

void qz_scenery_placedobject::SetSolid(bool solid)
{
    if (m_CollisionObject != nullptr)
    {
        m_CollisionObject->SetEnabled(solid);
    }
}
