#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>

class qzcamera;

// The command context of the renderer and the store of every common shader value: transformation matrices,
// camera, light, tone mapping, atmosphere, shadow maps, clip plane and time, each fed to the uniform of the
// same name (qz_ plus the field's name). Change counters and the two changed flags let the back ends upload
// only what changed: a setter that changes common values sets common_changed and raises its group's counter;
// the uploader clears the flags and remembers the counters it has seen. Values persist across frames.
//
// The scene writes three groups directly, with no setter: light0_exposure and light0_contrast_factor (then it
// raises light_counter and sets common_changed), light_grid_tile_size and light_grid_num_threads (then it sets
// common_changed), and the time through SetTime.
//
// Comparisons treat NaN as different, so a NaN element is always stored (and counted) again.
// Owned by its renderer or command-buffer record; used by one thread at a time, no lock.
class qzrenderer_state
{
public:
    static constexpr int32_t kMaxShadowCascades = 8;

    explicit qzrenderer_state(const qzstring_u8& stateName);
    qzrenderer_state(const qzrenderer_state&) = delete;
    qzrenderer_state& operator=(const qzrenderer_state&) = delete;
    virtual ~qzrenderer_state() = default;

    // The command buffer behind this context; null for a plain render state.
    virtual void* GetCommandBufferHandle() const { return nullptr; }

    // True (nothing stored) when every element is within 1e-7 of the stored modelview.
    bool SetModelviewMatrix(const qzmatrix4d& modelview);
    // As above on the modelview alone: an equal modelview leaves the model matrix as it was.
    bool SetModelviewAndModelMatrix(const qzmatrix4d& model, const qzmatrix4d& modelview);
    // The renderer's projection setters end here, after any depth remapping; true when within 1e-7.
    bool SetProjection(const qzmatrix4d& projectionMatrix);
    void SetCamera(const qzcamera& camera);
    // worldDirection points towards the light (the sky's sun direction); view is the camera's view matrix, whose
    // rotation turns the direction into view space.
    void SetLight0(const qzvector3d& worldDirection, const qzvector4d& ambient, const qzvector4d& diffuse,
                   const qzvector4d& specular, const qzmatrix4d& viewMatrix);
    // Nothing happens when all eight values are within 1e-5.
    void SetToneMapping(const qzvector4d& toneMapping, const qzvector4d& toneBalance);
    // Nothing happens when the colours are within 1e-4 and the fog strength within 1e-6.
    void SetSkyVectors(const qzvector3d& horizonColor, const qzvector3d& horizonColorSun, double fogStrength);
    // World plane normal · p = distance (plane.xyz, plane.w), stored in the camera's view space; active for the
    // next render pass.
    void SetClipPlane(const qzcamera& camera, const qzvector4d& plane, double level);
    // The back end's render-pass end: an active clip plane lapses. True when one was active.
    bool EndClipPlanePass();
    // Absolute time in s and its fractional part (truncated toward zero, so negative times give negative parts).
    void SetTime(double seconds);

    qzstring_u8 name; // "global" on OpenGL; the record's name on Vulkan

    qzmatrix4d modelview;
    qzmatrix4d model;
    qzmatrix4d projection;
    bool matrices_changed = true;
    int32_t matrix_counter = 0;

    // Common values, in the order of the uniform block.
    qzmatrix4d projection_matrix;
    qzvector3d camera_position;
    qzvector3d camera_direction;
    qzvector3d camera_left;
    qzvector3d camera_up;
    qzvector3d camera_global_up;
    double camera_global_altitude = 0.0; // m
    qzvector3d view_up;
    qzvector3d light0_world_direction;
    qzvector3d light0_view_direction;
    qzvector4d light0_ambient;
    qzvector4d light0_diffuse;
    qzvector4d light0_specular;
    double light0_contrast_factor = 0.0;
    qzvector3d light0_exposure;
    int32_t light_grid_tile_size[2] = {0, 0};
    int32_t light_grid_num_threads[2] = {0, 0};
    qzvector4d tonemapping;
    qzvector4d tonebalance;
    qzvector3d atmosphere_horizon_color;
    qzvector3d atmosphere_horizon_color_sun;
    double atmosphere_fog_strength = 0.0;
    double object_fadeout[2] = {20000.0, 20000.0}; // m
    double shadowmap_max_distance = 0.0;           // m
    double shadowmap_fade_distance = 0.0;          // m
    double shadowmap_fade_scale = 0.0;
    double shadowmap_size_inv = 1.0 / 2048.0;
    int32_t shadowmap_zoffset_count = 0;
    double shadowmap_zoffset[kMaxShadowCascades] = {};
    int32_t shadowmap_transform_count = 0;
    qzmatrix4d shadowmap_transform[kMaxShadowCascades];
    double glass_transparency[2] = {0.1, 0.75};
    qzvector4d clipplane; // view space: normal, then the value added to normal · point
    double clipplane_level = 0.0;
    double time_clamped = 0.0;  // fractional part of time_absolute
    double time_absolute = 0.0; // s

    bool common_changed = true;
    int32_t projection_counter = 0;
    int32_t camera_counter = 0;
    int32_t light_counter = 0;
    int32_t atmosphere_counter = 0;
    int32_t shadowmap_counter = 0;
    int32_t clipplane_counter = 0;
    int32_t time_counter = 0;
    bool clipplane_active = false;
};
