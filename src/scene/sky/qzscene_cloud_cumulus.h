#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzrandomgenerator.h"
#include "core/numerics/qzvector3d.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"
#include "xgl/shaders/sky/qzxglshader_sky_cloud_mcumulus.h"
#include "xgl/shaders/sky/qzxglshader_sky_cloud_scumulus.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>

class qzcamera;
class qzfrustum;
class qzrenderer;
class qzrenderer_resource;
class qzrenderer_state;
class qzrenderer_texturebuffer;

// One camera-facing sprite of a cloud shape, in template units (z up, 0 to 0.5).
struct qzcumulus_puff
{
    int32_t index = 0; // its four vertices are 4 index .. 4 index + 3 from the template's first vertex
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// One generated cloud shape: its puffs and where its vertices lie in the shared vertex buffer.
struct qzcumulus_template
{
    int32_t index = 0;
    int32_t vertex_count = 0;
    int32_t first_vertex = 0;
    double half_x = 0.0; // half the box around the puff centres
    double half_y = 0.0;
    double half_z = 0.0;
    qzlist<qzcumulus_puff> puffs;
    double puff_size = 0.0;
};

// A template placed on a tile at a size, with its own puff order for the camera.
struct qzcumulus_instance
{
    // Takes the template at (x, y, z) with sizes drawn from the generator; the next sort orders its puffs.
    static void Place(qzcumulus_instance& instance, double x, double y, double z, const qzcumulus_template& shape,
                      qzrandomgenerator& random);
    // Orders the puffs far to near from the camera and rebuilds the index list; false (nothing done) after a
    // first sort while the camera stays within 20 units of the last sort position.
    static bool SortPuffs(qzcumulus_instance& instance, const qzvector3d& camera);

    int32_t index = 0;
    int32_t first_index = 0;
    int32_t index_count = 0;
    qzmatrix4d world;
    qzmatrix4d model;
    double altitude = 0.0;
    double scale_x = 0.0;
    double scale_y = 0.0;
    double scale_z = 0.0;
    double voxel_size = 0.0;
    double position_x = 0.0;
    double position_y = 0.0;
    double position_z = 0.0;
    double bounding_radius = -1.0;
    const qzcumulus_template* shape = nullptr;
    qzlist<uint16_t> indices; // six a puff
    qzlist<qzcumulus_puff> puffs;
    double sort_x = 0.0; // camera at the last puff sort
    double sort_y = 0.0;
    double sort_z = 0.0;
    bool needs_sort = false;
    bool first_sort = true;
};

// A 20 km square of the field with the clouds placed on it.
struct qzcumulus_tile
{
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    int32_t edge = 20000;
    double centre_x = 0.0;
    double centre_y = 0.0;
    double centre_z = 0.0;
    double sphere_x = 0.0;
    double sphere_y = 0.0;
    double sphere_z = 0.0;
    double radius = -1.0; // none while the tile has no cloud
    qzlist<qzcumulus_instance> instances;
};

// The cumulus layer: 72 cloud shapes generated once from a fixed sequence into one vertex buffer, instanced over
// a window of 7 x 7 tiles around the camera and drawn blended far to near. Made by the scene's cloud update,
// drawn by its cloud step; render thread only.
class qzscene_cloud_cumulus
{
public:
    static constexpr int32_t kTileSize = 20000;
    static constexpr int32_t kPoolSize = 72;
    static constexpr int32_t kGridCells = 14;
    static constexpr uint32_t kMostVisible = 2048; // what the per-frame buffers hold
    // Clouds the ring's index buffers hold when made: a field seen from the ground shows about a hundred. A frame
    // that draws more makes its buffer anew, twice as large as needed, up to kMostVisible clouds; made at that
    // size, the ring's twelve buffers would be 29 MB.
    static constexpr uint32_t kFirstRingClouds = 128;
    static constexpr uint32_t kIndicesPerPuff = 6;
    static constexpr int32_t kMostResorts = 50;
    // The pass flag of the sky impostor's faces: the puffs lie in the plane of sprite_right and sprite_up (the view
    // the picture is for), not in the face camera's image plane.
    static constexpr uint8_t kImpostorPass = 2;
    static constexpr uint32_t kVertexFloats = 15; // 60 bytes
    static constexpr uint32_t kLowerSprites = 16;
    static constexpr uint32_t kUpperSprites = 2;
    static constexpr uint32_t kInfoTexels = 3;                       // of four floats, per visible cloud
    static constexpr uint32_t kInfoBufferTexels = kMostVisible * 3u; // 6,144

    qzscene_cloud_cumulus();
    ~qzscene_cloud_cumulus();
    qzscene_cloud_cumulus(const qzscene_cloud_cumulus&) = delete;
    qzscene_cloud_cumulus& operator=(const qzscene_cloud_cumulus&) = delete;

