#pragma once
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene_bounds.h"

#include <cstdint>

// The scene object of a static geometry: a scenery mesh, a grouped or fading scenery object, or a static mesh of
// a model's visual node. Keeps the geometry's bounds in object and world space (world ones only recomputed by
// SetTransform) and culls itself by frustum, level of detail, view distance and an optional distance limit. Made
// by the scene's add operations, the scenery loader and the model visuals; render thread.
class qzscene_object_mesh : public qzscene_object
{
public:
    // The object takes the geometry's name; the geometry (not owned) gives the parts and the local bounds.
    qzscene_object_mesh(qzxglgeometry* meshGeometry, const qzmatrix4d& meshTransform, uint64_t kindFlags,
                        bool castsShadow, int32_t partMode, bool distanceLimited);

    // The object-space box carried into the world: a tighter hull than the world box.
    void GetCorners(qzscene_corners& corners) override;
    void GetWorldBox(qzvector3d& boxMin, qzvector3d& boxMax) override;
    void GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius) override;
    // Frustum (skipped when inside), distance limit (every pass), then outside shadow passes level of detail
    // (not for an orthographic detail camera) and view distance. With draw lists, one entry for a single part,
    // else one per part in the frustum. A non-finite position is always culled.
    bool Cull(qzcamera& cullCamera, const qzcamera& detailCamera, bool inside, bool shadowPass, double distance,
              qzscene_drawlists* drawLists, int32_t kindList) override;
    // Recomputes the world bounds of the object and of every part.
    void SetTransform(const qzmatrix4d& matrix) override;

    double lod_scale = 1.0;       // detail scale of the level-of-detail test
    uint8_t distance_limited = 0; // 1: culled beyond the distance the pass gives
    qzscene_bounds local_bounds;  // the geometry's sphere and box
    qzscene_bounds world_bounds;
    float shadow_param = 0.0f; // no-shadow value fed to the photo-scenery shadow pass; 1 = casts none
};
