#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "renderer/qzrenderer_mesh.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>

class qzcamera;
class qzrenderer_state;
class qzxglshader;

// One tile of a tiled sphere: the world direction from the centre to the tile's middle, and its texture.
struct qzscene_spheretile
{
    qzvector3d direction;
    qztexture_ref texture; // the tile's own reference
};

// A sphere around a point drawn from one mesh: the sky dome (a strip mesh of the upper sphere and a little below
// the horizon) or a grid of textured tiles, each an index range of its own, so a draw can pick the tiles that
// face the camera. Owned by the scene; render thread.
class qzscene_sphere
{
public:
    static constexpr double kDomeRadius = 90000.0; // m
    static constexpr int32_t kDomeColumns = 73;    // every 5 degrees of azimuth, the seam column twice
    static constexpr int32_t kDomeRings = 37;      // zenith to 9 degrees below the horizon

    // The sky dome into the mesh "sphere_vb".
    void BuildSkyDome();
    // tileX × tileY tiles of the given radius (m) into the mesh "sphere_info_vb"; model's first three columns are
    // the sphere's axes in the world, its translation the centre. The textures, tileX × tileY in tile order, move
    // into the tiles; missing ones leave a tile without texture.
    void BuildTiles(double sphereRadius, int32_t tileX, int32_t tileY, const qzmatrix4d& model,
                    qzlist<qztexture_ref>& textures);

    // The lists the two builders hand to the renderer: positions (floats) and strip indices joined by the
    // restart index or, without restart, by repeating the strip's last index.
    static void MakeSkyDome(qzlist<float>& vertices, qzlist<uint32_t>& indices, bool restart);
    void MakeTiles(qzlist<float>& vertices, qzlist<uint32_t>& indices, bool restart) const;
    // Quads per tile across dx degrees: the most that keeps each above 1.5 degrees, from 4 × max(1, 2 ⌊dx / 10⌋).
    static int32_t SubdivisionsFor(double degrees);
    // Indices of one tile with the current subdivision.
    int32_t GetIndicesPerTile(bool restart) const;

    // The tiles that face the camera, one draw each from the tile's index range, camera-relative under the model
    // matrix: with shaderA when firstShader, else with shaderB, whose first uniform (the minimum alpha) becomes 0
    // for alphaOnly and 1 otherwise. alphaOnly keeps the tiles whose texture has an alpha channel. Tiles without a
    // texture are skipped. Returns alphaOnly. Render thread.
    bool DrawTiles(qzrenderer_state* ctx, const qzcamera& camera, bool firstShader, bool alphaOnly,
                   qzxglshader& shaderA, qzxglshader& shaderB);
    // Whether DrawTiles draws the tile: its centre faces the camera and lies within the view widened by 1.3 times
    // a tile's angular size (so tiles reaching in from outside are kept), with a texture of alpha when asked.
    bool IsTileDrawn(const qzcamera& camera, uint64_t tile, bool alphaOnly) const;
    // Texture types of the texture cache that carry alpha.
    static bool HasAlphaChannel(int32_t textureType);

    int32_t tile_x = 0; // tiles around (azimuth)
    int32_t tile_y = 0; // tiles from top to bottom
    int32_t sub_x = 0;  // quads per tile in azimuth
    int32_t sub_y = 0;  // quads per tile in polar angle
    int32_t indices_per_tile = 0;
    double radius = 0.0; // m
    qzmatrix4d model_matrix;
    qzrenderer_mesh mesh;
    qzlist<qzscene_spheretile> tiles; // in tile order: column by column, top to bottom within a column
};