    // Loads the shaders and the sprite array, generates the templates once and makes the buffers; every call
    // reseeds the generator and frees all tiles. False, logged, without the scumulus shader or the sprites.
    bool Build(qzrenderer_state* ctx, double altitude, double density, uint32_t quality);
    // The indirect-command and cloud-info rings for the mcumulus shader; without them (logged) the clouds are drawn
    // one by one.
    void BuildIndirectRings(qzrenderer& renderer);
    // Makes the pool of 72 tiles when there is none; empties the active tiles and frees every tile.
    void ResetTiles();
    // The templates from the generator's current state, their vertices (15 floats each) appended to vertices.
    static void GenerateTemplates(qzrandomgenerator& random, int32_t templatesPerKind, int32_t puffsPerTemplate,
                                  qzlist<qzcumulus_template>& templates, qzlist<float>& vertices);
    // Fills the tile at the origin with clouds where the noise passes the density's threshold.
    static void FillTile(qzcumulus_tile& tile, int32_t originX, int32_t originY, double altitude, double density,
                         const qzlist<qzcumulus_template>& templates, qzrandomgenerator& random);
    static double LatticeGradient(int32_t ix, int32_t iy, double x, double y);
    static double Noise(double x, double y);
    static double Threshold(double density);

    // The frame's CPU work: recycles and fills tiles around the camera, collects the visible clouds (at most the
    // 2,048 nearest, without frustum test when none is given), sorts them far to near, re-sorts puffs and builds
    // the index list. False when nothing is to be drawn.
    bool PrepareFrame(const qzvector3d& camera, const qzfrustum* frustum);
    // PrepareFrame, then the clouds into the current pass, blended without depth writes: one indirect draw when
    // the indirect rings exist, else one draw a cloud. intoImage: the pass is a cloud image cleared to transparent,
    // whose alpha then gathers the coverage (one, one minus source alpha) for laying the image over a view.
    void Draw(qzrenderer_state* ctx, const qzcamera& camera, uint8_t mainView, bool intoImage = false);
    // The three texels of one visible cloud: camera-relative position and 1, sizes and voxel size, altitude,
    // visibility distance, the pass flag as 0 or 1 (2 for kImpostorPass) and 0.
    static void AppendCloudInfo(qzlist<float>& infos, const qzcumulus_instance& instance, const qzvector3d& camera,
                                double visibilityDistance, uint8_t mainView);

    // Makes the ring's index buffer anew, all zero (so 16-bit), with room for needed indices: the capacity doubled
    // until it holds them. Its content is gone; the frame writes its indices next.
    void GrowIndexBuffer(qzrenderer& renderer, qzrenderer_mesh& mesh, uint64_t needed);

    // Whether the clouds go out in one indirect draw.
    bool HasIndirectPath() const { return indirect_ring.count > 0 && info_ring.count > 0; }

    uint64_t stat_instances = 0;
    uint64_t stat_visible = 0;
    uint64_t stat_active_tiles = 0;
    uint64_t stat_pool_tiles = 0;
    uint64_t stat_vertex_bytes = 0;
    uint64_t stat_index_bytes = 0;          // of the largest index buffer of the ring
    int32_t last_resorts = 0;               // puff re-sorts of the last frame beyond first sorts
    qzvector3d sprite_right{1.0, 0.0, 0.0}; // world axes of the view a kImpostorPass draw is for
    qzvector3d sprite_up{0.0, 0.0, 1.0};

    qzrandomgenerator random;
    double visibility_distance = 100000.0;
    int32_t templates_per_kind = 24;
    int32_t puffs_per_template = 200;
    double altitude = 2000.0;
    double density = 0.5;
    uint32_t ring_size = 0;
    uint32_t ring_index = 0;
    qzrenderer_mesh vertex_buffer;       // "vb_clouds_cumulus"
    qzlist<qzrenderer_mesh*> index_ring; // "ib_clouds_cumulus"
    qzlist<uint16_t> frame_indices;
    qzlist<qzrenderer_resource*> indirect_ring; // "bi_clouds", owned
    qzlist<qzrenderer_indirectdraw> commands;
    qztexture_ref sprites; // "cloud_cumulus_bb"
    uint32_t lower_sprites = 0;
    uint32_t upper_sprites = 0;
    qzxglshader_sky_cloud_scumulus scumulus;
    qzxglshader_sky_cloud_mcumulus mcumulus;
    bool mcumulus_loaded = false;
    qzlist<qzcumulus_template> templates;
    qzlist<float> cloud_infos;
    qzlist<qzrenderer_texturebuffer*> info_ring; // "tb_cloud_infos", owned
    qzlist<qzcumulus_tile> pool;
    qzlist<qzcumulus_tile*> active_tiles;
    qzlist<qzcumulus_tile*> free_tiles;
    qzlist<qzcumulus_instance*> visible;
    bool built_vertices = false; // the templates exist (also without a renderer)
};
