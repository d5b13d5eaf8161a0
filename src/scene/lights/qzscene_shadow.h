#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "scene/draw/qzscene_drawlists.h"
#include "scene/lights/qzscene_light.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>
#include <memory>

class qzrenderer_state;
class qzscene_object;
class qztexture;

// One shadow split: a distance range in front of the viewer and the orthographic light camera fitted around it.
struct qzscene_shadowsplit
{
    int32_t index = 0;
    double near_distance = 0.0; // m from the viewer
    double far_distance = 1.0;  // m
    double scale_x = 1.0;       // texture-space scale of the split in its map
    double scale_y = 1.0;
    bool drawn_empty = false;
    qzcamera light_camera; // its projection and view place the split's map
    qzvector3d light_eye;
    qzmatrix4d light_view; // world to light
    qzvector3d bounds_min{1.7976931348623157e308, 1.7976931348623157e308, 1.7976931348623157e308};
    qzvector3d bounds_max{-1.7976931348623157e308, -1.7976931348623157e308, -1.7976931348623157e308};
    // What the split's depth pass draws; made with the split (the lists are neither copied nor moved).
    std::shared_ptr<qzscene_drawlists> draw_lists;
};

// The world-to-light matrix: x the depth along the direction, y the side (up × direction), z the light's up.
// A direction along the up axis takes the fixed side (0, 1, 0), so no input gives NaN.
qzmatrix4d qzscene_shadow_LookAt(const qzvector3d& eye, const qzvector3d& direction, const qzvector3d& up);
// The light-space box of the eight corners of the camera's frustum cut at the distances nearAt and farAt.
void qzscene_shadow_SliceBounds(const qzmatrix4d& lightView, const qzcamera& camera, double nearAt, double farAt,
                                qzvector3d& boundsMin, qzvector3d& boundsMax);

// The scene's sun shadows: the splits with their light cameras and the depth target they render into. The
// splits are set up per view before the depth maps are drawn; the colour passes read them here to place the
// maps. Owned by the scene; render thread.
class qzscene_shadow
{
public:
    static constexpr double kDepthOffset = 0.000001;
    static constexpr double kFadeShare = 0.85; // the cascades fade out over the last 15 % of their distance

    static constexpr int32_t kLookupWidth = 16384; // texels of the lookup texture

    // The depth texture the splits render into and the colour passes sample; null while the depth target has no
    // renderer object (shadows off, or its creation failed).
    qztexture* GetMapTexture() const { return framebuffer.GetDepthTexture(); }

    bool HasMap() const { return GetMapTexture() != nullptr; }

    // Sets the shadows up for a split count (0 none, 1 fitted, else cascades) and a map size: the splits, the
    // depth target (made again only when its size or layers change) and the lookup texture.
    void Init(uint32_t splitCount, int32_t mapSize);
    // Releases the depth target's object, the lookup texture, the splits and the lookup data.
    void Release();
    // The cascades of a view: distances by split count, geometric ranges, a light camera around each frustum
    // slice. True when the splits changed (rebuilt, or a range moved by more than 0.1 m).
    bool SetupCascades(const qzcamera& camera, bool interior, bool photo, const qzlist<qzscene_light>& lights,
                       uint32_t splitCount, uint32_t mapSize);
    // The one split of the fitted mode: a light camera around the own model's objects of the kind list (or the
    // view's slice for an interior view, or while no own model is there). True when its range changed.
    bool FitSingleMap(const qzcamera& camera, bool interior, const qzlist<qzscene_light>& lights,
                      const qzlist<qzscene_object*>& ownModelCandidates);
    // Fills lookup_data with the split index of each metre of distance (the last split beyond) and marks it dirty.
    void FillLookup();
    // The far boundary of split i of n for the distance d and first boundary e, rounded down to whole texels.
    static double ComputeBoundary(int32_t i, int32_t n, double firstEnd, double distance, int32_t resolution);
    // The shadow distance of a split count, map size and scenery kind.
    static double ComputeDistance(uint32_t splitCount, uint32_t mapSize, bool photo);

    // The shadow uniforms of a view: per cascade (at most 8) the matrix from the camera's eye space into the
    // split's map, x and y 0..1 and depth 0..1 in either depth range, its depth offset, the fade range and the
    // map's texel size. Single map: distance and fade at twice the last far distance, no fade. Nothing without a
    // map, a current renderer or a context.
    void SetUniforms(qzrenderer_state* ctx, const qzcamera& camera, bool singleMap) const;
    // The matrix of one split for a camera view matrix; zeroToOne for a clip depth range of 0 to 1.
    static qzmatrix4d ComputeTransform(const qzscene_shadowsplit& split, const qzmatrix4d& cameraView, bool zeroToOne);

    bool layered = false;          // one array layer per split, else one 2D map
    int32_t lookup_resolution = 1; // lookup texels per metre
    qzlist<uint8_t> lookup_data;
    qzlist<qzscene_shadowsplit> splits;
    double split_distance = 0.0; // m the cascades were last built for
    qzrenderer_framebuffer framebuffer;
    bool lookup_dirty = false;
    qztexture_ref lookup_texture;
};
