#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_u8.h"
#include "physics/model/qzinlinelist.h"
#include "scene/qzscene_bounds.h"

#include <cstdint>

class qzcamera;
class qzrenderer_state;
class qzscene_drawlists;
class qzxglgeometry;
class qzxglpatch;
class qzxgltexture_set;
struct qzrenderer_pipelinestate;

// One drawable patch of an object.
struct qzscene_object_part
{
    qzxglgeometry* geometry = nullptr;
    qzxglpatch* patch = nullptr;
    uint8_t interior = 1;
    uint8_t blended = 0; // 1: the part's entries go to the blended list of its kind
    qzscene_bounds local_bounds;
    qzscene_bounds world_bounds; // recomputed with the transform
    double depth_bias = 0.0;     // m, added to the view depth of the part's entries
};

// The base of everything the scene draws as an object of its own: a static mesh, a billboard, a training-aid
// object or one geometry of a model's visual node. The scene keeps it in a kind list and its ID table; culling
// asks it to test itself against the camera and append draw entries for its parts. The creator owns it until the
// scene takes it (see external). Render thread.
class qzscene_object
{
public:
    static constexpr int32_t kKindLists = 10;
    static constexpr uint64_t kSelfDrawnBlended = 0x800; // billboards and training-aid objects
    // The pass-mask bit of each kind list; lists 3 and 4, and 6 and 7, share one.
    static constexpr uint64_t kKindMasks[kKindLists] = {1, 2, 4, 8, 8, 16, 32, 32, 64, 128};

    // Part modes of BuildParts: the patch's own blend flag, never blended, always blended.
    static constexpr int32_t kPartsByPatch = 0;
    static constexpr int32_t kPartsOpaque = 1;
    static constexpr int32_t kPartsBlended = 2;

    // Copies the transform and the name and keeps the geometry (not owned); then builds the parts.
    qzscene_object(qzxglgeometry* objectGeometry, const qzmatrix4d& objectTransform, const qzstring_u8& objectName,
                   uint64_t kindFlags, bool castsShadow, int32_t partMode);
    qzscene_object(const qzscene_object&) = delete;
    qzscene_object& operator=(const qzscene_object&) = delete;

    // The operations in the order every class keeps.
    virtual bool IsOwnModel() const { return false; } // true only for the first player's model parts

    virtual bool IsOwnedByScene(int32_t kindList) const;
    virtual void GetCorners(qzscene_corners& corners) = 0;
    virtual void GetWorldBox(qzvector3d& boxMin, qzvector3d& boxMax) = 0;
    virtual void GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius) = 0;
    // The cull camera decides the frustum and depth, the detail camera level of detail and distance. inside: the
    // caller knows the object lies in the frustum. Without draw lists only answers visibility; with them appends
    // the visible parts' entries to kindList's lists and marks the ID drawn. False when culled.
    virtual bool Cull(qzcamera& cullCamera, const qzcamera& detailCamera, bool inside, bool shadowPass, double distance,
                      qzscene_drawlists* drawLists, int32_t kindList) = 0;
    // Before each of the object's entries is drawn; false skips the entry. Pass index 0 to 4.
    virtual bool PrepareDraw(qzrenderer_state* ctx, qzxglpatch* patch, const qzcamera& camera, int32_t passIndex);
    virtual void SetTransform(const qzmatrix4d& matrix);
    virtual void Update(const qzcamera& camera, double simulationTime);
    virtual void Reserved();

    virtual bool HasCustomDraw() const { return false; }

    virtual void DrawCustom(qzrenderer_state* ctx, const qzcamera& camera, const qzmatrix4d& entryTransform,
                            qzxglpatch* patch, int32_t passIndex, const qzrenderer_pipelinestate& drawState,
                            const qzxgltexture_set& passTextures);
    virtual ~qzscene_object();

    // One part per patch that passes the shader check (see the .cpp), in patch order; none without a geometry.
    void BuildParts(int32_t partMode);

    int32_t id = -1;
    uint64_t kind_flags = 0;
    uint32_t sort_group = 0; // first key of the decal sort
    qzmatrix4d transform;    // object to world
    uint8_t enabled = 1;
    uint8_t casts_shadow = 0;
    uint8_t external = 0; // 1: the scene never deletes the object
    qzstring_u8 name;
    qzxglgeometry* geometry = nullptr; // not owned
    qzinlinelist<qzscene_object_part, 2> parts;
};
