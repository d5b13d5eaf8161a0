#pragma once
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "renderer/qzrenderer_mesh.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene_bounds.h"
#include "xgl/shaders/object/qzxglshader_billboard.h"
#include "xgl/textures/qztexture_ref.h"

class qzscene;

// A sprite of constant size on screen: marks the viewpoint of a photo sphere and disappears while the view is
// drawn from that sphere. Made by the scenery bridge for each photo sphere, in kind list 8, deleted by the scene
// with the scenery. Render thread.
class qzscene_object_billboard : public qzscene_object
{
public:
    static constexpr double kMinAlpha = 0.005; // below it the billboard is hidden

    // Shares the texture; makes the "so_bb" quad through the current renderer (none without one).
    qzscene_object_billboard(qzscene* ownerScene, const qztexture_ref& textureRef, const qzvector3d& position,
                             const qzvector3d& sizeFactors, int32_t photoSphereIndex);
    ~qzscene_object_billboard() override;

    void GetCorners(qzscene_corners& corners) override;
    void GetWorldBox(qzvector3d& boxMin, qzvector3d& boxMax) override;
    void GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius) override;
    // Culled when transparent, while the view is taken from its own photo sphere, or outside the frustum.
    bool Cull(qzcamera& cullCamera, const qzcamera& detailCamera, bool inside, bool shadowPass, double distance,
              qzscene_drawlists* drawLists, int32_t kindList) override;
    void SetTransform(const qzmatrix4d& matrix) override;

    bool HasCustomDraw() const override { return true; }

    // World size = camera distance × size × tan(window width / 4), so the sprite keeps its size on screen.
    void DrawCustom(qzrenderer_state* ctx, const qzcamera& camera, const qzmatrix4d& entryTransform, qzxglpatch* patch,
                    int32_t passIndex, const qzrenderer_pipelinestate& drawState,
                    const qzxgltexture_set& passTextures) override;

    qzscene* scene = nullptr; // its current view index hides the marker of that photo sphere
    qzscene_bounds world_bounds;
    qztexture_ref texture;
    qzrenderer_mesh quad; // "so_bb"
    qzxglshader_billboard shader;
    qzvector4d color{1.0, 1.0, 1.0, 1.0};
    qzvector3d size;
    int32_t photo_sphere_index = -1; // negative: never hidden
};
