#pragma once
#include "core/numerics/qzvector3d.h"
#include "scene/objects/qzscene_object.h"

// The base of the training aids' geometry objects (grids, feature models): an optional geometry culled by its
// bounding sphere. The creator owns it, adds it to the scene and deletes it after removing it; the scene never
// does. Render thread.
class qzscene_object_extras : public qzscene_object
{
public:
    // Named after the geometry ("unknown" without one); the geometry (not owned) gives the parts and the sphere.
    qzscene_object_extras(qzxglgeometry* extrasGeometry, const qzmatrix4d& extrasTransform, int32_t partMode);

    bool IsOwnedByScene(int32_t kindList) const override;
    void GetCorners(qzscene_corners& corners) override;
    void GetWorldBox(qzvector3d& boxMin, qzvector3d& boxMax) override;
    void GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius) override;
    bool Cull(qzcamera& cullCamera, const qzcamera& detailCamera, bool inside, bool shadowPass, double distance,
              qzscene_drawlists* drawLists, int32_t kindList) override;
    // Moves the centre; the radius stays the geometry's, whatever the matrix scales.
    void SetTransform(const qzmatrix4d& matrix) override;

    // The culling both training-aid bases share: level of detail (in shadow passes too, not for an orthographic
    // detail camera), the sphere against the frustum unless inside, view distance outside shadow passes; then one
    // entry per part at the object's centre depth, or, for a self-drawn object without parts, one entry with no
    // patch (blended for objects marked self-drawn) at that depth plus depthBias.
    static bool CullSphere(qzscene_object& object, const qzvector3d& centre, double radius, double lodScale,
                           bool selfDrawn, double depthBias, qzcamera& cullCamera, const qzcamera& detailCamera,
                           bool inside, bool shadowPass, qzscene_drawlists* drawLists, int32_t kindList);

    qzvector3d world_centre;
    double world_radius = -1.0;
    qzvector3d local_centre;
    double local_radius = -1.0; // negative without a geometry
    double lod_scale = 0.5;
};
