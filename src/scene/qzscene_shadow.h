#pragma once
#include "core/qzlist.h"
#include "core/qzmatrix4d.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "xgl/qztexture_ref.h"

#include <cstdint>

class qzrenderer_state;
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
};

// The scene's sun shadows: the splits with their light cameras and the depth target they render into. The
// splits are set up per view before the depth maps are drawn; the colour passes read them here to place the
// maps. Owned by the scene; render thread.
class qzscene_shadow
{
public:
    static constexpr double kDepthOffset = 0.000001;
    static constexpr double kFadeShare = 0.85; // the cascades fade out over the last 15 % of their distance

    // A map exists once the depth target has its renderer object.
    bool HasMap() const { return framebuffer.GetObject() != nullptr; }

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
    // The depth texture of the framebuffer, which the colour passes sample. TODO: the framebuffer's depth
    // attachment once framebuffer objects expose it; whoever makes the map sets it meanwhile, and without it the
    // passes bind no map.
    qztexture* map_texture = nullptr;
};
