/*
 * Builds a sky dome or a grid of textured tiles as one triangle-strip mesh, and draws those tiles
 * that lie in view. The list makers compute the geometry; the two builders choose how strips are
 * joined and hand the lists to the renderer. BuildTiles sets radius, grid and subdivision before
 * MakeTiles reads them. Tiles and index ranges share one order, so DrawTiles finds tile t at t
 * times the index count of a tile.
 */
#include "scene/sky/qzscene_sphere.h"

#include "core/strings/qzstringhash.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzxglvertexformat.h"
#include "scene/qzscene.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr uint32_t kRestartIndex = 0xFFFFFFFFu;
constexpr uint8_t kSphereTriangleStrip = 2;
constexpr uint8_t kAttribVertex = 0;
constexpr uint8_t kAttribTexCoord0 = 4;

// False without a current renderer, so strips are then joined by repeated indices. The builders
// and DrawTiles each ask anew; a different answer at draw time would shift the tiles' index
// ranges.
bool HasPrimitiveRestart()
{
    const qzrenderer* renderer = qzrenderer::GetCurrent();
    return renderer != nullptr && renderer->gl_HasPrimitiveRestart();
}

// Ends a strip: the restart index, or the strip's last index twice, which makes two empty triangles.
void JoinStrips(qzlist<uint32_t>& indices, bool restart)
{
    if (restart)
    {
        indices.PushBack(kRestartIndex);
        return;
    }
    // Back() needs a strip in the list already. Adding two indices rather than one keeps the count
    // even, so the next strip starts with the same winding.
    const uint32_t last = indices.Back();
    indices.PushBack(last);
    indices.PushBack(last);
}

void CreateMesh(qzrenderer_mesh& mesh, const char* meshName, const qzlist<float>& vertices,
                const qzxglvertexformat& format, const qzlist<uint32_t>& indices)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    qzlist<uint8_t> bytes;
    bytes.Resize(vertices.count * sizeof(float));
    if (vertices.count != 0)
    {
        std::memcpy(bytes.data, vertices.data, bytes.count);
    }
    renderer->gl_MeshCreateIndexed(renderer->GetSharedObject(), qzstring_u8::ConstructFromCString(meshName), mesh,
                                   bytes, format, kSphereTriangleStrip, indices);
}
} // namespace

// Lays 73 columns of 37 points from the zenith down, then a strip between each two neighbouring
// columns. Point j of column k is vertex 37 k + j, which the index loop relies on, so the columns
// must stay the outer loop.
void qzscene_sphere::MakeSkyDome(qzlist<float>& vertices, qzlist<uint32_t>& indices, bool restart)
{
    vertices.Clear();
    indices.Clear();
    vertices.Reserve(uint64_t(kDomeColumns) * kDomeRings * 3);
    indices.Reserve(5328);
    for (int32_t i = 0; i < kDomeColumns; ++i)
    {
        const double azimuth = (5.0 * i - 90.0) * kDeg;
        for (int32_t j = 0; j < kDomeRings; ++j)
        {
            // Rings crowd toward the horizon above it, where the sky's colour changes fastest; below it they are
            // 0.5 degrees apart.
            const double d = 5.0 * j;
            const double q = d / 90.0;
            const double p = 0.1 - d / 900.0;
            // r is the elevation as a fraction of 90 degrees: 1 at ring 0 (zenith), 0.897 at ring
            // 1 (80.75 degrees), 0.0083 at ring 17 (0.75 degrees), 0 at ring 18 (horizon) and -0.1
            // at ring 36.
            const double r = q >= 1.0 ? p : 0.9 - 0.01 * d - (1.0 - q) * 0.01 * d + p;
            const double polar = (1.0 - r) * std::numbers::pi / 2.0;
            vertices.PushBack(float(kDomeRadius * std::sin(polar) * std::cos(azimuth)));
            vertices.PushBack(float(kDomeRadius * std::sin(polar) * std::sin(azimuth)));
            vertices.PushBack(float(kDomeRadius * std::cos(polar)));
        }
    }
    for (int32_t k = 0; k + 1 < kDomeColumns; ++k)
    {
        for (int32_t j = 0; j < kDomeRings; ++j)
        {
            indices.PushBack(uint32_t(kDomeRings * k + j));
            indices.PushBack(uint32_t(kDomeRings * (k + 1) + j));
        }
        if (k + 2 < kDomeColumns)
        {
            JoinStrips(indices, restart);
        }
    }
}

void qzscene_sphere::BuildSkyDome()
{
    qzlist<float> vertices;
    qzlist<uint32_t> indices;
    MakeSkyDome(vertices, indices, HasPrimitiveRestart());
    radius = kDomeRadius;
    qzxglvertexformat format;
    format.AddAttribute(kAttribVertex, qzxglvertexformat::kTypeFloat, 3);
    format.Finish();
    CreateMesh(mesh, "sphere_vb", vertices, format, indices);
}

