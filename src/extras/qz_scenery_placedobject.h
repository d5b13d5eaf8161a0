#pragma once
#include "core/numerics/qzmatrix3f.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"

#include <cstdint>

class qzcollision_object;
class qzscene;
class qzxglgeometry;

// One contest geometry (a pylon, pad, limbo bar or marker) put into the scene and given a static collision
// object. Owns both: destroying the record takes them out of the scene and the collision world. Held by value in
// its owner's lists and moved, never copied; a moved-from record holds nothing. Every placing leaves the object
// hidden and not solid until its owner shows it. Render thread, between or inside frame steps, never during
// the compute step.
class qz_scenery_placedobject
{
public:
    // On-the-ground marker: a scenery position whose z lies below this stands on the ground under it.
    static constexpr double kGroundMarker = -9999.0; // m
    // Draped vertices float this far over the terrain so the ground does not show through them.
    static constexpr double kDrapeClearance = 0.005; // m

    qz_scenery_placedobject() = default;
    qz_scenery_placedobject(qz_scenery_placedobject&& other) noexcept;
    qz_scenery_placedobject& operator=(qz_scenery_placedobject&& other) noexcept;
    qz_scenery_placedobject(const qz_scenery_placedobject&) = delete;
    qz_scenery_placedobject& operator=(const qz_scenery_placedobject&) = delete;
    ~qz_scenery_placedobject(); // Destroy

    // Ground height under the point searched from it downwards (from 10000 m with fromAbove), with the scenery's
    // water rule; 0 when nothing is found or no collision world is loaded.
    static double GetGroundHeight(const qzvector3d& point, bool fromAbove);
    // Sets a marked position's z to the ground height under it, searched from above; false, and the position
    // left alone, when it carries no marker.
    static bool ResolveGroundMarker(qzvector3d& position);

    // Destroys what the record held, then builds the geometry's collision object (its collision mesh, else one
    // from its patches; none, with a warning, when neither has triangles) switched off and outside the world, and
    // adds a hidden mesh object to the current scene (none without a scene). False, logged, for a null geometry.
    bool Place(qzxglgeometry* geometry, const qzmatrix4d& transform, bool castsShadow);
    // Lays a flat geometry onto the terrain: turned by rotation about its own transform and standing on the
    // ground under position; every vertex of its patches scaled, then draped kDrapeClearance over the ground
    // under it (the geometry's vertex data changes); raised by heightOffset and placed casting no shadow. False,
    // logged, for a null geometry or a value that is not finite.
    bool PlaceOnGround(qzxglgeometry* geometry, const qzvector3f& groundPosition, const qzmatrix3f& rotation,
                       const qzvector3f& scale, float heightOffset);
    // Takes the collision object out of the current collision world and deletes it, and removes the scene object
    // from the scene that holds it. A second call does nothing.
    void Destroy();

    // Adds the collision object to the current collision world (which then rebuilds), switched off; false when
    // there is no object or no world.
    bool AddToCollisionWorld();
    // The scene object's visible flag and the collision object's enabled flag; nothing where there is none.
    void SetVisible(bool visible);
    void SetSolid(bool solid);

    qzxglgeometry* GetGeometry() const { return m_Geometry; }

    const qzmatrix4d& GetTransform() const { return m_Transform; }

    bool CastsShadow() const { return m_CastsShadow != 0; }

    int32_t GetSceneObjectId() const { return m_SceneObjectId; }

    const qzcollision_object* GetCollisionObject() const { return m_CollisionObject; }

private:
    void TakeFrom(qz_scenery_placedobject& other);

    qzxglgeometry* m_Geometry = nullptr; // of the owner's loaded geometry file; not owned
    qzmatrix4d m_Transform;              // geometry to world
    int32_t m_CastsShadow = 0;
    int32_t m_SceneObjectId = -1;                    // -1 while there is no scene object
    qzcollision_object* m_CollisionObject = nullptr; // owned
    // The scene that holds the object: an ID means nothing to a scene made after it.
    qzscene* m_Scene = nullptr;
};
