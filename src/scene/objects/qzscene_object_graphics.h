#pragma once
#include "core/memory/qzfunction.h"
#include "core/numerics/qzmatrix4d.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene_bounds.h"

#include <cstdint>

class qzgraphics;
class qzscenemodel;
struct qzscene_cullsettings;

// One geometry of a model's visual node as a scene object: each frame it takes the node's transform (N × B, B
// the geometry's placement in the node), asks the node for custom geometry and bounds, blend overrides, depth
// bias and per-geometry visibility, and hides interior parts where the view does not need them. Made by the
// scene when it adds a model; owned and deleted by the scene. Render thread.
class qzscene_object_graphics : public qzscene_object
{
public:
    // The scene's per-draw test of one patch of the object.
    using visibilitycallback = qzfunction<bool(qzscene_object_graphics&, qzxglpatch*, const qzcamera&, int32_t)>;

    // geometry may be null (the node's custom geometry then); settings are the scene's and outlive the object.
    qzscene_object_graphics(const qzstring_u8& objectName, qzgraphics* graphicsNode, qzxglgeometry* objectGeometry,
                            const qzmatrix4d& baseTransform, bool castsShadow, const visibilitycallback& callback,
                            int32_t modelId, bool ownModel, qzscenemodel* sceneModel,
                            const qzscene_cullsettings* settings);

    bool IsOwnModel() const override { return own_model != 0; }

    bool IsOwnedByScene(int32_t) const override { return true; }

    void GetCorners(qzscene_corners& corners) override;
    void GetWorldBox(qzvector3d& boxMin, qzvector3d& boxMax) override;
    void GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius) override;
    bool Cull(qzcamera& cullCamera, const qzcamera& detailCamera, bool inside, bool shadowPass, double distance,
              qzscene_drawlists* drawLists, int32_t kindList) override;
    bool PrepareDraw(qzrenderer_state* ctx, qzxglpatch* patch, const qzcamera& camera, int32_t passIndex) override;
    void Update(const qzcamera& camera, double simulationTime) override;

    // The oriented test of a part's local box against the camera's frustum carried into object space.
    bool IsBoxInCameraSpace(const qzscene_bounds& localBounds, const qzcamera& camera) const;

    // The scene's visibility rule: interior parts leave the shadow depth pass when ShadowSkipInterior is set, and
    // small ones stay out of every view but the interior ones.
    static bool IsPartVisible(const qzscene_cullsettings& settings, const qzscene_object_graphics& object,
                              const qzxglpatch* patch, const qzcamera& camera, int32_t passIndex);

    qzgraphics* node = nullptr; // not owned
    qzscene_bounds local_bounds;
    qzscene_bounds world_bounds;
    qzmatrix4d base_transform;
    visibilitycallback visibility_callback;
    int32_t model_id = -1;
    uint8_t own_model = 0;
    qzscenemodel* model = nullptr;                  // not owned; the per-view values the node reads
    const qzscene_cullsettings* settings = nullptr; // the scene's

private:
    // Sends a rebuilt custom geometry's vertices to the renderer: each patch's floats at offset 0 of its buffer.
    static void UploadCustomGeometry(qzxglgeometry& custom);
    double GetDepth(const qzscene_object_part& part, const qzcamera& camera) const;
};