// Steps down from the starting count while a quad would span 1.5 degrees or less. For 30 degrees,
// 24 quads give 1.25, 20 give exactly 1.5, which is still too small, and 19 give 1.58 and are
// returned. The result is at least 1, so callers can divide by it.
int32_t qzscene_sphere::SubdivisionsFor(double degrees)
{
    int32_t count = 4 * std::max(1, 2 * int32_t(std::floor(degrees / 10.0)));
    while (count > 1 && degrees / count <= 1.5)
    {
        --count;
    }
    return count;
}

// Each of the sub_x strips has 2 (sub_y + 1) indices, with sub_x - 1 joins between them of one
// index with restart and two without: 43 or 46 for 4 × 4 quads. This must equal what MakeTiles
// pushes for a tile.
int32_t qzscene_sphere::GetIndicesPerTile(bool restart) const
{
    return restart ? (2 * sub_y + 3) * sub_x - 1 : (2 * sub_y + 4) * sub_x - 2;
}

// Divides by sub_x and sub_y, so both must be positive. Neighbouring tiles store their common edge
// twice, because u and v start afresh in each tile.
void qzscene_sphere::MakeTiles(qzlist<float>& vertices, qzlist<uint32_t>& indices, bool restart) const
{
    vertices.Clear();
    indices.Clear();
    if (tile_x <= 0 || tile_y <= 0)
    {
        return;
    }
    const double dx = 360.0 / tile_x;
    const double dy = 180.0 / tile_y;
    const uint64_t tileCount = uint64_t(tile_x) * uint64_t(tile_y);
    vertices.Reserve(tileCount * uint64_t(sub_x + 1) * uint64_t(sub_y + 1) * 5);
    indices.Reserve(2 * tileCount * uint64_t(sub_y + 1) * uint64_t(sub_x));
    for (int32_t i = 0; i < tile_x; ++i)
    {
        for (int32_t j = 0; j < tile_y; ++j)
        {
            const uint32_t first = uint32_t(vertices.count / 5);
            // u runs from 1 at the tile's smaller azimuth to 0 at its larger one, v from 0 at its top to 1.
            for (int32_t k = 0; k <= sub_x; ++k)
            {
                // Tiles run backwards in azimuth as i grows. With 12 around, column 0 spans 240 to
                // 270 degrees and column 11 spans -90 to -60.
                const double azimuth = (360.0 - dx * (i + 1) + k * dx / sub_x - 90.0) * kDeg;
                const double u = 1.0 - double(k) / sub_x;
                for (int32_t m = 0; m <= sub_y; ++m)
                {
                    const double polar = (dy * j + m * dy / sub_y) * kDeg;
                    vertices.PushBack(float(u));
                    vertices.PushBack(float(double(m) / sub_y));
                    vertices.PushBack(float(radius * std::sin(polar) * std::cos(azimuth)));
                    vertices.PushBack(float(radius * std::sin(polar) * std::sin(azimuth)));
                    vertices.PushBack(float(radius * std::cos(polar)));
                }
            }
            for (int32_t s = 0; s < sub_x; ++s)
            {
                for (int32_t m = 0; m <= sub_y; ++m)
                {
                    indices.PushBack(first + uint32_t(s * (sub_y + 1) + m));
                    indices.PushBack(first + uint32_t((s + 1) * (sub_y + 1) + m));
                }
                // No join follows the tile's last strip: each tile is drawn by its own call, and a
                // further index would break the fixed count per tile.
                if (s + 1 < sub_x)
                {
                    JoinStrips(indices, restart);
                }
            }
        }
    }
}

void qzscene_sphere::BuildTiles(double sphereRadius, int32_t tileX, int32_t tileY, const qzmatrix4d& model,
                                qzlist<qztexture_ref>& textures)
{
    model_matrix = model;
    tiles.Clear();
    if (tileX <= 0 || tileY <= 0)
    {
        // The mesh is left alone for an empty grid; with no tiles in the list, DrawTiles draws
        // nothing.
        tile_x = 0;
        tile_y = 0;
        return;
    }
    const double dx = 360.0 / tileX;
    const double dy = 180.0 / tileY;
    sub_x = SubdivisionsFor(dx);
    sub_y = SubdivisionsFor(dy);
    tile_x = tileX;
    tile_y = tileY;
    radius = sphereRadius;
    const bool restart = HasPrimitiveRestart();
    indices_per_tile = GetIndicesPerTile(restart);
    tiles.Reserve(uint64_t(tileX) * uint64_t(tileY));
    for (int32_t i = 0; i < tileX; ++i)
    {
        for (int32_t j = 0; j < tileY; ++j)
        {
            const double azimuth = (360.0 - dx * (i + 1) + dx / 2.0 - 90.0) * kDeg;
            const double polar = (dy * j + dy / 2.0) * kDeg;
            const double lx = std::cos(azimuth) * std::sin(polar);
            const double ly = std::sin(azimuth) * std::sin(polar);
            const double lz = std::cos(polar);
            const double* m = model.m;
            qzscene_spheretile* tile = tiles.EmplaceBack();
            // The tile's middle turned by the model's axes, which are the columns m[0..2], m[4..6]
            // and m[8..10]. The translation is left out because this is a direction; its length is
            // 1 as long as the axes are unit vectors at right angles.
            tile->direction = qzvector3d{lx * m[0] + ly * m[4] + lz * m[8], lx * m[1] + ly * m[5] + lz * m[9],
                                         lx * m[2] + ly * m[6] + lz * m[10]};
            const uint64_t t = uint64_t(i) * uint64_t(tileY) + uint64_t(j);
            if (t < textures.count)
            {
                tile->texture = std::move(textures.data[t]);
            }
        }
    }
    qzlist<float> vertices;
    qzlist<uint32_t> indices;
    MakeTiles(vertices, indices, restart);
    qzxglvertexformat format;
    format.AddAttribute(kAttribTexCoord0, qzxglvertexformat::kTypeFloat, 2);
    format.AddAttribute(kAttribVertex, qzxglvertexformat::kTypeFloat, 3);
    format.Finish();
    CreateMesh(mesh, "sphere_info_vb", vertices, format, indices);
}

