#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene_bounds.h"
#include "xgl/shaders/lads/qzxglshader_lads_billboard.h"

class qzgraphics;
class qztexture_ref;

// One camera-facing quad of a model's smoke-trail node: the node moves, sizes, rotates and colours it from its
// particles each frame and the object draws the node's billboard mesh with it. Added to kind list 6 by
// qzscene::AddBillboard and deleted by the scene with its model. Render thread.
class qzscene_object_ladsbillboard : public qzscene_object
{
public:
    static constexpr double kMinIntensity = 0.005; // below it the billboard is not drawn

    // node and texture are not owned; the texture is the reference the node's draw entry holds.
    qzscene_object_ladsbillboard(const qzstring_u8& objectName, qzgraphics* ownerNode, qztexture_ref* textureRef,
                                 const qzvector3d& billboardSize);

    void GetCorners(qzscene_corners& corners) override;
    void GetWorldBox(qzvector3d& boxMin, qzvector3d& boxMax) override;
    void GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius) override;
    // Culled when disabled, too faint, or outside the frustum; one blended entry. No level of detail.
    bool Cull(qzcamera& cullCamera, const qzcamera& detailCamera, bool inside, bool shadowPass, double distance,
              qzscene_drawlists* drawLists, int32_t kindList) override;
    // Smoke casts no shadow and stays out of the reflection and depth passes (2, 3 and 4).
    bool PrepareDraw(qzrenderer_state* ctx, qzxglpatch* patch, const qzcamera& camera, int32_t passIndex) override;
    // Sphere at the translation with the largest size as radius; box from the translation to it plus the size.
    void SetTransform(const qzmatrix4d& matrix) override;
    void Update(const qzcamera& camera, double simulationTime) override;

    bool HasCustomDraw() const override { return true; }

    void DrawCustom(qzrenderer_state* ctx, const qzcamera& camera, const qzmatrix4d& entryTransform, qzxglpatch* patch,
                    int32_t passIndex, const qzrenderer_pipelinestate& drawState,
                    const qzxgltexture_set& passTextures) override;

    qzscene_bounds world_bounds;
    qzgraphics* node = nullptr;       // not owned
    qztexture_ref* texture = nullptr; // not owned
    qzxglshader_lads_billboard shader;
    qzvector3d size;    // width, height, depth; depth only reaches the bounds
    double angle = 0.0; // degrees
    qzvector3d color{1.0, 1.0, 1.0};
    double intensity = 0.0;
    qzvector4d mix_color{1.0, 1.0, 1.0, 1.0};
};
