#pragma once
#include "core/numerics/qzvector3d.h"
#include "scene/objects/qzscene_object.h"

// The base of the training aids' self-drawn objects (flight paths, guidelines, texts): no geometry, a unit
// sphere at the transform's translation, and a depth bias that draws them after the blended entries around
// them. Subclasses draw in DrawCustom. The creator owns it; the scene never deletes it. Render thread.
class qzscene_object_customdraw : public qzscene_object
{
public:
    static constexpr double kDepthBias = -1000.0;

    qzscene_object_customdraw(const qzstring_u8& objectName, const qzmatrix4d& objectTransform);

    bool IsOwnedByScene(int32_t kindList) const override;
    void GetCorners(qzscene_corners& corners) override;
    void GetWorldBox(qzvector3d& boxMin, qzvector3d& boxMax) override;
    void GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius) override;
    bool Cull(qzcamera& cullCamera, const qzcamera& detailCamera, bool inside, bool shadowPass, double distance,
              qzscene_drawlists* drawLists, int32_t kindList) override;
    void SetTransform(const qzmatrix4d& matrix) override;

    bool HasCustomDraw() const override { return true; }

    void DrawCustom(qzrenderer_state* ctx, const qzcamera& camera, const qzmatrix4d& entryTransform, qzxglpatch* patch,
                    int32_t passIndex, const qzrenderer_pipelinestate& drawState,
                    const qzxgltexture_set& passTextures) override = 0;

    qzvector3d world_centre;
    double world_radius = 1.0;
    qzvector3d local_centre;
    double local_radius = 1.0;
    double lod_scale = 1.0;
    double depth_bias = kDepthBias; // m added to the view depth of its entry
};