bool qzscene_sphere::HasAlphaChannel(int32_t textureType)
{
    // A type not listed counts as having no alpha, so an alphaOnly draw leaves its tiles out.
    switch (textureType)
    {
    case 2:
    case 11:
    case 12:
    case 13:
    case 17:
    case 19:
    case 22:
        return true;
    default:
        return false;
    }
}

bool qzscene_sphere::IsTileDrawn(const qzcamera& camera, uint64_t tile, bool alphaOnly) const
{
    if (tile >= tiles.count || tile_x <= 0 || tile_y <= 0)
    {
        return false;
    }
    const qzscene_spheretile& entry = tiles[tile];
    if (entry.texture.IsEmpty())
    {
        return false; // its file was missing
    }
    if (alphaOnly && !HasAlphaChannel(entry.texture->type))
    {
        return false;
    }
    const qzvector3d& d = entry.direction;
    const auto dot = [&d](const qzvector3d& axis) { return d.x * axis.x + d.y * axis.y + d.z * axis.z; };
    // A direction straight behind the camera has left and up parts of 0, just like one straight
    // ahead, so the window test below cannot tell them apart. This drops tiles whose middle is 90
    // degrees or more off the view direction.
    if (dot(camera.direction) <= 0.0)
    {
        return false;
    }
    const double halfWidth = camera.window_width / 2.0;
    const double aspect = camera.window_height != 0.0 ? camera.window_width / camera.window_height : 1.0;
    // With 36 tiles around, this adds 1.3 × tan 10°, about 0.23, to half the window's width.
    const double marginX = 1.3 * std::tan(2.0 * std::numbers::pi / tile_x) + halfWidth;
    const double marginY = 1.3 * std::tan(std::numbers::pi / tile_y) + aspect * halfWidth;
    const double centreY = aspect * camera.window_center_y;
    const double ox = camera.window_center_x;
    const double left = dot(camera.left);
    const double up = dot(camera.up);
    return -marginX - ox < left && left < marginX - ox && centreY - marginY < up && up < centreY + marginY;
}

bool qzscene_sphere::DrawTiles(qzrenderer_state* ctx, const qzcamera& camera, bool firstShader, bool alphaOnly,
                               qzxglshader& shaderA, qzxglshader& shaderB)
{
    if (ctx != nullptr)
    {
        ctx->SetModelviewAndModelMatrix(model_matrix, qzscene::ComputeModelview(camera, model_matrix));
    }
    const bool restart = HasPrimitiveRestart();
    // Both the length of a draw and the step from one tile's first index to the next: at 43
    // indices a tile, tile 3 starts at 129.
    const uint32_t count = uint32_t(GetIndicesPerTile(restart));
    qzrenderer* renderer = qzrenderer::GetCurrent();
    qzxglshader& shader = firstShader ? shaderA : shaderB;
    if (!firstShader)
    {
        qzxglshader_uniformwriter(shaderB).Float(0, alphaOnly ? 0.0 : 1.0);
    }
    // The photo shaders sample the tile as their diffuse texture.
    const int32_t diffuseSlot = qzrenderer::GetTextureIndex(qzstringhash("diffuse"));
    const uint32_t diffuseIndex = diffuseSlot >= 0 ? uint32_t(diffuseSlot) : 0u;
    for (uint64_t t = 0; t < tiles.count; ++t)
    {
        if (renderer == nullptr || !IsTileDrawn(camera, t, alphaOnly))
        {
            continue;
        }
        qzxgltexture_set textures;
        textures.Add(diffuseIndex, tiles[t].texture.Get());
        shader.ApplyTextures(nullptr, textures);
        renderer->gl_DrawMesh(ctx, shader, mesh, count, uint32_t(t) * count);
    }
    return alphaOnly;
}
